/*
 * Checks the growable lists of 3D vertices and of integer indices. Adding past the capacity grows
 * the storage, emptying resets the count, and copies hold their own elements. Checked access
 * answers an index outside the list with null for vertices and -1 for indices.
 */
#include "geom/vertexlist3d.h"

#include <gtest/gtest.h>

#include "geom/indexlist.h"

namespace {

TEST(VertexList3D, AddVertexSmartMergesWithinTolerance) {
  nxVertexList3D l(1);
  EXPECT_EQ(l.AddVertexSmart(1.0000005f, 2, 3), 0);
  EXPECT_EQ(l.AddVertexSmart(1, 2, 3), 0);
  // This is about 1.5e-6 from the stored x, too far to merge, while the 5e-7 difference of the
  // call before was close enough. The stored vertex keeps its first value.
  EXPECT_EQ(l.AddVertexSmart(1.000002f, 2, 3), 1);
  EXPECT_EQ(l.AddVertexSmart(nxVec3(5, 5, 5)), 2);
  EXPECT_EQ(l.AddVertexSmart(1.000002f, 2, 3), 1);
  EXPECT_EQ(l.GetNumVertices(), 3);
  EXPECT_EQ(l.GetMaxVertices(), 6);
}

TEST(VertexList3D, AccessorsAndCopies) {
  nxVertexList3D l(0);
  EXPECT_EQ(l.GetFirst(), nullptr);
  l.AddVertex(1, 2, 3);
  l.AddVertex(nxVec3(4, 5, 6));
  EXPECT_EQ(l.GetVertexChecked(-1), nullptr);
  EXPECT_EQ(l.GetVertexChecked(2), nullptr);
  EXPECT_EQ(*l.GetLast(), nxVec3(4, 5, 6));
  nxVertexList3D c(l);
  c.GetVertex(0).x = 99;
  EXPECT_EQ(l.GetVertex(0).x, 1);
  // Raising the count past the capacity reallocates, and the vertices already there must survive,
  // as the check of vertex 1 shows.
  l.SetNumVertices(20);
  EXPECT_EQ(l.GetNumVertices(), 20);
  EXPECT_GE(l.GetMaxVertices(), 20);
  EXPECT_EQ(l.GetVertex(1), nxVec3(4, 5, 6));
  const nxVec3 v[] = {nxVec3(7, 7, 7)};
  l.SetVertices(v, 1);
  EXPECT_EQ(l.GetNumVertices(), 1);
  l.MakeEmpty();
  EXPECT_EQ(l.GetNumVertices(), 0);
  EXPECT_GE(l.GetMaxVertices(), 20);
}

TEST(IndexList, CheckedAccessAndGrowth) {
  nxIndexList l(2);
  for (int i = 0; i < 8; i++) l.AddIndex(i * 10);
  EXPECT_EQ(l.GetNumIndices(), 8);
  EXPECT_EQ(l.GetIndex(7), 70);
  EXPECT_EQ(l.GetIndexChecked(8), -1);
  EXPECT_EQ(l.GetIndexChecked(-1), -1);
  EXPECT_EQ(l.GetIndexChecked(3), 30);
  const nxIndexList c(l);
  EXPECT_EQ(c.GetIndex(5), 50);
  l.MakeEmpty();
  EXPECT_EQ(l.GetNumIndices(), 0);
  EXPECT_EQ(c.GetNumIndices(), 8);
}

}  // namespace
