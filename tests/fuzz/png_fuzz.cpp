// Fuzz target: the PNG image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/pngimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::CheckImage(nxfuzz::LimitedLoader<nxPngImageLoader>().Load(data, size));
  return 0;
}
