#include "meshconv/textwords.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "meshconv/textscan.h"

namespace nxmeshtext {

bool TakeWord(const char*& p, std::string& word) {
  p = SkipSpace(p);
  const char* end = WordEnd(p);
  word.assign(p, size_t(end - p));
  p = end;
  return !word.empty();
}

bool FloatWord(const std::string& word, float* value) {
  const char* p = word.c_str();
  return ReadFloat(p, value) == kNumber && *p == 0;
}

bool IntWord(const std::string& word, int* value) {
  const char* p = word.c_str();
  return ReadInt(p, value) == kNumber && *p == 0;
}

void nxLineCounter::Put(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return;
  const char* written = text;
  std::vector<char> longer;
  // Names from the command line may be longer than any fixed buffer.
  if (size_t(length) >= sizeof text) {
    longer.resize(size_t(length) + 1);
    va_start(args, format);
    vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    written = longer.data();
  }
  fwrite(written, 1, size_t(length), output);
  for (int i = 0; i < length; i++)
    if (written[i] == '\n') lines++;
}

}  // namespace nxmeshtext
