// Lit surfaces: for each polygon texture (one polygon at one mipmap level) the texels it
// covers, multiplied by its lightmap and kept in the frame's format. A surface is made when
// first drawn and afterwards refreshed only in the sub-squares its dirty matrix marks.
#ifndef NX_SOFT3D_RASTER_SURFACE_H
#define NX_SOFT3D_RASTER_SURFACE_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "texcache.h"

class nxPolygonTextureInterface;
class nxLightmapInterface;

struct nxLitSurface {
  nxPolygonTextureInterface* owner = nullptr;
  nxRasterTexture* texture = nullptr;
  int level = 0;
  // Texels of the level covered: columns [0, exactWidth) of rows [0, height); a row holds
  // width (a power of two, 1 << widthShift) texels.
  int width = 1, widthShift = 0, exactWidth = 1, height = 1;
  int minU = 0, minV = 0;
  int pixelBytes = 4;
  bool lit = true;
  // Pixels in true colour; in an 8-bit frame empty, or once a fogged polygon has asked for them
  // (ShowColours), the palette's colour of each index: fog then blends from a colour at hand.
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> indexed;  // pixels as palette indices (8-bit frames), kIndexedSlack more
  std::vector<uint8_t> hidden;   // see-through flags, empty without a transparent colour
  uint32_t lastFrame = 0;
  size_t Bytes() const { return rgb.size() * 4 + indexed.size() + hidden.size(); }
};

class nxLitSurfaceCache {
 public:
  // Surfaces larger than this many texels are not made; such polygons are mapped straight
  // from the tiled texture.
  static const int kMaxTexels = 4 << 20;

  nxLitSurfaceCache() = default;

  // The up-to-date surface of a polygon texture, or null when none can be made (the polygon
  // texture describes no usable area). lighting: multiply by the lightmap.
  nxLitSurface* Get(nxPolygonTextureInterface* polyTexture, nxRasterTexture* texture, int level,
                    int pixelBytes, const nxRasterPalette* palette, bool lighting, uint32_t frame);
  void Clear();
  // An 8-bit surface's rgb made, as the palette shows its indices, and kept up to date from now
  // on; nothing for a true-colour surface, which has it already.
  void ShowColours(nxLitSurface& surface, const nxRasterPalette& palette, uint32_t frame);
  // Counts the colours of the 8-bit surfaces filled from now on (null: none counted).
  void CountColours(nxRasterLitColours* counts) { litColours = counts; }
  // Surfaces not used since before the given frame go first once the budget is passed.
  void SetBudget(size_t maxBytes) { budget = maxBytes; }
  int Count() const { return static_cast<int>(surfaces.size()); }
  size_t Bytes() const { return bytes; }
  // Sub-squares rebuilt since the cache was made (made surfaces count each of theirs).
  uint64_t Refreshed() const { return refreshed; }

 private:
  void Evict(uint32_t frame);
  // The entry of recent where a polygon texture's surface is remembered: the top bits of its
  // address (less the bits that alignment leaves 0) times 2^64 / golden ratio, which spreads
  // objects laid out at any one distance from each other.
  static int RecentOf(const nxPolygonTextureInterface* polyTexture) {
    const uint64_t address = reinterpret_cast<uintptr_t>(polyTexture) >> 4;
    return static_cast<int>((address * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits));
  }
  void Fill(nxLitSurface& surface, nxLightmapInterface* lightmap, int cellShift,
            const nxRasterPalette* palette, int u0, int v0, int u1, int v1);

  std::unordered_map<nxPolygonTextureInterface*, std::unique_ptr<nxLitSurface>> surfaces;
  // The surfaces found lately, by polygon texture, looked at before the table: a frame's few lit
  // polygons find theirs without going through its buckets. An entry names only a surface that
  // is in the table.
  static const int kRecentBits = 5;
  struct Recent {
    nxPolygonTextureInterface* owner = nullptr;
    nxLitSurface* surface = nullptr;
  };
  Recent recent[1 << kRecentBits];
  size_t bytes = 0;
  size_t budget = size_t(96) << 20;
  uint64_t refreshed = 0;
  nxRasterLitColours* litColours = nullptr;
};

#endif
