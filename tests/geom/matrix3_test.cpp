/*
 * Checks 2D and 3D vectors and 3x3 matrices, where % is the cross product and * between vectors
 * the dot product. Matrices act on column vectors from the left. Cases worked out by hand pin down
 * signs and order; random matrices from fixed seeds then test inverses and long products against
 * the identity.
 */
#include "geom/matrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geom/vector2.h"

namespace {

const float kPi = 3.14159265358979f;

void ExpectNear(const nxVec3& a, const nxVec3& b, const float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Walks the nine elements by pointer from m11 on, so it relies on nxMat3 storing them as
// consecutive floats.
void ExpectNearIdentity(const nxMat3& m, const float eps) {
  const nxMat3 i;
  const float* a = &m.m11;
  const float* b = &i.m11;
  for (int k = 0; k < 9; k++) EXPECT_NEAR(a[k], b[k], eps) << "element " << k;
}

// C++ does not fix the order in which arguments are evaluated, so the same seed may fill the
// elements differently under another compiler.
nxMat3 RandomMatrix(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-3, 3);
  return nxMat3(d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng));
}

TEST(Vec2, RotateQuarterTurnGoesClockwise) {
  nxVec2 v(1, 0);
  v.Rotate(kPi / 2);
  EXPECT_NEAR(v.x, 0, 1e-6f);
  EXPECT_NEAR(v.y, -1, 1e-6f);
  // Both new components use the old x and y.
  nxVec2 w(3, 4);
  w.Rotate(kPi);
  EXPECT_NEAR(w.x, -3, 1e-5f);
  EXPECT_NEAR(w.y, -4, 1e-5f);
  EXPECT_FLOAT_EQ(nxVec2(3, 4).Norm(), 5);
}

TEST(Vec3, CrossAndDot) {
  const nxVec3 x(1, 0, 0), y(0, 1, 0);
  EXPECT_EQ(x % y, nxVec3(0, 0, 1));
  EXPECT_EQ(y % x, nxVec3(0, 0, -1));
  EXPECT_EQ(nxVec3(1, 2, 3) * nxVec3(4, 5, 6), 32);
  nxVec3 v(0, 3, 4);
  EXPECT_FLOAT_EQ(v.Norm(), 5);
  v.Normalize();
  ExpectNear(v, nxVec3(0, 0.6f, 0.8f));
}

TEST(Mat3, DefaultIsIdentityAndProductAppliesRightFirst) {
  const nxMat3 i;
  EXPECT_EQ(i, nxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1));
  nxMat3 a, b;
  a.SetRotationZ(kPi / 2);
  b.SetRotationX(kPi / 2);
  const nxVec3 v(0, 1, 0);
  // b turns (0, 1, 0) into (0, 0, 1), which a leaves alone. The other order would give (-1, 0, 0),
  // so this vector tells the two apart.
  ExpectNear((a * b) * v, a * (b * v));
  nxMat3 c = a;
  c *= b;
  EXPECT_EQ(c, a * b);
}

TEST(Mat3, RotationsMapAxesAsDocumented) {
  struct Case {
    int axis;
    nxVec3 in, out;
  } cases[] = {
      {0, nxVec3(0, 1, 0), nxVec3(0, 0, 1)},
      {1, nxVec3(0, 0, 1), nxVec3(-1, 0, 0)},
      {2, nxVec3(1, 0, 0), nxVec3(0, 1, 0)},
  };
  for (const Case& c : cases) {
    // Starts full of 9s, so the column picked out by the product shows whether the setter replaced
    // it.
    nxMat3 m(9, 9, 9, 9, 9, 9, 9, 9, 9);
    if (c.axis == 0) m.SetRotationX(kPi / 2);
    if (c.axis == 1) m.SetRotationY(kPi / 2);
    if (c.axis == 2) m.SetRotationZ(kPi / 2);
    SCOPED_TRACE(c.axis);
    ExpectNear(m * c.in, c.out);
  }
}

TEST(Mat3, ElementwiseOperatorsAndComparisons) {
  const nxMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(a + a, a * 2.0f);
  EXPECT_EQ(2.0f * a, a * 2.0f);
  EXPECT_EQ((a * 2.0f) / 2.0f, a);
  EXPECT_EQ(a - a, nxMat3(0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_NE(a, nxMat3(1, 2, 3, 4, 5, 6, 7, 8, 9.5f));
  EXPECT_TRUE(a < 9.5f);
  EXPECT_FALSE(a < 9.0f);  // strict
  EXPECT_TRUE(10.0f > a);
  EXPECT_TRUE(nxMat3(-1, 0, 0, 0, 0, 0, 0, 0, 0) < 1.5f);
  EXPECT_EQ(a.GetTranspose(), nxMat3(1, 4, 7, 2, 5, 8, 3, 6, 9));
  nxMat3 t = a;
  t.Transpose();
  EXPECT_EQ(t, a.GetTranspose());
  EXPECT_FLOAT_EQ(nxMat3(2, 0, 0, 0, 3, 0, 1, 0, 4).Determinant(), 24);
  EXPECT_EQ(nxMat3(2, 0, 0, 0, 2, 0, 0, 0, 2).GetAdjugateInverse(),
            nxMat3(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f));
}

TEST(Mat3, RandomMatrixTimesInverseIsIdentity) {
  std::mt19937 rng(1234);
  int tested = 0;
  while (tested < 500) {
    const nxMat3 m = RandomMatrix(rng);
    // The inverse divides by the determinant, so a small one would magnify rounding past the
    // tolerance. Skipped matrices do not count towards the 500.
    if (fabsf(m.Determinant()) < 0.5f) continue;
    tested++;
    ExpectNearIdentity(m * m.GetAdjugateInverse(), 2e-4f);
    ExpectNearIdentity(m.GetInverse() * m, 2e-4f);
  }
}

TEST(Mat3, ProductsOfRotationsStayOrthonormal) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> angle(-2 * kPi, 2 * kPi);
  nxMat3 acc;
  for (int i = 0; i < 300; i++) {
    nxMat3 r;
    switch (i % 3) {
    case 0: r.SetRotationX(angle(rng)); break;
    case 1: r.SetRotationY(angle(rng)); break;
    default: r.SetRotationZ(angle(rng)); break;
    }
    acc *= r;
    // A rotation's transpose is its inverse. Rounding builds up over 300 products without
    // correction, hence the looser 1e-3. The determinant of 1 rules out a reflection, which would
    // pass the transpose check.
    ExpectNearIdentity(acc * acc.GetTranspose(), 1e-3f);
    EXPECT_NEAR(acc.Determinant(), 1, 1e-3f);
  }
}

}  // namespace
