/*
 * Converts integers, floats and length-prefixed strings between their byte order in a file and the
 * host's. The fixed-order functions ask IsBigEndianHost on each call and then swap or pass the
 * value through, so they need no set-up; the two array functions skip that test. The stream
 * functions leave the file open, and after a failure its position stays wherever the transfer
 * stopped.
 */
#include "util/byteorder.h"

#include <cstring>
#include <memory>

namespace {

// Kept in the program's data so that the test looks at memory, not at a folded constant.
const volatile uint32_t kByteOrderProbe = 0x12345678;

// The shift works on a promoted int, so the cast must drop the high bits: 0x1234 gives 0x123412,
// cut to 0x3412.
uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint32_t FromLittle32(uint32_t v) { return IsBigEndianHost() ? Swap32(v) : v; }

uint32_t FromBig32(uint32_t v) { return IsBigEndianHost() ? v : Swap32(v); }

}  // namespace

bool IsBigEndianHost() {
  const uint32_t probe = kByteOrderProbe;
  unsigned char first;
  // The byte at the lowest address is 0x12 on a big-endian host and 0x78 on a little-endian one.
  std::memcpy(&first, &probe, 1);
  return first == 0x12;
}

int32_t LittleEndianShort(uint16_t value) {
  const uint16_t v = IsBigEndianHost() ? Swap16(value) : value;
  // Without the signed cast, widening would turn 0xFFFF into 65535.
  return static_cast<int16_t>(v);
}

int32_t LittleEndianLong(int32_t value) {
  return static_cast<int32_t>(FromLittle32(static_cast<uint32_t>(value)));
}

float LittleEndianFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits = FromLittle32(bits);
  float result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

uint32_t LittleEndianUShort(uint16_t value) { return IsBigEndianHost() ? Swap16(value) : value; }

uint32_t BigEndianUShort(uint16_t value) { return IsBigEndianHost() ? value : Swap16(value); }

int32_t BigEndianLong(int32_t value) {
  return static_cast<int32_t>(FromBig32(static_cast<uint32_t>(value)));
}

void SwapShortArray(uint16_t* values, size_t count) {
  for (size_t i = 0; i < count; i++) values[i] = Swap16(values[i]);
}

void SwapLongArray(uint32_t* values, size_t count) {
  for (size_t i = 0; i < count; i++) values[i] = Swap32(values[i]);
}

int32_t ReadLittleEndianLong(FILE* file, bool* ok) {
  uint32_t raw = 0;
  const bool complete = file && std::fread(&raw, 1, sizeof raw, file) == sizeof raw;
  // Lets a caller tell a stored 0 from a failed read.
  if (ok) *ok = complete;
  if (!complete) return 0;
  return static_cast<int32_t>(FromLittle32(raw));
}

bool WriteLittleEndianLong(FILE* file, int32_t value) {
  const uint32_t raw = FromLittle32(static_cast<uint32_t>(value));
  return file && std::fwrite(&raw, 1, sizeof raw, file) == sizeof raw;
}

char* ReadFileString(FILE* file) {
  if (!file) return nullptr;
  const int length = std::fgetc(file);
  if (length == EOF) return nullptr;
  // The characters and the stored 0 byte.
  const size_t size = static_cast<size_t>(length) + 1;
  std::unique_ptr<char[]> text(new char[size]);
  if (std::fread(text.get(), 1, size, file) != size) return nullptr;
  // The file's own terminator is not trusted.
  text[size - 1] = 0;
  // The caller owns the array and frees it with delete[].
  return text.release();
}

bool WriteFileString(FILE* file, const char* text) {
  if (!file) return false;
  if (!text) text = "";
  size_t length = std::strlen(text);
  // Uncut, a length of 256 would be stored as 0 with 256 characters behind it.
  if (length > 255) length = 255;
  const unsigned char lengthByte = static_cast<unsigned char>(length);
  return std::fputc(lengthByte, file) != EOF && std::fwrite(text, 1, length, file) == length &&
         std::fputc(0, file) != EOF;
}
