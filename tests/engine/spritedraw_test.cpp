// Sprite drawing through a recording driver: triangles at each level of detail, facing and the
// near limit, vertex lighting, sprites in sectors seen through portals and mirrors, and sprites
// hidden behind a wall or a static crate by the coverage-buffer walk of their box faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/boxpoly.h"
#include "engine/bsptree.h"
#include "engine/camera.h"
#include "engine/cbuffer.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/clipper.h"
#include "geom/polygon2d.h"
#include "geom/transform.h"
#include "recording_driver.h"
#include "system/system.h"

namespace {

// A flat square of k x k vertices from (-size, -size) to (size, size) in the plane z = 0, its
// triangles facing -z.
void FillGrid(nxSpriteTemplate& t, const int k, const float size) {
  t.SetVertexCount(k * k);
  nxSpriteFrame* const frame = t.AddFrame();
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      const float x = -size + 2 * size * i / (k - 1), y = -size + 2 * size * j / (k - 1);
      frame->SetVertex(j * k + i, x, y, 0);
      frame->SetTexel(j * k + i, float(i) / (k - 1), float(j) / (k - 1));
    }
  for (int j = 0; j + 1 < k; j++)
    for (int i = 0; i + 1 < k; i++) {
      const int a = j * k + i, b = a + k, c = a + k + 1, d = a + 1;
      t.GetTriangles().AddTriangle(a, b, c);
      t.GetTriangles().AddTriangle(a, c, d);
    }
  nxSpriteAction* const action = t.AddAction();
  action->SetName("still");
  action->AddFrame(frame, 100);
  t.ComputeBoundingBox();
}

int Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class SpriteDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.FieldOfView = 0;
    world.Initialize(&system, &driver, nullptr);
    texture = world.GetTextures()->NewTexture(nullptr);
    texture->SetDriverHandle(&driverTexture);
  }

  // A sprite of the world with a 4 x 4 grid template (18 triangles).
  nxSprite3D* GridSprite(const nxVec3& position, float size = 1, bool lod = true) {
    nxSpriteTemplate* const t = new nxSpriteTemplate();
    world.spriteTemplates.Push(t);
    FillGrid(*t, 4, size);
    if (lod) t->GenerateLOD();
    t->SetTexture(texture);
    nxSprite3D* const sprite = t->NewSprite(0);
    world.sprites.Push(sprite);
    sprite->SetMove(position);
    return sprite;
  }

  // The view of a camera at the position, looking along +z, over the whole frame.
  void Look(const nxVec3& origin) {
    camera.SetOrigin(origin);
    view = nxRenderView(camera);
    view.SetClipper(&clipper);
    view.SetDriver3D(&driver);
    view.SetWorld(&world);
  }

  void Clear() {
    driver.calls.clear();
    driver.fx.clear();
    driver.fxModes.clear();
  }

  nxFakeSystem system;
  nxRecordingDriver3D driver;  // 320 x 200
  nxWorld world;
  nxMeanColorTexture driverTexture;
  nxTextureHandle* texture = nullptr;
  nxCamera camera;
  nxRenderView view;
  nxRectClipper clipper{0, 0, 319, 199};
};

}  // namespace

TEST_F(SpriteDrawTest, TrianglesAtEachLevelOfDetail) {
  nxSprite3D* const sprite = GridSprite(nxVec3(0, 0, 0));
  Look(nxVec3(0, 0, -4));
  const int n = 16;
  const struct {
    float level;
    bool reduced;
  } rows[] = {{1, false}, {1.5f, false}, {-1, false}, {0.5f, true}, {0.1f, true}, {0, true}};
  for (const auto& row : rows) {
    world.options.EngineLodDetail = row.level;
    Clear();
    sprite->Draw(&view);
    const int drawn = static_cast<int>(driver.fx.size());
    if (!row.reduced) {
      EXPECT_EQ(18, drawn) << row.level;
    } else {
      const int kept = static_cast<int>(row.level * (n + 1));
      EXPECT_EQ(sprite->BuildLodTriangles(kept).GetCount(), drawn) << row.level;
      EXPECT_LT(drawn, 18) << row.level;
    }
    EXPECT_EQ(1, Count(driver.calls, "StartPolygonFX"));
    EXPECT_EQ(1, Count(driver.calls, "FinishPolygonFX"));
  }
  world.options.EngineLodDetail = 0.5f;
  Clear();
  sprite->Draw(&view);
  EXPECT_GT(driver.fx.size(), 0u);
  world.options.EngineLodDetail = 0;
  Clear();
  sprite->Draw(&view);
  EXPECT_EQ(0u, driver.fx.size());

  // A template without a detail order is always drawn whole.
  nxSprite3D* const plain = GridSprite(nxVec3(0, 0, 0), 1, false);
  world.options.EngineLodDetail = 0.2f;
  Clear();
  plain->Draw(&view);
  EXPECT_EQ(18u, driver.fx.size());
}

TEST_F(SpriteDrawTest, RecordsCarryTheTextureModeAndColours) {
  nxSprite3D* const sprite = GridSprite(nxVec3(0, 0, 0));
  Look(nxVec3(0, 0, -4));
  sprite->SetDrawMode(0x20);
  sprite->Draw(&view);
  ASSERT_EQ(1u, driver.fxModes.size());
  EXPECT_EQ(0x20u, driver.fxModes[0]);
  ASSERT_FALSE(driver.fx.empty());
  EXPECT_EQ(&driverTexture, driver.fx[0].texture);
  EXPECT_FLOAT_EQ(0.5f, driver.fx[0].flatG);
  EXPECT_EQ(std::string("SetRenderState 1 1"), driver.calls[0]);
  EXPECT_EQ(std::string("SetRenderState 2 1"), driver.calls[1]);

  Clear();
  sprite->SetVertexColor(0, nxVec3(1, 1, 1));
  sprite->Draw(&view);
  EXPECT_EQ(0x20u | kFxGouraud, driver.fxModes[0]);

  // Through a callback: the records go there and nothing reaches the driver's FX calls.
  static int records;
  records = 0;
  view.SetCallback([](nxRenderView*, int type, void*) { records += type == kCallbackSprite; },
                   nullptr);
  Clear();
  sprite->Draw(&view);
  EXPECT_EQ(18, records);
  EXPECT_EQ(0, Count(driver.calls, "StartPolygonFX"));
}

TEST_F(SpriteDrawTest, FacingMirrorsAndTheNearLimit) {
  nxSprite3D* const sprite = GridSprite(nxVec3(0, 0, 0));
  Look(nxVec3(0, 0, -4));
  view.SetMirrored(true);
  sprite->Draw(&view);
  EXPECT_EQ(0u, driver.fx.size());
  // Turned round, the grid faces away from a plain view and toward a mirrored one.
  sprite->SetTransform(nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
  Clear();
  sprite->Draw(&view);
  EXPECT_EQ(18u, driver.fx.size());
  view.SetMirrored(false);
  Clear();
  sprite->Draw(&view);
  EXPECT_EQ(0u, driver.fx.size());

  // One triangle with a corner at depth z: drawn from z = 0.01 on.
  for (const float z : {0.005f, 0.01f}) {
    nxSpriteTemplate* const t = new nxSpriteTemplate();
    world.spriteTemplates.Push(t);
    t->SetVertexCount(3);
    nxSpriteFrame* const frame = t->AddFrame();
    frame->SetVertex(0, -1, -1, z);
    frame->SetVertex(1, -1, 1, 1);
    frame->SetVertex(2, 1, 1, 1);
    t->GetTriangles().AddTriangle(0, 1, 2);
    t->AddAction()->AddFrame(frame, 100);
    t->SetTexture(texture);
    nxSprite3D near;
    near.SetTemplate(t);
    near.InitSprite(0);
    Look(nxVec3(0, 0, 0));
    Clear();
    near.Draw(&view);
    EXPECT_EQ(z >= 0.01f ? 1u : 0u, driver.fx.size()) << z;
  }
}

TEST_F(SpriteDrawTest, NothingToShowDrawsNothing) {
  Look(nxVec3(0, 0, -4));
  // No action, and an action without frames.
  nxSpriteTemplate* const t = new nxSpriteTemplate();
  world.spriteTemplates.Push(t);
  t->SetTexture(texture);
  nxSprite3D idle;
  idle.SetTemplate(t);
  idle.InitSprite(0);
  idle.SetLightParams(2, 4);
  idle.Draw(&view);
  t->AddAction();
  idle.InitSprite(0);
  idle.Draw(&view);
  EXPECT_EQ(0u, driver.fx.size());
  EXPECT_FALSE(idle.HasVertexColors());

  // A template built in code that names a vertex it lacks: that triangle is passed over, at
  // every level of detail.
  nxSprite3D* const odd = GridSprite(nxVec3(0, 0, 0));
  odd->GetTemplate()->GetTriangles().AddTriangle(0, 5, 99);
  for (const float level : {1.0f, 0.5f}) {
    world.options.EngineLodDetail = level;
    Clear();
    odd->Draw(&view);
    EXPECT_EQ(static_cast<size_t>(level == 1 ? 18 : odd->BuildLodTriangles(8).GetCount()),
              driver.fx.size());
  }
  world.options.EngineLodDetail = 1;

  // No texture in use: the message and the hook, nothing drawn.
  nxFatalErrorFunc saved = FatalErrorHandler;
  static int fatal;
  fatal = 0;
  FatalErrorHandler = [](int, bool) { fatal++; };
  nxSprite3D* const sprite = GridSprite(nxVec3(0, 0, 0));
  sprite->GetTemplate()->SetTexture(static_cast<nxTextureHandle*>(nullptr));
  Clear();
  sprite->Draw(&view);
  EXPECT_EQ(1, fatal);
  EXPECT_TRUE(system.Printed("Error! Trying to draw a sprite with no texture!\n"));
  EXPECT_EQ(0, Count(driver.calls, "StartPolygonFX"));
  // Refused again every frame, but said once: the hook and the message do not repeat.
  const size_t printed = system.printed.size();
  sprite->Draw(&view);
  FatalErrorHandler = saved;
  EXPECT_EQ(1, fatal);
  EXPECT_EQ(printed, system.printed.size());
  EXPECT_EQ(0, Count(driver.calls, "StartPolygonFX"));
}

TEST_F(SpriteDrawTest, LightingOnRequestOnly) {
  nxBoxRoom room =
      MakeBoxRoom(world, nxVec3(-20, -20, -20), nxVec3(20, 20, 20), texture, texture, "room");
  nxStatLight* const light = new nxStatLight(0, 0, 0, 4, 0.5f, 1.5f, 0.25f, false);
  room.sector->AddLight(light);

  nxSpriteTemplate* const t = new nxSpriteTemplate();
  world.spriteTemplates.Push(t);
  t->SetVertexCount(3);
  nxSpriteFrame* const frame = t->AddFrame();
  frame->SetVertex(0, 0, 0, 0);
  frame->SetVertex(1, 10, 0, 0);
  frame->SetVertex(2, 0, 10, 0);
  t->GetTriangles().AddTriangle(0, 2, 1);
  t->AddAction()->AddFrame(frame, 100);
  t->SetTexture(texture);
  nxSprite3D* const sprite = t->NewSprite(0);
  world.sprites.Push(sprite);
  sprite->MoveToSector(room.sector);
  Look(nxVec3(0, 0, -10));

  sprite->SetLightParams(2, 3);
  sprite->Draw(&view);
  EXPECT_EQ(0, sprite->GetMaxLights());
  ASSERT_TRUE(sprite->HasVertexColors());
  // At the centre: twice the colour, clamped at 2. At the radius and beyond: nothing.
  EXPECT_EQ(nxVec3(1.0f, 2.0f, 0.5f), sprite->GetVertexColor(0));
  EXPECT_EQ(nxVec3(0, 0, 0), sprite->GetVertexColor(1));
  EXPECT_EQ(nxVec3(0, 0, 0), sprite->GetVertexColor(2));

  // The next draw keeps the colours, whatever the light does meanwhile.
  light->SetColor(0, 0, 0);
  sprite->Draw(&view);
  EXPECT_EQ(nxVec3(1.0f, 2.0f, 0.5f), sprite->GetVertexColor(0));

  // Between centre and radius the light falls off with distance and incidence.
  // Vertex 0's normal is (-1, -1, 0) / sqrt 2; a light one unit along -x meets it at 45 degrees.
  nxStatLight side(-1, 0, 0, 4, 1, 1, 1, false);
  nxLight* lights[1] = {&side};
  sprite->UpdateLighting(lights, 1);
  const float expected = std::sqrt(0.5f) * (4 - 1) * (2.0f / 4);
  EXPECT_NEAR(expected, sprite->GetVertexColor(0).x, 1e-5f);
}

TEST_F(SpriteDrawTest, ASpriteInTwoSectorsIsDrawnOnceThroughAPortalTwiceThroughAMirror) {
  nxBoxRoom a = MakeBoxRoom(world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, texture, "a");
  nxBoxRoom b = MakeBoxRoom(world, nxVec3(-4, -3, 8), nxVec3(4, 3, 16), texture, texture, "b");
  nxPortal* const portal = new nxPortal;
  portal->SetSector(b.sector);
  a.walls[5]->SetPortal(portal);
  nxSprite3D* const sprite = GridSprite(nxVec3(0, 0, 8));
  sprite->MoveToSector(a.sector);
  sprite->AddToSector(b.sector);
  camera.SetOrigin(nxVec3(0, 0, 2));
  camera.SetSector(a.sector);

  auto draws = [&]() {
    Clear();
    world.Draw(&driver, &camera, &clipper);
    return Count(driver.calls, "StartPolygonFX");
  };
  EXPECT_EQ(1, draws());
  // Standing only beyond the portal, it is drawn there.
  sprite->MoveToSector(b.sector);
  EXPECT_EQ(1, draws());

  // The far wall a mirror instead: the sprite is drawn in the room and again in its image.
  nxPortal* const mirror = new nxPortal;
  mirror->SetSector(a.sector);
  mirror->SetWarp(GetReflection(nxPlane3(0, 0, 1, -8)));
  a.walls[5]->SetPortal(mirror);
  sprite->MoveToSector(a.sector);
  sprite->AddToSector(b.sector);
  sprite->SetMove(0, 0, 5);
  EXPECT_EQ(2, draws());

  // With things switched off no sprite is drawn.
  world.options.DrawThings = false;
  EXPECT_EQ(0, draws());
}

TEST_F(SpriteDrawTest, BoxFacesTellWhetherAWallHidesTheSprite) {
  world.EnableCBuffer(true);
  nxBoxRoom room =
      MakeBoxRoom(world, nxVec3(-20, -20, -20), nxVec3(20, 20, 20), texture, texture, "room");
  // A wall across the view at z = 3, two units wide, its visible side toward the camera.
  nxPolygonSet wall;
  nxPolygon3D* const p = wall.NewPolygon(texture);
  const nxVec3 corners[4] = {nxVec3(-1, -3, 3), nxVec3(-1, 3, 3), nxVec3(1, 3, 3),
                             nxVec3(1, -3, 3)};
  for (const nxVec3& c : corners) p->AddVertexVector(c);
  p->SetTextureSpace(nxMat3(), nxVec3());
  ASSERT_LT(p->GetPlane()->Classify(nxVec3(0, 0, 0)), 0);
  nxPolygonBspTree tree(wall.GetContainer(), kBspMinimizeSplits);

  struct Walk {
    nxPolygonSet* set;
    nxRenderView* view;
    nxPolygon2DStack* stack;
  };
  const struct {
    const char* what;
    nxVec3 position;
    bool visible;
  } rows[] = {
      {"behind the wall", nxVec3(0, 0, 6), false},
      {"in front of the wall", nxVec3(0, 0, 1.5f), true},
      {"beside the wall", nxVec3(4, 0, 6), true},
      {"around the viewer", nxVec3(0, 0, 0), true},
  };
  for (const auto& row : rows) {
    nxSprite3D* const sprite = GridSprite(row.position);
    sprite->MoveToSector(room.sector);
    Look(nxVec3(0, 0, 0));
    world.GetCBuffer()->Initialize();
    std::vector<nxSprite3D*> visible;
    {
      nxSpriteBoxPass pass(room.sector->GetSprites(), &tree, &view);
      nxPolygon2DStack stack(4);
      Walk walk{&wall, &view, &stack};
      tree.Front2Back(
          view.GetOrigin(),
          [](void*, nxSplittablePolygon** polygons, int count, void* data) -> void* {
            Walk* const w = static_cast<Walk*>(data);
            return w->set->DrawWithCBuffer(polygons, count, w->view, w->stack) ? data : nullptr;
          },
          &walk);
      pass.Finish(visible);
      wall.DrawStack(&stack, &view);
    }
    EXPECT_EQ(row.visible ? 1u : 0u, visible.size()) << row.what;
    Clear();
    room.sector->DrawSprites(&view, &visible);
    EXPECT_EQ(row.visible ? 1 : 0, Count(driver.calls, "StartPolygonFX")) << row.what;
    if (!row.visible) {
      EXPECT_EQ(0u, driver.fx.size()) << row.what;
    }
    world.RemoveSprite(sprite);
    // The faces have left the tree: only the wall's node is there.
    EXPECT_EQ(1, tree.GetRoot()->GetCount()) << row.what;
    EXPECT_EQ(nullptr, tree.GetRoot()->GetFront()) << row.what;
    EXPECT_EQ(nullptr, tree.GetRoot()->GetBack()) << row.what;
  }
}

namespace {

// A crate of the sector from lo to hi, faces seen from outside, not yet merged.
nxThing* Crate(nxSector* sector, nxTextureHandle* texture, const nxVec3& lo, const nxVec3& hi) {
  nxThing* const t = new nxThing();
  t->SetSector(sector);
  for (int i = 0; i < 8; i++)
    t->AddVertex(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  const nxVec3 centre = (lo + hi) * 0.5f;
  for (const auto& f : faces) {
    nxPolygon3D* const p = t->NewPolygon(texture);
    for (int k = 0; k < 4; k++) p->AddVertex(f[k]);
    p->SetTextureSpaceVectors(t->Vobj(f[0]), t->Vobj(f[1]), 1);
    if (p->GetPlane()->Classify(centre) < 0) {
      p->Reset();
      for (int k = 3; k >= 0; k--) p->AddVertex(f[k]);
      p->SetTextureSpaceVectors(t->Vobj(f[3]), t->Vobj(f[2]), 1);
    }
  }
  t->SetTransform(nxReversibleTransform());
  t->Transform();
  sector->AddThing(t);
  return t;
}

}  // namespace

TEST_F(SpriteDrawTest, TheStaticTreeWalkDrawsOnlySpritesNotHiddenByItsCrates) {
  nxBoxRoom room =
      MakeBoxRoom(world, nxVec3(-20, -20, -20), nxVec3(20, 20, 20), texture, texture, "room");
  Crate(room.sector, texture, nxVec3(-1, -1, 4), nxVec3(1, 1, 5));
  room.sector->UseStaticTree(1);
  ASSERT_NE(nullptr, room.sector->GetStaticTree());
  camera.SetOrigin(nxVec3(0, 0, 0));
  camera.SetSector(room.sector);
  world.Prepare(&driver);

  const struct {
    const char* what;
    nxVec3 position;
    bool visible;
  } rows[] = {
      {"behind the crate", nxVec3(0, 0, 8), false},
      {"in front of the crate", nxVec3(0, 0, 2.5f), true},
      {"beside the crate", nxVec3(6, 0, 8), true},
      {"around the viewer", nxVec3(0, 0, 0), true},
  };
  for (const auto& row : rows) {
    nxSprite3D* const sprite = GridSprite(row.position, 0.5f);
    sprite->MoveToSector(room.sector);
    auto spriteDraws = [&](bool cbuffer) {
      world.EnableCBuffer(cbuffer);
      Clear();
      world.Draw(&driver, &camera, &clipper);
      return Count(driver.calls, "StartPolygonFX");
    };
    // The z-buffer alone draws every sprite; the walk leaves out the hidden one.
    EXPECT_EQ(1, spriteDraws(false)) << row.what;
    EXPECT_EQ(row.visible ? 1 : 0, spriteDraws(true)) << row.what;
    if (!row.visible) {
      EXPECT_EQ(0u, driver.fx.size()) << row.what;
    }
    world.RemoveSprite(sprite);
  }
}

// Triangles wholly inside a rectangular view skip its clipper: the records are the ones the
// clipper gives, for a sprite reaching out of the frame on two sides (a polygon clipper of the
// same rectangle clips every triangle).
TEST_F(SpriteDrawTest, TrianglesInsideTheViewSkipTheClipperWithTheSameRecords) {
  nxSpriteTemplate* const t = new nxSpriteTemplate();
  world.spriteTemplates.Push(t);
  FillGrid(*t, 12, 1);
  t->SetTexture(texture);
  nxSprite3D* const sprite = t->NewSprite(0);
  world.sprites.Push(sprite);
  sprite->SetMove(nxVec3(0.9f, -0.7f, 0));
  nxPolygon2D outline;
  for (const nxVec2& p : {nxVec2(0, 0), nxVec2(0, 199), nxVec2(319, 199), nxVec2(319, 0)})
    outline.AddVertex(p);
  PolygonClipper polygon(&outline, false, true);
  std::vector<nxDrawRecordFX> drawn[2];
  for (int k = 0; k < 2; k++) {
    Look(nxVec3(0, 0, -2));
    if (k == 1) view.SetClipper(&polygon);
    Clear();
    sprite->Draw(&view);
    drawn[k] = driver.fx;
  }
  ASSERT_EQ(drawn[1].size(), drawn[0].size());
  int cut = 0;
  for (size_t i = 0; i < drawn[0].size(); i++) {
    const nxDrawRecordFX &a = drawn[0][i], &b = drawn[1][i];
    ASSERT_EQ(b.numVertices, a.numVertices) << i;
    cut += a.numVertices != 3;
    for (int j = 0; j < a.numVertices; j++) {
      const nxDrawVertexFX &p = a.vertices[j], &q = b.vertices[j];
      for (const auto& [x, y] : {std::pair(p.sx, q.sx), std::pair(p.sy, q.sy), std::pair(p.u, q.u),
                                 std::pair(p.v, q.v), std::pair(p.invZ, q.invZ)})
        EXPECT_NEAR(y, x, 1e-3f) << "record " << i << " corner " << j;
    }
  }
  EXPECT_GT(cut, 0) << "some triangles cross the frame's edges";
  EXPECT_GT(int(drawn[0].size()) - cut, 100) << "most lie inside";
}
