// How the 3D driver reads a polygon's lightmap.
#ifndef NX_SYSTEM_IFACE_LIGHTMAPIFACE_H
#define NX_SYSTEM_IFACE_LIGHTMAPIFACE_H

#include <cstdint>

#include "system/iface/base.h"

// {46197002-53F9-11D2-9C9A-00EA4EC10070}
inline constexpr nxIID IID_nxLightmapInterface = {
    0x46197002, 0x53F9, 0x11D2, {0x9C, 0x9A, 0x00, 0xEA, 0x4E, 0xC1, 0x00, 0x70}};

// Every operation after the nxBase three returns 0. Cells are bytes, width cells a row; 128 is a
// light's full colour.
class nxLightmapInterface : public nxBase {
 public:
  // Channel 0, 1, 2: the red, green, blue plane as lit now; other channels leave *plane alone.
  virtual nxResult GetMap(int channel, uint8_t** plane) = 0;
  // Width and height of the planes in cells, possibly enlarged to powers of two.
  virtual nxResult GetWidth(int* width) = 0;
  virtual nxResult GetHeight(int* height) = 0;
  // Width and height of the lit area in cells.
  virtual nxResult GetRealWidth(int* width) = 0;
  virtual nxResult GetRealHeight(int* height) = 0;
  // The driver's own mark that it holds the map in its cache.
  virtual nxResult GetInCache(bool* inCache) = 0;
  virtual nxResult GetDriverData(void** data) = 0;
  virtual nxResult SetInCache(bool inCache) = 0;
  virtual nxResult SetDriverData(void* data) = 0;
};

#endif
