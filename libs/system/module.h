// The operating system's module loader, and the loaded component libraries of the process.
#ifndef NX_SYSTEM_MODULE_H
#define NX_SYSTEM_MODULE_H

// A loaded module; 0 (null) is no module.
typedef void* nxModuleHandle;

// Loads a module (its symbols stay private to it); null on failure, the reason goes to the
// debug file.
nxModuleHandle SystemLoadModule(const char* name);
// The address of an exported entry, or null.
void* SystemGetProcAddress(nxModuleHandle module, const char* name);
// True when the module was freed.
bool SystemFreeModule(nxModuleHandle module);
// The loader's reason for the last of these three calls that failed ("" when none did).
const char* SystemModuleError();

// Loads a component library and records it in the process's table of loaded libraries.
nxModuleHandle LoadComponentLibrary(const char* name);
void* GetComponentLibrarySymbol(nxModuleHandle module, const char* name);
// Removes a recorded library from the table, which frees it; false when the handle was never
// recorded or the module cannot be freed (it then stays recorded).
bool UnloadComponentLibrary(nxModuleHandle module);
// Frees every recorded library.
void UnloadAllComponentLibraries();

#endif
