// The message box run modally under scripted keys and clicks: the buttons of each flag set,
// their order and focus, the codes returned, the icon, and the lines of its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/messagebox.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws_helpers.h"

namespace {

class MessageBoxTest : public nxWsAppTest {};

// A desktop wide and tall enough for the longest line and the most lines a box keeps.
class WideApp : public nxTestApp {
 public:
  WideApp() : nxTestApp(kBgFill, "1600x1400") {}
};
using MessageBoxWideTest = nxWsAppTestOf<WideApp>;

// What the box held while it ran.
struct Seen {
  std::vector<std::string> buttons;  // left to right
  std::string focused;
  std::vector<std::string> lines;
  std::vector<int> lineX;
  bool icon = false;
  nxIntRect iconRect, window;
};

nxDialog* BoxDialog(nxTestApp& app) {
  nxComponent* const window = app.GetModal();
  return window ? static_cast<nxDialog*>(window->GetChild(kWidClient)) : nullptr;
}

Seen Look(nxTestApp& app) {
  Seen seen;
  nxDialog* const d = BoxDialog(app);
  if (!d) return seen;
  seen.window = app.GetModal()->bound;
  std::vector<nxButton*> buttons;
  nxComponent* c = d->GetTop();
  for (int n = d->ChildCount(); n > 0; n--, c = c->next) {
    if (nxButton* const b = dynamic_cast<nxButton*>(c)) buttons.push_back(b);
    if (nxStatic* const s = dynamic_cast<nxStatic*>(c)) {
      if (s->staticStyle == kSsPixmap) {
        seen.icon = true;
        seen.iconRect = s->bound;
      }
    }
  }
  std::sort(buttons.begin(), buttons.end(),
            [](nxButton* a, nxButton* b) { return a->bound.xmin < b->bound.xmin; });
  for (nxButton* b : buttons) seen.buttons.push_back(b->GetText());
  if (nxComponent* const f = d->GetFocused()) seen.focused = f->GetText() ? f->GetText() : "";
  // Lines top to bottom.
  std::vector<nxStatic*> lines;
  c = d->GetTop();
  for (int n = d->ChildCount(); n > 0; n--, c = c->next)
    if (nxStatic* const s = dynamic_cast<nxStatic*>(c); s && s->staticStyle == kSsText)
      lines.push_back(s);
  std::sort(lines.begin(), lines.end(),
            [](nxStatic* a, nxStatic* b) { return a->bound.ymin < b->bound.ymin; });
  for (nxStatic* s : lines) {
    seen.lines.push_back(s->GetText() ? s->GetText() : "");
    seen.lineX.push_back(s->bound.xmin);
  }
  return seen;
}

// Runs the box from frame 1 with the script; what it showed in frame 2 goes to seen.
int RunBox(nxTestApp& app, uint32_t flags, const std::string& text,
           const std::vector<nxScriptStep>& script, Seen* seen = nullptr) {
  int result = -1;
  app.script = script;
  app.beforeFrame = [&](int frame) {
    if (frame != 1) return;
    result = MessageBox(&app, "Question", text.c_str(), flags);
    // A box still open at the last frame ends with 13 too: that is no answer to the keys.
    if (app.frame >= app.lastFrame) result = -1;
  };
  app.afterFrame = [&](int frame) {
    // The first frame of the box's own loop.
    if (frame == 2 && seen) *seen = Look(app);
  };
  app.Run(script.empty() ? 3 : script.back().frame + 2);
  app.beforeFrame = nullptr;
  app.afterFrame = nullptr;
  return result;
}

struct FlagCase {
  uint32_t flags;
  std::vector<nxScriptStep> keys;
  std::vector<std::string> buttons;
  std::string focused;
  int result;
};
class MessageBoxFlagTest : public nxWsAppTest, public testing::WithParamInterface<FlagCase> {};

TEST_P(MessageBoxFlagTest, FlagSetsAndKeysGiveTheCodes) {
  const FlagCase& c = GetParam();
  Seen seen;
  std::vector<nxScriptStep> keys = c.keys;
  if (c.result == -2) keys = Steps({keys, KeyTap(4, kScanEsc)});
  const int result = RunBox(*app, c.flags, "Sure?", keys, &seen);
  EXPECT_EQ(c.result == -2 ? nxcmdCancel : c.result, result) << std::hex << c.flags;
  EXPECT_EQ(c.buttons, seen.buttons) << std::hex << c.flags;
  EXPECT_EQ(c.focused, seen.focused) << std::hex << c.flags;
  // The box is gone and nothing waits.
  EXPECT_EQ(nullptr, app->GetTop());
  EXPECT_EQ(nullptr, app->GetModal());
}

INSTANTIATE_TEST_SUITE_P(
    ButtonsAndKeys, MessageBoxFlagTest,
    testing::Values(
        FlagCase{0x11, KeyTap(3, kScanEnter), {"Ok"}, "Ok", nxcmdOK},
        FlagCase{0x30, KeyTap(3, kScanEsc), {"Ok", "Cancel"}, "Ok", nxcmdCancel},
        FlagCase{0x30, KeyTap(3, kScanO), {"Ok", "Cancel"}, "Ok", nxcmdOK},
        FlagCase{0x1A0, KeyTap(3, kScanEnter), {"Cancel", "Retry", "Ignore"}, "Retry", nxcmdRetry},
        FlagCase{0x1A0, KeyTap(3, kScanI), {"Cancel", "Retry", "Ignore"}, "Retry", nxcmdIgnore},
        FlagCase{0x40, KeyTap(3, kScanA), {"Abort"}, "Abort", nxcmdAbort},
        FlagCase{0x40, KeyTap(3, kScanSpace), {"Abort"}, "Abort", nxcmdAbort},
        FlagCase{0x03, KeyTap(3, kScanEnter), {}, "", -2},  // no buttons: Enter does nothing...
        FlagCase{0x03, KeyTap(3, kScanEsc), {}, "", nxcmdCancel}));  // ...Escape ends it

// 0: a click on Cancel; 1: the close button of the title row. Both give 13.
class MessageBoxCloseTest : public nxWsAppTest, public testing::WithParamInterface<int> {};

TEST_P(MessageBoxCloseTest, ClickAndCloseButton) {
  const int way = GetParam();
  int result = -1;
  app->beforeFrame = [&](int frame) {
    if (frame == 1) result = MessageBox(app.get(), "Question", "Really?", 0x90);
  };
  app->afterFrame = [&](int frame) {
    if (frame != 2) return;
    nxComponent* target = nullptr;
    if (way == 0) target = BoxDialog(*app)->GetChild(nxcmdRetry);
    else target = app->GetModal()->GetChild(kWidClose);
    ASSERT_NE(nullptr, target);
    int x = target->Width() / 2, y = target->Height() / 2;
    target->LocalToGlobal(x, y);
    app->script = Click(3, x, y);
  };
  app->Run(5);
  EXPECT_EQ(way == 0 ? nxcmdRetry : nxcmdCancel, result);
  EXPECT_EQ(nullptr, app->GetTop());
}

INSTANTIATE_TEST_SUITE_P(CancelAndClose, MessageBoxCloseTest, testing::Values(0, 1));

// A box opened over another (an error over a file dialog, a question over a question), beside
// another window: Escape ends the one on top, and the keys then go to the one underneath, whose
// default button Enter presses.
TEST_F(MessageBoxTest, TheKeysGoBackToTheBoxUnderneathWhenTheTopOneCloses) {
  new nxPaintedComponent(app.get(), 0, 0, 20, 20, 2, NXS_SELECTABLE);
  int under = -1, over = -1;
  app->script = Steps({KeyTap(4, kScanEsc), KeyTap(6, kScanEnter)});
  app->beforeFrame = [&](int frame) {
    if (frame == 1) under = MessageBox(app.get(), "Question", "Under", 0x30);
    else if (frame == 2) over = MessageBox(app.get(), "Question", "Over", 0x30);
  };
  app->Run(10);
  EXPECT_EQ(nxcmdCancel, over);
  EXPECT_EQ(nxcmdOK, under);
  EXPECT_EQ(nullptr, app->GetModal());
}

// Two breaks in a row make an empty middle line; a long line keeps 199 characters.
TEST_F(MessageBoxWideTest, LinesOfTheTextAndTheIcon) {
  Seen seen;
  const std::string longLine(250, 'x');
  RunBox(*app, 0x11, "a\n\nb\n" + longLine, KeyTap(3, kScanEnter), &seen);
  ASSERT_EQ(4u, seen.lines.size());
  EXPECT_EQ("a", seen.lines[0]);
  EXPECT_EQ("", seen.lines[1]);
  EXPECT_EQ("b", seen.lines[2]);
  EXPECT_EQ(std::string(199, 'x'), seen.lines[3]);
  // Icon 1 is 32 pixels at (8, ...); the text right of it.
  EXPECT_TRUE(seen.icon);
  EXPECT_EQ(32, seen.iconRect.Width());
  EXPECT_EQ(8, seen.iconRect.xmin);
  EXPECT_EQ(32 + 16, seen.lineX[0]);
}

// One short line and two buttons wider than it: the text stays at 8, the box is centred.
TEST_F(MessageBoxTest, ShortTextWithoutIconInACentredBox) {
  Seen seen;
  RunBox(*app, 0x30, "Hi", KeyTap(3, kScanEsc), &seen);
  ASSERT_EQ(1u, seen.lines.size());
  EXPECT_EQ(8, seen.lineX[0]);
  EXPECT_FALSE(seen.icon);
  EXPECT_EQ((160 - seen.window.Width()) / 2, seen.window.xmin);
  EXPECT_EQ((120 - seen.window.Height()) / 2, seen.window.ymin);
}

// Lines beyond 101 are dropped.
TEST_F(MessageBoxWideTest, LinesBeyondTheLastAreDropped) {
  Seen seen;
  std::string many;
  for (int i = 0; i < 150; i++) many += "l" + std::to_string(i) + "\n";
  RunBox(*app, 0x10, many, KeyTap(3, kScanEnter), &seen);
  ASSERT_EQ(size_t(kMessageBoxMaxLines), seen.lines.size());
  EXPECT_EQ("l100", seen.lines.back());
}

// What a binary file quoted in an error would give: a line far wider than the desktop with
// bytes that do not print, and more lines than it is tall. The box fits the desktop with its
// title, icon and button; bytes that do not print show as \xNN; what does not fit ends in "...".
struct FitCase {
  std::string text;
  std::string first;  // the first line shown
  std::string last;   // the last line shown
  bool fewer;         // fewer lines shown than the text has
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.first; }
class MessageBoxFitTest : public nxWsAppTest, public testing::WithParamInterface<FitCase> {};

std::string Binary() {
  std::string binary;
  for (int i = 1; i < 300; i++) binary += char(i % 256 == 0 || i % 256 == 10 ? 1 : i % 256);
  return binary;
}
std::string Tall() {
  std::string tall;
  for (int i = 0; i < 40; i++) tall += "line " + std::to_string(i) + "\n";
  return tall;
}

TEST_P(MessageBoxFitTest, AMessageShowsWhatFitsTheDesktop) {
  const FitCase& c = GetParam();
  Seen seen;
  RunBox(*app, 0x11, c.text, KeyTap(3, kScanEnter), &seen);
  ASSERT_FALSE(seen.lines.empty());
  EXPECT_GE(seen.window.xmin, 0);
  EXPECT_GE(seen.window.ymin, 0);
  EXPECT_LE(seen.window.xmax, 160);
  EXPECT_LE(seen.window.ymax, 120);
  EXPECT_TRUE(seen.icon);
  EXPECT_EQ(1u, seen.buttons.size());
  for (const std::string& line : seen.lines)
    for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << int(ch) << " in " << line;
  const std::string& first = seen.lines.front();
  EXPECT_EQ(c.first, first.substr(0, c.first.size())) << first;
  const std::string& last = seen.lines.back();
  ASSERT_GE(last.size(), c.last.size());
  EXPECT_EQ(c.last, last.substr(last.size() - c.last.size())) << last;
  if (c.fewer) {
    EXPECT_LT(seen.lines.size(), 40u);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, MessageBoxFitTest,
                         testing::Values(FitCase{Binary(), "\\x01", "...", false},
                                         FitCase{Tall(), "line 0", "...", true},
                                         FitCase{"\x01\x7f\xff\tok", "\\x01\\x7f\\xff ok",
                                                 "\\x01\\x7f\\xff ok", false}));

}  // namespace
