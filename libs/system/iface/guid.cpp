/*
 * Converts 16-byte ids to and from their text form. Parsing runs left to right through small
 * helpers that each move the text pointer past what they accept, so their order must follow the
 * groups 8-4-4-4-12.
 */
#include "system/iface/guid.h"

#include <cstdio>

bool nxGUIDToText(const nxGUID& id, char* text, const size_t size) {
  // The buffer needs 37 bytes: 36 characters and the terminating zero.
  if (!text || size <= kGuidTextLength) return false;
  std::snprintf(text, size, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned>(id.data1), static_cast<unsigned>(id.data2),
                static_cast<unsigned>(id.data3), id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return true;
}

namespace {

int HexDigit(const char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hexadecimal digits at *text and advances past them.
bool ReadHex(const char*& text, const int digits, uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < digits; i++) {
    const int digit = HexDigit(text[i]);
    // The terminating zero is no hex digit either, so a short string stops here before anything
    // beyond its end is read.
    if (digit < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
    result = (result << 4) | static_cast<uint32_t>(digit);
  }
  text += digits;
  *value = result;
  return true;
}

bool ReadDash(const char*& text) {
  if (*text != '-') return false;
  text++;
  return true;
}

}  // namespace

bool nxGUIDFromText(const char* text, nxGUID* id) {
  if (!text || !id) return false;
  nxGUID result;
  uint32_t value;
  if (!ReadHex(text, 8, &value)) return false;
  result.data1 = value;
  if (!ReadDash(text) || !ReadHex(text, 4, &value)) return false;
  result.data2 = static_cast<uint16_t>(value);
  if (!ReadDash(text) || !ReadHex(text, 4, &value)) return false;
  result.data3 = static_cast<uint16_t>(value);
  if (!ReadDash(text)) return false;
  for (int i = 0; i < 8; i++) {
    // The first two bytes of data4 form the fourth group, so the last dash comes before byte 2.
    if (i == 2 && !ReadDash(text)) return false;
    if (!ReadHex(text, 2, &value)) return false;
    result.data4[i] = static_cast<uint8_t>(value);
  }
  *id = result;
  return true;
}
