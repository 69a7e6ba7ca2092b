#include "system/system.h"
#include "system/systemcore.h"
#include "system/console.h"
#include "platform/platform.h"

#include <cfenv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

nxSystemCore* System = nullptr;
nxConfigFile* SystemConfig = nullptr;
nxFatalErrorFunc FatalErrorHandler = nullptr;
bool SystemShutdownFlag = false;
bool SystemLeaveLoopFlag = false;

static FILE* debugFile = nullptr;
static nxSystemClockFunc systemClock = nullptr;
// The clock of fixed frames: its frame time (0 when off) and its reading.
static int frameClockStep = 0;
static uint32_t frameClockNow = 0;
static const uint32_t kFrameClockStart = 1000000;

// Starts the open debug file afresh when it holds more than kSystemDebugFileMax bytes or would
// with the next adding bytes, with a line that says so at its head. The file stays open for
// appending: programs run from one folder write into it side by side.
static void BoundDebugFile(const size_t adding) {
  if (std::fseek(debugFile, 0, SEEK_END) != 0) return;
  const long size = std::ftell(debugFile);
  if (size < 0 || static_cast<unsigned long>(size) + adding <= kSystemDebugFileMax) return;
  std::fclose(debugFile);
  if (FILE* const emptied = std::fopen("debug.txt", "w")) std::fclose(emptied);
  debugFile = std::fopen("debug.txt", "a+");
  if (debugFile)
    std::fprintf(debugFile, "(debug.txt started afresh: it had passed %lu bytes)\n",
                 static_cast<unsigned long>(kSystemDebugFileMax));
}

static FILE* OpenDebugFile() {
  if (!debugFile) debugFile = std::fopen("debug.txt", "a+");
  return debugFile;
}

void SystemCloseDebugFile() {
  if (debugFile) std::fclose(debugFile);
  debugFile = nullptr;
}

static void DebugWrite(const char* text, bool flush) {
  if (!OpenDebugFile()) return;
  BoundDebugFile(std::strlen(text));
  if (!debugFile) return;
  std::fputs(text, debugFile);
  if (flush) std::fflush(debugFile);
}

static void StdoutWrite(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void SystemAlertText(const char* text) {
  // What went before on standard output comes first when both go to one place.
  std::fflush(stdout);
  std::fputs(text, stderr);
  std::fflush(stderr);
  DebugWrite(text, true);
}

// The length of the UTF-8 sequence at text (1 to 4 bytes), or 0 when the bytes there are not
// one.
static int Utf8Length(const unsigned char* text) {
  int length;
  if (text[0] >= 0xc2 && text[0] <= 0xdf) length = 2;
  else if (text[0] >= 0xe0 && text[0] <= 0xef) length = 3;
  else if (text[0] >= 0xf0 && text[0] <= 0xf4) length = 4;
  else return 0;
  for (int i = 1; i < length; i++)
    if ((text[i] & 0xc0) != 0x80) return 0;
  return length;
}

size_t SystemEscapeText(const char* text, char* out, size_t size) {
  if (!out || size == 0) return 0;
  size_t n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p) {
    char piece[8];
    int length = 1;
    if (*p == '\n' || *p == '\t' || (*p >= 0x20 && *p < 0x7f)) {
      piece[0] = static_cast<char>(*p);
    } else if (*p >= 0x80 && (length = Utf8Length(p)) > 0) {
      std::memcpy(piece, p, length);
    } else {
      length = std::snprintf(piece, sizeof(piece), "\\x%02x", *p);
      if (n + length >= size) break;
      std::memcpy(out + n, piece, length);
      n += length;
      p++;
      continue;
    }
    if (n + length >= size) break;
    std::memcpy(out + n, piece, length);
    n += length;
    p += length;
  }
  out[n] = 0;
  return n;
}

void SystemPrintf(const nxMessageType type, const char* format, ...) {
  char text[kSystemMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);

  // Errors and warnings often quote what a file held: bytes that do not print are shown as
  // escapes rather than sent raw to the terminal.
  char shown[kSystemMessageMax + 1];
  if (type >= kMsgInternalError && type <= kMsgWarning)
    SystemEscapeText(text, shown, sizeof(shown));

  const int verbosity = System ? System->SystemVerbosity : 0;
  switch (type) {
  case kMsgInternalError:
  case kMsgFatalError:
    if (System) System->Alert(shown);
    else SystemAlertText(shown);
    break;
  case kMsgWarning:
    if (System) System->Warn(shown);
    else SystemAlertText(shown);
    break;
  case kMsgInitialization:
    StdoutWrite(text);
    DebugWrite(text, true);
    if (System && System->SystemShowNotices) System->ConsoleOut(text);
    break;
  case kMsgConsole:
    if (System && System->console) System->console->PutText("%s", text);
    else StdoutWrite(text);
    break;
  case kMsgStdout: StdoutWrite(text); break;
  case kMsgDebug0: DebugWrite(text, false); break;
  case kMsgDebug1:
    if (verbosity >= 1) DebugWrite(text, false);
    break;
  case kMsgDebug2:
    if (verbosity >= 2) DebugWrite(text, false);
    break;
  case kMsgDebug0F: DebugWrite(text, true); break;
  case kMsgDebug1F:
    if (verbosity >= 1) DebugWrite(text, true);
    break;
  case kMsgDebug2F:
    if (verbosity >= 2) DebugWrite(text, true);
    break;
  default: break;
  }
}

int StdoutPrintf(const char* format, ...) {
  char text[kSystemMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  const int count = std::fputs(text, stdout) < 0 ? 0 : static_cast<int>(std::strlen(text));
  std::fflush(stdout);
  return count;
}

void DebugPrintf(bool flush, const char* format, ...) {
  char text[kSystemMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  DebugWrite(text, flush);
}

void CallFatalErrorHandler(const int code, const bool mayReturn) {
  if (FatalErrorHandler) FatalErrorHandler(code, mayReturn);
}

void SystemFail(const nxMessageType type, const char* format, ...) {
  char text[kSystemMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  SystemPrintf(type, "%s", text);
  CallFatalErrorHandler(0, false);
}

void ClearSystemAliveFlag() {
  if (System) System->SystemAlive = false;
}

int SystemGetRealTime() {
  return static_cast<int>(static_cast<uint32_t>(platform::MonotonicMilliseconds()));
}

int SystemGetTime() {
  if (systemClock) return static_cast<int>(systemClock());
  if (frameClockStep > 0) return static_cast<int>(frameClockNow);
  return SystemGetRealTime();
}

void SystemSetClock(nxSystemClockFunc clock) { systemClock = clock; }

void SystemUseFrameClock(const int frameMs) {
  // Every stepped run starts at the same reading, so that animations keyed to the time repeat
  // too; it is switched on before anything takes the time.
  if (frameMs > 0 && frameClockStep <= 0) frameClockNow = kFrameClockStart;
  frameClockStep = frameMs > 0 ? frameMs : 0;
}

bool SystemFrameClockOn() { return frameClockStep > 0; }

void SystemAdvanceFrameClock() {
  if (frameClockStep > 0) frameClockNow += static_cast<uint32_t>(frameClockStep);
}

void SystemMaskFPExceptions() {
  // Traps are off by default on this platform; this also undoes a library that enabled them.
  fedisableexcept(FE_ALL_EXCEPT);
}

FILE* SystemOpenFile(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  return std::fopen(name, mode);
}
