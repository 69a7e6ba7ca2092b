// The things world of data/worlds (crates, templates from the world and the standard library, a
// moveable cart, a fogged cloud, a static tree and a light with a halo) loaded from its level and
// its plain text, and drawn headless by the software driver, with sprites among the crates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/golden_helpers.h"
#include "engine/headless_helpers.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/spritelod.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"

namespace {

class ThingsWorldTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // These tests light the level with an ambient light of their own.
    CopyUnlitLevel("worlds/things.zip", "things.zip");
    CopyData("libs/standard.zip", "standard.zip");
  }
  void TearDown() override {
    delete world;  // before the drivers it holds go
    world = nullptr;
    delete program;
    SystemShutdownFlag = false;
    LoaderTest::TearDown();
  }

  // Starts a headless program at the size and depth, loads the level into the world bound to
  // it and prepares it; the camera stands in the yard's south looking north.
  bool Open(int width, int height, int depth, const char* file = "things.zip") {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    ResetHeadlessRun();
    program = new nxWorldFrameProgram();
    world->options.FieldOfView = 0;  // the frame height, as for a program that starts
    if (!OpenHeadless(program, world, width, height, depth, "things test")) return false;
    world->Bind(&sys);  // the messages of the load are checked
    world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = ambient;
    if (!OpenWorldFile(world, nullptr, file)) return false;
    yard = static_cast<nxSector*>(world->sectors.FindByName("yard"));
    if (!yard) return false;
    testing::internal::CaptureStdout();
    world->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();
    camera.SetSector(yard);
    camera.SetOrigin(nxVec3(0, 0, -5));
    program->world = world;
    program->camera = &camera;
    return true;
  }

  // Draws frames and grabs the last one.
  nxFrameImage Frame(int frames = 1) {
    program->DrawFrames(frames);
    return GrabFrame(program, world->options.FrameWidth, world->options.FrameHeight);
  }

  // The frame pixel (column, row from the top) where a world point appears.
  void Project(const nxVec3& p, const nxVec3& eye, int& x, int& y) const {
    const nxVec3 d = p - eye;
    x = int(std::lround(d.x * world->options.FieldOfView / d.z + world->options.FrameShiftX));
    y = world->options.FrameHeight - 1 -
        int(std::lround(d.y * world->options.FieldOfView / d.z + world->options.FrameShiftY));
  }

  static nxRgb At(const nxFrameImage& image, int x, int y) {
    const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
    return nxRgb{p[0], p[1], p[2]};
  }

  // Full ambient light by default, so the textures' own colours reach the frame.
  int ambient = 128;
  nxWorldFrameProgram* program = nullptr;
  nxSector* yard = nullptr;
  nxCamera camera;
};

TEST_F(ThingsWorldTest, TheLevelBuildsItsThingsAndStaticTree) {
  ASSERT_TRUE(Open(64, 48, 32));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  EXPECT_EQ(world->thingTemplates.Length(), 2);
  EXPECT_EQ(yard->GetNumLights(), 2);
  EXPECT_TRUE(yard->GetLight(1)->CheckFlags(kLightHalo));
  // The crates, the templated box, stand and column went into the static thing; the moveable
  // cart and the fogged cloud stay things of their own.
  nxThing* const merged = yard->GetStaticThing();
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(yard->GetStaticTree(), nullptr);
  EXPECT_EQ(world->FindThing("__static__"), merged);
  for (const char* gone : {"crate1", "crate2", "box", "stand", "column"})
    EXPECT_EQ(yard->FindThing(gone), nullptr) << gone;
  EXPECT_GE(merged->GetNumPolygons(), 3 * 6 + 2 * 5);
  nxThing* const cart = yard->FindThing("cart");
  nxThing* const mist = yard->FindThing("mist");
  ASSERT_NE(cart, nullptr);
  ASSERT_NE(mist, nullptr);
  EXPECT_TRUE(cart->TestFlags(kThingNostatic));
  EXPECT_TRUE(mist->HasFog());
  // Fog makes a thing convex: it has its reference vertex, at its centre.
  ASSERT_GE(mist->GetReferenceVertex(), 0);
  const nxVec3 centre = mist->Vwor(mist->GetReferenceVertex());
  EXPECT_NEAR(centre.x, -1, 1e-5f);
  EXPECT_NEAR(centre.y, -1, 1e-5f);
  EXPECT_NEAR(centre.z, 4.5f, 1e-5f);
}

TEST_F(ThingsWorldTest, TheYardMatchesItsGoldenImagesAndShowsItsCrates) {
  for (const int depth : {32, 8}) {
    ASSERT_TRUE(Open(64, 48, depth)) << sys.Text();
    CheckGolden(Frame(), "loader", "things_" + std::to_string(depth));
    delete world;
    world = new nxWorld();
    world->Clear();
    delete program;
    program = nullptr;
  }
  ASSERT_TRUE(Open(160, 120, 32));
  const nxFrameImage image = Frame();
  const nxVec3 eye = camera.GetOrigin();
  int x, y;
  // The south faces of both crates are wood (brown), the floor beside them green, the cart red.
  for (const float crateX : {-2.0f, 2.0f}) {
    Project(nxVec3(crateX, -1.5f, 0.5f), eye, x, y);
    const nxRgb wood = At(image, x, y);
    EXPECT_GT(wood.r, wood.b + 20) << crateX << ": " << wood.r << "," << wood.g << "," << wood.b;
    EXPECT_GT(wood.r, wood.g) << crateX;
  }
  Project(nxVec3(0, -2, 0.5f), eye, x, y);
  const nxRgb floor = At(image, x, y - 1);
  EXPECT_GT(floor.g, floor.r + 20) << floor.r << "," << floor.g << "," << floor.b;
  Project(nxVec3(1, -1.6f, -1.4f), eye, x, y);
  const nxRgb cart = At(image, x, y);
  EXPECT_GT(cart.r, cart.g + 40) << cart.r << "," << cart.g << "," << cart.b;
}

// The rightmost red column of the row: the right edge of the cart's south face.
int CartRightEdge(const nxFrameImage& image, int row) {
  for (int x = image.width - 1; x >= 0; x--) {
    const uint8_t* p = &image.rgb[(size_t(row) * image.width + x) * 3];
    if (p[0] > p[1] + 60 && p[0] > p[2] + 60) return x;
  }
  return -1;
}

TEST_F(ThingsWorldTest, MovingTheCartShiftsItsPixelsByTheProjectedAmount) {
  ASSERT_TRUE(Open(160, 120, 32));
  nxThing* const cart = yard->FindThing("cart");
  ASSERT_NE(cart, nullptr);
  int x, row;
  Project(nxVec3(1, -1.6f, -1.4f), camera.GetOrigin(), x, row);
  const int before = CartRightEdge(Frame(), row);
  ASSERT_GT(before, 0);
  // Without Transform nothing visible changes.
  cart->Move(-0.5f, 0, 0);
  EXPECT_EQ(CartRightEdge(Frame(), row), before);
  cart->Transform();
  const int after = CartRightEdge(Frame(), row);
  const float expected = -0.5f * world->options.FieldOfView / (-1.4f - camera.GetOrigin().z);
  EXPECT_NEAR(after - before, expected, 1.5f) << before << " -> " << after;
}

TEST_F(ThingsWorldTest, TheStaticTreeDrawsTheSameFrameWithTheCoverageBuffer) {
  ASSERT_TRUE(Open(64, 48, 32));
  const nxFrameImage plain = Frame();
  world->EnableCBuffer(true);
  ExpectSimilar(plain, Frame(), "coverage buffer");
}

// A square sprite of the texture, half as wide as size, facing the camera in the yard.
nxSprite3D* AddSquareSprite(nxWorld* world, nxSector* sector, const char* texture, const nxVec3& at,
                            float size) {
  nxSpriteTemplate* const t = new nxSpriteTemplate();
  world->spriteTemplates.Push(t);
  t->SetVertexCount(4);
  nxSpriteFrame* const frame = t->AddFrame();
  for (int i = 0; i < 4; i++) {
    frame->SetVertex(i, i & 1 ? size : -size, i & 2 ? size : -size, 0);
    frame->SetTexel(i, i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f);
  }
  t->GetTriangles().AddTriangle(0, 2, 3);
  t->GetTriangles().AddTriangle(0, 3, 1);
  t->AddAction()->AddFrame(frame, 100);
  t->ComputeBoundingBox();
  t->SetTexture(world->GetTextures()->FindByName(texture));
  nxSprite3D* const sprite = t->NewSprite(0);
  world->sprites.Push(sprite);
  sprite->SetMove(at);
  sprite->MoveToSector(sector);
  return sprite;
}

TEST_F(ThingsWorldTest, SpritesAmongTheStaticCratesDrawTheSameFrameWithTheCoverageBuffer) {
  ASSERT_TRUE(Open(160, 120, 32));
  ASSERT_NE(nullptr, yard->GetStaticTree());
  // Level with the crates, so that crate2 hides what stands right behind it.
  camera.SetOrigin(nxVec3(0, -1.5f, -5));
  const nxVec3 eye = camera.GetOrigin();
  world->EnableCBuffer(true);
  const nxFrameImage bare = Frame();

  // Behind crate2 on the line from the eye through its south face: nothing of it shows.
  const nxVec3 hiddenAt(2 * 7.5f / 5.5f, -1.5f, 2.5f);
  nxSprite3D* const hidden = AddSquareSprite(world, yard, "floor.bmp", hiddenAt, 0.2f);
  const nxFrameImage withHidden = Frame();
  EXPECT_FALSE(hidden->IsVisibleMark());
  // Where it would show, the crate's pixels stay exactly as they were (the flickering halo
  // elsewhere in the yard changes from frame to frame).
  int x, y;
  Project(hiddenAt, eye, x, y);
  for (int dy = -3; dy <= 3; dy++)
    for (int dx = -3; dx <= 3; dx++) {
      const nxRgb was = At(bare, x + dx, y + dy), is = At(withHidden, x + dx, y + dy);
      EXPECT_TRUE(was.r == is.r && was.g == is.g && was.b == is.b) << dx << "," << dy;
    }
  ExpectSimilar(bare, withHidden, "a hidden sprite");

  // In front of everything: drawn, and where it stands the frame changes.
  const nxVec3 frontAt(-0.8f, -1.5f, -2.5f);
  nxSprite3D* const front = AddSquareSprite(world, yard, "paint.bmp", frontAt, 0.3f);
  const nxFrameImage withBoth = Frame();
  EXPECT_TRUE(front->IsVisibleMark());
  EXPECT_FALSE(hidden->IsVisibleMark());
  Project(frontAt, eye, x, y);
  const nxRgb before = At(bare, x, y), after = At(withBoth, x, y);
  EXPECT_GT(after.r, after.g + 40) << after.r << "," << after.g << "," << after.b;
  EXPECT_FALSE(before.r == after.r && before.g == after.g && before.b == after.b);

  // The frame is the one the z-buffer draws without the coverage-buffer walk.
  world->EnableCBuffer(false);
  ExpectSimilar(Frame(), withBoth, "sprites with the coverage buffer");
}

TEST_F(ThingsWorldTest, AFlaggedLightGetsAHaloThatIsDrawn) {
  // A dim yard, so that the wall behind the light does not saturate.
  ambient = 30;
  ASSERT_TRUE(Open(160, 120, 32));
  nxStatLight* const light = yard->GetLight(1);
  int x, y;
  Project(light->GetCenter(), camera.GetOrigin(), x, y);
  light->SetFlags(kLightHalo, 0);
  const nxRgb without = At(Frame(3), x, y);
  EXPECT_EQ(world->GetHaloCount(), 0);
  light->SetFlags(kLightHalo, kLightHalo);
  const nxRgb with = At(Frame(3), x, y);
  EXPECT_EQ(world->GetHaloCount(), 1);
  const int brighter = with.r + with.g + with.b - (without.r + without.g + without.b);
  EXPECT_GT(brighter, 60) << without.r << "," << without.g << "," << without.b << " -> " << with.r
                          << "," << with.g << "," << with.b;
}

// The lightmaps of the polygons of the sector and of its things that were not read from the
// cache.
int StaleLightmaps(nxSector* sector) {
  int stale = 0;
  auto count = [&stale](nxPolygonSet* set) {
    for (int i = 0; i < set->GetNumPolygons(); i++) {
      nxLightmapShaded* const info = set->GetPolygon(i)->GetLightmapInfo();
      if (info && info->GetLightmap(0) && !info->IsLightmapUpToDate()) stale++;
    }
  };
  count(sector);
  for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing()) count(t);
  return stale;
}

TEST_F(ThingsWorldTest, AReloadWithAValidLightmapCacheRecomputesNothing) {
  ASSERT_TRUE(Open(64, 48, 32));
  EXPECT_TRUE(sys.Printed("Lightmap data in archive is not up to date")) << sys.Text();
  const nxFrameImage first = Frame();
  const std::string written = scratch.Read("things.zip");

  // The next run of the program: nothing is forced any more.
  world->options.ForceRecalc = false;
  sys.printed.clear();
  ASSERT_TRUE(OpenWorldFile(world, nullptr, "things.zip"));
  yard = static_cast<nxSector*>(world->sectors.FindByName("yard"));
  ASSERT_NE(yard, nullptr);
  world->PrepareSectors();
  yard->InitLightmaps(world->options, world);
  EXPECT_EQ(StaleLightmaps(yard), 0);

  world->Prepare(program->driver3D);
  EXPECT_FALSE(sys.Printed("not up to date")) << sys.Text();
  EXPECT_FALSE(sys.Printed("Recalculation of lightmaps forced")) << sys.Text();
  // Nothing was written back, and the cached light looks as computed.
  EXPECT_TRUE(scratch.Read("things.zip") == written);
  camera.SetSector(yard);
  ExpectSimilar(first, Frame(), "cached lightmaps");
}

TEST_F(ThingsWorldTest, TheStaticTreeDrawsFromThePlainText) {
  for (const char* texture : {"stone.bmp", "wood.bmp", "floor.bmp", "paint.bmp"})
    CopyData(std::string("worlds/") + texture, texture);
  CopyData("worlds/things.txt", "things.txt");
  ASSERT_TRUE(Open(64, 48, 32, "things.txt"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  CheckGolden(Frame(), "loader", "things_32");
}

}  // namespace
