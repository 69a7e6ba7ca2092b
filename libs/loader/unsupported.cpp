/*
 * Prints the warning through the engine's message output; a null name prints as ''.
 */
#include "loader/unsupported.h"

#include "engine/globals.h"

void LoaderNotSupported(const char* keyword, const char* name) {
  nxEnginePrintf(NX_MSG_WARNING, "WARNING: %s statement '%s' is not supported yet; skipped!\n",
                 keyword, name ? name : "");
}
