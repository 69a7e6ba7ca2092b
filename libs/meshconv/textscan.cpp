#include "meshconv/textscan.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nxmeshtext {

NumberRead ReadFloat(const char*& p, float* value) {
  *value = 0;
  p = SkipSpace(p);
  char* end = nullptr;
  errno = 0;
  const double read = strtod(p, &end);
  if (end == p) return kNoNumber;
  p = end;
  // Underflow reads as the nearest small value; only too large and not finite are refused.
  if (!std::isfinite(read) || std::fabs(read) > FLT_MAX) return kBadNumber;
  *value = float(read);
  return kNumber;
}

NumberRead ReadFloat(const char*& p, const char* const end, float* value) {
  *value = 0;
  while (p < end && IsSpace(*p)) p++;
  const char* start = p + (p < end && *p == '+' ? 1 : 0);
  float read;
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

bool nxTextLines::Next(const char** line, const char** lineEnd) {
  if (p >= end) return false;
  *line = p;
  const char* newline = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
  if (!newline) newline = end;
  const char* cr = static_cast<const char*>(memchr(p, '\r', size_t(newline - p)));
  if (cr) {
    *lineEnd = cr;
    p = cr + 1 == newline && newline < end ? newline + 1 : cr + 1;
  } else {
    *lineEnd = newline;
    p = newline + 1;
  }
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
    const char* newline = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    const char* const cr =
        static_cast<const char*>(memchr(p, '\r', size_t((newline ? newline : end) - p)));
    // A CR at the end of what is read may be the first half of a CR LF.
    if (cr && (cr + 1 < end || ended)) {
      *line = p;
      *lineEnd = cr;
      begin = size_t(cr + 1 - buffer.data());
      if (cr + 1 == newline) begin++;
      return true;
    }
    if (newline && !cr) {
      *line = p;
      *lineEnd = newline;
      begin = size_t(newline + 1 - buffer.data());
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

}  // namespace nxmeshtext
