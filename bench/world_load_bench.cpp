// Reading a world of many rooms joined by portals, and the time from the start of the read to
// the first frame drawn headless. The worlds (a line of rooms, each joined to the next through
// its north and south walls) are written once to a temporary folder and removed at the end; the
// software driver is opened once, headless, through the build's registry file.
//
// ReadPolygons and ShineLights give the growth of two costs at n, 2n and 4n of their work, each
// with its time per unit (per polygon read, per light shone), which should stay flat: a world
// file of n polygons read, and the lighting pass of a world of 64 rooms with n lights, each
// light in a room of its own kind (same reach, same walls), so that every light has the same work.
//
// ReadWorld and FirstFrame work in this process, a world read after the one before it (which is
// deleted outside the timing).
// StartToFirstFrame runs a new process for each world, as a user starts a program on it: from
// the program's start (loading it, the plug-in and their libraries) through the read, the
// lighting and one frame. Run with --benchmark_repetitions=1 --benchmark_min_time=0.0001 for
// the figures of a first read into fresh memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "engine/headless_helpers.h"
#include "loader/worldfile.h"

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

// The line of rooms with lights spread over them round the line: light j in room j % rooms, a
// little apart from the lights before it there.
std::string LitWorldText(const int rooms, const int lights) {
  std::string text = WorldText(rooms);
  text.resize(text.size() - 2);  // the world's closing parenthesis and line end
  std::string out;
  size_t at = 0;
  for (int i = 0; i < rooms; i++) {
    // Each room's statements end with "  )\n"; its lights go before that.
    const size_t end = text.find("\n  )\n", at);
    if (end == std::string::npos) break;
    out += text.substr(at, end + 1 - at);
    for (int j = i; j < lights; j += rooms) {
      const double x = -1.5 + 0.25 * ((j / rooms) % 12),
                   z = 6.0 * i - 2.0 + 0.5 * ((j / rooms) / 12);
      char light[128];
      std::snprintf(light, sizeof(light), "    LIGHT (%.2f,1,%.2f:3,1,1,1,0)\n", x, z);
      out += light;
    }
    out += "  )\n";
    at = end + 5;
  }
  return out + text.substr(at) + ")\n";
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* const f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

struct Bench {
  std::string dir;
  nxWorldFrameProgram* program = nullptr;
  nxWorld* world = nullptr;
  bool ok = false;

  Bench() {
    char pattern[] = "/tmp/nxworldbench.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    if (chdir(dir.c_str()) != 0 || !WriteFile("stone.bmp", Bmp())) return;
    for (const int rooms : {30, 300, 3000, 30000})
      if (!WriteFile(Name(rooms), WorldText(rooms))) return;
    ResetHeadlessRun();
    program = new nxWorldFrameProgram();
    world = new nxWorld();
    if (!OpenHeadless(program, world, 320, 240, 32, "world bench")) return;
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

// The world read before goes outside the timing: deleting it is not part of reading the next.
void ClearUntimed(benchmark::State& state, nxWorld* world) {
  state.PauseTiming();
  world->Clear();
  state.ResumeTiming();
}

// The read alone.
void ReadWorld(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) return state.SkipWithError("no headless software driver");
  const std::string name = Bench::Name(int(state.range(0)));
  size_t heap = 0;
  for (auto _ : state) {
    ClearUntimed(state, b.world);
    heap = mallinfo2().uordblks;
    if (!OpenWorldFile(b.world, nullptr, name.c_str())) return state.SkipWithError("read failed");
  }
  const int sectors = b.world->sectors.Length();
  state.counters["sectors"] = sectors;
  // What the read world holds on the heap.
  state.counters["bytes/room"] = double(mallinfo2().uordblks - heap) / (sectors ? sectors : 1);
}

// Reads the world file, prepares it and draws one frame from its first room; false when the
// read fails or no frame is drawn.
bool ReadAndDraw(nxWorldFrameProgram* program, nxWorld* world, const std::string& name) {
  if (!OpenWorldFile(world, nullptr, name.c_str())) return false;
  world->Prepare(program->driver3D);
  nxCamera camera;
  camera.SetSector(static_cast<nxSector*>(world->sectors.GetObject(0)));
  // Facing the first room's closed south wall: the line of portals the other way would take
  // one nested sector draw per room.
  camera.RotateThis(nxVec3(0, 1, 0), 3.14159265f);
  program->world = world;
  program->camera = &camera;
  program->DrawFrames();
  return program->frames > 0;
}

// From the start of the read to the first frame: read, prepare (textures, sectors, lighting) and
// draw once from the first room.
void FirstFrame(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) return state.SkipWithError("no headless software driver");
  const std::string name = Bench::Name(int(state.range(0)));
  size_t heap = 0;
  for (auto _ : state) {
    ClearUntimed(state, b.world);
    heap = mallinfo2().uordblks;
    if (!ReadAndDraw(b.program, b.world, name)) return state.SkipWithError("read failed");
  }
  // What the world holds on the heap once lit and drawn.
  const int sectors = b.world->sectors.Length();
  state.counters["bytes/room"] = double(mallinfo2().uordblks - heap) / (sectors ? sectors : 1);
}

// A world file of rooms x 6 polygons read: the time per polygon.
void ReadPolygons(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) return state.SkipWithError("no headless software driver");
  const int rooms = int(state.range(0));
  const std::string name = "polygons" + std::to_string(rooms) + ".txt";
  if (!WriteFile(name, WorldText(rooms))) return state.SkipWithError("cannot write the world");
  int polygons = 0;
  for (auto _ : state) {
    ClearUntimed(state, b.world);
    if (!OpenWorldFile(b.world, nullptr, name.c_str())) return state.SkipWithError("read failed");
  }
  for (int i = 0; i < b.world->sectors.Length(); i++)
    polygons += static_cast<nxSector*>(b.world->sectors.GetObject(i))->GetNumPolygons();
  unlink(name.c_str());
  state.counters["polygons"] = polygons;
  state.counters["s/polygon"] = benchmark::Counter(
      polygons, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The lighting pass of a world of 64 rooms with n lights: the time per light.
void ShineLights(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) return state.SkipWithError("no headless software driver");
  const int lights = int(state.range(0));
  const std::string name = "lights" + std::to_string(lights) + ".txt";
  if (!WriteFile(name, LitWorldText(64, lights))) return state.SkipWithError("cannot write");
  for (auto _ : state) {
    state.PauseTiming();
    b.world->Clear();
    if (!OpenWorldFile(b.world, nullptr, name.c_str())) return state.SkipWithError("read failed");
    b.world->PrepareTextures(b.program->driver3D);
    b.world->PrepareSectors();
    state.ResumeTiming();
    b.world->ShineLights();
  }
  int counted = 0;
  for (int i = 0; i < b.world->sectors.Length(); i++)
    counted += static_cast<nxSector*>(b.world->sectors.GetObject(i))->GetNumLights();
  unlink(name.c_str());
  if (counted != lights) return state.SkipWithError("the world holds other lights than written");
  state.counters["lights"] = lights;
  state.counters["s/light"] = benchmark::Counter(
      lights, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string selfPath;

// The whole program in a process of its own. Once the first frame is drawn it writes a byte to
// the given descriptor, so that its time ends there and not after the world is deleted; its exit
// code says whether a frame was drawn.
int RunOnce(const char* dir, int rooms, int doneFd) {
  if (chdir(dir) != 0) return 2;
  ResetHeadlessRun();
  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  nxWorld* const world = new nxWorld();
  bool ok = OpenHeadless(program, world, 320, 240, 32, "world bench");
  if (ok) {
    world->EnableLightingCache(false);
    ok = ReadAndDraw(program, world, Bench::Name(rooms));
  }
  const char done = ok ? 1 : 0;
  if (write(doneFd, &done, 1) != 1) ok = false;
  delete world;
  delete program;
  return ok ? 0 : 1;
}

void StartToFirstFrame(benchmark::State& state) {
  Bench& b = TheBench();
  if (b.dir.empty() || selfPath.empty()) return state.SkipWithError("no world folder");
  const std::string rooms = std::to_string(state.range(0));
  for (auto _ : state) {
    int done[2];
    if (pipe(done) != 0) return state.SkipWithError("no pipe");
    const std::string fd = std::to_string(done[1]);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
      close(done[0]);
      execl(selfPath.c_str(), selfPath.c_str(), "--once", b.dir.c_str(), rooms.c_str(), fd.c_str(),
            (char*)nullptr);
      _exit(127);
    }
    close(done[1]);
    char drawn = 0;
    const bool signalled = child > 0 && read(done[0], &drawn, 1) == 1 && drawn == 1;
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    close(done[0]);
    int status = 0;
    if (!signalled || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return state.SkipWithError("the headless program failed");
  }
}

}  // namespace

BENCHMARK(ReadWorld)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstFrame)->Arg(30)->Arg(300)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPolygons)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(ShineLights)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToFirstFrame)
    ->Arg(30)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv) {
  if (argc == 5 && !strcmp(argv[1], "--once"))
    return RunOnce(argv[2], atoi(argv[3]), atoi(argv[4]));
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    selfPath = self;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
