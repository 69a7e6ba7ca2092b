// Polygons: construction, vertices, shading data, planes, splitting and classification, ray
// tests and the driver-facing interface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "system/system.h"

namespace {

// Checks nxPolygon3D by building small polygons in one set and comparing the results with numbers
// worked out by hand. The fixture binds a fake system to a world, so tests can look up printed
// messages, and puts a recorder in place of the global fatal-error hook. Tests take polygons from
// the set, add the vertices before the texture space, and then ask for planes, splits, portals or
// ray hits. The set owns its polygons, so no test deletes one.
std::vector<int> fatalCalls;
void RecordFatal(int code, bool) { fatalCalls.push_back(code); }

class PolygonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Bind(&system);
    // Read before the next line overwrites it; otherwise TearDown would put the recorder back
    // instead of the real hook.
    savedFatal = FatalErrorHandler;
    FatalErrorHandler = RecordFatal;
    // The vector is global and outlives each fixture, so calls from an earlier test would
    // otherwise be counted in this one.
    fatalCalls.clear();
  }
  void TearDown() override { FatalErrorHandler = savedFatal; }

  // A polygon of the set through the given points, with its own plane.
  nxPolygon3D* MakePolygon(const std::vector<nxVec3>& points) {
    nxPolygon3D* const p = set.NewPolygon(nullptr);
    for (const nxVec3& v : points) p->AddVertexVector(v);
    // Comes after the vertices, because the plane is worked out from them.
    p->SetTextureSpace(nxMat3(), nxVec3());
    return p;
  }

  // Half the length of the summed cross products of neighbouring vertices. The loop must close,
  // hence the modulo; the parts that depend on the origin then cancel, so the polygon may lie in
  // any plane. The 2 by 2 square at z = 0 sums to (0, 0, -8), which gives 4. Norm drops the sign,
  // so winding does not matter.
  static float Area(nxPolygon3D* p) {
    nxVec3 sum;
    const int n = p->GetNumVertices();
    for (int i = 0; i < n; i++) sum += p->Vwor(i) % p->Vwor((i + 1) % n);
    return 0.5f * sum.Norm();
  }

  // Compares by distance, since crossing points made by a split are computed and may be off by
  // rounding.
  static bool HasVertex(nxPolygon3D* p, const nxVec3& v) {
    for (int i = 0; i < p->GetNumVertices(); i++)
      if ((p->Vwor(i) - v).Norm() < 1e-5f) return true;
    return false;
  }

  nxFakeSystem system;
  nxWorld world;
  nxFatalErrorFunc savedFatal;
  // Declared last and so destroyed first, while the world and the system still exist.
  nxPolygonSet set;
};

TEST_F(PolygonTest, NewPolygonStartsLightmappedWithDefaults) {
  nxPolygon3D* const p = set.NewPolygon(nullptr);
  EXPECT_EQ(3, p->GetFlags());
  EXPECT_EQ(-1.0f, p->GetCosinusFactor());
  EXPECT_TRUE(p->IsDirty());
  EXPECT_EQ(&set, p->GetParent());
  ASSERT_NE(nullptr, p->GetLightmapInfo());
  EXPECT_EQ(kTextureTypeLightmap, p->GetTextureType());
  for (int level = 0; level < 4; level++) {
    EXPECT_NE(nullptr, p->GetLightmapInfo()->GetPolyTexture(level));
    // Asking for a polygon texture makes it if need be, but a lightmap stays null until the
    // lightmaps are created.
    EXPECT_EQ(nullptr, p->GetLightmapInfo()->GetLightmap(level));
  }
  // Out-of-range levels give level 0.
  EXPECT_EQ(p->GetLightmapInfo()->GetPolyTexture(0), p->GetLightmapInfo()->GetPolyTexture(7));
}

TEST_F(PolygonTest, VerticesMergeWithinTolerance) {
  nxPolygon3D* const p = set.NewPolygon(nullptr);
  EXPECT_EQ(0, p->AddVertexXYZ(1, 2, 3));
  EXPECT_EQ(1, p->AddVertexXYZ(4, 5, 6));
  // Adding 1e-7 gives the next float after 1, a different value but within the merge tolerance, so
  // vertex 0 is reused. The 1e-5 below is outside it and makes a new vertex.
  EXPECT_EQ(0, p->AddVertexXYZ(1 + 1e-7f, 2, 3));
  EXPECT_EQ(2, p->AddVertexXYZ(1 + 1e-5f, 2, 3));
  EXPECT_EQ(3, set.GetNumVertices());
  // The polygon has four corners on three set vertices: merging saves the vertex, not the corner.
  // The values returned above are indices into the set, which is why the fourth call gives 2.
  EXPECT_EQ(4, p->GetNumVertices());
  EXPECT_EQ(0, p->GetVertexIndex(2));
}

TEST_F(PolygonTest, BadVertexIndexIsRefusedWithMessage) {
  set.AddVertex(0, 0, 0);
  nxPolygon3D* const p = set.NewPolygon(nullptr);
  // The set holds one vertex, so 1 is the first index past the end; the "max" in the message is
  // the vertex count.
  EXPECT_EQ(-1, p->AddVertex(1));
  EXPECT_TRUE(system.Printed("Index number 1 is too high for a polygon (max=1)!\n"));
  EXPECT_EQ(-1, p->AddVertex(-3));
  EXPECT_TRUE(system.Printed("Bad negative vertex index -3!\n"));
  EXPECT_EQ(2u, fatalCalls.size());
  EXPECT_EQ(0, p->GetNumVertices());
  // A refusal leaves the polygon usable, and a valid index is still taken.
  EXPECT_EQ(0, p->AddVertex(0));
}

// With no fatal-error hook set a refused vertex or colour is still said and written nowhere.
TEST_F(PolygonTest, RefusalsGoOnWithoutAFatalHook) {
  FatalErrorHandler = nullptr;  // TearDown puts the hook back
  set.AddVertex(0, 0, 0);
  nxPolygon3D* const p = set.NewPolygon(nullptr);
  EXPECT_EQ(-1, p->AddVertex(-3));
  EXPECT_TRUE(system.Printed("Bad negative vertex index -3!\n"));
  EXPECT_EQ(0, p->GetNumVertices());

  nxPolygon3D* const q = set.NewPolygon(nullptr);
  q->SetTextureType(kTextureTypeGouraud);
  nxGouraudShaded* const g = q->GetGouraudInfo();
  ASSERT_NE(nullptr, g);
  // Setup gives the number of vertices. Without it there is no size for the colour arrays, so they
  // stay null.
  g->SetGouraud(true);
  EXPECT_TRUE(system.Printed("Setup was not called yet for nxGouraudShaded!\n"));
  EXPECT_EQ(nullptr, g->GetColors());
}

TEST_F(PolygonTest, GouraudArraysAndTheirChecks) {
  nxPolygon3D* const p = set.NewPolygon(nullptr);
  p->SetTextureType(kTextureTypeGouraud);
  nxGouraudShaded* const g = p->GetGouraudInfo();
  ASSERT_NE(nullptr, g);
  // Changing the texture type replaces the shading data, so the lightmap data is no longer there.
  EXPECT_EQ(nullptr, p->GetLightmapInfo());

  g->SetGouraud(true);
  EXPECT_TRUE(system.Printed("Setup was not called yet for nxGouraudShaded!\n"));
  EXPECT_EQ(nullptr, g->GetColors());

  g->Setup(3);
  g->SetUV(5, 0, 0);
  EXPECT_TRUE(system.Printed("SetUV: Index 5 is out of bounds (>= 3)!\n"));
  // Setup alone makes no colour arrays. The index is valid here, but the colour calls are refused
  // until SetGouraud(true).
  g->SetColor(0, 1, 1, 1);
  EXPECT_TRUE(system.Printed("SetColor: static_colors is NULL!\n"));
  g->ResetDynamicColor(0);
  EXPECT_TRUE(system.Printed("ResetDynamicColor: static_colors is NULL!\n"));

  g->SetGouraud(true);
  ASSERT_NE(nullptr, g->GetColors());
  EXPECT_EQ(0.0f, g->GetStaticColors()[2].y);
  g->SetColor(1, 1.0f, 0.5f, 1.9f);
  // Sums are capped at 2 per channel: 1.0 + 1.5 and 1.9 + 0.5 both end at 2, while 0.5 + 0.5 stays
  // 1.
  g->AddColor(1, 1.5f, 0.5f, 0.5f);
  EXPECT_EQ(2.0f, g->GetStaticColors()[1].x);
  EXPECT_EQ(1.0f, g->GetStaticColors()[1].y);
  EXPECT_EQ(2.0f, g->GetStaticColors()[1].z);
  g->AddDynamicColor(-1, 1, 1, 1);
  EXPECT_TRUE(system.Printed("AddDynamicColor: Index -1 is out of bounds (>= 3)!\n"));
  // Resetting a dynamic colour copies the static one, here the capped 2.0, rather than clearing
  // it.
  g->ResetDynamicColor(1);
  EXPECT_EQ(2.0f, g->GetColors()[1].x);

  // A new size keeps the colour arrays switched on, zeroed.
  g->Setup(4);
  ASSERT_NE(nullptr, g->GetColors());
  EXPECT_EQ(0.0f, g->GetStaticColors()[1].x);
  g->SetGouraud(false);
  EXPECT_EQ(nullptr, g->GetColors());
  EXPECT_EQ(nullptr, g->GetStaticColors());
}

TEST_F(PolygonTest, FlatColourSetsAndClearsItsFlag) {
  nxPolygon3D* const p = set.NewPolygon(nullptr);
  p->SetFlatColor(0.5f, 0.25f, 1);
  EXPECT_TRUE(p->CheckFlags(kPolyFlatcol));
  p->ResetFlatColor();
  EXPECT_FALSE(p->CheckFlags(kPolyFlatcol));
  // Only the flag was cleared; the colour itself is kept.
  EXPECT_EQ(0.25f, p->GetFlatColor().y);
  // The first argument is the mask of bits to change, the second their new values: mipmap goes
  // off, lighting stays on.
  p->SetFlags(kPolyMipmap | kPolyLighting, kPolyLighting);
  EXPECT_EQ(kPolyLighting, p->GetFlags());
}

TEST_F(PolygonTest, PlaneFacesAwayFromTheVisibleSide) {
  // Clockwise as seen from the origin (y up): the origin sees the visible side.
  nxPolygon3D* const p = MakePolygon({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  const nxPlane3& plane = p->GetPlane()->WorldPlane();
  EXPECT_NEAR(0, plane.a, 1e-6);
  EXPECT_NEAR(1, plane.c, 1e-6);
  // The plane is z - 5 = 0 with its normal pointing away from the viewer. The origin gives -5, and
  // a negative value means the visible side.
  EXPECT_NEAR(-5, plane.d, 1e-6);
  EXPECT_TRUE(p->GetPlane()->VisibleFrom(nxVec3(0, 0, 0)));
  EXPECT_EQ(plane.d, p->GetPlane()->ObjectPlane().d);
}

TEST_F(PolygonTest, SharedPlaneIsRecomputedNotOwned) {
  nxPolygon3D* const a = MakePolygon({{0, 0, 1}, {0, 1, 1}, {1, 1, 1}});
  nxPolygon3D* const b = set.NewPolygon(nullptr);
  for (const nxVec3& v : {nxVec3(0, 0, 2), nxVec3(0, 1, 2), nxVec3(1, 1, 2)}) b->AddVertexVector(v);
  // Takes over a's plane and recomputes it from b's vertices, so a's plane moves from z = 1 to z =
  // 2 as well.
  b->SetPolyPlane(a);
  EXPECT_EQ(a->GetPlane(), b->GetPlane());
  EXPECT_NEAR(-2, a->GetPlane()->WorldPlane().d, 1e-6);
  // Deleting the set deletes both polygons; the shared plane goes once (ASan checks).
}

TEST_F(PolygonTest, OwnPlaneGivenBackStaysOwned) {
  // Directly and through the polygon itself: the plane is neither freed nor left behind (ASan
  // and the leak check see both).
  for (const bool throughPolygon : {false, true}) {
    nxPolygon3D* const p = MakePolygon({{0, 0, 3}, {0, 1, 3}, {1, 1, 3}});
    nxPolyPlane* const own = p->GetPlane();
    if (throughPolygon) p->SetPolyPlane(p);
    else p->SetPolyPlane(own);
    EXPECT_EQ(own, p->GetPlane());
    EXPECT_NEAR(-3, p->GetPlane()->WorldPlane().d, 1e-6) << throughPolygon;
  }
}

TEST_F(PolygonTest, SamePlaneAndClassifyTable) {
  // The normal is +z, so points with negative z are on the front side and points with positive z
  // on the back.
  nxPolygon3D* const splitter = MakePolygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});  // z = 0
  nxPolygon3D* const sharing = set.NewPolygon(nullptr);
  for (const nxVec3& v : {nxVec3(5, 5, 0), nxVec3(5, 6, 0), nxVec3(6, 6, 0)})
    sharing->AddVertexVector(v);
  sharing->SetPolyPlane(splitter);

  struct Case {
    const char* what;
    std::vector<nxVec3> points;
    int expected;
  } cases[] = {
      {"behind the plane", {{0, 0, -1}, {0, 1, -2}, {1, 1, -1}}, kPolyFront},
      {"in front of it", {{0, 0, 1}, {0, 1, 2}, {1, 1, 1}}, kPolyBack},
      {"across it", {{0, 0, -1}, {0, 1, 1}, {1, 1, 1}}, kPolySplit},
      {"touching it from behind", {{0, 0, 0}, {0, 1, -1}, {1, 1, -1}}, kPolyFront},
      {"touching it from the front", {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}}, kPolyBack},
      // All on the plane but facing the other way: coefficients differ, no vertex positive.
      {"on it, reversed", {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kPolyFront},
  };
  for (const Case& c : cases) {
    nxPolygon3D* const p = MakePolygon(c.points);
    EXPECT_EQ(c.expected, p->GetSplittable()->Classify(splitter->GetSplittable())) << c.what;
  }
  // The vertices lie far from the splitter's, but both polygons use the same plane object.
  EXPECT_EQ(kPolySamePlane, sharing->GetSplittable()->Classify(splitter->GetSplittable()));

  // Separate planes still count as the same when their coefficients differ by less than 0.001:
  // 0.0009 passes, while a difference of 0.001 below does not.
  nxPolygon3D* const close = MakePolygon({{0, 0, 0.0009f}, {0, 1, 0.0009f}, {1, 1, 0.0009f}});
  EXPECT_TRUE(close->GetSplittable()->SamePlane(splitter->GetSplittable()));
  nxPolyPlane other;
  other.SetObjectAndWorldPlane(nxPlane3(0, 0, 1, 0.001f));
  nxPolyPlane base;
  base.SetObjectAndWorldPlane(nxPlane3(0, 0, 1, 0));
  EXPECT_FALSE(other.PlanesEqual(base));
}

TEST_F(PolygonTest, SplitKeepsAreaAndSharesCrossingPoints) {
  nxPolygon3D* const quad = MakePolygon({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}});
  nxSplittablePolygon *front, *back;
  // The top and bottom edges are cut at (1, 2, 0) and (1, 0, 0), leaving two 1 by 2 rectangles of
  // area 2. Front receives the side where the plane equation is negative, x below 1.
  quad->GetSplittable()->SplitWithPlane(&front, &back, 1, 0, 0, -1);  // x = 1
  nxPolygon3D* const f = nxPolygon3D::FromSplittable(front);
  nxPolygon3D* const b = nxPolygon3D::FromSplittable(back);
  ASSERT_NE(nullptr, f);
  ASSERT_NE(nullptr, b);
  EXPECT_TRUE(quad->IsSplit());
  EXPECT_EQ(quad, f->GetBasePolygon());
  EXPECT_EQ(quad->GetPlane(), f->GetPlane());
  EXPECT_EQ(quad->GetTextureTypeInfo(), b->GetTextureTypeInfo());
  // The split polygon stays in the set beside its two fragments.
  EXPECT_EQ(3, set.GetNumPolygons());
  for (nxPolygon3D* p : {f, b}) {
    EXPECT_EQ(4, p->GetNumVertices());
    EXPECT_TRUE(HasVertex(p, nxVec3(1, 0, 0)));
    EXPECT_TRUE(HasVertex(p, nxVec3(1, 2, 0)));
    EXPECT_FLOAT_EQ(2.0f, Area(p));
  }
  for (int i = 0; i < f->GetNumVertices(); i++) EXPECT_LE(f->Vwor(i).x, 1.0f);
  for (int i = 0; i < b->GetNumVertices(); i++) EXPECT_GE(b->Vwor(i).x, 1.0f);

  // A fragment of a fragment still points at the unsplit polygon.
  nxSplittablePolygon *ff, *fb;
  front->SplitWithPlane(&ff, &fb, 0, 1, 0, -1);
  EXPECT_EQ(quad, nxPolygon3D::FromSplittable(ff)->GetBasePolygon());
}

TEST_F(PolygonTest, SplitConservesAreaForObliquePlanes) {
  // A convex pentagon in the plane z = 0.5 x + 0.25 y.
  std::vector<nxVec3> pentagon;
  for (const nxVec2& q : {nxVec2(0, 0), nxVec2(-1, 2), nxVec2(1, 4), nxVec2(3, 3), nxVec2(3, 0)})
    pentagon.emplace_back(q.x, q.y, 0.5f * q.x + 0.25f * q.y);
  // The first plane passes exactly through the corner (3, 0, 1.5) and the third cuts off a strip
  // only 0.1 wide, so both corner hits and thin fragments are covered.
  const nxPlane3 planes[] = {
      {1, 1, 0, -3}, {0.3f, -1, 0.2f, 1.5f}, {1, 0, 0, -2.9f}, {0, 0, 1, -0.5f}};
  for (const nxPlane3& cut : planes) {
    // A set for each cut, so its fragments go at the end of the iteration and do not pile up in
    // the fixture's set.
    nxPolygonSet own;
    nxPolygon3D* const p = own.NewPolygon(nullptr);
    for (const nxVec3& v : pentagon) p->AddVertexVector(v);
    p->SetTextureSpace(nxMat3(), nxVec3());
    const float whole = Area(p);
    nxSplittablePolygon *front, *back;
    p->GetSplittable()->SplitWithPlane(&front, &back, cut.a, cut.b, cut.c, cut.d);
    const float parts =
        Area(nxPolygon3D::FromSplittable(front)) + Area(nxPolygon3D::FromSplittable(back));
    EXPECT_NEAR(whole, parts, 1e-4f * whole) << cut.a << " " << cut.b << " " << cut.d;
  }
}

TEST_F(PolygonTest, VertexOnTheSplitPlaneGoesToBothFragments) {
  // The apex is 0.0005 from the plane x = 1, close enough to count as on it. It goes unmoved into
  // both fragments instead of its edges being cut beside it.
  nxPolygon3D* const tri = MakePolygon({{0, 0, 0}, {1.0005f, 2, 0}, {2, 0, 0}});
  nxSplittablePolygon *front, *back;
  tri->GetSplittable()->SplitWithPlane(&front, &back, 1, 0, 0, -1);
  EXPECT_TRUE(HasVertex(nxPolygon3D::FromSplittable(front), nxVec3(1.0005f, 2, 0)));
  EXPECT_TRUE(HasVertex(nxPolygon3D::FromSplittable(back), nxVec3(1.0005f, 2, 0)));
}

TEST_F(PolygonTest, PortalSetters) {
  nxSector hall, cellar;
  nxPolygon3D* const p = MakePolygon({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}});
  EXPECT_EQ(0, p->GetAlpha());
  p->SetAlpha(40);  // no portal: nothing to set
  EXPECT_EQ(0, p->GetAlpha());
  p->SetWarp(nxTransform());

  p->SetPortalToSector(&hall);
  nxPortal* const first = p->GetPortal();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(&hall, first->GetSector());
  EXPECT_FALSE(first->IsSpaceWarped());
  // Setting the same sector again keeps the existing portal, and with it any alpha or warp already
  // set.
  p->SetPortalToSector(&hall);
  EXPECT_EQ(first, p->GetPortal());
  p->SetAlpha(40);
  EXPECT_EQ(40, p->GetAlpha());
  EXPECT_TRUE(p->IsTransparent());
  p->SetWarpMatrix(nxMat3(), nxVec3(0, 0, 0), nxVec3(1, 0, 0));
  EXPECT_TRUE(p->GetPortal()->IsSpaceWarped());

  p->SetPortalToSector(&cellar);  // the old portal is deleted (ASan checks)
  EXPECT_EQ(&cellar, p->GetPortal()->GetSector());
  // Alpha belongs to the portal, so the 40 set on the old one does not carry over to the new one.
  EXPECT_FALSE(p->IsTransparent());
  p->SetPortalToSector(nullptr);
  EXPECT_EQ(nullptr, p->GetPortal());

  void* out = nullptr;
  p->SetPortalToSector(&hall);
  p->SetAlpha(25);
  ASSERT_EQ(kOk, p->QueryInterface(IID_nxPolygonInterface, &out));
  int alpha = 0;
  static_cast<nxPolygonInterface*>(out)->GetAlpha(&alpha);
  EXPECT_EQ(25, alpha);
}

TEST_F(PolygonTest, RayAndSegmentTests) {
  nxPolygon3D* const p = MakePolygon({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}});
  nxVec3 hit;
  float r = -1;
  // IntersectRay uses the end point only for direction, while IntersectSegment must also reach the
  // plane, as the second case shows. The fourth ray meets z = 5 at x = 2.5, outside the square's
  // edge at 1. The last segment ends exactly on the plane, which counts as a hit.
  struct Case {
    nxVec3 start, end;
    bool ray, segment;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 10}, true, true},
      {{0, 0, 0}, {0, 0, 4}, true, false},    // stops short of the plane
      {{0, 0, 10}, {0, 0, 0}, false, false},  // starts on the back side
      {{0, 0, 0}, {5, 0, 10}, false, false},  // passes outside an edge
      {{0, 0, 0}, {1, 0, 0}, false, false},   // parallel
      {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 5}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ray, p->IntersectRay(c.start, c.end)) << c.end.x << " " << c.end.z;
    EXPECT_EQ(c.segment, p->IntersectSegment(c.start, c.end, hit, &r)) << c.end.z;
  }
  ASSERT_TRUE(p->IntersectSegment(nxVec3(0, 0, 0), nxVec3(0, 0, 5), hit, &r));
  // The ratio is the fraction of the segment travelled to the hit; this one ends on the plane, so
  // it is 1.
  EXPECT_FLOAT_EQ(1.0f, r);
  // The set returns the polygon that was hit and accepts null when the ratio is not wanted.
  EXPECT_EQ(p, set.IntersectSegment(nxVec3(0, 0, 0), nxVec3(0, 0, 10), hit, nullptr));
}

TEST_F(PolygonTest, DriverInterfaceAnswers) {
  nxNameObject::AddName(&set, "room");
  nxPolygon3D* const p = MakePolygon({{-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}});
  nxNameObject::AddName(p, "wall");

  void* out = nullptr;
  ASSERT_EQ(kOk, p->QueryInterface(IID_nxPolygonInterface, &out));
  nxPolygonInterface* const i = static_cast<nxPolygonInterface*>(out);
  EXPECT_EQ(p, nxPolygon3D::FromInterface(i));
  const char* name = nullptr;
  i->GetName(&name);
  EXPECT_STREQ("wall", name);
  nxPolygonSetInterface* parent = nullptr;
  i->GetParent(&parent);
  ASSERT_NE(nullptr, parent);
  parent->GetName(&name);
  EXPECT_STREQ("room", name);
  EXPECT_EQ(0, i->IsMipmapOff());
  // With mipmap in the mask and 0 as the value the flag is cleared, and the interface reports the
  // opposite sense.
  p->SetFlags(kPolyMipmap, 0);
  EXPECT_EQ(1, i->IsMipmapOff());

  nxPolygonTextureInterface* t = nullptr;
  i->GetPolyTexture(2, &t);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(p->GetLightmapInfo()->GetPolyTexture(2)->GetInterface(), t);
  p->SetTextureType(kTextureTypeGouraud);
  // A Gouraud polygon has no polygon textures. The call must write null over the pointer left from
  // the lightmapped query above.
  i->GetPolyTexture(2, &t);
  EXPECT_EQ(nullptr, t);
}

}  // namespace
