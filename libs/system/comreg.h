// The component registry: class names to class ids and libraries through the registry file,
// and the class objects of the plug-in libraries.
#ifndef NX_SYSTEM_COMREG_H
#define NX_SYSTEM_COMREG_H

#include "system/iface/base.h"
#include "system/module.h"
#include "system/pluginkit/regfile.h"

// Process-wide and single-threaded. The tables live from Init to Uninit; before Init every
// class is unknown.
namespace nxComRegistry {

// Reads the registry file: NX_COM when set, else "/etc/nxCOM.cfg" when readable, else
// "nxCOM.cfg" in the current directory. A file that cannot be read gives an empty registry.
nxResult Init();
// Frees the entries and cached class objects and unloads every component library.
void Uninit();
// kENotfound when no entry has that name (case-sensitive).
[[nodiscard]] nxResult ClassIdFromName(const char* className, nxCLSID* clsid);
// context and reserved are not examined. The library stays loaded and its entry point cached
// even when the call fails.
[[nodiscard]] nxResult GetClassObject(const nxCLSID& clsid, int context, void* reserved,
                                      const nxIID& iid, void** out);
[[nodiscard]] nxResult CreateInstance(const nxCLSID& clsid, nxBase* outer, int context,
                                      const nxIID& iid, void** out);
// Rewrite the registry file (through a temporary file); a started registry reads it again.
[[nodiscard]] nxResult Register(const nxComRegistration* registration);
[[nodiscard]] nxResult Unregister(const nxComRegistration* registration);

// The name of the registry file, as Init chooses it.
const char* FileName();
// Whether that file could be read when the registry started (an empty file counts as read).
bool FileRead();
// Why the last GetClassObject or CreateInstance had no class object, the library named
// ("Cannot load module '...': is cut short ..."); "" after one that had it.
const char* LastFailure();
// The registered class names, in the file's order; null past the end.
const char* ClassName(int index);

}  // namespace nxComRegistry

#endif
