// The network driver without a network: every endpoint operation fails. The default when no
// network plug-in is configured.
#include <cerrno>

#include "system/iface/netdriver.h"
#include "system/pluginkit/plugin.h"

namespace {

// {6bb44544-64ed-4419-be84-fa9767b872a9}
constexpr nxCLSID CLSID_nxNullNetDriver = {
    0x6bb44544, 0x64ed, 0x4419, {0xbe, 0x84, 0xfa, 0x97, 0x67, 0xb8, 0x72, 0xa9}};

// Opening and closing succeed, while each operation on an endpoint returns kNetFailed. Out
// parameters are cleared first, so a caller that ignores the result finds a null endpoint or a
// zero length instead of leftover data.
class nxNullNetDriver final : public nxPluginDriver<nxNetDriver, IID_nxNetDriver> {
 public:
  using nxPluginDriver::nxPluginDriver;

  nxResult Open() override { return kOk; }
  nxResult Close() override { return kOk; }
  nxResult Spawn(nxNetEndpoint** endpoint, int) override {
    if (endpoint) *endpoint = nullptr;
    return kNetFailed;
  }
  nxResult SetListenState(nxNetEndpoint*, const nxNetListenAddress*) override { return kNetFailed; }
  nxResult Accept(nxNetEndpoint*, nxNetEndpoint** connection, nxNetAcceptAddress*) override {
    if (connection) *connection = nullptr;
    return kNetFailed;
  }
  nxResult Connect(nxNetEndpoint*, const nxNetConnectAddress*) override { return kNetFailed; }
  nxResult Send(nxNetEndpoint*, int, const void*) override { return kNetFailed; }
  nxResult Receive(nxNetEndpoint*, int* length, void*) override {
    // In the socket driver length arrives as the room in the buffer; left unchanged here, it would
    // read as that many received bytes.
    if (length) *length = 0;
    return kNetFailed;
  }
  // Spawn and Accept hand out no endpoint, so there is nothing to release.
  nxResult Disconnect(nxNetEndpoint*) override { return kNetFailed; }
  // There is no network here.
  nxResult GetLastError() override { return ENETDOWN; }
};

// Defined before factory, which is built from it: globals in one file are initialised in the order
// they are defined.
const nxPluginClass kPluginClass = {&CLSID_nxNullNetDriver, "nubrix.network.driver.null",
                                    "Null network driver", &IID_nxNetDriverFactory,
                                    nxCreatePluginDriver<nxNullNetDriver>};
nxPluginClassFactory factory(kPluginClass);

}  // namespace

NX_PLUGIN_ENTRY_POINTS(factory)
