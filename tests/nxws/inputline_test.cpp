// The input line: editing, selection, word moves and insert and overwrite modes by a table of
// key sequences, scrolling of a narrow line, the mouse (placing, drag selection, double click)
// and the blinking cursor on the test clock, checked on real pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nxws/inputline.h"
#include "nxws_helpers.h"

namespace {

class InputLineTest : public nxWsAppTest {};

// The key is either a plain character code such as 'x' or one of the kKey constants, and mods
// holds the kMod flags held down with it.
struct KeyPress {
  int key, mods;
};

// Hands the key straight to the line's HandleEvent, so neither focus nor a frame of the
// application is involved, and returns whether the line took the key.
bool Press(nxInputLine* line, const KeyPress& k) {
  nxInputEvent e(0, kEvKeyDown, k.key, k.mods);
  return line->HandleEvent(e);
}

// Every case gets a new line with its own text, cursor and selection, plays its keys, and compares
// the state left after the last one.
TEST_F(InputLineTest, EditingTable) {
  const int shiftKey = kModShift, ctrlKey = kModCtrl;
  struct Case {
    const char* name;
    int maxLength;
    const char* text;
    int cursor, selStart, selEnd;
    bool insert;
    std::vector<KeyPress> keys;
    const char* result;
    // The selection is written low end first, and 0, 0 stands for no selection, as after a
    // deletion.
    int resultCursor, resultStart, resultEnd;
    // Being taken is separate from having an effect: 'x' typed into a full line changes nothing
    // yet is taken, while Ctrl+A is passed on.
    bool taken;  // of the last key
  };
  // Overwriting at 2 in a full "abcde" gives "abxde" since the length stays 5, but at 5 it would
  // append and is refused. Word moves stop at the start of a word: in "foo bar", Ctrl+Left from 6
  // and Ctrl+Right from 1 both land on 4.
  const Case cases[] = {
      {"full line refuses in insert mode",
       5,
       "abcde",
       5,
       0,
       0,
       true,
       {{'x', 0}},
       "abcde",
       5,
       0,
       0,
       true},
      {"overwrite at the maximum refuses",
       5,
       "abcde",
       5,
       0,
       0,
       false,
       {{'x', 0}},
       "abcde",
       5,
       0,
       0,
       true},
      {"overwrite replaces", 5, "abcde", 2, 0, 0, false, {{'x', 0}}, "abxde", 3, 0, 0, true},
      {"overwrite appends at the end", 5, "abc", 3, 0, 0, false, {{'x', 0}}, "abcx", 4, 0, 0, true},
      {"insert in the middle",
       8,
       "abc",
       1,
       0,
       0,
       true,
       {{'x', 0}, {'y', 0}},
       "axybc",
       3,
       0,
       0,
       true},
      {"backspace at 0", 8, "abc", 0, 0, 0, true, {{kKeyBackspace, 0}}, "abc", 0, 0, 0, true},
      {"del at the end", 8, "abc", 3, 0, 0, true, {{kKeyDel, 0}}, "abc", 3, 0, 0, true},
      {"backspace", 8, "abcdef", 3, 0, 0, true, {{kKeyBackspace, 0}}, "abdef", 2, 0, 0, true},
      {"del", 8, "abcdef", 1, 0, 0, true, {{kKeyDel, 0}}, "acdef", 1, 0, 0, true},
      {"del with a selection", 8, "abcdef", 4, 1, 4, true, {{kKeyDel, 0}}, "aef", 1, 0, 0, true},
      {"typing replaces the selection",
       8,
       "abcdef",
       3,
       1,
       3,
       true,
       {{'X', 0}},
       "aXdef",
       2,
       0,
       0,
       true},
      {"shift+right twice",
       8,
       "abcdef",
       1,
       0,
       0,
       true,
       {{kKeyRight, shiftKey}, {kKeyRight, shiftKey}},
       "abcdef",
       3,
       1,
       3,
       true},
      {"then left clears",
       8,
       "abcdef",
       1,
       0,
       0,
       true,
       {{kKeyRight, shiftKey}, {kKeyRight, shiftKey}, {kKeyLeft, 0}},
       "abcdef",
       2,
       0,
       0,
       true},
      {"shift+left shrinks from the end",
       8,
       "abcdef",
       1,
       0,
       0,
       true,
       {{kKeyRight, shiftKey}, {kKeyRight, shiftKey}, {kKeyLeft, shiftKey}},
       "abcdef",
       2,
       1,
       2,
       true},
      {"ctrl+left", 8, "foo bar", 6, 0, 0, true, {{kKeyLeft, ctrlKey}}, "foo bar", 4, 0, 0, true},
      {"ctrl+right", 8, "foo bar", 1, 0, 0, true, {{kKeyRight, ctrlKey}}, "foo bar", 4, 0, 0, true},
      {"home and end", 8, "abc", 1, 0, 2, true, {{kKeyEnd, 0}}, "abc", 3, 0, 0, true},
      {"home", 8, "abc", 2, 0, 0, true, {{kKeyHome, 0}}, "abc", 0, 0, 0, true},
      {"ctrl+slash selects all", 8, "abc", 1, 0, 0, true, {{'/', ctrlKey}}, "abc", 1, 0, 3, true},
      {"ctrl+backslash clears", 8, "abc", 1, 0, 3, true, {{'\\', ctrlKey}}, "abc", 1, 0, 0, true},
      {"function key taken, ignored", 8, "abc", 1, 0, 0, true, {{kKeyF1, 0}}, "abc", 1, 0, 0, true},
      {"ctrl+a not taken", 8, "abc", 1, 0, 0, true, {{'a', ctrlKey}}, "abc", 1, 0, 0, false},
      {"control character not taken", 8, "abc", 1, 0, 0, true, {{3, 0}}, "abc", 1, 0, 0, false},
      {"alt+left goes on", 8, "abc", 1, 0, 0, true, {{kKeyLeft, kModAlt}}, "abc", 1, 0, 0, false},
      {"negative maximum is 0", -3, "abc", 0, 0, 0, true, {{'x', 0}}, "", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    nxInputLine* const line = new nxInputLine(app.get(), c.maxLength, 1);
    line->SetRect(0, 0, 150, 16);
    // The text has to come first because the cursor and selection are clamped to it. With the
    // maximum of -3, nothing of "abc" is kept.
    line->SetText(c.text);
    line->SetCursorPos(c.cursor, false);
    // Set after the cursor, as placing the cursor without extending drops the selection.
    line->SetSelection(c.selStart, c.selEnd);
    // The mode belongs to the application and not to the line, so each case sets it and the test
    // puts it back after the loop.
    app->insertMode = c.insert;
    bool taken = false;
    for (const KeyPress& k : c.keys) taken = Press(line, k);
    EXPECT_STREQ(c.result, line->GetText()) << c.name;
    EXPECT_EQ(c.resultCursor, line->cursor) << c.name;
    // The stored ends may be in either order, depending on the direction of selecting, so they are
    // sorted before comparing.
    EXPECT_EQ(c.resultStart, std::min(line->selStart, line->selEnd)) << c.name;
    EXPECT_EQ(c.resultEnd, std::max(line->selStart, line->selEnd)) << c.name;
    EXPECT_EQ(c.taken, taken) << c.name;
    delete line;
  }
  app->insertMode = true;

  // SetText keeps what fits and clamps the indices.
  nxInputLine* const line = new nxInputLine(app.get(), 4, 0);
  line->SetText("0123456789");
  EXPECT_STREQ("0123", line->GetText());
  // The cursor stands at 4, past the end of the next text, and must be pulled back to 2.
  line->SetCursorPos(4, false);
  line->SetText("ab");
  EXPECT_EQ(2, line->cursor);
  // Room for exactly two characters and the terminator.
  char copy[3];
  line->GetText(copy, sizeof copy);
  EXPECT_STREQ("ab", copy);
  delete line;
}

// Refuses digits and any text longer than three characters.
class FilteredLine : public nxInputLine {
 public:
  using nxInputLine::nxInputLine;
  bool AcceptChar(int c) override { return c < '0' || c > '9'; }
  // Receives the text as it would become, not as it is: with "abc" in the line, a 'd' is judged as
  // "abcd".
  bool AcceptText(const char* t) override { return std::string(t).size() <= 3; }
};

TEST_F(InputLineTest, SubclassesFilterCharactersAndTexts) {
  FilteredLine* const line = new FilteredLine(app.get(), 10, 1);
  // '1' is stopped by AcceptChar and 'd' by AcceptText, so neither moves the cursor.
  for (int k : {'a', '1', 'b', 'c', 'd'}) Press(line, {k, 0});
  EXPECT_STREQ("abc", line->GetText());
  EXPECT_EQ(3, line->cursor);
}

TEST_F(InputLineTest, ScrollingKeepsTheCursorVisible) {
  nxInputLine* const line = new nxInputLine(app.get(), 40, 0);
  line->SetRect(0, 0, 30, 12);
  line->SetText("abcdefghijklmnopqrstuvwxyz");
  Press(line, {kKeyEnd, 0});
  EXPECT_GT(line->firstVisible, 0);
  // CharX counts from the line's own left edge, so the limit is its width of 30.
  EXPECT_LE(line->CharX(line->cursor), 30);
  Press(line, {kKeyHome, 0});
  EXPECT_EQ(0, line->firstVisible);

  // Too narrow for a single character: the walk stops with the cursor first.
  line->SetRect(0, 0, 2, 12);
  Press(line, {kKeyEnd, 0});
  // 26 is the position after the last letter; Left then takes the cursor to 25, and the first
  // visible character goes with it.
  EXPECT_EQ(26, line->firstVisible);
  Press(line, {kKeyLeft, 0});
  EXPECT_EQ(25, line->firstVisible);
}

TEST_F(InputLineTest, MousePlacesSelectsAndDoubleClicks) {
  nxInputLine* const line = new nxInputLine(app.get(), 40, 1);
  line->SetRect(10, 10, 150, 26);
  line->SetText("foo bar baz");
  app->Run(1);  // lays out the text origin
  const int y = 18;
  // CharX is relative to the line, which starts at x 10 on the screen; one more pixel puts the
  // point just inside the character.
  const int x2 = 10 + line->CharX(2) + 1, x5 = 10 + line->CharX(5) + 1;
  // Press, move and release fall in frames 2 to 4, since frame 1 has already run.
  app->script = {MouseStep(2, 1, true, x2, y), MouseStep(3, 0, false, x5, y),
                 MouseStep(4, 1, false, x5, y)};
  app->Run(3);
  EXPECT_EQ(line, app->GetFocused());
  EXPECT_EQ(5, line->cursor);
  EXPECT_EQ(2, line->selStart);
  EXPECT_EQ(5, line->selEnd);
  EXPECT_EQ(nullptr, app->GetMouseCapture());

  // A double click with a selection selects everything; without, the word and the blank after.
  nxInputEvent twice(0, kEvDoubleClick, x5 - 10, y - 10, 1, 0);
  line->HandleEvent(twice);
  EXPECT_EQ(0, line->selStart);
  EXPECT_EQ(11, line->selEnd);
  // Drops the selection, so that the second double click takes the word branch.
  line->SetCursorPos(1, false);
  line->HandleEvent(twice);
  EXPECT_EQ(0, line->selStart);
  // The word is the one at the cursor, not under the pointer: the click lies at character 5, in
  // "bar", but the cursor at 1 selects "foo" and its blank, 0 to 4.
  EXPECT_EQ(4, line->selEnd);
}

TEST_F(InputLineTest, CursorBlinksOnTheClock) {
  nxInputLine* const line = new nxInputLine(app.get(), 40, 1);
  line->SetRect(10, 10, 150, 26);
  line->Select();
  // The insert bar at position 0 covers x 11 and 12 of the screen.
  std::vector<bool> shown, black;
  // Records the flag and a pixel of the bar after each frame, so that a flag that changes without
  // a repaint is noticed.
  app->afterFrame = [&](int) {
    shown.push_back(line->cursorShown);
    black.push_back(SameRgb(PenRGB(0), app->At(12, 18)));
  };
  // The cursor starts hidden, is on by 340 after the first reading, still on 160 later, and off
  // again 340 after it was seen to come on.
  app->script = {ClockStep(1, 10000), ClockStep(2, 10340), ClockStep(3, 10500),
                 ClockStep(4, 10680)};
  app->Run(4);
  EXPECT_EQ(std::vector<bool>({false, true, true, false}), shown);
  EXPECT_EQ(shown, black);
}

}  // namespace
