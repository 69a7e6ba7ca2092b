// Loading a 100k-triangle model through the mesh converter against "assimp info" on the same
// files. The converter keeps at most 5000 points and 10000 faces, but it reads, parses and counts
// every line and chunk of the file; assimp's time includes starting its process, as a tool's
// user would see it. The 3DS file is assimp's own export of the OBJ (it splits the mesh into
// objects of at most 65535 faces, which the format needs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "meshconv/modelconverter.h"

namespace {

const int kGrid = 225;  // 225 x 225 points: 2 * 224 * 224 = 100352 triangles

std::string scratch;

void RemoveScratch() {
  for (const char* name : {"big.obj", "big.3ds", "big.mtl", "morphex.log", "morphout.txt"})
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

void AssimpInfo(benchmark::State& state, const char* file) {
  if (!MakeFiles()) {
    state.SkipWithError("assimp could not make the files (run scripts/setup.sh)");
    return;
  }
  const std::string command = std::string("assimp info ") + file + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) state.SkipWithError("assimp info failed");
  }
}

BENCHMARK_CAPTURE(Converter, obj, "big.obj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpInfo, obj, "big.obj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, tds, "big.3ds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AssimpInfo, tds, "big.3ds")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
