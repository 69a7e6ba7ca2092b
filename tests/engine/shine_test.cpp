/*
 * Checks a doubly linked list of shadow frustums: its order and links after edits, cutting it back
 * to a mark, and copying just the frustums flagged relevant. Both tests read lists through one
 * helper that walks them in both directions, so a broken backward link fails as well. Frustums are
 * freed by explicit calls, as two lists may hold the same ones.
 */
#include "engine/shine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<nxShadowFrustum*> Items(const nxShadowList& list) {
  std::vector<nxShadowFrustum*> items;
  for (nxShadowFrustum* s = list.GetFirst(); s; s = s->next) items.push_back(s);
  // The backward links must agree.
  std::vector<nxShadowFrustum*> back;
  for (nxShadowFrustum* s = list.GetLast(); s; s = s->prev) back.insert(back.begin(), s);
  EXPECT_EQ(items, back);
  return items;
}

}  // namespace

TEST(ShadowList, AppendRemoveAndDeleteAfterAMark) {
  nxShadowList list;
  nxShadowFrustum* const a = new nxShadowFrustum(nxVec3(0, 0, 0));
  nxShadowFrustum* const b = new nxShadowFrustum(nxVec3(0, 0, 0));
  nxShadowFrustum* const c = new nxShadowFrustum(nxVec3(0, 0, 0));
  list.Append(b);
  list.Prepend(a);
  list.Append(c);
  EXPECT_EQ(Items(list), (std::vector<nxShadowFrustum*>{a, b, c}));
  // Remove just unlinks: b stays alive and is deleted by hand below.
  list.Remove(b);
  EXPECT_EQ(Items(list), (std::vector<nxShadowFrustum*>{a, c}));
  delete b;

  // What a visit adds after the mark goes again when it ends; the rest stays.
  nxShadowList shared = list;  // a context copy shares the frustums
  shared.Append(new nxShadowFrustum(nxVec3(1, 1, 1)));
  shared.Append(new nxShadowFrustum(nxVec3(2, 2, 2)));
  EXPECT_EQ(Items(shared).size(), 4u);
  // c is the last frustum the two lists have in common. The cut must also end c's forward link, or
  // list, which walks the same nodes, would run into freed ones.
  shared.DeleteAfter(c);
  EXPECT_EQ(Items(shared), (std::vector<nxShadowFrustum*>{a, c}));
  EXPECT_EQ(Items(list), (std::vector<nxShadowFrustum*>{a, c}));
  list.DeleteAll();
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetLast(), nullptr);
}

TEST(ShadowList, CopyRelevantCopiesOnlyMarkedFrustums) {
  nxShadowList from;
  nxShadowFrustum* const kept = new nxShadowFrustum(nxVec3(1, 2, 3));
  kept->AddVertex(nxVec3(1, 0, 0));
  kept->AddVertex(nxVec3(0, 1, 0));
  kept->AddVertex(nxVec3(0, 0, 1));
  kept->SetBackPlane(nxPlane3(0, 0, 1, -5));
  kept->relevant = 1;
  nxShadowFrustum* const dropped = new nxShadowFrustum(nxVec3(0, 0, 0));
  from.Append(kept);
  from.Append(dropped);
  nxShadowList to;
  to.CopyRelevant(from);
  const std::vector<nxShadowFrustum*> copies = Items(to);
  ASSERT_EQ(copies.size(), 1u);
  // The copy is a separate object, so both lists can delete their own below.
  EXPECT_NE(copies[0], kept);
  EXPECT_EQ(copies[0]->GetOrigin(), nxVec3(1, 2, 3));
  EXPECT_EQ(copies[0]->GetNumVertices(), 3);
  ASSERT_NE(copies[0]->GetBackPlane(), nullptr);
  EXPECT_EQ(copies[0]->GetBackPlane()->d, -5);
  EXPECT_EQ(copies[0]->relevant, 1);
  to.DeleteAll();
  from.DeleteAll();
}
