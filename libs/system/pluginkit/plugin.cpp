/*
 * Implements the factory through which a plug-in library hands out its one driver class, described
 * by an nxPluginClass. GetClassObject checks the class id and gives out the factory itself, whose
 * CreateInstance and CreateDriver then make the drivers. Register and Unregister write or delete
 * the class's key in the registry file.
 */
#include "system/pluginkit/plugin.h"

#include <climits>

#include "system/pluginkit/regfile.h"

nxResult nxPluginClassFactory::QueryInterface(const nxIID& iid, void** out) {
  if (!out) return kEFail;
  if (iid == IID_nxBase || iid == IID_nxClassFactory || iid == *pluginClass.factoryIID) {
    AddRef();
    *out = static_cast<nxPluginFactory*>(this);
    return kOk;
  }
  *out = nullptr;
  return kENointerface;
}

uint32_t nxPluginClassFactory::AddRef() { return static_cast<uint32_t>(++references); }

uint32_t nxPluginClassFactory::Release() {
  // A surplus Release leaves the count at 0, and reaching 0 deletes nothing.
  if (references > 0) references--;
  return static_cast<uint32_t>(references);
}

nxResult nxPluginClassFactory::CreateInstance(nxBase* outer, const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (outer) return kEFail;
  return CreateDriver(iid, nullptr, out);
}

nxResult nxPluginClassFactory::LockServer(bool) { return kOk; }

nxResult nxPluginClassFactory::CreateDriver(const nxIID& iid, nxSystemInterface* system,
                                            void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  nxBase* driver = nullptr;
  const nxResult created = pluginClass.create(system, &driver);
  // A create function that reports success but sets no driver is answered with kEFail.
  if (created < 0 || !driver) return created < 0 ? created : kEFail;
  const nxResult found = driver->QueryInterface(iid, out);
  // Gives up the reference made by create. After a successful query an nxPluginDriver goes from 2
  // to 1 and belongs to the caller; after a failed one it goes from 1 to 0 and deletes itself.
  driver->Release();
  return found;
}

nxResult nxPluginClassFactory::GetClassObject(const nxCLSID& clsid, const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (clsid != *pluginClass.clsid) return kEClassnotreg;
  return QueryInterface(iid, out);
}

nxResult nxPluginClassFactory::Register(const void* addressInLibrary) const {
  char path[PATH_MAX];
  if (!GetComponentLibraryPath(addressInLibrary, path, sizeof(path))) return kEFail;
  const nxComRegistration registration = {pluginClass.clsid, pluginClass.className,
                                          pluginClass.description, path};
  return nx_registry_file::Add(&registration);
}

nxResult nxPluginClassFactory::Unregister() const {
  const nxComRegistration registration = {pluginClass.clsid, pluginClass.className,
                                          pluginClass.description, nullptr};
  return nx_registry_file::Remove(&registration);
}
