#include "engine/texturepixmap.h"

#include "engine/texture.h"
#include "system/iface/driver2d.h"

nxTexturePixmap::nxTexturePixmap(nxTextureHandle* texture, int x, int y, int width, int height)
    : texture(texture), srcX(x), srcY(y), width(width), height(height) {}

void nxTexturePixmap::SetRectangle(int x, int y, int w, int h) {
  srcX = x;
  srcY = y;
  width = w;
  height = h;
}

void nxTexturePixmap::Draw(nxDriver2D* g2d, int x, int y, int w, int h) {
  // A texture the driver has not registered yet has nothing to draw from.
  if (!texture || !g2d || !texture->GetDriverHandle()) return;
  g2d->DrawPixmap(texture->GetDriverHandle(), x, y, w, h, srcX, srcY, width, height);
}
