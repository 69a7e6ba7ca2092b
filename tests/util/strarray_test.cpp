#include "util/strarray.h"

#include "util/helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(StringArray, FindKeyIsExactAndCaseSensitive) {
  nxStringArray a(8, 8);
  for (const char* s : {"Wall", "wall", "wall2", "floor"}) a.Push(StrNew(s));
  struct Case {
    const char* key;
    int index;
  };
  const Case cases[] = {{"wall", 1}, {"Wall", 0},  {"WALL", -1},
                        {"wal", -1}, {"wall2", 2}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(a.FindKey(c.key), c.index) << c.key;
}

TEST(StringArray, OwnsItsTexts) {
  // Leaks or double frees show under the sanitizer build.
  nxStringArray a(2, 2);
  for (int i = 0; i < 5; i++) a.Push(StrNew("text"));
  EXPECT_TRUE(a.Delete(2));
  EXPECT_EQ(a.Length(), 4);
  char* const popped = static_cast<char*>(a.Pop());  // leaves without being freed
  EXPECT_STREQ(popped, "text");
  delete[] popped;
  a.Push(nullptr);  // a null slot is freed harmlessly
  a.DeleteAll();
  EXPECT_EQ(a.Length(), 0);
  a.Push(StrNew("left for the destructor"));
}

}  // namespace
