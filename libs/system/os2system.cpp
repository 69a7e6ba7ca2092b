/*
 * Runs the main loop and connects the window to the keyboard and mouse objects. The window
 * settings come from the configuration or from defaults, can be replaced by command-line options,
 * and are read by the window's side through GetWindowSettings. In the other direction the embedded
 * callback receives key, mouse, focus and close events, stamps key and mouse events with the
 * system time and passes them to its owner's objects. A close request normally just sets a flag
 * that Loop tests between frames.
 */
#include "system/os2system.h"
#include "system/keyboardinput.h"
#include "system/mouseinput.h"
#include "system/inputevent.h"
#include "platform/platform.h"
#include "util/cfgfile.h"
#include "util/helpers.h"

#include <cstdio>

static const nxInterfaceEntry kOS2SystemInterfaces[] = {
    NX_INTERFACE_ENTRY(IID_nxSystemInterface, nxOS2System, scfiSystem),
    NX_INTERFACE_ENTRY(IID_nxOS2WindowCallback, nxOS2System, scfiWindowCallback), NX_INTERFACE_END};

nxOS2System::nxOS2System()
    : windowX(kWindowCentered),
      windowY(kWindowCentered),
      windowWidth(-1),
      windowHeight(-1),
      systemMouseCursor(true),
      scfiWindowCallback(this) {
  // The program runs at idle priority, so the rest of the machine stays responsive.
  platform::LowerPriority();
}

nxOS2System::~nxOS2System() {}

// Overwrites the window members on each call, so it has to run before ParseArg, or the options
// given there are lost.
void nxOS2System::SetSystemDefaults() {
  nxSystemCore::SetSystemDefaults();
  if (SystemConfig) {
    fullScreen = SystemConfig->GetYesNo("VideoDriver", "FULL_SCREEN", false);
    windowX = SystemConfig->GetInt("VideoDriver", "WINDOWX", kWindowCentered);
    windowY = SystemConfig->GetInt("VideoDriver", "WINDOWY", kWindowCentered);
    windowWidth = SystemConfig->GetInt("VideoDriver", "WINDOWWIDTH", -1);
    windowHeight = SystemConfig->GetInt("VideoDriver", "WINDOWHEIGHT", -1);
    systemMouseCursor = SystemConfig->GetYesNo("VideoDriver", "SYS_MOUSE_CURSOR", true);
  } else {
    fullScreen = false;
    windowX = windowY = kWindowCentered;
    windowWidth = windowHeight = -1;
    systemMouseCursor = true;
  }
}

namespace {

// A whole number of at most six digits, with an optional minus sign, at p; p moves past it.
bool ReadWhole(const char*& p, int* value) {
  const bool negative = *p == '-';
  const char* q = negative ? p + 1 : p;
  int number = 0, digits = 0;
  // A seventh digit is taken only to show that the number is too long: 123456 is accepted, 1234567
  // is refused. Stopping there also keeps number far below the limit of an int.
  while (*q >= '0' && *q <= '9' && digits < 7) {
    number = number * 10 + (*q++ - '0');
    digits++;
  }
  // On failure p and *value are left as they were. An empty text, a lone minus sign, a plus sign
  // or a leading space ends here with no digits.
  if (digits == 0 || digits > 6) return false;
  *value = negative ? -number : number;
  p = q;
  return true;
}

// "<a>,<b>", each from low to high, and nothing else.
bool ReadPair(const char* text, const int low, const int high, int* a, int* b) {
  const char* p = text;
  int first = 0, second = 0;
  // The order matters: for "800" the comma test meets the terminating zero and fails, so the
  // second ReadWhole never reads past the end of the text. "800,600" passes, while "800,600x"
  // fails the last test because p does not stand at the end.
  if (!ReadWhole(p, &first) || *p++ != ',' || !ReadWhole(p, &second) || *p) return false;
  // Both numbers are checked before either is stored, so a refused pair leaves *a and *b
  // unchanged.
  if (first < low || first > high || second < low || second > high) return false;
  *a = first;
  *b = second;
  return true;
}

}  // namespace

bool nxOS2System::ParseArg(int argc, const char* const* argv, int& i) {
  // Both comparisons are made before OptionValue is called, because afterwards argv[i] is the
  // option's value and no longer its name.
  const bool size = StrCaseCmp(argv[i], "-winsize") == 0;
  const bool position = StrCaseCmp(argv[i], "-winpos") == 0;
  if (!size && !position) return nxSystemCore::ParseArg(argc, argv, i);
  if (!OptionValue(argc, argv, i)) return false;
  int a = 0, b = 0;
  // A window side is what a frame side may be; a position is a percentage.
  if (size && !ReadPair(argv[i], 1, 65535, &a, &b)) {
    return FailStart(
        "Window size '%s' unknown: give the window's width and height in pixels, as in "
        "'-winsize 800,600'\n",
        argv[i]);
  }
  if (position && !ReadPair(argv[i], 0, 100, &a, &b)) {
    return FailStart(
        "Window position '%s' unknown: give x and y in percent of the screen, from 0 "
        "to 100, as in '-winpos 50,50'\n",
        argv[i]);
  }
  if (size) {
    windowWidth = a;
    windowHeight = b;
  } else {
    windowX = a;
    windowY = b;
  }
  return true;
}

void nxOS2System::Help() {
  nxSystemCore::Help();
  SystemPrintf(kMsgStdout,
               "  -winsize <w>,<y>   set window size (default=max fit mode multiple)\n");
  SystemPrintf(kMsgStdout,
               "  -winpos <x>,<y>    set window position in percent of screen (default=center)\n");
}

void nxOS2System::Sleep(int ms) { platform::Sleep(ms); }

void nxOS2System::Loop() {
  while (!SystemShutdownFlag && !SystemLeaveLoopFlag) {
    // The frame clock is stepped before the time is read, so that each pass sees a new reading.
    // Just switched on with a step of 40, and with no other clock set, it gives 1000040 and then
    // 1000080, and the second pass gets an elapsed time of 40.
    SystemAdvanceFrameClock();
    const int t = SystemGetTime();
    const int now = SystemGetTime();
    // The clock wraps: the difference is taken unsigned.
    const int elapsed = SystemLastFrameTime == -1
                            ? 0
                            : static_cast<int>(static_cast<uint32_t>(t) -
                                               static_cast<uint32_t>(SystemLastFrameTime));
    // On the first pass elapsed is 0, since a last frame time of -1 means there is nothing to
    // measure from.
    NextFrame(elapsed, now);
    SystemLastFrameTime = t;
  }
}

const nxInterfaceEntry* nxOS2System::GetInterfaceTable() { return kOS2SystemInterfaces; }

void nxOS2System::FocusChange(bool gained) {
  // Without an event queue the change of focus is dropped.
  if (eventQueue) FocusChanged(gained);
}

// The flag does not interrupt a frame: Loop sees it once the running NextFrame has returned.
void nxOS2System::RequestShutdown() { SystemShutdownFlag = true; }

// --- window callback ----------------------------------------------------------------------

nxResult nxOS2System::EmbeddedWindowCallback::QueryInterface(const nxIID& iid, void** out) {
  // The callback is a member of the system object and has no count of its own. Queries and
  // references go to the owner, so a reference to the callback counts as one to the whole system.
  return owner->QueryInterface(iid, out);
}

uint32_t nxOS2System::EmbeddedWindowCallback::AddRef() { return owner->AddRef(); }

uint32_t nxOS2System::EmbeddedWindowCallback::Release() { return owner->Release(); }

// All five pointers must be valid, as each is written without a test.
nxResult nxOS2System::EmbeddedWindowCallback::GetWindowSettings(int* x, int* y, int* width,
                                                                int* height,
                                                                bool* systemMouseCursor) {
  *x = owner->windowX;
  *y = owner->windowY;
  *width = owner->windowWidth;
  *height = owner->windowHeight;
  *systemMouseCursor = owner->systemMouseCursor;
  return kOk;
}

nxResult nxOS2System::EmbeddedWindowCallback::KeyEvent(uint8_t scanCode, bool down) {
  nxKeyboardInput* const keyboard = owner->keyboard.get();
  // Keys that arrive while no keyboard is open are dropped, and the caller still gets kOk.
  if (!keyboard || !keyboard->IsOpen()) return kOk;
  const int code = nxOS2KeyboardInput::TranslateScanCode(scanCode);
  // A translated code of 0 is taken as no key, so neither a press nor a release is sent.
  if (code == 0) return kOk;
  if (down) keyboard->KeyDown(SystemGetTime(), code);
  else keyboard->KeyUp(SystemGetTime(), code);
  return kOk;
}

nxResult nxOS2System::EmbeddedWindowCallback::MouseEvent(int button, bool down, int x, int y,
                                                         int modifiers) {
  nxMouseInput* const mouse = owner->mouse.get();
  if (!mouse || !mouse->IsOpen()) return kOk;
  const int now = SystemGetTime();
  // For a move, down and modifiers are ignored; a release ignores the modifiers too.
  if (button == 0) mouse->Move(now, x, y);
  else if (down)
    mouse->ButtonDown(now, button, x, y, (modifiers & kModShift) != 0, (modifiers & kModAlt) != 0,
                      (modifiers & kModCtrl) != 0);
  else mouse->ButtonUp(now, button, x, y);
  return kOk;
}

nxResult nxOS2System::EmbeddedWindowCallback::FocusEvent(bool gained) {
  owner->FocusChange(gained);
  return kOk;
}

nxResult nxOS2System::EmbeddedWindowCallback::Shutdown() {
  owner->RequestShutdown();
  return kOk;
}
