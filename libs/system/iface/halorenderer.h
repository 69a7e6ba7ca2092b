// The driver's halo rasterizer, queried from the 3D driver.
#ifndef NX_SYSTEM_IFACE_HALORENDERER_H
#define NX_SYSTEM_IFACE_HALORENDERER_H

#include "system/iface/base.h"

class nxLight;
class nxVec3;

// {B57AC761-96E7-11D2-9C9A-444553540000}
constexpr nxIID IID_nxHaloRenderer = {
    0xB57AC761, 0x96E7, 0x11D2, {0x9C, 0x9A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The renderer's own halo; what it points to is the driver's.
struct nxHalo;

// A light's halo on screen or fading; x and y are projected, z is the camera-space depth.
struct nxLightHalo {
  float x, y, z;
  nxLight* light;
  float red, green, blue;
  float intensity;
  nxHalo* handle;
};
static_assert(offsetof(nxLightHalo, light) == 16 && offsetof(nxLightHalo, red) == 24 &&
                  offsetof(nxLightHalo, intensity) == 36 && offsetof(nxLightHalo, handle) == 40,
              "halo record layout");

class nxHaloRenderer : public nxBase {
 public:
  virtual nxResult CreateHalo(float red, float green, float blue, nxHalo** halo) = 0;
  virtual nxResult DestroyHalo(nxHalo* halo) = 0;
  // Non-zero when the halo is not visible.
  virtual nxResult TestHalo(const nxLightHalo* record) = 0;
  // position: screen x, y and depth.
  virtual nxResult DrawHalo(const nxVec3* position, float intensity, nxHalo* halo) = 0;
};

#endif
