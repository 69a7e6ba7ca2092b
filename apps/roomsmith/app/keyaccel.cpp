/*
 * Bindings collect in one list through AddEvent, and PostHandleEvent compares later key presses
 * with them, putting the matching event into the application's queue instead of acting on it at
 * once.
 */
#include "roomsmith/app/keyaccel.h"

#include "nxws/application.h"
#include "system/inputevent.h"
#include "system/system.h"

namespace {

const int kModifierBits = kModShift | kModCtrl | kModAlt;

}  // namespace

nxKeyboardAccel::nxKeyboardAccel(nxComponent* const parentComponent)
    : nxComponent(parentComponent) {
  // It has no area to draw and never asks for the focus: it only sees what the others left.
  state &= ~NXS_SELECTABLE;
}

nxKeyboardAccel::~nxKeyboardAccel() {}

void nxKeyboardAccel::AddEvent(const int key, const int mask, const nxInputEvent& event) {
  bindings.push_back({key, mask & kModifierBits, event});
}

void nxKeyboardAccel::AddCommand(const int key, const int mask, const int code,
                                 const intptr_t info) {
  AddEvent(key, mask, nxInputEvent(0, kEvCommand, code, info));
}

void nxKeyboardAccel::AddBroadcast(const int key, const int mask, const int code,
                                   const intptr_t info) {
  AddEvent(key, mask, nxInputEvent(0, kEvBroadcast, code, info));
}

bool nxKeyboardAccel::PostHandleEvent(nxInputEvent& event) {
  if (nxComponent::PostHandleEvent(event)) return true;
  if (event.Type != kEvKeyDown || !app) return false;
  // While a modal component runs or another holds the keyboard, no binding fires, so keys typed
  // there cannot start a command.
  if (app->GetModal() || app->GetKeyboardCapture()) return false;
  // Bits other than Shift, Ctrl and Alt are dropped, as AddEvent drops them from the stored mask;
  // otherwise the comparison could fail.
  const int shift = int(event.shift) & kModifierBits;
  for (auto b = bindings.rbegin(); b != bindings.rend(); ++b) {
    if (b->key != event.key || b->mask != shift) continue;
    nxInputEvent* const queued = new nxInputEvent(b->event);
    queued->time = SystemGetTime();
    app->PutEvent(queued);
    return true;
  }
  return false;
}
