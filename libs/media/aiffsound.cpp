#include <climits>
#include <cstdlib>
#include <cstring>

#include "media/bytereader.h"
#include "media/sndloader.h"
#include "media/sounddata.h"

// Sample rate from the sign-and-exponent word of the 80-bit extended number alone; 0 for a
// word that names none of the three rates.
static int RateFromExponent(const uint16_t word)
{
  switch (word)
  {
  case 0x400C: return 11025;
  case 0x400D: return 22050;
  case 0x400E: return 44100;
  default: return 0;
  }
}

nxSoundData *nxAiffSoundLoader::Load(const unsigned char *data, size_t size)
{
  if (size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "AIFF", 4) != 0)
    return nullptr;
  nxByteReader in(data, size);
  in.Seek(4);
  const uint32_t formSize = in.U32BE();
  // The FORM size counts the form type and the chunks after the 8-byte FORM header.
  if (formSize < 4 || formSize - 4 > size)
    return nullptr;
  const size_t end = size_t(formSize) + 8;

  bool haveComm = false;
  int channels = 0, sampleBits = 0, rate = 0;
  uint32_t frames = 0;
  in.Seek(12);
  while (in.Pos() < end)
  {
    if (!in.Has(8))
      return nullptr;
    const bool isComm = in.Peek("COMM"), isSound = in.Peek("SSND");
    in.Skip(4);
    const uint32_t chunkSize = in.U32BE();
    if (chunkSize > in.Left())
      return nullptr;
    const size_t chunkStart = in.Pos();
    if (isComm)
    {
      if (chunkSize < 10)
        return nullptr;
      channels = in.U16BE();
      frames = in.U32BE();
      sampleBits = in.U16BE();
      rate = RateFromExponent(in.U16BE());
      if ((channels != 1 && channels != 2) || frames > size ||
          (sampleBits != 8 && sampleBits != 16) || rate == 0)
        return nullptr;
      haveComm = true;
    }
    else if (isSound && haveComm)
    {
      if (chunkSize < 8)
        return nullptr;
      const uint32_t offset = in.U32BE();
      in.Skip(4); // block size
      if (offset > chunkSize - 8)
        return nullptr;
      in.Skip(offset);
      const uint64_t values = uint64_t(frames) * uint64_t(channels);
      const uint64_t bytes = values * uint64_t(sampleBits / 8);
      if (values == 0 || values > INT_MAX || bytes > chunkSize - 8 - offset)
        return nullptr;
      void *samples = std::malloc(size_t(bytes));
      if (!samples)
        return nullptr;
      const unsigned char *src = in.Here();
      if (sampleBits == 8)
      {
        uint8_t *dst = static_cast<uint8_t *>(samples);
        for (uint64_t i = 0; i < values; i++)
          dst[i] = uint8_t(src[i] ^ 0x80); // signed to unsigned: value + 128
      }
      else
      {
        int16_t *dst = static_cast<int16_t *>(samples);
        for (uint64_t i = 0; i < values; i++)
          dst[i] = int16_t((src[2 * i] << 8) | src[2 * i + 1]);
      }
      return MakeSound(rate, sampleBits == 16, channels == 2, sampleBits == 16, int(values),
                             samples);
    }
    in.Seek(chunkStart + chunkSize);
  }
  return nullptr;
}
