/*
 * Feeds key presses, releases and scan codes to the keyboard input and checks the events that
 * arrive in its ring. Events carry a key code and modifier bits, both worked out from the keys
 * held at that moment, so the order of calls within a test matters. The keyboard has to be opened
 * on a ring before it can deliver. The tests then drain the ring and compare the events by
 * position.
 */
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

// Empties the ring into plain copies and deletes the events, since Get passes ownership to the
// caller.
std::vector<Ev> Drain(nxEventRing& ring) {
  std::vector<Ev> events;
  while (nxInputEvent* e = ring.Get()) {
    events.push_back({e->Type, e->key, static_cast<uint32_t>(e->shift)});
    delete e;
  }
  return events;
}

class Keyboard : public ::testing::Test {
 protected:
  // Declared before the keyboard, so it is destroyed after it and outlives the pointer given to
  // Open.
  nxEventRing ring{256};
  nxOS2KeyboardInput keyboard;
  void SetUp() override { ASSERT_TRUE(keyboard.Open(&ring)); }
};

// The first-press bit marks a key going down from the released state: set at 10, absent from the
// repeat at 20, and set again at 40 because the key came up at 30.
TEST_F(Keyboard, FirstPressBitOnlyOnFirstKeyDown) {
  keyboard.KeyDown(10, 'x');
  keyboard.KeyDown(20, 'x');  // auto-repeat
  keyboard.KeyUp(30, 'x');
  keyboard.KeyDown(40, 'x');
  keyboard.KeyDown(50, kKeyUp);
  keyboard.KeyDown(60, kKeyUp);
  const auto events = Drain(ring);
  ASSERT_EQ(6u, events.size());
  EXPECT_EQ(kModFirstpress, events[0].shift);
  EXPECT_EQ(0u, events[1].shift);
  EXPECT_EQ(kEvKeyUp, events[2].type);
  EXPECT_EQ(0u, events[2].shift);
  EXPECT_EQ(kModFirstpress, events[3].shift);
  // Codes from 1000 never carry it.
  EXPECT_EQ(0u, events[4].shift);
  EXPECT_EQ(0u, events[5].shift);
}

// The bits show the state before the event's own key is applied. Shift's key-down therefore has
// none, while the 'a' after it becomes 'A' with the shift bit.
TEST_F(Keyboard, ShiftTranslatesBothDownAndUp) {
  keyboard.KeyDown(0, kKeyShift);
  keyboard.KeyDown(0, 'a');
  keyboard.KeyUp(0, 'a');
  keyboard.KeyUp(0, kKeyShift);
  keyboard.KeyDown(0, 'a');
  const auto events = Drain(ring);
  ASSERT_EQ(5u, events.size());
  // Shift's own key-down does not yet carry the shift bit.
  EXPECT_EQ(kKeyShift, events[0].key);
  EXPECT_EQ(0u, events[0].shift);
  EXPECT_EQ('A', events[1].key);
  EXPECT_EQ(kModFirstpress | kModShift, events[1].shift);
  // The release is translated as well, so a reader that matches key-down with key-up sees 'A' in
  // both.
  EXPECT_EQ('A', events[2].key);
  EXPECT_EQ(kEvKeyUp, events[2].type);
  EXPECT_EQ(kKeyShift, events[3].key);
  EXPECT_EQ('a', events[4].key);
  EXPECT_EQ(kModFirstpress, events[4].shift);
}

// Covers the digits and punctuation marks of a US layout and samples the letters. Codes without a
// shifted form, such as 'A', space, '*' or the function keys, must come back as they are.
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
               {kKeyEnter, kKeyEnter},
               {kKeyF1, kKeyF1},
               {127, 127},
               {200, 200}};
  for (const auto& c : cases)
    EXPECT_EQ(c.shifted, nxKeyboardInput::ShiftedCode(c.plain)) << c.plain;
}

TEST_F(Keyboard, ModifierBitsFromHeldKeys) {
  keyboard.KeyDown(0, kKeyCtrl);
  keyboard.KeyDown(0, kKeyAlt);
  // Held from here to the end, so the second 'c' is a repeat: its event has the Alt bit but no
  // first-press bit.
  keyboard.KeyDown(0, 'c');
  keyboard.KeyUp(0, kKeyCtrl);
  keyboard.KeyDown(0, 'c');
  const auto events = Drain(ring);
  // Five events: three key-downs, the release of Ctrl, and the repeated 'c'.
  ASSERT_EQ(5u, events.size());
  EXPECT_EQ(kModCtrl, static_cast<int>(events[1].shift));  // Alt's down: Ctrl was held
  EXPECT_EQ(kModFirstpress | kModCtrl | kModAlt, events[2].shift);
  EXPECT_EQ(static_cast<uint32_t>(kModAlt), events[4].shift);
  EXPECT_TRUE(keyboard.GetKeyState(kKeyAlt));
  EXPECT_FALSE(keyboard.GetKeyState(kKeyCtrl));
}

TEST_F(Keyboard, OutOfRangeKeyCodesAreDropped) {
  // Takes values at and beyond both ends, and from the gap between the character codes up to 255
  // and the special keys from 1000.
  for (int code : {0, -1, -1000, 256, 999, kKeyLast + 1, 1 << 30}) {
    keyboard.KeyDown(0, code);
    keyboard.KeyUp(0, code);
  }
  EXPECT_TRUE(ring.IsEmpty());
}

// Without the reset the second 'q' would arrive as 'Q', with the shift bit and without the
// first-press bit.
TEST_F(Keyboard, ResetClearsStateAndDownFlags) {
  keyboard.KeyDown(0, kKeyShift);
  keyboard.KeyDown(0, 'q');
  keyboard.Reset();
  EXPECT_FALSE(keyboard.GetKeyState(kKeyShift));
  keyboard.KeyDown(0, 'q');
  // Only the last event is looked at, so the check doesn't depend on whether Reset itself posts
  // any.
  const auto events = Drain(ring);
  // After the reset 'q' is a first press again and unshifted.
  EXPECT_EQ('q', events.back().key);
  EXPECT_EQ(kModFirstpress, events.back().shift);
}

// A result of 0 means no key. Several scan codes may share one key, as 42 and 54 do for Shift, or
// 28 and 90 for Enter. Negative and large values must give 0 too, not read outside the table.
TEST(KeyboardScanCodes, Table) {
  nxOS2KeyboardInput keyboard;
  const struct {
    int scan, key;
  } cases[] = {{1, kKeyEsc},    {2, '1'},         {11, '0'},
               {12, '-'},       {13, '='},        {14, kKeyBackspace},
               {15, kKeyTab},   {16, 'q'},        {27, ']'},
               {28, kKeyEnter}, {29, kKeyCtrl},   {30, 'a'},
               {39, ';'},       {40, '\''},       {41, '`'},
               {42, kKeyShift}, {43, '\\'},       {44, 'z'},
               {53, '/'},       {54, kKeyShift},  {55, '*'},
               {56, kKeyAlt},   {57, ' '},        {58, 0} /* Caps Lock */,
               {59, kKeyF1},    {68, kKeyF10},    {69, 0},
               {71, kKeyHome},  {72, kKeyUp},     {73, kKeyPgup},
               {74, '-'},       {75, kKeyLeft},   {76, kKeyCenter},
               {77, kKeyRight}, {78, '+'},        {79, kKeyEnd},
               {80, kKeyDown},  {81, kKeyPgdn},   {82, kKeyIns},
               {83, kKeyDel},   {87, kKeyF11},    {88, kKeyF12},
               {90, kKeyEnter}, {91, kKeyCtrl},   {94, kKeyAlt},
               {96, kKeyHome},  {97, kKeyUp},     {98, kKeyPgup},
               {99, kKeyLeft},  {100, kKeyRight}, {101, kKeyEnd},
               {102, kKeyDown}, {103, kKeyPgdn},  {104, kKeyIns},
               {105, kKeyDel},  {127, 0},         {128, 0},
               {255, 0},        {-1, 0},          {100000, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.key, keyboard.TranslateScanCode(c.scan)) << c.scan;
}

TEST(KeyboardScanCodes, ClosedOrUnmappedGivesNoEvent) {
  nxEventRing ring(16);
  nxOS2KeyboardInput keyboard;
  // The same code gives 'a' once the keyboard is open, so what holds it back here is the missing
  // Open, not the table.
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
