// kMouse: turns positions and button changes into move, button and double-click events.
#ifndef NX_SYSTEM_MOUSEINPUT_H
#define NX_SYSTEM_MOUSEINPUT_H

#include "util/success.h"

class nxEventRing;
class nxSystemInterface;

// Double-click limits, read by nxMouseInput::Open from section MouseDriver.
extern int mouseDoubleClickTime;  // ms
extern int mouseDoubleClickDist;  // pixels, per axis

class nxMouseInput {
 public:
  // Buttons 1..kMaxButton exist; 0 stands for a move.
  static const int kMaxButton = 9;

 protected:
  nxEventRing* queue;  // not owned
  int lastPressTime;
  int lastPressButton;  // -1: none
  int lastPressX, lastPressY;
  int lastX, lastY;
  bool pressed[kMaxButton + 1];

 public:
  nxMouseInput();
  virtual ~nxMouseInput();
  virtual nxSuccess Open(nxSystemInterface* system, nxEventRing* queue);
  virtual void Close();
  virtual bool IsOpen() const;
  // Releases every held button (with a button-up event when a queue is set).
  virtual void Reset();

  void Move(int time, int x, int y);
  // Buttons outside 1..kMaxButton are dropped.
  void ButtonDown(int time, int button, int x, int y, bool shift, bool alt, bool control);
  void ButtonUp(int time, int button, int x, int y);
  int GetLastX() const { return lastX; }
  int GetLastY() const { return lastY; }
  bool IsPressed(int button) const {
    return button >= 0 && button <= kMaxButton && pressed[button];
  }
};

class nxOS2MouseInput : public nxMouseInput {};

#endif
