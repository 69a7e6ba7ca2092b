// Portals: warps and mirrors, the warp of a moving owner, drawing through a portal with its
// limits, see-through portal polygons, fog of the sectors behind portals, and light frustums.
#include "engine/portal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/clipper.h"
#include "geom/frustrum.h"
#include "geom/polygon2d.h"
#include "geom/transform.h"
#include "system/iface/drawrecords.h"

namespace {

void ExpectNear(const nxVec3& expected, const nxVec3& got, const char* what) {
  EXPECT_NEAR(expected.x, got.x, 1e-4) << what;
  EXPECT_NEAR(expected.y, got.y, 1e-4) << what;
  EXPECT_NEAR(expected.z, got.z, 1e-4) << what;
}

TEST(PortalTest, DefaultsAndFilters) {
  nxPortal p;
  EXPECT_EQ(nullptr, p.GetSector());
  EXPECT_EQ(0, p.GetAlpha());
  EXPECT_FALSE(p.IsSpaceWarped());
  EXPECT_FALSE(p.IsMirror());
  EXPECT_FALSE(p.IsClipping());
  EXPECT_FALSE(p.IsStatic());
  float r, g, b;
  p.GetFilter(r, g, b);
  EXPECT_EQ(1.0f, r);
  EXPECT_EQ(1.0f, b);
  nxFakeDriverTexture texture;
  p.SetFilterTexture(&texture);
  p.SetFilter(0.5f, 0.25f, 0);
  EXPECT_EQ(nullptr, p.GetFilterTexture());  // factors replace the texture
  p.GetFilter(r, g, b);
  EXPECT_EQ(0.25f, g);
}

TEST(PortalTest, WarpsAndMirrors) {
  // A mirror in the plane x = 2: (3, 1, 1) is seen at (1, 1, 1).
  nxPortal mirror;
  mirror.SetWarp(GetReflection(nxPlane3(1, 0, 0, -2)));
  EXPECT_TRUE(mirror.IsSpaceWarped());
  EXPECT_TRUE(mirror.IsMirror());
  ExpectNear(nxVec3(1, 1, 1), mirror.GetWarp().Other2This(nxVec3(3, 1, 1)), "reflection");
  ExpectNear(nxVec3(3, 1, 1), mirror.GetWarp().This2Other(nxVec3(1, 1, 1)), "its inverse");

  // A turn is no mirror.
  nxPortal turn;
  turn.SetWarp(nxTransform(nxMat3(0, 0, 1, 0, 1, 0, -1, 0, 0), nxVec3(0, 0, 0)));
  EXPECT_FALSE(turn.IsMirror());

  // SetWarpMatrix (M, a, b) maps a to b through M's inverse.
  nxPortal moved;
  moved.SetWarpMatrix(nxMat3(), nxVec3(0, 0, 0), nxVec3(5, 0, 0));
  EXPECT_FALSE(moved.IsMirror());
  ExpectNear(nxVec3(-5, 2, 0), moved.GetWarp().Other2This(nxVec3(0, 2, 0)), "translation");
  nxPortal flipped;
  flipped.SetWarpMatrix(nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, 1), nxVec3(1, 0, 0), nxVec3(0, 0, 0));
  EXPECT_TRUE(flipped.IsMirror());
  EXPECT_EQ(nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, 1), flipped.GetObjectWarp().GetT2O());

  // WarpSpace moves a transform through the warp and toggles the flag for a mirror only.
  nxReversibleTransform t;
  t.SetOrigin(nxVec3(3, 0, 0));
  bool flag = false;
  mirror.WarpSpace(t, flag);
  EXPECT_TRUE(flag);
  ExpectNear(nxVec3(1, 0, 0), t.GetOrigin(), "warped origin");
  moved.WarpSpace(t, flag);
  EXPECT_TRUE(flag);
  mirror.DisableWarp();
  EXPECT_FALSE(mirror.IsSpaceWarped());
}

TEST(PortalTest, ObjectToWorldFollowsTheOwner) {
  // The warp moves points by +5 in x in the owner's space; the owner is turned about y.
  nxPortal portal;
  portal.SetWarpMatrix(nxMat3(), nxVec3(0, 0, 0), nxVec3(-5, 0, 0));
  const nxMat3 turn(0, 0, 1, 0, 1, 0, -1, 0, 0);
  const nxReversibleTransform ownerTransform(turn, turn.GetTranspose(), nxVec3(1, 2, 3));
  const nxVec3 p(4, 5, 6);
  const nxVec3 warped = portal.GetObjectWarp().Other2This(ownerTransform.Other2This(p));
  portal.ObjectToWorld(ownerTransform);
  ExpectNear(ownerTransform.This2Other(warped), portal.GetWarp().Other2This(p), "moving owner");
  portal.SetStatic(true);
  portal.ObjectToWorld(ownerTransform);
  ExpectNear(warped, portal.GetWarp().Other2This(p), "static warp");
}

// A 3D driver that logs what the sector drawing hands it, with a chosen fog mode and
// transparency state.
class LogDriver final : public nxStubDriver3D {
 public:
  int fogMode = 0;
  int32_t transparency = 0;
  std::vector<std::string> calls;
  std::vector<nxDrawRecord> polygons;
  std::vector<nxFogRecord> fogs;

  nxResult DrawPolygon(const nxDrawRecord* r) override {
    calls.push_back("polygon");
    polygons.push_back(*r);
    return kOk;
  }
  nxResult GetFogMode(int* m) override {
    *m = fogMode;
    return kOk;
  }
  nxResult OpenFogObject(uint32_t id, const nxFog*) override {
    calls.push_back("open fog " + std::to_string(id));
    return kOk;
  }
  nxResult DrawFogPolygon(uint32_t id, const nxFogRecord* r, int type) override {
    calls.push_back("fog " + std::to_string(id) + " type " + std::to_string(type));
    fogs.push_back(*r);
    return kOk;
  }
  nxResult GetRenderState(int option, int32_t* v) override {
    *v = option == kRenderTransparency ? transparency : 0;
    return kOk;
  }
};

// Two rooms along z joined by a portal in A's far wall; the camera looks into B from A.
class PortalDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.FieldOfView = 0;
    world.Initialize(&system, &driver, nullptr);
    a = Room(nxVec3(-4, -3, 0), nxVec3(4, 3, 8), &aFar);
    b = Room(nxVec3(-4, -3, 8), nxVec3(4, 3, 16), &bFar);
    portal = new nxPortal;
    portal->SetSector(b);
    aFar->SetPortal(portal);
  }

  nxSector* Room(const nxVec3& lo, const nxVec3& hi, nxPolygon3D** far) {
    nxSector* const s = world.NewSector();
    auto c = [&](int i) {
      return nxVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    };
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const nxVec3 inside = (lo + hi) * 0.5f;
    for (int f = 0; f < 6; f++) {
      nxPolygon3D* const p = s->NewPolygon(nullptr);
      for (int k = 0; k < 4; k++) p->AddVertexVector(c(faces[f][k]));
      p->SetTextureSpace(nxMat3(), nxVec3());
      if (p->GetPlane()->Classify(inside) > 0) {
        p->Reset();
        for (int k = 3; k >= 0; k--) p->AddVertexVector(c(faces[f][k]));
        p->SetTextureSpace(nxMat3(), nxVec3());
      }
      if (f == 5) *far = p;
    }
    return s;
  }

  void Draw() {
    nxCamera camera;
    camera.SetOrigin(nxVec3(0, 0, 2));
    camera.SetSector(a);
    nxRectClipper clipper(0, 0, 319, 199);
    driver.calls.clear();
    driver.polygons.clear();
    world.Draw(&driver, &camera, &clipper);
  }

  nxFakeSystem system;
  LogDriver driver;
  nxWorld world;
  nxSector* a = nullptr;
  nxSector* b = nullptr;
  nxPolygon3D* aFar = nullptr;
  nxPolygon3D* bFar = nullptr;
  nxPortal* portal = nullptr;
};

TEST_F(PortalDrawTest, TheTargetIsDrawnWhileItsDepthIsAtMostFour) {
  Draw();
  EXPECT_EQ(1, world.GetFrameStats().portalsDrawn);
  const size_t walls = driver.polygons.size();
  EXPECT_EQ(7u, walls);  // A's side walls and B's five (floors and ceilings only far off)
  // A target already five times on the path is not entered, and nothing is counted.
  b->SetDrawDepth(kMaxDrawDepth + 1);
  Draw();
  EXPECT_EQ(0, world.GetFrameStats().portalsDrawn);
  // The portal polygon is then drawn like a wall.
  EXPECT_EQ(3u, driver.polygons.size());
  b->SetDrawDepth(kMaxDrawDepth);
  Draw();
  EXPECT_EQ(1, world.GetFrameStats().portalsDrawn);
  b->SetDrawDepth(0);

  // An empty screen outline counts as a portal drawn but draws nothing.
  nxPolygon2D empty;
  nxCamera camera;
  nxRenderView view(camera);
  view.SetWorld(&world);
  world.GetFrameStats().portalsDrawn = 0;
  EXPECT_FALSE(portal->Draw(&empty, aFar, &view));
  EXPECT_EQ(1, world.GetFrameStats().portalsDrawn);
}

TEST_F(PortalDrawTest, SeeThroughPortalsDrawTheirPolygonOverTheTarget) {
  portal->SetAlpha(50);
  driver.transparency = 1;
  Draw();
  ASSERT_FALSE(driver.polygons.empty());
  // The portal polygon comes right after what lies behind it, with the portal's alpha.
  int withAlpha = 0;
  for (const nxDrawRecord& r : driver.polygons) withAlpha += r.alpha == 50;
  EXPECT_EQ(1, withAlpha);
  // Without the driver's transparency the portal is not drawn over.
  driver.transparency = 0;
  Draw();
  for (const nxDrawRecord& r : driver.polygons) EXPECT_EQ(0, r.alpha);
}

TEST_F(PortalDrawTest, FogOfTheSectorsBehindPortals) {
  // Engine fog (mode 2): a volume is pushed for the fogged sector and popped when it ends.
  b->SetFog(0.5f, 0.5f, 0.5f, 0.1f);
  driver.fogMode = kFogEngine;
  Draw();
  int fogged = 0;
  for (const nxDrawRecord& r : driver.polygons) fogged += r.useFog != 0;
  EXPECT_GT(fogged, 0);
  EXPECT_LT(static_cast<size_t>(fogged), driver.polygons.size());  // A's walls have none

  // Fog objects (any other mode): the sector's fog object is opened, and the outline it was
  // seen through closes it.
  driver.fogMode = 1;
  auto fogCalls = [&] {
    std::vector<std::string> out;
    for (const std::string& c : driver.calls)
      if (c.find("fog") != std::string::npos) out.push_back(c);
    return out;
  };
  driver.fogs.clear();
  Draw();
  const std::string bid = std::to_string(b->GetID());
  EXPECT_EQ((std::vector<std::string>{"open fog " + bid, "fog " + bid + " type 0"}), fogCalls());
  EXPECT_GE(driver.fogs.back().numVertices, 3);
  EXPECT_FLOAT_EQ(world.options.InvFieldOfView, driver.fogs.back().invAspect);

  // In the camera's own fogged sector, the portal polygon shows the volume's face (type 1) and
  // the volume closes with type 2.
  a->SetFog(0.5f, 0.5f, 0.5f, 0.1f);
  b->DisableFog();
  Draw();
  const std::string aid = std::to_string(a->GetID());
  EXPECT_EQ((std::vector<std::string>{"open fog " + aid, "fog " + aid + " type 1",
                                      "fog " + aid + " type 2"}),
            fogCalls());
}

TEST_F(PortalDrawTest, LightFrustumsKeepTheirShadows) {
  nxFrustrum frustum(nxVec3(0, 0, 2), nullptr, 0);
  frustum.MakeInfinite();
  nxShineContext context;
  context.frustum = &frustum;
  context.r = context.g = context.b = 1;
  nxShadowFrustum* const relevant = new nxShadowFrustum(nxVec3(0, 0, 2));
  relevant->relevant = 1;
  nxShadowFrustum* const other = new nxShadowFrustum(nxVec3(0, 0, 2));
  context.shadows.Append(relevant);
  context.shadows.Append(other);
  portal->SetWarp(GetReflection(nxPlane3(0, 0, 1, -8)));
  portal->SetAlpha(10);
  portal->SetFilter(0, 0, 0);
  for (int pass = 0; pass < 2; pass++) {
    portal->CheckFrustum(context);
    // The walk's copies are gone; the caller's shadows and frustum are as they were.
    EXPECT_EQ(relevant, context.shadows.GetFirst());
    EXPECT_EQ(other, context.shadows.GetLast());
    EXPECT_TRUE(frustum.IsInfinite());
    EXPECT_FALSE(frustum.IsMirrored());
    portal->SetFilter(1, 1, 1);
  }
  context.shadows.DeleteAll();
}

}  // namespace
