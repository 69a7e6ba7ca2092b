// Fuzz target: the IFF (8SVX) sound reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_media.h"
#include "media/sndloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static nxIffSoundLoader loader;
  nxfuzz::CheckSound(loader.Load(data, size));
  return 0;
}
