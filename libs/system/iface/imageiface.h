// Image interface: how drivers read an RGBA image and ask it for reduced copies.
// Plug-ins compile against this folder alone.
#ifndef NX_SYSTEM_IFACE_IMAGEIFACE_H
#define NX_SYSTEM_IFACE_IMAGEIFACE_H

#include <cstdint>

#include "system/iface/base.h"

// One pixel: bytes red, green, blue, alpha in memory. Rows are width pixels, row 0 first.
struct nxRGBPixel {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha;
};
static_assert(sizeof(nxRGBPixel) == 4, "pixels are four bytes");

// Filter kernels: weights in row order (top row first, each row left to right), then the divisor.
struct nxFilter3x3 {
  int32_t weight[9];
  int32_t divisor;
};

struct nxFilter5x5 {
  int32_t weight[25];
  int32_t divisor;
};

// {A8D336AD-D7AE-11D2-9C10-00C04F8372FF}
inline constexpr nxIID IID_nxImageInterface = {
    0xA8D336AD, 0xD7AE, 0x11D2, {0x9C, 0x10, 0x00, 0xC0, 0x4F, 0x83, 0x72, 0xFF}};

// Every operation after the nxBase three returns 0 and gives its value through the out argument.
class nxImageInterface : public nxBase {
 public:
  virtual nxResult GetImageData(nxRGBPixel** out) = 0;
  virtual nxResult GetWidth(int* out) = 0;
  virtual nxResult GetHeight(int* out) = 0;
  // width * height, in pixels.
  virtual nxResult GetSize(int* out) = 0;
  // A new image reduced by 2 (step 1), 8 (step 3) or 4 (other steps), filtered when filters
  // are given; *out receives its interface with one reference taken.
  virtual nxResult MipMap(int step, const nxFilter3x3* filter1, const nxFilter5x5* filter2,
                          nxImageInterface** out) = 0;
  // A new image reduced by 2 (step 1), 4 (step 2) or 8 (other steps) by point sampling;
  // *out receives its interface with one reference taken.
  virtual nxResult PointSampledMipMap(int step, nxImageInterface** out) = 0;
};

#endif
