// The checks the image and sound fuzz targets make on what a reader returns.
#ifndef NX_TESTS_FUZZ_FUZZ_MEDIA_H
#define NX_TESTS_FUZZ_FUZZ_MEDIA_H

#include <cstdint>

class nxRGBImage;
class nxSoundData;

namespace nxfuzz {

// The largest image (pixels, spare row and column included) that the image targets decode, a
// 180 x 180 square: a few bytes may declare a canvas of the product's limit, which the reader
// rightly fills (a truncated JPEG decodes to grey), and filling it would take the fuzzer's time
// from parsing. The code that sizes and fills a canvas is the same at this size, and the canvas
// and its mipmaps stay in the sanitizer's pooled sizes (up to 128 kB) instead of being mapped
// and unmapped for every input.
constexpr int64_t kImagePixels = int64_t(1) << 15;

// The target's loader, set to decode at most kImagePixels.
template <class Loader>
Loader& LimitedLoader() {
  static Loader loader;
  loader.SetMaxPixels(kImagePixels);
  return loader;
}

// Reads every pixel of a decoded image and makes its mipmaps, so that a size that does not
// match the buffer is found, then deletes the image. Null is fine.
void CheckImage(nxRGBImage* image);
// Reads every sample of a decoded sound and converts it as a sound renderer would, then
// deletes the sound. Null is fine.
void CheckSound(nxSoundData* sound);

}  // namespace nxfuzz

#endif
