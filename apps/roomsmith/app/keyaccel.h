// An invisible component that turns key combinations nobody else took into queued commands or
// broadcasts.
#ifndef NX_ROOMSMITH_APP_KEYACCEL_H
#define NX_ROOMSMITH_APP_KEYACCEL_H

#include <cstdint>
#include <vector>

#include "nxws/component.h"

class nxKeyboardAccel : public nxComponent {
 public:
  explicit nxKeyboardAccel(nxComponent* parent);
  ~nxKeyboardAccel() override;

  // Scans the bindings from the newest to the oldest; a key press (also an auto-repeat) whose
  // key and Shift/Ctrl/Alt bits match queues a copy of the binding's event.
  bool PostHandleEvent(nxInputEvent& event) override;

  // mask: kModShift, kModCtrl, kModAlt.
  void AddCommand(int key, int mask, int code, intptr_t info = 0);
  void AddBroadcast(int key, int mask, int code, intptr_t info = 0);
  void AddEvent(int key, int mask, const nxInputEvent& event);

  int BindingCount() const { return int(bindings.size()); }

 private:
  struct Binding {
    int key;
    int mask;
    nxInputEvent event;
  };
  std::vector<Binding> bindings;
};

#endif
