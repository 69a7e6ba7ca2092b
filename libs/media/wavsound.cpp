/*
 * Turns a WAV file in memory into sound data: checks the fixed header, walks the chunks to the
 * first one named data, and copies its samples into a malloc buffer that MakeSound takes over.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include "media/bytereader.h"
#include "media/sndloader.h"
#include "media/sounddata.h"

nxSoundData* nxWavSoundLoader::Load(const unsigned char* data, size_t size) {
  // The chunks are scanned from offset 36, just after a 16-byte format chunk.
  const size_t headerSize = 36;
  if (size < headerSize || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "WAVEfmt ", 8) != 0)
    return Refuse("not a WAV file");
  nxByteReader in(data, size);
  in.Seek(22);
  const int channels = in.U16LE();
  const uint32_t rate = in.U32LE();
  in.Seek(34);
  const bool bit16 = in.U16LE() == 16;
  if (channels != 1 && channels != 2) return Refuse("channel count other than 1 or 2");
  if (!PlausibleRate(rate)) return Refuse(kSoundRateError);

  in.Seek(headerSize);
  // Each pass uses up at least the 8 bytes of a chunk header, so even empty chunks bring the loop
  // to an end.
  for (;;) {
    if (!in.Has(8)) return Refuse("no data chunk");
    const bool isData = in.Peek("data");
    in.Skip(4);
    const uint32_t chunkSize = in.U32LE();
    if (chunkSize > in.Left()) return Refuse("chunk runs past the end of the file");
    if (isData) {
      // An odd last byte of 16-bit data is dropped: 7 bytes give 3 values.
      const uint32_t values = bit16 ? chunkSize / 2 : chunkSize;
      if (values == 0 || values > INT_MAX) return Refuse("no sample data");
      void* samples = std::malloc(size_t(values) * (bit16 ? 2 : 1));
      if (!samples) return Refuse("out of memory");
      const unsigned char* src = in.Here();
      if (bit16) {
        int16_t* dst = static_cast<int16_t*>(samples);
        // Built low byte first, so the values come out the same in either machine byte order.
        for (uint32_t i = 0; i < values; i++) dst[i] = int16_t(src[2 * i] | (src[2 * i + 1] << 8));
      } else std::memcpy(samples, src, values);
      return Loaded(MakeSound(int(rate), bit16, channels == 2, bit16, int(values), samples));
    }
    in.Skip(chunkSize);
  }
}
