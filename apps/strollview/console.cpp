// The demo's console: the demo-support console, echoed to standard output while the frames are
// drawn off-screen, where nobody could read it.
#include "apps/strollview/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/iface/driver2d.h"
#include "system/iface/driveroptions.h"
#include "system/system.h"

void nxStrollviewConsole::PutText(const char* format, ...) {
  char text[LineSize];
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

bool FramesAreOffscreen(nxDriver2D* g2d) {
  const char* const display = std::getenv("DISPLAY");
  const char* const wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) return true;
  nxDriverOptions* options = nullptr;
  if (!g2d ||
      g2d->QueryInterface(IID_nxDriverOptions, reinterpret_cast<void**>(&options)) != NX_OK ||
      !options)
    return false;
  bool headless = false;
  int count = 0;
  options->GetNumberOptions(&count);
  for (int i = 0; i < count; i++) {
    nxOptionDescription description = {};
    nxOptionValue value = {};
    if (options->GetOptionDescription(i, &description) == NX_OK && description.name &&
        std::strcmp(description.name, "headless") == 0 && options->GetOption(i, &value) == NX_OK)
      headless = value.b;
  }
  options->Release();
  return headless;
}
