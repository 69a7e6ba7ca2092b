// Words and numbers of the converter's text formats. Words split at any white space, so files
// with tabs or CR LF line ends read like the others; numbers are range-checked, never overflow.
#ifndef NX_MESHCONV_TEXTSCAN_H
#define NX_MESHCONV_TEXTSCAN_H

#include <cstdint>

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
// Reads an integer that starts right at p (a sign or a digit; no white space is skipped).
NumberRead ReadInt(const char*& p, int* value);
// The same in 64 bits, for indices that the caller works out before it checks them: false when
// nothing starts an integer at p. A value beyond 64 bits reads as a value no index can have.
bool ReadInt64(const char*& p, int64_t* value);

}  // namespace nxmeshtext

#endif
