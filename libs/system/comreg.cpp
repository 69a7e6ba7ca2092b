#include "system/comreg.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system/iface/pluginfactory.h"
#include "util/cfgfile.h"
#include "util/ptrarray.h"

void DebugPrintf(bool flush, const char* format, ...) __attribute__((weak));

namespace {

const char* const kSection = "registry.os2";
const char kComment = ';';
// Characters of a description kept in the comment in front of a new key.
const size_t kMaxDescription = 199;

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

nxComEntryTable* entries = nullptr;
nxComCacheTable* cache = nullptr;
std::string fileName;

void ReportSkipped(const char* name, const char* reason) {
  if (DebugPrintf)
    DebugPrintf(true, "Registry entry '%s' skipped: %s\n", name, reason);
}

// One key of the section: "library:class id". A value without ':' is no entry; so are names
// that do not fit and ids that cannot be read in full.
bool AddEntry(void*, const char* name, size_t length, const char* value) {
  if (!name || !value || length <= 0)
    return false;
  const char* const colon = std::strchr(value, ':');
  if (!colon)
    return false;
  const size_t nameLength = std::strlen(name);
  const size_t libraryLength = static_cast<size_t>(colon - value);
  nxComRegistryEntry entry;
  if (nameLength >= sizeof(entry.className) || libraryLength >= sizeof(entry.libraryName)) {
    ReportSkipped(name, "class or library name too long");
    return false;
  }
  if (!nxGUIDFromText(colon + 1, &entry.clsid)) {
    ReportSkipped(name, "class id unreadable");
    return false;
  }
  std::memcpy(entry.className, name, nameLength + 1);
  std::memcpy(entry.libraryName, value, libraryLength);
  entry.libraryName[libraryLength] = 0;
  entries->Push(new nxComRegistryEntry(entry));
  return false;
}

void ReadEntries(nxConfigFile& config) {
  if (!entries)
    entries = new nxComEntryTable;
  config.EnumData(kSection, AddEntry, nullptr);
}

void Reload(nxConfigFile& config) {
  if (entries)
    entries->DeleteAll();
  ReadEntries(config);
}

// nxConfigFile::Save writes a temporary file beside the registry file and renames it over
// the file, so that the registry is never half-written.
bool SaveAtomically(nxConfigFile& config) {
  return config.Save(nxComRegistry::FileName());
}

// Releases what a failing call left in out.
nxResult Settle(const nxResult result, void** out) {
  if (result >= 0)
    return NX_OK;
  if (*out)
    static_cast<nxBase*>(*out)->Release();
  *out = nullptr;
  return result;
}

}  // namespace

const char* nxComRegistry::FileName() {
  const char* const env = std::getenv("NX_COM");
  const char* name = "nxCOM.cfg";
  if (env && *env)
    name = env;
  else if (access("/etc/nxCOM.cfg", R_OK) == 0)
    name = "/etc/nxCOM.cfg";
  fileName = name;
  return fileName.c_str();
}

nxResult nxComRegistry::Init() {
  if (!cache)
    cache = new nxComCacheTable;
  nxConfigFile config(FileName(), kComment);
  ReadEntries(config);
  return NX_OK;
}

void nxComRegistry::Uninit() {
  delete cache;
  cache = nullptr;
  delete entries;
  entries = nullptr;
  UnloadAllComponentLibraries();
}

nxResult nxComRegistry::ClassIdFromName(const char* className, nxCLSID* clsid) {
  if (!entries || !className || !clsid)
    return NX_E_NOTFOUND;
  for (int i = 0; i < entries->Length(); i++) {
    const nxComRegistryEntry* const entry = entries->At(i);
    if (std::strcmp(entry->className, className) == 0) {
      *clsid = entry->clsid;
      return NX_OK;
    }
  }
  return NX_E_NOTFOUND;
}

namespace {

// Finds the class's entry point, loading its library on first use.
nxResult FindClassObjectEntry(const nxCLSID& clsid, nxDllGetClassObjectFunc* getClassObject) {
  if (!cache)
    cache = new nxComCacheTable;
  const int cached = cache->FindKey(&clsid);
  if (cached >= 0) {
    *getClassObject = cache->At(cached)->getClassObject;
    return NX_OK;
  }
  const int index = entries ? entries->FindKey(&clsid) : -1;
  if (index < 0)
    return NX_E_CLASSNOTREG;
  const nxComRegistryEntry* const entry = entries->At(index);
  nxModuleHandle const module = LoadComponentLibrary(entry->libraryName);
  if (!module)
    return NX_E_LIBNOTLOADED;
  void* const symbol = GetComponentLibrarySymbol(module, "DllGetClassObject");
  if (!symbol)
    return NX_E_NOENTRYPOINT;
  nxComCacheRecord* const record = new nxComCacheRecord;
  record->clsid = clsid;
  record->module = module;
  record->getClassObject = reinterpret_cast<nxDllGetClassObjectFunc>(symbol);
  cache->Push(record);
  *getClassObject = record->getClassObject;
  return NX_OK;
}

}  // namespace

nxResult nxComRegistry::GetClassObject(const nxCLSID& clsid, int, void*, const nxIID& iid,
                                       void** out) {
  if (!out)
    return NX_E_FAIL;
  *out = nullptr;
  nxDllGetClassObjectFunc getClassObject;
  const nxResult found = FindClassObjectEntry(clsid, &getClassObject);
  if (found < 0)
    return found;
  return Settle(getClassObject(clsid, iid, out), out);
}

nxResult nxComRegistry::CreateInstance(const nxCLSID& clsid, nxBase* outer, int context,
                                       const nxIID& iid, void** out) {
  if (!out)
    return NX_E_FAIL;
  *out = nullptr;
  void* factory = nullptr;
  const nxResult got = GetClassObject(clsid, context, nullptr, IID_nxClassFactory, &factory);
  if (got < 0)
    return got;
  nxClassFactory* const classFactory = static_cast<nxClassFactory*>(factory);
  const nxResult made = classFactory->CreateInstance(outer, iid, out);
  classFactory->Release();
  return Settle(made, out);
}

nxResult nxComRegistry::Register(const nxComRegistration* registration) {
  if (!registration || !registration->clsid || !registration->className ||
      !*registration->className || !registration->libraryName)
    return NX_E_NOTFOUND;
  nxConfigFile config(FileName(), kComment);

  char id[NX_GUID_TEXT_LENGTH + 1];
  nxGUIDToText(*registration->clsid, id, sizeof(id));
  const std::string value = std::string(registration->libraryName) + ":" + id;

  const bool existed = config.KeyExists(kSection, registration->className);
  config.SetStr(kSection, registration->className, value.c_str());
  if (!existed) {
    char comment[kMaxDescription + 2];
    std::snprintf(comment, sizeof(comment), " %.199s",
                  registration->description ? registration->description : "");
    config.SetComment(kSection, registration->className, comment);
  }
  if (!SaveAtomically(config))
    return NX_E_FAIL;
  Reload(config);
  return NX_OK;
}

nxResult nxComRegistry::Unregister(const nxComRegistration* registration) {
  if (!registration || !registration->className)
    return NX_E_NOTFOUND;
  nxConfigFile config(FileName(), kComment);
  config.DeleteKey(kSection, registration->className);
  if (!SaveAtomically(config))
    return NX_E_FAIL;
  Reload(config);
  return NX_OK;
}
