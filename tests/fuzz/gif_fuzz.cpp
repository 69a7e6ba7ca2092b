// Fuzz target: the GIF image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/gifimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::CheckImage(nxfuzz::LimitedLoader<nxGifImageLoader>().Load(data, size));
  return 0;
}
