// The chunks of an IFF file, shared by the AIFF and 8SVX loaders: "FORM", its big-endian size,
// the form type, then chunks of a four-letter id, a big-endian size and the chunk's data.
#ifndef NX_MEDIA_IFFCHUNKS_H
#define NX_MEDIA_IFFCHUNKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "media/bytereader.h"

class nxIffChunks {
 public:
  // Data that are not a FORM of formType, or whose FORM size does not fit them, have no chunks
  // and count as failed.
  nxIffChunks(const unsigned char* data, size_t size, const char* formType) : in(data, size) {
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, formType, 4) != 0)
      return;
    in.Seek(4);
    const uint32_t formSize = in.U32BE();
    // The FORM size counts the form type and the chunks after the 8-byte FORM header.
    if (formSize < 4 || formSize - 4 > size) return;
    end = size_t(formSize) + 8;
    next = 12;
    failed = false;
  }

  // Steps to the next chunk, with the reader at its data; false at the end of the form and
  // when the data end inside a chunk's header or data (Failed).
  bool Next() {
    if (failed || next >= end) return false;
    in.Seek(next);
    if (!in.Has(8)) return Fail();
    std::memcpy(id, in.Here(), 4);
    in.Skip(4);
    size = in.U32BE();
    if (size > in.Left()) return Fail();
    next = in.Pos() + size;
    return true;
  }

  bool Is(const char* tag) const { return std::memcmp(id, tag, 4) == 0; }
  uint32_t Size() const { return size; }
  nxByteReader& Data() { return in; }
  bool Failed() const { return failed; }

 private:
  bool Fail() {
    failed = true;
    return false;
  }

  nxByteReader in;
  size_t end = 0;
  size_t next = 0;
  char id[4] = {};
  uint32_t size = 0;
  bool failed = true;
};

#endif
