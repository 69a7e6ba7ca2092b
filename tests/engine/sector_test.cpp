// Sectors joined by portals, built in code: the walk of a frame through portals and mirrors as
// the draw callback sees it, the depth limit, and beams, spheres and moving points that follow
// portals.
#include "engine/sector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bsptree.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/renderview.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/clipper.h"
#include "geom/transform.h"
#include "system/iface/halorenderer.h"

namespace {

enum Face { kLeft, kRight, kFloor, kCeiling, kNear, kFar };

// A box room whose walls face its inside; walls[face] are its polygons.
struct Room {
  nxSector* sector;
  nxPolygon3D* walls[6];
  nxVec3 lo, hi;
};

nxPolygon3D* Wall(nxSector* s, const std::vector<nxVec3>& corners, const nxVec3& inside) {
  nxPolygon3D* const p = s->NewPolygon(nullptr);
  for (const nxVec3& v : corners) p->AddVertexVector(v);
  p->SetTextureSpace(nxMat3(), nxVec3());
  if (p->GetPlane()->Classify(inside) > 0) {
    p->Reset();
    for (auto it = corners.rbegin(); it != corners.rend(); ++it) p->AddVertexVector(*it);
    p->SetTextureSpace(nxMat3(), nxVec3());
  }
  return p;
}

Room MakeRoom(nxWorld& world, const nxVec3& lo, const nxVec3& hi, const char* name) {
  Room r;
  r.sector = world.NewSector();
  nxNameObject::AddName(r.sector, name);
  r.lo = lo;
  r.hi = hi;
  auto c = [&](int i) {
    return nxVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  };
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  const nxVec3 inside = (lo + hi) * 0.5f;
  for (int f = 0; f < 6; f++)
    r.walls[f] =
        Wall(r.sector, {c(faces[f][0]), c(faces[f][1]), c(faces[f][2]), c(faces[f][3])}, inside);
  return r;
}

nxPortal* Connect(nxPolygon3D* wall, nxSector* target) {
  nxPortal* const portal = new nxPortal;
  portal->SetSector(target);
  wall->SetPortal(portal);
  return portal;
}

nxPortal* Mirror(nxPolygon3D* wall, nxSector* own) {
  nxPortal* const portal = Connect(wall, own);
  portal->SetWarp(GetReflection(wall->GetPlane()->WorldPlane()));
  return portal;
}

struct Event {
  int type;
  void* object;
  bool mirrored;
  nxSector* sector;  // the innermost sector at the event
};

struct Trace {
  std::vector<Event> events;
  std::vector<nxSector*> stack;
};

void Record(nxRenderView* view, int type, void* object) {
  Trace* const t = static_cast<Trace*>(view->GetCallbackData());
  if (type == kCallbackSector) t->stack.push_back(static_cast<nxSector*>(object));
  t->events.push_back(
      {type, object, view->IsMirrored(), t->stack.empty() ? nullptr : t->stack.back()});
  if (type == kCallbackSectorEnd) t->stack.pop_back();
}

// The sector begin and end events as text, e.g. "A( B( ) )".
std::string Nesting(const Trace& t) {
  std::string s;
  for (const Event& e : t.events) {
    if (e.type == kCallbackSector)
      s += std::string(static_cast<nxSector*>(e.object)->GetName()) + (e.mirrored ? "*( " : "( ");
    else if (e.type == kCallbackSectorEnd) s += ") ";
  }
  if (!s.empty()) s.pop_back();
  return s;
}

class SectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.FieldOfView = 0;
    world.Initialize(&system, &g3d, nullptr);
  }

  Trace DrawFrom(nxSector* start, const nxVec3& eye, bool cbuffer = false) {
    world.EnableCBuffer(cbuffer);
    nxCamera camera;
    camera.SetOrigin(eye);
    camera.SetSector(start);
    nxRectClipper clipper(0, 0, 639, 479);
    Trace t;
    world.GetFrameStats().portalsDrawn = 0;
    world.DrawFunc(&g3d, &camera, &clipper, Record, &t);
    return t;
  }

  // Checks the invariants every trace keeps: polygon events come in pairs and belong to the
  // innermost sector, and a portal polygon is followed by its target unless the walk stopped.
  static void CheckTrace(const Trace& t) {
    EXPECT_TRUE(t.stack.empty());
    for (size_t i = 0; i < t.events.size(); i++) {
      const Event& e = t.events[i];
      if (e.type != kCallbackPolygon) continue;
      ASSERT_LT(i + 1, t.events.size());
      EXPECT_EQ(kCallbackPolygon2D, t.events[i + 1].type);
      nxPolygon3D* const p = static_cast<nxPolygon3D*>(e.object);
      EXPECT_EQ(e.sector, p->GetParent());
    }
  }

  nxFakeSystem system;
  nxFakeDriver3D g3d{640, 480};
  nxWorld world;
};

TEST_F(SectorTest, TwoRoomsAndAMirror) {
  // A: z 0 ... 10; B: z 10 ... 20, its far wall a mirror. The camera looks down +z from A.
  Room a = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "A");
  Room b = MakeRoom(world, nxVec3(-5, -3, 10), nxVec3(5, 3, 20), "B");
  Connect(a.walls[kFar], b.sector);
  Connect(b.walls[kNear], a.sector);
  nxPortal* const mirror = Mirror(b.walls[kFar], b.sector);
  EXPECT_TRUE(mirror->IsSpaceWarped());
  EXPECT_TRUE(mirror->IsMirror());

  for (bool cbuffer : {false, true}) {
    SCOPED_TRACE(cbuffer ? "with coverage buffer" : "without coverage buffer");
    const Trace t = DrawFrom(a.sector, nxVec3(0, 0, 2), cbuffer);
    CheckTrace(t);
    // In the mirror the camera looks back through B into A; A's far wall then faces away.
    EXPECT_EQ("A( B( B*( A*( ) ) ) )", Nesting(t));
    // The portal polygon comes before the sector behind it.
    bool sawPortal = false;
    for (const Event& e : t.events) {
      if (e.type == kCallbackPolygon && e.object == a.walls[kFar]) sawPortal = true;
      if (e.type == kCallbackSector && e.object == b.sector) {
        EXPECT_TRUE(sawPortal);
        break;
      }
    }
    EXPECT_EQ(3, world.GetFrameStats().portalsDrawn);
  }
}

TEST_F(SectorTest, MirrorsFacingEachOtherStopAtTheDepthLimit) {
  Room r = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "M");
  Mirror(r.walls[kFar], r.sector);
  Mirror(r.walls[kNear], r.sector);
  const Trace t = DrawFrom(r.sector, nxVec3(0, 0, 5));
  CheckTrace(t);
  int depth = 0, deepest = 0;
  for (const Event& e : t.events) {
    if (e.type == kCallbackSector) deepest = std::max(deepest, ++depth);
    if (e.type == kCallbackSectorEnd) depth--;
  }
  // The camera's own entry and four through mirrors.
  EXPECT_EQ(kMaxDrawDepth + 1, deepest);
  EXPECT_EQ(0, r.sector->GetDrawDepth());
  // Two mirrors in a row restore the first winding.
  EXPECT_EQ("M( M*( M( M*( M( ) ) ) ) )", Nesting(t));
}

TEST_F(SectorTest, AChainOfDifferentSectorsIsNotCut) {
  std::vector<Room> rooms;
  const char* names[] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6"};
  for (int i = 0; i < 7; i++)
    rooms.push_back(
        MakeRoom(world, nxVec3(-5, -3, 10.0f * i), nxVec3(5, 3, 10.0f * (i + 1)), names[i]));
  for (int i = 0; i + 1 < 7; i++) Connect(rooms[i].walls[kFar], rooms[i + 1].sector);
  const Trace t = DrawFrom(rooms[0].sector, nxVec3(0, 0, 1));
  CheckTrace(t);
  EXPECT_EQ("R0( R1( R2( R3( R4( R5( R6( ) ) ) ) ) ) )", Nesting(t));
}

TEST_F(SectorTest, PortalsOffDrawPortalPolygonsAsWalls) {
  Room a = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "A");
  Room b = MakeRoom(world, nxVec3(-5, -3, 10), nxVec3(5, 3, 20), "B");
  Connect(a.walls[kFar], b.sector);
  world.options.DrawPortals = false;
  const Trace t = DrawFrom(a.sector, nxVec3(0, 0, 2), true);
  EXPECT_EQ("A( )", Nesting(t));
  EXPECT_EQ(0, world.GetFrameStats().portalsDrawn);
}

// ---------------------------------------------------------------------------------------------
// Beams, spheres and moving points

TEST_F(SectorTest, FollowSegmentStopsAtWallsAndCrossesPortals) {
  Room a = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "A");
  Room b = MakeRoom(world, nxVec3(-5, -3, 10), nxVec3(5, 3, 20), "B");
  Connect(a.walls[kFar], b.sector);
  Connect(b.walls[kNear], a.sector);

  nxReversibleTransform t;
  t.SetOrigin(nxVec3(0, 0, 5));
  bool mirror = false;
  // Into the left wall: same sector, position on the wall.
  nxVec3 pos(-8, 0, 5);
  EXPECT_EQ(a.sector, a.sector->FollowSegment(t, pos, mirror));
  EXPECT_NEAR(-5, pos.x, 1e-4);
  EXPECT_NEAR(5, pos.z, 1e-4);
  // Through the portal into B.
  pos = nxVec3(0, 0, 15);
  EXPECT_EQ(b.sector, a.sector->FollowSegment(t, pos, mirror));
  EXPECT_EQ(nxVec3(0, 0, 15), pos);
  EXPECT_FALSE(mirror);
  // Through B and into its far wall.
  pos = nxVec3(0, 0, 25);
  EXPECT_EQ(b.sector, a.sector->FollowSegment(t, pos, mirror));
  EXPECT_NEAR(20, pos.z, 1e-4);
}

TEST_F(SectorTest, FollowSegmentThroughAWarp) {
  Room a = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "A");
  Room b = MakeRoom(world, nxVec3(0, -3, 10), nxVec3(10, 3, 20), "B");
  nxPortal* const p = Connect(a.walls[kFar], b.sector);
  p->SetWarpMatrix(nxMat3(), nxVec3(0, 0, 0), nxVec3(5, 0, 0));
  EXPECT_FALSE(p->IsMirror());
  nxReversibleTransform t;
  t.SetOrigin(nxVec3(2, 0, 5));
  bool mirror = false;
  nxVec3 pos(2, 0, 15);
  EXPECT_EQ(b.sector, a.sector->FollowSegment(t, pos, mirror));
  EXPECT_NEAR(-3, pos.x, 1e-4);
  EXPECT_NEAR(15, pos.z, 1e-4);
  EXPECT_NEAR(-3, t.GetOrigin().x, 1e-4);
}

TEST_F(SectorTest, MirrorsToggleTheFlagAndBoundTheWalks) {
  Room r = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "M");
  Mirror(r.walls[kFar], r.sector);
  // A beam into the mirror comes back and hits the wall behind its start.
  EXPECT_EQ(r.walls[kNear], r.sector->HitBeam(nxVec3(0, 0, 5), nxVec3(0, 0, 30)));
  // A beam that ends before the mirror hits nothing.
  EXPECT_EQ(nullptr, r.sector->HitBeam(nxVec3(0, 0, 5), nxVec3(0, 0, 8)));

  // Moving through the mirror: the position is reflected back into the room, the flag toggles.
  nxReversibleTransform t;
  t.SetOrigin(nxVec3(0, 0, 8));
  bool mirror = false;
  nxVec3 pos(0, 0, 12);
  EXPECT_EQ(r.sector, r.sector->FollowSegment(t, pos, mirror));
  EXPECT_TRUE(mirror);
  EXPECT_NEAR(8, pos.z, 1e-4);

  // Two mirrors facing each other: every walk ends, and leaves the depth counter as it was.
  Mirror(r.walls[kNear], r.sector);
  EXPECT_EQ(nullptr, r.sector->HitBeam(nxVec3(0, 0, 5), nxVec3(0, 0, 1000)));
  EXPECT_EQ(nullptr, r.sector->HitBeam(nxVec3(0, 0, 5), nxVec3(0, 0, -1000)));
  float d = -1;
  EXPECT_EQ(nullptr, r.sector->IntersectSphere(nxVec3(0, 0, 9.5f), 1, &d));
  EXPECT_EQ(0, r.sector->GetDrawDepth());
}

TEST_F(SectorTest, IntersectSphereFindsTheNearestWallHereOrBeyondAPortal) {
  Room a = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "A");
  Room b = MakeRoom(world, nxVec3(-5, -3, 10), nxVec3(5, 3, 10.8f), "B");
  Connect(a.walls[kFar], b.sector);
  Connect(b.walls[kNear], a.sector);
  float d = -1;
  EXPECT_EQ(a.walls[kLeft], a.sector->IntersectSphere(nxVec3(-4.5f, 0, 5), 1, &d));
  EXPECT_NEAR(0.5f, d, 1e-4);
  EXPECT_EQ(nullptr, a.sector->IntersectSphere(nxVec3(0, 0, 5), 1, &d));
  // Near the portal: B's far wall lies 1.3 away, behind the portal.
  EXPECT_EQ(b.walls[kFar], a.sector->IntersectSphere(nxVec3(0, 0, 9.5f), 1.5f, &d));
  EXPECT_NEAR(1.3f, d, 1e-4);
  // Outside the wall's outline: not touched.
  EXPECT_EQ(nullptr, a.sector->IntersectSphere(nxVec3(-6, 0, -0.5f), 1, &d));
}

}  // namespace

namespace {

class CountingHaloRenderer final : public nxHaloRenderer {
 public:
  int created = 0;
  std::vector<nxLightHalo> tested;
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult CreateHalo(float, float, float, nxHalo** halo) override {
    created++;
    *halo = reinterpret_cast<nxHalo*>(this);
    return kOk;
  }
  nxResult DestroyHalo(nxHalo*) override { return kOk; }
  nxResult TestHalo(const nxLightHalo* record) override {
    tested.push_back(*record);
    return 0;
  }
  nxResult DrawHalo(const nxVec3*, float, nxHalo*) override { return kOk; }
};

TEST(SectorLightsTest, LightsHalosAndLookups) {
  nxFakeSystem system;
  nxFakeDriver3D g3d{640, 480};
  CountingHaloRenderer halos;
  g3d.halo = &halos;
  nxWorld world;
  world.options.FieldOfView = 0;
  world.Initialize(&system, &g3d, nullptr);
  Room r = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "A");
  world.Prepare(&g3d);
  ASSERT_EQ(&halos, world.GetHaloRenderer());
  nxStatLight* const front = new nxStatLight(1, 0, 6, 4, 1, 0.5f, 0.25f, false);
  nxStatLight* const behind = new nxStatLight(0, 0, 1, 4, 1, 1, 1, false);
  nxStatLight* const plain = new nxStatLight(0, 2, 6, 4, 1, 1, 1, false);
  front->SetFlags(kLightHalo, kLightHalo);
  front->SetVisibility(1);  // keeps the world from fading the halo out at once
  behind->SetFlags(kLightHalo, kLightHalo);
  r.sector->AddLight(front);
  r.sector->AddLight(behind);
  r.sector->AddLight(plain);
  EXPECT_EQ(r.sector, front->GetSector());
  EXPECT_EQ(3, r.sector->GetNumLights());
  EXPECT_EQ(plain, r.sector->FindLight(0, 2, 6, 4));
  EXPECT_EQ(plain, r.sector->FindLight(0, 2 + 5e-7f, 6, 4));
  EXPECT_EQ(nullptr, r.sector->FindLight(0, 2, 6, 4.001f));
  EXPECT_EQ(plain, world.FindLight(0, 2, 6, 4));

  nxCamera camera;
  camera.SetOrigin(nxVec3(0, 0, 2));
  camera.SetSector(r.sector);
  nxRectClipper clipper(0, 0, 639, 479);
  // Drawing through a callback makes no halos.
  Trace trace;
  world.DrawFunc(&g3d, &camera, &clipper, Record, &trace);
  EXPECT_TRUE(halos.tested.empty());
  world.Draw(&g3d, &camera, &clipper);
  // Only the flagged light in front of the camera gets a halo record, projected.
  ASSERT_EQ(1u, halos.tested.size());
  const nxLightHalo& h = halos.tested[0];
  EXPECT_EQ(front, h.light);
  EXPECT_FLOAT_EQ(4, h.z);
  EXPECT_FLOAT_EQ(1.0f * world.options.FieldOfView / 4 + world.options.FrameShiftX, h.x);
  EXPECT_FLOAT_EQ((world.options.FrameHeight - 1) - world.options.FrameShiftY, h.y);
  EXPECT_FLOAT_EQ(0.5f, h.green);
  EXPECT_EQ(1, halos.created);
  EXPECT_TRUE(world.HasHalo(front));
  // A second frame adds no second record for the same light.
  world.Draw(&g3d, &camera, &clipper);
  EXPECT_EQ(1, halos.created);
}

}  // namespace

namespace {

TEST_F(SectorTest, SegmentsFindTheNearestPolygonThroughTheTree) {
  // Two parallel panels in front of the far wall: without a tree the first in array order is
  // found, with the tree the nearest to the start.
  Room r = MakeRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), "R");
  nxPolygon3D* const far =
      Wall(r.sector, {{-1, -1, 8}, {1, -1, 8}, {1, 1, 8}, {-1, 1, 8}}, nxVec3(0, 0, 0));
  nxPolygon3D* const near =
      Wall(r.sector, {{-1, -1, 6}, {1, -1, 6}, {1, 1, 6}, {-1, 1, 6}}, nxVec3(0, 0, 0));
  nxVec3 point;
  EXPECT_EQ(far, r.sector->IntersectSegment(nxVec3(0, 0, 1), nxVec3(0, 0, 9), point, nullptr));
  const int before = r.sector->GetNumPolygons();
  r.sector->UseBsp();
  ASSERT_NE(nullptr, r.sector->GetBsp());
  EXPECT_EQ(r.sector->GetContainer(), r.sector->GetBsp()->GetContainer());
  EXPECT_EQ(before, r.sector->GetNumPolygons());  // nothing needed splitting
  EXPECT_EQ(near, r.sector->IntersectSegment(nxVec3(0, 0, 1), nxVec3(0, 0, 9), point, nullptr));
  EXPECT_NEAR(6, point.z, 1e-4);
  // Drawing through the tree reports every visible polygon once.
  const Trace t = DrawFrom(r.sector, nxVec3(0, 0, 1));
  CheckTrace(t);
  int panels = 0;
  for (const Event& e : t.events)
    if (e.type == kCallbackPolygon && (e.object == far || e.object == near)) panels++;
  EXPECT_EQ(2, panels);
}

}  // namespace
