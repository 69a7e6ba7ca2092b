// Messages of the utility classes (archives, the data-file reader). The utilities sit below the
// system driver, which hands them its own message output here; until it does, and in programs
// without a system driver, messages go to standard error.
#ifndef NX_UTIL_MESSAGE_H
#define NX_UTIL_MESSAGE_H

#include "util/messagetype.h"

// Receives each message whole, formatted, line end included, with its type.
typedef void (*nxUtilMessageFunc)(nxMessageType type, const char* text);

// Installs the output and returns the one it replaces; null restores standard error.
nxUtilMessageFunc UtilSetMessageOutput(nxUtilMessageFunc output);

// Formats a message and hands it to the output. The format is always a literal of the code:
// names and texts from files are arguments.
void UtilPrintf(nxMessageType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

#endif
