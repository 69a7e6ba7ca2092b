#include <climits>
#include <cstdlib>
#include <cstring>

#include "media/bytereader.h"
#include "media/sndloader.h"
#include "media/sounddata.h"

nxSoundData *nxIffSoundLoader::Load(const unsigned char *data, size_t size)
{
  if (size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "8SVX", 4) != 0)
    return nullptr;
  nxByteReader in(data, size);
  in.Seek(4);
  const uint32_t formSize = in.U32BE();
  // The FORM size counts the form type and the chunks after the 8-byte FORM header.
  if (formSize < 4 || formSize - 4 > size)
    return nullptr;
  const size_t end = size_t(formSize) + 8;

  bool haveHeader = false;
  uint32_t oneShot = 0;
  int rate = 0;
  const unsigned char *body = nullptr;
  uint32_t bodySize = 0;
  in.Seek(12);
  while (in.Pos() < end)
  {
    if (!in.Has(8))
      return nullptr;
    const bool isHeader = in.Peek("VHDR"), isBody = in.Peek("BODY");
    in.Skip(4);
    const uint32_t chunkSize = in.U32BE();
    if (chunkSize > in.Left())
      return nullptr;
    const size_t chunkStart = in.Pos();
    if (isHeader)
    {
      if (chunkSize < 14)
        return nullptr;
      oneShot = in.U32BE();
      in.Skip(8); // repeat count and samples per cycle
      rate = in.U16BE();
      haveHeader = true;
    }
    else if (isBody)
    {
      body = in.Here();
      bodySize = chunkSize;
    }
    in.Seek(chunkStart + chunkSize);
  }
  // The one-shot part must lie inside the body.
  if (!haveHeader || !body || rate == 0 || oneShot > bodySize || oneShot > INT_MAX)
    return nullptr;
  uint8_t *samples = static_cast<uint8_t *>(std::malloc(oneShot ? oneShot : 1));
  if (!samples)
    return nullptr;
  for (uint32_t i = 0; i < oneShot; i++)
    samples[i] = uint8_t(body[i] ^ 0x80); // signed to unsigned: value + 128
  return MakeSound(rate, false, false, false, int(oneShot), samples);
}
