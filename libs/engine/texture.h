// A texture: an image that the 3D driver's texture manager registers. Its name is its
// nxNameObject child.
#ifndef NX_ENGINE_TEXTURE_H
#define NX_ENGINE_TEXTURE_H

#include <cstdint>

#include "util/object.h"

class nxRGBImage;
class nxDriverTexture;

class nxTextureHandle : public nxObject {
  NX_OBJECT_TYPE(nxTextureHandle, nxObject)

  // Takes a reference to the image (which may be null) and gives it back when it goes; a
  // caller that made the image with a reference of its own releases that one itself.
  explicit nxTextureHandle(nxRGBImage* image);
  nxTextureHandle(const nxTextureHandle&) = delete;
  ~nxTextureHandle() override;

  // Stores the transparent colour (r = -1: none) and hands it to the driver texture when the
  // handle is registered; returns the driver's result, 0 before registration.
  int32_t SetTransparent(int r, int g, int b);
  void GetTransparent(int& r, int& g, int& b) const {
    r = transpR;
    g = transpG;
    b = transpB;
  }
  bool HasTransparent() const { return transpR != -1; }

  // Called with the texture manager's handle once the texture is registered; a transparent
  // colour set before registration reaches the driver here.
  void SetDriverHandle(nxDriverTexture* handle);

  nxRGBImage* GetImage() const { return image; }
  nxDriverTexture* GetDriverHandle() const { return driverTexture; }
  int GetImageWidth() const;
  int GetImageHeight() const;

  // Set before registration: a texture used only by 2D pixmaps has for2D true, for3D false.
  bool for2D = false;
  bool for3D = true;

 private:
  nxRGBImage* const image;                   // one reference held
  nxDriverTexture* driverTexture = nullptr;  // not released by the handle
  int transpR = -1, transpG = -1, transpB = -1;
};

#endif
