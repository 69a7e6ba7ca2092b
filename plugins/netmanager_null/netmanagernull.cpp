// The network manager that manages nothing: the default when no network plug-in is configured.
#include "system/iface/netmanager.h"
#include "system/iface/systeminterface.h"
#include "system/plugin.h"

namespace {

// {ca99ff9d-9a0a-4a63-88c8-9016618e5989}
constexpr nxCLSID CLSID_nxNullNetManager = {0xca99ff9d, 0x9a0a, 0x4a63,
                                            {0x88, 0xc8, 0x90, 0x16, 0x61, 0x8e, 0x59, 0x89}};

class nxNullNetManager final : public nxNetManager {
public:
  explicit nxNullNetManager(nxSystemInterface* system) : system(system) {
    if (system)
      system->AddRef();
  }

  nxResult QueryInterface(const nxIID& iid, void** out) override {
    static const nxInterfaceEntry map[] = {
        {&IID_nxNetManager, NX_INTERFACE_EMBEDDED, 0},
        NX_INTERFACE_END,
    };
    return QueryInterfaceByTable(static_cast<nxNetManager*>(this), map, iid, out);
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++references); }
  uint32_t Release() override {
    const int left = --references;
    if (left == 0)
      delete this;
    return static_cast<uint32_t>(left);
  }

  nxResult Open() override { return NX_OK; }
  nxResult Close() override { return NX_OK; }

private:
  ~nxNullNetManager() {
    if (system)
      system->Release();
  }

  nxSystemInterface* const system;
  int references = 0;
};

nxResult Create(nxSystemInterface* system, nxBase** driver) {
  nxNullNetManager* const manager = new nxNullNetManager(system);
  manager->AddRef();
  *driver = manager;
  return NX_OK;
}

const nxPluginClass pluginClass = {&CLSID_nxNullNetManager, "nubrix.network.manager.null",
                                   "Null network manager", &IID_nxNetManagerFactory, Create};
nxPluginClassFactory factory(pluginClass);

}  // namespace

NX_PLUGIN_EXPORT nxResult DllGetClassObject(const nxCLSID& clsid, const nxIID& iid, void** out) {
  return factory.GetClassObject(clsid, iid, out);
}

NX_PLUGIN_EXPORT nxResult DllRegisterServer() {
  return factory.Register(reinterpret_cast<const void*>(&DllRegisterServer));
}

NX_PLUGIN_EXPORT nxResult DllUnregisterServer() {
  return factory.Unregister();
}
