// The marching-cubes tables, checked by what any correct table must satisfy, and the
// polygonizer's surface walk on real fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "blobdance/mctables.h"
#include "blobdance/polygonizer.h"

namespace {

int CrossedEdges(const int cube) {
  int mask = 0;
  for (int e = 0; e < 12; e++) {
    const int a = kCubeEdgeCorners[e][0], b = kCubeEdgeCorners[e][1];
    if (((cube >> a) & 1) != ((cube >> b) & 1)) mask |= 1 << e;
  }
  return mask;
}

std::vector<std::array<int, 3>> Triangles(const int cube) {
  std::vector<std::array<int, 3>> triangles;
  const int8_t* row = kMarchingCubesTriangles[cube];
  for (int i = 0; i < 15 && row[i] != -1; i += 3)
    triangles.push_back({row[i], row[i + 1], row[i + 2]});
  return triangles;
}

// The corners of the cube's face that holds both edges, as a bit set; 0 when none does.
int CommonFace(const int e1, const int e2) {
  for (int axis = 0; axis < 3; axis++)
    for (int side = 0; side < 2; side++) {
      int face = 0;
      for (int c = 0; c < 8; c++)
        if (kCubeCornerOffsets[c][axis] == side) face |= 1 << c;
      const int corners = (1 << kCubeEdgeCorners[e1][0]) | (1 << kCubeEdgeCorners[e1][1]) |
                          (1 << kCubeEdgeCorners[e2][0]) | (1 << kCubeEdgeCorners[e2][1]);
      if ((corners & face) == corners) return face;
    }
  return 0;
}

nxVec3 EdgeMiddle(const int e) {
  const int* a = kCubeCornerOffsets[kCubeEdgeCorners[e][0]];
  const int* b = kCubeCornerOffsets[kCubeEdgeCorners[e][1]];
  return nxVec3(0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2]));
}

TEST(MarchingCubesTables, EdgeTableNamesTheEdgesWhoseCornersDiffer) {
  EXPECT_EQ(0x109, kMarchingCubesEdges[1]);
  EXPECT_EQ(0, kMarchingCubesEdges[255]);
  for (int cube = 0; cube < 256; cube++) {
    EXPECT_EQ(CrossedEdges(cube), kMarchingCubesEdges[cube]) << "cube " << cube;
    int used = 0;
    for (const auto& t : Triangles(cube))
      for (const int e : t) used |= 1 << e;
    EXPECT_EQ(kMarchingCubesEdges[cube], used) << "the triangles of cube " << cube;
  }
  EXPECT_EQ((std::array<int8_t, 4>{0, 8, 3, -1}),
            (std::array<int8_t, 4>{kMarchingCubesTriangles[1][0], kMarchingCubesTriangles[1][1],
                                   kMarchingCubesTriangles[1][2], kMarchingCubesTriangles[1][3]}));
}

// Each row is a surface that is closed but where it meets the cube's faces, consistently
// wound, and meets each face in segments that depend on that face's corners alone: the
// neighbouring cube, which shares the face, then has the same segments and the surface closes.
TEST(MarchingCubesTables, EveryRowClosesUpWithItsNeighbours) {
  // (face, inside/outside pattern of its corners) -> the segments a row leaves on it.
  std::map<std::pair<int, int>, std::set<std::pair<int, int>>> faceSegments;
  std::set<int> windings;
  for (int cube = 0; cube < 256; cube++) {
    SCOPED_TRACE("cube " + std::to_string(cube));
    const int8_t* row = kMarchingCubesTriangles[cube];
    int length = 0;
    while (length < 16 && row[length] != -1) length++;
    ASSERT_LT(length, 16);
    ASSERT_EQ(0, length % 3);

    std::map<std::pair<int, int>, int> sides;  // directed side -> times used
    for (const auto& t : Triangles(cube)) {
      EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
      for (int i = 0; i < 3; i++) sides[{t[i], t[(i + 1) % 3]}]++;

      // Winding against the direction towards the inside of the trilinear field.
      const nxVec3 p0 = EdgeMiddle(t[0]), p1 = EdgeMiddle(t[1]), p2 = EdgeMiddle(t[2]);
      const nxVec3 u = p1 - p0, v = p2 - p0;
      const nxVec3 normal(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
      const float c[3] = {(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3,
                          (p0.z + p1.z + p2.z) / 3};
      float gradient[3] = {0, 0, 0};
      for (int corner = 0; corner < 8; corner++) {
        const float value = (cube >> corner) & 1 ? -1.0f : 1.0f;
        for (int k = 0; k < 3; k++) {
          float term = value * (kCubeCornerOffsets[corner][k] ? 1.0f : -1.0f);
          for (int j = 0; j < 3; j++)
            if (j != k) term *= kCubeCornerOffsets[corner][j] ? c[j] : 1.0f - c[j];
          gradient[k] += term;
        }
      }
      const float along = normal.x * gradient[0] + normal.y * gradient[1] + normal.z * gradient[2];
      windings.insert(along > 0 ? 1 : along < 0 ? -1 : 0);
    }
    for (const auto& [side, count] : sides) {
      EXPECT_EQ(1, count) << "side " << side.first << "-" << side.second << " used twice one way";
      if (sides.count({side.second, side.first})) continue;
      // An open side: it must lie on a face of the cube.
      const int face = CommonFace(side.first, side.second);
      ASSERT_NE(0, face) << "open side " << side.first << "-" << side.second << " inside the cube";
      faceSegments[{face, cube & face}].insert(std::minmax(side.first, side.second));
    }
  }
  EXPECT_EQ(1u, windings.size()) << "every triangle winds the same way";
  EXPECT_EQ(0u, windings.count(0)) << "and none is flat";

  // Rebuilt per cube, the segments on each face must match the first cube with that pattern.
  for (int cube = 0; cube < 256; cube++) {
    std::map<int, std::set<std::pair<int, int>>> own;
    std::map<std::pair<int, int>, int> sides;
    for (const auto& t : Triangles(cube))
      for (int i = 0; i < 3; i++) sides[{t[i], t[(i + 1) % 3]}]++;
    for (const auto& [side, count] : sides)
      if (!sides.count({side.second, side.first}))
        own[CommonFace(side.first, side.second)].insert(std::minmax(side.first, side.second));
    for (const auto& [key, segments] : faceSegments) {
      if ((cube & key.first) != key.second) continue;
      EXPECT_EQ(segments, own[key.first]) << "cube " << cube << ", face " << key.first;
    }
  }
}

// Vertices closer than this are one (neighbouring cells compute a shared edge's vertex from
// either end).
struct VertexKey {
  long x, y, z;
  bool operator<(const VertexKey& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};
VertexKey Key(const nxVec3& v) {
  return VertexKey{std::lround(v.x * 1e3), std::lround(v.y * 1e3), std::lround(v.z * 1e3)};
}

const float kCharge = 3.5f, kIso = 1.0f;

TEST(MetaballPolygonizer, OneBallGivesTheFrontOfASphere) {
  nxMetaballPolygonizer polygonizer;
  const nxVec3 ball(0.3f, -0.2f, 10.4f);
  std::vector<nxVec3> triangles;
  const int count = polygonizer.Polygonize(&ball, 1, kCharge, kIso, triangles);
  ASSERT_GT(count, 50);
  ASSERT_EQ(3u * count, triangles.size());
  const int layer = static_cast<int>((ball.z - kBlobOriginZ) * (28.0f / 25.0f));
  EXPECT_EQ(layer, polygonizer.ZLimit());
  const float back = kBlobOriginZ + kBlobCellZ * static_cast<float>(layer + 1);

  // Linear interpolation along the cells' edges misses the curved field by up to 7% of the
  // radius (the field falls off as 1 / r^2 across cells almost half the radius wide).
  const float radius = std::sqrt(kCharge / kIso);
  float nearest = 1e9f, sum = 0;
  for (int i = 0; i < 3 * count; i++) {
    const nxVec3& v = triangles[i];
    const float distance = (v - ball).Norm();
    sum += distance;
    EXPECT_NEAR(radius, distance, 0.07f * radius) << "vertex " << i;
    EXPECT_LE(v.z, back + 1e-4f) << "no vertex behind the ball's own layer";
    nearest = std::min(nearest, v.z);
  }
  EXPECT_NEAR(radius, sum / static_cast<float>(3 * count), 0.03f * radius);
  EXPECT_NEAR(ball.z - radius, nearest, 0.1f) << "the front of the sphere is there";

  // Closed but at the back layer's far plane: every side that only one triangle has lies there.
  std::map<std::pair<VertexKey, VertexKey>, int> sides;
  for (int t = 0; t < count; t++)
    for (int i = 0; i < 3; i++) {
      VertexKey a = Key(triangles[3 * t + i]), b = Key(triangles[3 * t + (i + 1) % 3]);
      if (b < a) std::swap(a, b);
      sides[{a, b}]++;
    }
  int open = 0;
  for (const auto& [side, n] : sides) {
    EXPECT_LE(n, 2);
    if (n == 1) {
      open++;
      EXPECT_NEAR(back * 1e3, side.first.z, 2);
      EXPECT_NEAR(back * 1e3, side.second.z, 2);
    }
  }
  EXPECT_GT(open, 0) << "the surface is cut at the back layer";
}

// Every triangle is kept, however many a frame makes: the array grows, and what it held before
// is replaced.
TEST(MetaballPolygonizer, EveryTriangleIsKept) {
  // Twelve blobs apart from each other, each showing the viewer a good part of a sphere.
  nxVec3 balls[12];
  for (int i = 0; i < 12; i++)
    balls[i].Set(-7.5f + 5.0f * static_cast<float>(i % 4), -4.5f + 4.5f * static_cast<float>(i / 4),
                 12.5f);
  nxMetaballPolygonizer polygonizer;
  std::vector<nxVec3> roomy;
  roomy.reserve(3 * kBlobMostTriangles);
  const float charge = 4.5f;
  const int count = polygonizer.Polygonize(balls, 12, charge, kIso, roomy);
  ASSERT_GT(count, 2000) << "more than the settings' usual room";
  std::vector<nxVec3> tight(7, nxVec3(9.0f, 9.0f, 9.0f));
  EXPECT_EQ(count, polygonizer.Polygonize(balls, 12, charge, kIso, tight));
  ASSERT_EQ(roomy.size(), tight.size());
  EXPECT_TRUE(std::equal(roomy.begin(), roomy.end(), tight.begin()));
  EXPECT_EQ(0, polygonizer.Polygonize(balls, 0, kCharge, kIso, tight));
  EXPECT_TRUE(tight.empty());
}

// A cell is cut only while the count is below the limit minus 5: the count never passes the
// limit, and the triangles made are the first of the whole surface, in the walk's order.
TEST(MetaballPolygonizer, TheTriangleLimitStopsTheWalk) {
  nxMetaballPolygonizer polygonizer;
  const nxVec3 ball(0.3f, -0.2f, 10.4f);
  std::vector<nxVec3> whole, limited;
  const int all = polygonizer.Polygonize(&ball, 1, kCharge, kIso, whole);
  EXPECT_FALSE(polygonizer.LimitReached());
  ASSERT_GT(all, 50);
  // Room for the whole surface takes 5 past it: a cell is cut only when it could add 5.
  EXPECT_EQ(all, polygonizer.Polygonize(&ball, 1, kCharge, kIso, limited, all + 6));
  EXPECT_FALSE(polygonizer.LimitReached());
  for (const int limit : {-1, 0, 5, 6, 10, all / 2, all + 5}) {
    SCOPED_TRACE(limit);
    const int count = polygonizer.Polygonize(&ball, 1, kCharge, kIso, limited, limit);
    EXPECT_TRUE(polygonizer.LimitReached());
    EXPECT_LE(count, std::max(limit, 0));
    if (limit <= 5) EXPECT_EQ(0, count);
    else EXPECT_GT(count, limit - 2 * kBlobCubeTriangles);
    ASSERT_EQ(3u * count, limited.size());
    EXPECT_TRUE(std::equal(limited.begin(), limited.end(), whole.begin()));
  }
}

TEST(MetaballPolygonizer, TouchingBallsShareTheirCellsOnce) {
  const float radius = std::sqrt(kCharge / kIso);
  const nxVec3 balls[2] = {{-radius, 0.1f, 10.2f}, {radius, 0.1f, 10.2f}};
  nxMetaballPolygonizer polygonizer;
  std::vector<nxVec3> triangles;
  const int count = polygonizer.Polygonize(balls, 2, kCharge, kIso, triangles);
  ASSERT_GT(count, 0);
  std::set<std::array<VertexKey, 3>> seen;
  for (int t = 0; t < count; t++) {
    std::array<VertexKey, 3> k = {Key(triangles[3 * t]), Key(triangles[3 * t + 1]),
                                  Key(triangles[3 * t + 2])};
    std::sort(k.begin(), k.end());
    EXPECT_TRUE(seen.insert(k).second) << "triangle " << t << " is there twice";
  }
  // The second ball's walk starts inside the merged blob and finds its surface visited.
  const int first = polygonizer.Polygonize(balls, 1, kCharge, kIso, triangles);
  EXPECT_LT(first, count);
}

TEST(MetaballPolygonizer, BallsWithoutSurfaceOrOffTheGridAddNothing) {
  nxMetaballPolygonizer polygonizer;
  std::vector<nxVec3> triangles;
  // So weak that even its own cell's corners lie outside.
  const nxVec3 weak(0.0f, 0.0f, 10.0f);
  EXPECT_EQ(0, polygonizer.Polygonize(&weak, 1, 0.01f, kIso, triangles));
  const nxVec3 away[3] = {{0.0f, 0.0f, -50.0f}, {40.0f, 0.0f, 10.0f}, {NAN, 0.0f, 10.0f}};
  EXPECT_EQ(0, polygonizer.Polygonize(away, 3, kCharge, kIso, triangles));
  EXPECT_EQ(0, polygonizer.Polygonize(nullptr, 0, kCharge, kIso, triangles));
}

// The caches are stamped with an 8-bit frame number; across its wrap no entry of an old frame
// may count as fresh, or the surface would keep pieces of where the balls once were.
TEST(MetaballPolygonizer, FramesAfterTheStampWrapsMatchAFreshStart) {
  nxMetaballPolygonizer running;
  std::vector<nxVec3> a, b;
  for (int frame = 0; frame < 600; frame++) {
    // Two places in turn, with a third every 256 frames: stale cells of the third would show.
    const float x = frame % 256 == 7 ? 5.0f : (frame % 2 ? -3.0f : 3.0f);
    const nxVec3 ball(x, 0.0f, 10.0f);
    const int count = running.Polygonize(&ball, 1, kCharge, kIso, a);
    nxMetaballPolygonizer fresh;
    const int expected = fresh.Polygonize(&ball, 1, kCharge, kIso, b);
    ASSERT_EQ(expected, count) << "frame " << frame;
    ASSERT_TRUE(std::equal(a.begin(), a.begin() + 3 * count, b.begin())) << "frame " << frame;
  }
}

}  // namespace
