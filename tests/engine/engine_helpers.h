// Fakes and guards shared by the engine tests.
#ifndef NX_TESTS_ENGINE_HELPERS_H
#define NX_TESTS_ENGINE_HELPERS_H

#include <string>
#include <utility>
#include <vector>

#include "fake_system.h"
#include "geom/vector3.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"
#include "system/iface/halorenderer.h"
#include "system/iface/systeminterface.h"
#include "system/iface/texturemanager.h"

class nxPolygon3D;
class nxSector;
class nxTextureHandle;
class nxWorld;

// A new sector of the world (named unless name is null): a box whose walls face its inside, in
// the order left, right, floor, ceiling, low z, high z. Floor and ceiling have their own texture;
// the textures repeat every four units.
struct nxBoxRoom {
  nxSector* sector = nullptr;
  nxPolygon3D* walls[6] = {};
};
nxBoxRoom MakeBoxRoom(nxWorld& world, const nxVec3& lo, const nxVec3& hi, nxTextureHandle* walls,
                      nxTextureHandle* floor, const char* name);

// A driver texture that records the transparent colours it is given.
class nxFakeDriverTexture final : public nxDriverTexture {
 public:
  std::vector<std::vector<int>> transparent;  // one {r, g, b} per SetTransparent call
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult SetTransparent(int r, int g, int b) override {
    transparent.push_back({r, g, b});
    return 7;  // a value a caller can tell from the handle's own 0
  }
  nxResult GetTransparent(bool* t) override {
    *t = !transparent.empty();
    return kOk;
  }
  float mean[3] = {0, 0, 0};
  nxResult GetMeanColor(float* r, float* g, float* b) override {
    *r = mean[0];
    *g = mean[1];
    *b = mean[2];
    return kOk;
  }
};

// A texture manager that hands out one fake driver texture per registration and logs its calls.
class nxFakeTextureManager final : public nxTextureManager {
 public:
  ~nxFakeTextureManager();
  std::vector<std::string> calls;
  std::vector<nxFakeDriverTexture*> textures;  // in registration order
  std::vector<nxImageInterface*> images;
  std::vector<std::pair<bool, bool>> flags;  // {for3D, for2D} per registration

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult Initialize() override {
    calls.push_back("Initialize");
    return kOk;
  }
  nxResult Prepare() override {
    calls.push_back("Prepare");
    return kOk;
  }
  nxResult RegisterTexture(nxImageInterface* image, nxDriverTexture** texture, bool for3D,
                           bool for2D) override;
  nxResult PrepareDone() override {
    calls.push_back("PrepareDone");
    return kOk;
  }
  nxResult ReserveColor(int, int, int) override { return kOk; }
  nxResult AllocPalette() override { return kOk; }
  nxResult FindRGB(int, int, int, int* c) override {
    *c = 0;
    return kOk;
  }
  bool nice = true;
  nxResult GetLightmapNice(bool* n) override {
    *n = nice;
    return kOk;
  }
  nxResult SetVerbose(bool) override { return kOk; }
};

// A 2D driver that records DrawPixmap calls; everything else does nothing.
class nxFakeDriver2D : public nxDriver2D {
 public:
  struct Pixmap {
    nxDriverTexture* texture;
    int sx, sy, sw, sh, tx, ty, tw, th;
  };
  std::vector<Pixmap> pixmaps;
  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult BeginDraw() override { return kOk; }
  nxResult FinishDraw() override { return kOk; }
  nxResult Print(const nxIntRect*) override { return kOk; }
  nxResult Clear(int) override { return kOk; }
  nxResult ClearAll(int) override { return kOk; }
  nxResult DrawLine(float, float, float, float, int) override { return kOk; }
  nxResult DrawBox(int, int, int, int, int) override { return kOk; }
  nxResult ClipLine(float*, float*, float*, float*, int, int, int, int) override { return 1; }
  nxResult DrawPixel(int, int, int) override { return kOk; }
  nxResult DrawPixmap(nxDriverTexture* t, int sx, int sy, int sw, int sh, int tx, int ty, int tw,
                      int th) override {
    pixmaps.push_back({t, sx, sy, sw, sh, tx, ty, tw, th});
    return kOk;
  }
  nxResult DoubleBuffer(bool) override { return kOk; }
  nxResult GetDoubleBufferState(bool* on) override {
    *on = false;
    return kOk;
  }
  nxResult SaveArea(nxDriverArea** a, int, int, int, int) override {
    *a = nullptr;
    return kEFail;
  }
  nxResult RestoreArea(nxDriverArea*, bool) override { return kOk; }
  nxResult FreeArea(nxDriverArea*) override { return kOk; }
  nxResult GetClipRect(int* a, int* b, int* c, int* d) override {
    *a = *b = *c = *d = 0;
    return kOk;
  }
  nxResult SetClipRect(int, int, int, int) override { return kOk; }
  nxResult SetMouseCursor(int, nxDriverTexture*) override { return kEFail; }
  nxResult SetMousePosition(int, int) override { return kOk; }
  nxResult GetPixelAt(int, int, uint8_t** p) override {
    *p = nullptr;
    return kEFail;
  }
  nxResult Write(int, int, int, int, const char*) override { return kOk; }
  nxResult SetFontID(int) override { return kOk; }
  nxResult PerformExtension(const char*) override { return kEFail; }
};

// A 3D driver of a frame size that draws nothing and has the fake 2D driver but no texture
// manager; fakes that log or answer differently override what they need.
class nxStubDriver3D : public nxDriver3D {
 public:
  int width = 320, height = 200;
  nxFakeDriver2D driver2D;

  nxResult QueryInterface(const nxIID&, void** out) override {
    *out = nullptr;
    return kENointerface;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult Initialize() override { return kOk; }
  nxResult Open(const char*) override { return kOk; }
  nxResult Close() override { return kOk; }
  nxResult BeginDraw(int) override { return kOk; }
  nxResult FinishDraw() override { return kOk; }
  nxResult Print(const nxIntRect*) override { return kOk; }
  nxResult DrawPolygon(const nxDrawRecord*) override { return kOk; }
  nxResult DrawLine(const nxVec3&, const nxVec3&, float, int) override { return kOk; }
  nxResult StartPolygonFX(nxDriverTexture*, uint32_t) override { return kOk; }
  nxResult FinishPolygonFX() override { return kOk; }
  nxResult DrawPolygonFX(const nxDrawRecordFX*) override { return kOk; }
  nxResult GetFogMode(int* m) override {
    *m = 0;
    return kOk;
  }
  nxResult OpenFogObject(uint32_t, const nxFog*) override { return kOk; }
  nxResult DrawFogPolygon(uint32_t, const nxFogRecord*, int) override { return kOk; }
  nxResult CloseFogObject(uint32_t) override { return kOk; }
  nxResult SetRenderState(int, int32_t) override { return kOk; }
  nxResult GetRenderState(int, int32_t* v) override {
    *v = 0;
    return kOk;
  }
  nxResult DumpCache() override { return kOk; }
  nxResult ClearCache() override { return kOk; }
  nxResult GetWidth(int* w) override {
    *w = width;
    return kOk;
  }
  nxResult GetHeight(int* h) override {
    *h = height;
    return kOk;
  }
  nxResult NeedsPO2Maps() override { return 1; }
  nxResult GetMaximumAspectRatio(int* r) override {
    *r = 8;
    return kOk;
  }
  nxResult GetZBufPoint(int, int, uint32_t** e) override {
    *e = nullptr;
    return kEFail;
  }
  nxResult GetDriver2D(nxDriver2D** d) override {
    *d = &driver2D;
    return kOk;
  }
  nxResult GetTextureManager(nxTextureManager** m) override {
    *m = nullptr;
    return kEFail;
  }
};

// A 3D driver of a given frame size with the fake texture manager and 2D driver; logs the
// calls the world makes. It offers a halo renderer only when one is set.
class nxFakeDriver3D final : public nxStubDriver3D {
 public:
  nxFakeDriver3D(int frameWidth, int frameHeight) {
    width = frameWidth;
    height = frameHeight;
  }
  nxFakeTextureManager textureManager;
  nxHaloRenderer* halo = nullptr;
  std::vector<std::string> calls;

  nxResult QueryInterface(const nxIID& iid, void** out) override {
    if (halo && iid == IID_nxHaloRenderer) {
      halo->AddRef();
      *out = halo;
      return kOk;
    }
    *out = nullptr;
    return kENointerface;
  }
  nxResult ClearCache() override {
    calls.push_back("ClearCache");
    return kOk;
  }
  nxResult po2Answer = 1;  // 0: lightmaps must have power-of-two sizes
  nxResult NeedsPO2Maps() override { return po2Answer; }
  nxResult GetTextureManager(nxTextureManager** m) override {
    *m = &textureManager;
    return kOk;
  }
};

#endif
