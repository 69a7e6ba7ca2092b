// The walk demo's console.
#ifndef NX_APPS_STROLLVIEW_CONSOLE_H
#define NX_APPS_STROLLVIEW_CONSOLE_H

#include "demokit/simpleconsole.h"

class nxStrollviewConsole : public nxSimpleConsole {
 public:
  using nxSimpleConsole::nxSimpleConsole;
  void PutText(const char* format, ...) override __attribute__((format(printf, 2, 3)));

  // Console messages also go to standard output, one line each.
  bool echo = false;
};

#endif
