// Light animations under a test clock: the order of their phases from both start states, the
// level of a ramp, phases without length, and the limit of the process-wide list.
#include "engine/clights.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "util/nameobject.h"

namespace {

// The system clock's readings in milliseconds, as a program hands them in.
struct Clock {
  int now = 1000;
};

class CLightsTest : public testing::Test {
 protected:
  // An animation whose phases last the ticks given, without variation, phase i heading for
  // 1000 * (i + 1).
  static std::unique_ptr<CLights> Make(bool cyclic, bool active, int ticks) {
    std::unique_ptr<CLights> light(new CLights());
    light->SetCyclic(cyclic);
    light->SetStartActive(active);
    for (int i = 0; i < CLights::kNumPhases; i++)
      light->SetPhase(i, 0, ticks, 0, 1000 * (i + 1), 0);
    return light;
  }

  // The phases seen over updates that each follow the end of the phase before.
  std::vector<int> Phases(CLights& light, int count) {
    std::vector<int> seen;
    for (int i = 0; i < count; i++) {
      clock.now += 150;  // 9 ticks, past a phase of 6
      light.Update(clock.now);
      seen.push_back(light.GetPhase());
    }
    return seen;
  }

  Clock clock;
};

TEST_F(CLightsTest, PhasesRunInOrderFromBothStartStates) {
  const struct {
    bool cyclic, active;
    int first;
    std::vector<int> next;
  } cases[] = {
      {false, true, 2, {1, 2, 1, 2}},
      {false, false, 5, {4, 5, 4, 5}},
      {true, true, 2, {3, 4, 5, 0, 1, 2}},
      {true, false, 5, {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CLights> light = Make(c.cyclic, c.active, 6);
    light->Reset(clock.now);
    EXPECT_EQ(c.first, light->GetPhase()) << c.cyclic << c.active;
    // Within a phase the level is the phase's target and the phase stays.
    clock.now += 50;
    light->Update(clock.now);
    EXPECT_EQ(c.first, light->GetPhase());
    EXPECT_EQ(1000 * (c.first + 1), light->GetOutput());
    EXPECT_EQ(c.next, Phases(*light, int(c.next.size()))) << c.cyclic << c.active;
  }
}

// Also across the wrap of the 32-bit millisecond clock, which the ramp must not take for a jump.
TEST_F(CLightsTest, RampMovesFromTheStartToTheTarget) {
  const auto later = [](int ms, int step) { return int(uint32_t(ms) + uint32_t(step)); };
  for (const int start : {1000, INT32_MAX - 600, -600})
    for (const bool up : {true, false}) {
      CLights light;
      light.SetStartActive(true);
      light.SetPhase(1, 0, 60, 0, up ? 0 : 60000, 0);
      light.SetPhase(2, 1, 60, 0, up ? 60000 : 0, 0);
      int now = start;
      light.Reset(now);  // phase 2, from phase 1's target over 60 ticks (1 s)
      ASSERT_EQ(2, light.GetPhase());
      now = later(now, 500);
      light.Update(now);
      EXPECT_EQ(30000, light.GetOutput()) << start;
      now = later(now, 250);
      light.Update(now);
      EXPECT_EQ(up ? 45000 : 15000, light.GetOutput()) << start;
      EXPECT_EQ(2, light.GetPhase()) << start;
      now = later(now, 300);  // past the phase's second
      light.Update(now);
      EXPECT_EQ(1, light.GetPhase()) << start;
    }
}

TEST_F(CLightsTest, PhaseWithoutLengthEndsAtEveryUpdate) {
  std::unique_ptr<CLights> light = Make(false, true, 0);
  light->Reset(clock.now);
  std::vector<int> seen;
  for (int i = 0; i < 4; i++) {
    light->Update(clock.now);  // the clock stands still
    seen.push_back(light->GetPhase());
  }
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), seen);
}

TEST_F(CLightsTest, ValuesAreKeptInRange) {
  CLights light;
  light.SetStartActive(true);
  light.SetPhase(2, 0, -5, -3, 70000, -1);
  light.Reset(clock.now);
  EXPECT_EQ(2, light.GetPhase());
  EXPECT_EQ(CLights::kMaxValue, light.GetTarget());
  light.Update(clock.now);  // the negative duration became 0: the phase is over at once
  EXPECT_EQ(1, light.GetPhase());
}

TEST_F(CLightsTest, SeventeenthIsNeverUpdated) {
  std::vector<std::unique_ptr<CLights>> lights;
  for (int i = 0; i < 17; i++) {
    lights.push_back(Make(false, true, 6));
    nxNameObject::AddName(lights.back().get(), i == 16 ? "last" : "one");
  }
  EXPECT_EQ(15, CLights::IndexOf(lights[15].get()));
  EXPECT_EQ(-1, CLights::IndexOf(lights[16].get()));
  EXPECT_EQ(nullptr, CLights::FindByName("last"));
  EXPECT_EQ(lights[0].get(), CLights::FindByName("one"));
  for (int i = 0; i < 3; i++) {
    clock.now += 150;
    CLights::UpdateAll(clock.now);
  }
  EXPECT_NE(0, lights[15]->GetPhase());
  EXPECT_EQ(0, lights[16]->GetPhase());
  EXPECT_EQ(0, lights[16]->GetOutput());
  // A place in the list comes free when an animation goes.
  lights.erase(lights.begin());
  EXPECT_EQ(-1, CLights::IndexOf(lights[15].get()));
  EXPECT_TRUE(CLights::Register(lights[15].get()));
  EXPECT_EQ(lights[15].get(), CLights::FindByName("last"));
}

}  // namespace
