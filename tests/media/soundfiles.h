// Builders of the small sound files the media tests load: AIFF and 8SVX forms, AU and WAV.
#ifndef NX_TESTS_MEDIA_SOUNDFILES_H
#define NX_TESTS_MEDIA_SOUNDFILES_H

#include <cstdint>
#include <cstring>

#include "filebytes.h"

// A FORM file: the size field counts everything after it.
inline Bytes Form(const char* type, const Bytes& chunks) {
  Bytes b;
  PutText(b, "FORM");
  Put32BE(b, uint32_t(4 + chunks.size()));
  PutText(b, type);
  PutBytes(b, chunks);
  return b;
}

// The size counts the body without the 8-byte header: big-endian in FORM files, little-endian in
// RIFF. No pad byte follows an odd body.
inline void Chunk(Bytes& b, const char* id, const Bytes& body, bool bigEndian = true) {
  PutText(b, id);
  if (bigEndian) Put32BE(b, uint32_t(body.size()));
  else Put32LE(b, uint32_t(body.size()));
  PutBytes(b, body);
}

// Makes the 18-byte body of a COMM chunk, without id and size. exponent is the top two bytes of
// the 80-bit rate.
inline Bytes Comm(int channels, uint32_t frames, int bits, uint16_t exponent) {
  Bytes c;
  Put16BE(c, channels);
  Put32BE(c, frames);
  Put16BE(c, bits);
  Put16BE(c, exponent);
  c.resize(c.size() + 8, 0x55);  // mantissa, never read
  return c;
}

// The filler is as long as offset says, so a loader that ignores the offset returns 0xEE bytes as
// samples.
inline Bytes Ssnd(const Bytes& samples, uint32_t offset = 0) {
  Bytes s;
  Put32BE(s, offset);
  Put32BE(s, 0);
  s.resize(s.size() + offset, 0xEE);
  PutBytes(s, samples);
  return s;
}

// before must hold complete chunks with their headers. COMM precedes SSND because the loader
// refuses the reverse order.
inline Bytes Aiff(const Bytes& comm, const Bytes& ssnd, const Bytes& before = Bytes()) {
  Bytes chunks = before;
  Chunk(chunks, "COMM", comm);
  Chunk(chunks, "SSND", ssnd);
  return Form("AIFF", chunks);
}

// An AU file; an annotation goes between the header and the samples, as some writers put it.
inline Bytes Au(uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes& samples,
                const char* annotation = "") {
  Bytes b;
  PutText(b, ".snd");
  // Six 32-bit fields make the 24-byte header; the annotation moves the samples further on.
  Put32BE(b, uint32_t(24 + std::strlen(annotation)));
  Put32BE(b, uint32_t(samples.size()));
  Put32BE(b, encoding);
  Put32BE(b, rate);
  Put32BE(b, channels);
  PutText(b, annotation);
  PutBytes(b, samples);
  return b;
}

inline Bytes Wav(int channels, uint32_t rate, int bits, const Bytes& samples,
                 const Bytes& extraFmt = Bytes(), const Bytes& before = Bytes()) {
  Bytes fmt;
  Put16LE(fmt, 1);
  Put16LE(fmt, channels);
  Put32LE(fmt, rate);
  // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 * 4 = 176400.
  Put32LE(fmt, rate * uint32_t(channels * bits / 8));
  Put16LE(fmt, channels * bits / 8);
  Put16LE(fmt, bits);
  PutBytes(fmt, extraFmt);
  Bytes body;
  PutText(body, "WAVE");
  Chunk(body, "fmt ", fmt, false);
  PutBytes(body, before);
  Chunk(body, "data", samples, false);
  Bytes b;
  PutText(b, "RIFF");
  Put32LE(b, uint32_t(body.size()));
  PutBytes(b, body);
  return b;
}

// oneShot is the number of samples the loader is expected to return, and must not exceed the body
// length for a file that should load.
inline Bytes Vhdr(uint32_t oneShot, uint16_t rate) {
  Bytes v;
  Put32BE(v, oneShot);
  Put32BE(v, 0);
  Put32BE(v, 0);
  Put16BE(v, rate);
  Put8(v, 1);
  Put8(v, 0);
  Put32BE(v, 0x10000);
  return v;
}

inline Bytes Svx(const Bytes& vhdr, const Bytes& body, bool withBody = true) {
  Bytes chunks;
  Chunk(chunks, "VHDR", vhdr);
  if (withBody) Chunk(chunks, "BODY", body);
  return Form("8SVX", chunks);
}

// Successive values differ, so a wrong starting position shows in the first samples.
inline Bytes Ramp(int n, int start = 0) {
  Bytes b;
  for (int i = 0; i < n; i++) Put8(b, start + i);
  return b;
}

#endif
