#include "geom/math2d.h"

#include <gtest/gtest.h>

namespace {

// Clockwise with y up: (0,0) (0,10) (10,10) (10,0).
const nxVec2 kSquare[] = {nxVec2(0, 0), nxVec2(0, 10), nxVec2(10, 10), nxVec2(10, 0)};
const nxBox2D kSquareBox(0, 0, 10, 10);

TEST(PointInPolygon2D, ClassifiesPoints) {
  struct Case {
    nxVec2 p;
    int expected;
  } cases[] = {
      {nxVec2(5, 5), 1},  {nxVec2(-1, 5), -1},  // outside the box
      {nxVec2(10, 5), 0},  // on the first tested edge (last vertex -> vertex 0)
      {nxVec2(0, 5), 0},  {nxVec2(5, 10), 0},  {nxVec2(11, 5), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointInPolygon2D(c.p, kSquare, 4, kSquareBox), c.expected) << c.p.x << "," << c.p.y;
}

TEST(PointInPolygon2D, BoxBorderPointOutsideTriangleIsOutside) {
  // Triangle (0,0) (0,10) (10,0), clockwise with y up; (10,10) is on its box but not in it.
  const nxVec2 tri[] = {nxVec2(0, 0), nxVec2(0, 10), nxVec2(10, 0)};
  const nxBox2D box(0, 0, 10, 10);
  EXPECT_EQ(PointInPolygon2D(nxVec2(10, 10), tri, 3, box), -1);
  EXPECT_EQ(PointInPolygon2D(nxVec2(2, 2), tri, 3, box), 1);
}

TEST(PointInPolygon2D, FirstEdgeLineWinsOverLaterEdges) {
  // The first edge tested runs from the last vertex (10,0) to (0,0): any point of the line
  // y = 0 gives 0 there, even far outside the polygon.
  const nxBox2D wide(-100, -100, 100, 100);
  EXPECT_EQ(PointInPolygon2D(nxVec2(20, 0), kSquare, 4, wide), 0);
}

TEST(Intersect2D, SegmentsLinesAndTolerances) {
  nxVec2 p;
  float t = -5;
  EXPECT_TRUE(IntersectSegments2D(nxVec2(0, 0), nxVec2(2, 2), nxVec2(0, 2), nxVec2(2, 0), p, t));
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 1);
  EXPECT_FLOAT_EQ(t, 0.5f);

  // Parallel: nothing written.
  p = nxVec2(7, 7);
  t = 7;
  EXPECT_FALSE(IntersectSegments2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(0, 1), nxVec2(1, 1), p, t));
  EXPECT_EQ(p, nxVec2(7, 7));
  EXPECT_EQ(t, 7);

  // A cross product of exactly 0.001 is not "nearly parallel".
  EXPECT_TRUE(
      IntersectLines2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(0.5f, 0), nxVec2(0.5f, 0.001f), p));

  // Beyond the segment: t written, point not.
  p = nxVec2(7, 7);
  EXPECT_FALSE(IntersectSegments2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(2, -1), nxVec2(2, 1), p, t));
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_EQ(p, nxVec2(7, 7));
  // ... but the infinite line through q meets the segment's line there.
  EXPECT_TRUE(IntersectLines2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(2, -1), nxVec2(2, 1), p));
  EXPECT_FLOAT_EQ(p.x, 2);
  // The segment-line form tests t only: q's segment may be far away.
  EXPECT_TRUE(IntersectSegmentLine2D(nxVec2(0, 0), nxVec2(4, 0), nxVec2(2, 5), nxVec2(2, 6), p, t));
  EXPECT_FLOAT_EQ(p.x, 2);
  EXPECT_FALSE(IntersectSegments2D(nxVec2(0, 0), nxVec2(4, 0), nxVec2(2, 5), nxVec2(2, 6), p, t));
}

TEST(Intersect2D, ParametersJustOutsideStillCount) {
  nxVec2 p;
  float t;
  // t = -0.0000005 on p: the crossing lies a hair before p1.
  EXPECT_TRUE(IntersectSegments2D(nxVec2(0, 0), nxVec2(1000000, 0), nxVec2(-0.5f, -1),
                                  nxVec2(-0.5f, 1), p, t));
  EXPECT_LT(t, 0);
  EXPECT_FALSE(
      IntersectSegments2D(nxVec2(0, 0), nxVec2(100, 0), nxVec2(-0.5f, -1), nxVec2(-0.5f, 1), p, t));
}

TEST(DoubleArea2D, SnapsTinyAreasToZero) {
  EXPECT_FLOAT_EQ(DoubleArea2D(0, 0, 2, 0, 0, 2), 4);
  EXPECT_FLOAT_EQ(DoubleArea2D(0, 0, 0, 2, 2, 0), -4);
  EXPECT_EQ(DoubleArea2D(0, 0, 0.001f, 0, 0, 0.0005f), 0.0f);  // 5e-7
  EXPECT_TRUE(DoubleAreaPositive2D(0, 0, 2, 0, 0, 2));
  EXPECT_FALSE(DoubleAreaNegative2D(0, 0, 2, 0, 0, 2));
  EXPECT_TRUE(DoubleAreaNegative2D(0, 0, 0, 2, 2, 0));
  EXPECT_FALSE(DoubleAreaPositive2D(0, 0, 0.001f, 0, 0, 0.0005f));
  EXPECT_FALSE(DoubleAreaNegative2D(0, 0, 0.0005f, 0, 0, 0.001f));
}

TEST(WhichSide2D, ExactComparison) {
  // A left turn (counter-clockwise with y up) gives -1.
  EXPECT_EQ(WhichSide2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(2, 1)), -1);
  EXPECT_EQ(WhichSide2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(2, -1)), 1);
  EXPECT_EQ(WhichSide2D(nxVec2(0, 0), nxVec2(1, 0), nxVec2(2, 0)), 0);
}

}  // namespace
