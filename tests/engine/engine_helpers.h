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
#include "testkit/nulldrivers.h"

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
class nxFakeDriver2D : public nxNullDriver2D {
 public:
  struct Pixmap {
    nxDriverTexture* texture;
    int sx, sy, sw, sh, tx, ty, tw, th;
  };
  std::vector<Pixmap> pixmaps;
  nxResult DrawPixmap(nxDriverTexture* t, int sx, int sy, int sw, int sh, int tx, int ty, int tw,
                      int th) override {
    pixmaps.push_back({t, sx, sy, sw, sh, tx, ty, tw, th});
    return kOk;
  }
};

// A 3D driver of a frame size that draws nothing and has the fake 2D driver but no texture
// manager; fakes that log or answer differently override what they need.
class nxStubDriver3D : public nxNullDriver3D {
 public:
  nxFakeDriver2D driver2D;

  nxResult GetDriver2D(nxDriver2D** d) override {
    *d = &driver2D;
    return kOk;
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
