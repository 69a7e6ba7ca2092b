#include "meshconv/textscan.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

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

}  // namespace nxmeshtext
