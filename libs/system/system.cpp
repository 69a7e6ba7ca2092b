#include "system/system.h"
#include "system/systemcore.h"
#include "system/console.h"

#include <cfenv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

nxSystemCore* System = nullptr;
nxConfigFile* SystemConfig = nullptr;
nxFatalErrorFunc FatalErrorHandler = DefaultFatalExit;
bool SystemShutdownFlag = false;
bool SystemLeaveLoopFlag = false;
bool SystemShowNotices = false;
int SystemVerbosity = 0;
char SystemDriverClassOverride[100] = "";
bool SystemAlive = false;
int SystemLastFrameTime = -1;

static FILE* DebugFile = nullptr;
static nxSystemClockFunc SystemClock = nullptr;

static FILE* OpenDebugFile() {
  if (!DebugFile) DebugFile = std::fopen("debug.txt", "a+");
  return DebugFile;
}

void SystemCloseDebugFile() {
  if (DebugFile) std::fclose(DebugFile);
  DebugFile = nullptr;
}

static void DebugWrite(const char* text, bool flush) {
  FILE* f = OpenDebugFile();
  if (!f) return;
  std::fputs(text, f);
  if (flush) std::fflush(f);
}

static void StdoutWrite(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void SystemAlertText(const char* text) {
  StdoutWrite(text);
  DebugWrite(text, true);
}

void SystemPrintf(int type, const char* format, ...) {
  char text[SYSTEM_MESSAGE_MAX + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);

  switch (type) {
  case MSG_INTERNAL_ERROR:
  case MSG_FATAL_ERROR:
    if (System) System->Alert(text);
    else SystemAlertText(text);
    break;
  case MSG_WARNING:
    if (System) System->Warn(text);
    else SystemAlertText(text);
    break;
  case MSG_INITIALIZATION:
    SystemAlertText(text);
    if (SystemShowNotices && System) System->ConsoleOut(text);
    break;
  case MSG_CONSOLE:
    if (System && System->Console) System->Console->PutText("%s", text);
    else StdoutWrite(text);
    break;
  case MSG_STDOUT: StdoutWrite(text); break;
  case MSG_DEBUG_0: DebugWrite(text, false); break;
  case MSG_DEBUG_1:
    if (SystemVerbosity >= 1) DebugWrite(text, false);
    break;
  case MSG_DEBUG_2:
    if (SystemVerbosity >= 2) DebugWrite(text, false);
    break;
  case MSG_DEBUG_0F: DebugWrite(text, true); break;
  case MSG_DEBUG_1F:
    if (SystemVerbosity >= 1) DebugWrite(text, true);
    break;
  case MSG_DEBUG_2F:
    if (SystemVerbosity >= 2) DebugWrite(text, true);
    break;
  default: break;
  }
}

int StdoutPrintf(const char* format, ...) {
  char text[SYSTEM_MESSAGE_MAX + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  const int count = std::fputs(text, stdout) < 0 ? 0 : static_cast<int>(std::strlen(text));
  std::fflush(stdout);
  return count;
}

void DebugPrintf(bool flush, const char* format, ...) {
  char text[SYSTEM_MESSAGE_MAX + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  DebugWrite(text, flush);
}

void DefaultFatalExit(int code, bool) { std::exit(code == 0 ? 1 : code); }

void ClearSystemAliveFlag() { SystemAlive = false; }

int SystemGetTime() {
  uint32_t ms;
  if (SystemClock) ms = SystemClock();
  else {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ms = static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                               static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  }
  return static_cast<int>(ms);
}

void SystemSetClock(nxSystemClockFunc clock) { SystemClock = clock; }

void SystemMaskFPExceptions() {
  // Traps are off by default on this platform; this also undoes a library that enabled them.
  fedisableexcept(FE_ALL_EXCEPT);
}

FILE* SystemOpenFile(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  return std::fopen(name, mode);
}
