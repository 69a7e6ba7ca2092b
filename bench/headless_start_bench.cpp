// A whole headless program from its start to its first frame: a new process starts the system
// (the software driver found through the build's registry file), reads the sample level, lights
// it and draws one frame, then ends. The benchmark runs itself as that process, so the time
// includes loading the program, the plug-in and every shared library they pull in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/globals.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "engine/headless_helpers.h"
#include "loader/worldfile.h"

namespace {

std::string selfPath;
std::string workDir;

// The program the benchmark times; its exit code says whether a frame was drawn.
int RunOnce() {
  ResetHeadlessRun();
  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  nxWorld* const world = new nxWorld();
  bool ok = OpenHeadless(program, world, 640, 480, 32, "start bench");
  if (ok) {
    ok = OpenWorldFile(world, nullptr, "sample.zip").ok;
  }
  nxCamera camera;
  if (ok) {
    world->Prepare(program->driver3D);
    camera.SetSector(static_cast<nxSector*>(world->sectors.FindByName("hall")));
    program->world = world;
    program->camera = &camera;
    program->Loop();
  }
  ok = ok && program->frames > 0;
  // Whether SDL came in with the start, for the report.
  const bool sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
  if (getenv("NX_START_BENCH_SAY")) printf("sdl loaded: %s\n", sdl ? "yes" : "no");
  delete world;
  delete program;
  return ok ? 0 : 1;
}

bool CopyFile(const std::string& from, const std::string& to) {
  FILE* const in = fopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* const out = fopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  char buffer[65536];
  size_t n;
  while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0) ok = fwrite(buffer, 1, n, out) == n;
  fclose(in);
  return out && fclose(out) == 0 && ok;
}

void StartToFirstFrame(benchmark::State& state) {
  if (workDir.empty()) return state.SkipWithError("no work folder");
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      execl(selfPath.c_str(), selfPath.c_str(), "--once", workDir.c_str(), (char*)nullptr);
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return state.SkipWithError("the headless program failed");
  }
}

}  // namespace

BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv) {
  if (argc == 3 && !strcmp(argv[1], "--once")) {
    if (chdir(argv[2]) != 0) return 2;
    return RunOnce();
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 2;
  self[n] = 0;
  selfPath = self;
  char pattern[] = "/tmp/nxstartbench.XXXXXX";
  // The level's lightmap cache is written into its archive: the benchmark works on a copy.
  if (mkdtemp(pattern) &&
      CopyFile(NX_SOURCE_DIR "/data/worlds/sample.zip", std::string(pattern) + "/sample.zip"))
    workDir = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!workDir.empty()) {
    for (const char* name : {"sample.zip", "debug.txt", "precalc.zip"})
      unlink((workDir + "/" + name).c_str());
    rmdir(workDir.c_str());
  }
  return 0;
}
