#include "system/keyboardinput.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"

#include <cstring>

nxKeyboardInput::nxKeyboardInput() : Queue(nullptr) {
  std::memset(KeyState, 0, sizeof(KeyState));
  std::memset(KeyDownFlag, 0, sizeof(KeyDownFlag));
}

nxKeyboardInput::~nxKeyboardInput() {
  // Close is virtual, but during destruction only this class's version runs, which is the
  // one that exists here.
  nxKeyboardInput::Close();
}

bool nxKeyboardInput::Open(nxEventRing* queue) {
  Queue = queue;
  return IsOpen();
}

void nxKeyboardInput::Close() {}

bool nxKeyboardInput::IsOpen() const { return Queue != nullptr; }

void nxKeyboardInput::Reset() {
  std::memset(KeyState, 0, sizeof(KeyState));
  std::memset(KeyDownFlag, 0, sizeof(KeyDownFlag));
}

bool nxKeyboardInput::IsValidKey(int code) {
  return (code > 0 && code < 256) || (code >= NXKEY_UP && code <= NXKEY_LAST);
}

int nxKeyboardInput::StateIndex(int code) {
  switch (code) {
  case NXKEY_UP: return skUp;
  case NXKEY_DOWN: return skDown;
  case NXKEY_LEFT: return skLeft;
  case NXKEY_RIGHT: return skRight;
  case NXKEY_PGUP: return skPgUp;
  case NXKEY_PGDN: return skPgDn;
  case NXKEY_ESC: return skEsc;
  case NXKEY_ALT: return skAlt;
  case NXKEY_CTRL: return skCtrl;
  case NXKEY_SHIFT: return skShift;
  case NXKEY_HOME: return skHome;
  case NXKEY_END: return skEnd;
  case NXKEY_INS: return skIns;
  case NXKEY_DEL: return skDel;
  case NXKEY_ENTER: return skEnter;
  case NXKEY_TAB: return skTab;
  case NXKEY_BACKSPACE: return skBackspace;
  default: return -1;
  }
}

int nxKeyboardInput::ShiftedCode(int code) {
  if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
  // US layout: each character of the first string becomes the one below it.
  static const char plain[] = "1234567890',-./;=[\\]`";
  static const char shifted[] = "!@#$%^&*()\"<_>?:+{|}~";
  if (code >= 32 && code <= 127)
    if (const char* p = std::strchr(plain, code)) return shifted[p - plain];
  return code;
}

bool nxKeyboardInput::GetKeyState(int code) const {
  const int index = StateIndex(code);
  return index >= 0 && KeyState[index];
}

void nxKeyboardInput::ClearKeyStates() { std::memset(KeyState, 0, sizeof(KeyState)); }

void nxKeyboardInput::KeyDown(int time, int code) {
  if (!IsValidKey(code)) return;
  uint32_t shift = 0;
  if (KeyState[skShift]) shift |= NXMOD_SHIFT;
  if (KeyState[skCtrl]) shift |= NXMOD_CTRL;
  if (KeyState[skAlt]) shift |= NXMOD_ALT;
  int key = code;
  if (code < 256) {
    if (!KeyDownFlag[code]) shift |= NXMOD_FIRSTPRESS;
    KeyDownFlag[code] = true;
  }
  if (KeyState[skShift]) key = ShiftedCode(key);
  if (Queue) Queue->Put(new nxInputEvent(time, nxevKeyDown, key, static_cast<int>(shift)));
  SetKeyState(code, true);
}

void nxKeyboardInput::KeyUp(int time, int code) {
  if (!IsValidKey(code)) return;
  if (code < 256) KeyDownFlag[code] = false;
  int key = code;
  if (KeyState[skShift]) key = ShiftedCode(key);
  if (Queue) Queue->Put(new nxInputEvent(time, nxevKeyUp, key, 0));
  SetKeyState(code, false);
}

void nxKeyboardInput::SetKeyState(int code, bool down) {
  const int index = StateIndex(code);
  if (index >= 0) KeyState[index] = down;
}

// --- PC scan codes ------------------------------------------------------------------------

namespace {

// Key codes by PC scan code, US layout; 0 = ignored.
struct ScanCodeTable {
  int code[128];
  ScanCodeTable();
};

ScanCodeTable::ScanCodeTable() {
  // The character keys of the US layout, by scan code.
  static const char* const rows[] = {
      "\0\0"
      "1234567890-="
      "\b\t"
      "qwertyuiop[]"
      "\n",  // 0-28
      "\0"
      "asdfghjkl;'`"
      "\0"
      "\\zxcvbnm,./"
      "\0*\0 ",  // 29-57
  };
  std::memset(code, 0, sizeof(code));
  for (int i = 2; i <= 28; i++) code[i] = static_cast<unsigned char>(rows[0][i]);
  for (int i = 29; i <= 57; i++) code[i] = static_cast<unsigned char>(rows[1][i - 29]);

  code[1] = NXKEY_ESC;
  code[29] = NXKEY_CTRL;
  code[42] = NXKEY_SHIFT;
  code[54] = NXKEY_SHIFT;
  code[56] = NXKEY_ALT;
  for (int i = 0; i < 10; i++) code[59 + i] = NXKEY_F1 + i;
  static const int keypad[] = {NXKEY_HOME,   NXKEY_UP,    NXKEY_PGUP, '-',       NXKEY_LEFT,
                               NXKEY_CENTER, NXKEY_RIGHT, '+',        NXKEY_END, NXKEY_DOWN,
                               NXKEY_PGDN,   NXKEY_INS,   NXKEY_DEL};  // 71-83
  for (int i = 0; i < 13; i++) code[71 + i] = keypad[i];
  code[87] = NXKEY_F11;
  code[88] = NXKEY_F12;
  code[90] = NXKEY_ENTER;
  code[91] = NXKEY_CTRL;
  code[94] = NXKEY_ALT;
  static const int extended[] = {NXKEY_HOME,  NXKEY_UP,  NXKEY_PGUP, NXKEY_LEFT,
                                 NXKEY_RIGHT, NXKEY_END, NXKEY_DOWN, NXKEY_PGDN,
                                 NXKEY_INS,   NXKEY_DEL};  // 96-105
  for (int i = 0; i < 10; i++) code[96 + i] = extended[i];
}

}  // namespace

int nxOS2KeyboardInput::TranslateScanCode(int scanCode) {
  static const ScanCodeTable table;
  if (scanCode < 0 || scanCode >= 128) return 0;
  return table.code[scanCode];
}

void nxOS2KeyboardInput::ScanCodeEvent(int scanCode, bool down) {
  if (!IsOpen()) return;
  const int code = TranslateScanCode(scanCode);
  if (code == 0) return;
  if (down) KeyDown(SystemGetTime(), code);
  else KeyUp(SystemGetTime(), code);
}
