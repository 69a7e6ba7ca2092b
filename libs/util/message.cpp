/*
 * Formats a message printf-style and passes the finished text to one process-wide function
 * pointer, which starts at standard error and can be swapped at run time.
 */
#include "util/message.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

void ToStandardError(nxMessageType, const char* text) { std::fputs(text, stderr); }

nxUtilMessageFunc output = ToStandardError;

}  // namespace

nxUtilMessageFunc UtilSetMessageOutput(nxUtilMessageFunc newOutput) {
  const nxUtilMessageFunc old = output;
  output = newOutput ? newOutput : ToStandardError;
  return old;
}

void UtilPrintf(const nxMessageType type, const char* format, ...) {
  // Archive paths and member names may be long: the text is sized to fit rather than cut.
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over a long text needs this copy.
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  // The length excludes the terminator: 511 characters still fit, 512 take the string below.
  if (static_cast<size_t>(length) < sizeof small) {
    va_end(again);
    output(type, small);
    return;
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  output(type, text.c_str());
}
