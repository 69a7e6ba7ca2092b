// The demo's console: the demo-support console, echoed to standard output while the frames are
// drawn off-screen, where nobody could read it.
#include "apps/strollview/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "system/system.h"

void nxStrollviewConsole::PutText(const char* format, ...) {
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  nxSimpleConsole::PutText("%s", text);
  if (!echo || !*text) return;
  // A message without a line end is completed on screen by the next one; a log keeps lines.
  const size_t length = std::strlen(text);
  StdoutPrintf(text[length - 1] == '\n' ? "%s" : "%s\n", text);
}
