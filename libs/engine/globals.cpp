/*
 * Formats engine messages for the bound system, and lets a failure reach the fatal-error hook
 * after printing.
 */
#include "engine/globals.h"

#include <cstdarg>
#include <cstdio>

#include "system/iface/systeminterface.h"
#include "system/system.h"

nxSystemInterface* EngineSystem = nullptr;

namespace {

int32_t PrintList(const nxMessageType type, const char* format, va_list args) {
  char text[1028];
  vsnprintf(text, sizeof(text), format, args);
  nxSystemInterface* const system = EngineSystem;
  // Without a system the formatted text is dropped and kEFail returned.
  if (!system) return kEFail;
  return system->Print(type, text);
}

}  // namespace

int32_t nxEnginePrintf(const nxMessageType type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t result = PrintList(type, format, args);
  va_end(args);
  return result;
}

void nxEngineFail(const nxMessageType type, const int code, const bool mayReturn,
                  const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The print result is ignored: the hook below is called even when no system took the message.
  PrintList(type, format, args);
  va_end(args);
  CallFatalErrorHandler(code, mayReturn);
}
