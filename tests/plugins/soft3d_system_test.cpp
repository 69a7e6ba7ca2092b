// A program on the system driver opens the software driver through the registry, headless,
// and draws frames in its main loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/inputevent.h"
#include "system/os2system.h"
#include "system/system.h"
#include "testkit/scratch.h"

namespace {

// Draws a box and a line of text each frame and stops after two.
class FrameProgram : public nxOS2System {
 public:
  int frames = 0;
  int boxColour = -1;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (driver3D->BeginDraw(kDraw2D) != kOk) return;
    driver2D->Clear(0);
    driver2D->DrawBox(10, 20, 30, 5, boxColour);
    driver2D->SetFontID(4);
    driver2D->Write(2, 40, boxColour, -1, "frame");
    driver3D->FinishDraw();
    driver3D->Print(nullptr);
    if (++frames == 2) SystemShutdownFlag = true;
  }
};

// In a scratch directory of its own, where debug.txt lands.
class Soft3DSystem : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    // The build's registry file, which names the plug-ins it built.
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    SystemConfig = nullptr;
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
  }
  void TearDown() override { SystemShutdownFlag = false; }
};

TEST_F(Soft3DSystem, ProgramDrawsFramesHeadlessThroughTheRegistry) {
  FrameProgram* program = new FrameProgram();
  const char* argv[] = {"program", "-mode", "160x120", "-depth", "32", "-headless", "-mipmap", "2"};
  ASSERT_TRUE(program->Initialize(8, argv, nullptr));
  ASSERT_NE(nullptr, program->driver3D);
  ASSERT_NE(nullptr, program->driver2D);
  ASSERT_TRUE(program->Open("soft3d system test"));
  EXPECT_EQ(160, program->FrameWidth);
  EXPECT_EQ(120, program->FrameHeight);
  EXPECT_EQ(32, program->depth);
  int32_t mipmap = -1;
  program->driver3D->GetRenderState(kRenderMipmap, &mipmap);
  EXPECT_EQ(2, mipmap) << "driver options come from the command line";

  nxTextureManager* textures = nullptr;
  ASSERT_EQ(kOk, program->driver3D->GetTextureManager(&textures));
  textures->FindRGB(0, 255, 0, &program->boxColour);
  program->Loop();
  EXPECT_EQ(2, program->frames);

  uint8_t* pixel = nullptr;
  ASSERT_EQ(kOk, program->driver2D->GetPixelAt(15, 22, &pixel));
  uint32_t value;
  std::memcpy(&value, pixel, 4);
  EXPECT_EQ(0x00FF00u, value);
  ASSERT_EQ(kOk, program->driver2D->GetPixelAt(5, 5, &pixel));
  std::memcpy(&value, pixel, 4);
  EXPECT_EQ(0u, value);

  // A pointer moved by the program comes back through the window callback as a move event.
  while (nxInputEvent* old = program->eventQueue->Get()) delete old;
  program->driver2D->SetMousePosition(80, 60);
  program->driver3D->BeginDraw(kDraw2D);
  program->driver3D->FinishDraw();
  nxInputEvent* event = program->eventQueue->Get();
  ASSERT_NE(nullptr, event);
  EXPECT_EQ(3, event->Type);
  EXPECT_EQ(80, event->x);
  EXPECT_EQ(60, event->y);
  delete event;

  delete program;
}

TEST_F(Soft3DSystem, EightBitsByDefault) {
  FrameProgram* program = new FrameProgram();
  const char* argv[] = {"program", "-mode", "64x48", "-headless"};
  ASSERT_TRUE(program->Initialize(4, argv, nullptr));
  ASSERT_TRUE(program->Open("soft3d system test"));
  EXPECT_EQ(8, program->depth);
  nxPaletteEntry* palette = nullptr;
  EXPECT_EQ(kOk, program->driver2DInfo->GetPalette(&palette));
  EXPECT_NE(nullptr, palette);
  delete program;
}

}  // namespace
