// The box tree of a collision model: its shape on random soups with degenerate triangles, the
// leaf frames, lopsided trees, and the eigenvector routine behind the box axes.
#include "demokit/cdmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "collide_helpers.h"

namespace {

std::unique_ptr<nxCollisionModel> Build(const std::vector<nxTestTriangle>& soup) {
  auto model = std::make_unique<nxCollisionModel>(static_cast<int>(soup.size()));
  for (size_t i = 0; i < soup.size(); i++)
    EXPECT_EQ(1, model->AddTriangle(static_cast<int>(i), soup[i][0], soup[i][1], soup[i][2]));
  EXPECT_EQ(0, model->BuildHierarchy());
  return model;
}

void ExpectOrthonormal(const float m[3][3], const char* what) {
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      const float dot = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
      ASSERT_NEAR(a == b ? 1.0f : 0.0f, dot, 2e-4f) << what << " columns " << a << ", " << b;
    }
}

// The leaves below a box.
void Leaves(const nxCollisionBox* box, std::vector<const nxCollisionTriangle*>& out) {
  if (box->IsLeaf()) {
    out.push_back(box->triangle);
    return;
  }
  Leaves(box->first, out);
  Leaves(box->second, out);
}

// Shape of the tree: 2n - 1 boxes, rotations orthonormal (relative and absolute), every box
// holding its subtree's corners, every triangle in exactly one leaf.
void ExpectSoundTree(const nxCollisionModel& model, const char* what) {
  const int n = model.GetTriangleCount();
  ASSERT_NE(nullptr, model.GetBoxes()) << what;
  EXPECT_EQ(2 * n, model.GetBoxCount()) << what;
  EXPECT_EQ(2 * n - 1, model.GetUsedBoxCount()) << what;
  const std::vector<nxAbsoluteBox> boxes = AbsoluteBoxes(model);
  ASSERT_EQ(static_cast<size_t>(2 * n - 1), boxes.size()) << what;
  std::set<const nxCollisionTriangle*> seen;
  // Boxes are placed relative to their parents, so rounding grows with the size of the model.
  float scale = 1;
  for (int i = 0; i < n; i++) {
    const nxCollisionTriangle& t = model.GetTriangles()[i];
    for (const float* c : {t.p, t.q, t.r})
      for (int k = 0; k < 3; k++) scale = std::max(scale, std::fabs(c[k]));
  }
  for (const nxAbsoluteBox& b : boxes) {
    ExpectOrthonormal(b.box->rotation, what);
    ExpectOrthonormal(b.rotation, what);
    if (b.box->IsLeaf()) {
      EXPECT_TRUE(seen.insert(b.box->triangle).second) << what << ": a triangle in two leaves";
    } else {
      ASSERT_NE(nullptr, b.box->second) << what;
    }
    std::vector<const nxCollisionTriangle*> below;
    Leaves(b.box, below);
    for (const nxCollisionTriangle* t : below)
      for (const float* c : {t->p, t->q, t->r})
        for (int k = 0; k < 3; k++) {
          float along = 0;
          for (int i = 0; i < 3; i++) along += b.rotation[i][k] * (c[i] - b.centre[i]);
          ASSERT_LE(std::fabs(along), b.box->halfSize[k] + 1e-5f * scale)
              << what << ": a corner of triangle " << t->id << " outside a box on axis " << k;
        }
  }
  EXPECT_EQ(static_cast<size_t>(n), seen.size()) << what;
}

TEST(CollisionModelTest, TreesOverRandomSoupsAreSound) {
  const struct {
    unsigned seed;
    int n;
    float extent;
  } cases[] = {{1, 1, 10},   {2, 2, 10},    {3, 3, 10},   {4, 17, 10},
               {5, 200, 10}, {6, 2000, 40}, {7, 2000, 4}, {8, 500, 0.01f}};
  for (const auto& c : cases) {
    const std::string what =
        "seed " + std::to_string(c.seed) + ", " + std::to_string(c.n) + " triangles";
    ExpectSoundTree(*Build(RandomSoup(c.seed, c.n, c.extent)), what.c_str());
  }
}

TEST(CollisionModelTest, DegenerateAndIdenticalSoupsAreSound) {
  const nxVec3 a(1, 2, 3), b(4, -1, 2), c(-2, 0.5f, 7);
  const std::vector<nxTestTriangle> soups[] = {
      // Every triangle collinear: each gets area 1.
      {{a, a + b, a + 2 * b}, {c, c + a, c + 3 * a}, {b, b, b + c}, {a, c, a}},
      // Every corner at one point.
      {{a, a, a}, {a, a, a}, {a, a, a}},
      // Identical triangles: the means all sit on the split value.
      std::vector<nxTestTriangle>(64, nxTestTriangle{a, b, c}),
      // Collinear along each coordinate axis, where the completed frame leans on another axis.
      {{nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(3, 0, 0)},
       {nxVec3(0, 0, 0), nxVec3(0, 2, 0), nxVec3(0, 5, 0)},
       {nxVec3(0, 0, 1), nxVec3(0, 0, 2), nxVec3(0, 0, 9)}},
  };
  int k = 0;
  for (const auto& soup : soups) {
    const std::string what = "soup " + std::to_string(k++);
    ExpectSoundTree(*Build(soup), what.c_str());
  }
}

// A single triangle: the root is its leaf, first axis along the longest of p - q and r - p,
// third along the normal, flat along it.
TEST(CollisionModelTest, LeafFrameFollowsTheTriangle) {
  const struct {
    nxTestTriangle t;
    nxVec3 axis;    // expected first axis, up to sign
    nxVec3 normal;  // expected third axis, up to sign
  } cases[] = {
      {{nxVec3(4, 0, 0), nxVec3(0, 0, 0), nxVec3(1, 1, 0)}, nxVec3(1, 0, 0), nxVec3(0, 0, 1)},
      {{nxVec3(0, 0, 0), nxVec3(0, 1, 0), nxVec3(0, 0, 5)}, nxVec3(0, 0, 1), nxVec3(1, 0, 0)},
      // q - r is longest, yet r - p is taken.
      {{nxVec3(0, 1, 0), nxVec3(-2, 0, 0), nxVec3(2, 0, 0)},
       nxVec3(2, -1, 0).Unit(),
       nxVec3(0, 0, 1)},
  };
  for (const auto& c : cases) {
    const auto model = Build({c.t});
    const nxCollisionBox& root = model->GetBoxes()[0];
    ASSERT_TRUE(root.IsLeaf());
    EXPECT_EQ(&model->GetTriangles()[0], root.triangle);
    const nxVec3 first(root.rotation[0][0], root.rotation[1][0], root.rotation[2][0]);
    const nxVec3 third(root.rotation[0][2], root.rotation[1][2], root.rotation[2][2]);
    EXPECT_NEAR(1, std::fabs(first * c.axis), 1e-5f);
    EXPECT_NEAR(1, std::fabs(third * c.normal), 1e-5f);
    EXPECT_NEAR(0, root.halfSize[2], 1e-6f);
  }
}

// Collinear and coincident corners: the frame stays a rotation and the box holds the corners.
TEST(CollisionModelTest, DegenerateLeafHasARotationFrame) {
  const nxTestTriangle cases[] = {
      {nxVec3(1, 1, 1), nxVec3(2, 3, 4), nxVec3(3, 5, 7)},
      {nxVec3(0, 0, 0), nxVec3(1e-3f, 0, 0), nxVec3(5, 0, 0)},
      {nxVec3(2, 2, 2), nxVec3(2, 2, 2), nxVec3(2, 2, 2)},
      // p = r: the chosen edge r - p has no length.
      {nxVec3(1, 0, 0), nxVec3(0, 4, 0), nxVec3(1, 0, 0)},
  };
  for (const auto& t : cases) ExpectSoundTree(*Build({t}), "degenerate leaf");
}

TEST(CollisionModelTest, TwoTrianglesGetOneChildEach) {
  // Identical triangles would all fall on one side of the mean.
  const nxTestTriangle t{nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(0, 1, 0)};
  const auto model = Build({t, t});
  const nxCollisionBox& root = model->GetBoxes()[0];
  ASSERT_FALSE(root.IsLeaf());
  ASSERT_TRUE(root.first->IsLeaf());
  ASSERT_TRUE(root.second->IsLeaf());
  EXPECT_EQ(0, root.first->triangle->id);
  EXPECT_EQ(1, root.second->triangle->id);
  EXPECT_EQ(&model->GetBoxes()[1], root.first);
  EXPECT_EQ(&model->GetBoxes()[2], root.second);
}

// Triangles that double in distance from the origin and in size: the area-weighted mean lies
// within the farthest one, so each split cuts off only that one and the tree is as deep as it
// has triangles less one.
TEST(CollisionModelTest, LopsidedChainIsAsDeepAsItHasTriangles) {
  std::vector<nxTestTriangle> soup;
  float x = 1;
  for (int i = 0; i < 12; i++, x *= 2)
    soup.push_back({nxVec3(x, 0, 0), nxVec3(1.1f * x, 0, 0), nxVec3(x, 0.1f * x, 0)});
  const auto model = Build(soup);
  EXPECT_EQ(11, model->GetDepth());
  ExpectSoundTree(*model, "chain");
}

TEST(CollisionModelTest, FullArrayDropsTriangles) {
  nxCollisionModel model(1);
  const nxVec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  EXPECT_EQ(1, model.AddTriangle(0, a, b, c));
  EXPECT_EQ(0, model.AddTriangle(1, a, b, c));
  EXPECT_EQ(1, model.GetTriangleCount());

  nxCollisionModel empty(0);
  EXPECT_EQ(0, empty.AddTriangle(0, a, b, c));
  EXPECT_EQ(0, empty.BuildHierarchy());
  EXPECT_EQ(nullptr, empty.GetBoxes());
}

TEST(CollisionModelTest, JacobiFindsEigenvectors) {
  const float matrices[][3][3] = {
      {{2, 0, 0}, {0, 5, 0}, {0, 0, 1}},
      {{4, 1, 2}, {1, 3, 0.5f}, {2, 0.5f, 6}},
      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
      {{-3, 2, 0}, {2, 1, -1}, {0, -1, 0}},
  };
  for (const auto& a : matrices) {
    float v[3][3], d[3];
    const int sweeps = Jacobi3(a, v, d);
    ASSERT_GE(sweeps, 0);
    ASSERT_LT(sweeps, 50);
    ExpectOrthonormal(v, "eigenvectors");
    for (int k = 0; k < 3; k++)
      for (int i = 0; i < 3; i++) {
        const float av = a[i][0] * v[0][k] + a[i][1] * v[1][k] + a[i][2] * v[2][k];
        EXPECT_NEAR(d[k] * v[i][k], av, 1e-4f);
      }
    // EigenSymmetric3 brings the largest eigenvalue's vector to column 0.
    float w[3][3];
    EigenSymmetric3(a, w);
    const float largest = std::max({d[0], d[1], d[2]});
    for (int i = 0; i < 3; i++) {
      const float aw = a[i][0] * w[0][0] + a[i][1] * w[1][0] + a[i][2] * w[2][0];
      EXPECT_NEAR(largest * w[i][0], aw, 1e-4f);
    }
  }
}

}  // namespace
