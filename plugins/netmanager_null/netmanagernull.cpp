// The network manager that manages nothing: the default when no network plug-in is configured.
#include "system/iface/netmanager.h"
#include "system/pluginkit/plugin.h"

namespace {

// {ca99ff9d-9a0a-4a63-88c8-9016618e5989}
constexpr nxCLSID CLSID_nxNullNetManager = {
    0xca99ff9d, 0x9a0a, 0x4a63, {0x88, 0xc8, 0x90, 0x16, 0x61, 0x8e, 0x59, 0x89}};

// Adds no state or behaviour to the plug-in base: both calls succeed at once, so they may come in
// any order and be repeated.
class nxNullNetManager final : public nxPluginDriver<nxNetManager, IID_nxNetManager> {
 public:
  using nxPluginDriver::nxPluginDriver;

  nxResult Open() override { return kOk; }
  nxResult Close() override { return kOk; }
};

// Pairs the class id and name with the function that creates the driver; it stands before factory,
// which takes it as its argument.
const nxPluginClass kPluginClass = {&CLSID_nxNullNetManager, "nubrix.network.manager.null",
                                    "Null network manager", &IID_nxNetManagerFactory,
                                    nxCreatePluginDriver<nxNullNetManager>};
nxPluginClassFactory factory(kPluginClass);

}  // namespace

NX_PLUGIN_ENTRY_POINTS(factory)
