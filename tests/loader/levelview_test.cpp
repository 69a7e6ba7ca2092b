// The sample level loaded from its zip archive and drawn by the software driver headless: the
// hall's walls, and the annex seen through the portal in the hall's split north wall.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"

namespace {

using LevelViewTest = LoaderTest;

TEST_F(LevelViewTest, SampleLevelDrawsThroughItsPortal) {
  CopyData("worlds/sample.zip", "sample.zip");
  // The headless start points NX_COM at the build's registry; the guard puts it back after.
  env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
  ResetHeadlessRun();

  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  program->lastFrame = 2;
  ASSERT_TRUE(OpenHeadless(program, world, 160, 120, 32, "level view test"));
  world->Bind(&sys);  // the messages of the load are checked below
  // Full ambient light, so the textures' own colours reach the frame.
  world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = 128;

  ASSERT_TRUE(OpenWorldFile(world, nullptr, "sample.zip"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  EXPECT_TRUE(sys.Printed("Loaded world file:\n")) << sys.Text();
  ASSERT_TRUE(world->Prepare(program->driver3D));

  nxSector* const hall = static_cast<nxSector*>(world->sectors.FindByName("hall"));
  ASSERT_NE(hall, nullptr);
  nxCamera camera;
  camera.SetSector(hall);
  camera.SetOrigin(nxVec3(0, 0, -2));
  program->world = world;
  program->camera = &camera;
  program->Loop();
  EXPECT_EQ(program->frames, 2);

  // The north wall is 5 units ahead: the portal piece spans x -1 .. 0, the stone piece 0 .. 2.
  const int row = world->options.FrameHeight - 1 - int(world->options.FrameShiftY);
  const int throughPortal =
      int(-0.5f * world->options.FieldOfView / 5 + world->options.FrameShiftX);
  const int stone = int(1.0f * world->options.FieldOfView / 5 + world->options.FrameShiftX);
  const nxRgb annex = program->At(throughPortal, row);
  const nxRgb wall = program->At(stone, row);
  // Wood (the annex) is brown: red well above blue; stone is grey.
  EXPECT_GT(annex.r, annex.b + 20) << annex.r << "," << annex.g << "," << annex.b;
  EXPECT_NEAR(wall.r, wall.b, 8) << wall.r << "," << wall.g << "," << wall.b;
  EXPECT_GT(wall.r, 30);
  // Drawing off-screen never loads the window system's libraries.
  EXPECT_EQ(dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);

  delete world;  // before the drivers it holds go
  world = nullptr;
  delete program;
}

}  // namespace
