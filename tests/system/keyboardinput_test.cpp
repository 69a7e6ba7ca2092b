#include "system/keyboardinput.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Ev {
  int type, key;
  uint32_t shift;
};

std::vector<Ev> Drain(nxEventRing& ring) {
  std::vector<Ev> events;
  while (nxInputEvent* e = ring.Get()) {
    events.push_back({e->Type, e->Key, static_cast<uint32_t>(e->Shift)});
    delete e;
  }
  return events;
}

class Keyboard : public ::testing::Test {
 protected:
  nxEventRing ring{256};
  nxOS2KeyboardInput keyboard;
  void SetUp() override { ASSERT_TRUE(keyboard.Open(&ring)); }
};

TEST_F(Keyboard, FirstPressBitOnlyOnFirstKeyDown) {
  keyboard.KeyDown(10, 'x');
  keyboard.KeyDown(20, 'x');  // auto-repeat
  keyboard.KeyUp(30, 'x');
  keyboard.KeyDown(40, 'x');
  keyboard.KeyDown(50, NXKEY_UP);
  keyboard.KeyDown(60, NXKEY_UP);
  const auto events = Drain(ring);
  ASSERT_EQ(6u, events.size());
  EXPECT_EQ(NXMOD_FIRSTPRESS, events[0].shift);
  EXPECT_EQ(0u, events[1].shift);
  EXPECT_EQ(nxevKeyUp, events[2].type);
  EXPECT_EQ(0u, events[2].shift);
  EXPECT_EQ(NXMOD_FIRSTPRESS, events[3].shift);
  // Codes from 1000 never carry it.
  EXPECT_EQ(0u, events[4].shift);
  EXPECT_EQ(0u, events[5].shift);
}

TEST_F(Keyboard, ShiftTranslatesBothDownAndUp) {
  keyboard.KeyDown(0, NXKEY_SHIFT);
  keyboard.KeyDown(0, 'a');
  keyboard.KeyUp(0, 'a');
  keyboard.KeyUp(0, NXKEY_SHIFT);
  keyboard.KeyDown(0, 'a');
  const auto events = Drain(ring);
  ASSERT_EQ(5u, events.size());
  // Shift's own key-down does not yet carry the shift bit.
  EXPECT_EQ(NXKEY_SHIFT, events[0].key);
  EXPECT_EQ(0u, events[0].shift);
  EXPECT_EQ('A', events[1].key);
  EXPECT_EQ(NXMOD_FIRSTPRESS | NXMOD_SHIFT, events[1].shift);
  EXPECT_EQ('A', events[2].key);
  EXPECT_EQ(nxevKeyUp, events[2].type);
  EXPECT_EQ(NXKEY_SHIFT, events[3].key);
  EXPECT_EQ('a', events[4].key);
  EXPECT_EQ(NXMOD_FIRSTPRESS, events[4].shift);
}

TEST(KeyboardShift, UsLayoutTable) {
  const struct {
    int plain, shifted;
  } cases[] = {{'1', '!'},
               {'2', '@'},
               {'3', '#'},
               {'4', '$'},
               {'5', '%'},
               {'6', '^'},
               {'7', '&'},
               {'8', '*'},
               {'9', '('},
               {'0', ')'},
               {'\'', '"'},
               {',', '<'},
               {'-', '_'},
               {'.', '>'},
               {'/', '?'},
               {';', ':'},
               {'=', '+'},
               {'[', '{'},
               {'\\', '|'},
               {']', '}'},
               {'`', '~'},
               {'a', 'A'},
               {'o', 'O'},
               {'z', 'Z'},
               // Unchanged.
               {'A', 'A'},
               {' ', ' '},
               {'*', '*'},
               {NXKEY_ENTER, NXKEY_ENTER},
               {NXKEY_F1, NXKEY_F1},
               {127, 127},
               {200, 200}};
  for (const auto& c : cases)
    EXPECT_EQ(c.shifted, nxKeyboardInput::ShiftedCode(c.plain)) << c.plain;
}

TEST_F(Keyboard, ModifierBitsFromHeldKeys) {
  keyboard.KeyDown(0, NXKEY_CTRL);
  keyboard.KeyDown(0, NXKEY_ALT);
  keyboard.KeyDown(0, 'c');
  keyboard.KeyUp(0, NXKEY_CTRL);
  keyboard.KeyDown(0, 'c');
  const auto events = Drain(ring);
  ASSERT_EQ(5u, events.size());
  EXPECT_EQ(NXMOD_CTRL, static_cast<int>(events[1].shift));  // Alt's down: Ctrl was held
  EXPECT_EQ(NXMOD_FIRSTPRESS | NXMOD_CTRL | NXMOD_ALT, events[2].shift);
  EXPECT_EQ(static_cast<uint32_t>(NXMOD_ALT), events[4].shift);
  EXPECT_TRUE(keyboard.GetKeyState(NXKEY_ALT));
  EXPECT_FALSE(keyboard.GetKeyState(NXKEY_CTRL));
}

TEST_F(Keyboard, OutOfRangeKeyCodesAreDropped) {
  for (int code : {0, -1, -1000, 256, 999, NXKEY_LAST + 1, 1 << 30}) {
    keyboard.KeyDown(0, code);
    keyboard.KeyUp(0, code);
  }
  EXPECT_TRUE(ring.IsEmpty());
}

TEST_F(Keyboard, ResetClearsStateAndDownFlags) {
  keyboard.KeyDown(0, NXKEY_SHIFT);
  keyboard.KeyDown(0, 'q');
  keyboard.Reset();
  EXPECT_FALSE(keyboard.GetKeyState(NXKEY_SHIFT));
  keyboard.KeyDown(0, 'q');
  const auto events = Drain(ring);
  // After the reset 'q' is a first press again and unshifted.
  EXPECT_EQ('q', events.back().key);
  EXPECT_EQ(NXMOD_FIRSTPRESS, events.back().shift);
}

TEST(KeyboardScanCodes, Table) {
  nxOS2KeyboardInput keyboard;
  const struct {
    int scan, key;
  } cases[] = {{1, NXKEY_ESC},
               {2, '1'},
               {11, '0'},
               {12, '-'},
               {13, '='},
               {14, NXKEY_BACKSPACE},
               {15, NXKEY_TAB},
               {16, 'q'},
               {27, ']'},
               {28, NXKEY_ENTER},
               {29, NXKEY_CTRL},
               {30, 'a'},
               {39, ';'},
               {40, '\''},
               {41, '`'},
               {42, NXKEY_SHIFT},
               {43, '\\'},
               {44, 'z'},
               {53, '/'},
               {54, NXKEY_SHIFT},
               {55, '*'},
               {56, NXKEY_ALT},
               {57, ' '},
               {58, 0} /* Caps Lock */,
               {59, NXKEY_F1},
               {68, NXKEY_F10},
               {69, 0},
               {71, NXKEY_HOME},
               {72, NXKEY_UP},
               {73, NXKEY_PGUP},
               {74, '-'},
               {75, NXKEY_LEFT},
               {76, NXKEY_CENTER},
               {77, NXKEY_RIGHT},
               {78, '+'},
               {79, NXKEY_END},
               {80, NXKEY_DOWN},
               {81, NXKEY_PGDN},
               {82, NXKEY_INS},
               {83, NXKEY_DEL},
               {87, NXKEY_F11},
               {88, NXKEY_F12},
               {90, NXKEY_ENTER},
               {91, NXKEY_CTRL},
               {94, NXKEY_ALT},
               {96, NXKEY_HOME},
               {97, NXKEY_UP},
               {98, NXKEY_PGUP},
               {99, NXKEY_LEFT},
               {100, NXKEY_RIGHT},
               {101, NXKEY_END},
               {102, NXKEY_DOWN},
               {103, NXKEY_PGDN},
               {104, NXKEY_INS},
               {105, NXKEY_DEL},
               {127, 0},
               {128, 0},
               {255, 0},
               {-1, 0},
               {100000, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.key, keyboard.TranslateScanCode(c.scan)) << c.scan;
}

TEST(KeyboardScanCodes, ClosedOrUnmappedGivesNoEvent) {
  nxEventRing ring(16);
  nxOS2KeyboardInput keyboard;
  keyboard.ScanCodeEvent(30, true);  // not open yet
  ASSERT_TRUE(keyboard.Open(&ring));
  keyboard.ScanCodeEvent(58, true);   // Caps Lock: table entry 0
  keyboard.ScanCodeEvent(200, true);  // beyond the table
  EXPECT_TRUE(ring.IsEmpty());
  keyboard.ScanCodeEvent(30, true);
  const auto events = Drain(ring);
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ('a', events[0].key);
}

}  // namespace
