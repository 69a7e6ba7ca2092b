// Fuzz target: the TARGA image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/tgaimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::CheckImage(nxfuzz::LimitedLoader<nxTgaImageLoader>().Load(data, size));
  return 0;
}
