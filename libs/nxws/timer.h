// An invisible component that sends the timer tick to its parent once per period. It needs no
// thread: every event pump begins with a broadcast that each timer compares with the clock.
#ifndef NX_NXWS_TIMER_H
#define NX_NXWS_TIMER_H

#include <cstdint>

#include "nxws/component.h"

class nxTimer : public nxComponent {
 public:
  uint32_t period;  // ms
  uint32_t start;   // ms, of the clock
  uint32_t delay;   // ms before the first tick; 0 once passed
  bool paused;

  nxTimer(nxComponent* parent, uint32_t period);
  ~nxTimer() override;
  bool HandleEvent(nxInputEvent& event) override;

  void StartWithDelay(uint32_t delay);
  void Resume();
  void Pause() { paused = true; }
  bool IsRunning() const { return !paused; }
  // Stores the period and runs the timer from now.
  void SetPeriod(uint32_t period);
  // Milliseconds from now until the tick of the running timer due first, at most limit: how
  // long an idle program may sleep.
  static uint32_t TimeToNextTick(uint32_t now, uint32_t limit);

 private:
  // Milliseconds until this timer ticks, counted from now.
  uint32_t TimeToTick(uint32_t now) const;
};

#endif
