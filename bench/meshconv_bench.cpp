// Loading a 100k-triangle model through the mesh converter against assimp's library on the same
// files. Both hold the whole model. "assimp info -r" imports without post-processing and prints
// how long its library took ("import took approx. ... seconds"); that time, not the start of
// its process, is what AssimpImport reports. The 3DS file is assimp's own export of the OBJ (it
// splits the mesh into objects of at most 65535 faces, which the format needs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "meshconv/modelconverter.h"

namespace {

const int kGrid = 225;  // 225 x 225 points: 2 * 224 * 224 = 100352 triangles

std::string scratch;

void RemoveScratch() {
  for (const char* name :
       {"big.obj", "big.3ds", "big.mtl", "small.obj", "morphex.log", "morphout.txt"})
    remove((scratch + "/" + name).c_str());
  rmdir(scratch.c_str());
}

// Makes the files once, in a directory of their own that is the working directory from then on
// (the converter writes its log and dump there). False when the 3DS file could not be made.
bool MakeFiles() {
  static int made = -1;
  if (made >= 0) return made == 1;
  char dir[] = "/tmp/nxmeshbench.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return (made = 0) == 1;
  scratch = dir;
  atexit(RemoveScratch);
  FILE* obj = fopen("big.obj", "w");
  for (int j = 0; j < kGrid; j++)
    for (int i = 0; i < kGrid; i++)
      fprintf(obj, "v %f %f %f\n", i * 0.5, j * 0.5, ((i * 7 + j * 3) % 11) * 0.1);
  for (int j = 0; j + 1 < kGrid; j++) {
    for (int i = 0; i + 1 < kGrid; i++) {
      const int a = j * kGrid + i + 1, b = a + 1, c = a + kGrid, d = c + 1;
      fprintf(obj, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
    }
  }
  fclose(obj);
  FILE* small = fopen("small.obj", "w");
  const int side = 26;
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++)
      fprintf(small, "v %f %f %f\n", i * 0.5, j * 0.5, ((i * 7 + j * 3) % 11) * 0.1);
  for (int j = 0; j + 1 < side; j++) {
    for (int i = 0; i + 1 < side; i++) {
      const int a = j * side + i + 1, b = a + 1, c = a + side, d = c + 1;
      fprintf(small, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
    }
  }
  fclose(small);
  made = system("assimp export big.obj big.3ds >/dev/null 2>&1") == 0 ? 1 : 0;
  return made == 1;
}

void Converter(benchmark::State& state, const char* file) {
  if (!MakeFiles()) {
    state.SkipWithError("assimp could not make the files (run scripts/setup.sh)");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
    if (conv->LoadModel(file) != 1) state.SkipWithError("the converter refused the file");
    benchmark::DoNotOptimize(conv->numFaces);
  }
}

void AssimpImport(benchmark::State& state, const char* file) {
  if (!MakeFiles()) {
    state.SkipWithError("assimp could not make the files (run scripts/setup.sh)");
    return;
  }
  const std::string command = std::string("assimp info ") + file + " -r 2>/dev/null";
  for (auto _ : state) {
    FILE* const out = popen(command.c_str(), "r");
    double seconds = -1;
    char line[512];
    while (out && fgets(line, sizeof line, out))
      if (const char* at = strstr(line, "import took approx.")) seconds = atof(at + 19);
    if (!out || pclose(out) != 0 || seconds < 0) {
      state.SkipWithError("assimp info -r failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

// A model of about 3.5 ms: 26 x 26 points, 1250 triangles. The log is appended to and no dump
// is written, so nothing of the load waits on the disk.
void SmallModel(benchmark::State& state) {
  if (!MakeFiles()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  for (auto _ : state) {
    std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
    if (conv->LoadModel("small.obj") != 1) state.SkipWithError("the converter refused the file");
    benchmark::DoNotOptimize(conv->numFaces);
  }
}

BENCHMARK_CAPTURE(Converter, obj, "big.obj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpImport, obj, "big.obj")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, tds, "big.3ds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpImport, tds, "big.3ds")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SmallModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
