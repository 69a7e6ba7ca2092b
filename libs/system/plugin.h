// What a plug-in library with one driver class needs to hand out its factory and register
// itself: the library exports DllGetClassObject, DllRegisterServer and DllUnregisterServer
// (NX_PLUGIN_EXPORT) and forwards them here.
#ifndef NX_SYSTEM_PLUGIN_H
#define NX_SYSTEM_PLUGIN_H

#include "system/iface/pluginfactory.h"

// Plug-ins are built with hidden symbols; only their entry points are exported.
#define NX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// A driver class of a plug-in.
struct nxPluginClass {
  const nxCLSID* clsid;
  const char* className;
  const char* description;
  // The kind's factory id (IID_nxSoundRenderFactory, ...).
  const nxIID* factoryIID;
  // Makes a new driver with one reference; system may be null.
  nxResult (*create)(nxSystemInterface* system, nxBase** driver);
};

// The factory of one driver class; it lives as long as the library, so references only count.
class nxPluginClassFactory : public nxPluginFactory {
public:
  explicit nxPluginClassFactory(const nxPluginClass& pluginClass) : pluginClass(pluginClass) {}

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // Outer objects are not supported.
  nxResult CreateInstance(nxBase* outer, const nxIID& iid, void** out) override;
  nxResult LockServer(bool lock) override;
  nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) override;

  // The library's DllGetClassObject: the factory for its class id and a factory id.
  nxResult GetClassObject(const nxCLSID& clsid, const nxIID& iid, void** out);
  // The library's DllRegisterServer and DllUnregisterServer; the library names itself by the
  // address of one of its entry points.
  nxResult Register(const void* addressInLibrary) const;
  nxResult Unregister() const;

  int References() const { return references; }

private:
  const nxPluginClass& pluginClass;
  int references = 0;
};

#endif
