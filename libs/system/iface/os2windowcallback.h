// How the 2D driver reports window, keyboard, mouse, focus and shutdown events to the system.
#ifndef NX_SYSTEM_IFACE_OS2WINDOWCALLBACK_H
#define NX_SYSTEM_IFACE_OS2WINDOWCALLBACK_H

#include "system/iface/base.h"

// {D7DD2BA0-8511-11D2-8A95-B92FCA0D7938}
constexpr nxIID IID_nxOS2WindowCallback = {
    0xD7DD2BA0, 0x8511, 0x11D2, {0x8A, 0x95, 0xB9, 0x2F, 0xCA, 0x0D, 0x79, 0x38}};

// Window x or y value that asks for a centred window; width or height -1 is the driver's default.
const int kWindowCentered = static_cast<int>(0x80000000u);

class nxOS2WindowCallback : public nxBase {
 public:
  virtual nxResult GetWindowSettings(int* x, int* y, int* width, int* height,
                                     bool* systemMouseCursor) = 0;
  // A PC scan code.
  virtual nxResult KeyEvent(uint8_t scanCode, bool down) = 0;
  // Button 0 is a move; modifier bits: 1 shift, 2 control, 4 alt.
  virtual nxResult MouseEvent(int button, bool down, int x, int y, int modifiers) = 0;
  virtual nxResult FocusEvent(bool gained) = 0;
  virtual nxResult Shutdown() = 0;
};

#endif
