#include "media/sounddata.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

nxSoundData::nxSoundData(int frequency, bool bit16, bool stereo, bool thirdFlag, int sampleCount,
                         void* data)
    : data(data),
      sampleCount(sampleCount),
      frequency(frequency),
      bit16(bit16),
      stereo(stereo),
      thirdFlag(thirdFlag) {}

nxSoundData::~nxSoundData() { std::free(data); }

nxSoundData* MakeSound(int frequency, bool bit16, bool stereo, bool thirdFlag, int sampleCount,
                       void* data) {
  nxSoundData* sound =
      new (std::nothrow) nxSoundData(frequency, bit16, stereo, thirdFlag, sampleCount, data);
  if (!sound) std::free(data);
  return sound;
}

void nxSoundData::Replace(void* newData, int newCount) {
  std::free(data);
  data = newData;
  sampleCount = newCount;
}

// Room for count values (at least one byte, so that an empty sound still has a buffer); null
// beyond kSoundMaxBytes.
static void* AllocSamples(int64_t count, bool bit16) {
  if (count < 0 || uint64_t(count) > kSoundMaxBytes / (bit16 ? 2 : 1)) return nullptr;
  const size_t bytes = size_t(count) * (bit16 ? 2 : 1);
  return std::malloc(bytes ? bytes : 1);
}

void nxSoundData::Silence() {
  if (sampleCount <= 0) return;
  if (bit16) std::memset(data, 0, size_t(sampleCount) * 2);
  else std::memset(data, 128, size_t(sampleCount));
}

bool nxSoundData::Set16Bit(const bool on) {
  if (on == bit16) return true;
  const int count = sampleCount > 0 ? sampleCount : 0;
  void* newData = AllocSamples(count, on);
  if (!newData) return false;
  if (on) {
    const uint8_t* src = static_cast<const uint8_t*>(data);
    int16_t* dst = static_cast<int16_t*>(newData);
    for (int i = 0; i < count; i++) dst[i] = int16_t((int(src[i]) - 128) * 256);
  } else {
    const int16_t* src = static_cast<const int16_t*>(data);
    uint8_t* dst = static_cast<uint8_t*>(newData);
    for (int i = 0; i < count; i++) dst[i] = uint8_t((int(src[i]) + 32768) / 256);
  }
  Replace(newData, sampleCount);
  bit16 = on;
  return true;
}

// Mono values doubled into both channels, or the two channels of each stereo frame averaged.
template <class Sample>
static void Rechannel(const Sample* src, Sample* dst, const int64_t newCount, const bool toStereo) {
  for (int64_t i = 0; i < newCount; i++)
    dst[i] = toStereo ? src[i / 2] : Sample((int(src[2 * i]) + int(src[2 * i + 1])) / 2);
}

bool nxSoundData::SetStereo(const bool on) {
  if (on == stereo) return true;
  const int count = sampleCount > 0 ? sampleCount : 0;
  const int64_t newCount = on ? int64_t(count) * 2 : count / 2;
  void* newData = AllocSamples(newCount, bit16);
  if (!newData) return false;
  if (bit16)
    Rechannel(static_cast<const int16_t*>(data), static_cast<int16_t*>(newData), newCount, on);
  else Rechannel(static_cast<const uint8_t*>(data), static_cast<uint8_t*>(newData), newCount, on);
  Replace(newData, int(newCount));
  stereo = on;
  return true;
}

// Linear interpolation between a value and its neighbour one frame later; the last frame has
// no neighbour and is held.
template <class Sample>
static void ResampleChannel(const Sample* src, int frames, int channels, int channel,
                            long double ratio, Sample* dst, int newFrames) {
  long double position = 0;
  for (int i = 0; i < newFrames; i++, position += ratio) {
    const float p = float(position);
    long k = std::lround(double(p) - 0.49999);
    if (k >= frames) k = frames - 1;
    if (k < 0) k = 0;
    const float f = p - float(k);
    const int value = src[k * channels + channel];
    const int neighbour = k + 1 < frames ? src[(k + 1) * channels + channel] : value;
    dst[i * channels + channel] =
        Sample(std::lround(double(f) * (neighbour - value) + value - 0.49999));
  }
}

bool nxSoundData::Resample(const int newFrequency) {
  if (newFrequency == frequency) return true;
  if (newFrequency <= 0 || frequency <= 0) return false;
  // Positions count frames, so that both channels of a stereo sound stay in their places.
  const int channels = stereo ? 2 : 1;
  const int frames = (sampleCount > 0 ? sampleCount : 0) / channels;
  const long double ratio = (long double)frequency / newFrequency;
  const long double newFramesExact = frames / ratio;
  if (newFramesExact * channels * (bit16 ? 2 : 1) > (long double)kSoundMaxBytes) return false;
  const int newFrames = int(newFramesExact);
  void* newData = AllocSamples(int64_t(newFrames) * channels, bit16);
  if (!newData) return false;
  for (int channel = 0; channel < channels; channel++) {
    if (bit16)
      ResampleChannel(static_cast<const int16_t*>(data), frames, channels, channel, ratio,
                      static_cast<int16_t*>(newData), newFrames);
    else
      ResampleChannel(static_cast<const uint8_t*>(data), frames, channels, channel, ratio,
                      static_cast<uint8_t*>(newData), newFrames);
  }
  Replace(newData, newFrames * channels);
  frequency = newFrequency;
  return true;
}

bool nxSoundData::Convert(const int newFrequency, const bool on16, const bool onStereo) {
  // A step that fails leaves the sound as it was, and the next steps still run: Convert makes
  // what it can, and the sound's own format says what that was.
  (void)SetStereo(onStereo);
  (void)Set16Bit(on16);
  (void)Resample(newFrequency);
  return true;
}
