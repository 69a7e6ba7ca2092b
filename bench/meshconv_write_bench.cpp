// Writing a model through the mesh converter to every format it writes. The model is one comb of
// 80002 corners (20000 teeth on a bar), the polygon that costs a cut most: every writer of
// triangles (3DS, ASE, DXF, POV, STL) needs it cut, and the cut is made once for all of them.
//
//   LoadAndWriteAll  a load of the comb's OBJ file (normals completed, log written), then a
//                    write to each of the eleven formats: what a conversion to all of them costs
//   WriteAll         the eleven writes of a loaded model, its cut made anew first
//   Cut              the cut alone
//   Write/<format>   one write, the cut kept from before
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "meshconv/modelconverter.h"
#include "meshconv/triangulate.h"

namespace {

const int kTeeth = 20000;  // 4 corners each, and the bar's 2
const char* const kFormats[] = {"3ds", "ase", "dxf", "hrc", "iv", "obj",
                                "pov", "smf", "stl", "txt", "vla"};

std::string scratch;

void RemoveScratch() {
  for (const char* format : kFormats) remove((scratch + "/out." + format).c_str());
  for (const char* name : {"comb.obj", "morphex.log", "morphout.txt"})
    remove((scratch + "/" + name).c_str());
  rmdir(scratch.c_str());
}

bool WriteComb(const char* name) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  fprintf(out, "v 0 0 0\nv %d 0 0\n", 2 * kTeeth);
  for (int k = kTeeth - 1; k >= 0; k--)
    fprintf(out, "v %d 30 0\nv %d 30 0\nv %d 1 0\nv %d 1 0\n", 2 * k + 2, 2 * k + 1, 2 * k + 1,
            2 * k);
  fprintf(out, "f");
  for (int i = 1; i <= 4 * kTeeth + 2; i++) fprintf(out, " %d", i);
  fprintf(out, "\n");
  return fclose(out) == 0;
}

std::unique_ptr<nxModelConverter> LoadComb(benchmark::State& state) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  if (!c->LoadModel("comb.obj").ok) state.SkipWithError("the comb does not load");
  return c;
}

void WriteEach(benchmark::State& state, nxModelConverter* c) {
  for (const char* format : kFormats) {
    c->outputName = std::string("out.") + format;
    if (!c->DATA_WRITE()) state.SkipWithError(("writing " + c->outputName + " failed").c_str());
  }
}

void LoadAndWriteAll(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<nxModelConverter> c = LoadComb(state);
    WriteEach(state, c.get());
  }
}

void WriteAll(benchmark::State& state) {
  std::unique_ptr<nxModelConverter> c = LoadComb(state);
  for (auto _ : state) {
    c->cut.reset();
    WriteEach(state, c.get());
  }
}

void Cut(benchmark::State& state) {
  std::unique_ptr<nxModelConverter> c = LoadComb(state);
  for (auto _ : state) {
    c->cut.reset();
    benchmark::DoNotOptimize(nxTriangulateModel(*c).slots.data());
  }
  state.counters["triangles"] = double(nxTriangulateModel(*c).slots.size() / 3);
}

void Write(benchmark::State& state, const char* format) {
  std::unique_ptr<nxModelConverter> c = LoadComb(state);
  c->outputName = std::string("out.") + format;
  nxTriangulateModel(*c);
  for (auto _ : state)
    if (!c->DATA_WRITE()) state.SkipWithError("the write failed");
}

}  // namespace

BENCHMARK(LoadAndWriteAll)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAll)->Unit(benchmark::kMillisecond);
BENCHMARK(Cut)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, 3ds, "3ds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, ase, "ase")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, dxf, "dxf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, hrc, "hrc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, iv, "iv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, obj, "obj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, pov, "pov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, smf, "smf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, stl, "stl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, txt, "txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, vla, "vla")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  char dir[] = "/tmp/nxmeshwriteXXXXXX";
  if (!mkdtemp(dir)) return 1;
  scratch = dir;
  if (chdir(dir) != 0 || !WriteComb("comb.obj")) {
    RemoveScratch();
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveScratch();
  return 0;
}
