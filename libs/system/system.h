// Process-wide state of the system driver: the one driver, the program's configuration, message
// output, the clock, the fatal-error hook and the flags that end the main loop. What belongs to
// one driver (the notices on the console, the verbosity, the -driver name, the loop's last frame
// time) is a member of it.
#ifndef NX_SYSTEM_SYSTEM_H
#define NX_SYSTEM_SYSTEM_H

#include <cstdint>
#include <cstdio>

#include "util/messagetype.h"

class nxSystemCore;
class nxConfigFile;

typedef void (*nxFatalErrorFunc)(int code, bool mayReturn);

extern nxSystemCore* System;
extern nxConfigFile* SystemConfig;
extern nxFatalErrorFunc FatalErrorHandler;
extern bool SystemShutdownFlag;
extern bool SystemLeaveLoopFlag;

// Longest message text; longer messages are cut.
const int kSystemMessageMax = 1023;

void SystemPrintf(nxMessageType type, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int StdoutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintf(bool flush, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Copies text into out (size bytes, terminator included), with every byte that does not print
// written as \xNN; line ends, tabs and whole UTF-8 characters stay. A text that does not fit
// is cut between characters. Returns the length written.
size_t SystemEscapeText(const char* text, char* out, size_t size);
// Writes text unchanged to standard error and appends it to the debug file, flushed: the path
// of errors and warnings, which must not mix with what a program prints as its output.
void SystemAlertText(const char* text);

// Calls FatalErrorHandler with the code and mayReturn when a hook is set; with none (null, as
// it starts) the error is taken as reported and the caller goes on. Every library calls the hook
// through this, never directly. The hook only learns that a statement-level error was printed:
// it is for code that wants to know at once (the tests that watch a failure reach it), never a
// way to end the process, which only a program's main decides, from the results it gets back.
// No program sets one.
void CallFatalErrorHandler(int code, bool mayReturn);
// The statement-level failure of the libraries that print through SystemPrintf (system, nxws,
// demokit): prints the message with its type, then calls the fatal-error hook (code 0, may not
// return). The caller then fails as its own result says.
void SystemFail(nxMessageType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Clears the system driver's SystemAlive when one exists.
void ClearSystemAliveFlag();

// Milliseconds of a monotonic clock, truncated to 32 bits: only differences are meaningful,
// and they are taken in unsigned arithmetic.
int SystemGetTime();
// Test seam: replaces the clock; null restores the real one.
typedef uint32_t (*nxSystemClockFunc)();
void SystemSetClock(nxSystemClockFunc clock);
// Scripted runs step a clock of fixed frames, so that a script gives the same result on any
// machine: with a frame time above 0, SystemGetTime reads a counter that moves on by that many
// milliseconds at each pass of the main loop (SystemAdvanceFrameClock); 0 returns to the real
// clock. A clock set with SystemSetClock still comes first.
void SystemUseFrameClock(int frameMs);
bool SystemFrameClockOn();
void SystemAdvanceFrameClock();
// The monotonic clock in milliseconds whatever clock the program steps: frame rates are
// measured with it.
int SystemGetRealTime();

// Masks every floating-point exception of the processor (divisions by zero and overflows then
// give infinities and NaNs rather than traps).
void SystemMaskFPExceptions();

// The C library's open; null when the file cannot be opened.
FILE* SystemOpenFile(const char* name, const char* mode);

// The debug file "debug.txt" is appended to from run to run, and started afresh whenever it
// would grow past this many bytes.
const unsigned long kSystemDebugFileMax = 1UL << 20;

// Test seam: the debug file is "debug.txt" in the current directory; tests close it so that the
// next debug message opens it anew (for example after changing directory).
void SystemCloseDebugFile();

#endif
