/*
 * Checks nxPtrArray, which keeps item pointers with a length and a separate limit that moves in
 * steps of a threshold. P makes item pointers out of small integers; they are never dereferenced,
 * and Items turns them back so that whole contents compare at once. PickyArray overrides FreeItem
 * and CompareKey to show how a derived class decides which items may go and what a key matches.
 */
#include "util/ptrarray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

std::vector<intptr_t> Items(const nxPtrArray& a) {
  std::vector<intptr_t> v;
  for (int i = 0; i < a.Length(); i++) v.push_back(reinterpret_cast<intptr_t>(a.Get(i)));
  return v;
}

TEST(PtrArray, LimitFollowsThreshold) {
  // count reached by pushing or popping -> expected limit, with threshold 16
  nxPtrArray a(8, 16);
  EXPECT_EQ(a.Limit(), 8);
  struct Step {
    int count;
    int limit;
  };
  // The limit moves to the next multiple of 16 once the count passes it: the ninth item turns 8
  // into 16, not 24.
  const Step growing[] = {{8, 8}, {9, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}};
  for (const Step& s : growing) {
    while (a.Length() < s.count) a.Push(P(a.Length() + 1));
    EXPECT_EQ(a.Limit(), s.limit) << "count " << s.count;
  }
  // Shrinking lags behind growing: the limit drops only when more than 16 slots are free. 48 - 32
  // = 16 keeps 48, 48 - 31 = 17 gives 32. Going back and forth across a boundary therefore does
  // not reallocate each time.
  const Step shrinking[] = {{32, 48}, {31, 32}, {16, 32}, {15, 16}, {1, 16}, {0, 16}};
  for (const Step& s : shrinking) {
    while (a.Length() > s.count) a.Pop();
    EXPECT_EQ(a.Limit(), s.limit) << "count " << s.count;
  }
}

TEST(PtrArray, SetLengthReallocatesAndClearsNewSlots) {
  nxPtrArray a(16, 16);
  a.SetLength(48);
  EXPECT_EQ(a.Limit(), 48);
  for (int i = 0; i < 48; i++) EXPECT_EQ(a.Get(i), nullptr) << i;
  a.Get(3) = P(3);
  // Setting the length to 0 gives up the whole limit, while popping down to 0 above left 16.
  a.SetLength(0);
  EXPECT_EQ(a.Limit(), 0);
  EXPECT_EQ(a.Length(), 0);

  a.SetLength(2);  // regrows from nothing
  EXPECT_EQ(a.Limit(), 16);
  EXPECT_EQ(a.Get(0), nullptr);
  a.Get(1) = P(9);
  a.SetLength(1);
  a.SetLength(2);  // a slot that held an item comes back null
  EXPECT_EQ(a.Get(1), nullptr);
  a.SetLength(-4);
  EXPECT_EQ(a.Length(), 0);

  nxPtrArray odd(0, 0);  // a zero threshold is taken as 1
  odd.Push(P(1));
  EXPECT_EQ(odd.Limit(), 1);
}

TEST(PtrArray, GetExtendGrowsWithNullSlots) {
  nxPtrArray a(8, 8);
  // Index 5 makes the length 6; the slots skipped on the way are null.
  a.GetExtend(5) = P(6);
  EXPECT_EQ(Items(a), (std::vector<intptr_t>{0, 0, 0, 0, 0, 6}));
  a.GetExtend(2) = P(3);  // inside: no growth
  EXPECT_EQ(a.Length(), 6);
  EXPECT_EQ(a.Get(2), P(3));
}

TEST(PtrArray, InsertDeleteFind) {
  nxPtrArray a(8, 16);
  EXPECT_TRUE(a.Insert(0, P(2)));
  EXPECT_TRUE(a.Insert(0, P(1)));
  EXPECT_TRUE(a.Insert(2, P(4)));  // at count: appends
  EXPECT_TRUE(a.Insert(2, P(3)));
  // Valid positions run from 0 to the count, here 4; a refused call leaves the items as they are.
  EXPECT_FALSE(a.Insert(5, P(9)));  // count + 1
  EXPECT_FALSE(a.Insert(-1, P(9)));
  EXPECT_EQ(Items(a), (std::vector<intptr_t>{1, 2, 3, 4}));

  EXPECT_EQ(a.Find(P(3)), 2);
  EXPECT_EQ(a.Find(P(7)), -1);
  EXPECT_EQ(a.FindKey(P(4)), 3);

  EXPECT_FALSE(a.Delete(4));
  EXPECT_FALSE(a.Delete(-1));
  EXPECT_TRUE(a.Delete(1));
  EXPECT_EQ(Items(a), (std::vector<intptr_t>{1, 3, 4}));
  EXPECT_EQ(a.Pop(), P(4));
  EXPECT_EQ(Items(a), (std::vector<intptr_t>{1, 3}));

  nxPtrArray empty(4, 4);
  EXPECT_EQ(empty.Pop(), nullptr);
}

TEST(PtrArray, DeleteOfOnlyItemKeepsLimit) {
  nxPtrArray a(16, 16);
  a.Push(P(1));
  EXPECT_TRUE(a.Delete(0));
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Limit(), 16);
}

// Refuses the odd items and records every offer.
class PickyArray : public nxPtrArray {
 public:
  PickyArray() : nxPtrArray(8, 16) {}
  // Returning false refuses the deletion, so the item stays in the array.
  bool FreeItem(void* item) override {
    offered.push_back(reinterpret_cast<intptr_t>(item));
    return reinterpret_cast<intptr_t>(item) % 2 == 0;
  }
  bool CompareKey(void* item, const void* key) const override {
    return reinterpret_cast<intptr_t>(item) / 10 == reinterpret_cast<intptr_t>(key);
  }
  std::vector<intptr_t> offered;
};

TEST(PtrArray, RefusingFreeItemKeepsItems) {
  PickyArray a;
  for (intptr_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
    a.Push(P(v));
  EXPECT_FALSE(a.Delete(0));
  EXPECT_EQ(a.Length(), 20);
  // Drops the offer made by the refused Delete, so that front and back describe DeleteAll alone.
  a.offered.clear();

  a.DeleteAll();
  EXPECT_EQ(a.offered.front(), 20);  // last to first
  EXPECT_EQ(a.offered.back(), 1);
  EXPECT_EQ(Items(a), (std::vector<intptr_t>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
  // Twenty pushes raised the limit to 32; with ten items left, 22 slots are free, more than 16, so
  // it falls to 16.
  EXPECT_EQ(a.Limit(), 16);       // shrunk with the count
  EXPECT_EQ(a.FindKey(P(1)), 5);  // the overridden match: 11 / 10 == 1
}

}  // namespace
