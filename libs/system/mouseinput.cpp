#include "system/mouseinput.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "system/iface/systeminterface.h"

#include <cstdlib>
#include <cstring>

int MouseDoubleClickTime = 300;
int MouseDoubleClickDist = 2;

// Far from any screen, so that the first position is always reported.
static const int kNoPosition = -99999;

nxMouseInput::nxMouseInput()
    : Queue(nullptr),
      LastPressTime(0),
      LastPressButton(-1),
      LastPressX(0),
      LastPressY(0),
      LastX(kNoPosition),
      LastY(kNoPosition) {
  std::memset(Pressed, 0, sizeof(Pressed));
}

nxMouseInput::~nxMouseInput() { nxMouseInput::Close(); }

bool nxMouseInput::Open(nxSystemInterface* system, nxEventRing* queue) {
  Queue = queue;
  Reset();
  if (system) {
    system->ConfigGetInt("MouseDriver", "DoubleClockTime", &MouseDoubleClickTime, 300);
    system->ConfigGetInt("MouseDriver", "DoubleClickDist", &MouseDoubleClickDist, 2);
  }
  LastX = LastY = kNoPosition;
  return IsOpen();
}

void nxMouseInput::Close() {}

bool nxMouseInput::IsOpen() const { return Queue != nullptr; }

void nxMouseInput::Reset() {
  if (Queue) {
    const int now = SystemGetTime();
    for (int button = 1; button <= kMaxButton; button++)
      if (Pressed[button]) ButtonUp(now, button, 0, 0);
  }
  std::memset(Pressed, 0, sizeof(Pressed));
  LastPressButton = -1;
}

void nxMouseInput::Move(int time, int x, int y) {
  if (x == LastX && y == LastY) return;
  LastX = x;
  LastY = y;
  if (Queue) Queue->Put(new nxInputEvent(time, kEvMouseMove, x, y, 0, 0));
}

void nxMouseInput::ButtonDown(int time, int button, int x, int y, bool shift, bool alt,
                              bool control) {
  if (button < 1 || button > kMaxButton) return;
  const int modifiers = (shift ? kModShift : 0) | (control ? kModCtrl : 0) | (alt ? kModAlt : 0);
  Pressed[button] = true;
  // The clock wraps, so the interval is taken unsigned.
  const uint32_t interval = static_cast<uint32_t>(time) - static_cast<uint32_t>(LastPressTime);
  const bool doubleClick =
      button == LastPressButton && MouseDoubleClickTime >= 0 &&
      interval <= static_cast<uint32_t>(MouseDoubleClickTime) &&
      std::llabs(static_cast<long long>(x) - LastPressX) <= MouseDoubleClickDist &&
      std::llabs(static_cast<long long>(y) - LastPressY) <= MouseDoubleClickDist;
  LastPressTime = time;
  LastPressButton = button;
  LastPressX = LastX = x;
  LastPressY = LastY = y;
  if (Queue)
    Queue->Put(new nxInputEvent(time, doubleClick ? kEvDoubleClick : kEvButtonDown, x, y, button,
                                modifiers));
}

void nxMouseInput::ButtonUp(int time, int button, int x, int y) {
  if (button < 1 || button > kMaxButton) return;
  Pressed[button] = false;
  if (Queue) Queue->Put(new nxInputEvent(time, kEvButtonUp, x, y, button, 0));
}
