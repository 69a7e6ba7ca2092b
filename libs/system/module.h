// The operating system's module loader, and the loaded component libraries of the process.
#ifndef NX_SYSTEM_MODULE_H
#define NX_SYSTEM_MODULE_H

#include <string>

// A loaded module; 0 (null) is no module.
typedef void* nxModuleHandle;

// What loading a module gave: the module, or null and the loader's reason.
struct [[nodiscard]] nxModuleResult {
  nxModuleHandle module = nullptr;
  // Why the module could not be loaded, in the operating system's words; empty when it was.
  std::string error;
  // The line the debug file got for the failure: "Cannot load module '<name>': <reason>".
  std::string report;

  explicit operator bool() const { return module != nullptr; }
};

// Loads a module (its symbols stay private to it); on failure the reason is in the result and
// also goes to the debug file. A path (a name with a '/') that leads to no regular file, to
// one larger than a plug-in can be, or to one that is no whole shared object for this machine,
// is refused before the loader opens it.
nxModuleResult SystemLoadModule(const char* name);
// The address of an exported entry, or null (the reason goes to the debug file).
void* SystemGetProcAddress(nxModuleHandle module, const char* name);
// True when the module was freed.
bool SystemFreeModule(nxModuleHandle module);

// Loads a component library and records it in the process's table of loaded libraries.
nxModuleResult LoadComponentLibrary(const char* name);
void* GetComponentLibrarySymbol(nxModuleHandle module, const char* name);
// Removes a recorded library from the table, which frees it; false when the handle was never
// recorded or the module cannot be freed (it then stays recorded).
bool UnloadComponentLibrary(nxModuleHandle module);
// Frees every recorded library.
void UnloadAllComponentLibraries();

#endif
