// Key bindings on their own: what a key going down and up performs, and two lists that know
// nothing of each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/strollview/keybindings.h"
#include "demokit/commandrunner.h"
#include "system/inputevent.h"

namespace {

std::vector<std::string> performed;

bool Record(const char* command, const char* argument) {
  performed.push_back(std::string(command) + (argument ? std::string(" ") + argument : ""));
  return true;
}

class KeyBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    runner.ExtensionHook = Record;
    performed.clear();
  }

  nxCommandRunner runner;
};

TEST_F(KeyBindings, ReleasesStopAtTheFirstPlainBindingOfTheKey) {
  // The newest binding is visited first: a plain binding of w made after status-w ends the
  // release walk before the status binding; made before it, it lets the release through.
  const struct {
    std::vector<const char*> binds;  // oldest first
    std::vector<std::string> downUp;
  } kCases[] = {
      {{"status-w step_forward", "w fps"}, {"fps", "step_forward 1"}},
      {{"w fps", "status-w step_forward"}, {"step_forward 1", "fps", "step_forward 0"}},
  };
  for (const auto& c : kCases) {
    nxKeyBindings keys;
    for (const char* bind : c.binds) keys.Bind(bind);
    performed.clear();
    keys.KeyEvent(runner, true, 'w', false, false, false);
    keys.KeyEvent(runner, false, 'w', false, false, false);
    EXPECT_EQ(c.downUp, performed) << c.binds.back();
  }
}

TEST_F(KeyBindings, EachListHasItsOwnBindings) {
  nxKeyBindings walking, editing;
  walking.Bind("status-shift-w step_forward");
  editing.Bind("w edges");
  editing.KeyEvent(runner, true, 'W', true, false, false);
  EXPECT_TRUE(performed.empty()) << performed.front();
  walking.KeyEvent(runner, true, 'W', true, false, false);
  // Shift goes up first: the held binding is let go all the same.
  walking.KeyEvent(runner, false, kKeyShift, false, false, false);
  editing.KeyEvent(runner, true, 'w', false, false, false);
  EXPECT_EQ((std::vector<std::string>{"step_forward 1", "step_forward 0", "edges"}), performed);
  EXPECT_EQ(nullptr, walking.First()->next);
  walking.Clear();
  EXPECT_EQ(nullptr, walking.First());
  EXPECT_NE(nullptr, editing.First());
}

}  // namespace
