// The editor's own controls driven through the window callback: the spin box's wrapping or
// stopping, clamping, typed numbers and held-arrow repeat under the test clock, check boxes toggled from their labels,
// radio groups, and the menu check marks set by command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "nxws/dialog.h"
#include "nxws/menu.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/timer.h"
#include "nxws/inputline.h"
#include "roomsmith/app/controls.h"
#include "roomsmith_helpers.h"

namespace {

// A dialog that notes the control notices reaching it.
class NoticeDialog : public nxDialog {
 public:
  std::vector<std::pair<int, nxComponent*>> notices;
  explicit NoticeDialog(nxComponent* parent) : nxDialog(parent, kDfNone) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand &&
        (event.code == nxcmdCheckChanging || event.code == nxcmdRadioChecked))
      notices.push_back({event.code, nxInfoPtr<nxComponent>(event.info)});
    return nxDialog::HandleEvent(event);
  }
};

class ControlsApp : public nxTestApp {
 public:
  ControlsApp() : nxTestApp(kBgFill, "320x240") {}
};

// The controls on a dialog that fills the screen and notes their notices.
class EditorControlsTest : public nxWsAppTestOf<ControlsApp> {
 protected:
  NoticeDialog* dialog = nullptr;

  void SetUp() override {
    nxWsAppTestOf<ControlsApp>::SetUp();
    if (HasFatalFailure()) return;
    dialog = new NoticeDialog(app.get());
    dialog->SetRect(0, 0, 320, 240);
    dialog->Select();
  }
  // A spin box of 3 to max on the dialog; 16 high, so the arrow square is the picture's own size.
  nxSpinBox* NewSpinBox(int max) {
    nxSpinBox* const spin = new nxSpinBox(dialog, 1);
    spin->SetRect(10, 10, 90, 26);
    spin->SetLimits(3, max, "%d");
    return spin;
  }
};

std::string ShownText(const nxComponent* c) { return c->GetText() ? c->GetText() : ""; }

bool IsBlack(const nxRgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }
bool IsWhite(const nxRgb& c) { return c.r == 255 && c.g == 255 && c.b == 255; }

// A screen pixel at a point of a component.
nxRgb PixelOf(nxTestApp& app, const nxComponent* c, int x, int y) {
  c->LocalToGlobal(x, y);
  return app.At(x, y);
}

TEST_F(EditorControlsTest, SpinBoxWrapsAndClampsToItsLimits) {
  nxSpinBox* const spin = NewSpinBox(256);
  EXPECT_EQ(3, spin->GetValue());
  struct Case {
    int start;
    int step;  // 0: set the start value only
    int value;
  };
  const Case cases[] = {
      {3, -1, 256},   {256, 1, 3}, {100, 1, 101}, {5, -10, 249}, {250, 10, 6},
      {1000, 0, 256}, {-40, 0, 3}, {2, 0, 3},     {257, 0, 256},
  };
  for (const Case& c : cases) {
    spin->SetValue(c.start);
    if (c.step) spin->Step(c.step);
    EXPECT_EQ(c.value, spin->GetValue()) << c.start << " " << c.step;
    EXPECT_EQ(std::to_string(c.value), ShownText(spin)) << c.start << " " << c.step;
  }
  // The same through the control's commands, with a format of its own.
  const nxSpinLimits limits = {0, 100, "%d%%"};
  dialog->SendCommand(spin, nxcmdSpinSetLimits, nxInfo(&limits));
  dialog->SendCommand(spin, nxcmdSpinSet, 150);
  EXPECT_EQ(100, dialog->SendCommand(spin, nxcmdSpinQuery));
  EXPECT_EQ("100%", ShownText(spin));

  // Value texts: the value indexes them, and stepping past either end goes to the other.
  const nxSpinString second = {"second", nxSpinBox::kAppend};
  spin->AddString("first");
  EXPECT_EQ(1, dialog->SendCommand(spin, nxcmdSpinAddString, nxInfo(&second)));
  EXPECT_EQ(0, spin->AddString("zeroth", 0));
  spin->SetValue(7);
  EXPECT_EQ(2, spin->GetValue());
  EXPECT_EQ("second", ShownText(spin));
  spin->Step(1);
  EXPECT_EQ("zeroth", ShownText(spin));
  spin->Step(-1);
  EXPECT_EQ("second", ShownText(spin));
  // New limits drop the texts.
  spin->SetLimits(3, 60, "%d");
  EXPECT_EQ("3", ShownText(spin));
}

TEST_F(EditorControlsTest, SpinBoxArrowRepeatsAtItsRates) {
  nxSpinBox* const spin = NewSpinBox(256);
  const int w = spin->Width();
  int ux = w - 14, uy = 2, outX = 20, outY = 8;
  spin->LocalToGlobal(ux, uy);
  spin->LocalToGlobal(outX, outY);

  // The up arrow held from frame 1 for 25 steps, 250 ms a frame: a step every other frame.
  const int heldFrames = 49;
  std::vector<nxScriptStep> script = {MouseStep(1, 1, true, ux, uy)};
  for (int frame = 2; frame <= heldFrames; frame++)
    script.push_back(ClockStep(frame, 1000 + 250 * (frame - 1)));
  // Dragged off the arrow: the repeat stops and the arrow shows released; back on: it goes on
  // from a single step; released: nothing more.
  const uint32_t t = 1000 + 250 * heldFrames;
  script.push_back(MouseStep(heldFrames + 1, 0, false, outX, outY));
  script.push_back(ClockStep(heldFrames + 2, t + 2000));
  script.push_back(MouseStep(heldFrames + 3, 0, false, ux, uy));
  script.push_back(MouseStep(heldFrames + 4, 1, false, ux, uy));
  script.push_back(ClockStep(heldFrames + 5, t + 5000));
  app->script = script;
  std::vector<int> values;
  std::vector<bool> upShownPressed;
  app->afterFrame = [&](int) {
    values.push_back(spin->GetValue());
    upShownPressed.push_back(IsBlack(PixelOf(*app, spin, w - 15, 0)));
  };
  app->Run(heldFrames + 5);
  ASSERT_EQ(size_t(heldFrames + 5), values.size());
  // Steps 1-10 by 1, 11-20 by 5, then by 10; the value after step n is at frame 2n - 1.
  const int afterStep[] = {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 23};
  for (int n = 1; n <= 12; n++) EXPECT_EQ(afterStep[n], values[2 * n - 2]) << "step " << n;
  EXPECT_EQ(63, values[2 * 20 - 2]);
  EXPECT_EQ(73, values[2 * 21 - 2]);
  EXPECT_EQ(113, values[2 * 25 - 2]);
  for (int frame = 2; frame <= heldFrames; frame += 2)
    EXPECT_EQ(values[frame - 2], values[frame - 1]) << "no step 250 ms after one, frame " << frame;
  EXPECT_TRUE(upShownPressed[0]);
  EXPECT_EQ(113, values[heldFrames]);
  EXPECT_EQ(113, values[heldFrames + 1]) << "no repeat off the arrow";
  EXPECT_FALSE(upShownPressed[heldFrames + 1]);
  EXPECT_EQ(114, values[heldFrames + 2]);
  EXPECT_TRUE(upShownPressed[heldFrames + 2]);
  EXPECT_EQ(114, values[heldFrames + 4]);
  EXPECT_FALSE(upShownPressed[heldFrames + 4]);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_FALSE(spin->repeat->IsRunning());
}

// A box that does not wrap stops at its ends, by a step or by a held arrow's big steps.
TEST_F(EditorControlsTest, ASpinBoxThatDoesNotWrapStopsAtItsEnds) {
  nxSpinBox* const spin = NewSpinBox(255);
  spin->SetWrap(false);
  const struct {
    int start, step, value;
  } cases[] = {{3, -1, 3}, {255, 1, 255}, {250, 10, 255}, {8, -10, 3}, {100, 5, 105}};
  for (const auto& c : cases) {
    spin->SetValue(c.start);
    spin->Step(c.step);
    EXPECT_EQ(c.value, spin->GetValue()) << c.start << " " << c.step;
    EXPECT_EQ(std::to_string(c.value), ShownText(spin)) << c.start << " " << c.step;
  }
  // Clicks on the down arrow at the minimum leave it there.
  spin->SetValue(4);
  int dx = spin->Width() - 2, dy = spin->Height() - 2;
  spin->LocalToGlobal(dx, dy);
  app->script = Steps({Click(1, dx, dy),
                       {ClockStep(2, 5000)},
                       Click(3, dx, dy),
                       {ClockStep(4, 10000)},
                       Click(5, dx, dy)});
  app->Run(6);
  EXPECT_EQ(3, spin->GetValue());
  EXPECT_EQ("3", ShownText(spin));
}

int DigitScan(const char digit) { return digit == '0' ? 0x0B : 0x02 + (digit - '1'); }
const int kScanBackspace = 0x0E, kScanEnd = 0x4F, kScanMinus = 0x0C;

// Steps from the frame that empty the focused line and type the text into it.
std::vector<nxScriptStep> TypeSteps(int frame, const std::string& text) {
  std::vector<nxScriptStep> steps;
  const auto add = [&](const int scan) {
    for (const nxScriptStep& s : KeyTap(frame++, scan)) steps.push_back(s);
  };
  add(kScanEnd);
  for (int i = 0; i < 4; i++) add(kScanBackspace);
  for (const char c : text) add(c == '-' ? kScanMinus : DigitScan(c));
  return steps;
}

TEST_F(EditorControlsTest, SpinBoxTakesTypedNumbersAndItsArrowKeys) {
  nxSpinBox* const spin = NewSpinBox(256);
  spin->Select();
  // Down from the minimum wraps; held, it repeats; a letter goes into the text and leaves the
  // value, from which the next step goes on.
  app->script = Steps({{KeyStep(1, kScanDown, true)},
                       {KeyStep(2, kScanDown, true)},
                       {KeyStep(3, kScanDown, false)},
                       KeyTap(4, kScanA),
                       KeyTap(5, kScanUp)});
  std::vector<std::string> shown;
  std::vector<bool> captured;
  app->afterFrame = [&](int) {
    shown.push_back(ShownText(spin));
    captured.push_back(app->GetKeyboardCapture() == spin);
  };
  app->Run(5);
  EXPECT_EQ((std::vector<std::string>{"256", "255", "255", "255a", "256"}), shown);
  EXPECT_EQ((std::vector<bool>{true, true, false, false, false}), captured);
  EXPECT_EQ(spin, dialog->GetFocused());
  app->afterFrame = nullptr;

  // Typed digits make the value at once; the arrows step on from what was typed, brought
  // within the limits. What is not a value stays text, for the dialog's OK to refuse.
  struct Case {
    const char* typed;
    int keyAfter;  // 0 none
    const char* text;
    bool isValue;
  };
  const Case cases[] = {
      {"42", 0, "42", true},      {"42", kScanUp, "43", true}, {"7", kScanDown, "6", true},
      {"999", 0, "999", false},   {"999", kScanUp, "3", true}, {"2", 0, "2", false},
      {"-5", kScanUp, "4", true},
  };
  for (const Case& c : cases) {
    std::vector<nxScriptStep> steps = TypeSteps(app->frame + 1, c.typed);
    if (c.keyAfter)
      for (const nxScriptStep& s : KeyTap(steps.back().frame + 1, c.keyAfter)) steps.push_back(s);
    app->script = steps;
    app->Run(steps.back().frame - app->frame + 1);
    EXPECT_EQ(c.text, ShownText(spin)) << c.typed;
    int32_t read = -1;
    EXPECT_EQ(c.isValue, spin->ReadTyped(read)) << c.typed;
    if (c.isValue) {
      EXPECT_EQ(read, spin->GetValue()) << c.typed;
      EXPECT_EQ(std::atoi(c.text), read) << c.typed;
    }
  }
}

// The number can be typed: a focused spin box shows its text cursor, as an input line does.
TEST_F(EditorControlsTest, AFocusedSpinBoxShowsItsTextCursor) {
  nxSpinBox* const spin = NewSpinBox(256);
  // The pixel in the middle of the cursor's place, and one of the empty line further right.
  const auto at = [this](nxInputLine* const c) {
    const nxIntRect& r = c->cursorRect;
    const int y = (r.ymin + r.ymax) / 2;
    return std::make_pair(PixelOf(*app, c, (r.xmin + r.xmax) / 2, y),
                          PixelOf(*app, c, r.xmax + 12, y));
  };
  spin->Select();
  app->Run(2);
  ASSERT_EQ(spin, dialog->GetFocused());
  ASSERT_TRUE(spin->cursorShown && !spin->cursorRect.IsEmpty());
  const auto spinCursor = at(spin);
  EXPECT_FALSE(SameRgb(spinCursor.first, spinCursor.second)) << "the spin box's cursor";
}

TEST_F(EditorControlsTest, KeysASpinBoxLeavesReachTheDialog) {
  nxSpinBox* const spin = NewSpinBox(60);
  spin->Select();
  app->script = KeyTap(2, kScanEsc);
  int result = -1;
  app->beforeFrame = [&](int frame) {
    if (frame == 1) result = app->Execute(dialog);
  };
  app->Run(3);
  EXPECT_EQ(nxcmdCancel, result);
}

TEST_F(EditorControlsTest, CheckBoxTogglesFromItsLabel) {
  nxCheckBox* const box = new nxCheckBox(dialog, 0xc0000000);
  box->SetPos(5, 6);
  nxStatic* const label = new nxStatic(dialog, box, "Remove all ~vertices", kSsLabel);
  label->SetPos(21, 6);
  nxButton* const other = NewTextButton(dialog, 201, "Other", kBfSingle, kBsSelectable);
  other->SetPos(100, 100);
  other->Select();
  EXPECT_EQ(int(0xc0000000u), box->id);
  EXPECT_EQ(13, box->Width());
  int lx, ly, bx, by;
  ScreenCentre(label, lx, ly);
  ScreenCentre(box, bx, by);
  // Label click, label hot key, click on the box, a press on the label dragged off it and
  // released outside (no change), then a press on the label released over it after a move.
  app->script = Steps({Click(1, lx, ly),
                       KeyTap(2, 0x2F /* v */),
                       {ClockStep(3, 3000)},
                       Click(3, bx, by),
                       {ClockStep(4, 5000), MouseStep(4, 1, true, lx, ly)},
                       {MouseStep(5, 0, false, 300, 200), MouseStep(5, 1, false, 300, 200)},
                       {ClockStep(6, 7000), MouseStep(6, 1, true, lx, ly)},
                       {MouseStep(7, 0, false, lx + 3, ly), MouseStep(7, 1, false, lx + 3, ly)}});
  std::vector<int> states;
  std::vector<bool> tickShown;
  app->afterFrame = [&](int) {
    states.push_back(box->GetCheckState());
    tickShown.push_back(IsBlack(PixelOf(*app, box, 5, 8)));
  };
  app->Run(7);
  EXPECT_EQ((std::vector<int>{1, 0, 1, 1, 1, 1, 0}), states);
  EXPECT_EQ((std::vector<bool>{true, false, true, true, true, true, false}), tickShown);
  EXPECT_TRUE(IsWhite(PixelOf(*app, box, 5, 8)));
  // One notice before each change, and none for the cancelled press.
  ASSERT_EQ(4u, dialog->notices.size());
  for (const auto& n : dialog->notices) {
    EXPECT_EQ(nxcmdCheckChanging, n.first);
    EXPECT_EQ(box, n.second);
  }
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_EQ(nullptr, app->GetKeyboardCapture());
  EXPECT_FALSE(box->IsPressed());
  // It never offers itself as the default button.
  EXPECT_EQ(0, dialog->SendCommand(box, nxcmdQueryDefault));
}

TEST_F(EditorControlsTest, CheckBoxStatesByClickAndCommand) {
  struct Case {
    uint32_t style;
    std::vector<int> afterClicks;
  };
  const Case cases[] = {{kBsEditorcheck, {1, 0, 1}},
                        {kBsEditorcheck | kBsThreestate, {1, 2, 0}},
                        {kBsSelectable, {0, 0, 0}}};
  for (const Case& c : cases) {
    nxCheckBox* const box = new nxCheckBox(dialog, 7, c.style);
    std::vector<int> got;
    for (int i = 0; i < 3; i++) {
      box->Click();
      got.push_back(int(dialog->SendCommand(box, nxcmdCheckQuery)));
    }
    EXPECT_EQ(c.afterClicks, got) << std::hex << c.style;
    delete box;
  }
  nxCheckBox* const box = new nxCheckBox(dialog, 8);
  dialog->notices.clear();
  dialog->SendCommand(box, nxcmdCheckSet, 2);
  dialog->SendCommand(box, nxcmdCheckSet, 2);
  EXPECT_EQ(2, box->GetCheckState());
  EXPECT_EQ(1u, dialog->notices.size());
  // An unknown state is refused without a notice.
  box->SetState(5);
  EXPECT_EQ(2, box->GetCheckState());
  EXPECT_EQ(1u, dialog->notices.size());
}

TEST_F(EditorControlsTest, RadioGroupKeepsOneCheckedAndNotifiesOnce) {
  std::vector<nxRadioButton*> group;
  for (int i = 0; i < 3; i++) {
    nxRadioButton* const radio = new nxRadioButton(dialog, 0xc0000001 + i);
    radio->SetPos(165, 16 + 16 * i);
    if (i == 0) radio->state |= NXS_GROUP;
    group.push_back(radio);
    // Labels sit between the buttons of a group, as in the editor's dialogs.
    new nxStatic(dialog, radio, "~Rooms", kSsLabel);
  }
  nxRadioButton* const stranger = new nxRadioButton(dialog, 0xc0000010);
  stranger->state |= NXS_GROUP;
  stranger->SetPos(165, 100);
  dialog->SendCommand(group[0], nxcmdRadioSet, 1);
  dialog->SendCommand(stranger, nxcmdRadioSet, 1);
  dialog->notices.clear();
  int x, y;
  ScreenCentre(group[2], x, y);
  app->script = Click(1, x, y);
  app->Run(1);
  EXPECT_EQ((std::vector<std::pair<int, nxComponent*>>{{nxcmdRadioChecked, group[2]}}),
            dialog->notices);
  const std::vector<intptr_t> expected = {0, 0, 1};
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(expected[i], dialog->SendCommand(group[i], nxcmdRadioQuery)) << i;
  EXPECT_TRUE(stranger->IsChecked());
  EXPECT_TRUE(IsBlack(PixelOf(*app, group[2], 6, 6)));
  EXPECT_FALSE(IsBlack(PixelOf(*app, group[0], 6, 6)));
  // A click on the checked one changes nothing; unchecking by command is silent.
  dialog->notices.clear();
  group[2]->Click();
  dialog->SendCommand(group[2], nxcmdRadioSet, 0);
  EXPECT_TRUE(dialog->notices.empty());
  EXPECT_FALSE(group[2]->IsChecked());
}

TEST_F(EditorControlsTest, MenuItemCheckedByCommand) {
  nxMenu* const bar = new nxMenu(app.get(), kMsBar, 0);
  nxMenu* const sub = new nxMenu(nullptr, kMs3D, kMfHideonblur);
  nxMenuItem* const deep = new nxMenuItem(sub, "~Grid", 0x3e);
  new nxMenuItem(bar, "~View", sub);
  nxMenuItem* const top = new nxMenuItem(bar, "~Axes", 0x3f);
  auto checked = [&](nxMenuItem* item) {
    return (app->SendCommand(item, nxcmdMenuQueryStyle) & kMiChecked) != 0;
  };
  nxMenu::SetItemChecked(bar, 0x3e, true);
  nxMenu::SetItemChecked(bar, 0x3f, true);
  EXPECT_TRUE(checked(deep));
  EXPECT_TRUE(checked(top));
  nxMenu::SetItemChecked(bar, 0x3e, false);
  EXPECT_FALSE(checked(deep));
  EXPECT_TRUE(checked(top));
  nxMenu::SetItemChecked(bar, 0x99, true);
  nxMenu::SetItemChecked(nullptr, 0x3e, true);
  EXPECT_FALSE(checked(deep));
}

}  // namespace
