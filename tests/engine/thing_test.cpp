// Things built in code: the reference vertex and the transform, merging into a sector's static
// thing, templates, the order in which a sector draws plain and fogged things, the segment,
// beam and sphere tests that find thing polygons, and things in the lighting pass.
#include "engine/thing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/clipper.h"
#include "media/rgbimage.h"
#include "util/nameobject.h"

namespace {

enum Face { kLeft, kRight, kFloor, kCeiling, kNear, kFar };

// A driver that logs the fog-object calls and the polygons it is handed.
class FogLogDriver final : public nxStubDriver3D {
 public:
  FogLogDriver() {
    width = 640;
    height = 480;
  }
  std::vector<std::string> calls;
  nxResult DrawPolygon(const nxDrawRecord*) override {
    calls.push_back("DrawPolygon");
    return kOk;
  }
  nxResult GetFogMode(int* m) override {
    *m = 1;
    return kOk;
  }
  nxResult OpenFogObject(uint32_t id, const nxFog*) override {
    calls.push_back("Open " + std::to_string(id));
    return kOk;
  }
  nxResult DrawFogPolygon(uint32_t id, const nxFogRecord*, int type) override {
    calls.push_back("Fog " + std::to_string(id) + " " + std::to_string(type));
    return kOk;
  }
  nxResult CloseFogObject(uint32_t id) override {
    calls.push_back("Close " + std::to_string(id));
    return kOk;
  }
};

class ThingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.FieldOfView = 0;
    world.options.LightmapCellSize = 16;
    world.options.AmbientRed = world.options.AmbientGreen = world.options.AmbientBlue = 40;
    world.options.RadiosityOn = false;
    world.options.CosinusFactor = 0;
    world.Initialize(&system, &g3d, nullptr);
    world.EnableLightingCache(false);
    nxRGBImage* const image = new nxRGBImage();
    EXPECT_TRUE(image->SetSize(32, 32));
    texture = world.GetTextures()->NewTexture(image);
    texture->SetDriverHandle(&driverTexture);
    room = MakeBoxRoom(world, nxVec3(-5, -3, 0), nxVec3(5, 3, 10), texture, texture, "A");
  }

  // A box thing from lo to hi (object space, around its origin), faces seen from outside, at
  // the position, added to the room.
  nxThing* Box(const char* name, const nxVec3& lo, const nxVec3& hi,
               const nxVec3& at = nxVec3(0, 0, 0), bool add = true) {
    nxThing* const t = new nxThing();
    nxNameObject::AddName(t, name);
    t->SetSector(room.sector);
    for (int i = 0; i < 8; i++)
      t->AddVertex(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const nxVec3 centre = (lo + hi) * 0.5f;
    for (const auto& f : faces) {
      nxPolygon3D* const p = t->NewPolygon(texture);
      for (int k = 0; k < 4; k++) p->AddVertex(f[k]);
      p->SetTextureSpaceVectors(t->Vobj(f[0]), t->Vobj(f[1]), 1);
      // The visible side faces away from the centre.
      if (p->GetPlane()->Classify(centre) < 0) {
        p->Reset();
        for (int k = 3; k >= 0; k--) p->AddVertex(f[k]);
        p->SetTextureSpaceVectors(t->Vobj(f[3]), t->Vobj(f[2]), 1);
      }
    }
    nxReversibleTransform transform;
    transform.SetOrigin(at);
    t->SetTransform(transform);
    t->Transform();
    if (add) room.sector->AddThing(t);
    return t;
  }

  int ListLength() const {
    int n = 0;
    for (nxThing* t = room.sector->GetFirstThing(); t && n < 100; t = t->GetNextThing()) n++;
    return n;
  }

  nxFakeSystem system;
  FogLogDriver g3d;
  nxWorld world;
  nxFakeDriverTexture driverTexture;
  nxTextureHandle* texture = nullptr;
  nxBoxRoom room;
};

TEST_F(ThingTest, TheReferenceVertexIsMadeOnceAtTheCentreAndSortsFoggedThings) {
  nxThing* const t = Box("t", nxVec3(-1, 0, 2), nxVec3(3, 2, 4), nxVec3(0, 0, 1));
  const int before = t->GetNumVertices();
  EXPECT_EQ(t->GetReferenceVertex(), -1);
  nxReversibleTransform eye;  // the camera at the world origin, looking along z
  // Without a reference vertex the thing's origin gives the depth.
  EXPECT_FLOAT_EQ(t->GetDepth(eye), 1);
  t->SetMovable(true);
  t->SetMovable(true);
  EXPECT_EQ(t->GetNumVertices(), before + 1);
  ASSERT_EQ(t->GetReferenceVertex(), before);
  EXPECT_TRUE(t->IsMovable());
  const nxVec3& r = t->Vobj(t->GetReferenceVertex());
  EXPECT_FLOAT_EQ(r.x, 1);
  EXPECT_FLOAT_EQ(r.y, 1);
  EXPECT_FLOAT_EQ(r.z, 3);
  EXPECT_FLOAT_EQ(t->GetDepth(eye), 4);
  t->SetMovable(false);
  EXPECT_FALSE(t->IsMovable());
  EXPECT_EQ(t->GetReferenceVertex(), before);
}

TEST_F(ThingTest, MovesShowAfterTransformAndSingularMatricesAreRefused) {
  nxThing* const t = Box("t", nxVec3(-1, -1, -1), nxVec3(1, 1, 1), nxVec3(0, 0, 5));
  nxPolygon3D* const p = t->GetPolygon(0);
  const nxVec3 world0 = t->Vwor(0);
  const float d0 = p->GetPlane()->WorldPlane().d;
  t->Move(1, 2, 0);
  EXPECT_FLOAT_EQ(t->Vwor(0).x, world0.x);
  EXPECT_FLOAT_EQ(p->GetPlane()->WorldPlane().d, d0);
  t->Transform();
  EXPECT_FLOAT_EQ(t->Vwor(0).x, world0.x + 1);
  EXPECT_FLOAT_EQ(t->Vwor(0).y, world0.y + 2);
  // The plane went with the polygon: its first vertex still lies on it.
  EXPECT_NEAR(p->GetPlane()->WorldPlane().Classify(p->Vwor(0)), 0, 1e-5f);

  const nxReversibleTransform kept = t->GetTransform();
  for (const float s : {0.0f, 1e-20f}) {
    EXPECT_FALSE(t->SetTransformMatrix(nxMat3() * s)) << s;
    EXPECT_FLOAT_EQ(t->GetTransform().GetO2T().m11, kept.GetO2T().m11);
  }
  // World to object halves: the thing doubles.
  ASSERT_TRUE(t->SetTransformMatrix(nxMat3() * 0.5f));
  t->Transform();
  EXPECT_FLOAT_EQ(t->Vwor(7).x - t->GetTransform().GetOrigin().x, 2);
  // A quarter turn about y takes x to -z.
  nxMat3 turn;
  turn.SetRotationY(float(M_PI / 2));
  t->SetTransformMatrix(nxMat3());
  t->Rotate(turn);
  t->Transform();
  const nxVec3 d = t->Vwor(1) - t->GetTransform().GetOrigin();
  const nxVec3 expected = turn * t->Vobj(1);
  EXPECT_NEAR(d.x, expected.x, 1e-5f);
  EXPECT_NEAR(d.z, expected.z, 1e-5f);
}

TEST_F(ThingTest, AThingIsInOneListOnly) {
  nxThing* const a = Box("a", nxVec3(0, 0, 0), nxVec3(1, 1, 1));
  nxThing* const b = Box("b", nxVec3(0, 0, 0), nxVec3(1, 1, 1));
  // Adding again would make a ring of the list; so would adding to another sector's.
  room.sector->AddThing(a);
  room.sector->AddThing(b);
  nxSector* const other = world.NewSector();
  other->AddThing(a);
  EXPECT_EQ(other->GetFirstThing(), nullptr);
  EXPECT_EQ(ListLength(), 2);
  EXPECT_EQ(room.sector->GetFirstThing(), b);
  EXPECT_EQ(room.sector->FindThing("a"), a);
  EXPECT_EQ(world.FindThing("a"), a);
  EXPECT_EQ(room.sector->FindThing("c"), nullptr);
  // Moving a thing between sectors: out of one list, into the other.
  EXPECT_TRUE(room.sector->RemoveThing(a));
  EXPECT_FALSE(room.sector->RemoveThing(a));
  a->SetPosition(other, 0, 0, 0);
  other->AddThing(a);
  EXPECT_EQ(ListLength(), 1);
  EXPECT_EQ(other->GetFirstThing(), a);
  EXPECT_EQ(a->GetSector(), other);
  EXPECT_EQ(a->GetPolygon(0)->GetSector(), other);
}

TEST_F(ThingTest, MergingSharesCoincidingVerticesAndTakesThePolygons) {
  nxThing* const a = Box("a", nxVec3(0, 0, 0), nxVec3(1, 1, 1), nxVec3(0, 0, 3), false);
  // b touches a's face at x = 1 (within 1e-6 after the move).
  nxThing* const b = Box("b", nxVec3(0, 0, 0), nxVec3(1, 1, 1), nxVec3(1 + 1e-7f, 0, 3), false);
  // The same merge through the vertex grid (as the static tree merges) shares the same vertices.
  nxThing* const a2 = Box("a2", nxVec3(0, 0, 0), nxVec3(1, 1, 1), nxVec3(0, 0, 3), false);
  nxThing* const b2 = Box("b2", nxVec3(0, 0, 0), nxVec3(1, 1, 1), nxVec3(1 + 1e-7f, 0, 3), false);
  nxThing gridded;
  gridded.UseVertexGrid(true);
  gridded.Merge(a2);
  gridded.Merge(b2);
  gridded.UseVertexGrid(false);
  nxThing merged;
  merged.Merge(a);
  const int afterA = merged.GetNumVertices();
  merged.Merge(b);
  EXPECT_EQ(merged.GetNumVertices(), afterA + 4);
  EXPECT_EQ(gridded.GetNumVertices(), merged.GetNumVertices());
  delete a2;
  delete b2;
  EXPECT_EQ(merged.GetNumPolygons(), 12);
  EXPECT_EQ(b->GetNumPolygons(), 0);
  for (int i = 0; i < merged.GetNumPolygons(); i++) {
    nxPolygon3D* const p = merged.GetPolygon(i);
    EXPECT_EQ(p->GetParent(), &merged);
    // The merged polygons index the merged thing's vertices, at their world places.
    for (int k = 0; k < p->GetNumVertices(); k++)
      EXPECT_NEAR(p->GetPlane()->WorldPlane().Classify(p->Vwor(k)), 0, 1e-5f);
  }
  delete a;
  delete b;
}

TEST_F(ThingTest, TheStaticTreeTakesOnlyThingsThatMayBeStatic) {
  nxThing* const plain = Box("plain", nxVec3(-1, -3, 3), nxVec3(0, -2, 4));
  nxThing* const moving = Box("moving", nxVec3(1, -3, 3), nxVec3(2, -2, 4));
  moving->SetFlags(kThingNostatic, kThingNostatic);
  nxThing* const fogged = Box("fogged", nxVec3(-3, -3, 6), nxVec3(-2, -2, 7));
  fogged->SetFog(1, 1, 1, 0.5f);
  nxThing* const scripted = Box("scripted", nxVec3(2, -3, 6), nxVec3(3, -2, 7));
  scripted->AddRunningScript();
  // Movable (a reference vertex) alone does not keep a thing out.
  nxThing* const convex = Box("convex", nxVec3(-1, -3, 7), nxVec3(0, -2, 8));
  convex->SetMovable(true);
  (void)plain;
  room.sector->UseStaticTree(1);
  nxThing* const merged = room.sector->GetStaticThing();
  ASSERT_NE(merged, nullptr);
  EXPECT_STREQ(merged->GetName(), "__static__");
  EXPECT_EQ(room.sector->GetFirstThing(), merged);
  EXPECT_EQ(merged->GetNumPolygons(), 12);
  EXPECT_EQ(ListLength(), 4);
  for (nxThing* kept : {moving, fogged, scripted})
    EXPECT_EQ(room.sector->FindThing(kept->GetName()), kept);
  EXPECT_EQ(room.sector->FindThing("plain"), nullptr);
  // The script ends: the next call keeps the static thing and leaves a usable tree.
  scripted->RemoveRunningScript();
  room.sector->UseStaticTree(1);
  EXPECT_EQ(room.sector->GetStaticThing(), merged);
  EXPECT_NE(room.sector->GetStaticTree(), nullptr);
  EXPECT_EQ(ListLength(), 4);
}

TEST_F(ThingTest, TemplatesBuildThingsAndLeaveOutPolygonsWithBadIndices) {
  nxThingTemplate tmpl;
  nxNameObject::AddName(&tmpl, "tmpl");
  for (const nxVec3& v : {nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(1, 1, 0), nxVec3(0, 1, 0)})
    tmpl.AddVertex(v);
  nxPolygonTemplate* const good = new nxPolygonTemplate(&tmpl, "good", nullptr);
  good->AddVertex(0);
  // Coordinates set before the other vertices are added still follow them.
  good->SetUV(0, 0.25f, 0.5f);
  good->AddVertex(1);
  good->AddVertex(2);
  good->AddVertex(3);
  good->SetUV(3, 0.75f, 1);
  good->SetUV(4, 9, 9);  // no such vertex: ignored
  nxMat3 m;
  m.m11 = 2;
  good->SetTextureSpace(m, nxVec3(0.5f, 0, 0));
  tmpl.AddPolygon(good);
  nxPolygonTemplate* const bad = new nxPolygonTemplate(&tmpl, "bad", nullptr);
  for (const int i : {0, 1, 7}) bad->AddVertex(i);
  tmpl.AddPolygon(bad);
  tmpl.SetFog(0.5f, 0.5f, 0.5f, 0.1f);
  EXPECT_EQ(tmpl.FindBadVertex(good), -1);
  EXPECT_EQ(tmpl.FindBadVertex(bad), 2);
  const nxVec3 normal = good->ComputeNormal();
  EXPECT_FLOAT_EQ(normal.x, 0);
  EXPECT_FLOAT_EQ(normal.y, 0);
  EXPECT_NE(normal.z, 0);

  nxThing thing;
  thing.SetSector(room.sector);
  nxMat3 scale;
  scale = scale * 3;
  const nxVec3 move(1, 2, 3);
  thing.MergeTemplate(&tmpl, texture, &scale, &move);
  ASSERT_EQ(thing.GetNumPolygons(), 1);
  EXPECT_NE(system.Text().find("'bad' of thing template 'tmpl' names vertex 7"), std::string::npos)
      << system.Text();
  nxPolygon3D* const p = thing.GetPolygon(0);
  EXPECT_STREQ(p->GetName(), "good");
  EXPECT_EQ(p->GetTexture(), texture);
  EXPECT_TRUE(thing.HasFog());
  EXPECT_FLOAT_EQ(p->Vobj(2).x, 4);
  EXPECT_FLOAT_EQ(p->Vobj(2).y, 5);
  // The texture space moved with the vertices: each vertex keeps its texture coordinates.
  nxMat3 tm;
  nxVec3 tv;
  p->GetPlane()->GetTextureSpace(tm, tv);
  for (int k = 0; k < 4; k++) {
    const nxVec3 before = m * (tmpl.GetVertex(k) - nxVec3(0.5f, 0, 0));
    const nxVec3 after = tm * (p->Vobj(k) - tv);
    EXPECT_NEAR(after.x, before.x, 1e-5f) << k;
    EXPECT_NEAR(after.y, before.y, 1e-5f) << k;
  }
  ASSERT_EQ(p->GetTextureType(), kTextureTypeGouraud);
  const nxVec2* const uv = p->GetGouraudInfo()->GetUVCoords();
  EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
  EXPECT_FLOAT_EQ(uv[0].y, 0.5f);
  EXPECT_FLOAT_EQ(uv[3].x, 0.75f);
  EXPECT_FLOAT_EQ(uv[1].x, 0);
}

struct DrawLog {
  std::vector<std::string> events;
};

void LogDraw(nxRenderView* view, int type, void* object) {
  DrawLog* const log = static_cast<DrawLog*>(view->GetCallbackData());
  if (type == kCallbackThing || type == kCallbackThingEnd) {
    log->events.push_back((type == kCallbackThing ? "draw " : "end ") +
                          std::string(static_cast<nxThing*>(object)->GetName()));
  } else if (type == kCallbackPolygon) {
    nxPolygonSet* const set = static_cast<nxPolygon3D*>(object)->GetParent();
    if (set->GetType() == nxThing::Type()) {
      const std::string entry = std::string("polygon ") + set->GetName();
      if (log->events.empty() || log->events.back() != entry) log->events.push_back(entry);
    }
  }
}

TEST_F(ThingTest, FoggedThingsComeSortedByDepthAroundThePlainOnes) {
  Box("plain", nxVec3(-1, -1, 4), nxVec3(0, 0, 5));
  nxThing* const nearFog = Box("near", nxVec3(1, -1, 0), nxVec3(2, 0, 1), nxVec3(0, 0, 2));
  nxThing* const farFog = Box("far", nxVec3(-3, -1, 0), nxVec3(-2, 0, 1), nxVec3(0, 0, 6));
  for (nxThing* t : {nearFog, farFog}) t->SetFog(0.5f, 0.5f, 0.5f, 0.2f);
  // The far one has a reference vertex; the near one sorts by its origin.
  farFog->SetMovable(true);
  farFog->Transform();
  nxCamera camera;
  camera.SetSector(room.sector);
  camera.SetOrigin(nxVec3(0, 0, 0.5f));
  nxRectClipper clipper(0, 0, 639, 479);
  DrawLog log;
  world.DrawFunc(&g3d, &camera, &clipper, LogDraw, &log);
  const std::vector<std::string> without = {"polygon near", "polygon far", "draw plain",
                                            "polygon plain", "end plain"};
  EXPECT_EQ(log.events, without);

  // With a static thing the plain things come first.
  Box("other", nxVec3(1.5f, -1, 7), nxVec3(2.5f, 0, 8))->SetFlags(kThingNostatic, kThingNostatic);
  room.sector->UseStaticTree(1);
  log.events.clear();
  world.DrawFunc(&g3d, &camera, &clipper, LogDraw, &log);
  const std::vector<std::string> with = {"polygon __static__", "draw other",   "polygon other",
                                         "end other",          "polygon near", "polygon far"};
  EXPECT_EQ(log.events, with);

  // Things off: neither things nor the static thing.
  world.options.DrawThings = false;
  log.events.clear();
  world.DrawFunc(&g3d, &camera, &clipper, LogDraw, &log);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(ThingTest, AFoggedThingIsDrawnAsTwoPassesOfFogPolygons) {
  nxThing* const cloud = Box("cloud", nxVec3(-1, -1, 4), nxVec3(1, 1, 6));
  cloud->SetFog(0.5f, 0.5f, 0.5f, 0.2f);
  nxCamera camera;
  camera.SetSector(room.sector);
  camera.SetOrigin(nxVec3(2, 1.5f, 0.2f));
  nxRectClipper clipper(0, 0, 639, 479);
  world.Draw(&g3d, &camera, &clipper);
  const std::string id = std::to_string(cloud->GetID());
  // Everything between the thing's opening and closing of its fog object.
  std::vector<std::string> thing;
  bool inside = false;
  for (const std::string& c : g3d.calls) {
    if (c == "Open " + id) inside = true;
    if (inside) thing.push_back(c);
    if (c == "Close " + id) inside = false;
  }
  ASSERT_GE(thing.size(), 4u);
  EXPECT_EQ(thing.back(), "Close " + id);
  int back = 0, front = 0;
  for (size_t i = 1; i + 1 < thing.size(); i++) {
    if (thing[i] == "Fog " + id + " 1") {
      back++;
      EXPECT_EQ(front, 0) << "a back face after a front face";
    } else if (thing[i] == "Fog " + id + " 0") {
      front++;
    } else {
      ADD_FAILURE() << thing[i];
    }
  }
  // From a corner's side three faces turn towards the viewer and three away.
  EXPECT_EQ(back, 3);
  EXPECT_EQ(front, 3);
}

TEST_F(ThingTest, SegmentsBeamsAndSpheresFindThingPolygons) {
  nxThing* const nearBox = Box("near", nxVec3(-1, -1, 3), nxVec3(1, 1, 4));
  nxThing* const farBox = Box("far", nxVec3(-1, -1, 6), nxVec3(1, 1, 7));
  const nxVec3 start(0, 0, 1), end(0, 0, 9.5f);
  // The beam takes the nearest thing, whatever the list order.
  nxPolygon3D* const beam = room.sector->HitBeam(start, end);
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->GetParent(), nearBox);
  // The backward beam meets the far box first.
  EXPECT_EQ(room.sector->HitBeam(nxVec3(0, 0, 9.5f), start)->GetParent(), farBox);
  // A segment tests the things in list order before the walls (far is the head).
  nxVec3 point;
  nxPolygon3D* const segment = room.sector->IntersectSegment(start, end, point, nullptr);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->GetParent(), farBox);
  // A point moving into a thing stops at its face.
  nxReversibleTransform mover;
  mover.SetOrigin(start);
  nxVec3 position(0, 0, 3.5f);
  bool mirror = false;
  EXPECT_EQ(room.sector->FollowSegment(mover, position, mirror), room.sector);
  EXPECT_NEAR(position.z, 3, 1e-4f);
  // A sphere near the near box's front face finds it rather than the far wall.
  float distance = 0;
  nxPolygon3D* const touched = room.sector->IntersectSphere(nxVec3(0, 0, 2.6f), 0.5f, &distance);
  ASSERT_NE(touched, nullptr);
  EXPECT_EQ(touched->GetParent(), nearBox);
  EXPECT_NEAR(distance, 0.4f, 1e-4f);
}

long FloorSum(nxPolygon3D* floor) {
  nxPolygonLightmap* const lm = floor->GetLightmap();
  long sum = 0;
  for (int i = 0; i < lm->GetCellCount(); i++) sum += lm->GetStaticMap(0)[i];
  return sum;
}

TEST_F(ThingTest, ThingsAreLitAndCastShadowsOnTheFloor) {
  room.sector->AddLight(new nxStatLight(0, 2.5f, 5, 8, 1, 1, 1, false));
  world.Prepare(&g3d);
  const long open = FloorSum(room.walls[kFloor]);
  // A slab hanging under the light.
  nxThing* const slab = Box("slab", nxVec3(-1, 0, 4), nxVec3(1, 0.2f, 6));
  world.Prepare(&g3d);
  const long shadowed = FloorSum(room.walls[kFloor]);
  EXPECT_LT(shadowed, open - 80) << open << " " << shadowed;
  // The slab's top face takes the light, its bottom face does not. A visible side faces away
  // from its plane's normal.
  long top = 0, bottom = 0;
  for (int i = 0; i < slab->GetNumPolygons(); i++) {
    nxPolygon3D* const p = slab->GetPolygon(i);
    const nxVec3 n = p->GetPlane()->WorldPlane().Normal();
    if (n.y < -0.5f) top = FloorSum(p);
    if (n.y > 0.5f) bottom = FloorSum(p);
  }
  EXPECT_GT(top, bottom + 200) << top << " " << bottom;
}

TEST_F(ThingTest, ASecondThingOfTheSameNameStaysOutOfTheLightmapCache) {
  nxThing* const first = Box("crate", nxVec3(-1, -3, 3), nxVec3(0, -2, 4));
  nxThing* const second = Box("crate", nxVec3(1, -3, 3), nxVec3(2, -2, 4));
  room.sector->InitLightmaps(world.options, &world);
  EXPECT_NE(system.Text().find("two things named 'crate' in sector 'A'"), std::string::npos)
      << system.Text();
  // The list is newest first: the older thing keeps the cache.
  EXPECT_TRUE(second->UsesLightmapCache());
  EXPECT_FALSE(first->UsesLightmapCache());
  char name[64];
  nxPolygonLightmap::CacheEntryName(name, sizeof(name), second, 2, "");
  EXPECT_STREQ(name, "LM_A_crate_2");
}

TEST_F(ThingTest, ALightFrustumReachesOnlyThingsInsideIt) {
  nxThing* const inside = Box("in", nxVec3(-0.5f, -0.5f, 5), nxVec3(0.5f, 0.5f, 6));
  nxThing* const aside = Box("aside", nxVec3(4, -0.5f, 5), nxVec3(4.5f, 0.5f, 6));
  nxShineContext context;
  nxFrustrum all(nxVec3(0, 0, 0), nullptr, 0);
  all.MakeInfinite();
  context.frustum = &all;
  EXPECT_EQ(room.sector->ThingsInFrustum(context).size(), 2u);
  // A narrow frustum along z through a square of side 1 at z = 1 (clockwise seen from the apex).
  const nxVec3 outline[4] = {nxVec3(-0.5f, 0.5f, 1), nxVec3(0.5f, 0.5f, 1), nxVec3(0.5f, -0.5f, 1),
                             nxVec3(-0.5f, -0.5f, 1)};
  nxFrustrum narrow(nxVec3(0, 0, 0), outline, 4);
  context.frustum = &narrow;
  const std::vector<nxThing*> found = room.sector->ThingsInFrustum(context);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], inside);
  (void)aside;
}

}  // namespace
