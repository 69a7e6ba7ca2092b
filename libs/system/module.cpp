#include "system/module.h"

#include <cstring>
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

// The loader's reason for the call that just failed, also written to the debug file.
std::string ReportLoaderError(const char* what, const char* name) {
  const char* const given = platform::ModuleError();
  const std::string reason = given ? given : "unknown error";
  if (DebugPrintf) DebugPrintf(true, "%s '%s': %s\n", what, name ? name : "(null)", reason.c_str());
  return reason;
}

}  // namespace

nxModuleResult SystemLoadModule(const char* name) {
  nxModuleResult result;
  if (!name || !*name) {
    result.error = "no module name";
    return result;
  }
  // The loader's open of a pipe would wait for a writer and a device would be mapped without
  // end: a file that the name leads to is looked at first. A bare name is searched for in the
  // loader's own folders, which hold no such thing.
  // A file cut short, or one for another machine, would be mapped as it claims to be and fault
  // in the loader itself: only a whole shared object for this machine is handed to it.
  if (std::strchr(name, '/')) {
    std::string refusal = platform::InputFileProblem(name, platform::kMaxWholeFileBytes);
    if (refusal.empty()) refusal = platform::ModuleFileProblem(name);
    if (!refusal.empty()) {
      result.error = std::string(name) + " " + refusal;
      result.report = "Cannot load module '" + std::string(name) + "': " + refusal;
      if (DebugPrintf) DebugPrintf(true, "%s\n", result.report.c_str());
      return result;
    }
  }
  result.module = platform::LoadModule(name);
  if (!result.module) {
    result.error = ReportLoaderError("Cannot load module", name);
    result.report = "Cannot load module '" + std::string(name) + "': " + result.error;
  }
  return result;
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

nxModuleResult LoadComponentLibrary(const char* name) {
  nxModuleResult loaded = SystemLoadModule(name);
  if (loaded) {
    if (!loadedLibraries) loadedLibraries = new nxModuleTable;
    loadedLibraries->Push(loaded.module);
  }
  return loaded;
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
