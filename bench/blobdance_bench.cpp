// The metaballs demo: the polygonizer alone (triangles per second, three balls moving as in
// the demo), and whole frames drawn headless at 640 x 480 (frames per second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "blobdance/metaballs.h"
#include "engine/world.h"
#include "system/system.h"
#include "util/cfgfile.h"

namespace {

// Two benchmarks share nothing but the process. The first feeds moving ball centres straight to a
// polygonizer and sums the counts it returns. The second builds a scratch directory, configuration
// and demo on each call, times only the frame loop, then undoes the setup in reverse.
void Polygonizer(benchmark::State& state) {
  nxMetaballPolygonizer polygonizer;
  std::vector<nxVec3> triangles;
  nxVec3 balls[3];
  float time = 0;
  int64_t made = 0;
  for (auto _ : state) {
    for (int i = 0; i < 3; i++) {
      const float r = nxMetaBalls::BallRadius(i);
      // The third coordinate swings between 9 and 13, starting at 11 when time is 0.
      balls[i].Set(4 * r * std::sin(r * time + 3.14159265f * i / 4),
                   3 * r * std::cos(1.4f * r * time + 3.14159265f * r / 6),
                   2 * std::sin(1.3214f * r * time) + 11);
    }
    // A fixed step, not the clock, so the nth iteration poses the same balls however fast the
    // machine is.
    time += 0.03f;
    made += polygonizer.Polygonize(balls, 3, 3.5f, 1.0f, triangles);
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
  state.counters["triangles/frame"] =
      static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(Polygonizer);

// The demo opened headless in a directory of its own that holds its texture.
void Frames(benchmark::State& state) {
  // A writable array, since mkdtemp replaces the trailing Xs in place.
  char dir[] = "/tmp/blobdance_benchXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) {
    state.SkipWithError("no scratch directory");
    return;
  }
  {
    std::ifstream in(NX_SOURCE_DIR "/data/blobdance/stone4.gif", std::ios::binary);
    std::ofstream out("stone4.gif", std::ios::binary);
    out << in.rdbuf();
  }
  setenv("NX_COM", NX_BIN_DIR "/nxCOM.cfg", 1);
  setenv("NX_HEADLESS", "1", 1);
  nxConfigFile* const config = new nxConfigFile(kBlobdanceConfig, ';');
  SystemConfig = config;
  nxMetaBalls* const demo = new nxMetaBalls();
  const std::string depth = std::to_string(state.range(0));
  const char* argv[] = {"blobdance", "-mode", "640x480", "-depth", depth.c_str()};
  // Open runs only if Initialize succeeded; either failure skips the timing but still reaches the
  // cleanup below.
  if (!demo->Initialize(5, argv, demo->World()->GetConfig()) || !demo->Open()) {
    state.SkipWithError("the demo did not open");
  } else {
    for (auto _ : state) demo->NextFrame(0, SystemGetTime());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  // The demo goes first, while SystemConfig still points at a live object.
  delete demo;
  SystemConfig = nullptr;
  delete config;
  // rmdir removes only an empty directory, so the files go first.
  for (const char* name : {"stone4.gif", kBlobdanceConfig, "debug.txt"}) unlink(name);
  if (chdir("/") == 0) rmdir(dir);
}
BENCHMARK(Frames)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
