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

// How far off a colour looks that differs from the one meant by (dr, dg, db): a change of hue or
// saturation counts twice as much as one of brightness alone, which the eye forgives more in
// shading. Scaled like a summed channel error.
int nxColourOffError(int dr, int dg, int db);

// Index of the entry of palette[0..count) nearest to (r, g, b) in RGB distance; ties go
// to the lowest index.
int nxNearestEntry(const nxPaletteEntry* palette, int count, int r, int g, int b);

class nxPaletteQuantizer {
 public:
  nxPaletteQuantizer();
  // Counts RGBA pixels (alpha ignored), each colour scaled by scale / 256 (at most 255 a
  // channel); pixels whose skip flag is non-zero are left out.
  void AddPixels(const uint8_t* rgba, size_t count, const uint8_t* skip, int scale = 256);
  // Counts colours given as how often each 5-5-5 colour (red in the top bits) occurs, each
  // taken at the centre of the colours it stands for.
  void AddCounts(const uint32_t* counts);
  // Fills the first `limit` entries (at most 256): the fixed colours first in their order
  // (exact duplicates kept once), marked with flag 1; then colours for the counted pixels;
  // then, when room is left and the limit is 256, an even spread of colours. Entries past the
  // limit are left as they were. Returns how many fixed entries there are; used, when given,
  // receives how many entries were filled.
  int Build(const std::vector<nxRGB>& fixed, nxPaletteEntry palette[256], int limit = 256,
            int* used = nullptr) const;

 private:
  std::vector<uint32_t> count;
  std::vector<uint64_t> sum;  // red, green, blue sums per 15-bit cell
};

#endif
