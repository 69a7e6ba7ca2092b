// Buttons, statics and dialogs through scripted input: clicks in and out of a button, group
// buttons as radio buttons, hot keys, keyboard navigation of a dialog, labels linked to their
// controls, automatic layout and the button frames on real pixels.
#include <gtest/gtest.h>

#include <memory>

#include "engine/texturepixmap.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/label.h"
#include "nxws/listbox.h"
#include "nxws/mouse.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws_helpers.h"

namespace {

class ControlsTest : public nxWsAppTest {};
// The label functions need no application.
class LabelTest : public nxWsTest {};

// A dialog that records the commands and button messages reaching it.
class RecordingDialog : public nxDialog {
 public:
  std::vector<std::pair<int, nxComponent*>> received;
  RecordingDialog(nxComponent* parent, int frame) : nxDialog(parent, frame) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code >= 100)
      received.push_back({event.code, nxInfoPtr<nxComponent>(event.info)});
    return nxDialog::HandleEvent(event);
  }
  std::vector<int> Codes(int from = 0) const {
    std::vector<int> codes;
    for (const auto& r : received)
      if (r.first >= from && r.first < 0x500) codes.push_back(r.first);
    return codes;
  }
};

void Centre(nxComponent* c, int& x, int& y) {
  x = c->Width() / 2;
  y = c->Height() / 2;
  c->LocalToGlobal(x, y);
}

TEST_F(LabelTest, PrepareLabelAndHotKeys) {
  struct Case {
    const char* text;
    const char* copy;
    int position;
  };
  const Case cases[] = {{"~Ok", "Ok", 0},     {"Can~cel", "Cancel", 3}, {"a~b~c", "abc", 2},
                        {"none", "none", -1}, {"end~", "end", -1},      {"", "", -1}};
  for (const Case& c : cases) {
    std::unique_ptr<char[]> copy;
    int position = 7;
    PrepareLabel(c.text, copy, position);
    EXPECT_STREQ(c.copy, copy.get()) << c.text;
    EXPECT_EQ(c.position, position) << c.text;
  }
  std::unique_ptr<char[]> copy(new char[1]);
  int position = 0;
  PrepareLabel(nullptr, copy, position);
  EXPECT_EQ(nullptr, copy);
  nxInputEvent upper(0, kEvKeyDown, 'C', 0), lower(0, kEvKeyDown, 'c', 0),
      ctrl(0, kEvKeyDown, 'c', kModCtrl), other(0, kEvKeyDown, 'x', 0);
  EXPECT_TRUE(IsLabelHotKey("Cancel", 3, upper));
  EXPECT_TRUE(IsLabelHotKey("Cancel", 3, lower));
  EXPECT_FALSE(IsLabelHotKey("Cancel", 3, ctrl));
  EXPECT_FALSE(IsLabelHotKey("Cancel", 3, other));
  EXPECT_FALSE(IsLabelHotKey("Cancel", -1, lower));
}

TEST_F(ControlsTest, ButtonClicksOnlyWhenReleasedInside) {
  RecordingDialog* const d = new RecordingDialog(app.get(), kDf3D);
  d->SetRect(10, 10, 150, 110);
  nxButton* const b = NewTextButton(d, 201, "~Push", kBfDouble, kBsSelectable);
  b->SetPos(10, 10);
  int x, y;
  Centre(b, x, y);
  // Pressed, moved out (released look), back in and released: one click. Then pressed and
  // released outside: none.
  app->script = {MouseStep(1, 1, true, x, y),
                 MouseStep(2, 0, false, 140, 100),
                 MouseStep(3, 0, false, x, y),
                 MouseStep(4, 1, false, x, y),
                 ClockStep(5, 3000),
                 MouseStep(5, 1, true, x, y),
                 MouseStep(6, 0, false, 140, 100),
                 MouseStep(6, 1, false, 140, 100)};
  std::vector<bool> pressed;
  app->afterFrame = [&](int) { pressed.push_back(b->IsPressed()); };
  app->Run(6);
  EXPECT_EQ((std::vector<bool>{true, false, true, false, true, false}), pressed);
  EXPECT_EQ(std::vector<int>{201}, d->Codes(200));
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_EQ(b, d->GetFocused());
}

TEST_F(ControlsTest, GroupButtonsBehaveAsRadioButtons) {
  RecordingDialog* const d = new RecordingDialog(app.get(), kDfNone);
  d->SetRect(0, 0, 160, 120);
  std::vector<nxButton*> group;
  for (int i = 0; i < 3; i++) {
    nxButton* const b = new nxButton(d, 301 + i, kBsGroup | kBsSelectable, kBfSingle);
    b->SetRect(10 + 30 * i, 10, 35 + 30 * i, 30);
    group.push_back(b);
  }
  group[0]->state |= NXS_GROUP;
  // Another group after it is left alone.
  nxButton* const other = new nxButton(d, 304, kBsGroup | kBsSelectable, kBfSingle);
  other->state |= NXS_GROUP;
  other->SetRect(10, 50, 35, 70);
  int x[4], y[4];
  for (int i = 0; i < 3; i++) Centre(group[i], x[i], y[i]);
  Centre(other, x[3], y[3]);
  app->script = Steps({Click(1, x[3], y[3]),
                       {ClockStep(2, 2000)},
                       Click(2, x[1], y[1]),
                       {ClockStep(3, 3000)},
                       {MouseStep(3, 1, true, x[2], y[2])},
                       {MouseStep(4, 0, false, 150, 110)},
                       {MouseStep(5, 1, false, 150, 110)},
                       {ClockStep(6, 4000)},
                       Click(6, x[0], y[0])});
  std::vector<std::string> states;
  app->afterFrame = [&](int) {
    std::string s;
    for (nxButton* b : group) s += b->IsPressed() ? 'X' : '-';
    s += other->IsPressed() ? 'X' : '-';
    states.push_back(s);
  };
  app->Run(6);
  // Moving off a pressed group button keeps it pressed; its release is a click all the same.
  EXPECT_EQ((std::vector<std::string>{"---X", "-X-X", "--XX", "--XX", "--XX", "X--X"}), states);
  EXPECT_EQ((std::vector<int>{304, 302, 303, 301}), d->Codes(300));
  int pressedMessages = 0;
  for (const auto& r : d->received) pressedMessages += r.first == nxcmdButtonPressed;
  EXPECT_EQ(4, pressedMessages);
}

// A dialog of three groups: Alpha and Beta; Gamma (the default); a field that is no button.
// A label linked to Beta.
struct NavigationDialog {
  RecordingDialog* dialog;
  nxButton *alpha, *beta, *gamma;
  nxStatic* label;
  nxComponent* field;
  explicit NavigationDialog(nxComponent* parent) {
    dialog = new RecordingDialog(parent, kDf3D);
    dialog->SetRect(0, 0, 160, 120);
    alpha = NewTextButton(dialog, 201, "~Alpha", kBfSingle, kBsSelectable);
    alpha->state |= NXS_GROUP;
    beta = NewTextButton(dialog, 202, "Beta", kBfSingle, kBsSelectable);
    gamma = NewTextButton(dialog, 203, "~Gamma", kBfSingle, kBsSelectable | kBsDefault);
    gamma->state |= NXS_GROUP;
    label = new nxStatic(dialog, beta, "~Be:", kSsLabel);
    field = new nxPaintedComponent(dialog, 80, 80, 120, 90, 0, NXS_SELECTABLE | NXS_GROUP);
    alpha->SetPos(10, 10);
    beta->SetPos(10, 40);
    gamma->SetPos(80, 10);
    label->SetPos(80, 60);
  }
};

TEST_F(ControlsTest, DialogKeyboardNavigation) {
  NavigationDialog n(app.get());
  n.dialog->Select();
  n.alpha->Select();
  struct Step {
    std::vector<nxScriptStep> keys;
    nxComponent* focused;
    std::vector<int> codes;  // commands that reached the dialog by then
  };
  const std::vector<Step> steps = {
      {KeyTap(1, kScanTab), n.gamma, {}},
      {Steps(
           {{KeyStep(2, kScanShift, true)}, KeyTap(2, kScanTab), {KeyStep(2, kScanShift, false)}}),
       n.alpha,
       {}},
      {KeyTap(3, kScanDown), n.beta, {}},
      {KeyTap(4, kScanUp), n.alpha, {}},
      // Enter activates the focused button: focus makes a button the default.
      {KeyTap(5, kScanEnter), n.alpha, {201}},
      // Gamma's hot key clicks it from the dialog's last stage and focuses it.
      {KeyTap(6, kScanG), n.gamma, {201, 203}},
      // Space clicks the focused button.
      {KeyTap(7, kScanSpace), n.gamma, {201, 203, 203}},
      // The label's hot key selects its linked control, out of tab order.
      {KeyTap(8, kScanB), n.beta, {201, 203, 203}},
      {KeyTap(9, kScanTab), n.gamma, {201, 203, 203}},
      {KeyTap(10, kScanTab), n.field, {201, 203, 203}},
      // With a control that is no button focused, Enter activates only the default button.
      {KeyTap(11, kScanEnter), n.field, {201, 203, 203, 203}},
  };
  for (const Step& s : steps) app->script.insert(app->script.end(), s.keys.begin(), s.keys.end());
  int frame = 0;
  app->afterFrame = [&](int f) {
    frame = f;
    const Step& s = steps[f - 1];
    EXPECT_EQ(s.focused, n.dialog->GetFocused()) << "frame " << f;
    EXPECT_EQ(s.codes, n.dialog->Codes(200)) << "frame " << f;
    EXPECT_EQ(nullptr, app->GetKeyboardCapture()) << "frame " << f;
  };
  app->Run(int(steps.size()));
  EXPECT_EQ(int(steps.size()), frame);
  EXPECT_FALSE(n.gamma->IsPressed());
}

TEST_F(ControlsTest, HotKeysIgnoreCtrlAndDisabledButtons) {
  NavigationDialog n(app.get());
  n.dialog->Select();
  n.alpha->Select();
  n.gamma->SetState(NXS_DISABLED, true);
  const int kScanCtrl = 0x1D;
  app->script = Steps({{KeyStep(1, kScanCtrl, true)},
                       KeyTap(1, kScanA),
                       {KeyStep(1, kScanCtrl, false)},
                       KeyTap(2, kScanG)});
  app->Run(2);
  EXPECT_TRUE(n.dialog->Codes(200).empty());
}

struct DismissCase {
  std::vector<nxScriptStep> keys;
  int result;
};
class ControlsDismissTest : public nxWsAppTest, public testing::WithParamInterface<DismissCase> {};

TEST_P(ControlsDismissTest, EscapeAndEnterEndAModalDialog) {
  const DismissCase& c = GetParam();
  NavigationDialog n(app.get());
  n.alpha->buttonStyle |= kBsDismiss;
  app->script = c.keys;
  int result = -1;
  app->beforeFrame = [&](int frame) {
    if (frame == 1) result = app->Execute(n.dialog);
  };
  app->Run(3);
  EXPECT_EQ(c.result, result);
}

INSTANTIATE_TEST_SUITE_P(EscapeCancelsEnterPressesTheDismissButton, ControlsDismissTest,
                         testing::Values(DismissCase{KeyTap(2, kScanEsc), nxcmdCancel},
                                         DismissCase{KeyTap(2, kScanEnter), 201}));

// A control that notes the label messages it receives, with the event type of each.
class LinkedControl : public nxComponent {
 public:
  std::vector<std::pair<int, int>> got;  // message, event type
  explicit LinkedControl(nxComponent* parent) : nxComponent(parent) {
    SetState(NXS_SELECTABLE, true);
  }
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand &&
        (event.code == nxcmdLabelHotKey || event.code == nxcmdLabelMouse)) {
      got.push_back({event.code, nxInfoPtr<nxInputEvent>(event.info)->Type});
      return true;
    }
    return nxComponent::HandleEvent(event);
  }
};

TEST_F(ControlsTest, LabelsHandTheirMouseAndHotKeyToTheLinkedControl) {
  nxDialog* const d = new nxDialog(app.get(), kDfNone);
  d->SetRect(0, 0, 160, 120);
  nxButton* const first = NewTextButton(d, 201, "First", kBfSingle, kBsSelectable);
  first->SetPos(80, 80);
  LinkedControl* const field = new LinkedControl(d);
  field->SetRect(60, 10, 100, 20);
  nxStatic* const label = new nxStatic(d, field, "~Name", kSsLabel);
  label->SetPos(10, 10);
  d->Select();
  first->Select();
  int x, y;
  Centre(label, x, y);
  app->script = Steps({{MouseStep(1, 1, true, x, y), MouseStep(1, 0, false, x + 1, y),
                        MouseStep(1, 1, false, x + 1, y)},
                       KeyTap(2, 0x31 /* n */)});
  app->Run(2);
  const std::vector<std::pair<int, int>> expected = {{nxcmdLabelMouse, kEvButtonDown},
                                                     {nxcmdLabelMouse, kEvMouseMove},
                                                     {nxcmdLabelMouse, kEvButtonUp},
                                                     {nxcmdLabelHotKey, kEvKeyDown},
                                                     {nxcmdLabelHotKey, kEvKeyUp}};
  EXPECT_EQ(expected, field->got);
  EXPECT_EQ(field, d->GetFocused());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_EQ(nullptr, app->GetKeyboardCapture());
  // The label shows the focus of its control in its second colour.
  EXPECT_TRUE(label->linkFocused);
}

TEST_F(ControlsTest, AutoLayoutPlacesChildrenInRows) {
  nxDialog* const d = new nxDialog(app.get(), kDfNone);
  std::vector<nxComponent*> kids;
  for (int i = 0; i < 3; i++) kids.push_back(new nxPaintedComponent(d, 0, 0, 30, 10, 0));
  d->SetAutoLayout(2, 2, false);
  d->SetRect(0, 0, 70, 50);
  EXPECT_TRUE(kids[0]->bound.Equal(2, 2, 32, 12));
  EXPECT_TRUE(kids[1]->bound.Equal(34, 2, 64, 12));
  EXPECT_TRUE(kids[2]->bound.Equal(2, 14, 32, 24));
  // With auto size the dialog closes around them.
  d->SetAutoLayout(2, 2, true);
  d->SetRect(0, 0, 71, 50);
  EXPECT_EQ(66, d->Width());
  EXPECT_EQ(26, d->Height());
  int w = 0, h = 0;
  d->ConstrainSize(w, h);
  EXPECT_EQ(4 + 30, w);
  EXPECT_EQ(4 + 10, h);
}

TEST_F(ControlsTest, PreferredSizesOfButtonsAndStatics) {
  const int tw = app->TextWidth("Ok", app->GetFont());
  const int th = app->TextHeight(app->GetFont());
  struct Case {
    int frame;
    int w, h;
  };
  const int h1 = th + 4 + 6;
  const Case cases[] = {{kBfFlat, tw + 8, th + 4},
                        {kBfChamfered, tw + 8 + (h1 / 3) * 2, h1},
                        {kBfDouble, tw + 14, th + 10},
                        {kBfSingle, tw + 12, th + 8},
                        {kBfPressedonly, tw + 9, th + 5}};
  for (const Case& c : cases) {
    nxButton* const b = NewTextButton(app.get(), 1, "~Ok", c.frame, 0);
    EXPECT_EQ(c.w, b->Width()) << c.frame;
    EXPECT_EQ(c.h, b->Height()) << c.frame;
  }
  nxStatic* const label = new nxStatic(app.get(), nullptr, "~Ok", kSsLabel);
  EXPECT_EQ(tw, label->Width());
  EXPECT_EQ(th + 1, label->Height());
  nxStatic* const text = new nxStatic(app.get(), nullptr, "~Ok", kSsText);
  EXPECT_STREQ("~Ok", text->GetText());
  nxStatic* const rect = new nxStatic(app.get(), kSsRect);
  EXPECT_TRUE(rect->bound.IsEmpty());
  EXPECT_FALSE(rect->state & NXS_TRANSPARENT);
  EXPECT_TRUE(label->state & NXS_TRANSPARENT);
}

// Button frames on pixels: a flat, a single and a double frame, the default one in black.
TEST_F(ControlsTest, ButtonFramesOnPixels) {
  app->GetMouse()->Hide();
  nxDialog* const d = new nxDialog(app.get(), kDfNone);
  d->SetRect(0, 0, 60, 20);
  nxButton* const single = new nxButton(d, 1, kBsSelectable, kBfSingle);
  single->SetRect(2, 2, 12, 10);
  nxButton* const twice = new nxButton(d, 2, kBsSelectable | kBsDefault, kBfDouble);
  twice->SetRect(14, 2, 24, 10);
  nxButton* const chamfer = new nxButton(d, 3, kBsSelectable, kBfChamfered);
  chamfer->SetRect(26, 2, 38, 11);
  // Too low for its cut corners: drawn as the double frame.
  nxButton* const low = new nxButton(d, 4, kBsSelectable, kBfChamfered);
  low->SetRect(40, 2, 48, 7);
  nxButton* const twin = new nxButton(d, 5, kBsSelectable, kBfDouble);
  twin->SetRect(50, 2, 58, 7);
  d->Select();
  single->Select();
  app->Run(1);
  // Single frame (the focused default: black outside), double frame (raised: white bottom and
  // right), chamfered frame (transparent outside its cut corners).
  const std::vector<std::string> golden = {
      "++++++++++++++++++++++++++++++++++++++++", "++++++++++++++++++++++++++++++++++++++++",
      "++##########++         .++++          ++", "++#....... #++ ....... .+++ ..........++",
      "++#.++++++ #++ ......  .++ ......... .++", "++#.++++++ #++ ..++++  .++ ..++++++  .++",
      "++#.++++++ #++ ..++++  .++ ..++++++  .++", "++#.++++++ #++ ..      .++ ..++++++  .++",
      "++#.       #++ .       .++ ..        .++", "++##########++ .........++ .        .+++",
      "++++++++++++++++++++++++++ .........++++", "++++++++++++++++++++++++++++++++++++++++",
  };
  for (int row = 0; row < int(golden.size()); row++)
    EXPECT_EQ(golden[row], PenRow(*app, row, 0, 40)) << "row " << row;
  for (int row = 2; row < 7; row++) EXPECT_EQ(PenRow(*app, row, 50, 8), PenRow(*app, row, 40, 8));
  EXPECT_NE(PenRow(*app, 3, 40, 8), PenRow(*app, 3, 30, 8));
}

// A button that swaps its own images while a draw of the old ones still waits for the flush:
// the old draw is dropped with the images, and the frame shows the new ones.
TEST_F(ControlsTest, SwappedButtonImagesNeverReachTheFlushFreed) {
  app->GetMouse()->Hide();
  int x, y, w, h;
  ASSERT_TRUE(FindSkinRect(app->titleButtonDefs.get(), "CLOSEN", x, y, w, h));
  nxButton* const button = new nxButton(app.get(), 1, 0, kBfFlat);
  std::unique_ptr<nxTexturePixmap> image =
      NewSkinPixmap(app.get(), app->titleButtonImage.c_str(), x, y, w, h);
  nxTexturePixmap* const old = image.get();
  button->SetBitmaps(std::move(image), nullptr);
  button->SetRect(0, 0, w, h);
  app->Run(1);
  const std::string closeRow = PenRow(*app, h / 2, 0, w);
  app->Box(0, 0, w, h, 13);
  app->Run(1);
  app->pipeline->Pixmap(old, 0, 0, w, h);
  button->SetBitmaps(nullptr, nullptr);
  app->Run(1);
  EXPECT_NE(closeRow, PenRow(*app, h / 2, 0, w)) << "the freed image was drawn";
}

// Images a button owns, given back to it by pointer (as a caller that read them with GetBitmaps
// does), stay on show and stay the button's, as do the images of a list row.
TEST_F(ControlsTest, OwnedImagesGivenBackByPointerStayTheirHolders) {
  app->GetMouse()->Hide();
  int x, y, w, h;
  ASSERT_TRUE(FindSkinRect(app->titleButtonDefs.get(), "CLOSEN", x, y, w, h));
  auto image = [&] { return NewSkinPixmap(app.get(), app->titleButtonImage.c_str(), x, y, w, h); };
  nxButton* const button = new nxButton(app.get(), 1, 0, kBfFlat);
  button->SetBitmaps(image(), image());
  button->SetRect(0, 0, w, h);
  app->Run(1);
  const std::string shown = PenRow(*app, h / 2, 0, w);
  nxTexturePixmap *normal, *pressed;
  button->GetBitmaps(normal, pressed);
  button->SetBitmaps(normal, pressed);
  EXPECT_EQ(normal, button->ownedNormal.get());
  EXPECT_EQ(pressed, button->ownedPressed.get());
  app->Box(0, 0, w, h, 13);
  app->Run(1);
  EXPECT_EQ(shown, PenRow(*app, h / 2, 0, w));
  // Either image alone, the other one borrowed: only the one given back stays.
  nxTexturePixmap borrowed(nullptr, 0, 0, w, h);
  button->SetBitmaps(&borrowed, pressed);
  EXPECT_EQ(nullptr, button->ownedNormal.get());
  EXPECT_EQ(pressed, button->ownedPressed.get());
  button->SetBitmaps(nullptr, nullptr);

  nxListBox* const list = new nxListBox(app.get(), 0, 1);
  nxListBoxItem* const row = new nxListBoxItem(list, "row", 1);
  row->SetPixmap(image());
  nxTexturePixmap* const own = row->pixmap;
  row->SetPixmap(own);
  EXPECT_EQ(own, row->ownedPixmap.get());
  row->SetPixmap(&borrowed);
  EXPECT_EQ(nullptr, row->ownedPixmap.get());
  row->SetPixmap(nullptr);
}

}  // namespace
