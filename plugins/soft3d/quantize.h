// Choice of a 256-colour palette for the 8-bit frame: fixed colours are kept exactly, the
// other entries follow the colours of the textures (median cut, then refined by k-means).
#ifndef NX_SOFT3D_QUANTIZE_H
#define NX_SOFT3D_QUANTIZE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/iface/driver2d.h"

struct nxRGB {
  uint8_t r, g, b;
};

// Index of the entry of palette[0..count) nearest to (r, g, b) in RGB distance; ties go
// to the lowest index.
int nxNearestEntry(const nxPaletteEntry* palette, int count, int r, int g, int b);

class nxPaletteQuantizer {
 public:
  nxPaletteQuantizer();
  // Counts RGBA pixels (alpha ignored); pixels whose skip flag is non-zero are left out.
  void AddPixels(const uint8_t* rgba, size_t count, const uint8_t* skip);
  // Fills all 256 entries: the fixed colours first in their order (at most 256, exact
  // duplicates kept once), marked with flag 1; then colours for the counted pixels; then,
  // when room is left, an even spread of colours. Returns how many fixed entries there are.
  int Build(const std::vector<nxRGB>& fixed, nxPaletteEntry palette[256]) const;

 private:
  std::vector<uint32_t> count_;
  std::vector<uint64_t> sum_;  // red, green, blue sums per 15-bit cell
};

#endif
