// Random add and remove sequences on object containers, checked against a plain list of the
// children. Run under the sanitizers, they also catch objects deleted twice or left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "util/nameobject.h"
#include "util/object.h"
#include "util/objtree.h"

namespace {

// nxObject -> K1 -> K11 -> K111
//                -> K12
//          -> K2 -> K21 -> K211
//                       -> K212
//          -> nxNameObject
class K1 : public nxObject {
  NX_OBJECT_TYPE(K1, nxObject)
};
class K11 : public K1 {
  NX_OBJECT_TYPE(K11, K1)
};
class K111 : public K11 {
  NX_OBJECT_TYPE(K111, K11)
};
class K12 : public K1 {
  NX_OBJECT_TYPE(K12, K1)
};
class K2 : public nxObject {
  NX_OBJECT_TYPE(K2, nxObject)
};
class K21 : public K2 {
  NX_OBJECT_TYPE(K21, K2)
};
class K211 : public K21 {
  NX_OBJECT_TYPE(K211, K21)
};
class K212 : public K21 {
  NX_OBJECT_TYPE(K212, K21)
};

const nxObjectTypeId* AllTypes(int i) {
  const nxObjectTypeId* types[] = {
      &nxObject::Type(), &K1::Type(),  &K11::Type(),  &K111::Type(), &K12::Type(),
      &K2::Type(),       &K21::Type(), &K211::Type(), &K212::Type(), &nxNameObject::Type()};
  return types[i];
}
const int kTypes = 10;

nxObject* Make(const int kind) {
  switch (kind) {
  case 0: return new nxObject;
  case 1: return new K1;
  case 2: return new K11;
  case 3: return new K111;
  case 4: return new K12;
  case 5: return new K2;
  case 6: return new K21;
  case 7: return new K211;
  case 8: return new K212;
  default: return new nxNameObject("n");
  }
}

// The structural rules of a container node; counts the objects below it.
size_t CheckNode(const nxObjectTree* node) {
  size_t count = node->Objects().size();
  for (const std::unique_ptr<nxObject>& obj : node->Objects())
    EXPECT_TRUE(obj->GetType() == node->ClassId())
        << obj->GetClassName() << " in " << node->ClassId().GetName();
  for (const std::unique_ptr<nxObjectTree>& sub : node->SubNodes()) {
    EXPECT_TRUE(sub->ClassId().IsA(node->ClassId()));
    EXPECT_FALSE(sub->IsEmpty());
    count += CheckNode(sub.get());
  }
  if (node->Objects().empty()) {
    EXPECT_NE(node->SubNodes().size(), 1u) << "not collapsed";
  }
  return count;
}

void CheckAgainst(const nxObject& parent, const std::vector<nxObject*>& children) {
  const nxObjectTree* tree = parent.GetChildren();
  ASSERT_EQ(tree == nullptr, children.empty());
  if (tree) {
    EXPECT_EQ(CheckNode(tree), children.size());
  }
  for (int k = 0; k < kTypes; k++) {
    const nxObjectTypeId& type = *AllTypes(k);
    std::multiset<nxObject*> expected, got;
    for (nxObject* c : children)
      if (c->GetType().IsA(type)) expected.insert(c);
    nxObject* first = nullptr;
    for (nxObjIterator it = parent.GetObjIterator(type); !it.IsFinished(); it.Next()) {
      if (!first) first = it.Get();
      got.insert(it.Get());
    }
    EXPECT_EQ(got, expected) << "class " << type.GetName();
    EXPECT_EQ(parent.GetObj(type), first);
  }
}

// K212 first, then K2 regroups both under K2, and K211 goes into the K2 object's own node (the
// first sub-node it belongs to): K21's objects now lie in two sibling branches.
TEST(ObjectTree, IteratorVisitsEveryBranchOfAClass) {
  nxObject parent;
  nxObject* k212 = new K212;
  nxObject* k2 = new K2;
  nxObject* k211 = new K211;
  parent.ObjAdd(k212);
  parent.ObjAdd(k2);
  parent.ObjAdd(k211);
  std::vector<nxObject*> got;
  for (nxObjIterator it = parent.GetObjIterator(K21::Type()); !it.IsFinished(); it.Next())
    got.push_back(it.Get());
  EXPECT_EQ(got, (std::vector<nxObject*>{k212, k211}));
  EXPECT_EQ(parent.GetObj(K21::Type()), k212);
  EXPECT_EQ(parent.GetObj(K211::Type()), k211);
  parent.ObjRemove(k211);
  parent.ObjRemove(k212);
  EXPECT_EQ(parent.GetObj(K21::Type()), nullptr);
  EXPECT_EQ(parent.GetObj(K2::Type()), k2);
}

TEST(ObjectTree, RandomAddAndRemoveSequences) {
  std::mt19937 rng(5150);
  for (int round = 0; round < 60; round++) {
    nxObject* parent = new nxObject;
    std::vector<nxObject*> children;
    // Each round favours a few classes, so that deep and shallow regroupings both happen.
    std::uniform_int_distribution<int> kindDist(0, kTypes - 1);
    const int bias[3] = {kindDist(rng), kindDist(rng), kindDist(rng)};
    for (int step = 0; step < 80; step++) {
      const int action = std::uniform_int_distribution<int>(0, 9)(rng);
      if (action < 5 || children.empty()) {
        const int kind = (action % 2) ? bias[action % 3] : kindDist(rng);
        nxObject* child = Make(kind);
        parent->ObjAdd(child);
        children.push_back(child);
      } else if (action < 8) {
        const size_t i = std::uniform_int_distribution<size_t>(0, children.size() - 1)(rng);
        parent->ObjRemove(children[i]);
        children.erase(children.begin() + i);
      } else if (action == 8) {
        // Take one out and put it back: it may land elsewhere.
        const size_t i = std::uniform_int_distribution<size_t>(0, children.size() - 1)(rng);
        nxObject* c = children[i];
        parent->ObjRelease(c);
        parent->ObjAdd(c);
      } else {
        // A stranger is neither found nor harmed.
        nxObject* stranger = Make(kindDist(rng));
        parent->ObjRelease(stranger);
        delete stranger;
      }
      CheckAgainst(*parent, children);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "round " << round << " step " << step;
        delete parent;
        return;
      }
    }
    // Empty it again in a random order, then leave the rest to the parent's destructor.
    std::shuffle(children.begin(), children.end(), rng);
    while (children.size() > 3) {
      parent->ObjRemove(children.back());
      children.pop_back();
      CheckAgainst(*parent, children);
    }
    delete parent;
  }
}

}  // namespace
