// A world drawn by a headless program on the software driver, found through the build's
// registry file, and a test fixture to run it in a scratch directory. Header-only, so that
// tests of other folders may use it without building this folder's helpers.
#ifndef NX_TESTS_ENGINE_HEADLESS_HELPERS_H
#define NX_TESTS_ENGINE_HEADLESS_HELPERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"
#include "testkit/scratch.h"

struct nxRgb {
  int r, g, b;
};

// The colour of a 32-bit frame's pixel at column x, row y counted from the top; -1s when the
// driver has no such pixel.
inline nxRgb ReadPixel(nxDriver2D* g2d, int x, int y) {
  uint8_t* pixel = nullptr;
  if (g2d->GetPixelAt(x, y, &pixel) != kOk || !pixel) return nxRgb{-1, -1, -1};
  uint32_t value;
  std::memcpy(&value, pixel, 4);
  return nxRgb{int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)};
}

// The process-wide state a program starts from: the build's registry file, no configuration
// yet, and no request to stop.
inline void ResetHeadlessRun() {
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  SystemConfig = nullptr;
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
}

// Starts the program headless at the frame size and depth and binds the world to it.
inline bool OpenHeadless(nxOS2System* program, nxWorld* world, int width, int height, int depth,
                         const char* title) {
  const std::string mode = std::to_string(width) + "x" + std::to_string(height);
  const std::string bits = std::to_string(depth);
  const char* argv[] = {"program", "-mode", mode.c_str(), "-depth", bits.c_str(), "-headless"};
  if (!program->Initialize(6, argv, world->GetConfig()) || !program->Open(title)) return false;
  world->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
  return true;
}

// Draws the world from the camera over the whole frame and stops after lastFrame frames (or at
// once when a frame cannot be begun).
class nxWorldFrameProgram : public nxOS2System {
 public:
  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;
  int frames = 0;
  int lastFrame = 1;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (driver3D->BeginDraw(kDraw2D | kDraw3D) != kOk) {
      SystemShutdownFlag = true;
      return;
    }
    driver2D->Clear(0);
    nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
    world->Draw(driver3D, camera, &clipper);
    driver3D->FinishDraw();
    driver3D->Print(nullptr);
    FrameDrawn();
    if (++frames == lastFrame) SystemShutdownFlag = true;
  }

  // Called after each frame is shown, while its pixels are still there.
  virtual void FrameDrawn() {}

  // Draws count frames of the world from the camera, counting from the first again.
  void DrawFrames(int count = 1) {
    frames = 0;
    lastFrame = count;
    SystemShutdownFlag = false;
    Loop();
  }

  nxRgb At(int x, int y) { return ReadPixel(driver2D, x, y); }
};

// Each test runs in a scratch directory of its own (debug.txt and lightmap caches land there)
// with the program state reset.
class nxScratchDirTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");  // saved first, restored after the test
    ResetHeadlessRun();
  }
  void TearDown() override { SystemShutdownFlag = false; }
};

#endif
