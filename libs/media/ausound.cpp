/*
 * Turns an AU file held in memory into a sound. The loader reads the big-endian header fields in
 * file order, checks them, and only then allocates and converts the samples. Mu-law and 16-bit
 * input become native signed 16-bit values, while signed 8-bit input becomes unsigned.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include "media/bytereader.h"
#include "media/sndloader.h"
#include "media/sounddata.h"

// ITU-T G.711 mu-law expansion to a signed 16-bit value.
static int16_t MuLawToLinear(const uint8_t byte) {
  const uint8_t u = uint8_t(~byte);
  const int bias = 0x84;
  // The low four bits pick a step and the next three the shift. Byte 0x00 inverts to 0xFF, giving
  // (120 + 132) << 7 = 32256, then -32124; byte 0xFF gives 0.
  const int t = (((u & 0x0F) << 3) + bias) << ((u >> 4) & 7);
  return int16_t((u & 0x80) ? bias - t : t - bias);
}

nxSoundData* nxAuSoundLoader::Load(const unsigned char* data, size_t size) {
  const size_t headerSize = 24;
  if (size < headerSize || std::memcmp(data, ".snd", 4) != 0) return Refuse("not an AU file");
  nxByteReader in(data, size);
  in.Seek(4);
  // Writers may put an annotation between the header and the samples, so the samples start
  // where the header says.
  const uint32_t dataOffset = in.U32BE();
  const uint32_t dataSize = in.U32BE();
  const uint32_t encoding = in.U32BE();
  const uint32_t rate = in.U32BE();
  const uint32_t channels = in.U32BE();
  if (encoding < 1 || encoding > 3)
    return Refuse("AU encoding other than mu-law, 8-bit or 16-bit linear");
  if (channels != 1 && channels != 2) return Refuse("channel count other than 1 or 2");
  if (!PlausibleRate(rate)) return Refuse(kSoundRateError);
  // The offset is compared with the size first, so the subtraction cannot wrap around.
  if (dataOffset < headerSize || dataOffset > size || dataSize > size - dataOffset)
    return Refuse("sample data beyond the end of the file");
  // Counts samples over both channels; an odd last byte of 16-bit data is dropped.
  const uint32_t values = encoding == 3 ? dataSize / 2 : dataSize;
  if (values == 0 || values > INT_MAX) return Refuse("no sample data");
  const bool bit16 = encoding != 2;
  void* samples = std::malloc(size_t(values) * (bit16 ? 2 : 1));
  if (!samples) return Refuse("out of memory");
  const unsigned char* src = data + dataOffset;
  for (uint32_t i = 0; i < values; i++) {
    if (encoding == 2)
      static_cast<uint8_t*>(samples)[i] = uint8_t(src[i] ^ 0x80);  // signed to unsigned
    else if (encoding == 3)
      static_cast<int16_t*>(samples)[i] = int16_t((src[2 * i] << 8) | src[2 * i + 1]);
    else static_cast<int16_t*>(samples)[i] = MuLawToLinear(src[i]);
  }
  return Loaded(MakeSound(int(rate), bit16, channels == 2, encoding == 3, int(values), samples));
}
