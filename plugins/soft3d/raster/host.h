// The rasterizer's view of the software driver: its frame, palette, textures and messages.
#ifndef NX_SOFT3D_RASTER_HOST_H
#define NX_SOFT3D_RASTER_HOST_H

#include "target.h"

class nxSoftDriver2D;
class nxSoftTextureManager;
class nxSystemInterface;

class nxSoftRasterHost final : public nxRasterHost {
 public:
  nxSoftRasterHost(nxSoftDriver2D* driver, nxSoftTextureManager* textureManager,
                   nxSystemInterface* systemInterface)
      : driver2d(driver), textures(textureManager), system(systemInterface) {}

  bool Target(nxRasterTarget* target) override;
  // Sync keeps the target it has while this returns the same non-zero value; 0 makes it call
  // Target every time.
  uint64_t TargetVersion() override;
  const nxPaletteEntry* Palette() override;
  uint64_t PaletteVersion() override;
  nxRasterLitColours* LitColours() override;
  bool OwnsTexture(nxDriverTexture* texture) override;
  void Describe(nxDriverTexture* texture, nxRasterImage* image) override;
  void Message(nxMessageType type, const char* text) override;

 private:
  // Borrowed, not freed here: driver2d and textures are used without a null check, so both must be
  // set and outlive this host.
  nxSoftDriver2D* driver2d;
  nxSoftTextureManager* textures;
  // May be null, which only silences Message.
  nxSystemInterface* system;
};

#endif
