#include "nxws/timer.h"

#include <algorithm>
#include <vector>

#include "system/system.h"

namespace {

uint32_t Now() { return static_cast<uint32_t>(SystemGetTime()); }

// Every timer alive, for the idle wait.
std::vector<nxTimer*>& LiveTimers() {
  static std::vector<nxTimer*> timers;
  return timers;
}

}  // namespace

nxTimer::nxTimer(nxComponent* const parent, const uint32_t ms)
    : nxComponent(parent), period(ms), start(0), delay(0), paused(false) {
  state |= NXS_TRANSPARENT;
  if (app) start = Now();
  LiveTimers().push_back(this);
}

nxTimer::~nxTimer() {
  std::vector<nxTimer*>& timers = LiveTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

uint32_t nxTimer::TimeToTick(const uint32_t now) const {
  // The same comparisons as the tick below: past a delay (strictly), then a whole period.
  const uint32_t elapsed = now - start;
  const uint32_t due = delay > 0 ? std::max(delay + 1, period) : period;
  return elapsed >= due ? 0 : due - elapsed;
}

uint32_t nxTimer::TimeToNextTick(const uint32_t now, const uint32_t limit) {
  uint32_t wait = limit;
  for (const nxTimer* const timer : LiveTimers())
    if (!timer->paused && timer->app) wait = std::min(wait, timer->TimeToTick(now));
  return wait;
}

bool nxTimer::HandleEvent(nxInputEvent& event) {
  if (paused || event.Type != kEvBroadcast || event.code != nxcmdPumpStart) return false;
  const uint32_t now = Now();
  const uint32_t elapsed = now - start;
  if (elapsed <= delay) return false;
  delay = 0;
  if (elapsed < period) return false;
  start += period;
  // After a long pause the next tick counts from now rather than catching up.
  if (static_cast<int32_t>(now - start) > 0) start = now;
  // The parent may delete the timer while it handles the tick: nothing of it is used after.
  SendCommand(parent, nxcmdTimerTick, nxInfo(this));
  return false;
}

void nxTimer::StartWithDelay(const uint32_t ms) {
  delay = ms;
  paused = false;
  start = Now();
}

void nxTimer::Resume() {
  paused = false;
  start = Now();
}

void nxTimer::SetPeriod(const uint32_t ms) {
  period = ms;
  Resume();
}
