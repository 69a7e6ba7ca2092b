/*
 * Checks a vector that owns its objects and finds them by name from either end. Logged objects
 * record their deletion, which shows when the vector deletes them and in what order. The central
 * test changes one vector step by step and compares each lookup with a plain walk, so an index
 * left stale by a change shows up. The log is declared before the vector or object that owns the
 * logged ones, because their destructors still write to it.
 */
#include "engine/namedobjvector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "util/nameobject.h"

namespace {

// Logs its name when deleted.
class Logged : public nxObject {
 public:
  // Keeps its own copy of the name for the log, apart from the name object that lookups read.
  Logged(std::vector<std::string>* log, const char* name) : log(log), name(name) {
    nxNameObject::AddName(this, name);
  }
  ~Logged() override { log->push_back(name); }

 private:
  std::vector<std::string>* log;
  std::string name;
};

TEST(NamedObjVectorTest, FindsByExactNameFromEitherEnd) {
  std::vector<std::string> log;
  nxNamedObjVector v(8, 16);
  Logged* const a1 = new Logged(&log, "a");
  Logged* const b = new Logged(&log, "b");
  Logged* const a2 = new Logged(&log, "a");
  v.Push(a1);
  v.Push(b);
  v.Push(a2);
  v.Push(new nxObject());  // unnamed objects are skipped
  EXPECT_EQ(a1, v.FindByName("a"));
  EXPECT_EQ(a2, v.FindByNameBackward("a"));
  EXPECT_EQ(b, v.FindByName("b"));
  // Case matters and the whole name has to match; a null name finds nothing.
  EXPECT_EQ(nullptr, v.FindByName("A"));
  EXPECT_EQ(nullptr, v.FindByName("ab"));
  EXPECT_EQ(nullptr, v.FindByName(nullptr));
  EXPECT_EQ(nullptr, v.FindByNameBackward("c"));
}

TEST(NamedObjVectorTest, RemovedObjectsAreDeleted) {
  std::vector<std::string> log;
  {
    nxNamedObjVector v(8, 16);
    for (const char* name : {"x", "y", "z"}) v.Push(new Logged(&log, name));
    // Index 1 is "y"; it is deleted at once and the vector closes up to x, z.
    ASSERT_TRUE(v.Delete(1));
    EXPECT_EQ((std::vector<std::string>{"y"}), log);
    EXPECT_EQ(2, v.Length());
  }
  // The vector's destructor deletes the rest, from the last.
  EXPECT_EQ((std::vector<std::string>{"y", "z", "x"}), log);
}

// Lookups after every kind of change to the vector give what a walk over its objects gives.
TEST(NamedObjVectorTest, LookupsFollowEveryChange) {
  std::vector<std::string> log;
  nxNamedObjVector v(2, 2);
  auto named = [&](const char* name) { return new Logged(&log, name); };
  // The walk that the index must agree with.
  auto walk = [&](const char* name, bool backward) -> nxObject* {
    // Compares names by content and passes over null slots and unnamed objects, as the lookups
    // must.
    for (int k = 0; k < v.Length(); k++) {
      const int i = backward ? v.Length() - 1 - k : k;
      const char* own = v.GetObject(i) ? nxNameObject::GetName(v.GetObject(i)) : nullptr;
      if (own && std::string(own) == name) return v.GetObject(i);
    }
    return nullptr;
  };
  for (const char* name : {"a", "b", "c", "b", "d"}) v.Push(named(name));
  nxObject* const late = new nxObject();  // named only after lookups have seen it
  v.Push(late);
  // Belongs to no vector until the step that fills a null slot; after that, "delete all" deletes
  // it.
  nxObject* const spare = named("c");
  // The steps run in order on the same vector, each starting from what the last one left. After
  // the swap it holds c, a, d, b, d, late, e. Popping e leaves the late object at the end, so once
  // it is named "a" the backward lookup has to move to it.
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"nothing", [] {}},
      {"push", [&] { v.Push(named("e")); }},
      {"delete in the middle", [&] { v.Delete(1); }},
      {"insert at the front", [&] { v.Insert(0, named("d")); }},
      {"replace through Get", [&] { std::swap(v.Get(0), v.Get(2)); }},
      {"pop", [&] { delete static_cast<nxObject*>(v.Pop()); }},
      {"name added late", [&] { nxNameObject::AddName(late, "a"); }},
      {"shorten",
       [&] {
         // The dropped object is deleted by hand, while its slot can still be reached.
         delete static_cast<nxObject*>(v.Get(v.Length() - 1));
         v.SetLength(v.Length() - 1);
       }},
      {"lengthen with null slots", [&] { v.SetLength(v.Length() + 2); }},
      {"fill a null slot", [&] { v.Get(v.Length() - 1) = spare; }},
      {"delete all", [&] { v.DeleteAll(); }},
      {"push after emptying", [&] { v.Push(named("b")); }},
  };
  for (const auto& step : steps) {
    step.change();
    // Looking up every name after each step lets the index settle before the next change. "x" is
    // never given to an object.
    for (const char* name : {"a", "b", "c", "d", "e", "x", ""}) {
      EXPECT_EQ(walk(name, false), v.FindByName(name)) << step.what << ": " << name;
      EXPECT_EQ(walk(name, true), v.FindByNameBackward(name)) << step.what << ": " << name;
    }
  }
}

// The allocation-free name read agrees with the name object's own, whatever else the object
// holds.
TEST(NamedObjVectorTest, GetNameReadsTheFirstNameChild) {
  std::vector<std::string> log;
  nxObject plain;
  EXPECT_EQ(nullptr, nxNamedObjVector::GetName(&plain));
  EXPECT_EQ(nullptr, nxNamedObjVector::GetName(nullptr));
  nxObject twice;
  // The child carries a name object of its own, which must not be taken for a name of its parent.
  twice.ObjAdd(new Logged(&log, "other child"));  // not a name: comes first, is passed over
  nxNameObject::AddName(&twice, "first");
  nxNameObject::AddName(&twice, "second");
  for (nxObject* obj : {&plain, &twice}) {
    const char* const want = nxNameObject::GetName(obj);
    const char* const got = nxNamedObjVector::GetName(obj);
    EXPECT_EQ(want == nullptr, got == nullptr);
    if (want && got) {
      EXPECT_STREQ(want, got);
    }
  }
  // Of two names on one object, the one added first counts.
  EXPECT_STREQ("first", nxNamedObjVector::GetName(&twice));
}

}  // namespace
