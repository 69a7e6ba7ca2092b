// The plug-in's entry point and its class factory.
#include "driver3d.h"
#include "system/iface/pluginfactory.h"

namespace {

// One factory for the whole library; it is never deleted.
class nxSoftFactory : public nxPluginFactory {
public:
  nxResult QueryInterface(const nxIID& iid, void** out) override {
    if (!out) return NX_E_FAIL;
    *out = nullptr;
    if (iid != IID_nxBase && iid != IID_nxClassFactory && iid != IID_nxGraphicsFactory)
      return NX_E_NOINTERFACE;
    AddRef();
    *out = static_cast<nxPluginFactory*>(this);
    return NX_OK;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override { return refs_ > 0 ? --refs_ : 0; }

  // A driver made this way has no system: no configuration, messages or window events.
  nxResult CreateInstance(nxBase* outer, const nxIID& iid, void** out) override {
    if (outer) {
      if (out) *out = nullptr;
      return NX_E_FAIL;
    }
    return CreateDriver(iid, nullptr, out);
  }
  nxResult LockServer(bool) override { return NX_OK; }

  nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) override {
    if (!out) return NX_E_FAIL;
    *out = nullptr;
    nxSoftDriver3D* driver = new nxSoftDriver3D(system);
    // The query takes the first reference; without one the driver goes at once.
    driver->AddRef();
    const nxResult result = driver->QueryInterface(iid, out);
    driver->Release();
    return result;
  }

private:
  uint32_t refs_ = 0;
};

nxSoftFactory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) nxResult DllGetClassObject(const nxCLSID& clsid,
                                                                             const nxIID& iid,
                                                                             void** out) {
  if (!out) return NX_E_FAIL;
  *out = nullptr;
  if (clsid != CLSID_nxSoftDriver) return NX_E_CLASSNOTREG;
  return factory.QueryInterface(iid, out);
}
