// A program on the system driver opens the software driver through the registry, headless,
// and draws frames in its main loop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/texturemanager.h"
#include "system/inputevent.h"
#include "system/os2system.h"
#include "system/system.h"

namespace {

// Draws a box and a line of text each frame and stops after two.
class FrameProgram : public nxOS2System {
public:
  int frames = 0;
  int boxColour = -1;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (Driver3D->BeginDraw(NX_DRAW_2D) != NX_OK) return;
    Driver2D->Clear(0);
    Driver2D->DrawBox(10, 20, 30, 5, boxColour);
    Driver2D->SetFontID(4);
    Driver2D->Write(2, 40, boxColour, -1, "frame");
    Driver3D->FinishDraw();
    Driver3D->Print(nullptr);
    if (++frames == 2) SystemShutdownFlag = true;
  }
};

class Soft3DSystem : public ::testing::Test {
protected:
  void SetUp() override {
    char buffer[4096];
    oldDir_ = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
    char pattern[] = "/tmp/nxsoft3d.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    ASSERT_EQ(0, chdir(dir_.c_str()));  // debug.txt lands here
    // The build's registry file, which names the plug-ins it built.
    const char* registry = std::getenv("NX_COM");
    hadRegistry_ = registry != nullptr;
    oldRegistry_ = registry ? registry : "";
    setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
    SystemConfig = nullptr;
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    SystemLastFrameTime = -1;
  }
  void TearDown() override {
    SystemShutdownFlag = false;
    if (hadRegistry_) setenv("NX_COM", oldRegistry_.c_str(), 1);
    else unsetenv("NX_COM");
    if (chdir(oldDir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldDir_;
    const std::string remove = "rm -rf '" + dir_ + "'";
    if (std::system(remove.c_str()) != 0) ADD_FAILURE() << remove;
  }

  std::string dir_, oldDir_, oldRegistry_;
  bool hadRegistry_ = false;
};

TEST_F(Soft3DSystem, ProgramDrawsFramesHeadlessThroughTheRegistry) {
  FrameProgram* program = new FrameProgram();
  const char* argv[] = {"program", "-mode", "160x120", "-depth", "32", "-headless", "-mipmap", "2"};
  ASSERT_TRUE(program->Initialize(8, argv, nullptr));
  ASSERT_NE(nullptr, program->Driver3D);
  ASSERT_NE(nullptr, program->Driver2D);
  ASSERT_TRUE(program->Open("soft3d system test"));
  EXPECT_EQ(160, program->FrameWidth);
  EXPECT_EQ(120, program->FrameHeight);
  EXPECT_EQ(32, program->Depth);
  int32_t mipmap = -1;
  program->Driver3D->GetRenderState(NX_RENDER_MIPMAP, &mipmap);
  EXPECT_EQ(2, mipmap) << "driver options come from the command line";

  nxTextureManager* textures = nullptr;
  ASSERT_EQ(NX_OK, program->Driver3D->GetTextureManager(&textures));
  textures->FindRGB(0, 255, 0, &program->boxColour);
  program->Loop();
  EXPECT_EQ(2, program->frames);

  uint8_t* pixel = nullptr;
  ASSERT_EQ(NX_OK, program->Driver2D->GetPixelAt(15, 22, &pixel));
  uint32_t value;
  std::memcpy(&value, pixel, 4);
  EXPECT_EQ(0x00FF00u, value);
  ASSERT_EQ(NX_OK, program->Driver2D->GetPixelAt(5, 5, &pixel));
  std::memcpy(&value, pixel, 4);
  EXPECT_EQ(0u, value);

  // A pointer moved by the program comes back through the window callback as a move event.
  while (nxInputEvent* old = program->EventQueue->Get()) delete old;
  program->Driver2D->SetMousePosition(80, 60);
  program->Driver3D->BeginDraw(NX_DRAW_2D);
  program->Driver3D->FinishDraw();
  nxInputEvent* event = program->EventQueue->Get();
  ASSERT_NE(nullptr, event);
  EXPECT_EQ(3, event->Type);
  EXPECT_EQ(80, event->X);
  EXPECT_EQ(60, event->Y);
  delete event;

  delete program;
}

TEST_F(Soft3DSystem, EightBitsByDefault) {
  FrameProgram* program = new FrameProgram();
  const char* argv[] = {"program", "-mode", "64x48", "-headless"};
  ASSERT_TRUE(program->Initialize(4, argv, nullptr));
  ASSERT_TRUE(program->Open("soft3d system test"));
  EXPECT_EQ(8, program->Depth);
  nxPaletteEntry* palette = nullptr;
  EXPECT_EQ(NX_OK, program->Driver2DInfo->GetPalette(&palette));
  EXPECT_NE(nullptr, palette);
  delete program;
}

}  // namespace
