#include "system/comreg.h"

#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "system/iface/pluginfactory.h"

namespace {

// A library's class-object entry point, kept once the library is loaded.
struct nxComCacheRecord {
  nxCLSID clsid;
  nxModuleHandle module;
  nxDllGetClassObjectFunc getClassObject;
};

// Both made by Init and freed by Uninit: null while the registry is not started.
std::unique_ptr<std::vector<nxComRegistryEntry>> entries;
std::unique_ptr<std::vector<nxComCacheRecord>> cache;
bool fileRead = false;
// Why the last lookup of a class object failed, for the program to tell its user.
std::string lastFailure;

// The first record of the class, or null.
template <class Record>
const Record* FindClass(const std::vector<Record>& records, const nxCLSID& clsid) {
  for (const Record& record : records)
    if (record.clsid == clsid) return &record;
  return nullptr;
}

void AddEntry(const nxComRegistryEntry& entry, void*) { entries->push_back(entry); }

// A started registry follows the file it has just rewritten.
nxResult Reload(const nxResult written) {
  if (written >= 0 && entries) {
    entries->clear();
    fileRead = nx_registry_file::ReadEntries(AddEntry, nullptr);
  }
  return written;
}

// Releases what a failing call left in out.
nxResult Settle(const nxResult result, void** out) {
  if (result >= 0) return kOk;
  if (*out) static_cast<nxBase*>(*out)->Release();
  *out = nullptr;
  return result;
}

}  // namespace

const char* nxComRegistry::FileName() { return nx_registry_file::Name(); }

const char* nxComRegistry::LastFailure() { return lastFailure.c_str(); }

bool nxComRegistry::FileRead() { return fileRead; }

const char* nxComRegistry::ClassName(const int index) {
  if (!entries || index < 0 || size_t(index) >= entries->size()) return nullptr;
  return (*entries)[size_t(index)].className;
}

nxResult nxComRegistry::Init() {
  if (!cache) cache = std::make_unique<std::vector<nxComCacheRecord>>();
  if (!entries) entries = std::make_unique<std::vector<nxComRegistryEntry>>();
  fileRead = nx_registry_file::ReadEntries(AddEntry, nullptr);
  return kOk;
}

void nxComRegistry::Uninit() {
  cache.reset();
  entries.reset();
  UnloadAllComponentLibraries();
}

nxResult nxComRegistry::ClassIdFromName(const char* className, nxCLSID* clsid) {
  if (!entries || !className || !clsid) return kENotfound;
  for (const nxComRegistryEntry& entry : *entries)
    if (std::strcmp(entry.className, className) == 0) {
      *clsid = entry.clsid;
      return kOk;
    }
  return kENotfound;
}

namespace {

// Finds the class's entry point, loading its library on first use.
nxResult FindClassObjectEntry(const nxCLSID& clsid, nxDllGetClassObjectFunc* getClassObject) {
  if (!cache || !entries) return kEClassnotreg;
  if (const nxComCacheRecord* const cached = FindClass(*cache, clsid)) {
    *getClassObject = cached->getClassObject;
    return kOk;
  }
  const nxComRegistryEntry* const entry = FindClass(*entries, clsid);
  if (!entry) {
    lastFailure = "The class is not in the component registry";
    return kEClassnotreg;
  }
  const nxModuleResult loaded = LoadComponentLibrary(entry->libraryName);
  if (!loaded) {
    lastFailure = loaded.report;
    return kELibnotloaded;
  }
  void* const symbol = GetComponentLibrarySymbol(loaded.module, "DllGetClassObject");
  if (!symbol) {
    lastFailure = "Module '" + std::string(entry->libraryName) +
                  "' has no entry DllGetClassObject: it is no plug-in";
    return kENoentrypoint;
  }
  nxModuleHandle const module = loaded.module;
  const nxComCacheRecord record = {clsid, module,
                                   reinterpret_cast<nxDllGetClassObjectFunc>(symbol)};
  cache->push_back(record);
  *getClassObject = record.getClassObject;
  return kOk;
}

}  // namespace

nxResult nxComRegistry::GetClassObject(const nxCLSID& clsid, int, void*, const nxIID& iid,
                                       void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  lastFailure.clear();
  nxDllGetClassObjectFunc getClassObject;
  const nxResult found = FindClassObjectEntry(clsid, &getClassObject);
  if (found < 0) return found;
  const nxResult made = Settle(getClassObject(clsid, iid, out), out);
  // A library that loads but does not know the class is most often another plug-in that the
  // registry names in this one's place.
  const nxComRegistryEntry* const entry =
      made < 0 && entries ? FindClass(*entries, clsid) : nullptr;
  if (entry) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08X", unsigned(made));
    lastFailure = "Module '" + std::string(entry->libraryName) + "' does not make the class '" +
                  entry->className + "' (its entry answers " + code + ")";
  }
  return made;
}

nxResult nxComRegistry::CreateInstance(const nxCLSID& clsid, nxBase* outer, int context,
                                       const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  void* factory = nullptr;
  const nxResult got = GetClassObject(clsid, context, nullptr, IID_nxClassFactory, &factory);
  if (got < 0) return got;
  nxClassFactory* const classFactory = static_cast<nxClassFactory*>(factory);
  const nxResult made = classFactory->CreateInstance(outer, iid, out);
  classFactory->Release();
  return Settle(made, out);
}

nxResult nxComRegistry::Register(const nxComRegistration* registration) {
  return Reload(nx_registry_file::Add(registration));
}

nxResult nxComRegistry::Unregister(const nxComRegistration* registration) {
  return Reload(nx_registry_file::Remove(registration));
}
