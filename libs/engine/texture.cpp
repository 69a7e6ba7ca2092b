/*
 * Ties an image reference to the life of a handle and keeps the transparent colour for whichever
 * driver texture is attached.
 */
#include "engine/texture.h"

#include "media/rgbimage.h"
#include "system/iface/drivertexture.h"

nxTextureHandle::nxTextureHandle(nxRGBImage* image) : image(image) {
  if (image) image->AddRef();
}

nxTextureHandle::~nxTextureHandle() {
  if (image) image->Release();
}

int32_t nxTextureHandle::SetTransparent(int r, int g, int b) {
  // Stored even when a driver texture is present, so that SetDriverHandle can pass the colour to a
  // later one.
  transpR = r;
  transpG = g;
  transpB = b;
  return driverTexture ? driverTexture->SetTransparent(r, g, b) : 0;
}

void nxTextureHandle::SetDriverHandle(nxDriverTexture* handle) {
  driverTexture = handle;
  if (driverTexture && transpR != -1) driverTexture->SetTransparent(transpR, transpG, transpB);
}

int nxTextureHandle::GetImageWidth() const { return image ? image->GetWidth() : 0; }
int nxTextureHandle::GetImageHeight() const { return image ? image->GetHeight() : 0; }
