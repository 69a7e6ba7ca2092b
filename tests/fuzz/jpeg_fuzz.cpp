// Fuzz target: the JPEG image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/jpegimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static nxJpegImageLoader loader;
  nxfuzz::CheckImage(loader.Load(data, size));
  return 0;
}
