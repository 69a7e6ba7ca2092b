// The sample level loaded from its zip archive and drawn by the software driver headless: the
// hall's walls, and the annex seen through the portal in the hall's split north wall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/camera.h"
#include "engine/globals.h"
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

class LevelProgram : public nxOS2System {
 public:
  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;
  int frames = 0;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (Driver3D->BeginDraw(NX_DRAW_3D | NX_DRAW_2D) != NX_OK) return;
    Driver2D->Clear(0);
    nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
    world->Draw(Driver3D, camera, &clipper);
    Driver3D->FinishDraw();
    Driver3D->Print(nullptr);
    if (++frames == 2) SystemShutdownFlag = true;
  }
};

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(nxDriver2D* g2d, int x, int y) {
  uint8_t* pixel = nullptr;
  if (g2d->GetPixelAt(x, y, &pixel) != NX_OK || !pixel) return {-1, -1, -1};
  uint32_t value;
  memcpy(&value, pixel, 4);
  return {int((value >> 16) & 255), int((value >> 8) & 255), int(value & 255)};
}

using LevelViewTest = LoaderTest;

TEST_F(LevelViewTest, SampleLevelDrawsThroughItsPortal) {
  CopyData("worlds/sample.zip", "sample.zip");
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  SystemConfig = nullptr;
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;

  LevelProgram* const program = new LevelProgram();
  const char* argv[] = {"program", "-mode", "160x120", "-depth", "32", "-headless"};
  ASSERT_TRUE(program->Initialize(6, argv, world->GetConfig()));
  ASSERT_TRUE(program->Open("level view test"));
  world->Initialize(&program->scfiSystem, program->Driver3D, SystemConfig);
  EngineSystem = &sys;  // the messages of the load are checked below
  // Full ambient light, so the textures' own colours reach the frame.
  AmbientRed = AmbientGreen = AmbientBlue = 128;

  ASSERT_TRUE(OpenWorldFile(world, nullptr, "sample.zip"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  EXPECT_TRUE(sys.Printed("Loaded world file:\n")) << sys.Text();
  ASSERT_TRUE(world->Prepare(program->Driver3D));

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
  const int row = FrameHeight - 1 - int(FrameShiftY);
  const int throughPortal = int(-0.5f * FieldOfView / 5 + FrameShiftX);
  const int stone = int(1.0f * FieldOfView / 5 + FrameShiftX);
  const Rgb annex = PixelAt(program->Driver2D, throughPortal, row);
  const Rgb wall = PixelAt(program->Driver2D, stone, row);
  // Wood (the annex) is brown: red well above blue; stone is grey.
  EXPECT_GT(annex.r, annex.b + 20) << annex.r << "," << annex.g << "," << annex.b;
  EXPECT_NEAR(wall.r, wall.b, 8) << wall.r << "," << wall.g << "," << wall.b;
  EXPECT_GT(wall.r, 30);

  delete world;  // before the drivers it holds go
  world = nullptr;
  delete program;
}

}  // namespace
