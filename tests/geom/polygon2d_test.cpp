/*
 * Exercises a growable 2D polygon through its public calls: storage, bounding box and clipping.
 * Vertices added one by one widen the box, while a bulk set changes the vertices and leaves the
 * box alone. Emptying resets count and box but keeps the capacity.
 */
#include "geom/polygon2d.h"

#include <gtest/gtest.h>

#include <memory>

#include "geom/clipper.h"

namespace {

TEST(Polygon2D, AddVertexGrowsAndWidensTheBox) {
  nxPolygon2D p(2);
  EXPECT_EQ(p.GetBoundingBox(), nxBox2D());
  EXPECT_EQ(p.GetFirst(), nullptr);
  EXPECT_EQ(p.GetLast(), nullptr);
  // Capacity goes 2, 7, 12, 17, so the thirteenth vertex forces the third growth. The y values
  // fall as x rises, which makes the last vertex set maxx and miny while the first keeps minx and
  // maxy at 0.
  for (int i = 0; i < 13; i++) p.AddVertex(static_cast<float>(i), static_cast<float>(-i));
  EXPECT_EQ(p.GetNumVertices(), 13);
  EXPECT_EQ(p.GetMaxVertices(), 17);  // 2, then steps of 5
  EXPECT_EQ(p.GetVertex(12), nxVec2(12, -12));
  EXPECT_EQ(p.GetBoundingBox(), nxBox2D(0, -12, 12, 0));
  EXPECT_EQ(*p.GetLast(), nxVec2(12, -12));
  EXPECT_EQ(p.GetVertexChecked(13), nullptr);
  EXPECT_EQ(p.GetVertexChecked(-1), nullptr);
  EXPECT_NE(p.GetVertexChecked(0), nullptr);

  const nxPolygon2D copy(p);
  EXPECT_EQ(copy.GetNumVertices(), 13);
  EXPECT_EQ(copy.GetBoundingBox(), p.GetBoundingBox());
  EXPECT_NE(copy.GetVertices(), p.GetVertices());
  EXPECT_EQ(copy.GetVertex(5), p.GetVertex(5));

  p.MakeEmpty();
  EXPECT_EQ(p.GetNumVertices(), 0);
  EXPECT_EQ(p.GetMaxVertices(), 17);
  EXPECT_EQ(p.GetBoundingBox(), nxBox2D());
}

TEST(Polygon2D, SetVerticesMakesRoomAndLeavesTheBox) {
  nxPolygon2D p(1);
  const nxVec2 v[] = {nxVec2(1, 1), nxVec2(2, 2), nxVec2(3, 1)};
  p.SetVertices(v, 3);
  EXPECT_EQ(p.GetNumVertices(), 3);
  EXPECT_GE(p.GetMaxVertices(), 3);
  EXPECT_EQ(p.GetVertex(2), nxVec2(3, 1));
  EXPECT_EQ(p.GetBoundingBox(), nxBox2D());
}

TEST(Polygon2D, FactoryMakesCapacityTen) {
  nxPolygon2DFactory* f = nxPolygon2DFactory::Instance();
  EXPECT_EQ(f, nxPolygon2DFactory::Instance());
  std::unique_ptr<nxPolygon2D> p(f->Create());
  EXPECT_EQ(p->GetMaxVertices(), 10);
  EXPECT_EQ(p->GetNumVertices(), 0);
}

TEST(Polygon2D, ClipAgainstMakesRoomForTheCrossings) {
  // A triangle whose three corners are cut off by a rectangle: 6 vertices from capacity 3.
  nxPolygon2D p(3);
  p.AddVertex(0, 0);
  p.AddVertex(5, 10);
  p.AddVertex(10, 0);
  // The sides x=1 and x=9 cut the slopes at y=2, and the top y=6 cuts them at x=3 and x=7. The
  // bottom at -5 lies below the triangle and cuts nothing, so miny stays 0.
  nxRectClipper r(1, -5, 9, 6);
  ASSERT_TRUE(p.ClipAgainst(&r));
  EXPECT_GE(p.GetNumVertices(), 5);
  EXPECT_LE(p.GetNumVertices(), p.GetMaxVertices());
  const nxBox2D& b = p.GetBoundingBox();
  EXPECT_FLOAT_EQ(b.minx, 1);
  EXPECT_FLOAT_EQ(b.maxx, 9);
  EXPECT_FLOAT_EQ(b.miny, 0);
  EXPECT_FLOAT_EQ(b.maxy, 6);
}

}  // namespace
