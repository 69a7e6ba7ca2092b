/*
 * Splits lines into words and reads a word as a number only if the scan reaches its terminating
 * zero. For output, floats become text in fixed buffers inside small objects. Printf-style text is
 * built whole in a temporary before it is written, so that its line ends can be counted.
 */
#include "meshconv/textwords.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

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
  return ReadFloatWord(word, value) == kNumber;
}

NumberRead ReadFloatWord(const std::string& word, float* value) {
  const char* p = word.c_str();
  const NumberRead read = ReadFloat(p, value);
  if (*p == 0) return read;
  *value = 0;
  return kNoNumber;
}

// On failure *value is not reset here, unlike in ReadFloatWord, so go by the result.
bool IntWord(const std::string& word, int* value) {
  const char* p = word.c_str();
  return ReadInt(p, value) == kNumber && *p == 0;
}

nxCoordinateText::nxCoordinateText(const float value) {
  // Keeps one byte for the terminating zero, which to_chars does not write.
  char* const end = text + sizeof text - 1;
  if (!std::isfinite(value)) {
    snprintf(text, sizeof text, "%f", double(value));
    return;
  }
  char* last = std::to_chars(text, end, double(value), std::chars_format::fixed, 6).ptr;
  *last = 0;
  float back;
  const std::from_chars_result read = std::from_chars(text, last, back);
  // Compared bit by bit: -0 stays -0.
  if (read.ec == std::errc() && read.ptr == last && memcmp(&back, &value, sizeof value) == 0)
    return;
  // 1e-07 became "0.000000" above, which reads back as 0, so the shortest form overwrites it.
  last = std::to_chars(text, end, value).ptr;
  *last = 0;
}

nxFixedText::nxFixedText(const float value) {
  if (!std::isfinite(value)) {
    snprintf(text, sizeof text, "%f", double(value));
    return;
  }
  // Both round the value's exact digits to six places: the same text.
  *std::to_chars(text, text + sizeof text - 1, double(value), std::chars_format::fixed, 6).ptr = 0;
}

nxFormatted::nxFormatted(const char* format, va_list args) : text(small) {
  va_list again;
  // The first vsnprintf uses up args; a second pass needs its own copy.
  va_copy(again, args);
  length = vsnprintf(small, sizeof small, format, args);
  if (length < 0) small[0] = 0;
  else if (size_t(length) >= sizeof small) {
    // A 511-character text still fits small; one of 512 needs 513 bytes here.
    large.resize(size_t(length) + 1);
    vsnprintf(&large[0], large.size(), format, again);
    text = large.c_str();
  }
  va_end(again);
}

void nxLineCounter::Put(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const nxFormatted text(format, args);
  va_end(args);
  if (text.Length() < 0) return;
  const char* const written = text.Text();
  fwrite(written, 1, size_t(text.Length()), output);
  // Counts in the finished text, so line ends brought in by arguments count too.
  for (int i = 0; i < text.Length(); i++)
    if (written[i] == '\n') lines++;
}

}  // namespace nxmeshtext
