#include "geom/intrect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels PixelsOf(const nxIntRect& r) {
  Pixels p;
  for (int y = r.ymin; y < r.ymax; y++)
    for (int x = r.xmin; x < r.xmax; x++) p.insert({x, y});
  return p;
}

// A random rectangle on a 12x12 grid, often empty or inverted.
nxIntRect RandomRect(std::mt19937& rng) {
  std::uniform_int_distribution<int> d(-2, 12);
  return nxIntRect(d(rng), d(rng), d(rng), d(rng));
}

void ExpectRect(const nxIntRect& r, int x1, int y1, int x2, int y2) {
  EXPECT_TRUE(r.Equal(x1, y1, x2, y2)) << r.xmin << "," << r.ymin << "," << r.xmax << "," << r.ymax;
}

TEST(IntRect, ContainsIsHalfOpen) {
  const nxIntRect r(0, 0, 10, 10);
  EXPECT_TRUE(r.Contains(9, 9));
  EXPECT_FALSE(r.Contains(10, 5));
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_TRUE(nxIntRect(5, 5, 6, 6).ContainsRelative(0, 0));
  EXPECT_FALSE(nxIntRect(5, 5, 6, 6).ContainsRelative(1, 0));
  EXPECT_TRUE(nxIntRect().IsEmpty());
  EXPECT_EQ(nxIntRect(3, 3, 1, 9).Area(), 0);
}

TEST(IntRect, SettersAndNormalize) {
  nxIntRect r(1, 2, 5, 7);
  r.SetPos(0, 0);
  ExpectRect(r, 0, 0, 5, 7);
  r.SetSize(3, 4);
  ExpectRect(r, 0, 0, 3, 4);
  r.Move(2, -1);
  ExpectRect(r, 2, -1, 5, 3);
  r.Set(9, 8, 1, 2);
  r.Normalize();
  ExpectRect(r, 1, 2, 9, 8);
  r.MakeEmpty();
  ExpectRect(r, 0, 2, 0, 8);
  EXPECT_TRUE(nxIntRect(1, 2, 3, 4) != nxIntRect(1, 2, 3, 5));
  EXPECT_FALSE(nxIntRect(1, 2, 3, 4) != nxIntRect(1, 2, 3, 4));
}

TEST(IntRect, DocumentedCases) {
  nxIntRect r(0, 0, 10, 10);
  r.Intersect(nxIntRect(20, 20, 30, 30));
  ExpectRect(r, 20, 20, 10, 10);
  EXPECT_TRUE(r.IsEmpty());

  r.Set(0, 0, 10, 10);
  r.Intersect(nxIntRect(5, 5, 5, 9));
  EXPECT_EQ(r.xmin, 0);
  EXPECT_EQ(r.xmax, 0);

  struct ExcludeCase {
    int x1, y1, x2, y2;
    int e[4];
  } excludes[] = {
      {0, 0, 4, 10, {4, 0, 10, 10}},   {3, 3, 5, 5, {0, 0, 10, 10}},  // a hole: nothing changes
      {-1, -1, 20, 20, {0, 0, 0, 10}},                                // emptied
      {6, -1, 12, 11, {0, 0, 6, 10}},                                 // right band
      {12, -1, 6, 11, {0, 0, 6, 10}},                                 // corners put in order
      {-5, -1, 15, 3, {0, 3, 10, 10}},                                // top band
      {-5, 7, 15, 30, {0, 0, 10, 7}},                                 // bottom band
      {2, -5, 15, 3, {0, 0, 10, 10}},  // neither full width nor height
  };
  for (const ExcludeCase& c : excludes) {
    r.Set(0, 0, 10, 10);
    r.Exclude(c.x1, c.y1, c.x2, c.y2);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    ExpectRect(r, c.e[0], c.e[1], c.e[2], c.e[3]);
  }

  r.Set(0, 0, 10, 10);
  r.AddAdjacent(nxIntRect(10, 0, 20, 5));  // same area: kept
  ExpectRect(r, 0, 0, 10, 10);
  r.AddAdjacent(nxIntRect(10, 0, 30, 10));
  ExpectRect(r, 0, 0, 30, 10);
  r.AddAdjacent(nxIntRect(-5, 0, 0, 10));
  ExpectRect(r, -5, 0, 30, 10);
  r.AddAdjacent(nxIntRect(0, 10, 5, 40));  // below, narrower: (0, 0, 5, 40) = 200 < 350
  ExpectRect(r, -5, 0, 30, 10);
  r.AddAdjacent(nxIntRect(-5, -20, 30, 0));  // above
  ExpectRect(r, -5, -20, 30, 10);
  r.AddAdjacent(nxIntRect(100, 100, 200, 200));  // not touching
  ExpectRect(r, -5, -20, 30, 10);

  struct SubtractCase {
    nxIntRect other;
    int e[4];
  } subtracts[] = {
      {nxIntRect(4, 0, 6, 10), {0, 0, 4, 10}},   // L = R: left wins
      {nxIntRect(2, 0, 6, 10), {6, 0, 10, 10}},  // right
      {nxIntRect(0, 2, 10, 4), {0, 4, 10, 10}},  // bottom
      {nxIntRect(0, 7, 10, 9), {0, 0, 10, 7}},   // top
      {nxIntRect(1, 1, 9, 3), {0, 3, 10, 10}},
  };
  for (const SubtractCase& c : subtracts) {
    r.Set(0, 0, 10, 10);
    r.Subtract(c.other);
    ExpectRect(r, c.e[0], c.e[1], c.e[2], c.e[3]);
  }
  r.Set(0, 0, 10, 10);
  r.Subtract(nxIntRect());
  ExpectRect(r, 0, 0, 10, 10);
  // Far below: the bottom band would start below this rectangle; it ends up empty, not larger.
  r.Set(-2, 10, 0, 11);
  r.Subtract(nxIntRect(5, -1, 10, 7));
  EXPECT_TRUE(r.IsEmpty() || (r.ymin >= 10 && r.ymax <= 11));
  EXPECT_LE(r.Area(), 2);
}

// Set semantics checked against explicit pixel sets on a small grid.
TEST(IntRect, OperationsMatchPixelSets) {
  std::mt19937 rng(4242);
  for (int n = 0; n < 3000; n++) {
    const nxIntRect a = RandomRect(rng), b = RandomRect(rng);
    const Pixels pa = PixelsOf(a), pb = PixelsOf(b);
    SCOPED_TRACE(testing::Message()
                 << "a=" << a.xmin << "," << a.ymin << "," << a.xmax << "," << a.ymax
                 << " b=" << b.xmin << "," << b.ymin << "," << b.xmax << "," << b.ymax);

    EXPECT_EQ(a.IsEmpty(), pa.empty());
    EXPECT_EQ(a.Area(), static_cast<int>(pa.size()));
    for (int y = -3; y < 14; y++)
      for (int x = -3; x < 14; x++) ASSERT_EQ(a.Contains(x, y), pa.count({x, y}) == 1);

    Pixels common;
    for (const auto& p : pa)
      if (pb.count(p)) common.insert(p);
    EXPECT_EQ(a.Intersects(b), !common.empty());

    nxIntRect i = a;
    i.Intersect(b);
    EXPECT_EQ(PixelsOf(i), common);

    nxIntRect i2 = a;
    i2.Intersect(b.xmax, b.ymax, b.xmin, b.ymin);  // corners in any order
    if (!a.IsEmpty()) {
      nxIntRect nb = b;
      nb.Normalize();
      Pixels c2;
      for (const auto& p : pa)
        if (nb.Contains(p.first, p.second)) c2.insert(p);
      EXPECT_EQ(PixelsOf(i2), c2);
    } else EXPECT_TRUE(i2 == a);

    nxIntRect u = a;
    u.Union(b);
    const Pixels pu = PixelsOf(u);
    for (const auto& p : pa) ASSERT_TRUE(pu.count(p));
    for (const auto& p : pb) ASSERT_TRUE(pu.count(p));
    if (!pa.empty() && !pb.empty()) {
      EXPECT_EQ(u.xmin, std::min(a.xmin, b.xmin));
      EXPECT_EQ(u.ymax, std::max(a.ymax, b.ymax));
    }

    // Exclude never grows the rectangle, never keeps a pixel of the cut, and removes either
    // all of the overlap or nothing.
    nxIntRect e = a;
    e.Exclude(b.xmin, b.ymin, b.xmax, b.ymax);
    const Pixels pe = PixelsOf(e);
    nxIntRect nb = b;
    nb.Normalize();
    const Pixels pnb = PixelsOf(nb);
    for (const auto& p : pe) ASSERT_TRUE(pa.count(p));
    bool changed = pe != pa;
    if (changed) {
      for (const auto& p : pa) ASSERT_EQ(pe.count(p) == 1, pnb.count(p) == 0);
    }

    // Subtract keeps a sub-rectangle of a, even when b does not lie across it.
    nxIntRect s = a;
    s.Subtract(b);
    for (const auto& p : PixelsOf(s)) ASSERT_TRUE(pa.count(p));

    // AddAdjacent never loses area.
    nxIntRect j = a;
    j.AddAdjacent(b);
    EXPECT_GE(j.Area(), a.Area());
  }
}

}  // namespace
