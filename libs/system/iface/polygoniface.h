// How drivers reach an engine polygon and the polygon set that owns it.
#ifndef NX_SYSTEM_IFACE_POLYGONIFACE_H
#define NX_SYSTEM_IFACE_POLYGONIFACE_H

#include "system/iface/base.h"

class nxVec3;
class nxLightmapInterface;
class nxPolygonTextureInterface;

// {99B1970B-6156-11D2-9C9A-10B74EC10203}
inline constexpr nxIID IID_nxPolygonSetInterface = {
    0x99B1970B, 0x6156, 0x11D2, {0x9C, 0x9A, 0x10, 0xB7, 0x4E, 0xC1, 0x02, 0x03}};
// {99B1970A-6156-11D2-9C9A-10B74EC10203}
inline constexpr nxIID IID_nxPolygonInterface = {
    0x99B1970A, 0x6156, 0x11D2, {0x9C, 0x9A, 0x10, 0xB7, 0x4E, 0xC1, 0x02, 0x03}};

// A sector or thing. Release only counts: the engine owns the object.
class nxPolygonSetInterface : public nxBase {
 public:
  // The set's name (null when it has none); returns 0.
  virtual nxResult GetName(const char** name) = 0;
};

// A polygon. Release only counts: the engine owns the object. Every operation returns 0 but
// IsMipmapOff.
class nxPolygonInterface : public nxBase {
 public:
  virtual nxResult GetName(const char** name) = 0;
  // With a reference added.
  virtual nxResult GetParent(nxPolygonSetInterface** parent) = 0;
  // Vertex i of the polygon in camera space.
  virtual nxResult GetCameraVertex(int i, nxVec3* vertex) = 0;
  // Mipmap level 0 to 3, with a reference added; null when the polygon is not lightmapped.
  virtual nxResult GetPolyTexture(int level, nxPolygonTextureInterface** texture) = 0;
  // 1 when the polygon is drawn without mipmapping, else 0.
  virtual nxResult IsMipmapOff() = 0;
  // The portal's alpha, 0 without portal.
  virtual nxResult GetAlpha(int* alpha) = 0;
  // The level-0 lightmap with a reference added, or null.
  virtual nxResult GetLightmap(nxLightmapInterface** lightmap) = 0;
};

#endif
