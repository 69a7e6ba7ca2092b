/*
 * Decodes AIFF bytes into a sound by walking the chunks in file order. COMM sets the format and is
 * checked at once; the first SSND after it is decoded by that format and ends the walk, while an
 * SSND before any COMM is passed over. Samples are allocated only after the size checks, so no
 * refusal has a buffer to free.
 */
#include <climits>
#include <cstdlib>

#include "media/iffchunks.h"
#include "media/sndloader.h"
#include "media/sounddata.h"

// Sample rate from the sign-and-exponent word of the 80-bit extended number alone; 0 for a
// word that names none of the three rates.
static int RateFromExponent(const uint16_t word) {
  // The exponent is biased by 16383: 11025 lies between 2^13 and 2^14, giving 16383 + 13 = 0x400C.
  switch (word) {
  case 0x400C: return 11025;
  case 0x400D: return 22050;
  case 0x400E: return 44100;
  default: return 0;
  }
}

nxSoundData* nxAiffSoundLoader::Load(const unsigned char* data, size_t size) {
  nxIffChunks chunks(data, size, "AIFF");
  if (chunks.Failed()) return Refuse("not an AIFF file");
  nxByteReader& in = chunks.Data();
  bool haveComm = false;
  int channels = 0, sampleBits = 0, rate = 0;
  uint32_t frames = 0;
  while (chunks.Next()) {
    const uint32_t chunkSize = chunks.Size();
    if (chunks.Is("COMM")) {
      if (chunkSize < 10) return Refuse("common chunk too short");
      channels = in.U16BE();
      frames = in.U32BE();
      sampleBits = in.U16BE();
      rate = RateFromExponent(in.U16BE());
      if (channels != 1 && channels != 2) return Refuse("channel count other than 1 or 2");
      // A frame takes at least one byte, so a larger count cannot be true.
      if (frames > size) return Refuse("more sample frames than the file holds");
      if (sampleBits != 8 && sampleBits != 16) return Refuse("sample size other than 8 or 16 bits");
      if (rate == 0) return Refuse("sample rate other than 11025, 22050 or 44100 Hz");
      haveComm = true;
    } else if (chunks.Is("SSND") && haveComm) {
      if (chunkSize < 8) return Refuse("sound data chunk too short");
      const uint32_t offset = in.U32BE();
      in.Skip(4);  // block size
      // The check for 8 bytes above keeps this subtraction from wrapping.
      if (offset > chunkSize - 8) return Refuse("sample offset beyond the sound data chunk");
      in.Skip(offset);
      // 64-bit products cannot wrap here: 1000 stereo 16-bit frames give 2000 values and 4000
      // bytes. The INT_MAX limit keeps int(values) exact below.
      const uint64_t values = uint64_t(frames) * uint64_t(channels);
      const uint64_t bytes = values * uint64_t(sampleBits / 8);
      if (values == 0 || values > INT_MAX) return Refuse("no sample data");
      if (bytes > chunkSize - 8 - offset)
        return Refuse("more sample frames than the sound data chunk holds");
      void* samples = std::malloc(size_t(bytes));
      if (!samples) return Refuse("out of memory");
      const unsigned char* src = in.Here();
      if (sampleBits == 8) {
        uint8_t* dst = static_cast<uint8_t*>(samples);
        for (uint64_t i = 0; i < values; i++)
          dst[i] = uint8_t(src[i] ^ 0x80);  // signed to unsigned: value + 128
      } else {
        int16_t* dst = static_cast<int16_t*>(samples);
        // The high byte comes first: 0x12, 0x34 becomes 0x1234 on any host.
        for (uint64_t i = 0; i < values; i++) dst[i] = int16_t((src[2 * i] << 8) | src[2 * i + 1]);
      }
      return Loaded(
          MakeSound(rate, sampleBits == 16, channels == 2, sampleBits == 16, int(values), samples));
    }
  }
  return Refuse(chunks.Failed() ? "chunk runs past the end of the file" : "no sample data");
}
