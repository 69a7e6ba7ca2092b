/*
 * Drives the mouse input with presses, releases and moves, and checks the events it puts into its
 * ring. A press is judged against the one before it, by button, time and distance, to tell a
 * double click from a plain press. The tests therefore depend on the order of their calls and on
 * the limits that the fixture sets.
 */
#include "system/mouseinput.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Ev {
  int type, time, x, y, button, shift;
};

// Copies the events out and deletes them, as the reader owns what Get returns.
std::vector<Ev> Drain(nxEventRing& ring) {
  std::vector<Ev> events;
  while (nxInputEvent* e = ring.Get()) {
    events.push_back({e->Type, e->time, e->x, e->y, e->button, e->mouseShift});
    delete e;
  }
  return events;
}

class Mouse : public ::testing::Test {
 protected:
  nxEventRing ring{256};
  nxOS2MouseInput mouse;
  void SetUp() override {
    ASSERT_TRUE(mouse.Open(nullptr, &ring));
    // Fixed limits, set after Open, so the numbers in the tests don't depend on the defaults.
    mouseDoubleClickTime = 300;
    mouseDoubleClickDist = 2;
  }
};

// Both limits are inclusive: 1300 - 1000 is 300, and a shift of 2 in x and in y still counts. Each
// press is measured from the one before, so 1500 is in time after 1300, but 1801 is 301 after 1500
// and too late.
TEST_F(Mouse, DoubleClickTimeAndDistance) {
  const struct {
    const char* what;
    int button, time, x, y, type;
  } steps[] = {
      {"first press", 1, 1000, 10, 10, kEvButtonDown},
      {"in time and place", 1, 1300, 12, 8, kEvDoubleClick},
      {"third press in time", 1, 1500, 12, 8, kEvDoubleClick},
      {"too late", 1, 1801, 12, 8, kEvButtonDown},
      {"too far in x", 1, 1802, 15, 8, kEvButtonDown},
      {"too far in y", 1, 1803, 15, 11, kEvButtonDown},
      {"other button", 2, 1804, 15, 11, kEvButtonDown},
      {"back to button 1", 1, 1805, 15, 11, kEvButtonDown},
  };
  for (const auto& s : steps) {
    mouse.ButtonDown(s.time, s.button, s.x, s.y, false, false, false);
    mouse.ButtonUp(s.time, s.button, s.x, s.y);
    const auto events = Drain(ring);
    ASSERT_EQ(2u, events.size()) << s.what;
    EXPECT_EQ(s.type, events[0].type) << s.what;
    EXPECT_EQ(kEvButtonUp, events[1].type) << s.what;
  }
}

// The time turns from negative to positive, but the difference, 100 - (-100) = 200, is within 300.
TEST_F(Mouse, DoubleClickAcrossClockWrap) {
  mouse.ButtonDown(-100, 1, 0, 0, false, false, false);
  mouse.ButtonDown(100, 1, 0, 0, false, false, false);
  const auto events = Drain(ring);
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(kEvDoubleClick, events[1].type);
}

// The three flags are shift, alt and ctrl, in that order.
TEST_F(Mouse, ModifierBitsAndPositions) {
  mouse.ButtonDown(0, 3, 5, 6, true, true, false);
  mouse.ButtonDown(400, 2, 7, 8, false, false, true);
  const auto events = Drain(ring);
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(kModShift | kModAlt, events[0].shift);
  EXPECT_EQ(3, events[0].button);
  EXPECT_EQ(5, events[0].x);
  EXPECT_EQ(6, events[0].y);
  EXPECT_EQ(kModCtrl, events[1].shift);
  EXPECT_EQ(7, mouse.GetLastX());
  EXPECT_EQ(8, mouse.GetLastY());
}

// Four moves give two events: the first position and the change to x = 4.
TEST_F(Mouse, MoveReportsOnlyChanges) {
  mouse.Move(1, 0, 0);  // the first position is always reported, even (0, 0)
  mouse.Move(2, 0, 0);
  mouse.Move(3, 4, 0);
  mouse.Move(4, 4, 0);
  const auto events = Drain(ring);
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(kEvMouseMove, events[0].type);
  EXPECT_EQ(0, events[0].button);
  EXPECT_EQ(4, events[1].x);
}

// Valid buttons run from 1 to 9.
TEST_F(Mouse, ButtonsOutOfRangeAreDropped) {
  for (int button : {0, -1, 10, 1 << 30}) {
    mouse.ButtonDown(0, button, 1, 1, false, false, false);
    mouse.ButtonUp(0, button, 1, 1);
  }
  EXPECT_TRUE(ring.IsEmpty());
  mouse.ButtonDown(0, 9, 1, 1, false, false, false);  // drivers may report up to 9
  EXPECT_EQ(1u, Drain(ring).size());
}

TEST_F(Mouse, ResetReleasesHeldButtonsAtOrigin) {
  mouse.ButtonDown(0, 1, 50, 60, false, false, false);
  mouse.ButtonDown(0, 3, 50, 60, false, false, false);
  mouse.ButtonUp(0, 3, 50, 60);
  // Discards the events so far, so that what follows comes from Reset alone.
  Drain(ring);
  mouse.Reset();
  const auto events = Drain(ring);
  // Only button 1 is still held, so it alone gets a release; button 3 was already up.
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(kEvButtonUp, events[0].type);
  EXPECT_EQ(1, events[0].button);
  EXPECT_EQ(0, events[0].x);
  EXPECT_EQ(0, events[0].y);
  EXPECT_FALSE(mouse.IsPressed(1));
  // The last press is forgotten: the next press is not a double click.
  mouse.ButtonDown(10, 1, 0, 0, false, false, false);
  EXPECT_EQ(kEvButtonDown, Drain(ring)[0].type);
}

}  // namespace
