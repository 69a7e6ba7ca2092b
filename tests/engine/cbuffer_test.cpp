#include "engine/cbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>;

Spans SpansOf(const nxCBufferLine* line) {
  Spans s;
  for (const nxCBufferSpan* span = line->GetFirst(); span; span = span->next)
    s.emplace_back(span->start, span->end);
  return s;
}

std::vector<nxVec2> Rect(float x0, float y0, float x1, float y1) {
  return {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

bool Visible(const nxCBuffer& cb, const std::vector<nxVec2>& p) {
  return cb.TestPolygon(p.data(), static_cast<int>(p.size()));
}
bool Insert(nxCBuffer& cb, const std::vector<nxVec2>& p, bool outside = false) {
  return cb.InsertPolygon(p.data(), static_cast<int>(p.size()), outside);
}

TEST(CBufferTest, InsertSpanCutsSplitsAndRemovesFreeSpans) {
  struct Case {
    Spans before;
    int from, to;
    bool changed;
    Spans after;
  };
  const Case cases[] = {
      {{{0, 100}}, 10, 20, true, {{0, 9}, {21, 100}}},  // split
      {{{15, 100}}, 10, 20, true, {{21, 100}}},         // start moves
      {{{12, 18}}, 10, 20, true, {}},                   // removed
      {{{0, 15}}, 10, 20, true, {{0, 9}}},              // end moves
      {{{0, 9}, {21, 30}}, 10, 20, false, {{0, 9}, {21, 30}}},
      {{{0, 5}, {8, 12}, {14, 16}, {18, 40}}, 10, 20, true, {{0, 5}, {8, 9}, {21, 40}}},
      {{{0, 100}}, 0, 100, true, {}},
      {{{0, 100}}, 100, 100, true, {{0, 99}}},
      {{{0, 100}}, 30, 20, false, {{0, 100}}},  // empty range
  };
  for (const Case& c : cases) {
    nxCBuffer cb(0, 100, 1);
    nxCBufferLine* line = cb.GetLine(0);
    // Build the starting spans by covering the gaps of [0, 100].
    line->ResetLine(0, 100);
    int pos = 0;
    for (const auto& s : c.before) {
      line->InsertSpan(pos, s.first - 1);
      pos = s.second + 1;
    }
    line->InsertSpan(pos, 100);
    ASSERT_EQ(c.before, SpansOf(line));
    EXPECT_EQ(c.changed, line->InsertSpan(c.from, c.to)) << c.from << "-" << c.to;
    EXPECT_EQ(c.after, SpansOf(line)) << c.from << "-" << c.to;
    // The last span is kept right: covering the tail must cut the right span.
    line->InsertSpan(95, 100);
    for (const auto& s : SpansOf(line)) EXPECT_LT(s.second, 95);
  }
}

TEST(CBufferTest, TestSpanResetAndFullLines) {
  nxCBuffer cb(0, 50, 2);
  nxCBufferLine* line = cb.GetLine(0);
  line->ResetLine(10, 20);
  EXPECT_TRUE(line->TestSpan(0, 10));
  EXPECT_TRUE(line->TestSpan(20, 30));
  EXPECT_FALSE(line->TestSpan(0, 9));
  EXPECT_FALSE(line->TestSpan(21, 50));
  line->MakeLineFull();
  EXPECT_TRUE(line->IsFull());
  EXPECT_FALSE(line->TestSpan(0, 50));
  // Spans released by one line are reused by another.
  cb.GetLine(1)->ResetLine(0, 50);
  EXPECT_EQ((Spans{{0, 50}}), SpansOf(cb.GetLine(1)));
}

TEST(CBufferTest, DumpLinePrintsFreeSpans) {
  nxCBuffer cb(0, 100, 1);
  cb.Initialize();
  cb.GetLine(0)->InsertSpan(10, 20);
  testing::internal::CaptureStdout();
  cb.GetLine(0)->DumpLine();
  EXPECT_EQ("  empty = 0-9\n  empty = 21-100\n", testing::internal::GetCapturedStdout());
}

TEST(CBufferTest, PolygonsAgainstCoveredSquares) {
  nxCBuffer cb(0, 639, 480);
  EXPECT_FALSE(Visible(cb, {{10, 10}, {100, 50}, {20, 90}}));  // nothing free before Initialize
  cb.Initialize();
  EXPECT_TRUE(Visible(cb, {{10, 10}, {100, 50}, {20, 90}}));
  EXPECT_TRUE(Visible(cb, {{630, 470}, {639, 479}, {600, 479}}));

  EXPECT_TRUE(Insert(cb, Rect(100, 100, 200, 200)));
  EXPECT_FALSE(Insert(cb, Rect(100, 100, 200, 200)));  // already covered
  EXPECT_FALSE(Visible(cb, Rect(120, 120, 180, 180)));
  EXPECT_FALSE(Visible(cb, Rect(100, 100, 200, 200)));
  // The square covers columns 100 ... 200; one more column is free.
  EXPECT_TRUE(Visible(cb, Rect(150, 150, 201, 180)));
  EXPECT_TRUE(Visible(cb, Rect(99, 150, 150, 180)));
  // ... and lines 101 ... 200 (line L is sampled at height L - 0.5).
  EXPECT_TRUE(Visible(cb, Rect(150, 150, 180, 201)));
  EXPECT_TRUE(Visible(cb, Rect(150, 99, 180, 150)));
  EXPECT_FALSE(Visible(cb, Rect(150, 100, 180, 150)));
  EXPECT_FALSE(cb.IsFull());

  // Initialize frees everything again.
  cb.Initialize();
  EXPECT_TRUE(Visible(cb, Rect(120, 120, 180, 180)));
}

TEST(CBufferTest, DegeneratePolygonsChangeNothing) {
  nxCBuffer cb(0, 99, 100);
  cb.Initialize();
  const std::vector<std::vector<nxVec2>> degenerate = {
      {{10, 10}, {50, 50}},                                        // two vertices
      {{10, 10}, {10.0004f, 10.0004f}, {60, 70}, {60.0002f, 70}},  // two distinct
      {{20, 20}, {20, 20}, {20, 20}, {20.0005f, 20}, {80, 80}},
      {},
  };
  for (const auto& p : degenerate) {
    EXPECT_FALSE(Visible(cb, p));
    EXPECT_FALSE(Insert(cb, p));
    EXPECT_FALSE(Insert(cb, p, true));
  }
  for (int i = 0; i < 100; i++) EXPECT_EQ((Spans{{0, 99}}), SpansOf(cb.GetLine(i))) << i;
  EXPECT_EQ((Spans{{0, 99}}), SpansOf(cb.GetLineList()));
}

TEST(CBufferTest, OutsideInsertLeavesOnlyTheInsideFree) {
  nxCBuffer cb(0, 639, 480);
  cb.Initialize();
  EXPECT_TRUE(Insert(cb, Rect(200, 100, 400, 300), true));
  EXPECT_TRUE(Visible(cb, Rect(250, 150, 350, 250)));
  const std::vector<std::vector<nxVec2>> outside = {
      Rect(10, 10, 100, 50),     // below left
      Rect(450, 150, 600, 250),  // right, same lines
      Rect(250, 310, 350, 400),  // above
      Rect(250, 90, 350, 100),   // just below: its one line is the rectangle's bottom line
      Rect(100, 150, 199, 250),  // ends a column short of the rectangle
  };
  for (const auto& p : outside) EXPECT_FALSE(Visible(cb, p)) << p[0].x << "," << p[3].y;
  // Lines outside the rectangle's band have left the line list.
  EXPECT_EQ((Spans{{101, 300}}), SpansOf(cb.GetLineList()));
  // Filling the inside fills the buffer.
  EXPECT_TRUE(Insert(cb, Rect(150, 50, 450, 350)));
  EXPECT_TRUE(cb.IsFull());
  EXPECT_FALSE(Visible(cb, Rect(0, 0, 639, 479)));
}

TEST(CBufferTest, LinesOutsideTheBufferAreSkipped) {
  nxCBuffer cb(0, 63, 48);
  cb.Initialize();
  EXPECT_FALSE(Visible(cb, Rect(10, 60, 20, 100)));   // wholly above
  EXPECT_FALSE(Visible(cb, Rect(10, -50, 20, -10)));  // wholly below
  EXPECT_FALSE(Insert(cb, Rect(10, 60, 20, 1e9f)));
  EXPECT_FALSE(Visible(cb, Rect(100, 10, 200, 20)));  // right of the columns
  // Partly inside: only lines 0 ... 47 change, and a huge polygon is walked quickly.
  EXPECT_TRUE(Insert(cb, {{-1e7f, 1e7f}, {1e7f, 1e7f}, {1e7f, -1e7f}, {-1e7f, -1e7f}}));
  EXPECT_TRUE(cb.IsFull());
}

TEST(CBufferTest, FullBandsLeaveTheLineList) {
  nxCBuffer cb(0, 99, 100);
  cb.Initialize();
  // Lines 41 ... 60 become full across the whole width.
  EXPECT_TRUE(Insert(cb, Rect(-10, 40, 110, 60)));
  EXPECT_EQ((Spans{{0, 40}, {61, 99}}), SpansOf(cb.GetLineList()));
  EXPECT_FALSE(Visible(cb, Rect(10, 45, 90, 55)));
  // Covering the rest piece by piece, including half lines, empties the list.
  EXPECT_TRUE(Insert(cb, Rect(-10, 60, 50, 110)));
  EXPECT_TRUE(Insert(cb, Rect(50, 60, 110, 110)));
  EXPECT_EQ((Spans{{0, 40}}), SpansOf(cb.GetLineList()));
  EXPECT_TRUE(Insert(cb, Rect(-10, -10, 110, 40)));
  EXPECT_TRUE(cb.IsFull());
  EXPECT_FALSE(Insert(cb, Rect(0, 0, 99, 99)));
}

// ---------------------------------------------------------------------------------------------
// Against a brute-force coverage bitmap

// The reference samples each line L at height L - 0.5 and covers the columns whose nearest
// integer lies between the two borders; where a border or the sample height comes within a
// small margin of a rounding boundary the pixel is left undecided.
class Reference {
 public:
  enum Cell { kFree, kCovered, kUnknown };
  enum Class { kIn, kOut, kEdge };

  Reference(int w, int h) : w(w), h(h), cells(w * h, kFree) {}

  Cell At(int x, int y) const { return cells[y * w + x]; }

  // Fills classes per pixel for a convex polygon.
  void Classify(const std::vector<nxVec2>& p, std::vector<Class>& out) const {
    out.assign(w * h, kOut);
    double top = -1e30, bottom = 1e30;
    for (const nxVec2& v : p) {
      top = std::max(top, double(v.y));
      bottom = std::min(bottom, double(v.y));
    }
    const double eps = 0.01;
    for (int line = 0; line < h; line++) {
      const double y = line - 0.5;
      if (y < bottom - eps || y > top + eps) continue;
      const bool edgeLine = y < bottom + eps || y > top - eps;
      double xl = 1e30, xr = -1e30;
      const size_t n = p.size();
      for (size_t i = 0; i < n; i++) {
        const nxVec2& a = p[i];
        const nxVec2& b = p[(i + 1) % n];
        const double ya = a.y, yb = b.y;
        if ((y < std::min(ya, yb)) || (y > std::max(ya, yb))) continue;
        if (ya == yb) {
          xl = std::min({xl, double(a.x), double(b.x)});
          xr = std::max({xr, double(a.x), double(b.x)});
          continue;
        }
        const double x = a.x + (y - ya) * (double(b.x) - a.x) / (yb - ya);
        xl = std::min(xl, x);
        xr = std::max(xr, x);
      }
      if (xl > xr) {
        // The sample just misses the polygon: only the margin can matter.
        if (edgeLine)
          for (int c = 0; c < w; c++) out[line * w + c] = kEdge;
        continue;
      }
      for (int c = 0; c < w; c++) {
        const bool surelyIn = xl < c + 0.5 - eps && xr > c - 0.5 + eps;
        const bool surelyOut = xl > c + 0.5 + eps || xr < c - 0.5 - eps;
        Class k = surelyIn ? kIn : surelyOut ? kOut : kEdge;
        // Whether the walk reaches a line sampled this close to a vertex is a rounding matter.
        if (edgeLine && k == kIn) k = kEdge;
        out[line * w + c] = k;
      }
    }
  }

  // 1 visible, 0 hidden, -1 undecided.
  int Visible(const std::vector<Class>& k) const {
    bool maybe = false;
    for (int i = 0; i < w * h; i++) {
      if (k[i] == kOut) continue;
      if (k[i] == kIn && cells[i] == kFree) return 1;
      if (cells[i] != kCovered) maybe = true;
    }
    return maybe ? -1 : 0;
  }

  void Cover(const std::vector<Class>& k) {
    for (int i = 0; i < w * h; i++) {
      if (k[i] == kIn) cells[i] = kCovered;
      else if (k[i] == kEdge && cells[i] == kFree) cells[i] = kUnknown;
    }
  }

  static void Invert(std::vector<Class>& k) {
    for (Class& c : k) c = c == kIn ? kOut : c == kOut ? kIn : kEdge;
  }

 private:
  int w, h;
  std::vector<Cell> cells;
};

std::vector<nxVec2> RandomConvex(std::mt19937& rng, float lo, float hiX, float hiY) {
  std::uniform_real_distribution<float> ux(lo, hiX), uy(lo, hiY);
  std::uniform_int_distribution<int> count(3, 9);
  std::vector<nxVec2> pts(count(rng));
  // Small polygons now and then, so that many tests find their area covered.
  const float scale = std::uniform_real_distribution<float>(0.1f, 1.0f)(rng);
  const nxVec2 centre(ux(rng), uy(rng));
  for (nxVec2& p : pts) p = centre + (nxVec2(ux(rng), uy(rng)) - centre) * scale;
  std::sort(pts.begin(), pts.end(), [](const nxVec2& a, const nxVec2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  auto cross = [](const nxVec2& o, const nxVec2& a, const nxVec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<nxVec2> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) k--;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) k--;
    hull[k++] = pts[i];
  }
  hull.resize(k > 1 ? k - 1 : k);
  // Either winding, starting anywhere.
  if (rng() & 1) std::reverse(hull.begin(), hull.end());
  if (!hull.empty()) std::rotate(hull.begin(), hull.begin() + rng() % hull.size(), hull.end());
  return hull;
}

TEST(CBufferTest, AgreesWithABruteForceBitmapOnRandomPolygons) {
  const int width = 64, height = 48;
  int decided = 0;
  for (unsigned seed = 1; seed <= 40; seed++) {
    std::mt19937 rng(seed);
    nxCBuffer cb(0, width - 1, height);
    cb.Initialize();
    Reference ref(width, height);
    std::vector<Reference::Class> k;
    if (seed % 4 == 0) {
      // A view outline first, as a frame starts.
      const auto outline = RandomConvex(rng, 0, width, height);
      ref.Classify(outline, k);
      Reference::Invert(k);
      ref.Cover(k);
      Insert(cb, outline, true);
    }
    for (int step = 0; step < 60 && !cb.IsFull(); step++) {
      const auto p = RandomConvex(rng, -10, width + 10, height + 10);
      ref.Classify(p, k);
      const int expected = ref.Visible(k);
      const bool insert = rng() % 3 != 0;
      const bool got = insert ? Insert(cb, p) : Visible(cb, p);
      if (expected >= 0) {
        decided++;
        ASSERT_EQ(expected == 1, got) << "seed " << seed << " step " << step;
      }
      if (insert) ref.Cover(k);
      // The buffer's free pixels equal the reference wherever it is decided.
      for (int y = 0; y < height; y++) {
        const Spans s = SpansOf(cb.GetLine(y));
        for (int x = 0; x < width; x++) {
          const Reference::Cell c = ref.At(x, y);
          if (c == Reference::kUnknown) continue;
          const bool free = std::any_of(s.begin(), s.end(), [&](const std::pair<int, int>& sp) {
            return sp.first <= x && x <= sp.second;
          });
          ASSERT_EQ(c == Reference::kFree, free)
              << "seed " << seed << " step " << step << " pixel " << x << "," << y;
        }
      }
      // The line list never drops a line that has free spans.
      const Spans list = SpansOf(cb.GetLineList());
      for (int y = 0; y < height; y++) {
        if (cb.GetLine(y)->IsFull()) continue;
        EXPECT_TRUE(std::any_of(
            list.begin(), list.end(),
            [&](const std::pair<int, int>& sp) { return sp.first <= y && y <= sp.second; }))
            << "seed " << seed << " line " << y;
      }
    }
  }
  // Most answers were decided by the reference, so the comparison means something.
  EXPECT_GT(decided, 1000);
}

}  // namespace
