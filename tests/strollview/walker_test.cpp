// The walker's accelerated movement on a clock of the test's own: a held key speeds up in
// 100 ms ticks up to one tick past the limit, a release brakes to rest, a second key in the
// other direction changes nothing while the first is held, and the keyboard look stops short
// of a quarter turn. Each walker keeps its own ticking state.
#include <gtest/gtest.h>

#include <cstdint>

#include "apps/strollview/settings.h"
#include "apps/strollview/walker.h"
#include "system/system.h"

namespace {

uint32_t testNow = 0;
uint32_t TestClock() { return testNow; }

class WalkerMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    testNow = 5000;
    SystemSetClock(TestClock);
  }
  void TearDown() override { SystemSetClock(nullptr); }

  nxStrollviewSettings settings;
};

// One accelerated movement: the operation, the component it drives, and with the default
// settings its speed after a press, at its top (one tick past the limit) and after a release.
struct Motion {
  const char* name;
  void (nxWalker::*move)(float, bool);
  float& (*component)(nxWalker&);
  float first, top, braked;
  int ticksToTop, ticksToRest;
};

float& StrafeSpeed(nxWalker& w) { return w.velocity.x; }
float& WalkSpeed(nxWalker& w) { return w.velocity.z; }
float& TurnSpeed(nxWalker& w) { return w.angle_velocity.y; }

const Motion kMotions[] = {
    // 15 ticks of 0.007 give 0.105; braking 0.014 a tick reaches 0 after 7 more ticks.
    {"strafe", &nxWalker::Strafe, StrafeSpeed, 0.007f, 0.105f, 0.091f, 14, 7},
    {"step", &nxWalker::Step, WalkSpeed, 0.007f, 0.105f, 0.091f, 14, 7},
    // 7 ticks of 0.005 give 0.035; braking 0.015 a tick: 0.02, 0.005, then 0.
    {"rotate", &nxWalker::Rotate, TurnSpeed, 0.005f, 0.035f, 0.020f, 6, 2},
};

TEST_F(WalkerMotion, AHeldKeySpeedsUpInTicksAndItsReleaseBrakesToRest) {
  for (const Motion& m : kMotions) {
    SCOPED_TRACE(m.name);
    nxWalker walker(settings);
    float& v = m.component(walker);
    (walker.*m.move)(1, false);  // the press runs one tick at once
    EXPECT_NEAR(m.first, v, 1e-6f);
    // Frames in between run no tick before 100 ms have passed.
    testNow += 60;
    (walker.*m.move)(0, true);
    EXPECT_NEAR(m.first, v, 1e-6f);
    testNow += 40;
    (walker.*m.move)(0, true);
    EXPECT_NEAR(2 * m.first, v, 1e-6f);
    // A long frame catches up all its ticks; the speed stops one tick past the limit.
    testNow += (m.ticksToTop - 1) * 100;
    (walker.*m.move)(0, true);
    EXPECT_NEAR(m.top, v, 1e-6f);
    testNow += 1000;
    (walker.*m.move)(0, true);
    EXPECT_NEAR(m.top, v, 1e-6f);

    (walker.*m.move)(0, false);  // the release brakes at once
    EXPECT_NEAR(m.braked, v, 1e-6f);
    testNow += m.ticksToRest * 100 - 1;
    (walker.*m.move)(0, true);
    EXPECT_GT(v, 0) << "one tick short of rest";
    testNow += 1;
    (walker.*m.move)(0, true);
    EXPECT_EQ(0, v);
  }
}

TEST_F(WalkerMotion, TheOtherDirectionWaitsForTheReleaseAndWalkersTickApart) {
  nxWalker walker(settings);
  walker.Strafe(-1, false);
  walker.Strafe(1, false);  // held without letting go of the first key: still left
  testNow += 100;
  walker.Strafe(0, true);
  EXPECT_NEAR(-0.014f, walker.velocity.x, 1e-6f);

  // Another walker has its own keys and clock: its first press is a press, and the time the
  // first walker's key has been held gives it no ticks.
  testNow += 700;
  nxWalker other(settings);
  other.Strafe(0, true);
  EXPECT_EQ(0, other.velocity.x);
  other.Strafe(1, false);
  EXPECT_NEAR(0.007f, other.velocity.x, 1e-6f);
  walker.Strafe(0, true);
  EXPECT_NEAR(-0.063f, walker.velocity.x, 1e-6f);
}

TEST_F(WalkerMotion, TheKeyboardLookStopsShortOfAQuarterTurnAndComesBack) {
  nxWalker walker(settings);
  walker.Look(1, false);
  EXPECT_NEAR(0.028f, walker.angle.x, 1e-6f);
  // Every frame adds the look speed while no key changes it; 28 steps stay within 355/452,
  // the 29th would pass it and is not taken.
  for (int i = 0; i < 40; i++) walker.Look(0, true);
  EXPECT_NEAR(28 * 0.028f, walker.angle.x, 1e-5f);
  EXPECT_LE(walker.angle.x, 355.0f / 452.0f);
  walker.Look(-1, false);
  for (int i = 0; i < 27; i++) walker.Look(0, true);
  EXPECT_NEAR(0, walker.angle.x, 1e-5f);
  walker.Look(0, false);  // a look command with 0 stops it
  walker.Look(0, true);
  EXPECT_NEAR(0, walker.angle.x, 1e-5f);
}

TEST_F(WalkerMotion, JumpingNeedsGravityAndGround) {
  settings.jumpSpeed = 0.2f;
  const struct {
    bool gravity, ground;
    float vertical;
  } kCases[] = {{true, true, 0.2f}, {true, false, 0}, {false, true, 0}};
  for (const auto& c : kCases) {
    nxWalker walker(settings);
    walker.on_ground = c.ground;
    walker.Jump(c.gravity);
    EXPECT_EQ(c.vertical, walker.velocity.y) << c.gravity << c.ground;
  }
}

}  // namespace
