// 16-byte class and interface ids and their text form.
#ifndef NX_SYSTEM_IFACE_GUID_H
#define NX_SYSTEM_IFACE_GUID_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// Compared byte for byte; the text form is "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" without braces.
struct nxGUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(nxGUID) == 16, "ids are 16 bytes");

typedef nxGUID nxIID;
typedef nxGUID nxCLSID;

inline bool operator==(const nxGUID& a, const nxGUID& b) {
  return std::memcmp(&a, &b, sizeof(nxGUID)) == 0;
}
inline bool operator!=(const nxGUID& a, const nxGUID& b) { return !(a == b); }

// Characters of the text form, without the terminating zero.
const size_t kGuidTextLength = 36;

// Writes the lower-case text form into text; size must be above kGuidTextLength, else
// nothing is written and the result is false.
bool nxGUIDToText(const nxGUID& id, char* text, size_t size);

// Reads the text form (either case) at the start of text. False, and id untouched, unless all
// 36 characters are read.
bool nxGUIDFromText(const char* text, nxGUID* id);

// Ids are constants local to each file (not inline variables, which the toolchain makes unique
// symbols that keep a shared library from ever being unloaded); compare them by value.

// {00000000-0000-0000-C000-000000000046}
constexpr nxIID IID_nxBase = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
constexpr nxIID IID_nxClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#endif
