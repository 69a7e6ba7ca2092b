// Fuzz target: the software driver's fogged spans on each path the processor has. The bytes are
// a list of fogged walls (face on or at a slant, tiled or lit, with and without the depth test, at
// every interpolation setting) whose fog colours and weights run from below 0 to past 1 at their
// corners, now and then so far past that the fog sums outgrow 32 bits. Each list is drawn at 8,
// 16 and 32 bits one pixel at a time (NX_RASTER_NARROW=1, the reference), eight pixels at a time
// (NX_RASTER_NARROW=8) and on the processor's widest path; every pixel and every depth of the
// wide frames must be the reference's, byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_raster.h"
#include "plugins/soft3d_scene.h"

using nxfuzz::ByteStream;

namespace {

const int kWidth = 83, kHeight = 47;
// The paths, the reference first (values of NX_RASTER_NARROW; null for the widest).
const char* const kPaths[] = {"1", "8", nullptr};
const int kPathCount = 3;

// A frame's pixels (as stored) and depths.
struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> depths;
};

// One driver of a depth, with a tiled texture whose channels are 0 and 255, a noisy one and a lit
// surface of it.
class Bench {
 public:
  explicit Bench(const int depth) {
    system.width = kWidth;
    system.height = kHeight;
    system.depth = depth;
    driver = std::make_unique<soft3d::Driver>(system);
    if (!driver->d3) Fail("cannot make the software driver");
    const uint32_t extremes[] = {0x000000, 0xFFFFFF, 0xFF00FF, 0x00FF00, 0xFF0000, 0x0000FF};
    std::vector<uint32_t> checker(16 * 16), noise(64 * 32);
    for (size_t i = 0; i < checker.size(); ++i) checker[i] = extremes[(i + i / 16) % 6];
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    for (const uint32_t c : extremes) driver->Reserve(c);
    textures[0] = driver->Texture(16, 16, checker);
    textures[1] = driver->Texture(64, 32, noise);
    if (!driver->Open()) Fail("cannot open the software driver");
    surface = std::make_unique<soft3d::FakePolyTexture>(textures[1], 61, 29);
    lightmap = std::make_unique<soft3d::FakeLightmap>(61 / 4 + 2, 29 / 4 + 2, 255, 128, 0);
    lightmap->Set(1, 1, 0, 255, 255);
    surface->lightmap = lightmap.get();
  }

  // The walls of the input drawn on a fresh frame.
  Frame Draw(ByteStream in) {
    if (!driver->BeginFrame()) Fail("cannot begin a frame");
    for (int walls = 0; walls < 8 && !in.AtEnd(); walls++) Wall(in);
    driver->d3->FinishDraw();
    Frame frame;
    const int bytes = driver->Bytes();
    for (int y = 0; y < kHeight; y++) {
      uint8_t* row = nullptr;
      uint32_t* depth = nullptr;
      if (driver->d2->GetPixelAt(0, y, &row) != kOk || !row ||
          driver->d3->GetZBufPoint(0, y, &depth) != kOk || !depth)
        Fail("cannot read the frame");
      frame.pixels.insert(frame.pixels.end(), row, row + kWidth * bytes);
      frame.depths.insert(frame.depths.end(), depth, depth + kWidth);
    }
    return frame;
  }

  int Depth() const { return system.depth; }
  int Bytes() const { return driver->Bytes(); }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "fog paths: %s\n", what);
    std::abort();
  }

  // A fog value at a corner: mostly -0.5 .. 1.5 in fine steps, with 0 and 1 themselves; with
  // `far`, now and then thousands, past what 32-bit sums hold.
  static float FogValue(ByteStream& in, const bool far) {
    const uint8_t b = in.U8();
    if (b == 0) return 0;
    if (b == 1) return 1;
    if (far && b == 255) return 3000.0f * float(in.U8() + 1) / 256.0f;
    return -0.5f + float(b) / 127.5f;
  }

  void Wall(ByteStream& in) {
    const uint8_t flags = in.U8();
    nxDriver3D* const d3 = driver->d3;
    d3->SetRenderState(kRenderZbufferTest, flags & 1);
    d3->SetRenderState(kRenderInterpolation, (flags >> 1) & 3);
    // Depths at the left and right edges: equal for a wall face on.
    const float z0 = 0.4f + float(in.U8()) / 8.0f;
    const float z1 = flags & 8 ? z0 : 0.4f + float(in.U8()) / 8.0f;
    const float side = (float(in.U8()) - 128.0f) / 40.0f, wide = 0.2f + float(in.U8()) / 40.0f;
    const float low = -(0.1f + float(in.U8()) / 64.0f), high = 0.1f + float(in.U8()) / 64.0f;
    const std::vector<nxVec3> wall = {nxVec3(side - wide, low, z0), nxVec3(side + wide, low, z1),
                                      nxVec3(side + wide, high, z1), nxVec3(side - wide, high, z0)};
    const float su = 0.05f + float(in.U8()) / 32.0f, sv = 0.05f + float(in.U8()) / 32.0f;
    const soft3d::TextureSpace space =
        soft3d::SpaceOf(wall[0], nxVec3(su, 0, (z1 - z0) * su / (2 * wide)), nxVec3(0, sv, 0));
    nxDriverTexture* const texture = textures[(flags >> 4) & 1];
    nxDrawRecord record;
    soft3d::FillRecord(&record, wall, kWidth, kHeight, float(kHeight), texture, &space);
    // A lit surface takes the general runs, which fog one pixel at a time on every path.
    record.polyTexture[0] = flags & 0x20 ? surface.get() : nullptr;
    record.useFog = true;
    const bool far = flags & 0x40;
    for (int v = 0; v < 4; ++v)
      record.fog[v] =
          nxDrawFog{FogValue(in, far), FogValue(in, far), FogValue(in, far), FogValue(in, far)};
    d3->DrawPolygon(&record);
  }

  soft3d::System system;
  std::unique_ptr<soft3d::Driver> driver;
  nxDriverTexture* textures[2] = {nullptr, nullptr};
  std::unique_ptr<soft3d::FakePolyTexture> surface;
  std::unique_ptr<soft3d::FakeLightmap> lightmap;
};

// Makes the rasterizers draw on the path: the path is chosen, for the whole process, when a
// rasterizer is made, from NX_RASTER_NARROW.
void UsePath(const char* narrow) {
  static soft3d::System system;
  if (narrow) setenv("NX_RASTER_NARROW", narrow, 1);
  { soft3d::Driver chooser(system); }
  unsetenv("NX_RASTER_NARROW");
}

// Aborts at the first byte of the frame that differs from the reference's.
void Compare(const Bench& bench, const char* path, const Frame& reference, const Frame& frame) {
  const auto report = [&](const char* what, const size_t at) {
    std::fprintf(stderr, "%d bits, %s: %s (%d, %d) differs from the one-pixel path's\n",
                 bench.Depth(), path ? (std::string("NX_RASTER_NARROW=") + path).c_str() : "widest",
                 what, int(at % kWidth), int(at / kWidth));
    std::abort();
  };
  for (size_t i = 0; i < frame.depths.size(); i++)
    if (frame.depths[i] != reference.depths[i]) report("depth at", i);
  for (size_t i = 0; i < frame.pixels.size(); i++)
    if (frame.pixels[i] != reference.pixels[i]) report("pixel", i / size_t(bench.Bytes()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A driver of each depth for each path, kept for the process: an 8-bit frame's palette follows
  // the colours of the frames before, so each path's frames have the same history.
  static const int kDepths[] = {8, 16, 32};
  static Bench* benches[3][kPathCount];
  if (!benches[0][0])
    for (int b = 0; b < 3; b++)
      for (int p = 0; p < kPathCount; p++) benches[b][p] = new Bench(kDepths[b]);
  Frame frames[3][kPathCount];
  for (int p = 0; p < kPathCount; p++) {
    UsePath(kPaths[p]);
    for (int b = 0; b < 3; b++) frames[b][p] = benches[b][p]->Draw(ByteStream(data, size));
  }
  for (int b = 0; b < 3; b++)
    for (int p = 1; p < kPathCount; p++)
      Compare(*benches[b][0], kPaths[p], frames[b][0], frames[b][p]);
  return 0;
}
