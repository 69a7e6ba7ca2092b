// The binary readers take their file whole into memory and check every position against it.
#ifndef NX_MESHCONV_WHOLEFILE_H
#define NX_MESHCONV_WHOLEFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>

// The bytes of a file, made without being cleared first: a read fills them at once, and
// clearing a large model's file first would cost a pass over it.
class nxFileBytes {
 public:
  uint8_t* Data() { return bytes.get(); }
  const uint8_t* Data() const { return bytes.get(); }
  size_t Size() const { return count; }
  uint8_t& operator[](size_t at) { return bytes[at]; }
  const uint8_t& operator[](size_t at) const { return bytes[at]; }
  // size bytes: the first of them as they were, any new ones not yet set.
  void Resize(size_t size);
  void Append(const uint8_t* from, size_t n);

 private:
  std::unique_ptr<uint8_t[]> bytes;
  size_t count = 0, room = 0;
};

// Reads from the stream's position to its end; ferror tells of a failed read.
nxFileBytes ReadWholeFile(FILE* input);

// Steps over a UTF-8 byte order mark at the stream's start; otherwise the stream is rewound.
void SkipUtf8Mark(FILE* input);

#endif
