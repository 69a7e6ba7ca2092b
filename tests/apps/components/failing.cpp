// A component library whose registration entries fail.
#include "system/iface/base.h"

extern "C" __attribute__((visibility("default"))) nxResult DllRegisterServer() { return NX_E_FAIL; }
extern "C" __attribute__((visibility("default"))) nxResult DllUnregisterServer() {
  return NX_E_FAIL;
}
