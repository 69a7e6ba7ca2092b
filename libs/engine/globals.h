// The world being shown and the engine's message output.
//
// The settings the engine draws and lights with belong to a world (nxWorld::options) and reach
// the code below the world through the view, the lighting walk or the call.
#ifndef NX_ENGINE_GLOBALS_H
#define NX_ENGINE_GLOBALS_H

#include <cstdint>

#include "util/messagetype.h"

class nxSystemInterface;
class nxWorld;

// The system the engine prints through: set by nxWorld::Bind (the first step of Initialize) to
// the system that world was bound to, and cleared when the world last bound is deleted. One per
// process, like the message output it leads to.
extern nxSystemInterface* EngineSystem;

// Formats a message (at most 1027 characters; longer texts are cut) and passes it with its type
// to EngineSystem's Print. Returns Print's result, or a failure code while the engine has no
// system.
int32_t nxEnginePrintf(nxMessageType type, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The engine's statement-level failure: prints the message with its type (as nxEnginePrintf),
// then calls the fatal-error hook with the code and mayReturn. The caller then fails as its
// own result says.
void nxEngineFail(nxMessageType type, int code, bool mayReturn, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

#endif
