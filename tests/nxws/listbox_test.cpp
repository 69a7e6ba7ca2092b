// The list box through scripted input: placement and the vertical scroll bar, single and
// multiple selection with the keyboard and the mouse, drag selection, clearing, the order of
// rows and horizontal scrolling, with the selected rows checked on real pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nxws/listbox.h"
#include "nxws_helpers.h"

namespace {

class ListBoxTest : public nxWsAppTest {};

const int kScanCtrl = 0x1D, kScanPgUp = 0x49, kScanPgDn = 0x51, kScanEnd = 0x4F;

// Notes the list messages that reach the list's parent, with the row's text.
class ListParent : public nxComponent {
 public:
  std::vector<std::string> log;
  explicit ListParent(nxComponent* parent) : nxComponent(parent) { state |= NXS_SELECTABLE; }
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code >= nxcmdListSelected &&
        event.code <= nxcmdListDoubleClicked) {
      static const char* const kNames[] = {"+", "-", "click ", "double "};
      log.push_back(kNames[event.code - nxcmdListSelected] +
                    std::string(nxInfoPtr<nxComponent>(event.info)->GetText()));
      return true;
    }
    if (event.Type == kEvCommand && event.code == nxcmdListScrolled) {
      log.push_back("scrolled " + std::to_string(event.info));
      return true;
    }
    return nxComponent::HandleEvent(event);
  }
};

// Ten rows of 12 pixels ("0" to "9", ids 0 to 9) in a list at (40, 50) whose client area is 50
// pixels high.
struct Fixture {
  ListParent* parent;
  nxListBox* list;
  std::vector<nxListBoxItem*> items;
  Fixture(nxTestApp& app, uint32_t style) {
    parent = new ListParent(&app);
    parent->SetRect(0, 0, app.Width(), app.Height());
    list = new nxListBox(parent, style, 1);
    for (int i = 0; i < 10; i++) {
      items.push_back(new nxListBoxItem(list, std::to_string(i).c_str(), i));
      items.back()->SetIndent(0, 12 - 4 - items.back()->TextHeight());
    }
    list->SetRect(40, 50, 140, 104);
    list->Select();
    parent->log.clear();
  }
  std::string Selected() const {
    std::string s;
    for (nxListBoxItem* i : items)
      if (i->IsSelected()) s += i->GetText();
    return s;
  }
  // Screen point inside row n as placed now.
  void RowPoint(int n, int& x, int& y) const {
    x = 10;
    y = items[n]->Height() / 2;
    items[n]->LocalToGlobal(x, y);
  }
};

// Puts a clock step of its own second before each frame's input, so that presses of different
// frames are never taken for a double click.
void Tick(std::vector<nxScriptStep>& script) {
  std::vector<nxScriptStep> all;
  int last = -1;
  for (const nxScriptStep& s : script) {
    if (s.frame != last) all.push_back(ClockStep(s.frame, uint32_t(s.frame) * 1000));
    last = s.frame;
    all.push_back(s);
  }
  script = all;
}

TEST_F(ListBoxTest, PlacementAndVerticalScrollBar) {
  Fixture f(*app, kLsVscroll);
  int w, h;
  f.items[0]->GetPreferredSize(w, h);
  ASSERT_EQ(12, h);
  EXPECT_EQ(5, f.list->visibleRows);
  EXPECT_EQ(5, f.list->vStatus.maximum);
  EXPECT_EQ(5, f.list->vStatus.page);
  EXPECT_EQ(5, f.list->vBar->status.maximum);
  EXPECT_EQ(2, f.items[4]->Height());  // the fifth row is cut at the bottom
  EXPECT_TRUE(f.items[5]->bound.IsEmpty());
  // The first item became focused and selected on the first placement.
  EXPECT_EQ(f.items[0], f.list->GetFocused());
  EXPECT_EQ("0", f.Selected());

  f.list->vBar->SetPosition(3);
  EXPECT_EQ(f.items[3], f.list->topRow);
  EXPECT_TRUE(f.items[2]->bound.IsEmpty());
  EXPECT_EQ(2, f.items[3]->bound.ymin);

  // Rows come in the order of adding, also after the focus moved to an earlier row.
  nxListBox* const order = new nxListBox(f.parent, 0, 0);
  new nxListBoxItem(order, "A", 1);
  nxListBoxItem* const b = new nxListBoxItem(order, "B", 2);
  order->SetFocused(b);
  nxListBoxItem* const c = new nxListBoxItem(order, "C", 3);
  std::string forward, backward;
  for (nxComponent* i = order->first->next; i != order->first; i = i->next) forward += i->GetText();
  for (nxComponent* i = c; i != order->first; i = i->prev) backward += i->GetText();
  EXPECT_EQ("ABC", forward);
  EXPECT_EQ("CBA", backward);

  // A frame style out of range leaves a list without timer and bars that takes no rows.
  nxListBox* const bad = new nxListBox(f.parent, kLsVscroll, 7);
  EXPECT_EQ(nullptr, bad->first);
  EXPECT_EQ(nullptr, bad->vBar);
  bad->PlaceItems(true);
}

TEST_F(ListBoxTest, KeyboardInASingleSelectionList) {
  Fixture f(*app, kLsVscroll);
  struct Case {
    std::vector<nxScriptStep> keys;
    const char* selected;
    const char* focused;
    int top;
  };
  // Each case starts where the one before it ended.
  const std::vector<Case> cases = {
      {KeyTap(1, kScanDown), "1", "1", 0},
      {KeyTap(1, kScanUp), "0", "0", 0},
      {KeyTap(1, kScanUp), "0", "0", 0},  // nothing above the first row
      {KeyTap(1, kScanPgDn), "5", "5", 2},
      {Steps({{KeyStep(1, kScanCtrl, true)}, KeyTap(1, kScanPgDn), {KeyStep(1, kScanCtrl, false)}}),
       "9", "9", 6},
      {KeyTap(1, kScanDown), "9", "9", 6},  // nothing below the last row
      {Steps({{KeyStep(1, kScanCtrl, true)}, KeyTap(1, kScanPgUp), {KeyStep(1, kScanCtrl, false)}}),
       "0", "0", 0},
  };
  for (const Case& c : cases) {
    app->script = c.keys;
    for (nxScriptStep& s : app->script) s.frame = app->frame + 1;
    app->Run(1);
    EXPECT_EQ(c.selected, f.Selected());
    EXPECT_STREQ(c.focused, f.list->GetFocused()->GetText());
    EXPECT_STREQ(std::to_string(c.top).c_str(), f.list->topRow->GetText());
    EXPECT_EQ(c.top, f.list->vBar->status.position);
  }
  // Moving to a row deselects the old one and selects the new, and the parent hears both.
  f.parent->log.clear();
  app->script = KeyTap(app->frame + 1, kScanDown);
  app->Run(1);
  EXPECT_EQ(std::vector<std::string>({"-0", "+1"}), f.parent->log);
  // The selected row is drawn in the selection colour, the others on the list's background.
  int x, y;
  f.RowPoint(1, x, y);
  EXPECT_TRUE(SameRgb(PenRGB(14), app->At(x + 20, y))) << RgbText(app->At(x + 20, y));
  f.RowPoint(2, x, y);
  EXPECT_TRUE(SameRgb(PenRGB(4), app->At(x + 20, y))) << RgbText(app->At(x + 20, y));
}

TEST_F(ListBoxTest, MouseSelectionInAMultipleSelectionList) {
  Fixture f(*app, kLsMultiple);
  int x[5], y[5];
  for (int i = 0; i < 5; i++) f.RowPoint(i, x[i], y[i]);
  // Ctrl-clicks add rows, a plain click leaves only its own.
  app->script = Steps({{KeyStep(1, kScanCtrl, true)},
                       Click(1, x[2], y[2]),
                       Click(2, x[3], y[3]),
                       {KeyStep(3, kScanCtrl, false)}});
  Tick(app->script);
  app->Run(3);
  EXPECT_EQ("023", f.Selected());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  app->script = Click(4, x[1], y[1]);
  Tick(app->script);
  app->Run(1);
  EXPECT_EQ("1", f.Selected());
  EXPECT_STREQ("1", f.list->GetFocused()->GetText());

  // A drag applies the value of the first press to the rows passed over: here selecting.
  app->script = {MouseStep(5, 1, true, x[1], y[1]), MouseStep(6, 0, false, x[2], y[2]),
                 MouseStep(7, 0, false, x[3], y[3]), MouseStep(8, 1, false, x[3], y[3])};
  Tick(app->script);
  app->Run(4);
  EXPECT_EQ("123", f.Selected());
  // After a Ctrl-click that deselected a row, a drag deselects the rows it passes.
  app->script = {KeyStep(9, kScanCtrl, true), MouseStep(9, 1, true, x[2], y[2]),
                 MouseStep(10, 0, false, x[3], y[3]), MouseStep(11, 1, false, x[3], y[3]),
                 KeyStep(11, kScanCtrl, false)};
  Tick(app->script);
  app->Run(3);
  EXPECT_EQ("1", f.Selected());

  // Ctrl with slash and backslash select and deselect everything.
  app->script = Steps({{KeyStep(12, kScanCtrl, true)}, KeyTap(12, 0x35)});
  Tick(app->script);
  app->Run(1);
  EXPECT_EQ("0123456789", f.Selected());
  app->script = Steps({KeyTap(13, 0x2B), {KeyStep(13, kScanCtrl, false)}});
  Tick(app->script);
  app->Run(1);
  EXPECT_EQ("", f.Selected());

  // Clearing while a press holds the capture releases it and leaves an empty list.
  app->script = {MouseStep(14, 1, true, x[0], y[0])};
  Tick(app->script);
  app->Run(1);
  EXPECT_EQ(f.list, app->GetMouseCapture());
  f.list->SendCommand(f.list, nxcmdListClear);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_EQ(nullptr, nxInfoPtr<nxComponent>(f.list->SendCommand(f.list, nxcmdListFirstSelected)));
  EXPECT_EQ(1, f.list->ChildCount());
  app->script = {MouseStep(15, 1, false, x[0], y[0])};
  Tick(app->script);
  app->Run(1);
}

TEST_F(ListBoxTest, DragBelowTheRowsScrollsOnTheTimer) {
  Fixture f(*app, kLsVscroll);
  int x, y;
  f.RowPoint(3, x, y);
  app->script = {ClockStep(1, 1000),
                 MouseStep(1, 1, true, x, y),
                 MouseStep(2, 0, false, x, 112),
                 ClockStep(2, 1050),
                 ClockStep(3, 1101),
                 ClockStep(4, 1202),
                 ClockStep(5, 1303),
                 MouseStep(6, 1, false, x, 112)};
  app->Run(6);
  EXPECT_EQ("6", f.Selected());
  EXPECT_STREQ("6", f.list->GetFocused()->GetText());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  // The focused row was scrolled into view.
  EXPECT_FALSE(f.items[6]->bound.IsEmpty());
  EXPECT_EQ(12, f.items[6]->Height());
}

TEST_F(ListBoxTest, HorizontalOffsetWithoutAScrollBar) {
  Fixture f(*app, 0);
  nxListBoxItem* const wide = new nxListBoxItem(f.list, "a rather wide row of text", 10);
  f.list->PlaceItems(true);
  int w, h;
  wide->GetPreferredSize(w, h);
  EXPECT_EQ(w, f.list->hLimit);
  app->script = Steps({KeyTap(1, kScanRight), KeyTap(1, kScanRight)});
  app->Run(1);
  EXPECT_EQ(2, f.list->xOffset);
  EXPECT_EQ(2, wide->xOffset);
  app->script = Steps({KeyTap(2, kScanEnd), KeyTap(2, kScanRight)});
  app->Run(1);
  EXPECT_EQ(w, f.list->xOffset);
  app->script =
      Steps({{KeyStep(3, kScanCtrl, true)}, KeyTap(3, kScanLeft), {KeyStep(3, kScanCtrl, false)}});
  app->Run(1);
  EXPECT_EQ(w - 8, f.list->xOffset);
}

}  // namespace
