/*
 * Turns mouse positions and button changes into nxInputEvent objects and puts them on the event
 * ring handed to Open. The object remembers the last position, the last press and which buttons
 * are down, so that a repeated position is dropped and a second press can count as a double click.
 * Without a ring this state is still kept, but no events are made.
 */
#include "system/mouseinput.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "system/iface/systeminterface.h"

#include <cstdlib>
#include <cstring>

int mouseDoubleClickTime = 300;
int mouseDoubleClickDist = 2;

// Far from any screen, so that the first position is always reported.
static const int kNoPosition = -99999;

nxMouseInput::nxMouseInput()
    : queue(nullptr),
      lastPressTime(0),
      lastPressButton(-1),
      lastPressX(0),
      lastPressY(0),
      lastX(kNoPosition),
      lastY(kNoPosition) {
  // Open sets the queue before it calls Reset, which then reads these flags, so they must be clear
  // from the start.
  std::memset(pressed, 0, sizeof(pressed));
}

nxMouseInput::~nxMouseInput() { nxMouseInput::Close(); }

nxSuccess nxMouseInput::Open(nxSystemInterface* system, nxEventRing* ring) {
  queue = ring;
  Reset();
  if (system) {
    system->ConfigGetInt("MouseDriver", "DoubleClockTime", &mouseDoubleClickTime, 300);
    system->ConfigGetInt("MouseDriver", "DoubleClickDist", &mouseDoubleClickDist, 2);
  }
  lastX = lastY = kNoPosition;
  return IsOpen();
}

void nxMouseInput::Close() {}

bool nxMouseInput::IsOpen() const { return queue != nullptr; }

void nxMouseInput::Reset() {
  if (queue) {
    const int now = SystemGetTime();
    for (int button = 1; button <= kMaxButton; button++)
      if (pressed[button]) ButtonUp(now, button, 0, 0);
  }
  std::memset(pressed, 0, sizeof(pressed));
  // No button has this number, so the first press after a reset is not a double click.
  lastPressButton = -1;
}

void nxMouseInput::Move(int time, int x, int y) {
  if (x == lastX && y == lastY) return;
  lastX = x;
  lastY = y;
  if (queue) queue->Put(new nxInputEvent(time, kEvMouseMove, x, y, 0, 0));
}

void nxMouseInput::ButtonDown(int time, int button, int x, int y, bool shift, bool alt,
                              bool control) {
  if (button < 1 || button > kMaxButton) return;
  const int modifiers = (shift ? kModShift : 0) | (control ? kModCtrl : 0) | (alt ? kModAlt : 0);
  pressed[button] = true;
  // The clock wraps, so the interval is taken unsigned.
  const uint32_t interval = static_cast<uint32_t>(time) - static_cast<uint32_t>(lastPressTime);
  // With limits of 300 and 2, a press at time 1300 and x 12 that follows one of the same button at
  // 1000 and x 10, y unchanged, is a double click; at 1301 it is not. A negative time limit turns
  // double clicks off; cast to unsigned it would let nearly any interval pass.
  const bool doubleClick =
      button == lastPressButton && mouseDoubleClickTime >= 0 &&
      interval <= static_cast<uint32_t>(mouseDoubleClickTime) &&
      std::llabs(static_cast<long long>(x) - lastPressX) <= mouseDoubleClickDist &&
      std::llabs(static_cast<long long>(y) - lastPressY) <= mouseDoubleClickDist;
  lastPressTime = time;
  lastPressButton = button;
  // The press also sets the current position, so a Move to the same point afterwards makes no
  // event.
  lastPressX = lastX = x;
  lastPressY = lastY = y;
  if (queue)
    queue->Put(new nxInputEvent(time, doubleClick ? kEvDoubleClick : kEvButtonDown, x, y, button,
                                modifiers));
}

void nxMouseInput::ButtonUp(int time, int button, int x, int y) {
  if (button < 1 || button > kMaxButton) return;
  pressed[button] = false;
  if (queue) queue->Put(new nxInputEvent(time, kEvButtonUp, x, y, button, 0));
}
