/*
 * Checks how a 2D box grows, combines and tests containment, with minimums of 1e9 and maximums of
 * -1e9 standing for the empty box.
 */
#include "geom/box2d.h"

#include <gtest/gtest.h>

namespace {

TEST(Box2D, EmptyBoxAndPoints) {
  nxBox2D b;
  EXPECT_EQ(b, nxBox2D(1e9f, 1e9f, -1e9f, -1e9f));
  EXPECT_TRUE(b.IsEmpty());
  // The inverted start values lose to the first point on all four sides, so the box becomes just
  // that point.
  b.AddPoint(3, 4);
  EXPECT_EQ(b, nxBox2D(3, 4, 3, 4));
  b += nxVec2(-1, 10);
  EXPECT_EQ(b, nxBox2D(-1, 4, 3, 10));
  EXPECT_TRUE(b.Contains(3, 10));  // inclusive
  EXPECT_FALSE(b.Contains(nxVec2(3.01f, 10)));
}

TEST(Box2D, ByValueIntersectionAndUnion) {
  EXPECT_EQ(nxBox2D() + nxBox2D(), nxBox2D());
  EXPECT_EQ(nxBox2D(0, 0, 1, 1) * nxBox2D(1, 1, 2, 2), nxBox2D(1, 1, 1, 1));
  // The overlap in x would run from 2 to 1, so the by-value form returns the empty box.
  EXPECT_EQ(nxBox2D(0, 0, 1, 1) * nxBox2D(2, 0, 3, 1), nxBox2D());
  EXPECT_EQ(nxBox2D(0, 0, 1, 1) + nxBox2D(2, -1, 3, 0.5f), nxBox2D(0, -1, 3, 1));
  EXPECT_EQ(nxBox2D() + nxBox2D(2, 2, 3, 3), nxBox2D(2, 2, 3, 3));
}

TEST(Box2D, InPlaceIntersectionKeepsInvertedValues) {
  nxBox2D b(0, 0, 1, 1);
  b *= nxBox2D(2, 0, 3, 1);
  // Unlike operator*, the in-place form leaves minx 2 above maxx 1.
  EXPECT_EQ(b, nxBox2D(2, 0, 1, 1));
  nxBox2D u(0, 0, 1, 1);
  u += nxBox2D(5, 5, 6, 6);
  EXPECT_EQ(u, nxBox2D(0, 0, 6, 6));
}

TEST(Box2D, BoxInBox) {
  const nxBox2D outer(0, 0, 10, 10), inner(2, 2, 3, 3), cross(5, 5, 15, 6);
  EXPECT_TRUE(inner < outer);
  EXPECT_TRUE(outer > inner);
  EXPECT_TRUE(outer.Contains(inner));
  EXPECT_TRUE(outer.Contains(outer));
  EXPECT_FALSE(cross < outer);
  EXPECT_FALSE(outer < inner);
  EXPECT_TRUE(nxBox2D(1, 2, 3, 4) != nxBox2D(1, 2, 3, 5));
}

}  // namespace
