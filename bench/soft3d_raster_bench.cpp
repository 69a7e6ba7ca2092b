// The software driver's hot path: a room of textured, lightmapped walls filling a 640 x 480
// frame, the same room in fog that thickens with the distance (full at the far wall), and a frame
// covered with Gouraud-shaded FX triangles, at 8 and 32 bits.
//
// Side by side with the reference: the same polygons drawn by Mesa's llvmpipe on this thread
// alone (LlvmpipeRoom, LlvmpipeGouraudTriangles), and a table of ours / theirs at the end.
// With NX_RASTER_COMPARE set, the frames of the two are compared too: the share of pixels that
// differ by more than 32 in a channel, and where the first few of them are.
//
// Before and after: with NX_RASTER_BEFORE naming the plug-in of another build (an earlier
// nxsoft3d.so), each scene is drawn by both, loaded side by side, and a table of frames per
// second of the two ends the output. Run pinned to one processor, with repetitions interleaved
// so that both see the same machine (one command line):
//   NX_RASTER_BEFORE=/path/to/old/bin/nxsoft3d.so taskset -c 2 bin/soft3d_raster_bench
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl_reference.h"
#include "plugins/soft3d_scene.h"

using namespace soft3d;

namespace {

const int kWidth = 640, kHeight = 480;
const float kFov = kHeight;

// A wall of the room as the engine hands it over: clipped at the near limit, projected.
struct Wall {
  std::vector<nxVec3> points;
  TextureSpace space;
  std::unique_ptr<FakePolyTexture> polyTexture;
  std::unique_ptr<FakeLightmap> lightmap;
  nxDrawRecord record;
};

std::vector<nxVec3> ClipNear(const std::vector<nxVec3>& in, const float nearZ) {
  std::vector<nxVec3> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const nxVec3& p = in[(i + in.size() - 1) % in.size()];
    const nxVec3& c = in[i];
    const bool pIn = p.z >= nearZ, cIn = c.z >= nearZ;
    if (pIn != cIn) {
      const float t = (nearZ - p.z) / (c.z - p.z);
      out.emplace_back(p.x + t * (c.x - p.x), p.y + t * (c.y - p.y), nearZ);
    }
    if (cIn) out.push_back(c);
  }
  return out;
}

class Scene {
 public:
  Scene(const int depth, nxPluginFactory* factory) {
    system.width = kWidth;
    system.height = kHeight;
    system.depth = depth;
    driver = std::make_unique<Driver>(system, factory);
    texture = driver->Texture(64, 64, Texels());
    ok = driver->Open();
    // The viewer stands inside a box 8 wide, 4 high, 14 deep and looks at the far wall.
    const float x0 = -4, x1 = 4, y0 = -2, y1 = 2, z0 = -4, z1 = 10;
    walls.reserve(5);  // records point into the walls: they must not move
    AddWall({x0, y0, z1}, {x1 - x0, 0, 0}, {0, y1 - y0, 0});  // far wall
    AddWall({x0, y0, z0}, {0, 0, z1 - z0}, {0, y1 - y0, 0});  // left
    AddWall({x1, y0, z1}, {0, 0, z0 - z1}, {0, y1 - y0, 0});  // right
    AddWall({x0, y0, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0});  // floor
    AddWall({x0, y1, z1}, {x1 - x0, 0, 0}, {0, 0, z0 - z1});  // ceiling
    // The FX grid: two triangles per 32 x 32 pixel cell at depth 2.
    for (int cy = 0; cy < kHeight / 32; ++cy)
      for (int cx = 0; cx < kWidth / 32; ++cx) {
        const auto at = [](const int sx, const int sy, const float r) {
          const float z = 2;
          return FxVertex{nxVec3((sx - kWidth / 2) * z / kFov, (sy - kHeight / 2) * z / kFov, z),
                          sx / 64.0f,
                          sy / 64.0f,
                          r,
                          1.0f - r,
                          0.5f};
        };
        const int sx = cx * 32, sy = cy * 32;
        const float r0 = float((cx + cy) % 5) / 4, r1 = float((cx * 3 + cy) % 5) / 4;
        triangles.emplace_back();
        FillRecordFX(&triangles.back(),
                     {at(sx, sy, r0), at(sx + 32, sy, r1), at(sx + 32, sy + 32, r0)}, kWidth,
                     kHeight, kFov, texture);
        triangles.emplace_back();
        FillRecordFX(&triangles.back(),
                     {at(sx, sy, r0), at(sx + 32, sy + 32, r0), at(sx, sy + 32, r1)}, kWidth,
                     kHeight, kFov, texture);
      }
  }
  bool Ok() const { return ok; }
  // Share of the frame's pixels that are not black.
  double Covered() const {
    int lit = 0;
    for (const uint32_t c : driver->Frame()) lit += c != 0;
    return double(lit) / (kWidth * kHeight);
  }
  const Driver& Frame() const { return *driver; }
  // The texels of the walls and the triangles.
  static std::vector<uint32_t> Texels() {
    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        texels[y * 64 + x] = (((x ^ y) & 8) ? 0x806040u : 0x405060u) + uint32_t((x * 3 + y) & 15);
    return texels;
  }

  // The room's walls as triangles for the reference: texel coordinates from each wall's texture
  // space, lightmap coordinates in whole lightmaps, and the lightmaps side by side in one
  // texture (a row of cells each).
  void RoomForReference(std::vector<glref::Vertex>* out, std::vector<uint32_t>* lightmaps, int* lw,
                        int* lh) const {
    *lw = 0;
    *lh = 0;
    for (const Wall& wall : walls) {
      *lw = std::max(*lw, wall.lightmap->width);
      *lh += wall.lightmap->height;
    }
    int side = 1;
    while (side < std::max(*lw, *lh)) side *= 2;
    *lw = *lh = side;
    lightmaps->assign(size_t(side) * side, 0);
    int top = 0;
    for (const Wall& wall : walls) {
      const FakeLightmap& lm = *wall.lightmap;
      for (int y = 0; y < lm.height; ++y)
        for (int x = 0; x < lm.width; ++x) {
          const int at = y * lm.width + x;
          (*lightmaps)[size_t(top + y) * side + x] = (uint32_t(lm.planes[0][at]) << 16) |
                                                     (uint32_t(lm.planes[1][at]) << 8) |
                                                     lm.planes[2][at];
        }
      const auto vertex = [&](const nxVec3& p) {
        const nxVec3 d(p.x - wall.space.v.x, p.y - wall.space.v.y, p.z - wall.space.v.z);
        const nxMat3& m = wall.space.m;
        const float u = m.m11 * d.x + m.m12 * d.y + m.m13 * d.z;
        const float v = m.m21 * d.x + m.m22 * d.y + m.m23 * d.z;
        // 64 texels a texture, 16 texels a lightmap cell.
        return glref::Vertex{
            p.x, p.y, p.z, u, v, (u * 4 + 0.5f) / side, (top + v * 4 + 0.5f) / side, 1, 1, 1};
      };
      for (size_t i = 1; i + 1 < wall.points.size(); ++i)
        for (const size_t k : {size_t(0), i, i + 1}) out->push_back(vertex(wall.points[k]));
      top += lm.height;
    }
  }
  // The FX triangles for the reference: camera-space corners back from the records.
  void TrianglesForReference(std::vector<glref::Vertex>* out) const {
    for (const nxDrawRecordFX& r : triangles)
      for (int i = 0; i < 3; ++i) {
        const nxDrawVertexFX& v = r.vertices[i];
        const float z = 1 / v.invZ;
        out->push_back(glref::Vertex{(v.sx - kWidth / 2) * z / kFov,
                                     (v.sy - kHeight / 2) * z / kFov, z, v.u, v.v, 0, 0, v.r, v.g,
                                     v.b});
      }
  }

  void DrawRoom(const bool fogged = false) {
    driver->d3->BeginDraw(kDraw3D);
    for (Wall& wall : walls) {
      driver->d3->SetRenderState(kRenderZbufferTest, 0);
      wall.record.useFog = fogged;
      driver->d3->DrawPolygon(&wall.record);
    }
    driver->d3->FinishDraw();
  }
  void DrawTriangles() {
    driver->d3->BeginDraw(kDraw3D);
    driver->d3->StartPolygonFX(texture, kFxGouraud);
    for (const nxDrawRecordFX& record : triangles) driver->d3->DrawPolygonFX(&record);
    driver->d3->FinishPolygonFX();
    driver->d3->FinishDraw();
  }

 private:
  void AddWall(const nxVec3& origin, const nxVec3& e1, const nxVec3& e2) {
    walls.emplace_back();
    Wall& wall = walls.back();
    const std::vector<nxVec3> corners = {
        origin, nxVec3(origin.x + e1.x, origin.y + e1.y, origin.z + e1.z),
        nxVec3(origin.x + e1.x + e2.x, origin.y + e1.y + e2.y, origin.z + e1.z + e2.z),
        nxVec3(origin.x + e2.x, origin.y + e2.y, origin.z + e2.z)};
    wall.points = ClipNear(corners, 0.05f);
    // The texture repeats every 2 units: 32 texels a unit.
    const float len1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
    const float len2 = std::sqrt(e2.x * e2.x + e2.y * e2.y + e2.z * e2.z);
    const TextureSpace once = SpaceOf(origin, e1, e2);
    wall.space = once;
    const float k1 = len1 / 2, k2 = len2 / 2;
    wall.space.m = nxMat3(once.m.m11 * k1, once.m.m12 * k1, once.m.m13 * k1, once.m.m21 * k2,
                          once.m.m22 * k2, once.m.m23 * k2, once.m.m31, once.m.m32, once.m.m33);
    const int texelsU = static_cast<int>(k1 * 64), texelsV = static_cast<int>(k2 * 64);
    wall.polyTexture = std::make_unique<FakePolyTexture>(texture, texelsU, texelsV);
    wall.polyTexture->cellShift = 4;
    wall.lightmap =
        std::make_unique<FakeLightmap>(texelsU / 16 + 2, texelsV / 16 + 2, 128, 128, 128);
    for (int y = 0; y < wall.lightmap->height; ++y)
      for (int x = 0; x < wall.lightmap->width; ++x)
        wall.lightmap->Set(x, y, uint8_t(64 + (x * 13 + y * 7) % 160), uint8_t(80 + (x * 5) % 120),
                           uint8_t(96 + (y * 11) % 100));
    wall.polyTexture->lightmap = wall.lightmap.get();
    // Camera-space records point at the wall's own texture space.
    std::vector<nxVec3> points = wall.points;
    FillRecord(&wall.record, points, kWidth, kHeight, kFov, texture, nullptr);
    wall.record.cameraToTextureMatrix = &wall.space.m;
    wall.record.cameraToTextureVector = &wall.space.v;
    wall.record.polyTexture[0] = wall.polyTexture.get();
    // Bluish grey fog, full (and past) at the far wall 10 units away.
    for (size_t i = 0; i < points.size(); ++i)
      wall.record.fog[i] = nxDrawFog{0.45f, 0.55f, 0.7f, std::max(0.0f, points[i].z) / 9.0f};
  }

  System system;
  std::unique_ptr<Driver> driver;
  nxDriverTexture* texture = nullptr;
  bool ok = false;
  std::vector<Wall> walls;
  std::vector<nxDrawRecordFX> triangles;
};

void Report(benchmark::State& state) {
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate);
}

void LightmappedRoom(benchmark::State& state, nxPluginFactory* factory) {
  Scene scene(static_cast<int>(state.range(0)), factory);
  if (!scene.Ok()) return state.SkipWithError("no software driver");
  scene.DrawRoom();  // lights the surfaces once
  for (auto _ : state) scene.DrawRoom();
  Report(state);
  state.counters["covered"] = scene.Covered();
}

void FoggedRoom(benchmark::State& state, nxPluginFactory* factory) {
  Scene scene(static_cast<int>(state.range(0)), factory);
  if (!scene.Ok()) return state.SkipWithError("no software driver");
  scene.DrawRoom(true);  // lights the surfaces once
  for (auto _ : state) scene.DrawRoom(true);
  Report(state);
  state.counters["covered"] = scene.Covered();
}

void GouraudTriangles(benchmark::State& state, nxPluginFactory* factory) {
  Scene scene(static_cast<int>(state.range(0)), factory);
  if (!scene.Ok()) return state.SkipWithError("no software driver");
  for (auto _ : state) scene.DrawTriangles();
  Report(state);
  state.counters["covered"] = scene.Covered();
}

const char* const kRoomShader =
    "precision mediump float;\n"
    "varying vec2 uv; varying vec2 st; uniform sampler2D texture0; uniform sampler2D texture1;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(texture2D(texture0, uv).rgb * texture2D(texture1, st).rgb * 2.0, 1.0);\n"
    "}\n";
const char* const kGouraudShader =
    "precision mediump float;\n"
    "varying vec2 uv; varying vec3 colour; uniform sampler2D texture0;\n"
    "void main() { gl_FragColor = vec4(texture2D(texture0, uv).rgb * colour, 1.0); }\n";

// The reference drawing one of the scenes: false with the reason when there is none.
struct Reference {
  glref::Reference gl;
  GLsizei count = 0;

  bool Open(const bool room, std::string* why) {
    if (!gl.Open(kWidth, kHeight, kFov)) {
      *why = gl.Error();
      return false;
    }
    Scene scene(32, Factory());
    std::vector<glref::Vertex> vertices;
    const GLuint program = gl.Program(room ? kRoomShader : kGouraudShader);
    if (!program) {
      *why = gl.Error();
      return false;
    }
    gl.Texture(64, 64, Scene::Texels(), false, 0);
    if (room) {
      std::vector<uint32_t> lightmaps;
      int lw = 0, lh = 0;
      scene.RoomForReference(&vertices, &lightmaps, &lw, &lh);
      gl.Texture(lw, lh, lightmaps, true, 1);
      // The room is drawn without depth test, as the benchmark draws it.
      gl.gl.Disable(GL_DEPTH_TEST);
    } else {
      scene.TrianglesForReference(&vertices);
    }
    gl.Bind(program, gl.Vertices(vertices));
    count = GLsizei(vertices.size());
    Draw();  // compiles what the shaders need
    return true;
  }
  void Draw() {
    gl.Clear();
    gl.gl.DrawArrays(GL_TRIANGLES, 0, count);
    gl.Finish();
  }
};

void LlvmpipeScene(benchmark::State& state, const bool room) {
  Reference reference;
  std::string why;
  if (!reference.Open(room, &why)) return state.SkipWithError(("no llvmpipe: " + why).c_str());
  for (auto _ : state) reference.Draw();
  Report(state);
  state.SetLabel(reference.gl.Renderer());
}
void LlvmpipeRoom(benchmark::State& state) { LlvmpipeScene(state, true); }
void LlvmpipeGouraudTriangles(benchmark::State& state) { LlvmpipeScene(state, false); }

// Prints how far the software driver's Gouraud triangles at 32 bits are from the reference's.
void CompareWithReference() {
  Reference reference;
  std::string why;
  if (!reference.Open(false, &why)) {
    std::printf("no comparison: %s\n", why.c_str());
    return;
  }
  const std::vector<uint32_t> theirs = reference.gl.Frame();
  Scene scene(32, Factory());
  scene.DrawTriangles();
  const std::vector<uint32_t> ours = scene.Frame().Frame();
  int far = 0, shown = 0;
  std::map<int, int> rowsInCell;
  for (int row = 0; row < kHeight; ++row)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t a = ours[size_t(row) * kWidth + x], b = theirs[size_t(row) * kWidth + x];
      int most = 0;
      for (const int shift : {16, 8, 0})
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      if (most <= 32) continue;
      ++far;
      ++rowsInCell[row % 32];
      if (shown++ < 8) std::printf("  (%d, row %d): ours %06X, reference %06X\n", x, row, a, b);
    }
  std::printf("Gouraud triangles: %.2f%% of the pixels differ from the reference by more than 32",
              100.0 * far / (kWidth * kHeight));
  for (const auto& [row, n] : rowsInCell)
    std::printf("%s row %d of a cell: %d", row == rowsInCell.begin()->first ? ";" : ",", row, n);
  std::printf("\n");
}

// The console's report, and each benchmark's frames per second (the median of repetitions)
// kept for the table at the end.
class FramesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto frames = run.counters.find("frames/s");
      if (run.error_occurred || frames == run.counters.end()) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      framesPerSecond[run.run_name.function_name + "/" + run.run_name.args] = frames->second.value;
    }
  }
  void PrintTable() const {
    std::printf("\n%-26s %12s %12s %8s\n", "frames per second", "before", "after", "ratio");
    for (const auto& [name, after] : framesPerSecond) {
      if (name.rfind("Before", 0) == 0) continue;
      const auto before = framesPerSecond.find("Before" + name);
      if (before == framesPerSecond.end()) continue;
      std::printf("%-26s %12.1f %12.1f %7.2fx\n", name.c_str(), before->second, after,
                  after / before->second);
    }
  }

 private:
  std::map<std::string, double> framesPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* beforePath = std::getenv("NX_RASTER_BEFORE");
  nxPluginFactory* before = beforePath && *beforePath ? LoadFactory(beforePath) : nullptr;
  if (beforePath && *beforePath && !before) {
    std::fprintf(stderr, "cannot load the driver plug-in %s\n", beforePath);
    return 1;
  }
  const struct {
    const char* name;
    void (*draw)(benchmark::State&, nxPluginFactory*);
  } scenes[] = {{"LightmappedRoom", LightmappedRoom},
                {"FoggedRoom", FoggedRoom},
                {"GouraudTriangles", GouraudTriangles}};
  for (const auto& scene : scenes)
    for (nxPluginFactory* factory : {before, Factory()}) {
      if (!factory) continue;
      const std::string name = std::string(factory == before ? "Before" : "") + scene.name;
      benchmark::RegisterBenchmark(name.c_str(), scene.draw, factory)
          ->Arg(8)
          ->Arg(32)
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::RegisterBenchmark("LlvmpipeRoom", LlvmpipeRoom)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LlvmpipeGouraudTriangles", LlvmpipeGouraudTriangles)
      ->Unit(benchmark::kMillisecond);
  // NX_RASTER_DUMP=prefix writes each scene's frame at each depth as raw 0x00RRGGBB words, for
  // telling whether a change of the rasterizer changed any pixel.
  const char* dump = std::getenv("NX_RASTER_DUMP");
  if (dump && *dump)
    for (const int depth : {8, 32}) {
      Scene scene(depth, Factory());
      for (const bool room : {true, false}) {
        if (room) scene.DrawRoom();
        else scene.DrawTriangles();
        const std::vector<uint32_t> frame = scene.Frame().Frame();
        const std::string name =
            std::string(dump) + (room ? "room" : "gouraud") + std::to_string(depth) + ".raw";
        if (FILE* const out = std::fopen(name.c_str(), "wb")) {
          std::fwrite(frame.data(), 4, frame.size(), out);
          std::fclose(out);
        }
      }
    }
  const char* compare = std::getenv("NX_RASTER_COMPARE");
  if (compare && *compare) CompareWithReference();
  FramesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (before) reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
