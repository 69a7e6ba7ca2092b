// Skeletons: posing a frame through limb transforms, the order in which limbs write shared
// vertices, vertices in no limb, boxes that follow the pose, and sprites posed apart.
#include "engine/skeleton.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sprite.h"

namespace {

nxTransform Shift(const nxVec3& v) { return nxTransform(nxMat3(), v); }

// Root with vertex 0; limb A (shifted by a) with vertex 1 and a child B (shifted by b) with
// vertex 2; vertex 3 in no limb.
nxSkeleton* Arm(const nxVec3& a, const nxVec3& b) {
  nxSkeleton* const root = new nxSkeleton();
  root->AddVertex(0);
  nxSkeletonConnection* const upper = new nxSkeletonConnection(Shift(a));
  upper->AddVertex(1);
  nxSkeletonConnection* const lower = new nxSkeletonConnection(Shift(b));
  lower->AddVertex(2);
  upper->AddChild(lower);
  root->AddChild(upper);
  return root;
}

const std::vector<nxVec3> kFrame = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};

std::vector<nxVec3> Pose(const nxSkeleton& skeleton, const nxAffine& root) {
  std::unique_ptr<nxSkeletonState> state(static_cast<nxSkeletonState*>(skeleton.CreateState()));
  std::vector<nxVec3> out(kFrame.size(), nxVec3(99, 99, 99));
  state->Pose(root, kFrame.data(), out.data(), static_cast<int>(out.size()));
  return out;
}

}  // namespace

TEST(Skeleton, TransformsComposeFromLimbToRoot) {
  const struct {
    nxVec3 a, b, root;
    std::vector<nxVec3> expected;
  } rows[] = {
      // Identity connections and root: every vertex where the frame has it.
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, kFrame},
      // A connection maps limb coordinates into the parent's as m (p - v): the inner vertex
      // moves by both shifts, the middle one by its own, the root's and the loose one by none.
      {{1, 0, 0}, {0, 2, 0}, {0, 0, 0}, {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {3, 3, 3}}},
      // The root transform comes last, for every vertex including the loose one.
      {{1, 0, 0}, {0, 2, 0}, {0, 0, 5}, {{0, 0, 5}, {0, 1, 6}, {1, 0, 7}, {3, 3, 8}}},
  };
  for (const auto& row : rows) {
    std::unique_ptr<nxSkeleton> arm(Arm(row.a, row.b));
    const std::vector<nxVec3> got = Pose(*arm, nxAffine(nxMat3(), row.root));
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(row.expected[i], got[i]) << i;
  }
}

TEST(Skeleton, SharedVertexTakesTheLimbVisitedLast) {
  // Children before their parent's own vertices. The state lists its children in the reverse of
  // the template's (newest first there), so the newest limb is visited last.
  nxSkeleton root;
  root.AddVertex(0);
  nxSkeletonConnection* const older = new nxSkeletonConnection(Shift(nxVec3(1, 0, 0)));
  older->AddVertex(1);
  nxSkeletonConnection* const newer = new nxSkeletonConnection(Shift(nxVec3(2, 0, 0)));
  newer->AddVertex(1);
  newer->AddVertex(0);
  root.AddChild(older);
  root.AddChild(newer);
  const std::vector<nxVec3> got = Pose(root, nxAffine());
  EXPECT_EQ(nxVec3(0, 0, 0), got[0]);   // the root's own write comes after its children
  EXPECT_EQ(nxVec3(-1, 1, 1), got[1]);  // older first, then newer
  EXPECT_EQ(nxVec3(3, 3, 3), got[3]);
}

TEST(Skeleton, BoxesFollowThePose) {
  std::unique_ptr<nxSkeleton> arm(Arm(nxVec3(0, 0, 0), nxVec3(0, -10, 0)));
  arm->ComputeBoundingBox(kFrame.data(), static_cast<int>(kFrame.size()));
  std::unique_ptr<nxSkeletonState> state(static_cast<nxSkeletonState*>(arm->CreateState()));
  nxVec3 min, max;
  state->ComputeBoundingBox(nxAffine(), min, max);
  EXPECT_EQ(nxVec3(0, 0, 0), min);
  // Vertex 2 of the inner limb is carried to (2, 12, 2).
  EXPECT_EQ(nxVec3(2, 12, 2), max);

  nxSkeleton empty;
  std::unique_ptr<nxSkeletonState> none(static_cast<nxSkeletonState*>(empty.CreateState()));
  none->ComputeBoundingBox(nxAffine(), min, max);
  EXPECT_EQ(nxVec3(1e7f, 1e7f, 1e7f), min);
  EXPECT_EQ(nxVec3(-1e7f, -1e7f, -1e7f), max);
}

TEST(Skeleton, BadIndicesAreDroppedAndRemapped) {
  std::unique_ptr<nxSkeleton> arm(Arm(nxVec3(0, 0, 0), nxVec3(0, 0, 0)));
  arm->AddVertex(7);
  arm->AddVertex(-1);
  EXPECT_FALSE(arm->CheckVertices(4));
  EXPECT_EQ(1, arm->GetNumVertices());
  EXPECT_TRUE(arm->CheckVertices(4));
  const int map[4] = {3, 2, 1, 0};
  arm->RemapVertices(map, 4);
  EXPECT_EQ(3, arm->GetVertices()[0]);
  // Posing past the count never writes outside the buffer.
  std::unique_ptr<nxSkeletonState> state(static_cast<nxSkeletonState*>(arm->CreateState()));
  nxVec3 out[2];
  state->Pose(nxAffine(), kFrame.data(), out, 2);
  EXPECT_EQ(kFrame[0], out[0]);
}

TEST(Skeleton, SpritesPoseApartAndKeepTheirBoxes) {
  nxSpriteTemplate tmpl;
  tmpl.SetVertexCount(4);
  nxSpriteFrame* const frame = tmpl.AddFrame();
  for (int i = 0; i < 4; i++) frame->SetVertex(i, kFrame[i].x, kFrame[i].y, kFrame[i].z);
  nxSpriteAction* const action = tmpl.AddAction();
  action->SetName("default");
  action->AddFrame(frame, 100);
  tmpl.SetSkeleton(Arm(nxVec3(0, 0, 0), nxVec3(0, 0, 0)));
  tmpl.ComputeBoundingBox();
  std::unique_ptr<nxSprite3D> a(tmpl.NewSprite(0)), b(tmpl.NewSprite(0));
  ASSERT_NE(nullptr, a->GetSkeletonState());
  std::vector<nxSkeletonConnectionState*> limbs;
  a->GetSkeletonState()->ListConnections(limbs);
  ASSERT_EQ(2u, limbs.size());
  limbs[0]->SetTransform(Shift(nxVec3(-5, 0, 0)));

  const nxVec3* const posedA = a->GetSkeletonVertices(frame);
  const nxVec3* const posedB = b->GetSkeletonVertices(frame);
  ASSERT_NE(posedA, posedB);
  EXPECT_EQ(nxVec3(6, 1, 1), posedA[1]);
  EXPECT_EQ(nxVec3(7, 2, 2), posedA[2]);
  EXPECT_EQ(nxVec3(3, 3, 3), posedA[3]);
  EXPECT_EQ(kFrame[1], posedB[1]);

  nxVec3 min, max;
  a->GetBoundingBox(min, max);
  EXPECT_EQ(nxVec3(7, 3, 3), max);
  b->GetBoundingBox(min, max);
  EXPECT_EQ(nxVec3(3, 3, 3), max);
}
