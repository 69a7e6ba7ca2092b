// The level-of-detail order of sprite vertices: the neighbour table, the collapse walk, the
// renumbering of a template and the reduced triangle lists.
#include "engine/spritelod.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sprite.h"

namespace {

// A template of one frame with the vertices and triangles given.
void Fill(nxSpriteTemplate& t, const std::vector<nxVec3>& vertices,
          const std::vector<nxTriangle>& triangles) {
  t.SetVertexCount(static_cast<int>(vertices.size()));
  nxSpriteFrame* const frame = t.AddFrame();
  for (size_t i = 0; i < vertices.size(); i++) {
    frame->SetVertex(static_cast<int>(i), vertices[i]);
    frame->SetTexel(static_cast<int>(i), static_cast<float>(i), 0);
  }
  for (const nxTriangle& tri : triangles) t.GetTriangles().AddTriangle(tri.a, tri.b, tri.c);
}

std::vector<nxTriangle> Triangles(const nxTriangleList& list) {
  return std::vector<nxTriangle>(list.GetTriangles(), list.GetTriangles() + list.GetCount());
}

}  // namespace

TEST(SpriteLodTest, TriangleListGrowsResetsAndCopies) {
  nxTriangleList list;
  for (int i = 0; i < 9; i++) list.AddTriangle(i, i + 1, i + 2);
  EXPECT_EQ(9, list.GetCount());
  EXPECT_EQ(16, list.GetCapacity());
  const nxTriangleList copy(list);
  EXPECT_EQ(16, copy.GetCapacity());
  EXPECT_TRUE(Triangles(copy) == Triangles(list));
  list.Reset();
  EXPECT_EQ(0, list.GetCount());
  EXPECT_EQ(16, list.GetCapacity());
  list.Free();
  EXPECT_EQ(0, list.GetCapacity());
}

TEST(SpriteLodTest, NeighboursAndCosts) {
  // Vertex 0 has 1 and 2 at the same distance: the first neighbour listed wins. A triangle
  // that names a vertex twice does not make it its own neighbour.
  const nxVec3 points[5] = {nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(0, 1, 0), nxVec3(5, 5, 5),
                            nxVec3(9, 9, 9)};
  nxTriangleList triangles;
  triangles.AddTriangle(0, 1, 2);
  triangles.AddTriangle(3, 3, 1);
  nxTriangleVertexTable table;
  table.Build(triangles, points, 5);
  EXPECT_EQ((std::vector<int>{1, 2}), table.Get(0).neighbours);
  EXPECT_EQ((std::vector<int>{1}), table.Get(3).neighbours);
  table.ComputeAllCosts();
  EXPECT_EQ(1, table.Get(0).target);
  EXPECT_FLOAT_EQ(1.0f, table.Get(0).cost);
  // An isolated vertex costs a million and has no target.
  EXPECT_FLOAT_EQ(1000000.0f, table.Get(4).cost);
  EXPECT_EQ(-1, table.Get(4).target);
  EXPECT_EQ(0, table.FindCheapest());  // 0 and 1 both cost 1: the lower index
}

TEST(SpriteLodTest, CollapseOrderOfOneTriangleAndAnIsolatedVertex) {
  // Vertex 0 lies apart; 1, 2, 3 form the triangle.
  const nxVec3 points[4] = {nxVec3(50, 0, 0), nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(0, 2, 0)};
  nxTriangleList triangles;
  triangles.AddTriangle(1, 2, 3);
  nxTriangleVertexTable table;
  table.Build(triangles, points, 4);
  int newIndex[4], map[4];
  table.ComputeCollapseOrder(triangles, newIndex, map);
  // 1 goes into 2, 2 into 3; then the isolated 0 and the survivor 3 cost the same and the
  // lower index goes, into itself.
  EXPECT_EQ(3, newIndex[1]);
  EXPECT_EQ(2, newIndex[2]);
  EXPECT_EQ(1, newIndex[0]);
  EXPECT_EQ(0, newIndex[3]);
  EXPECT_EQ(2, map[3]);  // old 1 into old 2
  EXPECT_EQ(0, map[2]);  // old 2 into old 3
  EXPECT_EQ(1, map[1]);  // the isolated vertex maps to itself
  // The triangle passed in has collapsed onto the survivor.
  EXPECT_EQ(3, triangles.Get(0).a);
  EXPECT_EQ(3, triangles.Get(0).b);
}

TEST(SpriteLodTest, GenerateRenumbersFramesAndTrianglesOnce) {
  nxSpriteTemplate t;
  Fill(t, {nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(0, 2, 0)}, {{0, 1, 2}});
  t.GenerateLOD();
  const nxSpriteFrame* const frame = t.GetFrame(0);
  // 0 goes first (into 1), then 1 (into 2): 2 survives as the new vertex 0.
  EXPECT_EQ(nxVec3(0, 2, 0), frame->GetVertex(0));
  EXPECT_EQ(nxVec3(1, 0, 0), frame->GetVertex(1));
  EXPECT_EQ(nxVec3(0, 0, 0), frame->GetVertex(2));
  EXPECT_EQ(2.0f, frame->GetTexel(0).x);
  ASSERT_NE(nullptr, t.GetLodMap());
  EXPECT_EQ(0, t.GetLodMap()[1]);
  EXPECT_EQ(1, t.GetLodMap()[2]);
  EXPECT_TRUE((std::vector<nxTriangle>{{2, 1, 0}}) == Triangles(t.GetTriangles()));
  // A second call (a template completed twice) changes nothing.
  t.GenerateLOD();
  EXPECT_EQ(nxVec3(0, 2, 0), frame->GetVertex(0));

  // Fewer than two vertices: a map that keeps each vertex where it is.
  nxSpriteTemplate single;
  Fill(single, {nxVec3(1, 1, 1)}, {});
  single.GenerateLOD();
  ASSERT_NE(nullptr, single.GetLodMap());
  EXPECT_EQ(0, single.GetLodMap()[0]);
  nxSpriteTemplate none;
  none.GenerateLOD();
  EXPECT_EQ(nullptr, none.GetLodMap());
}

TEST(SpriteLodTest, ReducedTriangleLists) {
  // A fan of four triangles around a centre vertex.
  nxSpriteTemplate t;
  Fill(t,
       {nxVec3(0, 0, 0), nxVec3(-2, -2, 0), nxVec3(-2, 2.5f, 0), nxVec3(3, 2, 0),
        nxVec3(2, -3.5f, 0)},
       {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
  t.GenerateLOD();
  nxSprite3D sprite;
  sprite.SetTemplate(&t);
  const int n = t.GetVertexCount();
  const std::vector<nxTriangle> all = Triangles(t.GetTriangles());
  EXPECT_TRUE(all == Triangles(sprite.BuildLodTriangles(n)));
  int previous = t.GetTriangles().GetCount();
  for (int kept = n - 1; kept >= 0; kept--) {
    const std::vector<nxTriangle> list = Triangles(sprite.BuildLodTriangles(kept));
    // Each corner taken along the collapse map, degenerate triangles left out.
    std::vector<nxTriangle> expected;
    for (const nxTriangle& tri : all) {
      const nxTriangle r = {FollowCollapseMap(t.GetLodMap(), tri.a, kept),
                            FollowCollapseMap(t.GetLodMap(), tri.b, kept),
                            FollowCollapseMap(t.GetLodMap(), tri.c, kept)};
      if (r.a != r.b && r.b != r.c && r.a != r.c) expected.push_back(r);
    }
    EXPECT_TRUE(expected == list) << kept;
    EXPECT_LE(static_cast<int>(list.size()), previous) << kept;
    previous = static_cast<int>(list.size());
    for (const nxTriangle& tri : list) {
      EXPECT_LT(tri.a, kept);
      EXPECT_LT(tri.b, kept);
      EXPECT_LT(tri.c, kept);
    }
  }
  EXPECT_EQ(0, sprite.BuildLodTriangles(1).GetCount());
  EXPECT_EQ(0, sprite.BuildLodTriangles(0).GetCount());
}

TEST(SpriteLodTest, FollowCollapseMap) {
  const int map[5] = {0, 0, 1, 1, 2};
  const struct {
    int index, kept, want;
  } rows[] = {{4, 5, 4}, {4, 3, 2}, {4, 2, 1}, {4, 1, 0}, {3, 2, 1}, {4, 0, 0}, {2, -1, 0}};
  for (const auto& row : rows)
    EXPECT_EQ(row.want, FollowCollapseMap(map, row.index, row.kept))
        << row.index << " " << row.kept;
  // A map that points at itself ends the walk there.
  const int stuck[3] = {0, 1, 1};
  EXPECT_EQ(1, FollowCollapseMap(stuck, 2, 1));
}
