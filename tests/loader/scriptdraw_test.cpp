// Scripts seen on real pixels: a dynamic light that a script dims darkens the wall it lights,
// drawn headless by the software driver.
#include <gtest/gtest.h>

#include <memory>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/golden_helpers.h"
#include "engine/headless_helpers.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/script.h"
#include "loader/worldfile.h"

namespace {

// Draws a white room headless and measures it through Brightness(), which renders first and then
// reads the frame back. The test itself makes the program and the runner, so both are still empty
// after SetUp.
class ScriptDrawTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    scratch.Write("white.bmp", MakeBmp(16, 16, 255, 255, 255));
  }
  void TearDown() override {
    // The order counts: the runner refers to the world, and the world holds the program's drivers,
    // so each goes before what it depends on.
    runner.reset();
    delete world;  // before the drivers it holds go
    world = nullptr;
    delete program;
    SystemShutdownFlag = false;
    LoaderTest::TearDown();
  }

  // Mean brightness of the frame's middle, where the north wall is.
  int Brightness() {
    program->DrawFrames();
    const nxFrameImage image =
        GrabFrame(program, world->options.FrameWidth, world->options.FrameHeight);
    int sum = 0, n = 0;
    for (int y = world->options.FrameHeight / 4; y < 3 * world->options.FrameHeight / 4; y++)
      for (int x = world->options.FrameWidth / 4; x < 3 * world->options.FrameWidth / 4; x++) {
        // Three bytes per pixel, added up without weights, so the mean lies between 0 and 765. At
        // 64 by 48 the loops cover x 16 to 47 and y 12 to 35, which is 768 pixels.
        const uint8_t* const p = &image.rgb[(size_t(y) * image.width + x) * 3];
        sum += p[0] + p[1] + p[2];
        n++;
      }
    return n ? sum / n : 0;
  }

  std::unique_ptr<nxScriptRunner> runner;
  nxWorldFrameProgram* program = nullptr;
  nxCamera camera;
};

TEST_F(ScriptDrawTest, ADimmedDynamicLightDarkensTheWall) {
  env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
  ResetHeadlessRun();
  program = new nxWorldFrameProgram();
  world->options.FieldOfView = 0;
  ASSERT_TRUE(OpenHeadless(program, world, 64, 48, 32, "script draw test"));
  world->Bind(&sys);
  // Set before the world is read, because a new sector takes the ambient light of its world at
  // that time.
  world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = 10;
  runner.reset(new nxScriptRunner(world, &camera));
  scratch.Write("w.txt",
                "WORLD 'w' ( TEXTURES ( TEXTURE 'white.bmp' () )\n"
                "  SCRIPT 'dark' (prim: dim 0,0,0)\n"
                "  ROOM 'room' ( DIM (8,4,8) TEXTURE ('white.bmp') ) )");
  ASSERT_TRUE(OpenWorldFile(world, runner.get(), "w.txt"));
  ASSERT_EQ(fatalCalls, 0) << sys.Text();
  nxSector* const room = static_cast<nxSector*>(world->sectors.FindByName("room"));
  ASSERT_NE(room, nullptr);
  world->EnableLightingCache(false);
  // Keeps what Prepare writes to standard output out of the test log; the captured text is
  // dropped.
  testing::internal::CaptureStdout();
  world->Prepare(program->driver3D);
  testing::internal::GetCapturedStdout();
  camera.SetSector(room);
  camera.SetOrigin(nxVec3(0, 0, -3));
  program->world = world;
  program->camera = &camera;

  const int unlit = Brightness();
  nxDynLight* const light = new nxDynLight(0, 0, 2.5f, 6, 1, 1, 1);
  world->AddDynLight(light);
  light->Move(room, 0, 0, 2.5f);
  light->Setup(world);
  const int lit = Brightness();
  EXPECT_GT(lit, unlit + 30);

  FindScript(runner.get(), "dark")->RunOn(light);
  runner->StepRunningScripts();
  EXPECT_EQ(0, runner->GetNumRunning());
  EXPECT_EQ(0, light->GetRed());
  const int dimmed = Brightness();
  EXPECT_LT(dimmed, lit - 30);
  // A light dimmed to 0,0,0 must leave the ambient light alone. On a scale that adds three
  // channels, 3 is 1 per channel, while the 30 asked for above is 10 per channel.
  EXPECT_NEAR(dimmed, unlit, 3);
}

}  // namespace
