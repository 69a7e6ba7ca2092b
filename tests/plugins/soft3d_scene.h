// A software driver loaded from the build with what its 3D drawing reads: a minimal system,
// hand-made polygon textures and lightmaps, and the driver records of camera-space polygons.
// Shared by the rasterizer's tests and its benchmark.
#ifndef NX_TESTS_PLUGINS_SOFT3D_SCENE_H
#define NX_TESTS_PLUGINS_SOFT3D_SCENE_H

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../plugins/soft3d/classid.h"
#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "media/rgbimage.h"
#include "system/iface/drawrecords.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"
#include "system/iface/lightmapiface.h"
#include "system/iface/os2windowcallback.h"
#include "system/iface/pluginfactory.h"
#include "system/iface/polytextureiface.h"
#include "system/iface/systeminterface.h"
#include "system/iface/texturemanager.h"

namespace soft3d {

// Lets a test draw polygons and read the pixels back without an engine behind the driver. The
// factory fetched from the plug-in makes a driver on a stub system, and the fake lightmap and
// polygon texture answer with fields a test can set directly. Camera-space points are projected
// into draw records, the driver draws them, and the frame comes back as 24-bit colours. Colours to
// reserve must be given before the driver is opened, since opening builds the palette and begins
// the first frame. Reference counting on the stub and fakes frees nothing: they belong to whoever
// declared them.
class System : public nxSystemInterface {
 public:
  // Driver::Frame loops over the same width and height, so they must still match the opened frame
  // when its pixels are read.
  int width = 64, height = 48, depth = 32;
  std::vector<std::string> printed;

  // The pointer is cleared first, so a refused identifier leaves null. The return form used
  // throughout relies on the comma operator: the assignment happens, then kOk is returned.
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    *out = nullptr;
    if (iid != IID_nxBase && iid != IID_nxSystemInterface) return kENointerface;
    return *out = this, kOk;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult GetWidth(int* w) override { return *w = width, kOk; }
  nxResult GetHeight(int* h) override { return *h = height, kOk; }
  nxResult GetFullScreen(bool* f) override { return *f = false, kOk; }
  nxResult GetDepth(int* d) override { return *d = depth, kOk; }
  nxResult GetSubsystem(int, void** out) override { return *out = nullptr, kEFail; }
  nxResult Print(nxMessageType, const char* text) override { return printed.push_back(text), kOk; }
  nxResult FOpen(const char* name, const char* mode, FILE** f) override {
    return *f = std::fopen(name, mode), kOk;
  }
  nxResult FClose(FILE* f) override { return std::fclose(f), kOk; }
  // The clock stands still, so whatever reads it gets the same answer on every run.
  nxResult GetTime(int* t) override { return *t = 0, kOk; }
  nxResult Shutdown() override { return kOk; }
  nxResult IsShutdown(bool* s) override { return *s = false, kOk; }
  // Settings come back as the caller's own default, so no configuration on the machine can change
  // a result.
  nxResult ConfigGetInt(const char*, const char*, int* value, int def) override {
    return *value = def, kOk;
  }
  nxResult ConfigGetStr(const char*, const char*, const char** value, const char* def) override {
    return *value = def, kOk;
  }
  // Always headless: no window is ever opened.
  nxResult ConfigGetYesNo(const char* section, const char* key, bool* value, bool def) override {
    *value =
        std::strcmp(section, "VideoDriver") == 0 && std::strcmp(key, "HEADLESS") == 0 ? true : def;
    return kOk;
  }
  nxResult QueueKeyEvent(int, bool) override { return kOk; }
  nxResult QueueMouseEvent(int, bool, int, int, int) override { return kOk; }
};

// The driver factory of the plug-in at path (kept loaded), or null.
inline nxPluginFactory* LoadFactory(const char* path) {
  // RTLD_NOW resolves the functions at load time, so a missing one gives null here rather than a
  // crash during drawing. RTLD_LOCAL keeps the plug-in's symbols out of the lookup of libraries
  // loaded later.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  const auto entry = reinterpret_cast<nxDllGetClassObjectFunc>(dlsym(library, "DllGetClassObject"));
  void* out = nullptr;
  // The entry point is tested before it is called, as dlsym gives null when the name is not
  // exported.
  if (!entry || entry(CLSID_nxSoftDriver, IID_nxGraphicsFactory, &out) != kOk) return nullptr;
  return static_cast<nxPluginFactory*>(out);
}

// The factory of the plug-in this build made.
inline nxPluginFactory* Factory() {
  // Loaded on the first call and then shared. A failed load is remembered too: later calls return
  // null without trying again.
  static nxPluginFactory* factory = LoadFactory(NX_BIN_DIR "/nxsoft3d.so");
  return factory;
}

// A lightmap of three separate planes, one byte per cell, stored row by row. It starts as a single
// colour.
class FakeLightmap final : public nxLightmapInterface {
 public:
  FakeLightmap(const int w, const int h, const uint8_t r, const uint8_t g, const uint8_t b)
      : width(w), height(h) {
    planes[0].assign(w * h, r);
    planes[1].assign(w * h, g);
    planes[2].assign(w * h, b);
  }
  // Changes the light but leaves inCache and driverData alone, so a test can alter the lighting
  // behind a driver that has already seen this map.
  void Fill(const uint8_t r, const uint8_t g, const uint8_t b) {
    planes[0].assign(width * height, r);
    planes[1].assign(width * height, g);
    planes[2].assign(width * height, b);
  }
  // There is no range check: x and y must lie inside the map. In a map 18 wide, cell (2, 1) is at
  // index 1 * 18 + 2 = 20.
  void Set(const int x, const int y, const uint8_t r, const uint8_t g, const uint8_t b) {
    planes[0][y * width + x] = r;
    planes[1][y * width + x] = g;
    planes[2][y * width + x] = b;
  }

  nxResult QueryInterface(const nxIID&, void** out) override {
    return *out = nullptr, kENointerface;
  }
  uint32_t AddRef() override { return ++refs; }
  // Reaching zero deletes nothing. The count starts at 0, so a test can check that it is back at 0
  // once every reference taken has been returned.
  uint32_t Release() override { return --refs; }
  nxResult GetMap(const int channel, uint8_t** plane) override {
    // Channels 0, 1 and 2 are red, green and blue. The pointer leads straight into the plane, not
    // to a copy; for another channel the caller's pointer is left as it was.
    if (channel >= 0 && channel < 3) *plane = planes[channel].data();
    return kOk;
  }
  nxResult GetWidth(int* w) override { return *w = width, kOk; }
  nxResult GetHeight(int* h) override { return *h = height, kOk; }
  nxResult GetRealWidth(int* w) override { return *w = width, kOk; }
  nxResult GetRealHeight(int* h) override { return *h = height, kOk; }
  nxResult GetInCache(bool* in) override { return *in = inCache, kOk; }
  nxResult GetDriverData(void** data) override { return *data = driverData, kOk; }
  nxResult SetInCache(const bool in) override { return inCache = in, kOk; }
  nxResult SetDriverData(void* data) override { return driverData = data, kOk; }

  int width, height;
  std::vector<uint8_t> planes[3];
  int refs = 0;
  bool inCache = false;
  void* driverData = nullptr;
};

// A polygon's texture-space rectangle at one mipmap level, with the engine's dirty matrix.
class FakePolyTexture final : public nxPolygonTextureInterface {
 public:
  FakePolyTexture(nxDriverTexture* t, const int exact, const int h)
      : texture(t), exactWidth(exact), height(h) {
    width = 1;
    // Rounds the exact width up to a power of two and keeps width equal to 1 << widthShift. An
    // exact width of 40 gives 64 and shift 6; 64 stays 64, and 1 gives shift 0.
    while (width < exact) {
      width <<= 1;
      ++widthShift;
    }
  }

  nxResult QueryInterface(const nxIID&, void** out) override {
    return *out = nullptr, kENointerface;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  nxResult GetDriverTexture(nxDriverTexture** t) override { return *t = texture, kOk; }
  nxResult GetTexelOffsetU(float* o) override { return *o = static_cast<float>(minU), kOk; }
  nxResult GetTexelOffsetV(float* o) override { return *o = static_cast<float>(minV), kOk; }
  nxResult GetWidth(int* w) override { return *w = width, kOk; }
  nxResult GetHeight(int* h) override { return *h = height, kOk; }
  nxResult GetMipmapLevel(int* l) override { return *l = level, kOk; }
  nxResult GetWidthShift(int* s) override { return *s = widthShift, kOk; }
  // Counts six rows beyond the height, at the rounded width: 64 x 64 gives 70 * 64 = 4480.
  nxResult GetSize(int* s) override { return *s = (height + 6) * width, kOk; }
  nxResult GetDriverData(void** d) override { return *d = driverData, kOk; }
  nxResult SetDriverData(void* d) override { return driverData = d, kOk; }
  nxResult GetSize2(int* s) override { return GetSize(s); }
  // Derived from the shift so the two cannot disagree: a shift of 2 means cells of 4 texels.
  nxResult GetLightmapCellSize(int* s) override { return *s = 1 << cellShift, kOk; }
  nxResult GetLightmapCellShift(int* s) override { return *s = cellShift, kOk; }
  nxResult GetTexelMinU(int* u) override { return *u = minU, kOk; }
  nxResult GetTexelMinV(int* v) override { return *v = minV, kOk; }
  nxResult GetTextureBox(float* a, float* b, float* c, float* d) override {
    *a = *b = 0;
    *c = *d = 1;
    return kOk;
  }
  nxResult GetExactWidth(int* w) override { return *w = exactWidth, kOk; }
  nxResult GetPolygon(nxPolygonInterface** p) override { return *p = nullptr, kOk; }
  nxResult RecalculateDynamicLights(bool* changed) override {
    ++recalculated;
    *changed = lightsChanged;
    // The change is reported once: a test sets the flag, the next call passes it on, and later
    // calls report nothing new. No cell is marked here; that takes MarkDirty.
    lightsChanged = false;
    return kOk;
  }
  nxResult CreateDirtyMatrix() override {
    // Cells are 32 texels wide and high, with one more than the whole number that fits: 64 x 64
    // gives 3 x 3 cells, and a height of 40 gives 2 rows.
    const int c = width / 32 + 1, r = height / 32 + 1;
    // A matrix of the same size keeps its marks, so calling this again does not make clean cells
    // dirty. A new or resized one starts wholly dirty.
    if (c == columns && r == rows && !dirty.empty()) return kOk;
    columns = c;
    rows = r;
    dirty.assign(c * r, 0);
    return MarkAllDirty();
  }
  nxResult MarkAllDirty() override {
    dirty.assign(columns * rows, 1);
    dirtyCount = columns * rows;
    return kOk;
  }
  nxResult TestAndCleanCell(const int column, const int row, bool* was) override {
    *was = false;
    // Cells outside the matrix read as clean. Before CreateDirtyMatrix the matrix is 0 x 0, so
    // that covers every cell.
    if (column < 0 || row < 0 || column >= columns || row >= rows) return kOk;
    uint8_t& cell = dirty[row * columns + column];
    // The count drops only when a set cell is cleared, which keeps dirtyCount equal to the number
    // of set cells.
    if (cell) {
      *was = true;
      cell = 0;
      --dirtyCount;
    }
    return kOk;
  }
  nxResult GetLightmap(nxLightmapInterface** l) override {
    *l = lightmap;
    // The caller receives a reference of its own and must release it.
    if (lightmap) lightmap->AddRef();
    return kOk;
  }
  nxResult GetDirtyCount(int* c) override { return *c = dirtyCount, kOk; }
  // Must agree with the 32 that CreateDirtyMatrix divides by.
  nxResult GetDirtyCellSize(int* s) override { return *s = 32, kOk; }
  nxResult GetDirtyTracking(bool* t) override { return *t = tracking, kOk; }
  // What the engine's recalculation does for a cell whose lighting changed.
  void MarkDirty(const int column, const int row) {
    // Needs CreateDirtyMatrix first and a cell inside the matrix, as nothing is checked. Marking a
    // cell twice counts it once.
    uint8_t& cell = dirty[row * columns + column];
    if (!cell) ++dirtyCount;
    cell = 1;
  }

  nxDriverTexture* texture;
  int minU = 0, minV = 0, width = 1, widthShift = 0, exactWidth, height, level = 0;
  int cellShift = 2;
  FakeLightmap* lightmap = nullptr;
  // Belongs to the driver's side and is never freed here. Null stands for a polygon texture not
  // seen before; the cache test resets it to imitate a new object at an old address.
  void* driverData = nullptr;
  bool lightsChanged = false, tracking = true;
  int recalculated = 0;
  std::vector<uint8_t> dirty;
  int columns = 0, rows = 0, dirtyCount = 0;
  int refs = 0;
};

// Texture space of a parallelogram: P = origin + s * e1 + t * e2 has texture coordinates
// (s, t), one repetition of the texture over the polygon.
struct TextureSpace {
  // Applied to P - v, the matrix gives s and t in its first two components; the third is 0 for a
  // point on the polygon's plane.
  nxMat3 m;
  nxVec3 v;
};

// The edges must not be parallel, or the determinant is zero. With e1 = (2, 0, 0) and e2 = (0, 4,
// 0), n is (0, 0, 8), the determinant 64 and the matrix diagonal 0.5, 0.25, 0.125, so origin + (1,
// 2, 0) maps to (0.5, 0.5).
inline TextureSpace SpaceOf(const nxVec3& origin, const nxVec3& e1, const nxVec3& e2) {
  const nxVec3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  // Columns e1, e2, n; the texture matrix is the inverse.
  const double a = e1.x, b = e2.x, c = n.x, d = e1.y, e = e2.y, f = n.y, g = e1.z, h = e2.z,
               i = n.z;
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  TextureSpace s;
  // Cofactors over the determinant, row by row. They are worked out in double and narrowed to
  // float only at the end.
  s.m = nxMat3(static_cast<float>((e * i - f * h) / det), static_cast<float>((c * h - b * i) / det),
               static_cast<float>((b * f - c * e) / det), static_cast<float>((f * g - d * i) / det),
               static_cast<float>((a * i - c * g) / det), static_cast<float>((c * d - a * f) / det),
               static_cast<float>((d * h - e * g) / det), static_cast<float>((b * g - a * h) / det),
               static_cast<float>((a * e - b * d) / det));
  s.v = origin;
  return s;
}

// The regular record of a camera-space polygon on a frame of w x h pixels.
inline void FillRecord(nxDrawRecord* r, const std::vector<nxVec3>& points, const int w, const int h,
                       const float fov, nxDriverTexture* texture, const TextureSpace* space) {
  // Fields not set below stay zero or null, whatever the record held before.
  std::memset(static_cast<void*>(r), 0, sizeof(*r));
  r->numVertices = static_cast<int32_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // Perspective projection around the frame's centre; z must not be zero. With x = 1, z = 4, fov
    // = 32 and w = 64, sx is 32 / 4 + 32 = 40. The halving is in integers, so a width of 65 is
    // centred on 32.
    r->vertices[i].sx = points[i].x * fov / points[i].z + static_cast<float>(w / 2);
    r->vertices[i].sy = points[i].y * fov / points[i].z + static_cast<float>(h / 2);
  }
  // Undoes the projection: a pixel offset from the centre times z times this is the camera-space
  // coordinate, as in 8 * 4 / 32 = 1.
  r->invAspect = 1.0f / fov;
  r->texture = texture;
  if (space) {
    // The record points into the caller's space, which must outlive it. Without a space both
    // pointers stay null.
    r->cameraToTextureMatrix = &space->m;
    r->cameraToTextureVector = &space->v;
  }
  // Needs at least three points, the first three not on one line; the others are taken to lie in
  // the same plane.
  const nxVec3 &p0 = points[0], &p1 = points[1], &p2 = points[2];
  const nxVec3 e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z), e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
  const nxVec3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  // The normal is not scaled to unit length, and the last term makes the plane equation zero at
  // p0. Edges (2, 0, 0) and (0, 2, 0) at z = 4 give (0, 0, 4) and -16.
  r->plane = nxDrawPlane{n.x, n.y, n.z, -(n.x * p0.x + n.y * p0.y + n.z * p0.z)};
  r->z = p0.z;
}

// The FX record of a camera-space polygon: per vertex 1/z, u, v and a colour.
struct FxVertex {
  nxVec3 p;
  float u, v, r, g, b;
};

inline void FillRecordFX(nxDrawRecordFX* r, const std::vector<FxVertex>& points, const int w,
                         const int h, const float fov, nxDriverTexture* texture) {
  std::memset(static_cast<void*>(r), 0, sizeof(*r));
  r->numVertices = static_cast<int32_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const FxVertex& p = points[i];
    // The values are positional, so their order must follow the record's vertex fields. Texture
    // coordinates and colours go in as given, not divided by z.
    r->vertices[i] = nxDrawVertexFX{p.p.x * fov / p.p.z + static_cast<float>(w / 2),
                                    p.p.y * fov / p.p.z + static_cast<float>(h / 2),
                                    1.0f / p.p.z,
                                    p.u,
                                    p.v,
                                    p.r,
                                    p.g,
                                    p.b};
  }
  r->invAspect = 1.0f / fov;
  r->texture = texture;
  // Full intensity, where the clearing above would have left the flat colour at zero.
  r->flatR = r->flatG = r->flatB = 1.0f;
}

// An image the texture manager reads, every texel of the alpha given; the caller releases it.
inline nxRGBImage* MakeImage(const int w, const int h, const std::vector<uint32_t>& rgb,
                             const uint8_t alpha = 0) {
  nxRGBImage* image = new nxRGBImage();
  image->AddRef();
  // The images here are small: one that cannot be made leaves the scene nothing to draw with.
  if (!image->SetSize(w, h)) std::abort();
  // Needs w * h entries in row order, each 0xRRGGBB: 0x643214 becomes 100, 50, 20. The top byte is
  // ignored, as alpha comes from its own argument.
  for (int i = 0; i < w * h; ++i) {
    nxRGBPixel& p = image->GetImageData()[i];
    p.red = static_cast<uint8_t>(rgb[i] >> 16);
    p.green = static_cast<uint8_t>(rgb[i] >> 8);
    p.blue = static_cast<uint8_t>(rgb[i]);
    p.alpha = alpha;
  }
  return image;
}

// A software driver made on the given system, with its 2D driver, information interface and
// texture manager; it keeps the images it registers until it is closed and released.
class DriverHandles {
 public:
  explicit DriverHandles(nxSystemInterface* system, nxPluginFactory* factory = Factory()) {
    if (!factory) return;
    void* out = nullptr;
    // On failure the pointers stay null; Open and the destructor test for that, while Bytes and
    // Register need a driver that was made.
    if (factory->CreateDriver(IID_nxDriver3D, system, &out) != kOk) return;
    d3 = static_cast<nxDriver3D*>(out);
    d3->GetDriver2D(&d2);
    d2->QueryInterface(IID_nxDriver2DInfo, &out);
    info = static_cast<nxDriver2DInfo*>(out);
    d3->GetTextureManager(&tm);
  }
  ~DriverHandles() {
    for (nxRGBImage* image : images) image->Release();
    // This reference came from QueryInterface and is returned before the driver is closed. Nothing
    // is released through d2 or tm.
    if (info) info->Release();
    if (d3) {
      d3->Close();
      d3->Release();
    }
  }
  // A copy would release the same images and interfaces a second time.
  DriverHandles(const DriverHandles&) = delete;
  DriverHandles& operator=(const DriverHandles&) = delete;

  int Bytes() const {
    int bytes = 0;
    info->GetPixelBytes(&bytes);
    return bytes;
  }

  nxDriver3D* d3 = nullptr;
  nxDriver2D* d2 = nullptr;
  nxDriver2DInfo* info = nullptr;
  nxTextureManager* tm = nullptr;

 protected:
  nxDriverTexture* Register(const int w, const int h, const std::vector<uint32_t>& rgb,
                            const uint8_t alpha, const bool for3D, const bool for2D) {
    nxRGBImage* image = MakeImage(w, h, rgb, alpha);
    // Kept so that the destructor can return the reference MakeImage took.
    images.push_back(image);
    nxDriverTexture* t = nullptr;
    tm->RegisterTexture(image->GetImageInterface(), &t, for3D, for2D);
    return t;
  }

 private:
  std::vector<nxRGBImage*> images;
};

// A software driver opened off-screen, with its frame read back as RGB.
class Driver : public DriverHandles {
 public:
  // The base class makes the driver first, on the same host, which must outlive this object.
  explicit Driver(System& host, nxPluginFactory* factory = Factory())
      : DriverHandles(&host, factory), system(host) {}

  // Registers the textures and colours given, builds the palette and opens the frame.
  bool Open() {
    if (!d3 || d3->Initialize() != kOk) return false;
    tm->Initialize();
    // Reserved after the manager is initialized and before the palette is allocated. The red part
    // is not masked, so a colour must have a clear top byte.
    for (const uint32_t c : reserved) tm->ReserveColor(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
    tm->Prepare();
    tm->AllocPalette();
    return d3->Open("soft3d raster") == kOk && BeginFrame();
  }
  // Before Open: colours the 8-bit palette must hold exactly.
  void Reserve(const uint32_t rgb) { reserved.push_back(rgb); }
  nxDriverTexture* Texture(const int w, const int h, const std::vector<uint32_t>& rgb) {
    return Register(w, h, rgb, 0, true, false);
  }
  // Clears colour and depth.
  bool BeginFrame() {
    // Both kinds of drawing are requested because the clearing goes through the 2D driver and the
    // polygons through the 3D one.
    if (d3->BeginDraw(kDraw2D | kDraw3D) != kOk) return false;
    d2->Clear(0);
    return true;
  }
  uint32_t Rgb(const int x, const int y) const {
    uint8_t* p = nullptr;
    // The marker for a pixel that cannot be read has its top byte set, so no real 24-bit colour
    // can equal it.
    if (d2->GetPixelAt(x, y, &p) != kOk || !p) return 0xDEADBEEF;
    // One byte per pixel is an index into the palette; any other size is read as four bytes with
    // the top one dropped.
    if (Bytes() == 1) {
      nxPaletteEntry* palette = nullptr;
      info->GetPalette(&palette);
      const nxPaletteEntry& e = palette[*p];
      return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFF;
  }
  // Pixels run row by row, so (x, y) is at y * width + x: in a frame 64 wide, (3, 2) is entry 131.
  std::vector<uint32_t> Frame() const {
    std::vector<uint32_t> all;
    for (int y = 0; y < system.height; ++y)
      for (int x = 0; x < system.width; ++x) all.push_back(Rgb(x, y));
    return all;
  }

 private:
  System& system;
  std::vector<uint32_t> reserved;
};

}  // namespace soft3d

#endif
