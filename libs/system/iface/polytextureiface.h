// How the 3D driver reads the texture-space rectangle a lightmapped polygon covers at one mipmap
// level, with its lightmap and the dirty cells of its lit texture.
#ifndef NX_SYSTEM_IFACE_POLYTEXTUREIFACE_H
#define NX_SYSTEM_IFACE_POLYTEXTUREIFACE_H

#include "system/iface/base.h"

class nxDriverTexture;
class nxLightmapInterface;
class nxPolygonInterface;

// {99B19715-6156-11D2-9C9A-10B74EC10203}
inline constexpr nxIID IID_nxPolygonTextureInterface = {
    0x99B19715, 0x6156, 0x11D2, {0x9C, 0x9A, 0x10, 0xB7, 0x4E, 0xC1, 0x02, 0x03}};

// Every operation after the nxBase three returns 0 and gives its value through the out argument.
// Sizes are in texels of this mipmap level.
class nxPolygonTextureInterface : public nxBase {
 public:
  // Null when the polygon has no texture.
  virtual nxResult GetDriverTexture(nxDriverTexture** texture) = 0;
  // Texture-space minimum u times the texture width, minimum v times its height.
  virtual nxResult GetTexelOffsetU(float* offset) = 0;
  virtual nxResult GetTexelOffsetV(float* offset) = 0;
  // Exact width rounded up to a power of two.
  virtual nxResult GetWidth(int* width) = 0;
  virtual nxResult GetHeight(int* height) = 0;
  virtual nxResult GetMipmapLevel(int* level) = 0;
  // log2 of GetWidth.
  virtual nxResult GetWidthShift(int* shift) = 0;
  // (height + 6) * width.
  virtual nxResult GetSize(int* size) = 0;
  virtual nxResult GetDriverData(void** data) = 0;
  virtual nxResult SetDriverData(void* data) = 0;
  // The same value as GetSize.
  virtual nxResult GetSize2(int* size) = 0;
  // Texels per lightmap cell, and its log2.
  virtual nxResult GetLightmapCellSize(int* size) = 0;
  virtual nxResult GetLightmapCellShift(int* shift) = 0;
  virtual nxResult GetTexelMinU(int* u) = 0;
  virtual nxResult GetTexelMinV(int* v) = 0;
  // In texture coordinates (1 is one repetition of the texture).
  virtual nxResult GetTextureBox(float* minU, float* minV, float* maxU, float* maxV) = 0;
  virtual nxResult GetExactWidth(int* width) = 0;
  // With a reference added.
  virtual nxResult GetPolygon(nxPolygonInterface** polygon) = 0;
  // *changed: the lightmap's lit planes were recomputed.
  virtual nxResult RecalculateDynamicLights(bool* changed) = 0;
  virtual nxResult CreateDirtyMatrix() = 0;
  virtual nxResult MarkAllDirty() = 0;
  // *wasDirty: the sub-texture cell needed an upload; it is clean afterwards.
  virtual nxResult TestAndCleanCell(int column, int row, bool* wasDirty) = 0;
  // With a reference added; null without lightmap.
  virtual nxResult GetLightmap(nxLightmapInterface** lightmap) = 0;
  virtual nxResult GetDirtyCount(int* count) = 0;
  // Texels per side of a sub-texture cell of the dirty matrix.
  virtual nxResult GetDirtyCellSize(int* size) = 0;
  virtual nxResult GetDirtyTracking(bool* tracking) = 0;
};

#endif
