// The plug-in's entry points.
#include "driver3d.h"
#include "system/plugin.h"

namespace {

nxResult Create(nxSystemInterface* system, nxBase** driver) {
  nxSoftDriver3D* const made = new nxSoftDriver3D(system);
  made->AddRef();
  *driver = made;
  return NX_OK;
}

const nxPluginClass pluginClass = {&CLSID_nxSoftDriver, kSoftDriverClassName,
                                   kSoftDriverDescription, &IID_nxGraphicsFactory, Create};
nxPluginClassFactory factory(pluginClass);

}  // namespace

NX_PLUGIN_EXPORT nxResult DllGetClassObject(const nxCLSID& clsid, const nxIID& iid, void** out) {
  return factory.GetClassObject(clsid, iid, out);
}

NX_PLUGIN_EXPORT nxResult DllRegisterServer() {
  return factory.Register(reinterpret_cast<const void*>(&DllRegisterServer));
}

NX_PLUGIN_EXPORT nxResult DllUnregisterServer() { return factory.Unregister(); }
