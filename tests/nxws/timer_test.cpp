// Timers in a running application: ticks come from the pump's start broadcast and the test clock.
#include <gtest/gtest.h>

#include <vector>

#include "nxws/timer.h"
#include "nxws_helpers.h"

namespace {

class TimerTest : public nxWsAppTest {};

// Notes the clock at every tick of its timers.
class TickLog : public nxComponent {
 public:
  std::vector<uint32_t> ticks;
  explicit TickLog(nxComponent* parent) : nxComponent(parent) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code == nxcmdTimerTick) {
      ticks.push_back(nxTestNow);
      return true;
    }
    return nxComponent::HandleEvent(event);
  }
};

enum Action { kNone, kPause, kResume, kPeriod50 };
struct Frame {
  uint32_t clock;
  Action action;  // done before the frame's pump
};

std::vector<uint32_t> RunTimer(nxTestApp& app, const uint32_t period, const uint32_t delay,
                               const std::vector<Frame>& frames) {
  TickLog* const log = new TickLog(&app);
  nxTimer* const timer = new nxTimer(log, period);
  if (delay) timer->StartWithDelay(delay);
  const int first = app.frame;
  app.beforeFrame = [&](int frame) {
    const Frame& f = frames[frame - first - 1];
    nxTestNow = f.clock;
    if (f.action == kPause) timer->Pause();
    if (f.action == kResume) timer->Resume();
    if (f.action == kPeriod50) timer->SetPeriod(50);
  };
  app.Run(int(frames.size()));
  app.beforeFrame = nullptr;
  std::vector<uint32_t> ticks = log->ticks;
  delete log;
  return ticks;
}

TEST_F(TimerTest, TicksFollowThePeriodTheDelayAndPauses) {
  struct Case {
    const char* name;
    uint32_t period, delay;
    std::vector<Frame> frames;
    std::vector<uint32_t> ticks;
  };
  const std::vector<Case> cases = {
      // More than the delay and at least a period must pass; a late frame gives one tick and
      // the next is counted from it.
      {"delay then period",
       100,
       500,
       {{1300, kNone},
        {1500, kNone},
        {1501, kNone},
        {1550, kNone},
        {1601, kNone},
        {1951, kNone},
        {2050, kNone},
        {2051, kNone}},
       {1501, 1601, 1951, 2051}},
      {"on time",
       100,
       0,
       {{1099, kNone}, {1100, kNone}, {1200, kNone}, {1250, kNone}},
       {1100, 1200}},
      // Nothing while paused, and no tick for the paused time on resuming.
      {"paused",
       100,
       0,
       {{1100, kNone},
        {1150, kPause},
        {1500, kNone},
        {2000, kResume},
        {2099, kNone},
        {2100, kNone}},
       {1100, 2100}},
      {"new period resumes",
       100,
       0,
       {{1050, kPause}, {3000, kPeriod50}, {3049, kNone}, {3050, kNone}},
       {3050}},
      // At most one tick a pump, however long the frame.
      {"long frame", 10, 0, {{5000, kNone}, {5005, kNone}, {5010, kNone}}, {5000, 5010}},
  };
  for (const Case& c : cases) {
    nxTestNow = 1000;
    EXPECT_EQ(c.ticks, RunTimer(*app, c.period, c.delay, c.frames)) << c.name;
  }
}

TEST_F(TimerTest, ParentDeletingTheTimerOnItsTickIsSafe) {
  // Deletes the timer that ticks, while the timer's handler is still on the stack.
  class Owner : public nxComponent {
   public:
    int ticks = 0;
    explicit Owner(nxComponent* parent) : nxComponent(parent) {}
    bool HandleEvent(nxInputEvent& event) override {
      if (event.Type == kEvCommand && event.code == nxcmdTimerTick) {
        ticks++;
        delete nxInfoPtr<nxTimer>(event.info);
        return true;
      }
      return nxComponent::HandleEvent(event);
    }
  };
  Owner* const owner = new Owner(app.get());
  new nxTimer(owner, 100);
  new nxTimer(owner, 100);
  nxTestNow = 1200;
  app->Run(2);
  EXPECT_EQ(2, owner->ticks);
  EXPECT_EQ(0, owner->ChildCount());
}

// How long an idle program may sleep: until the first running timer's tick, which then comes
// on the first pump at that time and not a millisecond earlier; paused timers do not count.
TEST_F(TimerTest, TheIdleWaitEndsWhenTheNextTickIsDue) {
  struct Case {
    uint32_t period, delay, now;  // the timer starts at 1000
    uint32_t wait;
  };
  const Case cases[] = {
      {100, 0, 1000, 100},   {100, 0, 1042, 58},    {100, 0, 1100, 0}, {100, 500, 1000, 501},
      {100, 500, 1300, 201}, {700, 500, 1000, 700}, {100, 0, 1250, 0},
  };
  for (const Case& c : cases) {
    TickLog* const log = new TickLog(app.get());
    nxTestNow = 1000;
    nxTimer* const timer = new nxTimer(log, c.period);
    if (c.delay) timer->StartWithDelay(c.delay);
    nxTimer* const paused = new nxTimer(log, 1);
    paused->Pause();
    const uint32_t wait = nxTimer::TimeToNextTick(c.now, 100000);
    EXPECT_EQ(c.wait, wait) << c.period << "/" << c.delay << " at " << c.now;
    if (wait > 0) {
      nxTestNow = c.now + wait - 1;
      app->Run(1);
      EXPECT_TRUE(log->ticks.empty()) << "a millisecond early at " << nxTestNow;
    }
    nxTestNow = c.now + wait;
    app->Run(1);
    EXPECT_EQ(std::vector<uint32_t>{c.now + wait}, log->ticks);
    delete log;
  }
  EXPECT_EQ(100u, nxTimer::TimeToNextTick(5000, 100)) << "no timer left: the limit";
}

}  // namespace
