#include "engine/globals.h"

#include <cstdarg>
#include <cstdio>

#include "system/iface/systeminterface.h"

nxSystemInterface* EngineSystem = nullptr;

int32_t nxEnginePrintf(int type, const char* format, ...) {
  char text[1028];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  nxSystemInterface* const system = EngineSystem;
  if (!system) return kEFail;
  return system->Print(type, text);
}
