// The driver textures as the rasterizer samples them: four mipmap levels in RGB, and for
// tiled mapping each level widened to powers of two in the frame's format.
#ifndef NX_SOFT3D_RASTER_TEXCACHE_H
#define NX_SOFT3D_RASTER_TEXCACHE_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "target.h"

const int kRasterMipLevels = 4;

// One mipmap level: (width >> level) x (height >> level), at least 1 x 1.
struct nxRasterMip {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;    // 0x00RRGGBB
  std::vector<uint8_t> hidden;  // see-through flags, empty without a transparent colour
};

// Bytes of room after a texture's or lit surface's palette indices, for reads of four bytes at
// any texel (eight-pixel runs gather them).
const size_t kIndexedSlack = 3;

// A level resampled to power-of-two sides so that coordinates wrap by masking.
struct nxRasterTiled {
  int width = 0, height = 0, widthShift = 0;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> indexed;  // palette indices of rgb, 8-bit frames only, kIndexedSlack more
  std::vector<uint8_t> hidden;
  bool built = false;
};

struct nxRasterTexture {
  nxRasterMip mip[kRasterMipLevels];
  nxRasterTiled tiled[kRasterMipLevels];
  const uint8_t* sourceMask = nullptr;  // the transparency the levels were made with
  uint32_t mean = 0;                    // mean colour of the see-through-free texels
  bool transparent = false;
};

class nxRasterTextureCache {
 public:
  explicit nxRasterTextureCache(nxRasterHost* rasterHost) : host(rasterHost) {}

  // Null for a texture that is not the driver's.
  nxRasterTexture* Find(nxDriverTexture* texture);
  // The tiled form of a level, built on first use for the current frame format.
  const nxRasterTiled& Tiled(nxRasterTexture& texture, const int level,
                             const nxRasterPalette* palette) {
    const nxRasterTiled& tiled = texture.tiled[level];
    if (tiled.built && (!palette || !tiled.indexed.empty())) return tiled;
    return BuildTiled(texture, level, palette);
  }
  // Frame-format copies are dropped (the palette changed); RGB levels stay.
  void DropFrameCopies();
  void Clear() {
    textures.clear();
    lastKey = nullptr;
    lastFound = nullptr;
  }
  int Count() const { return static_cast<int>(textures.size()); }
  size_t Bytes() const;

 private:
  void Build(nxRasterTexture& texture, const nxRasterImage& image);
  const nxRasterTiled& BuildTiled(nxRasterTexture& texture, int level,
                                  const nxRasterPalette* palette);

  nxRasterHost* host;
  std::unordered_map<nxDriverTexture*, std::unique_ptr<nxRasterTexture>> textures;
  // The texture found last: polygons drawn one after another mostly share theirs, and find it
  // without a search of the table.
  nxDriverTexture* lastKey = nullptr;
  nxRasterTexture* lastFound = nullptr;
};

#endif
