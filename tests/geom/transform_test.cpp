/*
 * Checks transforms that map points and planes between an "other" space and "this" space, where
 * Other2This gives m (p - v). Fixed cases pin exact matrices, and seeded random cases compare each
 * operator with the named method or the chain of point mappings it stands for. The reversible kind
 * also holds m_t2o for the way back, as an inverse in the general type and as a transpose in the
 * orthonormal one. The fixed seeds make the generator repeat the same sequence on each run.
 */
#include "geom/transform.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const float kPi = 3.14159265358979f;

void ExpectNear(const nxVec3& a, const nxVec3& b, const float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares coefficients, not planes as sets of points: a plane scaled by 2 describes the same
// points but fails here. The mappings must therefore keep the length of the normal.
void ExpectNear(const nxPlane3& a, const nxPlane3& b, const float eps = 1e-4f) {
  EXPECT_NEAR(a.a, b.a, eps);
  EXPECT_NEAR(a.b, b.b, eps);
  EXPECT_NEAR(a.c, b.c, eps);
  EXPECT_NEAR(a.d, b.d, eps);
}

// A product of rotations is orthonormal, which nxOrthoTransform needs because it takes the
// transpose for the inverse.
nxMat3 RandomRotation(std::mt19937& rng) {
  std::uniform_real_distribution<float> a(-kPi, kPi);
  nxMat3 x, y, z;
  x.SetRotationX(a(rng));
  y.SetRotationY(a(rng));
  z.SetRotationZ(a(rng));
  return z * y * x;
}

nxVec3 RandomPoint(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-10, 10);
  return nxVec3(d(rng), d(rng), d(rng));
}

TEST(Transform, NewTransformIsIdentity) {
  const nxReversibleTransform t;
  EXPECT_EQ(t.m_o2t, nxMat3());
  EXPECT_EQ(t.m_t2o, nxMat3());
  EXPECT_EQ(t.v_o2t, nxVec3(0, 0, 0));
  EXPECT_EQ(t.Other2This(nxVec3(1, 2, 3)), nxVec3(1, 2, 3));
}

TEST(Transform, SettersKeepInverseOrTranspose) {
  const nxMat3 scale(2, 0, 0, 0, 2, 0, 0, 0, 2);
  const nxMat3 half(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f);
  nxReversibleTransform r;
  r.SetO2T(scale);
  EXPECT_EQ(r.m_o2t, scale);
  EXPECT_EQ(r.m_t2o, half);
  // The roles swap here: m_t2o is now the scale and m_o2t its inverse, the opposite of what SetO2T
  // left.
  r.SetT2O(scale);
  EXPECT_EQ(r.m_t2o, scale);
  EXPECT_EQ(r.m_o2t, half);

  nxOrthoTransform o;
  o.SetO2T(scale);
  EXPECT_EQ(o.m_t2o, scale);  // the transpose: right only for orthonormal input
  // The scale matrix equals its own transpose, so it cannot tell a transpose from a plain copy.
  // The shear can.
  const nxMat3 shear(1, 2, 0, 0, 1, 0, 0, 0, 1);
  o.SetT2O(shear);
  EXPECT_EQ(o.m_o2t, shear.GetTranspose());

  // Through the base class the override is used.
  nxReversibleTransform& base = o;
  base.SetO2T(shear);
  EXPECT_EQ(o.m_t2o, shear.GetTranspose());
  nxTransform& plain = r;
  // Before this call m_t2o still holds the scale from SetT2O, so finding half in it afterwards
  // shows that the call through nxTransform reached the override.
  plain.SetO2T(scale);
  EXPECT_EQ(r.m_t2o, half);
}

TEST(Transform, PointRoundTrips) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-3, 3);
  for (int n = 0; n < 300; n++) {
    nxReversibleTransform r;
    const nxMat3 m(d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng));
    // A matrix with a small determinant has a large inverse, which would magnify float rounding
    // past the tolerance of the round trip.
    if (fabsf(m.Determinant()) < 1) continue;
    r.SetO2T(m);
    r.SetOrigin(RandomPoint(rng));
    const nxVec3 p = RandomPoint(rng);
    ExpectNear(r.This2Other(r.Other2This(p)), p, 2e-3f);
    nxVec3 q = p;
    q *= r;
    EXPECT_EQ(q, p * r);
    q /= r;
    ExpectNear(q, p, 2e-3f);
    EXPECT_EQ(p / r, r.This2Other(p));
  }
}

TEST(Transform, CompositionAppliesRightOperandFirst) {
  nxReversibleTransform r1, r2;
  nxMat3 rot;
  rot.SetRotationZ(kPi / 2);
  r1.SetO2T(rot);
  r1.SetOrigin(nxVec3(1, 0, 0));
  r2.SetOrigin(nxVec3(0, 0, 5));
  // r2 acts first and takes (1, 0, 5) to (1, 0, 0). r1 then subtracts its origin (1, 0, 0), which
  // leaves zero whatever the rotation.
  ExpectNear((r1 * r2).Other2This(nxVec3(1, 0, 5)), nxVec3(0, 0, 0));

  std::mt19937 rng(11);
  for (int n = 0; n < 200; n++) {
    nxOrthoTransform a, b;
    a.SetO2T(RandomRotation(rng));
    a.SetOrigin(RandomPoint(rng));
    b.SetO2T(RandomRotation(rng));
    b.SetOrigin(RandomPoint(rng));
    const nxVec3 p = RandomPoint(rng);

    const nxReversibleTransform ab = a * b;
    ExpectNear(ab.Other2This(p), a.Other2This(b.Other2This(p)));
    ExpectNear(ab.This2Other(ab.Other2This(p)), p);
    nxReversibleTransform c = a;
    c *= b;
    ExpectNear(c.Other2This(p), ab.Other2This(p));

    const nxReversibleTransform adb = a / b;
    // Dividing by b composes a with the inverse of b, so the point goes back through b before it
    // goes through a.
    ExpectNear(adb.Other2This(p), a.Other2This(b.This2Other(p)));
    ExpectNear(adb.This2Other(adb.Other2This(p)), p);
    nxReversibleTransform e = a;
    e /= b;
    ExpectNear(e.Other2This(p), adb.Other2This(p));

    // The left operand may be a plain transform: a(b(p)) is ma mb (p - vb - inverse(mb) va), which
    // needs the inverse of the right operand only.
    const nxTransform plain(a.m_o2t, a.v_o2t);
    ExpectNear((plain * b).Other2This(p), ab.Other2This(p));
  }
}

TEST(Transform, PlanesFollowPoints) {
  std::mt19937 rng(5);
  for (int n = 0; n < 200; n++) {
    nxOrthoTransform t;
    t.SetO2T(RandomRotation(rng));
    t.SetOrigin(RandomPoint(rng));
    const nxVec3 normal = RandomPoint(rng);
    const nxVec3 on = RandomPoint(rng);
    // With d = -(normal * on), where * is the dot product, Classify gives 0 at the point on. The
    // normal is not of unit length.
    const nxPlane3 plane(normal, -(normal * on));

    // A point of the plane in other space lies on the mapped plane in this space.
    const nxPlane3 mapped = t.PlaneOther2This(plane);
    EXPECT_NEAR(mapped.Classify(t.Other2This(on)), 0, 2e-3f);
    ExpectNear(t * plane, mapped);
    ExpectNear(plane * t, mapped);
    nxPlane3 inplace = plane;
    inplace *= t;
    ExpectNear(inplace, mapped);

    // The d term can reach 300 here, where neighbouring floats are about 3e-5 apart, so the way
    // there and back gets a wider tolerance.
    ExpectNear(t.PlaneThis2Other(mapped), plane, 2e-3f);
    ExpectNear(mapped / t, t.PlaneThis2Other(mapped));
    nxPlane3 back = mapped;
    back /= t;
    ExpectNear(back, plane, 2e-3f);

    nxPlane3 made;
    // The normal and the point come from different spaces: the normal is in the source space and
    // gets mapped, while the point is already in the target space and fixes d.
    t.MakePlaneOther2This(normal, t.Other2This(on), made);
    EXPECT_NEAR(made.Classify(t.Other2This(on)), 0, 2e-3f);
    t.MakePlaneThis2Other(normal, on, made);
    ExpectNear(made.Normal(), t.m_t2o * normal);
    EXPECT_NEAR(made.Classify(on), 0, 2e-3f);
  }
}

TEST(Transform, MatrixProducts) {
  nxTransform t;
  const nxMat3 a(1, 2, 0, 0, 1, 0, 0, 0, 3), b(0, 1, 0, 1, 0, 0, 0, 0, 1);
  t.SetO2T(a);
  t.SetOrigin(nxVec3(1, 2, 3));
  EXPECT_EQ(t * b, a * b);
  EXPECT_EQ(b * t, b * a);
  nxReversibleTransform r;
  r.SetO2T(a);
  const nxMat3 inv = r.m_t2o;
  r *= b;
  EXPECT_EQ(r.m_o2t, a * b);
  EXPECT_EQ(r.m_t2o, inv);  // left alone
}

TEST(Transform, ReflectionMirrorsInThePlane) {
  // Both planes are z = 2, the second with its coefficients doubled, so the reflection must allow
  // for the length of the normal. The point at z = 0 lies 2 below and lands at z = 4.
  for (const nxPlane3& plane : {nxPlane3(0, 0, 1, -2), nxPlane3(0, 0, 2, -4)}) {
    const nxTransform m = GetReflection(plane);
    ExpectNear(m.Other2This(nxVec3(3, 4, 0)), nxVec3(3, 4, 4));
    ExpectNear(m.Other2This(nxVec3(7, 7, 2)), nxVec3(7, 7, 2));
  }
  // Any plane: its own inverse, and points of the plane stay.
  const nxPlane3 slanted(1, -2, 0.5f, 3);
  const nxTransform m = GetReflection(slanted);
  const nxVec3 p(1, 2, 3);
  ExpectNear(m.Other2This(m.Other2This(p)), p);
  const nxVec3 on(-3, 0, 0);
  ExpectNear(m.Other2This(on), on);
  // Classify gives 1 - 4 + 1.5 + 3 = 1.5 for p, so its mirror image must give -1.5.
  EXPECT_NEAR(slanted.Classify(m.Other2This(p)), -slanted.Classify(p), 1e-4f);
}

}  // namespace
