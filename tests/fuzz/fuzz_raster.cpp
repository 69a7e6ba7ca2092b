/*
 * Turns fuzz bytes into floats that favour edge cases. In each method a first byte picks the kind
 * of value and further bytes, where needed, supply it; Near and Unit hand their remaining kinds to
 * Any. Once the stream is used up U8 yields 0, so the results stay defined: Near gives -4, Any and
 * Unit give 0.
 */
#include "fuzz/fuzz_raster.h"

#include <cstring>
#include <limits>

namespace nxfuzz {

namespace {

// The first entry is also what Any returns on an exhausted stream.
const float kSpecial[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.5f,
                          1e30f,
                          -1e30f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e-30f,
                          -1e-30f,
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          1e6f,
                          -1e6f,
                          1e-7f,
                          16777216.0f,
                          2147483648.0f,
                          -2147483648.0f,
                          4294967296.0f,
                          0.01f,
                          0.00999f,
                          65536.0f,
                          32768.0f,
                          1e12f};
const int kSpecials = sizeof kSpecial / sizeof kSpecial[0];

}  // namespace

float ByteStream::Near(const float extent) {
  const uint8_t kind = U8();
  if (kind < 160) {
    // Whole and half pixels from 4 before 0 to 4 past the extent, and a hair off them.
    const float at = float(kind % 40) * 0.5f - 4.0f;
    // With extent 64, kind 130 gives at = 1 and takes the far end, 64 + 1 - 4 = 61; being even and
    // not below 80, it ends a hair under 61.
    const float base = kind / 40 % 2 ? extent + at - 4.0f : at;
    switch (kind / 80) {
    case 0: return base;
    default: return base + ((kind & 1) ? 1e-4f : -1e-4f);
    }
  }
  if (kind < 224) return extent * float(U8()) / 255.0f;
  return Any();
}

float ByteStream::Any() {
  const uint8_t kind = U8();
  if (kind < 96) return kSpecial[kind % kSpecials];
  // A signed byte over 1 to 16: kind 99 with byte 128 gives -128 / 4 = -32.
  if (kind < 192) return float(int8_t(U8())) / float(1 + (kind & 15));
  // Copying the raw bits reaches any float pattern, NaNs and denormals included, without breaking
  // the aliasing rules.
  const uint32_t bits = U32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

float ByteStream::Unit() {
  const uint8_t kind = U8();
  if (kind < 240) return float(U8()) / 255.0f;
  return Any();
}

}  // namespace nxfuzz
