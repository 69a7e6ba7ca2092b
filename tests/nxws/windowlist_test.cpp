// The window list opened by an untaken press of mouse button 3: it lists the application's
// windows, marks the one that had the focus, raises a window on a double click, sends the
// buttons' commands to the selected windows and closes once it loses the focus.
#include <gtest/gtest.h>

#include <string>

#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/listbox.h"
#include "nxws/windowlist.h"
#include "nxws_helpers.h"

namespace {

class WindowListTest : public nxWsAppTest {};

struct Fixture {
  nxWindow* one;
  nxWindow* two;
  explicit Fixture(nxTestApp& app) {
    one = new nxWindow(&app, "One", kWsTitlerow, 1);
    one->SetRect(5, 5, 60, 40);
    two = new nxWindow(&app, "Two", kWsTitlerow, 1);
    two->SetRect(70, 5, 150, 40);
    two->Select();
    app.SetWindowListSize(100, 100);
  }
};

nxWindowList* OpenList(nxTestApp& app) {
  const int f = app.frame + 1;
  app.script = {ClockStep(f, uint32_t(f) * 1000), MouseStep(f, 3, true, 80, 80),
                MouseStep(f, 3, false, 80, 80)};
  app.Run(1);
  return dynamic_cast<nxWindowList*>(app.GetFocused());
}

std::string Rows(nxWindowList* wl) {
  std::string s;
  for (nxComponent* c = wl->list->first->next; c != wl->list->first; c = c->next)
    if (nxListBoxItem* const item = dynamic_cast<nxListBoxItem*>(c))
      s += std::string(item->GetText()) + (item->mark ? "*" : "") + " ";
  return s;
}

nxListBoxItem* Row(nxWindowList* wl, const char* text) {
  for (nxComponent* c = wl->list->first->next; c != wl->list->first; c = c->next)
    if (dynamic_cast<nxListBoxItem*>(c) && std::string(c->GetText()) == text)
      return static_cast<nxListBoxItem*>(c);
  return nullptr;
}

void RowCentre(nxComponent* c, int& x, int& y) {
  x = c->Width() / 2;
  y = c->Height() / 2;
  c->LocalToGlobal(x, y);
}

TEST_F(WindowListTest, ListsAndRaisesWindows) {
  Fixture f(*app);
  nxWindowList* const wl = OpenList(*app);
  ASSERT_NE(nullptr, wl);
  EXPECT_EQ(wl, app->GetTop());
  EXPECT_EQ(100, wl->Width());
  EXPECT_EQ(100, wl->Height());
  // From the top down, the window that had the focus marked.
  EXPECT_EQ("Two* One ", Rows(wl));

  // A double click on "One" raises it; the list loses the focus and closes at the pump's end.
  nxListBoxItem* const row = Row(wl, "One");
  ASSERT_NE(nullptr, row);
  int x, y;
  RowCentre(row, x, y);
  const int fr = app->frame + 1;
  app->script = Steps({{ClockStep(fr, uint32_t(fr) * 1000)}, Click(fr, x, y), Click(fr, x, y)});
  app->Run(2);
  EXPECT_EQ(f.one, app->GetFocused());
  EXPECT_EQ(f.one, app->GetTop());
  EXPECT_FALSE(app->HasChild(wl));
  EXPECT_EQ(0, app->PendingDeleteCount());
}

TEST_F(WindowListTest, ButtonsActOnTheSelectedWindowsAndEscapeCloses) {
  Fixture f(*app);
  nxWindowList* wl = OpenList(*app);
  ASSERT_NE(nullptr, wl);
  // "Two" is selected as the first row; the close button closes it, and the list follows.
  ASSERT_TRUE(Row(wl, "Two")->IsSelected());
  wl->SendCommand(wl->client, nxcmdWindowListClose);
  app->Run(1);
  EXPECT_FALSE(app->HasChild(f.two));
  EXPECT_EQ("One ", Rows(wl));

  // A row whose window went away meanwhile is left alone.
  nxListBoxItem* const one = Row(wl, "One");
  one->SendCommand(one, nxcmdListSetItem, 1);
  f.one->Close();
  wl->SendCommand(wl->client, nxcmdWindowListShow);
  app->Run(1);
  EXPECT_EQ("", Rows(wl));

  app->script = KeyTap(app->frame + 1, kScanEsc);
  app->Run(1);
  EXPECT_EQ(nullptr, dynamic_cast<nxWindowList*>(app->GetTop()));
  for (nxComponent* c = app->GetTop(); c; c = c->prev == app->GetTop() ? nullptr : c->prev)
    EXPECT_EQ(nullptr, dynamic_cast<nxWindowList*>(c));
}

}  // namespace
