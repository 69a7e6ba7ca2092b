// The component registry: class names to class ids and libraries through the registry file,
// and the class objects of the plug-in libraries.
#ifndef NX_SYSTEM_COMREG_H
#define NX_SYSTEM_COMREG_H

#include "system/iface/base.h"
#include "system/module.h"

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

// Process-wide and single-threaded.
namespace nxComRegistry {

// Reads the registry file: NX_COM when set, else "/etc/nxCOM.cfg" when readable, else
// "nxCOM.cfg" in the current directory. A file that cannot be read gives an empty registry.
nxResult Init();
// Forgets the entries and cached class objects and unloads every component library.
void Uninit();
// NX_E_NOTFOUND when no entry has that name (case-sensitive).
nxResult ClassIdFromName(const char* className, nxCLSID* clsid);
// context and reserved are not examined. The library stays loaded and its entry point cached
// even when the call fails.
nxResult GetClassObject(const nxCLSID& clsid, int context, void* reserved, const nxIID& iid,
                        void** out);
nxResult CreateInstance(const nxCLSID& clsid, nxBase* outer, int context, const nxIID& iid,
                        void** out);
// Rewrite the registry file (through a temporary file) and read it again.
nxResult Register(const nxComRegistration* registration);
nxResult Unregister(const nxComRegistration* registration);

// The name of the registry file, as Init chooses it.
const char* FileName();

}  // namespace nxComRegistry

#endif
