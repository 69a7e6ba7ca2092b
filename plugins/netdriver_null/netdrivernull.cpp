// The network driver without a network: every endpoint operation fails. The default when no
// network plug-in is configured.
#include <cerrno>

#include "system/iface/netdriver.h"
#include "system/iface/systeminterface.h"
#include "system/plugin.h"

namespace {

// {6bb44544-64ed-4419-be84-fa9767b872a9}
constexpr nxCLSID CLSID_nxNullNetDriver = {0x6bb44544, 0x64ed, 0x4419,
                                           {0xbe, 0x84, 0xfa, 0x97, 0x67, 0xb8, 0x72, 0xa9}};

class nxNullNetDriver final : public nxNetDriver {
public:
  explicit nxNullNetDriver(nxSystemInterface* system) : system(system) {
    if (system)
      system->AddRef();
  }

  nxResult QueryInterface(const nxIID& iid, void** out) override {
    static const nxInterfaceEntry map[] = {
        {&IID_nxNetDriver, NX_INTERFACE_EMBEDDED, 0},
        NX_INTERFACE_END,
    };
    return QueryInterfaceByTable(static_cast<nxNetDriver*>(this), map, iid, out);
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
  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    if (endpoint)
      *endpoint = nullptr;
    return NX_NET_FAILED;
  }
  nxResult SetListenState(nxNetEndpoint*, const nxNetListenAddress*) override {
    return NX_NET_FAILED;
  }
  nxResult Accept(nxNetEndpoint*, nxNetEndpoint** connection, nxNetAcceptAddress*) override {
    if (connection)
      *connection = nullptr;
    return NX_NET_FAILED;
  }
  nxResult Connect(nxNetEndpoint*, const nxNetConnectAddress*) override { return NX_NET_FAILED; }
  nxResult Send(nxNetEndpoint*, int, const void*) override { return NX_NET_FAILED; }
  nxResult Receive(nxNetEndpoint*, int* length, void*) override {
    if (length)
      *length = 0;
    return NX_NET_FAILED;
  }
  nxResult Disconnect(nxNetEndpoint*) override { return NX_NET_FAILED; }
  // There is no network here.
  nxResult GetLastError() override { return ENETDOWN; }

private:
  ~nxNullNetDriver() {
    if (system)
      system->Release();
  }

  nxSystemInterface* const system;
  int references = 0;
};

nxResult Create(nxSystemInterface* system, nxBase** driver) {
  nxNullNetDriver* const net = new nxNullNetDriver(system);
  net->AddRef();
  *driver = net;
  return NX_OK;
}

const nxPluginClass pluginClass = {&CLSID_nxNullNetDriver, "nubrix.network.driver.null",
                                   "Null network driver", &IID_nxNetDriverFactory, Create};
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
