#include "meshconv/textscan.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nxmeshtext {

namespace textscan_detail {

const double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

const double kInversePowers[23] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                   1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                   1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

}  // namespace textscan_detail

using textscan_detail::kInversePowers;
using textscan_detail::kPowers;

namespace {

// A plain decimal at p, in text that ends at a zero, read the quick way as the bounded reader in
// the header reads it (see there why that is exact). False leaves every other number (an
// exponent, more digits, hexadecimal, inf, nan, a letter or point behind it) to strtod.
struct PlainDecimal {
  uint64_t digits;
  int places;
  bool negative;
  const char* after;
};

bool ScanPlainDecimal(const char* p, PlainDecimal* number) {
  number->negative = *p == '-';
  if (number->negative) p++;
  uint64_t digits = 0;
  int count = 0, places = 0;
  for (; *p >= '0' && *p <= '9'; p++, count++) digits = digits * 10 + uint64_t(*p - '0');
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++, count++, places++)
      digits = digits * 10 + uint64_t(*p - '0');
  }
  if (count == 0 || count > 19 || places > 22 || digits >= (uint64_t(1) << 53)) return false;
  const char c = *p;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_') return false;
  number->digits = digits;
  number->places = places;
  number->after = p;
  return true;
}

// How far a double lies from the midpoint between two floats, in its last places (wrapping round
// below): the places a float drops are its low 29 bits.
uint64_t FromFloatMidpoint(double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  return (bits & ((uint64_t(1) << 29) - 1)) - (uint64_t(1) << 28);
}

// The float of the nearest double to a plain decimal, as strtod and a cast give it. A product
// with the power's inverse is within two last places of the quotient, which is near enough
// unless it falls by a float midpoint; the division is made only then.
bool PlainDecimalFloat(const PlainDecimal& number, float* value) {
  double d = double(number.digits) * kInversePowers[number.places];
  if (FromFloatMidpoint(d) + 4 <= 8) d = double(number.digits) / kPowers[number.places];
  const float f = float(d);
  *value = number.negative ? -f : f;
  return true;
}

}  // namespace

NumberRead ReadFloat(const char*& p, float* value) {
  *value = 0;
  p = SkipSpace(p);
  PlainDecimal plain;
  if (ScanPlainDecimal(p, &plain) && PlainDecimalFloat(plain, value)) {
    p = plain.after;
    return kNumber;
  }
  char* end = nullptr;
  errno = 0;
  const double read = strtod(p, &end);
  if (end == p) return kNoNumber;
  // Model files write decimal numbers: "0x10" is no number of theirs, as it is none of the
  // configuration's.
  for (const char* q = p; q < end; q++)
    if (*q == 'x' || *q == 'X') return kNoNumber;
  const char* const digits = *p == '+' ? p + 1 : p;
  p = end;
  // Underflow reads as the nearest small value; only too large and not finite are refused.
  if (!std::isfinite(read)) return kBadNumber;
  if (std::fabs(read) > FLT_MAX) {
    // Past the largest float as a double, the number may still round to it as a float
    // ("3.40282347e+38"): the float nearest the text itself decides.
    float nearest;
    const std::from_chars_result r = std::from_chars(digits, end, nearest);
    if (r.ec != std::errc() || !std::isfinite(nearest)) return kBadNumber;
    *value = nearest;
    return kNumber;
  }
  *value = float(read);
  return kNumber;
}

NumberRead textscan_detail::ReadFloatFully(const char*& p, const char* const start,
                                           const char* const end, float* value) {
  *value = 0;
  float read;
  // One sign only: behind a plus that was passed over, a minus is no number's.
  if (start != p && start < end && *start == '-') return kNoNumber;
  const std::from_chars_result r = std::from_chars(start, end, read);
  if (r.ptr == start) return kNoNumber;
  // Hexadecimal numbers, which the other form takes, go the slow way too.
  const bool hex = r.ptr < end && (*r.ptr == 'x' || *r.ptr == 'X');
  if (r.ec == std::errc() && !hex) {
    p = r.ptr;
    if (!std::isfinite(read)) return kBadNumber;
    *value = read;
    return kNumber;
  }
  // Out of a float's range: too small reads as the nearest small value, too large is refused.
  const char* tokenEnd = p;
  while (tokenEnd < end && *tokenEnd && !IsSpace(*tokenEnd)) tokenEnd++;
  const std::string text(p, size_t(tokenEnd - p));
  const char* q = text.c_str();
  const NumberRead slow = ReadFloat(q, value);
  p += q - text.c_str();
  return slow;
}

NumberRead ReadInt(const char*& p, int* value) {
  *value = 0;
  const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
  if (*digits < '0' || *digits > '9') return kNoNumber;
  char* end = nullptr;
  errno = 0;
  const long read = strtol(p, &end, 10);
  p = end;
  if (errno == ERANGE || read < INT_MIN || read > INT_MAX) return kBadNumber;
  *value = int(read);
  return kNumber;
}

bool ReadInt64(const char*& p, int64_t* value) {
  const char* q = p;
  const bool negative = *q == '-';
  if (*q == '-' || *q == '+') q++;
  if (*q < '0' || *q > '9') return false;
  int64_t v = 0;
  for (; *q >= '0' && *q <= '9'; q++) v = v < INT64_MAX / 20 ? v * 10 + (*q - '0') : INT64_MAX / 2;
  *value = negative ? -v : v;
  p = q;
  return true;
}

bool WholeInt64(const char*& p, int64_t* value) {
  p = SkipSpace(p);
  const char* q = p;
  if (!ReadInt64(q, value) || (*q != 0 && !IsSpace(*q))) return false;
  p = q;
  return true;
}

bool nxTextLines::Next(const char** line, const char** lineEnd) {
  if (p >= end) return false;
  *line = p;
  const char* const at = FindLineEnd(p, end);
  *lineEnd = at;
  p = at + (at < end && *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1);
  return true;
}

bool nxStreamLines::Fill() {
  if (ended) return false;
  if (begin > 0) {
    memmove(buffer.data(), buffer.data() + begin, filled - begin);
    filled -= begin;
    begin = 0;
  }
  if (filled == buffer.size()) buffer.resize(2 * buffer.size());  // a line longer than a block
  const size_t got = fread(buffer.data() + filled, 1, buffer.size() - filled, input);
  filled += got;
  if (got == 0) ended = true;
  return got > 0;
}

bool nxStreamLines::Next(const char** line, const char** lineEnd) {
  for (;;) {
    const char* const p = buffer.data() + begin;
    const char* const end = buffer.data() + filled;
    const char* const at = FindLineEnd(p, end);
    // A CR at the end of what is read may be the first half of a CR LF.
    if (at < end && (*at == '\n' || at + 1 < end || ended)) {
      *line = p;
      *lineEnd = at;
      begin = size_t(at + 1 - buffer.data());
      if (*at == '\r' && at + 1 < end && at[1] == '\n') begin++;
      return true;
    }
    if (!Fill()) {
      if (begin == filled) return false;
      // The last line, without a line end.
      *line = buffer.data() + begin;
      *lineEnd = buffer.data() + filled;
      begin = filled;
      return true;
    }
  }
}

bool nxStreamLines::NextPiece(const char** text, const char** textEnd) {
  for (;;) {
    const char* const p = buffer.data() + begin;
    const char* const end = buffer.data() + filled;
    // Back to the last line end; a CR that ends what is read may be the first half of a CR LF.
    const char* cut = end;
    while (cut > p && cut[-1] != '\n' && !(cut[-1] == '\r' && (cut < end || ended))) cut--;
    if (cut > p) {
      *text = p;
      *textEnd = cut;
      begin = size_t(cut - buffer.data());
      return true;
    }
    if (!Fill()) {
      if (begin == filled) return false;
      // The last line, without a line end.
      *text = buffer.data() + begin;
      *textEnd = buffer.data() + filled;
      begin = filled;
      return true;
    }
  }
}

}  // namespace nxmeshtext
