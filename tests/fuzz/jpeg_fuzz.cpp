// Fuzz target: the JPEG image reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/jpegimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::CheckImage(nxfuzz::LimitedLoader<nxJpegImageLoader>().Load(data, size));
  return 0;
}
