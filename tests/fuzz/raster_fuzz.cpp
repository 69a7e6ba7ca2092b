// Fuzz target: the software driver's rasterizer. The bytes are a list of drawing operations
// (regular lightmapped polygons, FX runs of flat, Gouraud and textured polygons, fog polygons,
// halos, 3D lines, render states) whose every number comes from the input: screen positions at
// and beside the frame's edges or anywhere in the float range, NaN and infinities, texture
// spaces that divide by almost zero, up to the record's hundred corners on one point. They are
// drawn through the plug-in the build made, headless, into a frame of 8 bits and one of 32 bits
// with a clip rectangle from the input. Beyond the sanitizers' checks of every write, the
// pixels and depths outside the clip rectangle must stay as they were cleared.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_raster.h"
#include "plugins/soft3d_scene.h"
#include "system/iface/halorenderer.h"

using nxfuzz::ByteStream;

namespace {

// The render states the rasterizer knows, with values that mean something to it.
const int kStates[] = {kRenderZbufferTest,   kRenderPolygonMode, kRenderTransparency,
                       kRenderMipmap,        kRenderTexture,     kRenderFilter,
                       kRenderLighting,      kRenderInterlace,   kRenderMmx,
                       kRenderInterpolation, kRenderMaxpolygons, kRenderGouraud};
const int kStateCount = sizeof kStates / sizeof kStates[0];

// A polygon texture with a lightmap of its cells, as the engine makes them.
struct LitSurface {
  std::unique_ptr<soft3d::FakePolyTexture> texture;
  std::unique_ptr<soft3d::FakeLightmap> lightmap;
};

// One driver, its textures and surfaces, and the states it starts each input with.
class Bench {
 public:
  Bench(int width, int height, int depth) {
    system.width = width;
    system.height = height;
    system.depth = depth;
    driver = std::make_unique<soft3d::Driver>(system);
    if (!driver->d3) Fail("cannot make the software driver");
    std::vector<uint32_t> checker, stripes, one = {0x40C080}, wide;
    for (int i = 0; i < 64; i++) checker.push_back(((i ^ (i >> 3)) & 1) ? 0xE0E0E0 : 0x202080);
    for (int i = 0; i < 16 * 2; i++) stripes.push_back(i % 3 ? 0xFF0000 : 0x00FF00);
    for (int i = 0; i < 64 * 64; i++) wide.push_back(uint32_t(i * 2654435761u) & 0xFFFFFF);
    for (const uint32_t c : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu})
      driver->Reserve(c);
    textures.push_back(driver->Texture(8, 8, checker));
    textures.push_back(driver->Texture(1, 1, one));
    textures.push_back(driver->Texture(16, 2, stripes));
    textures.push_back(driver->Texture(64, 64, wide));
    // The checker with its dark squares transparent.
    nxDriverTexture* const keyed = driver->Texture(8, 8, checker);
    keyed->SetTransparent(0x20, 0x20, 0x80);
    textures.push_back(keyed);
    if (!driver->Open()) Fail("cannot open the software driver");
    // Lit surfaces of several sizes, offsets and mipmap levels, some without lightmap.
    const struct {
      int texture, width, height, minU, minV, level;
      bool lightmap;
    } shapes[] = {{0, 8, 8, 0, 0, 0, false},   {0, 37, 21, -13, 5, 0, true},
                  {3, 61, 29, 0, -7, 1, true}, {2, 1, 1, 0, 0, 3, true},
                  {4, 16, 16, 3, 3, 2, true},  {1, 130, 3, -1000, 70, 0, true}};
    for (const auto& s : shapes) {
      LitSurface lit;
      lit.texture =
          std::make_unique<soft3d::FakePolyTexture>(textures[size_t(s.texture)], s.width, s.height);
      lit.texture->minU = s.minU;
      lit.texture->minV = s.minV;
      lit.texture->level = s.level;
      if (s.lightmap) {
        lit.lightmap =
            std::make_unique<soft3d::FakeLightmap>(s.width / 4 + 2, s.height / 4 + 2, 200, 120, 60);
        lit.lightmap->Set(0, 0, 255, 255, 255);
        lit.texture->lightmap = lit.lightmap.get();
      }
      surfaces.push_back(std::move(lit));
    }
    void* out = nullptr;
    if (driver->d3->QueryInterface(IID_nxHaloRenderer, &out) != kOk || !out)
      Fail("the software driver has no halos");
    halos = static_cast<nxHaloRenderer*>(out);
    for (const float c : {1.0f, 0.3f}) {
      nxHalo* halo = nullptr;
      halos->CreateHalo(c, 1.0f - c, 0.5f, &halo);
      if (halo) haloHandles.push_back(halo);
    }
    for (int i = 0; i < kStateCount; i++) driver->d3->GetRenderState(kStates[i], &defaults[i]);
  }
  ~Bench() {
    for (nxHalo* halo : haloHandles) halos->DestroyHalo(halo);
    halos->Release();
  }

  void Run(ByteStream in);

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "raster bench: %s\n", what);
    std::abort();
  }
  nxDriverTexture* PickTexture(ByteStream& in) {
    const uint8_t k = in.U8();
    return k % 8 < textures.size() ? textures[k % 8] : nullptr;
  }
  void RegularPolygon(ByteStream& in);
  void FxPolygon(ByteStream& in, nxDriverTexture* texture);
  void FxRun(ByteStream& in);
  void Halo(ByteStream& in);
  void Line(ByteStream& in);
  int Corners(ByteStream& in) {
    const uint8_t k = in.U8();
    // Mostly few corners; now and then the most a record holds, or a count it cannot hold.
    if (k < 200) return 3 + k % 6;
    if (k < 240) return k % 2 ? kDrawMaxVertices : k % 3;
    return int(in.U32());
  }
  // Aborts at a pixel outside the clip rectangle that is not as it was cleared.
  void CheckOutsideClip();

  soft3d::System system;
  std::unique_ptr<soft3d::Driver> driver;
  std::vector<nxDriverTexture*> textures;
  std::vector<LitSurface> surfaces;
  nxHaloRenderer* halos = nullptr;
  std::vector<nxHalo*> haloHandles;
  int32_t defaults[kStateCount] = {};
  int clip[4] = {0, 0, 0, 0};
  // Texture spaces of the regular records; they must outlive the draw calls only.
  nxMat3 matrix;
  nxVec3 vector;
};

void Bench::RegularPolygon(ByteStream& in) {
  nxDrawRecord record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  const int n = Corners(in);
  record.numVertices = n;
  const int count = n < 0 ? 0 : n > kDrawMaxVertices ? kDrawMaxVertices : n;
  const float w = float(system.width), h = float(system.height);
  const uint8_t shape = in.U8();
  for (int i = 0; i < count; i++) {
    // Every corner on one point, or corners of their own.
    if (shape < 32 && i > 0) record.vertices[i] = record.vertices[0];
    else record.vertices[i] = nxDrawVertex{in.Near(w), in.Near(h)};
  }
  record.useFog = in.U8() & 1;
  if (record.useFog)
    for (int i = 0; i < count; i++)
      record.fog[i] = nxDrawFog{in.Unit(), in.Unit(), in.Unit(), in.Unit()};
  record.invAspect = in.U8() < 200 ? 1.0f / h : in.Any();
  record.texture = PickTexture(in);
  const uint8_t space = in.U8();
  if (space < 128) {
    // A texture space from whole numbers and fractions, often almost singular.
    matrix = nxMat3(in.Any(), in.Any(), in.Any(), in.Any(), in.Any(), in.Any(), in.Any(), in.Any(),
                    in.Any());
  } else if (space < 224) {
    // Face-on, scaled by a value from the input on each axis.
    const float su = in.Any(), sv = in.Any();
    matrix = nxMat3(su, 0, 0, 0, sv, 0, 0, 0, 1);
  } else {
    matrix = nxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
  }
  vector = nxVec3(in.Any(), in.Any(), in.Any());
  if (space % 5 != 4) {
    record.cameraToTextureMatrix = &matrix;
    record.cameraToTextureVector = &vector;
  }
  if (in.U8() < 200) record.plane = nxDrawPlane{0, 0, -1, in.Any()};
  else record.plane = nxDrawPlane{in.Any(), in.Any(), in.Any(), in.Any()};
  const uint8_t lit = in.U8();
  if (lit % 8 < surfaces.size()) {
    soft3d::FakePolyTexture* const polyTexture = surfaces[lit % 8].texture.get();
    record.polyTexture[0] = polyTexture;
    if (lit & 0x80) {
      record.polyTexture[1] = polyTexture;
      record.polyTexture[2] = polyTexture;
      record.polyTexture[3] = polyTexture;
    }
    // The engine marks cells dirty when a light changes.
    if (lit & 0x40) polyTexture->MarkAllDirty();
    polyTexture->lightsChanged = (lit & 0x20) != 0;
  }
  const uint8_t alpha = in.U8();
  record.alpha = alpha < 128 ? 0 : alpha < 250 ? alpha % 101 : int32_t(in.U32());
  record.mipmap = in.U8() & 1;
  record.z = in.U8() < 192 ? 1.0f + float(in.U8()) / 16.0f : in.Any();
  driver->d3->DrawPolygon(&record);
}

void Bench::FxPolygon(ByteStream& in, nxDriverTexture* texture) {
  nxDrawRecordFX record;
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  const int n = Corners(in);
  record.numVertices = n;
  const int count = n < 0 ? 0 : n > kDrawMaxVertices ? kDrawMaxVertices : n;
  const float w = float(system.width), h = float(system.height);
  const uint8_t shape = in.U8();
  for (int i = 0; i < count; i++) {
    nxDrawVertexFX& v = record.vertices[i];
    if (shape < 32 && i > 0) {
      v = record.vertices[0];
      continue;
    }
    v.sx = in.Near(w);
    v.sy = in.Near(h);
    v.invZ = in.U8() < 192 ? 1.0f / (1.0f + float(in.U8()) / 8.0f) : in.Any();
    v.u = in.U8() < 160 ? float(in.U8()) / 64.0f : in.Any();
    v.v = in.U8() < 160 ? float(in.U8()) / 64.0f : in.Any();
    v.r = 2 * in.Unit();
    v.g = 2 * in.Unit();
    v.b = 2 * in.Unit();
  }
  record.useFog = in.U8() & 1;
  if (record.useFog)
    for (int i = 0; i < count; i++)
      record.fog[i] = nxDrawFog{in.Unit(), in.Unit(), in.Unit(), in.Unit()};
  record.invAspect = 1.0f / h;
  // Mostly the run's texture, as the engine passes it; sometimes another or none.
  const uint8_t k = in.U8();
  record.texture = k < 224 ? texture : PickTexture(in);
  record.flatR = in.Unit();
  record.flatG = in.Unit();
  record.flatB = in.Unit();
  driver->d3->DrawPolygonFX(&record);
}

void Bench::FxRun(ByteStream& in) {
  nxDriverTexture* const texture = PickTexture(in);
  const uint8_t mode = in.U8();
  const uint32_t flags = (mode & 1 ? kFxGouraud : 0) | (mode & 2 ? in.U32() : 0);
  driver->d3->StartPolygonFX(texture, flags);
  const int polygons = 1 + in.U8() % 4;
  for (int i = 0; i < polygons && !in.AtEnd(); i++) FxPolygon(in, texture);
  if (!(mode & 4)) driver->d3->FinishPolygonFX();
}

void Bench::Halo(ByteStream& in) {
  nxHalo* const halo = haloHandles[in.U8() % haloHandles.size()];
  const float w = float(system.width), h = float(system.height);
  nxLightHalo record = {in.Near(w), in.Near(h), in.Any(), nullptr, 1, 1, 1, in.Unit(), halo};
  if (halos->TestHalo(&record) == 0 || (in.U8() & 1)) {
    const nxVec3 position(record.x, record.y, record.z);
    halos->DrawHalo(&position, in.Any(), halo);
  }
}

void Bench::Line(ByteStream& in) {
  const nxVec3 a(in.Any(), in.Any(), in.Any()), b(in.Any(), in.Any(), in.Any());
  driver->d3->DrawLine(a, b, in.Any(), in.U8());
}

void Bench::CheckOutsideClip() {
  int inside = 0;
  for (int y = 0; y < system.height; y++)
    for (int x = 0; x < system.width; x++) {
      uint8_t* pixel = nullptr;
      uint32_t* depth = nullptr;
      const bool drawn = driver->d2->GetPixelAt(x, y, &pixel) != kOk || !pixel ||
                         std::memcmp(pixel, "\0\0\0\0", size_t(driver->Bytes())) != 0;
      const bool deep = driver->d3->GetZBufPoint(x, y, &depth) == kOk && depth && *depth != 0;
      if (x >= clip[0] && y >= clip[1] && x < clip[2] && y < clip[3]) {
        inside += drawn;
        continue;
      }
      if (drawn || deep) {
        std::fprintf(stderr, "%d bits: pixel (%d, %d) %s outside the clip rectangle %d,%d-%d,%d\n",
                     system.depth, x, y, drawn ? "drawn" : "given a depth", clip[0], clip[1],
                     clip[2], clip[3]);
        std::abort();
      }
    }
  // NXFUZZ_VERBOSE=1 tells how much each input drew, to see that the inputs reach the spans.
  static const char* const verbose = std::getenv("NXFUZZ_VERBOSE");
  if (verbose && *verbose && *verbose != '0')
    std::fprintf(stderr, "%d bits: %d pixels drawn inside the clip rectangle %d,%d-%d,%d\n",
                 system.depth, inside, clip[0], clip[1], clip[2], clip[3]);
}

void Bench::Run(ByteStream in) {
  // Each input starts from the same driver: no cached texture or surface, the default states.
  driver->d3->ClearCache();
  for (int i = 0; i < kStateCount; i++) driver->d3->SetRenderState(kStates[i], defaults[i]);
  if (!driver->BeginFrame()) Fail("cannot begin a frame");
  // The clip rectangle: the whole frame or a part of it (maximum exclusive).
  const uint8_t c = in.U8();
  if (c < 128) {
    clip[0] = 0;
    clip[1] = 0;
    clip[2] = system.width;
    clip[3] = system.height;
  } else {
    clip[0] = in.U8() % system.width;
    clip[1] = in.U8() % system.height;
    clip[2] = clip[0] + 1 + in.U8() % (system.width - clip[0]);
    clip[3] = clip[1] + 1 + in.U8() % (system.height - clip[1]);
  }
  driver->d2->SetClipRect(clip[0], clip[1], clip[2], clip[3]);
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  driver->d2->GetClipRect(&minX, &minY, &maxX, &maxY);
  clip[0] = minX;
  clip[1] = minY;
  clip[2] = maxX;
  clip[3] = maxY;
  for (int operations = 0; operations < 64 && !in.AtEnd(); operations++) {
    const uint8_t op = in.U8();
    switch (op % 8) {
    case 0:
    case 1: RegularPolygon(in); break;
    case 2:
    case 3: FxRun(in); break;
    case 4: {
      const int option = op & 0x80 ? int(in.U8()) - 8 : kStates[in.U8() % kStateCount];
      const uint8_t v = in.U8();
      driver->d3->SetRenderState(option, v < 200 ? v % 5 : int32_t(in.U32()));
      break;
    }
    case 5: Halo(in); break;
    case 6: Line(in); break;
    default: {
      // A fog polygon, which this driver takes and ignores (the engine draws fog itself).
      nxFogRecord record;
      std::memset(static_cast<void*>(&record), 0, sizeof record);
      record.numVertices = Corners(in);
      driver->d3->DrawFogPolygon(in.U8(), &record, in.U8());
      break;
    }
    }
  }
  // A run the input left open ends with the frame, as the engine always ends one.
  driver->d3->FinishPolygonFX();
  driver->d3->FinishDraw();
  // The 2D primitives draw outside a 3D frame as well; the check covers what the 3D ones did.
  CheckOutsideClip();
  driver->d2->SetClipRect(0, 0, system.width, system.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An odd-sized palette frame and an even-sized true-colour one, kept for the process.
  static Bench* const palette = new Bench(61, 43, 8);
  static Bench* const trueColour = new Bench(64, 48, 32);
  palette->Run(ByteStream(data, size));
  trueColour->Run(ByteStream(data, size));
  return 0;
}
