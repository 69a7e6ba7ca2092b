#include "system/module.h"

#include <string>

#include "platform/platform.h"
#include "util/ptrarray.h"

// The system's debug output; weak, so that plug-ins and tools that link the loader without the
// system driver still link (their reasons are then dropped).
void DebugPrintf(bool flush, const char* format, ...) __attribute__((weak));

namespace {

// Loaded component libraries; removing one frees its module, and a module the system refuses
// to free stays in the table.
class nxModuleTable : public nxPtrArray {
 public:
  nxModuleTable() : nxPtrArray(8, 8) {}
  ~nxModuleTable() override { DeleteAll(); }
  bool FreeItem(void* item) override { return SystemFreeModule(item); }
};

nxModuleTable* loadedLibraries = nullptr;
std::string lastError;

void ReportLoaderError(const char* what, const char* name) {
  const char* const reason = platform::ModuleError();
  lastError = reason ? reason : "unknown error";
  if (DebugPrintf)
    DebugPrintf(true, "%s '%s': %s\n", what, name ? name : "(null)",
                reason ? reason : "unknown error");
}

}  // namespace

nxModuleHandle SystemLoadModule(const char* name) {
  if (!name || !*name) return nullptr;
  void* const module = platform::LoadModule(name);
  if (!module) ReportLoaderError("Cannot load module", name);
  return module;
}

void* SystemGetProcAddress(nxModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  void* const address = platform::FindSymbol(module, name);
  if (!address) ReportLoaderError("Cannot find entry", name);
  return address;
}

bool SystemFreeModule(nxModuleHandle module) {
  if (!module) return false;
  if (!platform::FreeModule(module)) {
    ReportLoaderError("Cannot free module", "");
    return false;
  }
  return true;
}

const char* SystemModuleError() { return lastError.c_str(); }

nxModuleHandle LoadComponentLibrary(const char* name) {
  nxModuleHandle const module = SystemLoadModule(name);
  if (module) {
    if (!loadedLibraries) loadedLibraries = new nxModuleTable;
    loadedLibraries->Push(module);
  }
  return module;
}

void* GetComponentLibrarySymbol(nxModuleHandle module, const char* name) {
  return SystemGetProcAddress(module, name);
}

namespace {

// The table goes with its last library.
void FreeEmptyTable() {
  if (loadedLibraries && loadedLibraries->Length() == 0) {
    delete loadedLibraries;
    loadedLibraries = nullptr;
  }
}

}  // namespace

bool UnloadComponentLibrary(nxModuleHandle module) {
  if (!loadedLibraries || !module) return false;
  const int index = loadedLibraries->Find(module);
  const bool unloaded = index >= 0 && loadedLibraries->Delete(index);
  FreeEmptyTable();
  return unloaded;
}

void UnloadAllComponentLibraries() {
  if (!loadedLibraries) return;
  loadedLibraries->DeleteAll();
  FreeEmptyTable();
}
