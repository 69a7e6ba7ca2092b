// Fuzz target: the BMP image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/bmpimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static nxBmpImageLoader loader;
  nxfuzz::CheckImage(loader.Load(data, size));
  return 0;
}
