// Bounds-checked cursor over a file image in memory, shared by the media loaders. A read past
// the end gives zeros and sets the overrun flag, which the loaders test once after a group of
// reads.
#ifndef NX_MEDIA_BYTEREADER_H
#define NX_MEDIA_BYTEREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/byteorder.h"

class nxByteReader {
 public:
  nxByteReader(const unsigned char* data, size_t size)
      : data(data), size(size), pos(0), overrun(false) {}

  size_t Pos() const { return pos; }
  size_t Size() const { return size; }
  size_t Left() const { return pos < size ? size - pos : 0; }
  bool Overrun() const { return overrun; }
  bool Has(size_t n) const { return n <= Left(); }
  const unsigned char* Here() const { return data + pos; }

  void Seek(size_t p) {
    if (p > size) {
      overrun = true;
      p = size;
    }
    pos = p;
  }

  void Skip(size_t n) {
    if (n > Left()) {
      overrun = true;
      pos = size;
    } else pos += n;
  }

  uint8_t U8() {
    if (pos >= size) {
      overrun = true;
      return 0;
    }
    return data[pos++];
  }

  uint16_t U16LE() { return uint16_t(LittleEndianUShort(Raw<uint16_t>())); }
  uint32_t U32LE() { return uint32_t(LittleEndianLong(int32_t(Raw<uint32_t>()))); }
  uint16_t U16BE() { return uint16_t(BigEndianUShort(Raw<uint16_t>())); }
  uint32_t U32BE() { return uint32_t(BigEndianLong(int32_t(Raw<uint32_t>()))); }

  // True when the next four bytes are the given tag; the cursor does not move.
  bool Peek(const char* tag) const { return Has(4) && std::memcmp(data + pos, tag, 4) == 0; }

 private:
  // The next bytes as they are stored, or zeros past the end.
  template <class T>
  T Raw() {
    T v = 0;
    if (Has(sizeof v)) std::memcpy(&v, data + pos, sizeof v);
    Skip(sizeof v);
    return v;
  }

  const unsigned char* data;
  size_t size;
  size_t pos;
  bool overrun;
};

#endif
