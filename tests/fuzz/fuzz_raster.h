// What the fuzz targets that hand numbers to the drawing code share: a reader that takes
// numbers from the fuzz bytes, with a good share of the values that break arithmetic (zeros,
// infinities, NaN, the ends of the float range, values a hair from the frame's edges).
#ifndef NX_TESTS_FUZZ_FUZZ_RASTER_H
#define NX_TESTS_FUZZ_FUZZ_RASTER_H

#include <cstddef>
#include <cstdint>

namespace nxfuzz {

class ByteStream {
 public:
  ByteStream(const uint8_t* data, size_t size) : data(data), size(size) {}

  bool AtEnd() const { return pos >= size; }
  // 0 once the bytes are used up.
  uint8_t U8() { return pos < size ? data[pos++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(U8()) << (8 * i);
    return v;
  }
  // A value near the span 0 .. extent (a screen coordinate, a texture size): often a whole or
  // half pixel at or beside the ends, sometimes anywhere in the float range.
  float Near(float extent);
  // A number of any size: special values, small ones, raw bit patterns.
  float Any();
  // A fraction 0 .. 1 in 256 steps, now and then out of range or not a number.
  float Unit();

 private:
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

}  // namespace nxfuzz

#endif
