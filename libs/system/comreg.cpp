#include "system/comreg.h"

#include <cstring>

#include "system/iface/pluginfactory.h"
#include "platform/platform.h"
#include "util/ptrarray.h"

namespace {

// Records found by their class id; the table deletes the records it drops.
template <class Record>
class nxClassIdTable : public nxPtrArray {
 public:
  nxClassIdTable() : nxPtrArray(16, 16) {}
  ~nxClassIdTable() override { DeleteAll(); }
  bool FreeItem(void* item) override {
    delete static_cast<Record*>(item);
    return true;
  }
  bool CompareKey(void* item, const void* key) const override {
    return static_cast<Record*>(item)->clsid == *static_cast<const nxCLSID*>(key);
  }
  Record* At(const int index) const { return static_cast<Record*>(Get(index)); }
};

// A library's class-object entry point, kept once the library is loaded.
struct nxComCacheRecord {
  nxCLSID clsid;
  nxModuleHandle module;
  nxDllGetClassObjectFunc getClassObject;
};

using nxComEntryTable = nxClassIdTable<nxComRegistryEntry>;
using nxComCacheTable = nxClassIdTable<nxComCacheRecord>;

// Both made by Init and freed by Uninit.
nxComEntryTable* entries = nullptr;
nxComCacheTable* cache = nullptr;
bool fileRead = false;

void AddEntry(const nxComRegistryEntry& entry, void*) {
  entries->Push(new nxComRegistryEntry(entry));
}

// A started registry follows the file it has just rewritten.
nxResult Reload(const nxResult written) {
  if (written >= 0 && entries) {
    entries->DeleteAll();
    nx_registry_file::ReadEntries(AddEntry, nullptr);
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

bool nxComRegistry::FileRead() { return fileRead; }

const char* nxComRegistry::ClassName(const int index) {
  if (!entries || index < 0 || index >= entries->Length()) return nullptr;
  return entries->At(index)->className;
}

nxResult nxComRegistry::Init() {
  if (!cache) cache = new nxComCacheTable;
  if (!entries) entries = new nxComEntryTable;
  fileRead = platform::CanRead(nx_registry_file::Name());
  nx_registry_file::ReadEntries(AddEntry, nullptr);
  return kOk;
}

void nxComRegistry::Uninit() {
  delete cache;
  cache = nullptr;
  delete entries;
  entries = nullptr;
  UnloadAllComponentLibraries();
}

nxResult nxComRegistry::ClassIdFromName(const char* className, nxCLSID* clsid) {
  if (!entries || !className || !clsid) return kENotfound;
  for (int i = 0; i < entries->Length(); i++) {
    const nxComRegistryEntry* const entry = entries->At(i);
    if (std::strcmp(entry->className, className) == 0) {
      *clsid = entry->clsid;
      return kOk;
    }
  }
  return kENotfound;
}

namespace {

// Finds the class's entry point, loading its library on first use.
nxResult FindClassObjectEntry(const nxCLSID& clsid, nxDllGetClassObjectFunc* getClassObject) {
  if (!cache || !entries) return kEClassnotreg;
  const int cached = cache->FindKey(&clsid);
  if (cached >= 0) {
    *getClassObject = cache->At(cached)->getClassObject;
    return kOk;
  }
  const int index = entries->FindKey(&clsid);
  if (index < 0) return kEClassnotreg;
  const nxComRegistryEntry* const entry = entries->At(index);
  nxModuleHandle const module = LoadComponentLibrary(entry->libraryName).module;
  if (!module) return kELibnotloaded;
  void* const symbol = GetComponentLibrarySymbol(module, "DllGetClassObject");
  if (!symbol) return kENoentrypoint;
  nxComCacheRecord* const record = new nxComCacheRecord;
  record->clsid = clsid;
  record->module = module;
  record->getClassObject = reinterpret_cast<nxDllGetClassObjectFunc>(symbol);
  cache->Push(record);
  *getClassObject = record->getClassObject;
  return kOk;
}

}  // namespace

nxResult nxComRegistry::GetClassObject(const nxCLSID& clsid, int, void*, const nxIID& iid,
                                       void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  nxDllGetClassObjectFunc getClassObject;
  const nxResult found = FindClassObjectEntry(clsid, &getClassObject);
  if (found < 0) return found;
  return Settle(getClassObject(clsid, iid, out), out);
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
