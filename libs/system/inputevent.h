// Input event record and the key codes the keyboard produces.
#ifndef NX_SYSTEM_INPUTEVENT_H
#define NX_SYSTEM_INPUTEVENT_H

#include <cstdint>

// Event types.
enum nxEventType {
  nxevKeyDown = 1,
  nxevKeyUp = 2,
  nxevMouseMove = 3,
  nxevButtonDown = 4,
  nxevButtonUp = 5,
  nxevDoubleClick = 6,
  nxevCommand = 7,
  nxevBroadcast = 8
};

// Key codes: ASCII for character keys, 1000 and up for the keys without a character.
enum nxKeyCode {
  NXKEY_BACKSPACE = 8,
  NXKEY_TAB = 9,
  NXKEY_ENTER = 10,
  NXKEY_ESC = 27,
  NXKEY_UP = 1000,
  NXKEY_DOWN = 1001,
  NXKEY_LEFT = 1002,
  NXKEY_RIGHT = 1003,
  NXKEY_PGUP = 1004,
  NXKEY_PGDN = 1005,
  NXKEY_HOME = 1006,
  NXKEY_END = 1007,
  NXKEY_INS = 1008,
  NXKEY_DEL = 1009,
  NXKEY_CTRL = 1010,
  NXKEY_ALT = 1011,
  NXKEY_SHIFT = 1012,
  NXKEY_F1 = 1013,
  NXKEY_F2 = 1014,
  NXKEY_F3 = 1015,
  NXKEY_F4 = 1016,
  NXKEY_F5 = 1017,
  NXKEY_F6 = 1018,
  NXKEY_F7 = 1019,
  NXKEY_F8 = 1020,
  NXKEY_F9 = 1021,
  NXKEY_F10 = 1022,
  NXKEY_F11 = 1023,
  NXKEY_F12 = 1024,
  NXKEY_CENTER = 1025,
  // Highest key code that exists; anything above it is refused.
  NXKEY_LAST = NXKEY_CENTER
};

// Modifier bits of key and mouse events.
const int NXMOD_SHIFT = 1;
const int NXMOD_CTRL = 2;
const int NXMOD_ALT = 4;
// On a key-down event of a code below 256: the key was up before (not an auto-repeat).
const uint32_t NXMOD_FIRSTPRESS = 0x80000000u;

// Broadcast code posted by the system driver when the focus changes (info 1 gained, 0 lost).
const int NXBC_FOCUSCHANGED = 5;

class nxInputEvent {
 public:
  int Type;
  int Time;  // ms, from SystemGetTime
  // Which name applies depends on the type: key events, mouse events, command/broadcast.
  union {
    int Key;
    int X;
    int Code;
  };
  // Info is pointer-wide: commands between components carry component pointers in it.
  union {
    int Shift;
    int Y;
    intptr_t Info;
  };
  int Button;      // mouse events: 1..9, 0 for a move
  int MouseShift;  // mouse events: modifier bits

  nxInputEvent() : Type(0), Time(0), Key(0), Info(0), Button(0), MouseShift(0) {}
  // Key, command and broadcast form: (time, type, key or code, modifier bits or info).
  nxInputEvent(int time, int type, int code, intptr_t info)
      : Type(type), Time(time), Code(code), Info(info), Button(0), MouseShift(0) {}
  // Mouse form.
  nxInputEvent(int time, int type, int x, int y, int button, int shift)
      : Type(type), Time(time), X(x), Info(0), Button(button), MouseShift(shift) {
    Y = y;
  }
  virtual ~nxInputEvent() {}
};

#endif
