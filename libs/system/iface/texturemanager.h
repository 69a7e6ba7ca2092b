// The graphics driver's texture manager.
#ifndef NX_SYSTEM_IFACE_TEXTUREMANAGER_H
#define NX_SYSTEM_IFACE_TEXTUREMANAGER_H

#include "system/iface/base.h"

class nxDriverTexture;
class nxImageInterface;

class nxTextureManager : public nxBase {
 public:
  // Before textures are registered.
  virtual nxResult Initialize() = 0;
  // After all textures are registered.
  virtual nxResult Prepare() = 0;
  virtual nxResult RegisterTexture(nxImageInterface* image, nxDriverTexture** texture, bool for3D,
                                   bool for2D) = 0;
  // Once, after the world's sectors are prepared.
  virtual nxResult PrepareDone() = 0;
  // Asks that the palette hold this colour (0..255 each).
  virtual nxResult ReserveColor(int red, int green, int blue) = 0;
  // After Prepare, before colours are looked up.
  virtual nxResult AllocPalette() = 0;
  // The colour index nearest to the colour (the colour value in true colour).
  virtual nxResult FindRGB(int red, int green, int blue, int* color) = 0;
  // False: lightmaps at half size.
  virtual nxResult GetLightmapNice(bool* nice) = 0;
  virtual nxResult SetVerbose(bool verbose) = 0;
};

#endif
