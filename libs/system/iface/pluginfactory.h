// The class factory a component library hands out, and the plug-in factory that makes drivers.
#ifndef NX_SYSTEM_IFACE_PLUGINFACTORY_H
#define NX_SYSTEM_IFACE_PLUGINFACTORY_H

#include "system/iface/base.h"

class nxSystemInterface;

class nxClassFactory : public nxBase {
 public:
  virtual nxResult CreateInstance(nxBase* outer, const nxIID& iid, void** out) = 0;
  virtual nxResult LockServer(bool lock) = 0;
};

// Asked for under the kind's factory id (IID_nxGraphicsFactory, IID_nxSoundRenderFactory,
// IID_nxNetDriverFactory, IID_nxNetManagerFactory).
class nxPluginFactory : public nxClassFactory {
 public:
  // Makes the driver for the system; out receives its iid interface with one reference.
  virtual nxResult CreateDriver(const nxIID& iid, nxSystemInterface* system, void** out) = 0;
};

// Entry points a component library exports with C linkage.
extern "C" {
typedef nxResult (*nxDllGetClassObjectFunc)(const nxCLSID& clsid, const nxIID& iid, void** out);
typedef nxResult (*nxDllRegisterServerFunc)();
typedef nxResult (*nxDllUnregisterServerFunc)();
}

#endif
