// A headless program that draws one frame of a world from a camera and then ends its loop: the
// last step of the benchmarks that time a world from its read to the first frame on screen.
#ifndef NX_BENCH_FRAME_PROGRAM_H
#define NX_BENCH_FRAME_PROGRAM_H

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

#endif
