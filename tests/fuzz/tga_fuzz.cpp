// Fuzz target: the TARGA image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/tgaimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static nxTgaImageLoader loader;
  nxfuzz::CheckImage(loader.Load(data, size));
  return 0;
}
