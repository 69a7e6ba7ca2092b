/*
 * Turns an 8SVX file held in memory into a mono 8-bit sound. One pass over the chunks collects the
 * rate, the one-shot length and the place of the body; checks and conversion follow, so the header
 * and body may come in either order.
 */
#include <climits>
#include <cstdlib>

#include "media/iffchunks.h"
#include "media/sndloader.h"
#include "media/sounddata.h"

nxSoundData* nxIffSoundLoader::Load(const unsigned char* data, size_t size) {
  nxIffChunks chunks(data, size, "8SVX");
  if (chunks.Failed()) return Refuse("not an 8SVX file");
  nxByteReader& in = chunks.Data();
  bool haveHeader = false;
  uint32_t oneShot = 0;
  int rate = 0;
  const unsigned char* body = nullptr;
  uint32_t bodySize = 0;
  while (chunks.Next()) {
    if (chunks.Is("VHDR")) {
      if (chunks.Size() < 14) return Refuse("voice header too short");
      oneShot = in.U32BE();
      in.Skip(8);  // repeat count and samples per cycle
      rate = in.U16BE();
      haveHeader = true;
    } else if (chunks.Is("BODY")) {
      // Points into the caller's data; nothing is copied until the length has been checked.
      body = in.Here();
      bodySize = chunks.Size();
    }
  }
  // Next returns false both at the end of the form and on a truncated chunk; only this tells them
  // apart.
  if (chunks.Failed()) return Refuse("chunk runs past the end of the file");
  if (!haveHeader) return Refuse("no voice header");
  if (!body) return Refuse("no sample data");
  if (!PlausibleRate(uint32_t(rate))) return Refuse(kSoundRateError);
  // The one-shot part must lie inside the body.
  if (oneShot > bodySize || oneShot > INT_MAX)
    return Refuse("more one-shot samples than the body holds");
  // A zero length still asks for one byte, since malloc(0) may return null and look like a
  // failure.
  uint8_t* samples = static_cast<uint8_t*>(std::malloc(oneShot ? oneShot : 1));
  if (!samples) return Refuse("out of memory");
  for (uint32_t i = 0; i < oneShot; i++)
    samples[i] = uint8_t(body[i] ^ 0x80);  // signed to unsigned: value + 128
  return Loaded(MakeSound(rate, false, false, false, int(oneShot), samples));
}
