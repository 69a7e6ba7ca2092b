// Input event record and the key codes the keyboard produces.
#ifndef NX_SYSTEM_INPUTEVENT_H
#define NX_SYSTEM_INPUTEVENT_H

#include <cstdint>

// Event types.
enum nxEventType {
  kEvKeyDown = 1,
  kEvKeyUp = 2,
  kEvMouseMove = 3,
  kEvButtonDown = 4,
  kEvButtonUp = 5,
  kEvDoubleClick = 6,
  kEvCommand = 7,
  kEvBroadcast = 8
};

// Key codes: ASCII for character keys, 1000 and up for the keys without a character.
enum nxKeyCode {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 10,
  kKeyEsc = 27,
  kKeyUp = 1000,
  kKeyDown = 1001,
  kKeyLeft = 1002,
  kKeyRight = 1003,
  kKeyPgup = 1004,
  kKeyPgdn = 1005,
  kKeyHome = 1006,
  kKeyEnd = 1007,
  kKeyIns = 1008,
  kKeyDel = 1009,
  kKeyCtrl = 1010,
  kKeyAlt = 1011,
  kKeyShift = 1012,
  kKeyF1 = 1013,
  kKeyF2 = 1014,
  kKeyF3 = 1015,
  kKeyF4 = 1016,
  kKeyF5 = 1017,
  kKeyF6 = 1018,
  kKeyF7 = 1019,
  kKeyF8 = 1020,
  kKeyF9 = 1021,
  kKeyF10 = 1022,
  kKeyF11 = 1023,
  kKeyF12 = 1024,
  kKeyCenter = 1025,
  // Highest key code that exists; anything above it is refused.
  kKeyLast = kKeyCenter
};

// Modifier bits of key and mouse events.
const int kModShift = 1;
const int kModCtrl = 2;
const int kModAlt = 4;
// On a key-down event of a code below 256: the key was up before (not an auto-repeat).
const uint32_t kModFirstpress = 0x80000000u;

// kBroadcast code posted by the system driver when the focus changes (info 1 gained, 0 lost).
const int kBcFocuschanged = 5;

class nxInputEvent {
 public:
  int Type;
  int time;  // ms, from SystemGetTime
  // Which name applies depends on the type: key events, mouse events, command/broadcast.
  union {
    int key;
    int x;
    int code;
  };
  // Info is pointer-wide: commands between components carry component pointers in it.
  union {
    int shift;
    int y;
    intptr_t info;
  };
  int button;      // mouse events: 1..9, 0 for a move
  int mouseShift;  // mouse events: modifier bits

  nxInputEvent() : Type(0), time(0), key(0), info(0), button(0), mouseShift(0) {}
  // Key, command and broadcast form: (time, type, key or code, modifier bits or info).
  nxInputEvent(int eventTime, int type, int eventCode, intptr_t eventInfo)
      : Type(type), time(eventTime), code(eventCode), info(eventInfo), button(0), mouseShift(0) {}
  // kMouse form.
  nxInputEvent(int eventTime, int type, int px, int py, int mouseButton, int modifiers)
      : Type(type), time(eventTime), x(px), info(0), button(mouseButton), mouseShift(modifiers) {
    y = py;
  }
  virtual ~nxInputEvent() {}
};

#endif
