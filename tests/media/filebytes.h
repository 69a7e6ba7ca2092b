// Byte-by-byte writers for the small image and sound files the media tests build.
#ifndef NX_TESTS_MEDIA_FILEBYTES_H
#define NX_TESTS_MEDIA_FILEBYTES_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

inline void Put8(Bytes& b, unsigned v) { b.push_back(uint8_t(v)); }
inline void Put16LE(Bytes& b, unsigned v) {
  Put8(b, v);
  Put8(b, v >> 8);
}
inline void Put32LE(Bytes& b, uint32_t v) {
  Put16LE(b, v);
  Put16LE(b, v >> 16);
}
inline void Put16BE(Bytes& b, unsigned v) {
  Put8(b, v >> 8);
  Put8(b, v);
}
inline void Put32BE(Bytes& b, uint32_t v) {
  Put16BE(b, v >> 16);
  Put16BE(b, v);
}
inline void PutText(Bytes& b, const char* text) {
  // Byte by byte: g++ 12 wrongly warns of an overflow for a range insert into an empty vector.
  for (; *text; ++text) b.push_back(static_cast<uint8_t>(*text));
}
inline void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Small deterministic generator, so that "random" fixtures are the same on every run.
class TestRandom {
 public:
  explicit TestRandom(uint32_t seed) : state(seed ? seed : 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }

 private:
  uint32_t state;
};

#endif
