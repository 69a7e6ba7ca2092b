// The class the plug-in registers under.
#ifndef NX_SOFT3D_CLASSID_H
#define NX_SOFT3D_CLASSID_H

#include "system/iface/guid.h"

// {b5f3c7a0-2e61-4d1b-9a47-6c2e8d0f5a13}; file-local, as every id, so the library can unload.
constexpr nxCLSID CLSID_nxSoftDriver = {
    0xB5F3C7A0, 0x2E61, 0x4D1B, {0x9A, 0x47, 0x6C, 0x2E, 0x8D, 0x0F, 0x5A, 0x13}};
constexpr const char* kSoftDriverClassName = "nubrix.graphics3d.software";
constexpr const char* kSoftDriverDescription = "Software 3D rasterizer with its 2D driver";

#endif
