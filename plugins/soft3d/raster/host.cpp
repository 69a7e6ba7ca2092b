/*
 * Answers the rasterizer's questions from the driver's current frame and the texture manager,
 * storing no results here, so each call reflects their state at that moment.
 */
#include "host.h"

#include "../softdriver2d.h"
#include "../texture.h"
#include "system/iface/systeminterface.h"

// An empty frame returns false before any field is written, leaving the caller's target as it was;
// Sync then fails, and asks again on its next call.
bool nxSoftRasterHost::Target(nxRasterTarget* target) {
  nxSoftFrame& frame = driver2d->Frame();
  if (frame.Width() <= 0 || frame.Height() <= 0) return false;
  target->pixels = frame.Pixels();
  target->depth = frame.DepthBase();
  target->depthRows = frame.DepthRows();
  target->width = frame.Width();
  target->height = frame.Height();
  target->pixelBytes = frame.PixelBytes();
  frame.GetClip(target->clipX0, target->clipY0, target->clipX1, target->clipY1);
  return true;
}

uint64_t nxSoftRasterHost::TargetVersion() { return driver2d->Frame().Version(); }

const nxPaletteEntry* nxSoftRasterHost::Palette() { return textures->Palette(); }

uint64_t nxSoftRasterHost::PaletteVersion() { return textures->PaletteVersion(); }

nxRasterLitColours* nxSoftRasterHost::LitColours() { return textures->LitColours(); }

bool nxSoftRasterHost::OwnsTexture(nxDriverTexture* texture) { return textures->Owns(texture); }

void nxSoftRasterHost::Describe(nxDriverTexture* texture, nxRasterImage* image) {
  // The downcast has no run-time check, so the caller must pass a non-null nxSoftTexture.
  const nxSoftTexture* t = static_cast<const nxSoftTexture*>(texture);
  image->rgba = t->Rgba();
  image->transparent = t->TransparentMask();
  image->width = t->Width();
  image->height = t->Height();
}

void nxSoftRasterHost::Message(const nxMessageType type, const char* text) {
  // Without a system interface the text is dropped.
  if (system) system->Print(type, text);
}
