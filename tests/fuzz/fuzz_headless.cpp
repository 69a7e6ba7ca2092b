#include "fuzz/fuzz_headless.h"

#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "fuzz/fuzz_loader.h"
#include "fuzz/fuzz_support.h"
#include "geom/clipper.h"
#include "loader/worldfile.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"

namespace nxfuzz {

namespace {

// Two rooms joined by a portal, textured and lit, with a sprite-free start in the first.
const char kWorld[] =
    "WORLD 'fuzz' (\n"
    "  TEXTURES ( TEXTURE 'a.bmp' () TEXTURE 'b.bmp' () )\n"
    "  ROOM 'room' ( DIM (4,3,4) TEXTURE ('a.bmp') FLOOR_TEXTURE ('b.bmp')\n"
    "    PORTAL (POLYGON ('north') SECTOR ('hall')) LIGHT (0,1,0:6,1,0.8,0.6,0) )\n"
    "  ROOM 'hall' ( MOVE (MATRIX (1) V (0,0,4)) DIM (4,3,4) TEXTURE ('b.bmp')\n"
    "    LIGHT (0,1,0:6,0.6,0.8,1,0) )\n"
    "  START ('room',0,0,-1) )\n";

// Draws the world from the camera, one frame per call of DrawOnce.
class FrameProgram final : public nxOS2System {
 public:
  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    SystemShutdownFlag = true;
    if (driver3D->BeginDraw(kDraw2D | kDraw3D) != kOk) return;
    driver2D->Clear(0);
    nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
    world->Draw(driver3D, camera, &clipper);
    driver3D->FinishDraw();
    driver3D->Print(nullptr);
  }
  void DrawOnce() {
    SystemShutdownFlag = false;
    Loop();
    SystemShutdownFlag = false;
  }
};

FrameProgram* program = nullptr;
nxWorld* world = nullptr;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz bench: %s\n", what);
  std::abort();
}

}  // namespace

void KeepPluginsLoaded() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const char* name :
       {"nxsoft3d.so", "nxsoundnull.so", "nxnetdrivernull.so", "nxnetmanagernull.so"})
    dlopen((std::string(NX_BIN_DIR "/") + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void PrepareHeadless() {
  if (program) return;
  KeepPluginsLoaded();
  PrepareLoader();
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  setenv("NX_HEADLESS", "1", 1);
  SystemConfig = nullptr;
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  if (!WriteScratchFile("bench.txt", reinterpret_cast<const uint8_t*>(kWorld), sizeof kWorld - 1))
    Fail("cannot write the world");
  world = new nxWorld();
  program = new FrameProgram();
  const char* argv[] = {"fuzz", "-mode", "64x48", "-depth", "32", "-headless"};
  if (!program->Initialize(6, argv, world->GetConfig()) || !program->Open("fuzz"))
    Fail("cannot start the headless program");
  world->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
  world->Clear();
  if (!OpenWorldFile(world, nullptr, "bench.txt")) Fail("cannot read the world");
  world->EnableLightingCache(false);
  world->Prepare(program->driver3D);
  program->world = world;
}

nxWorld* HeadlessWorld() { return world; }

nxDriver3D* HeadlessDriver() { return program ? program->driver3D : nullptr; }

nxSystemInterface* HeadlessSystem() { return program ? &program->scfiSystem : nullptr; }

nxOS2System* HeadlessProgram() { return program; }

void PlaceAtStart(nxCamera* camera) {
  camera->SetSector(static_cast<nxSector*>(world->sectors.FindByName(world->GetStartSector())));
  camera->SetOrigin(nxVec3(world->startX, world->startY, world->startZ));
}

void DrawFrame(nxCamera* camera, nxWorld* other) {
  program->camera = camera;
  if (other) program->world = other;
  program->DrawOnce();
  program->camera = nullptr;
  program->world = world;
}

}  // namespace nxfuzz

// A program lowers itself to idle priority when it starts, so that the rest of the machine stays
// responsive. A fuzz program runs at the priority it was started with instead: at idle, a
// fuzzing run of the targets that start a program got a few inputs a second whenever other work
// kept the machine busy. Every change of priority in the process succeeds without one.
extern "C" int setpriority(__priority_which_t, id_t, int) noexcept { return 0; }
