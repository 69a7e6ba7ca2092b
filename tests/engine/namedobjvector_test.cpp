#include "engine/namedobjvector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/nameobject.h"

namespace {

// Logs its name when deleted.
class Logged : public nxObject {
 public:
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
    ASSERT_TRUE(v.Delete(1));
    EXPECT_EQ((std::vector<std::string>{"y"}), log);
    EXPECT_EQ(2, v.Length());
  }
  // The vector's destructor deletes the rest, from the last.
  EXPECT_EQ((std::vector<std::string>{"y", "z", "x"}), log);
}

}  // namespace
