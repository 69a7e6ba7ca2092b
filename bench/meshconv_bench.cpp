// Loading a 100k-triangle model through the mesh converter against assimp's library on the same
// files. Both hold the whole model. "assimp info -r" imports without post-processing and prints
// how long its library took ("import took approx. ... seconds"); that time, not the start of
// its process, is what AssimpImport reports. The 3DS file is assimp's own export of the OBJ (it
// splits the mesh into objects of at most 65535 faces, which the format needs).
// The converter's own timings (Converter/obj, Converter/grid3ds, SmallModel) need no outside
// tool: grid.3ds is the same grid written here, in two objects of fewer than 65535 faces.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "meshconv/modelconverter.h"

namespace {

const int kGrid = 225;  // 225 x 225 points: 2 * 224 * 224 = 100352 triangles

std::string scratch;

void RemoveScratch() {
  for (const char* name :
       {"big.obj", "big.3ds", "big.mtl", "grid.3ds", "small.obj", "morphex.log", "morphout.txt"})
    remove((scratch + "/" + name).c_str());
  rmdir(scratch.c_str());
}

float GridHeight(int i, int j) { return float(((i * 7 + j * 3) % 11) * 0.1); }

// A little-endian 3DS chunk writer: a chunk's length is filled in when it is closed.
class ChunkWriter {
 public:
  size_t Open(uint16_t tag) {
    U16(tag);
    U32(0);
    return bytes.size() - 6;
  }
  void Close(size_t start) {
    const uint32_t length = uint32_t(bytes.size() - start);
    for (int k = 0; k < 4; k++) bytes[start + 2 + size_t(k)] = uint8_t(length >> (8 * k));
  }
  void U16(uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Float(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    U32(v);
  }
  std::vector<uint8_t> bytes;
};

// The big grid as a 3DS file of two objects, rows 0 to 112 and rows 112 to 224.
bool WriteGrid3ds(const char* name) {
  ChunkWriter w;
  const size_t main = w.Open(0x4D4D);
  const size_t version = w.Open(0x0002);
  w.U32(3);
  w.Close(version);
  const size_t editor = w.Open(0x3D3D);
  const size_t meshVersion = w.Open(0x3D3E);
  w.U32(3);
  w.Close(meshVersion);
  const int half = kGrid / 2;
  for (int part = 0; part < 2; part++) {
    const int firstRow = part * half, rows = part == 0 ? half + 1 : kGrid - half;
    const size_t object = w.Open(0x4000);
    for (char c : std::string(part == 0 ? "lower" : "upper")) w.bytes.push_back(uint8_t(c));
    w.bytes.push_back(0);
    const size_t mesh = w.Open(0x4100);
    const size_t points = w.Open(0x4110);
    w.U16(uint32_t(rows * kGrid));
    for (int j = firstRow; j < firstRow + rows; j++)
      for (int i = 0; i < kGrid; i++) {
        w.Float(i * 0.5f);
        w.Float(j * 0.5f);
        w.Float(GridHeight(i, j));
      }
    w.Close(points);
    const size_t faces = w.Open(0x4120);
    w.U16(uint32_t(2 * (rows - 1) * (kGrid - 1)));
    for (int j = 0; j + 1 < rows; j++)
      for (int i = 0; i + 1 < kGrid; i++) {
        const uint32_t a = uint32_t(j * kGrid + i), b = a + 1, c = a + kGrid, d = c + 1;
        for (uint32_t v : {a, b, d, 0u, a, d, c, 0u}) w.U16(v);
      }
    w.Close(faces);
    w.Close(mesh);
    w.Close(object);
  }
  w.Close(editor);
  w.Close(main);
  FILE* out = fopen(name, "wb");
  if (!out) return false;
  const bool written = fwrite(w.bytes.data(), 1, w.bytes.size(), out) == w.bytes.size();
  return fclose(out) == 0 && written;
}

// Makes the converter's files once, in a directory of their own that is the working directory
// from then on (the converter writes its log and dump there). False when they could not be made.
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
  made = WriteGrid3ds("grid.3ds") ? 1 : 0;
  return made == 1;
}

// assimp's export of the big OBJ, for the comparison with assimp's own import.
bool MakeAssimpFiles() {
  static int made = -1;
  if (made >= 0) return made == 1;
  if (!MakeFiles()) return (made = 0) == 1;
  made = system("assimp export big.obj big.3ds >/dev/null 2>&1") == 0 ? 1 : 0;
  return made == 1;
}

void Converter(benchmark::State& state, const char* file) {
  const bool assimpFile = strcmp(file, "big.3ds") == 0;
  if (assimpFile ? !MakeAssimpFiles() : !MakeFiles()) {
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
  if (!MakeAssimpFiles()) {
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
BENCHMARK_CAPTURE(Converter, grid3ds, "grid.3ds")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallModel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
