// Reading a world of many rooms joined by portals, and the time from the start of the read to
// the first frame drawn headless. The worlds (a line of rooms, each joined to the next through
// its north and south walls) are written once to a temporary folder and removed at the end; the
// software driver is opened once, headless, through the build's registry file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "loader/worldfile.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"

namespace {

std::string Bmp() {
  const int size = 16, rowSize = size * 3;
  std::string data(54 + rowSize * size, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) data[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  data[0] = 'B';
  data[1] = 'M';
  put32(2, uint32_t(data.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, size);
  put32(22, size);
  data[26] = 1;
  data[28] = 24;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const char v = ((x / 4 + y / 4) & 1) ? char(160) : char(96);
      for (int c = 0; c < 3; c++) data[54 + y * rowSize + x * 3 + c] = v;
    }
  return data;
}

std::string WorldText(int rooms) {
  std::string text = "WORLD 'rooms' (\n  TEXTURES (TEXTURE 'stone.bmp' ())\n  START ('r0',0,0,0)\n";
  for (int i = 0; i < rooms; i++) {
    text += "  ROOM 'r" + std::to_string(i) + "' (\n    MOVE (MATRIX (IDENTITY) V (0,0," +
            std::to_string(6 * i) + "))\n    DIM (4,2,6)\n    TEXTURE ('stone.bmp')\n";
    if (i + 1 < rooms)
      text += "    PORTAL (POLYGON ('north') SECTOR ('r" + std::to_string(i + 1) + "'))\n";
    if (i > 0) text += "    PORTAL (POLYGON ('south') SECTOR ('r" + std::to_string(i - 1) + "'))\n";
    text += "  )\n";
  }
  return text + ")\n";
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* const f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

// Draws one frame of the world from its first room.
class FrameProgram : public nxOS2System {
 public:
  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;
  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (Driver3D->BeginDraw(NX_DRAW_2D | NX_DRAW_3D) == NX_OK) {
      Driver2D->Clear(0);
      nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
      world->Draw(Driver3D, camera, &clipper);
      Driver3D->FinishDraw();
      Driver3D->Print(nullptr);
    }
    SystemShutdownFlag = true;
  }
};

struct Bench {
  std::string dir;
  FrameProgram* program = nullptr;
  nxWorld* world = nullptr;
  bool ok = false;

  Bench() {
    char pattern[] = "/tmp/nxworldbench.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    if (chdir(dir.c_str()) != 0 || !WriteFile("stone.bmp", Bmp())) return;
    for (const int rooms : {30, 300, 3000, 30000})
      if (!WriteFile(Name(rooms), WorldText(rooms))) return;
    setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
    program = new FrameProgram();
    world = new nxWorld();
    const char* argv[] = {"bench", "-mode", "320x240", "-depth", "32", "-headless"};
    if (!program->Initialize(6, argv, world->GetConfig()) || !program->Open("world bench")) return;
    world->Initialize(&program->scfiSystem, program->Driver3D, SystemConfig);
    world->EnableLightingCache(false);  // every run lights the world anew
    ok = true;
  }
  ~Bench() {
    delete world;
    delete program;
    if (!dir.empty()) {
      for (const int rooms : {30, 300, 3000, 30000}) unlink(Name(rooms).c_str());
      unlink("stone.bmp");
      unlink("debug.txt");
      unlink("precalc.zip");
      if (chdir("/") == 0) rmdir(dir.c_str());
    }
  }
  static std::string Name(int rooms) { return "rooms" + std::to_string(rooms) + ".txt"; }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

// The read alone.
void ReadWorld(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) return state.SkipWithError("no headless software driver");
  const std::string name = Bench::Name(int(state.range(0)));
  for (auto _ : state)
    if (!OpenWorldFile(b.world, nullptr, name.c_str())) return state.SkipWithError("read failed");
  state.counters["sectors"] = b.world->sectors.Length();
}

// From the start of the read to the first frame: read, prepare (textures, sectors, lighting) and
// draw once from the first room.
void FirstFrame(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) return state.SkipWithError("no headless software driver");
  const std::string name = Bench::Name(int(state.range(0)));
  for (auto _ : state) {
    if (!OpenWorldFile(b.world, nullptr, name.c_str())) return state.SkipWithError("read failed");
    b.world->Prepare(b.program->Driver3D);
    nxCamera camera;
    camera.SetSector(static_cast<nxSector*>(b.world->sectors.GetObject(0)));
    // Facing the first room's closed south wall: the line of portals the other way would take
    // one nested sector draw per room.
    camera.RotateThis(nxVec3(0, 1, 0), 3.14159265f);
    b.program->world = b.world;
    b.program->camera = &camera;
    SystemShutdownFlag = false;
    b.program->Loop();
  }
}

}  // namespace

BENCHMARK(ReadWorld)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrame)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
