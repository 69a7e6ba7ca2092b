/*
 * Checks free functions on points, lines, segments and planes with small cases whose answers can
 * be worked out by hand. A plane (a, b, c, d) holds the points with ax + by + cz + d = 0. Many
 * results come back through reference parameters, and some tests preset these to 9 so that a call
 * that leaves them unwritten can be told from one that writes.
 */
#include "geom/math3d.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(const nxVec3& a, const nxVec3& b, const float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(PointBetween, PercentAndDistance) {
  nxVec3 out(9, 9, 9);
  // 25 percent of 10 is 2.5. The negative percentage in the next call makes the distance of 3
  // count instead.
  PointBetween(nxVec3(0, 0, 0), nxVec3(10, 0, 0), out, 25, 0);
  ExpectNear(out, nxVec3(2.5f, 0, 0));
  PointBetween(nxVec3(0, 0, 0), nxVec3(0, 20, 0), out, -1, 3);
  ExpectNear(out, nxVec3(0, 3, 0));
  out.Set(9, 9, 9);
  PointBetween(nxVec3(1, 1, 1), nxVec3(1, 1, 1), out, -1, 3);
  EXPECT_EQ(out, nxVec3(9, 9, 9));
}

TEST(PlanesEqual, ComparesNormalisedPlanes) {
  // Dividing (0, 0, 2, 4) by its normal's length of 2 gives (0, 0, 1, 2). Opposite normals compare
  // as different, although both planes hold the same points.
  EXPECT_TRUE(PlanesEqual(nxPlane3(0, 0, 2, 4), nxPlane3(0, 0, 1, 2)));
  EXPECT_FALSE(PlanesEqual(nxPlane3(0, 0, 1, 2), nxPlane3(0, 0, 1, 2.002f)));
  EXPECT_TRUE(PlanesEqual(nxPlane3(0, 0, 1, 2), nxPlane3(0, 0, 1, 2.0005f)));
  EXPECT_FALSE(PlanesEqual(nxPlane3(0, 0, 1, 2), nxPlane3(0, 0, -1, -2)));
  // Zero normals stay as they are.
  EXPECT_FALSE(PlanesEqual(nxPlane3(0, 0, 0, 1), nxPlane3(0, 0, 0, 2)));
}

TEST(SqDistPointLine, DistanceToInfiniteLine) {
  EXPECT_FLOAT_EQ(SqDistPointLine(nxVec3(0, 3, 0), nxVec3(-5, 0, 0), nxVec3(5, 0, 0)), 9);
  EXPECT_FLOAT_EQ(SqDistPointLine(nxVec3(100, 0, 4), nxVec3(0, 0, 0), nxVec3(1, 0, 0)), 16);
}

// Square in the plane z = 0, normal (0, 0, 1).
const nxVec3 kSquare[] = {nxVec3(0, 0, 0), nxVec3(0, 10, 0), nxVec3(10, 10, 0), nxVec3(10, 0, 0)};
const nxPlane3 kSquarePlane(0, 0, 1, 0);

TEST(SqDistPointPolygon, Regions) {
  // planeSqDist is a squared plane distance the caller may already have; a negative one asks for
  // it to be computed. It is taken as given, so 0 yields 0 even for a point 3 above the square.
  // Beside the square, (5, 12, 1) is 2 past the edge and 1 above it: 4 + 1 = 5.
  struct Case {
    nxVec3 p;
    float planeSqDist;
    float expected;
  } cases[] = {
      {nxVec3(5, 5, 3), -1, 9},  // above the inside: squared plane value
      {nxVec3(5, 5, 3), 7, 7},   // above the inside: the caller's value when >= 0
      {nxVec3(5, 5, 3), 0, 0},     {nxVec3(-3, -4, 0), -1, 25},  // nearest to a vertex
      {nxVec3(13, 14, 0), -1, 25}, {nxVec3(-2, 5, 0), -1, 4},    // nearest to an edge
      {nxVec3(5, 12, 1), -1, 5},   {nxVec3(12, 5, 0), -1, 4},   {nxVec3(5, -3, 0), -1, 9},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SqDistPointPolygon(c.p, kSquare, 4, kSquarePlane, c.planeSqDist), c.expected, 1e-4f)
        << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(IntersectLinePlane, LineAndParallelCase) {
  nxVec3 out;
  IntersectLinePlane(nxVec3(0, 0, -1), nxVec3(0, 0, 1), nxVec3(0, 0, 1), nxVec3(5, 5, 0.5f), out);
  ExpectNear(out, nxVec3(0, 0, 0.5f));
  // Beyond the two points still meets the line.
  IntersectLinePlane(nxVec3(0, 0, 1), nxVec3(0, 0, 2), nxVec3(0, 0, 1), nxVec3(0, 0, 5), out);
  ExpectNear(out, nxVec3(0, 0, 5));
  IntersectLinePlane(nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(0, 0, 1), nxVec3(0, 0, 5), out);
  EXPECT_EQ(out, nxVec3(1, 0, 0));
}

TEST(IntersectSegmentPlane, RangeAndParallel) {
  nxVec3 p(9, 9, 9);
  float t = 9;
  EXPECT_TRUE(IntersectSegmentPlane(nxVec3(0, 0, 0), nxVec3(0, 0, 4), nxPlane3(0, 0, 1, -1), p, t));
  EXPECT_FLOAT_EQ(t, 0.25f);
  ExpectNear(p, nxVec3(0, 0, 1));
  p.Set(9, 9, 9);
  // z = 8 lies at t = 8 / 4 = 2, past the end, so t is written but p is not. The parallel segment
  // below writes neither.
  EXPECT_FALSE(IntersectSegmentPlane(nxVec3(0, 0, 0), nxVec3(0, 0, 4), 0, 0, 1, -8, p, t));
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_EQ(p, nxVec3(9, 9, 9));
  t = 9;
  EXPECT_FALSE(IntersectSegmentPlane(nxVec3(0, 0, 0), nxVec3(1, 0, 0), 0, 0, 1, -8, p, t));
  EXPECT_EQ(t, 9);
  // End points count.
  EXPECT_TRUE(IntersectSegmentPlane(nxVec3(0, 0, 0), nxVec3(0, 0, 4), 0, 0, 1, -4, p, t));
  EXPECT_TRUE(IntersectSegmentPlane(nxVec3(0, 0, 0), nxVec3(0, 0, 4), 0, 0, 1, 0, p, t));
}

TEST(IntersectFixedPlanes, ParametersAndPoints) {
  nxVec3 out;
  EXPECT_FLOAT_EQ(IntersectSegmentPlaneZ(2, nxVec3(0, 0, 0), nxVec3(4, 8, 8), out), 0.25f);
  ExpectNear(out, nxVec3(1, 2, 2));
  // Compared exactly: a point on a fixed z plane must carry that z without rounding error.
  EXPECT_EQ(out.z, 2);
  EXPECT_FLOAT_EQ(IntersectSegmentPlaneZ0(nxVec3(0, 0, -1), nxVec3(2, 2, 3), out), 0.25f);
  ExpectNear(out, nxVec3(0.5f, 0.5f, 0));
  EXPECT_EQ(out.z, 0);
  // z + 1*x = 0 crossed by the segment (1, 0, 1) -> (-1, 0, -3): at t = 0.5, point (0, 0, -1)?
  // Value at u: 1 + 1 = 2; at v: -1 - 3 = -4; t = 2 / 6.
  const float t = IntersectSegmentPlaneXZ(1, nxVec3(1, 0, 1), nxVec3(-1, 0, -3), out);
  EXPECT_FLOAT_EQ(t, 1.0f / 3);
  EXPECT_NEAR(out.z + out.x, 0, 1e-6f);
  const float s = IntersectSegmentPlaneYZ(-2, nxVec3(0, 1, 0), nxVec3(0, 1, 4), out);
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_NEAR(out.z - 2 * out.y, 0, 1e-6f);
}

TEST(PointAbovePlane3D, Sides) {
  const nxVec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  // (c - a) x (b - a) = (0, 0, -1).
  EXPECT_TRUE(PointAbovePlane3D(a, b, c, nxVec3(0, 0, -1)));
  EXPECT_FALSE(PointAbovePlane3D(a, b, c, nxVec3(0, 0, 1)));
  // A point on the plane does not count as above it.
  EXPECT_FALSE(PointAbovePlane3D(a, b, c, nxVec3(5, 5, 0)));
}

}  // namespace
