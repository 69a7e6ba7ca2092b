// The registry file: one key per class of the component libraries, naming the class's id and
// library. The component registry reads it; a component library writes its own keys into it
// when it is enrolled, without any of the registry's tables.
#ifndef NX_SYSTEM_PLUGINKIT_REGFILE_H
#define NX_SYSTEM_PLUGINKIT_REGFILE_H

#include <cstddef>

#include "system/iface/base.h"

// One key of the registry file's section.
struct nxComRegistryEntry {
  char className[128];
  nxCLSID clsid;
  char libraryName[256];
};

// What Register and Unregister take; Unregister uses only the class name.
struct nxComRegistration {
  const nxCLSID* clsid;
  const char* className;
  const char* description;
  const char* libraryName;
};

namespace nx_registry_file {

// The one section of the file that holds the keys.
extern const char* const kSection;

// NX_COM when set, else "/etc/nxCOM.cfg" when readable, else "nxCOM.cfg" in the current
// directory. Valid until the next call.
const char* Name();

// Calls add for every usable key of the file, in order; a file that cannot be read has none.
// Keys whose names do not fit an entry or whose class ids cannot be read are reported to the
// debug file and skipped. False when the file is missing or its read failed.
[[nodiscard]] bool ReadEntries(void (*add)(const nxComRegistryEntry& entry, void* data),
                               void* data);

// Sets the class's key (a new key gets the description as a comment in front of it) or
// deletes it, and saves the file in one piece. kENotfound for an incomplete record,
// kEFail when the file cannot be saved or exists but cannot be read (saving would drop the
// keys of the other classes).
[[nodiscard]] nxResult Add(const nxComRegistration* registration);
[[nodiscard]] nxResult Remove(const nxComRegistration* registration);

}  // namespace nx_registry_file

// The file name of the loaded module that holds the address (an entry of a plug-in names its
// own library this way); false when there is none or it does not fit into size bytes.
bool GetComponentLibraryPath(const void* address, char* path, size_t size);

#endif
