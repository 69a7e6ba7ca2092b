/*
 * Checks the path, power-of-two, permutation, string and random-number helpers, mostly with tables
 * of inputs and expected results. Path cases go through Expand, which copies the returned buffer
 * into a std::string and frees it, so that a table row needs no cleanup. Permutation cases pass
 * Collect and a Collected record to ForEachPermutation; the callback records the tuples it is
 * offered, and its return value tells the walk whether to stop. Texts returned by StrNew belong to
 * the caller and are released with delete[].
 */
#include "util/helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A null result becomes the text "(null)", because a std::string must not be built from a null
// pointer; the case then fails as an ordinary mismatch. The copy has to be made before delete[],
// which accepts null.
std::string Expand(const char* path, const char* cwd) {
  char* const result = ExpandPath(path, cwd);
  std::string text = result ? result : "(null)";
  delete[] result;
  return text;
}

TEST(ExpandPath, ResolvesComponents) {
  struct Case {
    const char* path;
    const char* cwd;
    const char* expected;
  };
  // "../../../x" in "/a" shows the root rule: the first ".." removes "a", the other two stay at
  // "/", and "x" gives "/x". A "~" component drops whatever came before it, so "a/~/b" becomes
  // "~/b". Going up leaves a trailing separator ("/work/"), while "." adds none ("/work").
  const Case cases[] = {
      {"/a/../b", "/work", "/b"},
      {"/a/b/", "/work", "/a/b/"},  // trailing separator stays
      {"\\a\\b", "/work", "/a/b"},  // backslashes are separators, results use '/'
      {"x", "/work", "/work/x"},
      {".", "/work", "/work"},
      {"./x", "/work", "/work/x"},
      {"x/./y", "/work", "/work/x/y"},
      {"..", "/work/sub", "/work/"},
      {"../x", "/work/sub", "/work/x"},
      {"a//b", "/work", "/work/a/b"},  // repeated separators count once
      {"/y", "/work", "/y"},
      {"/", "/work", "/"},
      {"/..", "/work", "/"},  // never above the root
      {"/a/../../..", "/work", "/"},
      {"../../../x", "/a", "/x"},
      {"~/x", "/work", "~/x"},  // home marker carried unchanged
      {"~", "/work", "~/"},
      {"~/..", "/work", "~/"},
      {"a/~/b", "/work", "~/b"},
      {"sub\\x", "C\\dos", "C/dos/sub/x"},  // the injected directory gets '/' too
      {"", "/work", "/work"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Expand(c.path, c.cwd), c.expected) << "path '" << c.path << "' in '" << c.cwd << "'";
}

TEST(ExpandPath, NullPathAndProcessDirectory) {
  EXPECT_EQ(ExpandPath(nullptr), nullptr);
  // Without a directory given, relative paths start at the process's working directory.
  char cwd[4096];
  // ASSERT ends the test if getcwd fails, since both comparisons below read cwd.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(Expand(".", nullptr), cwd);
  EXPECT_EQ(Expand("x/../y", nullptr), std::string(cwd) + "/y");
}

TEST(ExpandPath, LongPathIsCut) {
  std::string longPath;
  // 100 times 7 characters make 700, so this test needs a kMaxPath of at most 700; the size check
  // fails with a larger one.
  for (int i = 0; i < 100; i++) longPath += "/abcdef";
  const std::string result = Expand(longPath.c_str(), "/");
  // size() leaves out the terminating null, so kMaxPath counts text characters only and the buffer
  // needs one more.
  EXPECT_EQ(result.size(), kMaxPath);
  EXPECT_EQ(result, longPath.substr(0, kMaxPath));
}

TEST(SplitPath, SplitsAndCuts) {
  struct Case {
    const char* path;
    size_t dirSize;
    const char* dir;
    const char* name;
  };
  // The directory keeps its final separator, whichever kind it is, so directory and name joined
  // give the path again. Sizes include the terminator: with 3, "abc/" is cut to "ab", and with 1
  // only the empty text fits.
  const Case cases[] = {
      {"img/a.png", 64, "img/", "a.png"},
      {"a.png", 64, "", "a.png"},
      {"/x/y\\z", 64, "/x/y\\", "z"},
      {"dir/", 64, "dir/", ""},
      {"abc/d", 3, "ab", "d"},
      {"abc/d", 1, "", "d"},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that an expected empty text proves that SplitPath wrote a terminator.
    char dir[64] = "garbage";
    char name[64] = "garbage";
    SplitPath(c.path, dir, c.dirSize, name, sizeof name);
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }

  char dir[8] = "old";
  char name[4];
  SplitPath("d/longname", dir, sizeof dir, name, sizeof name);
  EXPECT_STREQ(name, "lon");
  SplitPath("d/x", dir, 0, name, sizeof name);  // size 0 leaves the buffer alone
  EXPECT_STREQ(dir, "d/");
}

TEST(PowerOf2, Table) {
  // The result is the smallest power of two not below the argument: 64 stays 64 and 65 gives 128.
  // Zero and negative numbers give 1. Above 1 << 30 the next power would not fit an int, so the
  // result stays at 1 << 30.
  const int next[][2] = {{-5, 1},
                         {0, 1},
                         {1, 1},
                         {2, 2},
                         {3, 4},
                         {5, 8},
                         {64, 64},
                         {65, 128},
                         {1 << 30, 1 << 30},
                         {(1 << 30) + 1, 1 << 30}};
  for (const auto& c : next) EXPECT_EQ(NextPowerOf2(c[0]), c[1]) << c[0];

  // The smallest int has a single bit set, as powers of two do, and must still be refused because
  // it is negative. It is written as a subtraction because 2147483648 does not fit an int.
  const std::pair<int, bool> is[] = {{0, false},
                                     {1, true},
                                     {2, true},
                                     {6, false},
                                     {-8, false},
                                     {1 << 30, true},
                                     {-2147483647 - 1, false}};
  for (const auto& c : is) EXPECT_EQ(IsPowerOf2(c.first), c.second) << c.first;
}

struct Collected {
  std::vector<std::vector<int>> calls;
  size_t stopAfter = 0;  // 0: never stop
};

// Copies the tuple, since the records are compared after the walk has ended. The tuple that
// reaches stopAfter is itself recorded: with stopAfter 1, the first call makes the size 1 and
// returns true.
bool Collect(const int* indices, int depth, void* user) {
  Collected* const c = static_cast<Collected*>(user);
  c->calls.emplace_back(indices, indices + depth);
  return c->stopAfter != 0 && c->calls.size() >= c->stopAfter;
}

TEST(ForEachPermutation, LexicographicOrder) {
  Collected c;
  ForEachPermutation(3, 2, Collect, &c);
  const std::vector<std::vector<int>> expected = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
  EXPECT_EQ(c.calls, expected);

  Collected single;
  ForEachPermutation(3, 1, Collect, &single);
  EXPECT_EQ(single.calls, (std::vector<std::vector<int>>{{0}, {1}, {2}}));

  Collected all;
  // 4! = 24 tuples, and the last in lexicographic order is the fully descending one.
  ForEachPermutation(4, 4, Collect, &all);
  EXPECT_EQ(all.calls.size(), 24u);
  EXPECT_EQ(all.calls.back(), (std::vector<int>{3, 2, 1, 0}));
}

TEST(ForEachPermutation, StopsAndRejectsBadArguments) {
  Collected first;
  first.stopAfter = 1;
  ForEachPermutation(5, 3, Collect, &first);
  EXPECT_EQ(first.calls.size(), 1u);

  Collected third;
  third.stopAfter = 3;
  // 32! tuples could never be walked to the end, so the walk stops at three: 0 to 31 ascending,
  // then the last two swapped (31, 30), then position 29 raised to 30.
  ForEachPermutation(32, 32, Collect, &third);  // the highest index bit is usable
  ASSERT_EQ(third.calls.size(), 3u);
  EXPECT_EQ(third.calls[1][30], 31);
  EXPECT_EQ(third.calls[1][31], 30);
  EXPECT_EQ(third.calls[2][29], 30);

  // In order: nothing to choose from, depth 0, depth above the count, a count above 32, and a
  // negative count. The callback must not run for these.
  const int bad[][2] = {{0, 0}, {3, 0}, {3, 4}, {33, 1}, {-1, 1}};
  for (const auto& b : bad) {
    Collected none;
    ForEachPermutation(b[0], b[1], Collect, &none);
    EXPECT_TRUE(none.calls.empty()) << b[0] << "," << b[1];
  }
}

TEST(StrNew, CopiesText) {
  EXPECT_EQ(StrNew(nullptr), nullptr);
  const char source[] = "texture";
  char* const copy = StrNew(source);
  EXPECT_STREQ(copy, source);
  EXPECT_NE(copy, source);
  delete[] copy;
}

TEST(StrNew, CopiesTheGivenLengthAndEndsIt) {
  const char unterminated[3] = {'a', 0, 'b'};
  char* const copy = StrNew(unterminated, 3);
  // Three bytes and the added terminator make four. Building the strings with a length compares
  // past the embedded null, where a C string comparison would stop.
  EXPECT_EQ(std::string(copy, 4), std::string("a\0b\0", 4));
  delete[] copy;
  // With a length given, null yields an allocated empty text; without one, StrNew(nullptr) returns
  // null.
  char* const empty = StrNew(nullptr, 0);
  EXPECT_STREQ(empty, "");
  delete[] empty;
}

TEST(RandomRange, StaysInsideEitherOrder) {
  std::srand(7);
  for (const auto& bounds : {std::pair<int, int>(5, 2), std::pair<int, int>(2, 5)}) {
    bool seen[4] = {};
    for (int i = 0; i < 400; i++) {
      const int v = RandomRange(bounds.first, bounds.second);
      // ASSERT rather than EXPECT, because v - 2 indexes the four slots of seen. Both bounds
      // belong to the range, so 2 and 5 must turn up among the 400 draws too.
      ASSERT_GE(v, 2);
      ASSERT_LE(v, 5);
      seen[v - 2] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s) << bounds.first << "," << bounds.second;
  }
  EXPECT_EQ(RandomRange(3, 3), 3);
  // Each int is a valid result here, so none is compared; the call exercises a span of 2^32
  // values.
  const int wide = RandomRange(-2147483647 - 1, 2147483647);  // a span beyond int
  (void)wide;
}

TEST(StrCaseCmp, OrdersAsStrcmpWithoutTheCaseOfLetters) {
  const struct {
    const char *a, *b;
    size_t length;  // for StrNCaseCmp
    int sign, prefixSign;
  } cases[] = {
      {"-EXEC", "-exec", 5, 0, 0},
      {"Yes", "yes!", 3, -1, 0},
      {"abc", "ABD", 2, -1, 0},
      {"b", "A", 1, 1, 1},
      {"", "", 4, 0, 0},
      {"[", "a", 1, -1, -1},      // '[' lies between 'Z' and 'a': letters compare as lower case
      {"\xE9", "\xC9", 1, 1, 1},  // bytes beyond ASCII as unsigned, unchanged
      {"ROT x", "rotate", 3, -1, 0},
  };
  // Only the sign of a comparison counts, not its size. Swapping the arguments must flip it, which
  // the second check in the loop tests.
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sign, sign(StrCaseCmp(c.a, c.b))) << c.a << " " << c.b;
    EXPECT_EQ(-c.sign, sign(StrCaseCmp(c.b, c.a))) << c.a << " " << c.b;
    EXPECT_EQ(c.prefixSign, sign(StrNCaseCmp(c.a, c.b, c.length))) << c.a << " " << c.b;
  }
}

}  // namespace
