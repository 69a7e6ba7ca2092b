#include "geom/clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geom/math2d.h"
#include "geom/polygon2d.h"
#include "geom/reference.h"

namespace {

// Clockwise with y up.
nxPolygon2D MakePolygon(std::initializer_list<nxVec2> v) {
  nxPolygon2D p(static_cast<int>(v.size()));
  for (const nxVec2& q : v) p.AddVertex(q);
  return p;
}

nxPolygon2D Square(const float x1, const float y1, const float x2, const float y2) {
  return MakePolygon({nxVec2(x1, y1), nxVec2(x1, y2), nxVec2(x2, y2), nxVec2(x2, y1)});
}

// Both clipper kinds over the same rectangle.
struct Clippers {
  nxPolygon2D outline;
  PolygonClipper poly;
  nxRectClipper rect;
  Clippers(float x1, float y1, float x2, float y2)
      : outline(Square(x1, y1, x2, y2)), poly(&outline), rect(x1, y1, x2, y2) {}
};

TEST(Clipper, PolygonInsideComesBackUnchanged) {
  Clippers c(0, 0, 10, 10);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    nxPolygon2D p = MakePolygon({nxVec2(2, 2), nxVec2(3, 8), nxVec2(8, 7), nxVec2(7, 1)});
    ASSERT_TRUE(p.ClipAgainst(k));
    ASSERT_EQ(p.GetNumVertices(), 4);
    EXPECT_EQ(p.GetVertex(0), nxVec2(2, 2));
    EXPECT_EQ(p.GetVertex(1), nxVec2(3, 8));
    EXPECT_EQ(p.GetVertex(2), nxVec2(8, 7));
    EXPECT_EQ(p.GetVertex(3), nxVec2(7, 1));
    EXPECT_EQ(p.GetBoundingBox(), nxBox2D(2, 1, 8, 8));
  }
}

TEST(Clipper, BoxMissReturnsFalseAndKeepsTheCount) {
  Clippers c(0, 0, 10, 10);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    nxPolygon2D p = Square(-20, 2, -15, 5);
    EXPECT_FALSE(p.ClipAgainst(k));
    EXPECT_EQ(p.GetNumVertices(), 4);
  }
}

TEST(Clipper, SquareCutToItsRightHalf) {
  Clippers c(5, -10, 20, 20);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    nxPolygon2D p = Square(0, 0, 10, 10);
    ASSERT_TRUE(p.ClipAgainst(k));
    ASSERT_EQ(p.GetNumVertices(), 4);
    for (int i = 0; i < 4; i++) {
      const nxVec2 v = p.GetVertex(i);
      EXPECT_TRUE(v.x == 5 || v.x == 10) << v.x;
      EXPECT_TRUE(v.y == 0 || v.y == 10) << v.y;
    }
    EXPECT_EQ(p.GetBoundingBox(), nxBox2D(5, 0, 10, 10));
  }
}

TEST(Clipper, NearDuplicatePointsDroppedOnlyByThePolygonClipper) {
  // Crosses the right side so that both clippers walk it; (2, 8) and (2.0005, 8) are 0.0005 apart.
  const std::initializer_list<nxVec2> v = {nxVec2(2, 2), nxVec2(2, 8), nxVec2(2.0005f, 8),
                                           nxVec2(15, 5)};
  Clippers c(0, 0, 10, 10);
  nxPolygon2D p = MakePolygon(v);
  ASSERT_TRUE(p.ClipAgainst(&c.poly));
  EXPECT_EQ(p.GetNumVertices(), 4);
  nxPolygon2D q = MakePolygon(v);
  ASSERT_TRUE(q.ClipAgainst(&c.rect));
  EXPECT_EQ(q.GetNumVertices(), 5);
}

TEST(Clipper, TouchingInOneVertexLeavesNothing) {
  Clippers c(0, 0, 10, 10);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    nxPolygon2D p = MakePolygon({nxVec2(10, 10), nxVec2(12, 15), nxVec2(15, 12)});
    EXPECT_FALSE(p.ClipAgainst(k));
    EXPECT_EQ(p.GetNumVertices(), 0);
  }
}

TEST(Clipper, ReversedRectangleIsEmptyAndRejectsAll) {
  nxRectClipper r(10, 0, 0, 10);
  EXPECT_EQ(r.GetBoundingBox(), nxBox2D());
  nxPolygon2D p = Square(-1e6f, -1e6f, 1e6f, 1e6f);
  EXPECT_FALSE(p.ClipAgainst(&r));
  EXPECT_EQ(p.GetNumVertices(), 4);
  nxVec2 out[10];
  int n = 7;
  EXPECT_FALSE(r.Clip(p.GetVertices(), out, 4, n));
  EXPECT_EQ(n, 0);
  // A box copied as it is stays as it is.
  const nxRectClipper b(nxBox2D(10, 0, 0, 10));
  EXPECT_EQ(b.GetBoundingBox(), nxBox2D(10, 0, 0, 10));
}

TEST(Clipper, OutlineQueries) {
  Clippers c(0, 0, 10, 10);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    EXPECT_EQ(k->GetNumVertices(), 4);
    for (int i = 0; i < 4; i++) {
      const nxVec2 v = k->GetVertex(i);
      EXPECT_TRUE(k->IsInside(v.x, v.y)) << i;
    }
    EXPECT_TRUE(k->IsInside(5, 10));
    EXPECT_FALSE(k->IsInside(5, 10.01f));
    EXPECT_FALSE(k->IsInside(-0.01f, 5));
  }
  EXPECT_EQ(c.rect.GetVertex(0), nxVec2(0, 0));
  EXPECT_EQ(c.rect.GetVertex(1), nxVec2(10, 0));
  EXPECT_EQ(c.rect.GetVertex(2), nxVec2(10, 10));
  EXPECT_EQ(c.rect.GetVertex(7), nxVec2(0, 10));
}

TEST(Clipper, OutlineArrayIsSharedCopiedOrMirrored) {
  nxPolygon2D outline = Square(0, 0, 10, 10);
  PolygonClipper shared(&outline);
  PolygonClipper copied(&outline, false, true);
  PolygonClipper mirrored(&outline, true, false);
  EXPECT_EQ(mirrored.GetVertex(0), outline.GetVertex(3));
  EXPECT_EQ(mirrored.GetVertex(3), outline.GetVertex(0));
  outline.GetVertex(0) = nxVec2(-1, -1);
  EXPECT_EQ(shared.GetVertex(0), nxVec2(-1, -1));
  EXPECT_EQ(copied.GetVertex(0), nxVec2(0, 0));
  // A reversed outline keeps the inside on the other side of its edges.
  EXPECT_FALSE(mirrored.IsInside(5, 5));
}

TEST(Clipper, PooledOutlinesAreReused) {
  // Nested and repeated copying clippers; the sanitizers watch the pool.
  nxPolygon2D outline = Square(0, 0, 10, 10);
  for (int round = 0; round < 3; round++) {
    std::vector<std::unique_ptr<PolygonClipper>> alive;
    for (int i = 0; i < 5; i++) alive.emplace_back(new PolygonClipper(&outline, i % 2 == 0, true));
    // The mirrored ones (even i) have their inside turned out.
    for (size_t i = 0; i < alive.size(); i++) EXPECT_EQ(alive[i]->IsInside(5, 5), i % 2 == 1) << i;
  }
  nxClipper* viaBase = new PolygonClipper(&outline, false, true);
  delete viaBase;
}

TEST(Clipper, SeparateOutputForm) {
  Clippers c(0, 0, 10, 10);
  const nxVec2 in[] = {nxVec2(5, -5), nxVec2(5, 5), nxVec2(15, 5), nxVec2(15, -5)};
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    nxVec2 out[8];
    int n = -1;
    ASSERT_TRUE(k->Clip(in, out, 4, n));
    ASSERT_EQ(n, 4);
    const ref::Poly r = ref::FromVec(out, n);
    EXPECT_NEAR(std::fabs(ref::Area(r)), 25, 1e-4);
  }
  nxVec2 out[8];
  int n = -1;
  const nxVec2 far[] = {nxVec2(50, 50), nxVec2(50, 60), nxVec2(60, 60)};
  EXPECT_FALSE(c.poly.Clip(far, out, 3, n));
  EXPECT_EQ(n, 0);
}

// Inputs larger than the work buffers, or results larger than the caller's array, are refused
// without writing anything.
TEST(Clipper, OversizedPolygonsAreRefused) {
  Clippers c(0, 0, 10, 10);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    // 150 corners, of which only small caps reach past the sides: far over 100 stay.
    nxPolygon2D p(150);
    for (int i = 0; i < 150; i++) {
      const float a = -6.2831853f * i / 150;
      p.AddVertex(5 + 5.2f * cosf(a), 5 + 5.2f * sinf(a));
    }
    const nxVec2 first = p.GetVertex(0);
    EXPECT_FALSE(p.ClipAgainst(k));
    EXPECT_EQ(p.GetNumVertices(), 150);
    EXPECT_EQ(p.GetVertex(0), first);
  }

  // A diamond cut by the rectangle is an octagon: 8 vertices do not fit a capacity of 4.
  nxVec2 diamond[] = {nxVec2(-2, 5), nxVec2(5, 12), nxVec2(12, 5), nxVec2(5, -2)};
  int n = 4;
  nxBox2D box(-2, -2, 12, 12);
  EXPECT_FALSE(c.rect.Clip(diamond, n, 4, box));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(diamond[0], nxVec2(-2, 5));

  // A square with one corner cut off by a diamond outline has 5 vertices.
  const nxPolygon2D diamondOutline =
      MakePolygon({nxVec2(-5, 5), nxVec2(5, 15), nxVec2(15, 5), nxVec2(5, -5)});
  PolygonClipper clipper(&diamondOutline);
  nxVec2 square[] = {nxVec2(-1, -1), nxVec2(-1, 8), nxVec2(8, 8), nxVec2(8, -1)};
  n = 4;
  box.Set(-1, -1, 8, 8);
  EXPECT_FALSE(clipper.Clip(square, n, 4, box));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(square[0], nxVec2(-1, -1));
  nxVec2 roomy[5] = {square[0], square[1], square[2], square[3]};
  ASSERT_TRUE(clipper.Clip(roomy, n, 5, box));
  EXPECT_EQ(n, 5);
}

TEST(Clipper, RandomConvexClipsMatchTheReference) {
  std::mt19937 rng(2024);
  int visible = 0;
  for (int n = 0; n < 400; n++) {
    const ref::Poly outlineRef = ref::RandomConvex(rng, 0, 0, 10, 8);
    const ref::Poly subjectRef = ref::RandomConvex(rng, (n % 7) - 3.0, (n % 5) - 2.0, 8, 12);
    if (outlineRef.size() < 3 || subjectRef.size() < 3) continue;
    nxPolygon2D outline(8);
    for (const nxVec2& v : ref::ToVec(outlineRef)) outline.AddVertex(v);
    PolygonClipper clipper(&outline);
    // The rectangle clipper gets the outline's box as its rectangle.
    const nxBox2D ob = outline.GetBoundingBox();
    nxRectClipper rect(ob);
    const ref::Poly rectRef = {
        {ob.minx, ob.miny}, {ob.minx, ob.maxy}, {ob.maxx, ob.maxy}, {ob.maxx, ob.miny}};

    struct Run {
      nxClipper* clipper;
      const ref::Poly* outline;
    } runs[] = {{&clipper, &outlineRef}, {&rect, &rectRef}};
    for (const Run& r : runs) {
      nxPolygon2D subject(4);
      for (const nxVec2& v : ref::ToVec(subjectRef)) subject.AddVertex(v);
      const ref::Poly expected = ref::Clip(subjectRef, *r.outline);
      const double expectedArea = expected.size() >= 3 ? std::fabs(ref::Area(expected)) : 0;
      const bool ok = subject.ClipAgainst(r.clipper);
      SCOPED_TRACE(testing::Message() << "case " << n << (r.clipper == &rect ? " rect" : " poly"));
      if (!ok) {
        EXPECT_LT(expectedArea, 0.01);
        continue;
      }
      visible++;
      const ref::Poly got = ref::FromVec(subject.GetVertices(), subject.GetNumVertices());
      EXPECT_NEAR(std::fabs(ref::Area(got)), expectedArea, 1e-3 * (1 + expectedArea));

      // Points well inside the reference result are inside the clipped polygon and the other way
      // round; the box is the box of the vertices.
      nxBox2D box;
      for (int i = 0; i < subject.GetNumVertices(); i++) box.AddPoint(subject.GetVertex(i));
      EXPECT_EQ(subject.GetBoundingBox(), box);
      std::uniform_real_distribution<double> d(-12, 12);
      for (int s = 0; s < 40; s++) {
        const ref::P q{d(rng), d(rng)};
        const double m = ref::InsideMargin(expected, q);
        const int in = PointInPolygon2D(nxVec2(static_cast<float>(q.x), static_cast<float>(q.y)),
                                        subject.GetVertices(), subject.GetNumVertices(), box);
        if (m > 1e-3) {
          EXPECT_EQ(in, 1) << q.x << "," << q.y;
        } else if (m < -1e-3) {
          EXPECT_EQ(in, -1) << q.x << "," << q.y;
        }
      }
    }
  }
  EXPECT_GT(visible, 300);
}

// Two screen polygons meeting on an edge that runs from inside the frame to a far point (as
// projected polygons do when they reach behind the viewer) walk it in opposite directions; both
// must be cut at the same point on the frame's edge, or a sliver between them stays undrawn.
TEST(Clipper, SharedEdgeIsCutAtTheSamePointWhicheverWayItIsWalked) {
  const nxVec2 near(41.9748f, 40.0934f), far(1000000.f, 816727.8125f);
  // Where the edge really crosses y = 47, worked out in double precision.
  const double exact =
      near.x + (47.0 - near.y) * (double(far.x) - near.x) / (double(far.y) - near.y);
  Clippers c(0, 0, 63, 47);
  for (nxClipper* k : {static_cast<nxClipper*>(&c.poly), static_cast<nxClipper*>(&c.rect)}) {
    // The wall walks near -> far, the ceiling far -> near.
    nxPolygon2D wall = MakePolygon({nxVec2(41.9748f, 1.4692f), near, far,
                                    nxVec2(1000000.f, -1000000.f), nxVec2(874619.5f, -1000000.f)});
    nxPolygon2D ceiling =
        MakePolygon({near, nxVec2(-19.468f, 44.453f), nxVec2(-1000000.f, 490068.1875f),
                     nxVec2(-1000000.f, 1000000.f), nxVec2(1000000.f, 1000000.f), far});
    ASSERT_TRUE(wall.ClipAgainst(k));
    ASSERT_TRUE(ceiling.ClipAgainst(k));
    // The cut point on the top edge nearest the true crossing, in each polygon.
    auto cut = [&](const nxPolygon2D& p) {
      nxVec2 best(1e9f, 1e9f);
      for (int i = 0; i < p.GetNumVertices(); i++) {
        const nxVec2 v = p.GetVertex(i);
        if (v.y == 47 && std::fabs(v.x - exact) < std::fabs(best.x - exact)) best = v;
      }
      return best;
    };
    const nxVec2 a = cut(wall), b = cut(ceiling);
    EXPECT_EQ(a.x, b.x);
    EXPECT_NEAR(a.x, exact, 0.005);
  }
}

}  // namespace
