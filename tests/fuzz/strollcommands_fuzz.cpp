// Fuzz target: the walk demo's commands. The bytes are a command script that strollview runs
// as its -exec script, one line a frame, headless on the software driver: every command of its
// own and every general one, with whatever arguments, while the walker moves between them
// (walking, turning, jumping, faceeast and coordset put the camera anywhere in the world,
// missiles fly and bots roam). Each input starts the program anew on a small world of two rooms
// with the standard library's sprites, so that what one script leaves behind does not reach
// the next, and the program is cleaned up as its main does after the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "apps/strollview/strollview.h"
#include "apps/strollview/walker.h"
#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_loader.h"
#include "fuzz/fuzz_support.h"
#include "system/system.h"
#include "util/cfgfile.h"

namespace {

// Two rooms, a portal, fog, things (one with a curve, one of a dozen corners) and a sprite.
const char kWorld[] =
    "WORLD 'fuzz' (\n"
    "  LIBRARY 'standard' ('standard.zip')\n"
    "  TEXTURES ( TEXTURE 'a.bmp' () TEXTURE 'b.bmp' () )\n"
    "  THING 'plaque' ( TEXNR ('b.bmp')\n"
    "    VERTEX (-0.5,0.5,0.01) VERTEX (0.5,0.5,0.01) VERTEX (0.5,-0.5,0.01)\n"
    "    VERTEX (-0.5,-0.5,0.01) POLYGON 'face' (VERTICES (0,1,2,3))\n"
    "    CURVECENTER (0,0,0) CURVESCALE (40)\n"
    "    CURVECONTROL (-0.4,-0.4,0:0,1) CURVECONTROL (0,-0.4,-0.2:0.5,1)\n"
    "    CURVECONTROL (0.4,-0.4,0:1,1) CURVECONTROL (-0.4,0,-0.2:0,0.5)\n"
    "    CURVECONTROL (0,0,-0.4:0.5,0.5) CURVECONTROL (0.4,0,-0.2:1,0.5)\n"
    "    CURVECONTROL (-0.4,0.4,0:0,0) CURVECONTROL (0,0.4,-0.2:0.5,0)\n"
    "    CURVECONTROL (0.4,0.4,0:1,0) BEZIER 'bez' (VERTICES (0,1,2,3,4,5,6,7,8)) )\n"
    "  THING 'pillar' ( TEXNR ('a.bmp')\n"
    "    VERTEX (0.3,0,0) VERTEX (0.15,0,0.26) VERTEX (-0.15,0,0.26)\n"
    "    VERTEX (-0.3,0,0) VERTEX (-0.15,0,-0.26) VERTEX (0.15,0,-0.26)\n"
    "    VERTEX (0.3,1.2,0) VERTEX (0.15,1.2,0.26) VERTEX (-0.15,1.2,0.26)\n"
    "    VERTEX (-0.3,1.2,0) VERTEX (-0.15,1.2,-0.26) VERTEX (0.15,1.2,-0.26)\n"
    "    POLYGON 'top' (VERTICES (11,10,9,8,7,6)) POLYGON 'bottom' (VERTICES (0,1,2,3,4,5))\n"
    "    POLYGON 's0' (VERTICES (0,1,7,6)) POLYGON 's1' (VERTICES (1,2,8,7))\n"
    "    POLYGON 's2' (VERTICES (2,3,9,8)) POLYGON 's3' (VERTICES (3,4,10,9))\n"
    "    POLYGON 's4' (VERTICES (4,5,11,10)) POLYGON 's5' (VERTICES (5,0,6,11)) )\n"
    "  SPRITE 'flame' ( TEXNR ('a.bmp')\n"
    "    FRAME 'f1' (V (0,0.15,0:0.5,0) V (0,-0.15,0:0.5,0.99) V (0.07,0,0:0,0.5)\n"
    "      V (0,0,0.07:0.99,0.5) V (-0.07,0,0:0.5,0.5) V (0,0,-0.07:0.25,0.75))\n"
    "    FRAME 'f2' (V (0,0.19,0:0.5,0) V (0,-0.19,0:0.5,0.99) V (0.053,0,0.029:0,0.5)\n"
    "      V (-0.029,0,0.053:0.99,0.5) V (-0.053,0,-0.029:0.5,0.5) V (0.029,0,-0.053:0.25,0.75))\n"
    "    ACTION 'flicker' (F ('f1',110) F ('f2',110))\n"
    "    TRIANGLE (0,2,3) TRIANGLE (0,3,4) TRIANGLE (0,4,5) TRIANGLE (0,5,2)\n"
    "    TRIANGLE (1,3,2) TRIANGLE (1,4,3) TRIANGLE (1,5,4) TRIANGLE (1,2,5) )\n"
    "  ROOM 'room' ( DIM (4,3,4) TEXTURE ('a.bmp') FLOOR_TEXTURE ('b.bmp')\n"
    "    PORTAL (POLYGON ('north') SECTOR ('hall')) LIGHT (0,1,0:6,1,0.8,0.6,0)\n"
    "    FOG (0.5,0.5,0.6,0.05)\n"
    "    THING 'plaque1' (TEMPLATE ('plaque') MOVE (V (1,1.5,1.9)))\n"
    "    THING 'pillar1' (TEMPLATE ('pillar') MOVE (V (1.2,0,-0.5)))\n"
    "    SPRITE 'flame1' (TEMPLATE ('flame','flicker') MOVE (V (-1,0.5,1))) )\n"
    "  ROOM 'hall' ( MOVE (MATRIX (1) V (0,0,4)) DIM (4,3,4) TEXTURE ('b.bmp')\n"
    "    LIGHT (0,1,0:6,0.6,0.8,1,0) )\n"
    "  START ('room',0,0,-1) )\n";

// The program's settings as shipped, but for the sound, which goes nowhere, and the depth: in
// true colour no palette is made at each start (the 8-bit frame has a target of its own).
const char kConfig[] =
    "[VideoDriver]\nDRIVER=nubrix.graphics3d.software\nDEPTH=32\n"
    "[Sound]\nSoundRender=nubrix.sound.render.null\n"
    "[World]\nAMBIENT_WHITE=40\n[TextureMapper]\nLIGHTMAP_SIZE=16\n"
    "[Strollview]\nFPS=no\nSTATS=no\nCOLLDET=yes\n"
    "[CD]\nJUMPSPEED=0.08\nWALKACCELERATE=0.007\nWALKMAXSPEED=0.1\nWALKBRAKE=0.014\n"
    "ROTATEACCELERATE=0.005\nROTATEMAXSPEED=0.03\nROTATEBRAKE=0.015\nLOOKACCELERATE=0.028\n"
    "BODYHEIGHT=1.4\nBODYWIDTH=0.5\nBODYDEPTH=0.5\nEYEOFFSET=-0.7\nLEGSWIDTH=0.4\nLEGSDEPTH=0.4\n";

// A script may run itself again (exec script) and never end: the run is one frame a line,
// each line about twice at most, and never more than kMaxFrames frames.
const int kMaxFrames = 1200;

int FrameLimit(const uint8_t* data, size_t size) {
  int lines = 1;
  for (size_t i = 0; i < size; i++)
    if (data[i] == '\n' || data[i] == '\r') lines++;
  return lines < kMaxFrames / 2 - 16 ? 2 * lines + 32 : kMaxFrames;
}

void Put(const char* name, const char* text) {
  if (!nxfuzz::WriteScratchFile(name, reinterpret_cast<const uint8_t*>(text), std::strlen(text))) {
    std::fprintf(stderr, "cannot write %s into the scratch directory\n", name);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool prepared = false;
  if (!prepared) {
    prepared = true;
    nxfuzz::KeepPluginsLoaded();
    nxfuzz::PrepareLoader();
    setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
    setenv("NX_HEADLESS", "1", 1);
    Put("bench.world", kWorld);
    Put("nubrx.cfg", kConfig);
  }
  if (!nxfuzz::WriteScratchFile("script", data, size)) return 0;
  // Files a script makes (saved coordinates, a screenshot) are gone for the next.
  nxfuzz::RemoveScratchFile("coord");
  Put("autoexec.cfg", "");

  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  std::unique_ptr<Strollview> app(new Strollview());
  strollviewApp = app.get();
  const std::unique_ptr<nxConfigFile> config(new nxConfigFile("nubrx.cfg", ';'));
  SystemConfig = config.get();
  app->Configure(SystemConfig);
  app->refuseUnendingRun = true;
  const char* argv[] = {"strollview", "-nofps", "-mode", "64x48", "-exec", "script", "bench.world"};
  if (app->Start(7, argv)) {
    const int limit = FrameLimit(data, size);
    for (int frame = 0; frame < limit && !SystemShutdownFlag && app->commandRunner.ScriptFile;
         frame++)
      app->NextFrame(nxWalker::kStepMs, SystemGetTime());
  }
  Strollview::EndRun(std::move(app));
  SystemShutdownFlag = false;
  nxfuzz::RemoveScratchFile("script");
  return 0;
}
