/*
 * Exercises a cone made of an apex, a clockwise outline of vertices relative to that apex, an
 * optional back plane and a mirrored flag. ClipToEdgePlane and ClipToPlane cut the outline in
 * place, while Intersect hands back a new frustum, or null when nothing is left. Small cases
 * compare vertex counts and areas worked out by hand; random ones compare with a 2D polygon
 * reference on the plane z = 1. Points given to Contains are relative to the apex too, so a caller
 * subtracts the origin first.
 */
#include "geom/frustrum.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "geom/reference.h"
#include "geom/transform.h"

namespace {

// Clockwise (x right, y up) square outline in the plane z = 1, half size h.
std::unique_ptr<nxFrustrum> SquareFrustum(const float h, const nxVec3& origin = nxVec3(0, 0, 0)) {
  const nxVec3 v[] = {nxVec3(-h, -h, 1), nxVec3(-h, h, 1), nxVec3(h, h, 1), nxVec3(h, -h, 1)};
  return std::unique_ptr<nxFrustrum>(new nxFrustrum(origin, v, 4));
}

// Divides each vertex by its z, which puts it on the plane z = 1, so outlines at differing depths
// can be compared. No z may be 0. The fabs makes the result independent of the winding.
double AreaAtZ1(const nxFrustrum& f) {
  ref::Poly p;
  for (int i = 0; i < f.GetNumVertices(); i++) {
    const nxVec3& v = f.GetVertex(i);
    p.push_back({v.x / v.z, v.y / v.z});
  }
  return std::fabs(ref::Area(p));
}

TEST(Frustrum, StatesAndCopies) {
  nxFrustrum f(nxVec3(1, 2, 3), nullptr, 0);
  EXPECT_TRUE(f.IsEmpty());
  f.MakeInfinite();
  EXPECT_TRUE(f.IsInfinite());
  EXPECT_FALSE(f.IsEmpty());
  EXPECT_TRUE(f.Contains(nxVec3(100, -100, -5)));

  auto s = SquareFrustum(1);
  s->SetBackPlane(nxPlane3(0, 0, 1, -5));
  s->SetMirrored(true);
  const nxFrustrum copy(*s);
  EXPECT_EQ(copy.GetNumVertices(), 4);
  // The pointers must differ: the copy has its own vertices and back plane, so emptying the source
  // further down can't reach them.
  EXPECT_NE(copy.GetVertices(), s->GetVertices());
  ASSERT_NE(copy.GetBackPlane(), nullptr);
  EXPECT_NE(copy.GetBackPlane(), s->GetBackPlane());
  EXPECT_TRUE(copy.IsMirrored());
  s->MakeEmpty();
  EXPECT_TRUE(s->IsEmpty());
  EXPECT_EQ(s->GetBackPlane(), nullptr);
  EXPECT_FALSE(s->IsMirrored());

  nxFrustrum g(nxVec3(0, 0, 0), nullptr, 0);
  for (int i = 0; i < 25; i++) g.AddVertex(nxVec3(static_cast<float>(i), 0, 1));
  EXPECT_EQ(g.GetNumVertices(), 25);
  EXPECT_EQ(g.GetVertex(24), nxVec3(24, 0, 1));
}

TEST(Frustrum, ContainsCountsEdgeAndBackPlaneAsInside) {
  auto f = SquareFrustum(1);
  f->SetBackPlane(nxPlane3(0, 0, 1, -4));  // z <= 4
  struct Case {
    nxVec3 p;
    bool in;
  } cases[] = {
      {nxVec3(0, 0, 2), true},      {nxVec3(2, 0, 2), true},    // on the edge plane x = z
      {nxVec3(2.1f, 0, 2), false},  {nxVec3(0, 0, 4), true},    // on the back plane
      {nxVec3(0, 0, 4.01f), false}, {nxVec3(0, 0, -2), false},  // behind the apex
  };
  for (const Case& c : cases)
    EXPECT_EQ(f->Contains(c.p), c.in) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST(Frustrum, EdgePlaneClips) {
  // Through the centre: two corners kept, two crossings. As for the outline's own edges, the
  // inside lies right of a -> b (seen with y up): here the right half.
  auto f = SquareFrustum(1);
  f->ClipToEdgePlane(nxVec3(0, -1, 1), nxVec3(0, 1, 1));
  EXPECT_EQ(f->GetNumVertices(), 4);
  EXPECT_NEAR(AreaAtZ1(*f), 2, 1e-5);
  for (int i = 0; i < 4; i++) EXPECT_GE(f->GetVertex(i).x, -1e-6f);

  // One corner cut off: 5 vertices.
  f = SquareFrustum(1);
  // The cut from (0, 1) to (1, 0) removes a triangle with legs of 1, so 4 - 0.5 = 3.5 remains.
  // Three old corners and two crossings make the 5 vertices.
  f->ClipToEdgePlane(nxVec3(0, 1, 1), nxVec3(1, 0, 1));
  EXPECT_EQ(f->GetNumVertices(), 5);
  EXPECT_NEAR(AreaAtZ1(*f), 3.5, 1e-5);

  // The same plane the other way round keeps the corner only.
  f = SquareFrustum(1);
  f->ClipToEdgePlane(nxVec3(1, 0, 1), nxVec3(0, 1, 1));
  EXPECT_EQ(f->GetNumVertices(), 3);
  EXPECT_NEAR(AreaAtZ1(*f), 0.5, 1e-5);

  // Mirrored frustums flip the plane.
  f = SquareFrustum(1);
  f->SetMirrored(true);
  f->ClipToEdgePlane(nxVec3(0, 1, 1), nxVec3(1, 0, 1));
  EXPECT_EQ(f->GetNumVertices(), 3);

  // Wholly outside: empty.
  f = SquareFrustum(1);
  f->ClipToEdgePlane(nxVec3(5, -1, 1), nxVec3(5, 1, 1));
  EXPECT_TRUE(f->IsEmpty());
  // Wholly inside: unchanged.
  f = SquareFrustum(1);
  f->ClipToEdgePlane(nxVec3(5, 1, 1), nxVec3(5, -1, 1));
  EXPECT_EQ(f->GetNumVertices(), 4);
}

TEST(Frustrum, ClipToPlane) {
  // Each clip works on what the one before left, so the order of the calls matters. A plane (a, b,
  // c, d) keeps vertices with ax + by + cz + d <= 0, and it need not pass through the apex.
  auto f = SquareFrustum(1);
  // x <= 1 keeps everything: vertices on the plane count as inside.
  EXPECT_TRUE(f->ClipToPlane(nxPlane3(1, 0, 0, -1)));
  EXPECT_EQ(f->GetNumVertices(), 4);
  EXPECT_TRUE(f->ClipToPlane(nxPlane3(1, 0, 0, 0)));  // x <= 0
  EXPECT_EQ(f->GetNumVertices(), 4);
  EXPECT_NEAR(AreaAtZ1(*f), 2, 1e-5);
  // At this point x runs from -1 to 0. Only the corner (-1, -1) has a sum below -1.5, and the
  // crossings (-1, -0.5) and (-0.5, -1) complete the triangle.
  EXPECT_TRUE(f->ClipToPlane(nxPlane3(1, 1, 0, 1.5f)));  // x + y <= -1.5: one corner
  EXPECT_EQ(f->GetNumVertices(), 3);
  EXPECT_TRUE(f->ClipToPlane(nxPlane3(-1, 0, 0, -5)));  // x >= -5: all kept
  EXPECT_EQ(f->GetNumVertices(), 3);
  // Clipping everything away still returns true; false stands for a refused clip, as the next test
  // shows.
  EXPECT_TRUE(f->ClipToPlane(nxPlane3(1, 0, 0, 5)));  // x <= -5: nothing left
  EXPECT_TRUE(f->IsEmpty());
}

TEST(Frustrum, ClipToPlaneRefusesOutlinesPastItsWorkList) {
  nxFrustrum f(nxVec3(0, 0, 0), nullptr, 0);
  for (int i = 0; i < 150; i++) {
    const float a = -6.2831853f * i / 150;
    f.AddVertex(nxVec3(cosf(a), sinf(a), 1));
  }
  // A small cap cut off leaves far more than 100 vertices.
  EXPECT_FALSE(f.ClipToPlane(nxPlane3(1, 0, 0, -0.95f)));
  // The 15 vertices with x above 0.95 would go and two crossings would come, giving 137. The
  // refused clip must leave the outline as it was.
  EXPECT_EQ(f.GetNumVertices(), 150);
  EXPECT_EQ(f.GetVertex(0), nxVec3(1, 0, 1));
  // A half fits.
  EXPECT_TRUE(f.ClipToPlane(nxPlane3(1, 0, 0, 0)));
  EXPECT_LT(f.GetNumVertices(), 100);
}

TEST(Frustrum, IntersectWideEmptyAndDisjoint) {
  const nxVec3 poly[] = {nxVec3(0, 0, 1), nxVec3(0, 1, 1), nxVec3(1, 1, 1), nxVec3(1, 0, 1)};
  nxFrustrum wide(nxVec3(3, 3, 3), nullptr, 0);
  wide.MakeInfinite();
  wide.SetMirrored(true);
  // Intersect returns a raw pointer that the caller owns, hence the unique_ptr. An infinite
  // frustum has no outline to clip by, so the polygon comes through whole, with the origin and
  // mirrored flag of the frustum.
  std::unique_ptr<nxFrustrum> r(wide.Intersect(poly, 4));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetNumVertices(), 4);
  EXPECT_EQ(r->GetVertex(2), nxVec3(1, 1, 1));
  EXPECT_EQ(r->GetOrigin(), nxVec3(3, 3, 3));
  EXPECT_TRUE(r->IsMirrored());
  EXPECT_FALSE(r->IsInfinite());
  EXPECT_EQ(r->GetBackPlane(), nullptr);

  nxFrustrum empty(nxVec3(0, 0, 0), nullptr, 0);
  EXPECT_EQ(empty.Intersect(poly, 4), nullptr);

  auto f = SquareFrustum(0.5f);
  const nxVec3 far[] = {nxVec3(5, 5, 1), nxVec3(5, 6, 1), nxVec3(6, 6, 1), nxVec3(6, 5, 1)};
  EXPECT_EQ(f->Intersect(far, 4), nullptr);

  // Behind the back plane: null as well.
  f->SetBackPlane(nxPlane3(0, 0, 1, -0.5f));  // z <= 0.5
  const nxVec3 near[] = {nxVec3(-0.1f, -0.1f, 1), nxVec3(-0.1f, 0.1f, 1), nxVec3(0.1f, 0.1f, 1),
                         nxVec3(0.1f, -0.1f, 1)};
  EXPECT_EQ(f->Intersect(near, 4), nullptr);
  f->RemoveBackPlane();
  r.reset(f->Intersect(near, 4));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetNumVertices(), 4);
}

TEST(Frustrum, RandomIntersectionsMatchTheReference) {
  std::mt19937 rng(77);
  int nonEmpty = 0;
  for (int n = 0; n < 300; n++) {
    const ref::Poly outline = ref::RandomConvex(rng, 0, 0, 1, 8);
    const ref::Poly poly = ref::RandomConvex(rng, (n % 5 - 2) * 0.3, (n % 3 - 1) * 0.3, 1, 8);
    if (outline.size() < 3 || poly.size() < 3) continue;
    nxFrustrum f(nxVec3(1, 2, 3), nullptr, 0);
    for (const ref::P& p : outline)
      f.AddVertex(nxVec3(static_cast<float>(p.x), static_cast<float>(p.y), 1));
    std::vector<nxVec3> pv;
    for (const ref::P& p : poly)
      pv.push_back(nxVec3(static_cast<float>(p.x), static_cast<float>(p.y), 1));

    const ref::Poly expected = ref::Clip(poly, outline);
    const double expectedArea = expected.size() >= 3 ? std::fabs(ref::Area(expected)) : 0;
    std::unique_ptr<nxFrustrum> r(f.Intersect(pv.data(), static_cast<int>(pv.size())));
    SCOPED_TRACE(n);
    if (!r) {
      // A sliver may vanish through float rounding, so null is accepted when the overlap is
      // smaller than 1e-4.
      EXPECT_LT(expectedArea, 1e-4);
      continue;
    }
    nonEmpty++;
    EXPECT_NEAR(AreaAtZ1(*r), expectedArea, 1e-4 * (1 + expectedArea));
    // Containment agrees with both the frustum and the polygon's cone, away from the borders.
    std::uniform_real_distribution<double> d(-1.2, 1.2);
    for (int s = 0; s < 30; s++) {
      const ref::P q{d(rng), d(rng)};
      const double m = ref::InsideMargin(expected, q);
      // Three times (x, y, 1) lies on the same ray from the apex, so the 2D margin on z = 1
      // decides containment at z = 3 too.
      const nxVec3 p(static_cast<float>(q.x) * 3, static_cast<float>(q.y) * 3, 3);
      if (m > 1e-4) {
        EXPECT_TRUE(r->Contains(p));
      } else if (m < -1e-4 && expected.size() >= 3) {
        EXPECT_FALSE(r->Contains(p));
      }
    }
  }
  // Guards against a run in which most intersections are null and the area and containment checks
  // are skipped.
  EXPECT_GT(nonEmpty, 150);
}

TEST(Frustrum, TransformKeepsWhatItContains) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-4, 4), a(-3, 3);
  for (int n = 0; n < 100; n++) {
    auto f = SquareFrustum(0.7f, nxVec3(d(rng), d(rng), d(rng)));
    f->SetBackPlane(nxPlane3(0.1f, -0.2f, 1, -2));
    nxMat3 rx, rz;
    rx.SetRotationX(a(rng));
    rz.SetRotationZ(a(rng));
    nxOrthoTransform t;
    t.SetO2T(rz * rx);
    t.SetOrigin(nxVec3(d(rng), d(rng), d(rng)));

    nxFrustrum moved(*f);
    moved.Transform(t);
    EXPECT_NEAR((moved.GetOrigin() - t.Other2This(f->GetOrigin())).Norm(), 0, 1e-4f);
    for (int s = 0; s < 30; s++) {
      const nxVec3 p(d(rng), d(rng), d(rng));
      const nxVec3 rel = p - f->GetOrigin();
      const nxVec3 movedRel = t.Other2This(p) - moved.GetOrigin();
      // Skip points within rounding of a border.
      if (fabsf(f->GetBackPlane()->Classify(rel)) < 1e-3f) continue;
      bool nearEdge = false;
      for (int i = 0; i < 4; i++) {
        // (i + 3) % 4 is the vertex before i, which is 3 for i = 0. The cross product is normal to
        // the edge plane through the apex and those two vertices. The limit grows with rel.Norm(),
        // so it acts like an angle and skips points close to a border whatever their distance.
        const nxVec3 nrm = f->GetVertex(i) % f->GetVertex((i + 3) % 4);
        if (fabsf(rel * nrm) < 1e-3f * rel.Norm()) nearEdge = true;
      }
      if (nearEdge) continue;
      EXPECT_EQ(moved.Contains(movedRel), f->Contains(rel));
    }
  }
}

}  // namespace
