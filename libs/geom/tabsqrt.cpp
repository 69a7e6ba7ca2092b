#include "geom/tabsqrt.h"

#include <cmath>
#include <cstdint>
#include <cstring>

static uint32_t sqrtTable[65536];

static uint32_t FloatBits(const float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

static float BitsFloat(const uint32_t b) {
  float f;
  memcpy(&f, &b, sizeof f);
  return f;
}

static bool FillSqrtTable() {
  for (uint32_t i = 0; i < 32768; i++) {
    // lo in [1, 2) (exponent bit 23 set), hi in [2, 4) with the same mantissa.
    const float lo = BitsFloat(0x3F800000u | (i << 8));
    const float hi = BitsFloat(0x40000000u | (i << 8));
    sqrtTable[32768 + i] = FloatBits(sqrtf(lo)) & 0x007FFFFFu;
    sqrtTable[i] = FloatBits(sqrtf(hi)) & 0x007FFFFFu;
  }
  return true;
}

void BuildSqrtTable() {
  // The table never changes once filled: every world after the first finds it ready.
  static const bool filled = FillSqrtTable();
  (void)filled;
}

float TableSqrt(const float f) {
  if (f == 0.0f) return 0.0f;
  const uint32_t b = FloatBits(f);
  // Halving the unbiased exponent: arithmetic shift of the difference to 1.0's bits.
  const int32_t half = static_cast<int32_t>(b - 0x3F800000u) >> 1;
  const uint32_t exponent = (static_cast<uint32_t>(half) + 0x3F800000u) & 0x7F800000u;
  return BitsFloat(exponent | sqrtTable[(b >> 8) & 0xFFFFu]);
}
