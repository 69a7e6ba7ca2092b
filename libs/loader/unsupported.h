// Statements that this reader recognises but cannot build yet.
#ifndef NX_LOADER_UNSUPPORTED_H
#define NX_LOADER_UNSUPPORTED_H

// A warning that names the statement; it is skipped, never silently.
void LoaderNotSupported(const char* keyword, const char* name);

#endif
