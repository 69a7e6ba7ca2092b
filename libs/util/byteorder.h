// Conversion of numbers and strings stored in files to host byte order.
//
// Every conversion swaps only when the stored order differs from the host's, so each
// function is its own inverse and serves for reading and for writing alike.
#ifndef NX_UTIL_BYTEORDER_H
#define NX_UTIL_BYTEORDER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// True when the host stores integers most significant byte first; asked anew on every call.
bool IsBigEndianHost();

// 16-bit little-endian value, sign-extended (0xFFFF gives -1).
int32_t LittleEndianShort(uint16_t value);
int32_t LittleEndianLong(int32_t value);
// The float's bits are swapped as a 32-bit integer.
float LittleEndianFloat(float value);
// 16-bit values, zero-extended.
uint32_t LittleEndianUShort(uint16_t value);
uint32_t BigEndianUShort(uint16_t value);
int32_t BigEndianLong(int32_t value);

// Unconditional in-place swaps of each element's bytes.
void SwapShortArray(uint16_t* values, size_t count);
void SwapLongArray(uint32_t* values, size_t count);

// Reads a little-endian 32-bit integer. On a short read the result is 0 and *ok (when given)
// becomes false.
int32_t ReadLittleEndianLong(FILE* file, bool* ok = nullptr);
// Writes a 32-bit integer little-endian; false when the stream refuses the 4 bytes.
[[nodiscard]] bool WriteLittleEndianLong(FILE* file, int32_t value);

// On-file string: one length byte n, the n characters, a 0 byte.
// Returns a new array of n + 1 bytes that always ends in a 0 byte, or null on a short read.
char* ReadFileString(FILE* file);
// Writes at most 255 characters of the text (the length must fit its byte); a null text is
// written as the empty string. False when the stream refuses the bytes.
[[nodiscard]] bool WriteFileString(FILE* file, const char* text);

#endif
