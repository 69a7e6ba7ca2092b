// The software driver's hot path: a room of textured, lightmapped walls filling a 640 x 480
// frame, and a frame covered with Gouraud-shaded FX triangles, at 8 and 32 bits.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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
  explicit Scene(const int depth) {
    system_.width = kWidth;
    system_.height = kHeight;
    system_.depth = depth;
    driver_ = std::make_unique<Driver>(system_);
    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        texels[y * 64 + x] = (((x ^ y) & 8) ? 0x806040u : 0x405060u) + uint32_t((x * 3 + y) & 15);
    texture_ = driver_->Texture(64, 64, texels);
    ok_ = driver_->Open();
    // The viewer stands inside a box 8 wide, 4 high, 14 deep and looks at the far wall.
    const float x0 = -4, x1 = 4, y0 = -2, y1 = 2, z0 = -4, z1 = 10;
    walls_.reserve(5);  // records point into the walls: they must not move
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
        triangles_.emplace_back();
        FillRecordFX(&triangles_.back(),
                     {at(sx, sy, r0), at(sx + 32, sy, r1), at(sx + 32, sy + 32, r0)}, kWidth,
                     kHeight, kFov, texture_);
        triangles_.emplace_back();
        FillRecordFX(&triangles_.back(),
                     {at(sx, sy, r0), at(sx + 32, sy + 32, r0), at(sx, sy + 32, r1)}, kWidth,
                     kHeight, kFov, texture_);
      }
  }
  bool Ok() const { return ok_; }
  // Share of the frame's pixels that are not black.
  double Covered() const {
    int lit = 0;
    for (const uint32_t c : driver_->Frame()) lit += c != 0;
    return double(lit) / (kWidth * kHeight);
  }
  const Driver& Frame() const { return *driver_; }

  void DrawRoom() {
    driver_->d3->BeginDraw(NX_DRAW_3D);
    for (Wall& wall : walls_) {
      driver_->d3->SetRenderState(NX_RENDER_ZBUFFER_TEST, 0);
      driver_->d3->DrawPolygon(&wall.record);
    }
    driver_->d3->FinishDraw();
  }
  void DrawTriangles() {
    driver_->d3->BeginDraw(NX_DRAW_3D);
    driver_->d3->StartPolygonFX(texture_, NX_FX_GOURAUD);
    for (const nxDrawRecordFX& record : triangles_) driver_->d3->DrawPolygonFX(&record);
    driver_->d3->FinishPolygonFX();
    driver_->d3->FinishDraw();
  }

 private:
  void AddWall(const nxVec3& origin, const nxVec3& e1, const nxVec3& e2) {
    walls_.emplace_back();
    Wall& wall = walls_.back();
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
    wall.polyTexture = std::make_unique<FakePolyTexture>(texture_, texelsU, texelsV);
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
    FillRecord(&wall.record, points, kWidth, kHeight, kFov, texture_, nullptr);
    wall.record.cameraToTextureMatrix = &wall.space.m;
    wall.record.cameraToTextureVector = &wall.space.v;
    wall.record.polyTexture[0] = wall.polyTexture.get();
  }

  System system_;
  std::unique_ptr<Driver> driver_;
  nxDriverTexture* texture_ = nullptr;
  bool ok_ = false;
  std::vector<Wall> walls_;
  std::vector<nxDrawRecordFX> triangles_;
};

void Report(benchmark::State& state) {
  state.counters["frames/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate);
}

void LightmappedRoom(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  if (!scene.Ok()) return state.SkipWithError("no software driver");
  scene.DrawRoom();  // lights the surfaces once
  for (auto _ : state) scene.DrawRoom();
  Report(state);
  state.counters["covered"] = scene.Covered();
}

void GouraudTriangles(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  if (!scene.Ok()) return state.SkipWithError("no software driver");
  for (auto _ : state) scene.DrawTriangles();
  Report(state);
  state.counters["covered"] = scene.Covered();
}

}  // namespace

BENCHMARK(LightmappedRoom)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(GouraudTriangles)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
