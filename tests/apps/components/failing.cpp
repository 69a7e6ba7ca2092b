// A component library whose registration entries fail.
#include "system/iface/base.h"

extern "C" __attribute__((visibility("default"))) nxResult DllRegisterServer() { return kEFail; }
extern "C" __attribute__((visibility("default"))) nxResult DllUnregisterServer() { return kEFail; }
