#include "fuzz/fuzz_media.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "media/rgbimage.h"
#include "media/sounddata.h"

namespace nxfuzz {

namespace {

// Every pixel is read and the mipmaps made up to this size; larger images only take time,
// their sizes are covered by the smaller ones.
constexpr int64_t kMipMapPixels = 1 << 16;
// Conversions whose result would be larger are left out: they only take time (a sound of a
// few hertz made into 22 kHz legitimately grows a thousandfold).
constexpr int64_t kConvertSamples = 1 << 24;

// Keeps the compiler from dropping the reads.
volatile uint32_t sink;

// NXFUZZ_VERBOSE=1 tells what each input gave, to see whether seeds are taken at all.
bool Verbose() {
  static const char* const value = std::getenv("NXFUZZ_VERBOSE");
  return value && *value && *value != '0';
}

}  // namespace

void CheckImage(nxRGBImage* image) {
  const std::unique_ptr<nxRGBImage> owned(image);
  if (Verbose()) {
    if (image)
      std::fprintf(stderr, "image: %dx%d, %s\n", image->GetWidth(), image->GetHeight(),
                   image->GetStatusText());
    else std::fprintf(stderr, "image: not this format\n");
  }
  if (!image || !image->GetImageData()) return;
  const int64_t pixels = int64_t(image->GetWidth()) * image->GetHeight();
  const nxRGBPixel* const data = image->GetImageData();
  // The last pixel tells whether the buffer holds the size; reading every pixel of a large
  // image would only make the instrumented loop the slowest part of the run.
  uint32_t sum = pixels > 0 ? data[0].red + data[pixels - 1].red : 0;
  if (pixels > kMipMapPixels) {
    sink = sum;
    return;
  }
  for (int64_t i = 0; i < pixels; i++) sum += data[i].red;
  sink = sum;
  static const nxFilter3x3 blur3 = {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16};
  static nxFilter5x5 blur5;
  for (int i = 0; i < 25; i++) blur5.weight[i] = 1;
  blur5.divisor = 25;
  for (int step = 1; step <= 3; step++) {
    delete image->MipMap(step, nullptr, nullptr);
    delete image->MipMap(step, &blur3, &blur5);
  }
  delete image->PointSampledMipMap(2);
}

void CheckSound(nxSoundData* sound) {
  const std::unique_ptr<nxSoundData> owned(sound);
  if (Verbose()) {
    if (sound)
      std::fprintf(stderr, "sound: %d values, %d Hz, %d bits, %s\n", sound->GetSampleCount(),
                   sound->GetFrequency(), sound->Is16Bit() ? 16 : 8,
                   sound->IsStereo() ? "stereo" : "mono");
    else std::fprintf(stderr, "sound: not this format\n");
  }
  if (!sound) return;
  const int64_t count = sound->GetSampleCount();
  uint32_t sum = 0;
  for (int64_t i = 0; i < count; i++)
    sum += sound->Is16Bit() ? uint16_t(static_cast<const int16_t*>(sound->GetData())[i])
                            : static_cast<const uint8_t*>(sound->GetData())[i];
  sink = sum;
  const int frequency = sound->GetFrequency();
  if (frequency <= 0 || count * 2 * 22050 / frequency > kConvertSamples) return;
  sound->Convert(22050, true, true);
  sound->Convert(11025, false, false);
}

}  // namespace nxfuzz
