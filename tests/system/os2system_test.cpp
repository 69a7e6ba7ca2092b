/*
 * Tests the OS/2 layer without opening a window. Options and configuration values are read back
 * through the window callback, the main loop runs against scripted clocks, and key, mouse and
 * focus events enter through the same callback and come out of the event queue. The loop tests
 * depend on TestSystem::NextFrame, which records each pass and sets the shutdown flag after
 * stopAfter frames. Clock, flags and SystemConfig are process-wide, so SystemTest resets them
 * around each test.
 */
#include "system_helpers.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/keyboardinput.h"
#include "system/mouseinput.h"
#include "util/cfgfile.h"

#include <memory>

namespace {

using OS2System = SystemTest;

TEST_F(OS2System, WindowOptions) {
  struct Case {
    std::vector<const char*> args;
    const char* refusal;  // the start of the message for a bad value; null when taken
    // Settings expected after parsing. A size of -1 by -1 means no size was taken, just as
    // kWindowCentered means no position was taken.
    int x, y, w, h;
  };
  const int centred = kWindowCentered;
  const char* const badSize = "Window size '";
  const char* const badPosition = "Window position '";
  const Case cases[] = {
      {{"-winsize", "800,600"}, nullptr, centred, centred, 800, 600},
      {{"-winsize", "1,65535"}, nullptr, centred, centred, 1, 65535},
      // Without its value (the option came last) it is refused too.
      {{"-winsize"}, "Option '-winsize' needs a value!", centred, centred, -1, -1},
      {{"-winpos"}, "Option '-winpos' needs a value!", centred, centred, -1, -1},
      {{"-winpos", "10,20"}, nullptr, 10, 20, -1, -1},
      {{"-WinPos", "0,100"}, nullptr, 0, 100, -1, -1},
      // A bad value ends start-up as a bad -mode does, and changes nothing.
      {{"-WinSize", "800"}, badSize, centred, centred, -1, -1},
      {{"-winsize", "-5,-5"}, badSize, centred, centred, -1, -1},
      {{"-winsize", "0,0"}, badSize, centred, centred, -1, -1},
      {{"-winsize", "abc"}, badSize, centred, centred, -1, -1},
      {{"-winsize", "800,600x"}, badSize, centred, centred, -1, -1},
      {{"-winsize", " 800,600"}, badSize, centred, centred, -1, -1},
      {{"-winsize", "65536,100"}, badSize, centred, centred, -1, -1},
      {{"-winsize", "99999999999,1"}, badSize, centred, centred, -1, -1},
      {{"-winpos", "a,b"}, badPosition, centred, centred, -1, -1},
      {{"-winpos", "abc"}, badPosition, centred, centred, -1, -1},
      {{"-winpos", "101,0"}, badPosition, centred, centred, -1, -1},
      {{"-winpos", "-1,50"}, badPosition, centred, centred, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + " " + (c.args.size() > 1 ? c.args[1] : ""));
    fatalCalls.clear();
    TestSystem system;
    system.SetSystemDefaults();
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // ParseArg starts on the option and must leave i on its value: 1 becomes 2. When the value is
    // missing, argc is 2, so i ends equal to argc.
    int i = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool taken = system.ParseArg(static_cast<int>(argv.size()), argv.data(), i);
    const std::string printed =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.refusal == nullptr, taken);
    EXPECT_EQ(2, i) << "the value is consumed";
    if (c.refusal) {
      // A bad value is quoted in the message, so badSize with "800" gives "Window size '800'
      // unknown". A missing value has no text to quote, so the refusal stands as it is.
      const std::string refusal =
          c.args.size() > 1 ? std::string(c.refusal) + c.args[1] + "' unknown" : c.refusal;
      EXPECT_EQ(0u, printed.find(refusal)) << printed;
      EXPECT_EQ(1u, fatalCalls.size());
      EXPECT_EQ(nxStartStatus::kFailed, system.StartStatus());
    } else {
      EXPECT_EQ("", printed);
      EXPECT_TRUE(fatalCalls.empty());
    }
    int x, y, w, h;
    // Starts as the opposite of the expected value, so a call that leaves it alone fails the test.
    bool cursor = false;
    system.scfiWindowCallback.GetWindowSettings(&x, &y, &w, &h, &cursor);
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
    EXPECT_TRUE(cursor);
  }
}

TEST_F(OS2System, WindowSettingsFromConfiguration) {
  SetConfig(
      "[VideoDriver]\nFULL_SCREEN = yes\nWINDOWX = 5\nWINDOWY = 6\nWINDOWWIDTH = 700\n"
      "WINDOWHEIGHT = 500\nSYS_MOUSE_CURSOR = no\n");
  TestSystem system;
  system.SetSystemDefaults();
  int x, y, w, h;
  bool cursor = true, full = false;
  system.scfiWindowCallback.GetWindowSettings(&x, &y, &w, &h, &cursor);
  system.scfiSystem.GetFullScreen(&full);
  EXPECT_EQ(5, x);
  EXPECT_EQ(6, y);
  EXPECT_EQ(700, w);
  EXPECT_EQ(500, h);
  EXPECT_FALSE(cursor);
  EXPECT_TRUE(full);
}

// A clock that hands out the values of a list, one per reading.
std::vector<uint32_t> clockValues;
size_t clockIndex;
// Repeats the last value once the list is used up. The list must not be empty, because back() on
// an empty vector is undefined.
uint32_t ListClock() {
  return clockIndex < clockValues.size() ? clockValues[clockIndex++] : clockValues.back();
}

TEST_F(OS2System, LoopElapsedTimes) {
  // Each pass reads the clock twice: the pass time, then the current time.
  clockValues = {1000, 1001, 1016, 1017, 1050, 1052, 0xFFFFFFF0u, 0xFFFFFFF1u, 0x10, 0x11};
  clockIndex = 0;
  SystemSetClock(ListClock);
  TestSystem system;
  system.stopAfter = 5;
  system.Loop();
  ASSERT_EQ(5u, system.frames.size());
  // Elapsed is the difference between successive pass times, and now is the second reading. The
  // second pass gives 1016 - 1000 = 16 and the third 1050 - 1016 = 34. The last one wraps in
  // unsigned arithmetic: 0x10 - 0xFFFFFFF0 = 0x20. The first pass has no predecessor and reports
  // 0.
  const int expected[][2] = {{0, 1001},
                             {16, 1017},
                             {34, 1052},
                             {static_cast<int>(0xFFFFFFF0u - 1050), static_cast<int>(0xFFFFFFF1u)},
                             {0x20, 0x11}};  // across the wrap of the clock
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(expected[i][0], system.frames[i].elapsed) << i;
    EXPECT_EQ(expected[i][1], system.frames[i].now) << i;
  }

  // A nested run measures from the last pass of the outer one.
  SystemShutdownFlag = false;
  clockValues = {0x30, 0x31};
  clockIndex = 0;
  system.frames.clear();
  system.stopAfter = 1;
  system.Loop();
  ASSERT_EQ(1u, system.frames.size());
  // The new pass time 0x30 less 0x10, the pass time of the last frame before, is 0x20. A loop that
  // started measuring afresh would report 0.
  EXPECT_EQ(0x20, system.frames[0].elapsed);
}

// A scripted run steps a clock of fixed frames: every pass is one frame time later, however
// long the frames really take, while the real clock goes on for frame rates.
TEST_F(OS2System, LoopStepsTheFrameClock) {
  SystemSetClock(nullptr);
  SystemUseFrameClock(25);
  ASSERT_TRUE(SystemFrameClockOn());
  TestSystem system;
  system.stopAfter = 4;
  system.Loop();
  const uint32_t real = static_cast<uint32_t>(SystemGetRealTime());
  SystemUseFrameClock(0);
  EXPECT_FALSE(SystemFrameClockOn());
  ASSERT_EQ(4u, system.frames.size());
  for (size_t i = 1; i < 4; i++) {
    EXPECT_EQ(25, system.frames[i].elapsed) << i;
    EXPECT_EQ(25, system.frames[i].now - system.frames[i - 1].now) << i;
  }
  // Every stepped run starts from the same reading.
  SystemUseFrameClock(25);
  const int start = SystemGetTime();
  SystemUseFrameClock(0);
  // The first pass is already one step past the starting reading, so its time less 25 must equal
  // the start of the new run.
  EXPECT_EQ(system.frames[0].now - 25, start);
  // Back on the real clock.
  EXPECT_LE(static_cast<int32_t>(real - static_cast<uint32_t>(SystemGetTime())), 0);
}

TEST_F(OS2System, LoopDoesNotRunWithAFlagSet) {
  TestSystem system;
  SystemShutdownFlag = true;
  system.Loop();
  // Cleared so that the second run can be stopped by the leave-loop flag alone.
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = true;
  system.Loop();
  EXPECT_TRUE(system.frames.empty());
}

TEST_F(OS2System, WindowCloseEndsTheLoop) {
  TestSystem system;
  // If the flag were ignored, the loop would still end after 1000 frames and the test would fail
  // instead of hanging.
  system.stopAfter = 1000;
  EXPECT_EQ(kOk, system.scfiWindowCallback.Shutdown());
  EXPECT_TRUE(SystemShutdownFlag);
  system.Loop();
  EXPECT_TRUE(system.frames.empty());
}

// The system with its queue, keyboard and mouse but no drivers.
class OS2Input : public SystemTest {
 protected:
  std::unique_ptr<TestSystem> system;

  void SetUp() override {
    SystemTest::SetUp();
    // Must follow the base SetUp, which puts the real clock back. The fixed reading lets tests
    // compare event times exactly.
    SystemSetClock([]() -> uint32_t { return 1234; });
    system.reset(new TestSystem);
    // Initialize is not called here, so the queue and both input devices are made by hand.
    system->eventQueue = std::make_unique<nxEventRing>(256);
    system->InitKeyboard();
    system->InitMouse();
  }
  void TearDown() override {
    // The system goes first, while the configuration and the other globals that the base class
    // resets still exist.
    system.reset();
    SystemTest::TearDown();
  }
  // A failed ASSERT returns from this helper only, so the calling test goes on. Opening again
  // reads the mouse settings again.
  void Open() {
    ASSERT_TRUE(system->keyboard->Open(system->eventQueue.get()));
    ASSERT_TRUE(system->mouse->Open(&system->scfiSystem, system->eventQueue.get()));
  }
  // Empties the queue in order until Get returns null. The caller owns the events, and ignoring
  // the result deletes them.
  std::vector<std::unique_ptr<nxInputEvent>> Drain() {
    std::vector<std::unique_ptr<nxInputEvent>> events;
    while (nxInputEvent* e = system->eventQueue->Get()) events.emplace_back(e);
    return events;
  }
};

TEST_F(OS2Input, EventsBeforeOpenAreDropped) {
  nxOS2WindowCallback& cb = system->scfiWindowCallback;
  cb.KeyEvent(30, true);
  cb.MouseEvent(0, false, 5, 5, 0);
  cb.MouseEvent(1, true, 5, 5, 0);
  EXPECT_TRUE(system->eventQueue->IsEmpty());
}

TEST_F(OS2Input, ScanCodesBecomeKeyEvents) {
  Open();
  nxOS2WindowCallback& cb = system->scfiWindowCallback;
  cb.KeyEvent(42, true);   // Shift
  cb.KeyEvent(30, true);   // a
  cb.KeyEvent(58, true);   // Caps Lock: no key code
  cb.KeyEvent(200, true);  // beyond the table
  cb.KeyEvent(30, false);
  cb.KeyEvent(42, false);
  const auto events = Drain();
  // Six events go in and four come out, as scan codes 58 and 200 yield nothing.
  ASSERT_EQ(4u, events.size());
  EXPECT_EQ(kKeyShift, events[0]->key);
  EXPECT_EQ('A', events[1]->key);
  EXPECT_EQ(1234, events[1]->time);
  // KeyEvent takes no modifiers: the Shift bit comes from the earlier press of scan code 42.
  EXPECT_EQ(static_cast<int>(kModFirstpress | kModShift), events[1]->shift);
  EXPECT_EQ(kEvKeyUp, events[2]->Type);
  EXPECT_EQ('A', events[2]->key);
  EXPECT_EQ(kEvKeyUp, events[3]->Type);
}

TEST_F(OS2Input, MouseEventsWithModifierBits) {
  Open();
  nxOS2WindowCallback& cb = system->scfiWindowCallback;
  cb.MouseEvent(0, false, 10, 20, 0);
  cb.MouseEvent(1, true, 10, 20, kModAlt);
  cb.MouseEvent(1, false, 10, 20, 0);
  cb.MouseEvent(12, true, 10, 20, 0);  // no such button
  const auto events = Drain();
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(kEvMouseMove, events[0]->Type);
  EXPECT_EQ(kEvButtonDown, events[1]->Type);
  // Mouse events carry the modifiers passed with them, here Alt, though no Alt key was pressed on
  // the keyboard.
  EXPECT_EQ(kModAlt, events[1]->mouseShift);
  EXPECT_EQ(kEvButtonUp, events[2]->Type);
  EXPECT_EQ(10, system->mouse->GetLastX());
  EXPECT_EQ(20, system->mouse->GetLastY());
}

TEST_F(OS2Input, FocusLossReleasesHeldKeysAndButtons) {
  Open();
  nxOS2WindowCallback& cb = system->scfiWindowCallback;
  cb.KeyEvent(29, true);  // Ctrl held
  cb.MouseEvent(1, true, 40, 50, 0);
  Drain();

  cb.FocusEvent(true);  // no change: nothing
  EXPECT_TRUE(system->eventQueue->IsEmpty());
  cb.FocusEvent(false);
  auto events = Drain();
  // The broadcast comes before the release. The button is released at 0,0 and not at 40,50 where
  // it went down, and the held Ctrl is cleared without a key-up event.
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(kEvBroadcast, events[0]->Type);
  EXPECT_EQ(kBcFocuschanged, events[0]->code);
  EXPECT_EQ(0, events[0]->info);
  EXPECT_EQ(kEvButtonUp, events[1]->Type);
  EXPECT_EQ(1, events[1]->button);
  EXPECT_EQ(0, events[1]->x);
  EXPECT_EQ(0, events[1]->y);
  EXPECT_FALSE(system->keyboard->GetKeyState(kKeyCtrl));

  cb.FocusEvent(false);
  EXPECT_TRUE(system->eventQueue->IsEmpty());
  cb.FocusEvent(true);
  events = Drain();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(1, events[0]->info);
  // After the reset the next key press is a first press without Ctrl.
  cb.KeyEvent(30, true);
  events = Drain();
  EXPECT_EQ(static_cast<int>(kModFirstpress), events[0]->shift);
}

TEST_F(OS2Input, MouseDoubleClickSettingsFromConfiguration) {
  SetConfig("[MouseDriver]\nDoubleClockTime = 50\nDoubleClickDist = 0\n");
  Open();
  EXPECT_EQ(50, mouseDoubleClickTime);
  EXPECT_EQ(0, mouseDoubleClickDist);
  // Without a configuration the second Open must fall back to 300 and 2. The pointer is set to
  // null because TearDown deletes it again.
  delete SystemConfig;
  SystemConfig = nullptr;
  Open();
  EXPECT_EQ(300, mouseDoubleClickTime);
  EXPECT_EQ(2, mouseDoubleClickDist);
}

}  // namespace
