// Keyboard: turns key codes into key events with modifier bits and keeps the state of the
// special keys.
#ifndef NX_SYSTEM_KEYBOARDINPUT_H
#define NX_SYSTEM_KEYBOARDINPUT_H

#include "util/success.h"

class nxEventRing;

class nxKeyboardInput {
 public:
  // The keys whose held state is kept, in the order of the state bytes.
  enum StateKey {
    kSkUp,
    kSkDown,
    kSkLeft,
    kSkRight,
    kSkPgUp,
    kSkPgDn,
    kSkEsc,
    kSkAlt,
    kSkCtrl,
    kSkShift,
    kSkHome,
    kSkEnd,
    kSkIns,
    kSkDel,
    kSkEnter,
    kSkTab,
    kSkBackspace,
    kSkCount
  };

 protected:
  nxEventRing* queue;  // not owned; null while closed
  bool keyState[kSkCount];
  bool keyDownFlag[256];

 public:
  nxKeyboardInput();
  virtual ~nxKeyboardInput();
  virtual nxSuccess Open(nxEventRing* queue);
  virtual void Close();
  virtual bool IsOpen() const;
  // Clears every state byte and down flag.
  virtual void Reset();

  // Key codes outside 1..255 and 1000..kKeyLast are dropped.
  void KeyDown(int time, int code);
  void KeyUp(int time, int code);
  void SetKeyState(int code, bool down);

  // Held state of one of the seventeen state keys; false for any other code.
  bool GetKeyState(int code) const;
  // Clears the seventeen state bytes only (the down flags stay).
  void ClearKeyStates();
  // The state byte index of a key code, or -1 when it is not a state key.
  static int StateIndex(int code);
  // The character Shift makes of a code (codes outside 32..127 are returned unchanged).
  static int ShiftedCode(int code);
  static bool IsValidKey(int code);
};

// Keyboard fed with PC scan codes (US layout) from the window.
class nxOS2KeyboardInput : public nxKeyboardInput {
 public:
  // Scan codes outside the table are dropped; so are those whose entry is 0.
  void ScanCodeEvent(int scanCode, bool down);
  // The key code of a scan code, 0 when it has none or is out of range.
  static int TranslateScanCode(int scanCode);
};

#endif
