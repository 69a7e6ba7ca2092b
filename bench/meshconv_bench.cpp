// Loading models through the mesh converter side by side with assimp's library on the same
// files, in one process: Converter/<format> and Assimp/<format> read the same file, one load an
// iteration, each holding the whole model afterwards. Assimp imports without post-processing;
// the converter also completes its normals and writes its log, as every load does.
//
// The models are made here: a grid of 225 x 225 points (100352 triangles) written as OBJ, ASCII
// STL, ASE, 3DS (two objects: the format's counts are 16 bits) and DXF 3DFACE entities, and an
// animated MD2 of 1250 triangles and 198 frames, the size of a game character. A motion-capture
// ASE is a skeleton of small boxes, one per bone, each with a position and a rotation key at
// every frame: nearly all of its lines are animation keys. The grid is also written as a nested
// scene (IV) and a hierarchy (HRC) by the converter's own writers, which assimp does not read.
// The grid's STL is written once more with its numbers in exponent form ("%e"), as many
// exporters write them.
//
// SideBySide/<format>/<triangles> settles the speed against the reference: each round loads the
// same file once through the converter and once through assimp, in turn (which goes first
// alternates), and measures each load's processor time on this thread; the row gives the medians
// of the rounds, their ratio (ours over the reference's) and the ratio of the minima, at n, 2n
// and 4n triangles (a grid in ASCII STL and DXF 3DFACE entities, an MD2 of 198 frames). The
// program keeps itself on one processor core (the one it started on, or NX_BENCH_CPU) so that
// both loads meet the same caches and clock, and it reports the load average before and after:
// other work on the machine still takes turns on that core, which is why the loads are
// interleaved and their medians compared. Without assimp the rows say they were skipped. The
// converter's loads include writing its log, morphex.log, which assimp does not keep: some
// twenty microseconds of file-system work a load, most of a small MD2's margin.
//
// Growth/<format>/<shape>/<corners> loads one shape at n, 2n and 4n corners in each format the
// converter reads, and reports the time per corner, which stays the same from n to 4n when the
// load is linear: many small faces (strips of triangles; in MD2 a grid of points), and in the
// formats whose faces have any number of corners one face with straight corners (a unit square
// whose sides are cut into many pieces) and one round face (a circle, whose corners rounded to
// floats mostly look straight as well). The files are the OBJ made here, rewritten by the
// converter's own writer of each format.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sched.h>
#include <string>
#include <vector>
#include <unistd.h>

#include "meshconv/modelconverter.h"

#ifdef NX_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

const int kGrid = 225;       // 225 x 225 points: 2 * 224 * 224 = 100352 triangles
const int kMd2Side = 26;     // 26 x 26 points: 1250 triangles
const int kMd2Frames = 198;  // a character's stand, run, attack, pain and death frames

const int kBones = 24;          // a motion-capture skeleton
const int kMocapFrames = 1500;  // 50 s at 30 frames a second

const char* const kFiles[] = {"big.obj", "big.stl",  "big.ase",   "big.3ds",
                              "big.dxf", "anim.md2", "small.obj", "mocap.ase",
                              "big.iv",  "big.hrc",  "bigexp.stl"};

std::string scratch;
std::vector<std::string> grown;  // the growth rows' files, made as the rows first need them

void RemoveScratch() {
  for (const char* name : kFiles) remove((scratch + "/" + name).c_str());
  for (const std::string& name : grown) remove((scratch + "/" + name).c_str());
  for (const char* name : {"morphex.log", "morphout.txt"}) remove((scratch + "/" + name).c_str());
  rmdir(scratch.c_str());
}

float Height(int i, int j) { return float(((i * 7 + j * 3) % 11) * 0.1); }

// The two triangles of each cell of a grid of cells across x cells down, its points counted
// from 0 row by row, counter-clockwise from above.
template <typename Emit>
void StripTriangles(int across, int down, Emit emit) {
  const int side = across + 1;
  for (int j = 0; j < down; j++)
    for (int i = 0; i < across; i++) {
      const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
      emit(a, b, d);
      emit(a, d, c);
    }
}

template <typename Emit>
void GridTriangles(int side, Emit emit) {
  StripTriangles(side - 1, side - 1, emit);
}

// Little-endian bytes; a 3DS chunk's length is filled in when it is closed.
class Bytes {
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
  void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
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
  void Text(const std::string& text, size_t size) {
    for (size_t k = 0; k < size; k++) U8(k < text.size() ? uint8_t(text[k]) : 0);
  }
  bool Save(const char* name) const {
    FILE* out = fopen(name, "wb");
    if (!out) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
  }
  std::vector<uint8_t> bytes;
};

bool WriteObj(const char* name, int side) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) fprintf(out, "v %f %f %f\n", i * 0.5, j * 0.5, Height(i, j));
  GridTriangles(side,
                [&](int a, int b, int c) { fprintf(out, "f %d %d %d\n", a + 1, b + 1, c + 1); });
  return fclose(out) == 0;
}

bool WriteStl(const char* name, bool exponents, const int grid = kGrid) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  fprintf(out, "solid grid\n");
  const char* const vertex = exponents ? "      vertex %e %e %e\n" : "      vertex %f %f %f\n";
  GridTriangles(grid, [&](int a, int b, int c) {
    fprintf(out, exponents
                     ? "  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n    outer loop\n"
                     : "  facet normal 0 0 1\n    outer loop\n");
    for (int p : {a, b, c})
      fprintf(out, vertex, (p % grid) * 0.5, (p / grid) * 0.5, Height(p % grid, p / grid));
    fprintf(out, "    endloop\n  endfacet\n");
  });
  fprintf(out, "endsolid grid\n");
  return fclose(out) == 0;
}

bool WriteAse(const char* name) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  const int faces = 2 * (kGrid - 1) * (kGrid - 1);
  fprintf(out, "*3DSMAX_ASCIIEXPORT 200\n*COMMENT \"grid\"\n");
  fprintf(out,
          "*SCENE {\n  *SCENE_FILENAME \"\"\n  *SCENE_FIRSTFRAME 0\n  *SCENE_LASTFRAME 100\n"
          "  *SCENE_FRAMESPEED 30\n  *SCENE_TICKSPERFRAME 160\n}\n");
  fprintf(out,
          "*GEOMOBJECT {\n  *NODE_NAME \"grid\"\n  *NODE_TM {\n    *NODE_NAME \"grid\"\n"
          "    *TM_ROW0 1.0000 0.0000 0.0000\n    *TM_ROW1 0.0000 1.0000 0.0000\n"
          "    *TM_ROW2 0.0000 0.0000 1.0000\n    *TM_ROW3 0.0000 0.0000 0.0000\n  }\n");
  fprintf(out, "  *MESH {\n    *TIMEVALUE 0\n    *MESH_NUMVERTEX %d\n    *MESH_NUMFACES %d\n",
          kGrid * kGrid, faces);
  fprintf(out, "    *MESH_VERTEX_LIST {\n");
  for (int p = 0; p < kGrid * kGrid; p++)
    fprintf(out, "      *MESH_VERTEX %d\t%.4f\t%.4f\t%.4f\n", p, (p % kGrid) * 0.5,
            (p / kGrid) * 0.5, Height(p % kGrid, p / kGrid));
  fprintf(out, "    }\n    *MESH_FACE_LIST {\n");
  int f = 0;
  GridTriangles(kGrid, [&](int a, int b, int c) {
    fprintf(out,
            "      *MESH_FACE %d:    A: %d B: %d C: %d AB:    1 BC:    1 CA:    0\t"
            "*MESH_SMOOTHING 1\t*MESH_MTLID 0\n",
            f++, a, b, c);
  });
  fprintf(out, "    }\n  }\n}\n");
  return fclose(out) == 0;
}

// Each bone a box of 8 points and 12 triangles with its normals, then its animation: a key
// every frame (160 ticks) for the position and for the rotation, as an exporter writes them.
bool WriteMocapAse(const char* name) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  fprintf(out, "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"motion capture\"\n");
  fprintf(out,
          "*SCENE {\n\t*SCENE_FILENAME \"walk.max\"\n\t*SCENE_FIRSTFRAME 0\n"
          "\t*SCENE_LASTFRAME %d\n\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n"
          "\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000\n"
          "\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000\n}\n",
          kMocapFrames - 1);
  fprintf(out, "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 0\n}\n");
  const int boxFaces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                               {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};
  for (int b = 0; b < kBones; b++) {
    const double x = (b % 4) * 3.0, y = (b / 4) * 2.0, z = b * 5.0;
    fprintf(out, "*GEOMOBJECT {\n\t*NODE_NAME \"Bip01 Bone%02d\"\n", b);
    if (b > 0) fprintf(out, "\t*NODE_PARENT \"Bip01 Bone%02d\"\n", b - 1);
    fprintf(out,
            "\t*NODE_TM {\n\t\t*NODE_NAME \"Bip01 Bone%02d\"\n\t\t*INHERIT_POS 0 0 0\n"
            "\t\t*INHERIT_ROT 0 0 0\n\t\t*INHERIT_SCL 0 0 0\n"
            "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n"
            "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n\t\t*TM_ROW3 %.4f\t%.4f\t%.4f\n"
            "\t\t*TM_POS %.4f\t%.4f\t%.4f\n\t\t*TM_ROTAXIS 0.0000\t0.0000\t0.0000\n"
            "\t\t*TM_ROTANGLE 0.0000\n\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\n"
            "\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\n\t\t*TM_SCALEAXISANG 0.0000\n\t}\n",
            b, x, y, z, x, y, z);
    fprintf(out,
            "\t*MESH {\n\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX 8\n\t\t*MESH_NUMFACES 12\n"
            "\t\t*MESH_VERTEX_LIST {\n");
    for (int p = 0; p < 8; p++)
      fprintf(out, "\t\t\t*MESH_VERTEX %d\t%.4f\t%.4f\t%.4f\n", p, x + (p & 1) * 1.5,
              y + (p >> 1 & 1) * 0.5, z + (p >> 2) * 4.5);
    fprintf(out, "\t\t}\n\t\t*MESH_FACE_LIST {\n");
    for (int f = 0; f < 12; f++)
      fprintf(out,
              "\t\t\t*MESH_FACE %d:    A:    %d B:    %d C:    %d AB:    1 BC:    1 CA:    0"
              "\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n",
              f, boxFaces[f][0], boxFaces[f][1], boxFaces[f][2]);
    fprintf(out, "\t\t}\n\t\t*MESH_NUMTVERTEX 0\n\t\t*MESH_NORMALS {\n");
    const double axis[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int f = 0; f < 12; f++) {
      const double* n = axis[f / 2];
      fprintf(out, "\t\t\t*MESH_FACENORMAL %d\t%.4f\t%.4f\t%.4f\n", f, n[0], n[1], n[2]);
      for (int k = 0; k < 3; k++)
        fprintf(out, "\t\t\t\t*MESH_VERTEXNORMAL %d\t%.4f\t%.4f\t%.4f\n", boxFaces[f][k], n[0],
                n[1], n[2]);
    }
    fprintf(out, "\t\t}\n\t}\n\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n");
    fprintf(out, "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"Bip01 Bone%02d\"\n", b);
    fprintf(out, "\t\t*CONTROL_POS_TRACK {\n");
    for (int f = 0; f < kMocapFrames; f++)
      fprintf(out, "\t\t\t*CONTROL_POS_SAMPLE %d\t%.4f\t%.4f\t%.4f\n", f * 160,
              x + 0.25 * ((f * 7 + b) % 13), y - 0.125 * ((f * 3 + b) % 17), z + 0.01 * (f % 29));
    fprintf(out, "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n");
    for (int f = 0; f < kMocapFrames; f++) {
      // A small turn about a unit axis that wanders from key to key.
      const double a = 0.001 * ((f * 11 + b * 5) % 97), u = 0.6, v = 0.8 * ((f % 2) ? 1 : -1);
      fprintf(out, "\t\t\t*CONTROL_ROT_SAMPLE %d\t%.4f\t%.4f\t%.4f\t%.4f\n", f * 160, u, v, 0.0, a);
    }
    fprintf(out, "\t\t}\n\t}\n}\n");
  }
  return fclose(out) == 0;
}

// Two objects, rows 0 to 112 and rows 112 to 224.
bool Write3ds(const char* name) {
  Bytes w;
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
    w.Text(part == 0 ? "lower" : "upper", 6);
    const size_t mesh = w.Open(0x4100);
    const size_t points = w.Open(0x4110);
    w.U16(uint32_t(rows * kGrid));
    for (int j = firstRow; j < firstRow + rows; j++)
      for (int i = 0; i < kGrid; i++) {
        w.Float(i * 0.5f);
        w.Float(j * 0.5f);
        w.Float(Height(i, j));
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
  return w.Save(name);
}

bool WriteDxf(const char* name, const int grid = kGrid) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  fprintf(out, "  0\nSECTION\n  2\nENTITIES\n");
  GridTriangles(grid, [&](int a, int b, int c) {
    fprintf(out, "  0\n3DFACE\n  8\n0\n");
    int k = 0;
    for (int p : {a, b, c, c}) {
      fprintf(out, " 1%d\n%f\n 2%d\n%f\n 3%d\n%f\n", k, (p % grid) * 0.5, k, (p / grid) * 0.5, k,
              Height(p % grid, p / grid));
      k++;
    }
  });
  fprintf(out, "  0\nENDSEC\n  0\nEOF\n");
  return fclose(out) == 0;
}

// A grid of kMd2Side x rows points that waves from frame to frame; each point has its own
// texture coordinate.
bool WriteMd2(const char* name, const int rows = kMd2Side, const int frames = kMd2Frames) {
  const int points = kMd2Side * rows;
  const int triangles = 2 * (kMd2Side - 1) * (rows - 1);
  const int frameSize = 40 + 4 * points;
  const int ofsSkins = 68, ofsTexCoords = ofsSkins + 64, ofsTriangles = ofsTexCoords + 4 * points;
  const int ofsFrames = ofsTriangles + 12 * triangles;
  const int ofsGlCommands = ofsFrames + frameSize * frames;  // one word: the list's end
  const int ofsEnd = ofsGlCommands + 4;
  Bytes w;
  w.Text("IDP2", 4);
  for (int v : {8, 256, 256, frameSize, 1, points, points, triangles, 1, frames, ofsSkins,
                ofsTexCoords, ofsTriangles, ofsFrames, ofsGlCommands, ofsEnd})
    w.U32(uint32_t(v));
  w.Text("skin.pcx", 64);
  for (int p = 0; p < points; p++) {
    w.U16(uint32_t(p % kMd2Side * 9));
    w.U16(uint32_t(p / kMd2Side % 29 * 9));
  }
  StripTriangles(kMd2Side - 1, rows - 1, [&](int a, int b, int c) {
    for (int p : {a, c, b}) w.U16(uint32_t(p));  // the file's triangles run clockwise
    for (int p : {a, c, b}) w.U16(uint32_t(p));
  });
  for (int f = 0; f < frames; f++) {
    for (float v : {0.5f, 0.5f, 0.05f}) w.Float(v);
    for (float v : {-6.0f, -6.0f, 0.0f}) w.Float(v);
    w.Text("frame" + std::to_string(f), 16);
    for (int p = 0; p < points; p++) {
      w.U8(uint32_t(p % kMd2Side));
      w.U8(uint32_t(p / kMd2Side % 256));
      w.U8(uint32_t((p * 7 + f * 13) % 200));
      w.U8(0);
    }
  }
  w.U32(0);
  return w.Save(name);
}

// The model read from one file written by the converter's writer of another format.
bool Rewrite(const char* from, const char* to) {
  std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
  if (!conv->LoadModel(from)) return false;
  conv->outputName = to;
  return conv->DATA_WRITE() == 1;
}

// Makes the files once, in a directory of their own that is the working directory from then on
// (the converter writes its log there). False when they could not be made.
bool MakeFiles() {
  static int made = -1;
  if (made >= 0) return made == 1;
  char dir[] = "/tmp/nxmeshbench.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return (made = 0) == 1;
  scratch = dir;
  atexit(RemoveScratch);
  made = WriteObj("big.obj", kGrid) && WriteObj("small.obj", 26) && WriteStl("big.stl", false) &&
                 WriteStl("bigexp.stl", true) && WriteAse("big.ase") && Write3ds("big.3ds") &&
                 WriteDxf("big.dxf") && WriteMd2("anim.md2") && WriteMocapAse("mocap.ase") &&
                 Rewrite("big.obj", "big.iv") && Rewrite("big.obj", "big.hrc")
             ? 1
             : 0;
  return made == 1;
}

void Converter(benchmark::State& state, const char* file) {
  if (!MakeFiles()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  int faces = 0;
  for (auto _ : state) {
    std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
    if (!conv->LoadModel(file)) state.SkipWithError("the converter refused the file");
    faces = conv->numFaces;
    benchmark::DoNotOptimize(conv->numFaces);
  }
  state.counters["faces"] = faces;
}

#ifdef NX_HAVE_ASSIMP
void Assimp(benchmark::State& state, const char* file) {
  if (!MakeFiles()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  int faces = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file, 0);
    if (!scene) {
      state.SkipWithError(importer.GetErrorString());
      break;
    }
    faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) faces += int(scene->mMeshes[m]->mNumFaces);
    benchmark::DoNotOptimize(scene);
  }
  state.counters["faces"] = faces;
}
#endif

#ifdef NX_HAVE_ASSIMP
#define NX_SIDE_BY_SIDE(format, file)                                        \
  BENCHMARK_CAPTURE(Converter, format, file)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Assimp, format, file)->Unit(benchmark::kMillisecond)
#else
#define NX_SIDE_BY_SIDE(format, file) \
  BENCHMARK_CAPTURE(Converter, format, file)->Unit(benchmark::kMillisecond)
#endif

NX_SIDE_BY_SIDE(obj, "big.obj");
NX_SIDE_BY_SIDE(stl, "big.stl");
NX_SIDE_BY_SIDE(stl_exponents, "bigexp.stl");
NX_SIDE_BY_SIDE(ase, "big.ase");
NX_SIDE_BY_SIDE(tds, "big.3ds");
NX_SIDE_BY_SIDE(dxf, "big.dxf");
NX_SIDE_BY_SIDE(md2, "anim.md2");
NX_SIDE_BY_SIDE(mocap_ase, "mocap.ase");
BENCHMARK_CAPTURE(Converter, iv, "big.iv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, hrc, "big.hrc")->Unit(benchmark::kMillisecond);
// A model of 26 x 26 points, 1250 triangles, the size of most that worlds load.
NX_SIDE_BY_SIDE(small_obj, "small.obj");

// The processor time of this thread, in milliseconds.
double ThreadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

enum SideFormat { kSideStl, kSideMd2, kSideDxf };

// The file of about the given number of triangles in the format, made on first use; empty when
// it could not be made.
std::string SideFile(const SideFormat format, const int triangles) {
  const char* const types[] = {"stl", "md2", "dxf"};
  const std::string name = "side_" + std::to_string(triangles) + "." + types[format];
  if (std::find(grown.begin(), grown.end(), name) != grown.end()) return name;
  grown.push_back(name);
  bool made;
  if (format == kSideMd2) {
    // kMd2Side points across, as many rows as the triangles need, 198 frames.
    made = WriteMd2(name.c_str(), triangles / (2 * (kMd2Side - 1)) + 1, kMd2Frames);
  } else {
    int side = 2;
    while (2 * (side - 1) * (side - 1) < triangles) side++;
    made = format == kSideStl ? WriteStl(name.c_str(), false, side) : WriteDxf(name.c_str(), side);
  }
  return made ? name : "";
}

void SideBySide(benchmark::State& state, const SideFormat format) {
#ifndef NX_HAVE_ASSIMP
  (void)format;
  state.SkipWithError("skipped: assimp's library was not found when this program was built");
  for (auto _ : state) {}
#else
  if (!MakeFiles()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  const std::string file = SideFile(format, int(state.range(0)));
  if (file.empty()) {
    state.SkipWithError("the file could not be made");
    return;
  }
  std::vector<double> ours, theirs;
  int round = 0, faces = 0, referenceFaces = 0;
  auto loadOurs = [&]() {
    const double start = ThreadMs();
    std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
    const bool ok = conv->LoadModel(file.c_str()).ok;
    faces = conv->numFaces;
    conv.reset();
    ours.push_back(ThreadMs() - start);
    return ok;
  };
  auto loadReference = [&]() {
    const double start = ThreadMs();
    bool ok;
    {
      Assimp::Importer importer;
      const aiScene* scene = importer.ReadFile(file.c_str(), 0);
      ok = scene != nullptr;
      referenceFaces = 0;
      for (unsigned m = 0; ok && m < scene->mNumMeshes; m++)
        referenceFaces += int(scene->mMeshes[m]->mNumFaces);
    }
    theirs.push_back(ThreadMs() - start);
    return ok;
  };
  for (auto _ : state) {
    const bool oursFirst = round++ % 2 == 0;
    bool ok = oursFirst ? loadOurs() : loadReference();
    ok = (oursFirst ? loadReference() : loadOurs()) && ok;
    if (!ok) {
      state.SkipWithError("a load failed");
      break;
    }
  }
  const double mine = Median(ours), reference = Median(theirs);
  state.counters["ours_ms"] = mine;
  state.counters["ref_ms"] = reference;
  state.counters["ratio"] = reference > 0 ? mine / reference : 0;
  const double bestOurs = ours.empty() ? 0 : *std::min_element(ours.begin(), ours.end());
  const double bestTheirs = theirs.empty() ? 0 : *std::min_element(theirs.begin(), theirs.end());
  state.counters["ratio_min"] = bestTheirs > 0 ? bestOurs / bestTheirs : 0;
  state.counters["faces"] = faces;
  state.counters["ref_faces"] = referenceFaces;
#endif
}

// Rounds enough for a steady median: a load of a fraction of a millisecond takes many.
#define NX_SIDE_ROWS(format, n, rounds)         \
  BENCHMARK_CAPTURE(SideBySide, format, format) \
      ->Arg(n)                                  \
      ->Arg(2 * (n))                            \
      ->Arg(4 * (n))                            \
      ->Iterations(rounds)                      \
      ->Unit(benchmark::kMillisecond)

NX_SIDE_ROWS(kSideStl, 25000, 31);
NX_SIDE_ROWS(kSideMd2, 1250, 401);
NX_SIDE_ROWS(kSideDxf, 25000, 31);

// The growth rows' shapes.
enum Shape { kSmallFaces, kStraight, kRound };
const char* const kShapeNames[] = {"small_faces", "straight", "round"};

// An OBJ of the shape with about the given number of corners: strips 100 cells across of two
// triangles a cell, or one face.
bool WriteShapeObj(const char* name, const Shape shape, const int corners) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  if (shape == kSmallFaces) {
    const int across = 100, down = corners / (6 * across);
    for (int j = 0; j <= down; j++)
      for (int i = 0; i <= across; i++)
        fprintf(out, "v %f %f %f\n", i * 0.5, j * 0.5, Height(i, j));
    StripTriangles(across, down,
                   [&](int a, int b, int c) { fprintf(out, "f %d %d %d\n", a + 1, b + 1, c + 1); });
  } else {
    for (int k = 0; k < corners; k++) {
      double x, y;
      if (shape == kRound) {
        x = std::cos(2 * M_PI * k / corners);
        y = std::sin(2 * M_PI * k / corners);
      } else {
        const int side = k / (corners / 4);
        const double t = double(k % (corners / 4)) / (corners / 4);
        const double xs[4] = {t, 1, 1 - t, 0}, ys[4] = {0, t, 1, 1 - t};
        x = xs[side];
        y = ys[side];
      }
      fprintf(out, "v %.9g %.9g 0\n", x, y);
    }
    fprintf(out, "f");
    for (int k = 1; k <= corners; k++) fprintf(out, " %d", k);
    fprintf(out, "\n");
  }
  return fclose(out) == 0;
}

// VLA holds polylines alone: each triangle of the strips is written as its closed outline.
bool WriteStripVla(const char* name, const int corners) {
  FILE* out = fopen(name, "w");
  if (!out) return false;
  const int across = 100, side = across + 1;
  StripTriangles(across, corners / (6 * across), [&](int a, int b, int c) {
    char letter = 'P';
    for (int p : {a, b, c, a}) {
      fprintf(out, "%c %f %f %f\n", letter, (p % side) * 0.5, (p / side) * 0.5,
              Height(p % side, p / side));
      letter = 'L';
    }
  });
  return fclose(out) == 0;
}

// The file of the shape in the format, made on first use; empty when it could not be made.
std::string GrowthFile(const char* type, const Shape shape, const int corners) {
  const std::string base =
      std::string("grow_") + kShapeNames[shape] + "_" + std::to_string(corners);
  const std::string name = base + "." + type;
  if (std::find(grown.begin(), grown.end(), name) != grown.end()) return name;
  bool made;
  if (strcmp(type, "md2") == 0) {
    // The strips' triangles over 10 frames, kMd2Side points across.
    made = WriteMd2(name.c_str(), corners / (6 * (kMd2Side - 1)) + 1, 10);
  } else if (strcmp(type, "vla") == 0) {
    made = WriteStripVla(name.c_str(), corners);
  } else {
    const std::string obj = base + ".obj";
    if (std::find(grown.begin(), grown.end(), obj) == grown.end()) {
      grown.push_back(obj);
      if (!WriteShapeObj(obj.c_str(), shape, corners)) return "";
    }
    made = name == obj || Rewrite(obj.c_str(), name.c_str());
  }
  grown.push_back(name);
  return made ? name : "";
}

void Growth(benchmark::State& state, const char* type, const Shape shape) {
  if (!MakeFiles()) {
    state.SkipWithError("the files could not be made");
    return;
  }
  const std::string file = GrowthFile(type, shape, int(state.range(0)));
  if (file.empty()) {
    state.SkipWithError("the file could not be made");
    return;
  }
  int64_t corners = 0;
  for (auto _ : state) {
    std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
    if (!conv->LoadModel(file.c_str())) state.SkipWithError("the converter refused the file");
    // The line items of a format of polylines stand for its corners.
    corners = conv->numFaces > 0 ? conv->faceStart[size_t(conv->numFaces)] : conv->numLines;
    benchmark::DoNotOptimize(conv->numFaces);
  }
  state.counters["corners"] = double(corners);
  state.counters["per_corner"] = benchmark::Counter(
      double(corners), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// n, 2n and 4n: 60000 corners of small faces (20000 triangles), 5000 around one face.
#define NX_GROWTH(type, shape, n)                         \
  BENCHMARK_CAPTURE(Growth, type##_##shape, #type, shape) \
      ->Arg(n)                                            \
      ->Arg(2 * (n))                                      \
      ->Arg(4 * (n))                                      \
      ->Unit(benchmark::kMillisecond)

#define NX_GROWTH_ALL(type)            \
  NX_GROWTH(type, kSmallFaces, 60000); \
  NX_GROWTH(type, kStraight, 5000);    \
  NX_GROWTH(type, kRound, 5000)

NX_GROWTH_ALL(obj);
NX_GROWTH_ALL(iv);
NX_GROWTH_ALL(hrc);
NX_GROWTH_ALL(smf);
NX_GROWTH(stl, kSmallFaces, 60000);
NX_GROWTH(ase, kSmallFaces, 60000);
NX_GROWTH(3ds, kSmallFaces, 60000);
NX_GROWTH(dxf, kSmallFaces, 60000);
NX_GROWTH(md2, kSmallFaces, 60000);
NX_GROWTH(vla, kSmallFaces, 60000);

}  // namespace

namespace {

std::string LoadAverage() {
  FILE* in = fopen("/proc/loadavg", "r");
  char text[128] = "unknown";
  if (in) {
    if (!fgets(text, sizeof text, in)) strcpy(text, "unknown");
    fclose(in);
  }
  std::string average(text);
  while (!average.empty() && average.back() == '\n') average.pop_back();
  return average;
}

// Keeps the program on one core: the one given in NX_BENCH_CPU, or the one it runs on now.
std::string PinToOneCore() {
  const char* const given = getenv("NX_BENCH_CPU");
  const int cpu = given ? atoi(given) : sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (cpu < 0 || sched_setaffinity(0, sizeof set, &set) != 0) return "not pinned";
  return "core " + std::to_string(cpu);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("pinned_to", PinToOneCore());
  benchmark::AddCustomContext("load_average_before", LoadAverage());
#ifndef NX_HAVE_ASSIMP
  benchmark::AddCustomContext("reference",
                              "assimp not found: the SideBySide and Assimp rows are skipped");
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  fprintf(stderr, "load average after: %s\n", LoadAverage().c_str());
  benchmark::Shutdown();
  return 0;
}
