// A headless program that draws one frame of a world from a camera and then ends its loop: the
// last step of the benchmarks that time a world from its read to the first frame on screen.
#ifndef NX_BENCH_FRAME_PROGRAM_H
#define NX_BENCH_FRAME_PROGRAM_H

#include <cstdlib>

#include "engine/camera.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"

class FrameProgram : public nxOS2System {
 public:
  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;
  bool drawn = false;
  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (Driver3D->BeginDraw(NX_DRAW_2D | NX_DRAW_3D) == NX_OK) {
      Driver2D->Clear(0);
      nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
      world->Draw(Driver3D, camera, &clipper);
      Driver3D->FinishDraw();
      Driver3D->Print(nullptr);
      drawn = true;
    }
    SystemShutdownFlag = true;
  }
};

// Makes the program and its world (the caller deletes both), starts the system headless with
// the build's registry file in a frame of the given mode ("640x480"), and binds the world to it.
inline bool StartHeadless(const char* mode, const char* title, FrameProgram** program,
                          nxWorld** world) {
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);  // read as the program is made
  *program = new FrameProgram();
  *world = new nxWorld();
  const char* argv[] = {"bench", "-mode", mode, "-depth", "32", "-headless"};
  if (!(*program)->Initialize(6, argv, (*world)->GetConfig()) || !(*program)->Open(title))
    return false;
  (*world)->Initialize(&(*program)->scfiSystem, (*program)->Driver3D, SystemConfig);
  return true;
}

#endif
