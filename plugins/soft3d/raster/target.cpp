#include "target.h"

#include <algorithm>
#include <cstring>

bool nxRasterPalette::Update(const nxPaletteEntry* palette) {
  if (!palette) return false;
  if (Ready() && std::memcmp(palette, last, sizeof(last)) == 0) return false;
  std::memcpy(last, palette, sizeof(last));
  int pr[256], pg[256], pb[256];
  for (int i = 0; i < 256; ++i) {
    pr[i] = palette[i].red;
    pg[i] = palette[i].green;
    pb[i] = palette[i].blue;
    rgb[i] = nxRasterPack(pr[i], pg[i], pb[i]);
  }
  // Three bytes beyond the last entry: a table read four bytes at a time stays inside it.
  inverse.assign(32768 + 3, 0);
  for (int cell = 0; cell < 32768; ++cell) {
    // The centre of the 8x8x8 block of colours the cell stands for.
    const int r = ((cell >> 10) << 3) + 4, g = (((cell >> 5) & 31) << 3) + 4,
              b = ((cell & 31) << 3) + 4;
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      const int dr = pr[i] - r, dg = pg[i] - g, db = pb[i] - b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    inverse[cell] = static_cast<uint8_t>(best);
  }
  return true;
}

void nxDepthRows::Attach(uint32_t* const base, const int rowWidth, const int rowCount) {
  depths = base;
  width = base ? rowWidth : 0;
  stretches.assign(base ? static_cast<size_t>(rowCount) : 0, Stretch{0, width, false});
}

void nxDepthRows::Forget() {
  uint32_t* line = depths;
  for (Stretch& s : stretches) {
    if (s.handedOut) {
      std::fill(line, line + width, 0u);
      s.lo = 0;
      s.hi = width;
    } else {
      s.lo = s.hi = 0;
    }
    line += width;
  }
}

void nxDepthRows::HandOut(const int row) {
  Prepare(row, 0, width, false);
  stretches[static_cast<size_t>(row)].handedOut = true;
}

void nxDepthRows::Widen(const int row, const int x0, const int x1, const bool storesAll) {
  Stretch& s = stretches[static_cast<size_t>(row)];
  uint32_t* const line = depths + static_cast<size_t>(row) * width;
  if (s.lo >= s.hi) {
    if (!storesAll) std::fill(line + x0, line + x1, 0u);
    s.lo = x0;
    s.hi = x1;
    return;
  }
  // The stretch stays one piece: a gap between it and the span is cleared as well.
  if (x0 < s.lo) {
    std::fill(line + (storesAll ? std::min(x1, s.lo) : x0), line + s.lo, 0u);
    s.lo = x0;
  }
  if (x1 > s.hi) {
    std::fill(line + s.hi, line + (storesAll ? std::max(x0, s.hi) : x1), 0u);
    s.hi = x1;
  }
}
