// Words and numbers of the converter's text formats. Words split at any white space, so files
// with tabs or CR LF line ends read like the others; numbers are range-checked, never overflow.
#ifndef NX_MESHCONV_TEXTSCAN_H
#define NX_MESHCONV_TEXTSCAN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace nxmeshtext {

enum NumberRead {
  kNoNumber,  // nothing that starts a number: the value is 0
  kNumber,
  kBadNumber  // a number outside the type's range (or not finite): the value is 0
};

inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) p++;
  return p;
}

inline const char* WordEnd(const char* p) {
  while (*p && !IsSpace(*p)) p++;
  return p;
}

// Reads a float right at p (leading white space skipped); p moves behind what was read.
NumberRead ReadFloat(const char*& p, float* value);
// The same within text that ends at end rather than at a zero.
NumberRead ReadFloat(const char*& p, const char* end, float* value);
// Reads an integer that starts right at p (a sign or a digit; no white space is skipped).
NumberRead ReadInt(const char*& p, int* value);
// The same in 64 bits, for indices that the caller works out before it checks them: false when
// nothing starts an integer at p. A value beyond 64 bits reads as a value no index can have.
bool ReadInt64(const char*& p, int64_t* value);

// The lines of a text held in memory; LF, CR LF and a CR alone each end a line.
class nxTextLines {
 public:
  nxTextLines(const char* text, size_t size) : p(text), end(text + size) {}
  // The next line, from *line to *lineEnd without its line end; false at the end of the text.
  bool Next(const char** line, const char** lineEnd);

 private:
  const char* p;
  const char* const end;
};

// The lines of a stream, read a block at a time into a buffer that is used again and again: a
// large file never lies whole in memory. The line ends are those of nxTextLines.
class nxStreamLines {
 public:
  explicit nxStreamLines(FILE* input) : input(input), buffer(size_t(1) << 16) {}
  // The next line, valid until the next call; false at the end of the stream.
  bool Next(const char** line, const char** lineEnd);

 private:
  // Moves what is unread to the front and reads more behind it; false when nothing came.
  bool Fill();

  FILE* input;
  std::vector<char> buffer;
  size_t begin = 0, filled = 0;  // the unread part of the buffer
  bool ended = false;
};

}  // namespace nxmeshtext

#endif
