// Fuzz target: the BMP image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/bmpimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::CheckImage(nxfuzz::LimitedLoader<nxBmpImageLoader>().Load(data, size));
  return 0;
}
