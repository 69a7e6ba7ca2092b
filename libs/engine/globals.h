// The engine's current world and its message output.
//
// The settings the engine draws and lights with belong to a world (nxWorld::options); the
// engine reads those of the current world.
#ifndef NX_ENGINE_GLOBALS_H
#define NX_ENGINE_GLOBALS_H

#include <cstdint>

class nxWorld;

// The world the engine works on: set by nxWorld::Initialize (or nxWorld::Bind), cleared when
// that world is deleted. Sectors, polygons, lights and sprites reach the world's pools,
// options, statistics, coverage buffer and halo renderer through it.
extern nxWorld* CurrentWorld;

// Message types as the system's SystemPrintf takes them.
enum {
  kEngineMsgInternalError = 1,
  kEngineMsgError = 2,
  kEngineMsgWarning = 3,
  kEngineMsgNotice = 4,
  kEngineMsgConsole = 5,
  kEngineMsgStdout = 6,
  kEngineMsgDebug = 7
};

// Formats a message (at most 1027 characters; longer texts are cut) and passes it with its type
// to the current world's system's Print. Returns Print's result, or a failure code while the
// engine has no system.
int32_t nxEnginePrintf(int type, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
