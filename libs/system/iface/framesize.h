// The size of the frame a program draws, in pixels.
#ifndef NX_SYSTEM_IFACE_FRAMESIZE_H
#define NX_SYSTEM_IFACE_FRAMESIZE_H

struct nxFrameSize {
  int width = 0, height = 0;
};

// The frame a program gets when neither its configuration nor -mode names one; art made for no
// particular frame (the walk demo's logo) is drawn to this size and scaled from it.
constexpr nxFrameSize kDefaultFrameSize = {640, 480};

#endif
