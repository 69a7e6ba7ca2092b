// The network manager plug-in.
#ifndef NX_SYSTEM_IFACE_NETMANAGER_H
#define NX_SYSTEM_IFACE_NETMANAGER_H

#include "system/iface/base.h"

// {94454768-9F1A-11D2-811C-00606723088E}
constexpr nxIID IID_nxNetManager = {
    0x94454768, 0x9F1A, 0x11D2, {0x81, 0x1C, 0x00, 0x60, 0x67, 0x23, 0x08, 0x8E}};
// The network manager plug-in's factory (an nxPluginFactory): {94454769-9F1A-11D2-811C-00606723088E}
constexpr nxIID IID_nxNetManagerFactory = {
    0x94454769, 0x9F1A, 0x11D2, {0x81, 0x1C, 0x00, 0x60, 0x67, 0x23, 0x08, 0x8E}};

class nxNetManager : public nxBase {
 public:
  virtual nxResult Open() = 0;
  virtual nxResult Close() = 0;
};

#endif
