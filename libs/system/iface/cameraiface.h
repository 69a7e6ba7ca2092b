// How the 3D driver reads the camera's projection.
#ifndef NX_SYSTEM_IFACE_CAMERAIFACE_H
#define NX_SYSTEM_IFACE_CAMERAIFACE_H

#include "system/iface/base.h"

// {99B1970D-6156-11D2-9C9A-10B74EC10203}
inline constexpr nxIID IID_nxCameraInterface = {
    0x99B1970D, 0x6156, 0x11D2, {0x9C, 0x9A, 0x10, 0xB7, 0x4E, 0xC1, 0x02, 0x03}};

// Release only counts: the camera belongs to whoever made it.
class nxCameraInterface : public nxBase {
 public:
  // 1 / field of view in pixels; returns 0.
  virtual nxResult GetInvFOV(float* invFov) = 0;
};

#endif
