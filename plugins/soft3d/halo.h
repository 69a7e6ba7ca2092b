// The software driver's halos: a soft glow added around a light's screen position while
// nothing nearer covers the light's own pixel.
#ifndef NX_SOFT3D_HALO_H
#define NX_SOFT3D_HALO_H

#include <memory>
#include <unordered_map>

#include "system/iface/halorenderer.h"

class nxSoftRasterizer;

class nxSoftHaloRenderer final : public nxHaloRenderer {
 public:
  // References go to owner (the 3D driver), which holds the renderer.
  nxSoftHaloRenderer(nxBase* owner, nxSoftRasterizer* raster);
  ~nxSoftHaloRenderer();

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // Colour components 0..1.
  nxResult CreateHalo(float red, float green, float blue, nxHalo** halo) override;
  nxResult DestroyHalo(nxHalo* halo) override;
  // 0 when the light's pixel is on the frame, in front of the viewer and not covered.
  nxResult TestHalo(const nxLightHalo* record) override;
  // 1 when nothing was drawn because the light is not visible.
  nxResult DrawHalo(const nxVec3* position, float intensity, nxHalo* halo) override;

  int Count() const { return static_cast<int>(halos.size()); }

 private:
  bool Visible(float x, float y, float z);

  nxBase* owner;
  nxSoftRasterizer* raster;
  std::unordered_map<nxHalo*, std::unique_ptr<nxHalo>> halos;
};

#endif
