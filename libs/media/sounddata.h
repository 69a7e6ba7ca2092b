// A sound in memory: one buffer of samples with its frequency and format. The sound renderer
// plug-in reads the fields directly, so their order and widths are fixed.
#ifndef NX_MEDIA_SOUNDDATA_H
#define NX_MEDIA_SOUNDDATA_H

#include <cstddef>
#include <cstdint>

class nxSoundData {
 public:
  // Takes the buffer over; it must come from std::malloc. 16-bit samples are signed values
  // in the machine's byte order, 8-bit samples unsigned with 128 as silence; stereo values
  // alternate left, right.
  nxSoundData(int frequency, bool bit16, bool stereo, bool thirdFlag, int sampleCount, void* data);
  ~nxSoundData();

  nxSoundData(const nxSoundData&) = delete;
  nxSoundData& operator=(const nxSoundData&) = delete;

  void* GetData() const { return data; }
  // Sample values, both channels of a stereo sound counted.
  int GetSampleCount() const { return sampleCount; }
  int GetFrequency() const { return frequency; }
  bool Is16Bit() const { return bit16; }
  bool IsStereo() const { return stereo; }
  bool GetThirdFlag() const { return thirdFlag; }

  void Silence();

  // Conversions in place. Each returns true at once when nothing changes, and false, with the
  // sound unchanged, when the new buffer cannot be made or would exceed kSoundMaxBytes.
  [[nodiscard]] bool Resample(int newFrequency);
  [[nodiscard]] bool Set16Bit(bool on);
  [[nodiscard]] bool SetStereo(bool on);
  // SetStereo, Set16Bit, then Resample; true whatever they return (a caller reads the format
  // back to see what changed).
  bool Convert(int newFrequency, bool bit16, bool stereo);

  void* data;
  int32_t sampleCount;
  int32_t frequency;  // per channel
  bool bit16;
  bool stereo;
  // Set by the loaders; its meaning is the sound renderer's.
  bool thirdFlag;

 private:
  void Replace(void* newData, int newCount);
};

// Largest sample buffer that a conversion makes: 256 MB, about 25 minutes of 16-bit stereo at
// 44100 Hz. Resampling a sound of a low rate to a high one would otherwise ask for gigabytes.
constexpr size_t kSoundMaxBytes = size_t(1) << 28;

// New sound data for the samples (taken over), or null, with the samples freed, when memory
// runs out.
nxSoundData* MakeSound(int frequency, bool bit16, bool stereo, bool thirdFlag, int sampleCount,
                       void* data);

static_assert(offsetof(nxSoundData, data) == 0 && offsetof(nxSoundData, sampleCount) == 8 &&
                  offsetof(nxSoundData, frequency) == 12 && offsetof(nxSoundData, bit16) == 16 &&
                  offsetof(nxSoundData, stereo) == 17 && offsetof(nxSoundData, thirdFlag) == 18,
              "the sound renderer reads these fields at these offsets");

#endif
