// Offered by a 2D driver whose window system can put the program to sleep until its window has
// something to say: an idle windowing program waits there instead of polling.
#ifndef NX_SYSTEM_IFACE_EVENTWAIT_H
#define NX_SYSTEM_IFACE_EVENTWAIT_H

#include "system/iface/base.h"

// {65CC146A-62F5-4783-B755-4004E4043E7C}
constexpr nxIID IID_nxDriverEventWait = {
    0x65CC146A, 0x62F5, 0x4783, {0xB7, 0x55, 0x40, 0x04, 0xE4, 0x04, 0x3E, 0x7C}};

class nxDriverEventWait : public nxBase {
 public:
  // Sleeps until the window reports an event or ms milliseconds have passed, then delivers
  // every pending event through the window callback, as drawing would. kOk when it waited;
  // kEFail at once when there is no window to wait on (off-screen drawing): the caller then
  // keeps its own pace.
  virtual nxResult WaitForEvents(int ms) = 0;
};

#endif
