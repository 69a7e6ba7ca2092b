#include "system/pluginkit/regfile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "util/cfgfile.h"
#include "util/message.h"

// The system's debug output; weak, so that plug-ins, which never link the system driver, still
// link (their reasons are then dropped).
void DebugPrintf(bool flush, const char* format, ...) __attribute__((weak));

const char* const nx_registry_file::kSection = "registry.os2";

namespace {

const char kComment = ';';
// Characters of a description kept in the comment in front of a new key.
const size_t kMaxDescription = 199;

std::string fileName;

void ReportSkipped(const char* name, const char* reason) {
  if (DebugPrintf) DebugPrintf(true, "Registry entry '%s' skipped: %s\n", name, reason);
}

struct Reader {
  void (*add)(const nxComRegistryEntry& entry, void* data);
  void* data;
};

// One key of the section: "library:class id". A value without ':' is no entry; so are names
// that do not fit and ids that cannot be read in full.
bool ReadKey(void* user, const char* name, size_t length, const char* value) {
  if (!name || !value || length <= 0) return false;
  const char* const colon = std::strchr(value, ':');
  if (!colon) return false;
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
  const Reader* const reader = static_cast<const Reader*>(user);
  reader->add(entry, reader->data);
  return false;
}

// The registry file as read, and whether the read succeeded.
class RegistryText : public nxConfigFile {
 public:
  explicit RegistryText(const char* name) : nxConfigFile(kComment), read(ParseFile(name)) {}
  // Read, or missing: a missing file is an empty registry that saving creates.
  bool Usable(const char* name) const {
    return read || platform::StatusOf(name).kind == platform::nxFileKind::kMissing;
  }

  const bool read;
};

// The registry written back; a failure is said with the system's reason, since the caller gets
// only the result.
nxResult Saved(RegistryText& config, const std::string& fileName) {
  if (config.Save(fileName.c_str())) return kOk;
  UtilPrintf(kMsgWarning, "Cannot write the registry file '%s': %s\n", fileName.c_str(),
             config.SaveFailure().c_str());
  return kEFail;
}

}  // namespace

const char* nx_registry_file::Name() {
  const char* const env = std::getenv("NX_COM");
  const char* name = "nxCOM.cfg";
  if (env && *env) name = env;
  else if (platform::CanRead("/etc/nxCOM.cfg")) name = "/etc/nxCOM.cfg";
  fileName = name;
  return fileName.c_str();
}

bool nx_registry_file::ReadEntries(void (*add)(const nxComRegistryEntry& entry, void* data),
                                   void* data) {
  const RegistryText config(Name());
  Reader reader = {add, data};
  if (add) config.EnumData(kSection, ReadKey, &reader);
  return config.read;
}

// nxConfigFile::Save writes a temporary file beside the registry file and renames it over the
// file, so that the registry is never half-written.
nxResult nx_registry_file::Add(const nxComRegistration* registration) {
  if (!registration || !registration->clsid || !registration->className ||
      !*registration->className || !registration->libraryName)
    return kENotfound;
  RegistryText config(Name());
  if (!config.Usable(fileName.c_str())) return kEFail;

  char id[kGuidTextLength + 1];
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
  return Saved(config, fileName);
}

nxResult nx_registry_file::Remove(const nxComRegistration* registration) {
  if (!registration || !registration->className) return kENotfound;
  RegistryText config(Name());
  if (!config.Usable(fileName.c_str())) return kEFail;
  config.DeleteKey(kSection, registration->className);
  return Saved(config, fileName);
}

bool GetComponentLibraryPath(const void* address, char* path, const size_t size) {
  if (!path || size == 0) return false;
  const std::string name = platform::ModulePathOf(address);
  if (name.empty() || name.size() >= size) return false;
  std::memcpy(path, name.c_str(), name.size() + 1);
  return true;
}
