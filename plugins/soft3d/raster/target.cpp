#include "target.h"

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
  inverse.resize(32768);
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
