// The driver's handle of a registered texture.
#ifndef NX_SYSTEM_IFACE_DRIVERTEXTURE_H
#define NX_SYSTEM_IFACE_DRIVERTEXTURE_H

#include "system/iface/base.h"

class nxDriverTexture : public nxBase {
 public:
  // The colour (0..255 each) drawn as see-through.
  virtual nxResult SetTransparent(int red, int green, int blue) = 0;
  // Whether the texture has a transparent colour.
  virtual nxResult GetTransparent(bool* transparent) = 0;
  // Mean colour of the texture, components 0..1.
  virtual nxResult GetMeanColor(float* red, float* green, float* blue) = 0;
};

#endif
