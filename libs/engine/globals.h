// The world being shown and the engine's message output.
//
// The settings the engine draws and lights with belong to a world (nxWorld::options) and reach
// the code below the world through the view, the lighting walk or the call.
#ifndef NX_ENGINE_GLOBALS_H
#define NX_ENGINE_GLOBALS_H

#include <cstdint>

class nxSystemInterface;
class nxWorld;

// The world being shown: set by nxWorld::Initialize (Bind is its first step), cleared when that
// world is deleted. The programs and the command runner act on it; nothing below the world
// reads it, since every sector, polygon, light and sprite is handed the world it works for.
extern nxWorld* CurrentWorld;

// The system the engine prints through: set with CurrentWorld (to the system the world was
// bound to) and cleared with it. One per process, like the message output it leads to.
extern nxSystemInterface* EngineSystem;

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
// to EngineSystem's Print. Returns Print's result, or a failure code while the engine has no
// system.
int32_t nxEnginePrintf(int type, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
