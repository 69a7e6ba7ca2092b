// The software driver in a real window (a display is needed, Xvfb will do): the time to open
// it and show the first 640 x 480 frame, the time to show each further frame, and what opening
// the window adds to the process (resident memory, threads), measured once before the timings.
//
// Before and after: NX_PRESENT_PLUGIN names the plug-in to measure (say an earlier build's
// nxsoft3d.so); run once with each, as separate processes, since a window system's libraries
// stay loaded once they are:
//   DISPLAY=:99 NX_PRESENT_PLUGIN=/path/to/old/bin/nxsoft3d.so bin/window_present_bench
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plugins/soft3d_scene.h"

using namespace soft3d;

namespace {

nxPluginFactory* Plugin() {
  const char* path = std::getenv("NX_PRESENT_PLUGIN");
  return path && *path ? LoadFactory(path) : Factory();
}

long ResidentKb() {
  FILE* const status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof(line), status))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(status);
  return kb;
}

int Threads() {
  DIR* const dir = opendir("/proc/self/task");
  if (!dir) return 0;
  int n = 0;
  while (const dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
  closedir(dir);
  return n;
}

// The tests' system, with the window the driver would otherwise be denied.
class WindowSystem : public System {
 public:
  nxResult ConfigGetYesNo(const char*, const char*, bool* value, const bool def) override {
    *value = def;
    return kOk;
  }
};

// A driver in a window with a frame of colour stripes; false without a window.
struct Window {
  WindowSystem system;
  std::unique_ptr<Driver> driver;
  bool Open() {
    system.width = 640;
    system.height = 480;
    system.depth = 32;
    driver = std::make_unique<Driver>(system, Plugin());
    if (!driver->d3 || driver->d3->Initialize() != kOk) return false;
    driver->tm->Initialize();
    driver->tm->Prepare();
    driver->tm->AllocPalette();
    if (driver->d3->Open("present bench") != kOk) return false;
    for (const std::string& line : system.printed)
      if (line.find("off-screen") != std::string::npos) return false;
    return Show(0);
  }
  bool Show(const int frame) {
    if (driver->d3->BeginDraw(kDraw2D) != kOk) return false;
    for (int i = 0; i < 8; ++i)
      driver->d2->DrawBox(i * 80, 0, 80, 480, (frame * 37 + i * 0x203040) & 0xFFFFFF);
    driver->d3->FinishDraw();
    return driver->d3->Print(nullptr) == kOk;
  }
};

void OpenAndShowFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Window window;
    if (!window.Open()) return state.SkipWithError("no window (is DISPLAY set?)");
    state.PauseTiming();
    window.driver.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(OpenAndShowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void ShowFrame(benchmark::State& state) {
  Window window;
  if (!window.Open()) return state.SkipWithError("no window (is DISPLAY set?)");
  int frame = 0;
  for (auto _ : state) window.Show(++frame);
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ShowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    // What the first window costs the process.
    const long before = ResidentKb();
    const int threads = Threads();
    Window window;
    if (window.Open())
      std::printf("first window and frame: resident memory +%ld kB, threads %d -> %d\n",
                  ResidentKb() - before, threads, Threads());
    else std::printf("no window: set DISPLAY\n");
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
