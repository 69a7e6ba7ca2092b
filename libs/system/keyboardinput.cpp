/*
 * Turns key presses and releases into queued input events, tracking which keys are held so that
 * each press can carry modifier bits and Shift can change its character. Scan codes enter through
 * ScanCodeEvent, which maps them by a fixed table and passes the resulting code to KeyDown or
 * KeyUp. Those two build the event from the held state as it was before the key, queue it, and
 * only then record the change. Held state is always kept under the unshifted code.
 */
#include "system/keyboardinput.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"

#include <cstring>

nxKeyboardInput::nxKeyboardInput() : queue(nullptr) {
  std::memset(keyState, 0, sizeof(keyState));
  std::memset(keyDownFlag, 0, sizeof(keyDownFlag));
}

nxKeyboardInput::~nxKeyboardInput() {
  // Close is virtual, but during destruction only this class's version runs, which is the
  // one that exists here.
  nxKeyboardInput::Close();
}

nxSuccess nxKeyboardInput::Open(nxEventRing* ring) {
  queue = ring;
  // A null ring leaves the keyboard closed, and the return value reports that.
  return IsOpen();
}

void nxKeyboardInput::Close() {}

bool nxKeyboardInput::IsOpen() const { return queue != nullptr; }

void nxKeyboardInput::Reset() {
  std::memset(keyState, 0, sizeof(keyState));
  std::memset(keyDownFlag, 0, sizeof(keyDownFlag));
}

bool nxKeyboardInput::IsValidKey(int code) {
  // The bounds also protect the callers: a valid code below 256 is a safe index into keyDownFlag.
  return (code > 0 && code < 256) || (code >= kKeyUp && code <= kKeyLast);
}

int nxKeyboardInput::StateIndex(int code) {
  switch (code) {
  case kKeyUp: return kSkUp;
  case kKeyDown: return kSkDown;
  case kKeyLeft: return kSkLeft;
  case kKeyRight: return kSkRight;
  case kKeyPgup: return kSkPgUp;
  case kKeyPgdn: return kSkPgDn;
  case kKeyEsc: return kSkEsc;
  case kKeyAlt: return kSkAlt;
  case kKeyCtrl: return kSkCtrl;
  case kKeyShift: return kSkShift;
  case kKeyHome: return kSkHome;
  case kKeyEnd: return kSkEnd;
  case kKeyIns: return kSkIns;
  case kKeyDel: return kSkDel;
  case kKeyEnter: return kSkEnter;
  case kKeyTab: return kSkTab;
  case kKeyBackspace: return kSkBackspace;
  default: return -1;
  }
}

int nxKeyboardInput::ShiftedCode(int code) {
  if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
  // US layout: each character of the first string becomes the one below it.
  static const char plain[] = "1234567890',-./;=[\\]`";
  static const char shifted[] = "!@#$%^&*()\"<_>?:+{|}~";
  // The range test comes first because strchr also matches the terminating zero and narrows its
  // argument to a char. For example ';' is at index 15 of plain and gives ':' at index 15 of
  // shifted.
  if (code >= 32 && code <= 127)
    if (const char* p = std::strchr(plain, code)) return shifted[p - plain];
  return code;
}

bool nxKeyboardInput::GetKeyState(int code) const {
  const int index = StateIndex(code);
  return index >= 0 && keyState[index];
}

// Since the down flags stay, a key still held does not count as a first press when it repeats.
void nxKeyboardInput::ClearKeyStates() { std::memset(keyState, 0, sizeof(keyState)); }

// With Shift held, a first 'a' queues 'A' with kModShift and kModFirstpress; its auto-repeat
// queues 'A' with kModShift alone.
void nxKeyboardInput::KeyDown(int time, int code) {
  if (!IsValidKey(code)) return;
  uint32_t shift = 0;
  if (keyState[kSkShift]) shift |= kModShift;
  if (keyState[kSkCtrl]) shift |= kModCtrl;
  if (keyState[kSkAlt]) shift |= kModAlt;
  int key = code;
  if (code < 256) {
    if (!keyDownFlag[code]) shift |= kModFirstpress;
    keyDownFlag[code] = true;
  }
  if (keyState[kSkShift]) key = ShiftedCode(key);
  if (queue) queue->Put(new nxInputEvent(time, kEvKeyDown, key, static_cast<int>(shift)));
  // Recorded after the event is built, so the first press of Shift does not carry kModShift
  // itself. This happens even without a queue.
  SetKeyState(code, true);
}

void nxKeyboardInput::KeyUp(int time, int code) {
  if (!IsValidKey(code)) return;
  if (code < 256) keyDownFlag[code] = false;
  int key = code;
  if (keyState[kSkShift]) key = ShiftedCode(key);
  if (queue) queue->Put(new nxInputEvent(time, kEvKeyUp, key, 0));
  SetKeyState(code, false);
}

void nxKeyboardInput::SetKeyState(int code, bool down) {
  const int index = StateIndex(code);
  if (index >= 0) keyState[index] = down;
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
  // The second row starts at scan code 29, so code 30 reads index 1, which is 'a'. The zeros in
  // the rows hold places for keys assigned below.
  for (int i = 29; i <= 57; i++) code[i] = static_cast<unsigned char>(rows[1][i - 29]);

  code[1] = kKeyEsc;
  code[29] = kKeyCtrl;
  code[42] = kKeyShift;
  // Both Shift keys give one key code and so share one state byte.
  code[54] = kKeyShift;
  code[56] = kKeyAlt;
  for (int i = 0; i < 10; i++) code[59 + i] = kKeyF1 + i;
  static const int keypad[] = {kKeyHome,   kKeyUp,    kKeyPgup, '-',     kKeyLeft,
                               kKeyCenter, kKeyRight, '+',      kKeyEnd, kKeyDown,
                               kKeyPgdn,   kKeyIns,   kKeyDel};  // 71-83
  for (int i = 0; i < 13; i++) code[71 + i] = keypad[i];
  code[87] = kKeyF11;
  code[88] = kKeyF12;
  code[90] = kKeyEnter;
  code[91] = kKeyCtrl;
  code[94] = kKeyAlt;
  static const int extended[] = {kKeyHome, kKeyUp,   kKeyPgup, kKeyLeft, kKeyRight,
                                 kKeyEnd,  kKeyDown, kKeyPgdn, kKeyIns,  kKeyDel};  // 96-105
  for (int i = 0; i < 10; i++) code[96 + i] = extended[i];
}

}  // namespace

int nxOS2KeyboardInput::TranslateScanCode(int scanCode) {
  // Built once, on the first call, and only read afterwards.
  static const ScanCodeTable table;
  if (scanCode < 0 || scanCode >= 128) return 0;
  return table.code[scanCode];
}

void nxOS2KeyboardInput::ScanCodeEvent(int scanCode, bool down) {
  // While closed, the event is dropped before it can touch the held state.
  if (!IsOpen()) return;
  const int code = TranslateScanCode(scanCode);
  if (code == 0) return;
  if (down) KeyDown(SystemGetTime(), code);
  else KeyUp(SystemGetTime(), code);
}
