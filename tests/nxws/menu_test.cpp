// Menus through scripted input: a bar opened with Alt and a hot key, moved with the arrows and
// chosen with Enter; a pop-up chosen by mouse; labels, columns, check marks and wrap-around.
#include <gtest/gtest.h>

#include <cstring>

#include "nxws/menu.h"
#include "nxws/mouse.h"
#include "nxws/window.h"
#include "nxws_helpers.h"

namespace {

class MenuTest : public nxWsAppTest {};

// The window that receives the menu's commands; it notes how the menu tree stood then.
class MenuWindow : public nxWindow {
 public:
  struct Delivery {
    int command;
    bool barFocused, fileFocused;
    nxComponent* capture;
  };
  std::vector<Delivery> deliveries;
  nxMenu* file = nullptr;

  explicit MenuWindow(nxComponent* parent)
      : nxWindow(parent, "Menus", kWsTitlebar | kWsMenubar, 2) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code >= 100 && event.code < 200) {
      nxMenu* const bar = GetMenuBar();
      deliveries.push_back({event.code, (bar->state & NXS_FOCUSED) != 0,
                            (file->state & NXS_FOCUSED) != 0, app->GetMouseCapture()});
      return true;
    }
    return nxWindow::HandleEvent(event);
  }
};

// File (Open, Save, a separator, Quit) and Edit (Undo) on a bar; a client below.
MenuWindow* BuildMenuWindow(nxTestApp& app) {
  MenuWindow* const w = new MenuWindow(&app);
  nxMenu* const bar = w->GetMenuBar();
  w->file = new nxMenu(nullptr, kMs3D, 0);
  new nxMenuItem(bar, "~File", w->file);
  new nxMenuItem(w->file, "~Open\tCtrl+O", 101);
  new nxMenuItem(w->file, "~Save", 102);
  new nxMenuItem(w->file);
  new nxMenuItem(w->file, "~Quit", 103);
  w->file->PlaceItems();
  nxMenu* const edit = new nxMenu(nullptr, kMs3D, 0);
  new nxMenuItem(bar, "~Edit", edit);
  new nxMenuItem(edit, "~Undo", 111);
  edit->PlaceItems();
  nxComponent* const client = new nxPaintedComponent(w, 0, 0, 1, 1, 0, NXS_SELECTABLE);
  client->id = kWidClient;
  w->SetRect(5, 5, 150, 110);
  w->Select();
  client->Select();
  return w;
}

void Centre(nxComponent* c, int& x, int& y) {
  x = c->Width() / 2;
  y = c->Height() / 2;
  c->LocalToGlobal(x, y);
}

TEST_F(MenuTest, LabelsShortcutsAndPlacement) {
  MenuWindow* const w = BuildMenuWindow(*app);
  nxMenuItem* const open = w->file->FindItem(101);
  ASSERT_NE(nullptr, open);
  EXPECT_STREQ("Open", open->GetText());
  EXPECT_EQ(0, open->hotKey);
  EXPECT_EQ("Ctrl+O", open->shortcut);
  // One column: all items share its width; the submenu sizes itself around them.
  nxMenuItem* const save = w->file->FindItem(102);
  nxMenuItem* const quit = w->file->FindItem(103);
  EXPECT_EQ(open->Width(), save->Width());
  EXPECT_EQ(open->Width(), quit->Width());
  EXPECT_EQ(2, open->bound.xmin);
  EXPECT_EQ(2, open->bound.ymin);
  EXPECT_EQ(open->bound.ymax, save->bound.ymin);
  EXPECT_EQ(save->bound.ymax + 4, quit->bound.ymin);
  EXPECT_EQ(open->bound.xmax + 2, w->file->Width());
  EXPECT_EQ(quit->bound.ymax + 2, w->file->Height());
  // Under its bar item, by the bar item's height.
  nxComponent* const fileItem = w->file->parent;
  EXPECT_EQ(fileItem->Height(), w->file->bound.ymin);
  EXPECT_EQ(0, w->file->bound.xmin);
  // Found through the bar as well; checks are set and read by message.
  EXPECT_EQ(open, w->GetMenuBar()->FindItem(101));
  EXPECT_EQ(nullptr, w->GetMenuBar()->FindItem(999));
  w->SendCommand(save, nxcmdMenuCheck, 1);
  EXPECT_EQ(kMiChecked, w->SendCommand(save, nxcmdMenuQueryStyle) & kMiChecked);
}

TEST_F(MenuTest, ColumnsInAPopUpAndRightItemsInABar) {
  nxWindow* const w = new nxWindow(app.get(), "Cols", kWsTitlebar | kWsMenubar, 2);
  w->SetRect(0, 0, 160, 100);
  nxMenu* const popup = new nxMenu(w, kMsFramed, 0);
  nxMenuItem* const a = new nxMenuItem(popup, "Alpha", 1);
  nxMenuItem* const b = new nxMenuItem(popup, "Be", 2);
  nxMenuItem* const c = new nxMenuItem(popup, "Gamma delta", 3, kMiBreak);
  nxMenuItem* const d = new nxMenuItem(popup, "D", 4);
  popup->PlaceItems();
  EXPECT_EQ(a->Width(), b->Width());
  EXPECT_EQ(c->Width(), d->Width());
  EXPECT_EQ(a->bound.xmax + 2, c->bound.xmin);
  EXPECT_EQ(1, c->bound.ymin);
  EXPECT_EQ(c->bound.ymax, d->bound.ymin);
  // Down at the last item of a column wraps to its first, Up at the first to the last.
  ASSERT_TRUE(popup->SetCurrent(b, false));
  EXPECT_TRUE(popup->MoveCurrent(kKeyDown));
  EXPECT_EQ(a, popup->current);
  EXPECT_TRUE(popup->MoveCurrent(kKeyUp));
  EXPECT_EQ(b, popup->current);
  EXPECT_TRUE(popup->MoveCurrent(kKeyRight));
  EXPECT_EQ(d, popup->current);
  EXPECT_FALSE(popup->SetCurrent(w, false));

  nxMenu* const bar = w->GetMenuBar();
  nxMenuItem* const left = new nxMenuItem(bar, "Left", 5);
  nxMenuItem* const help = new nxMenuItem(bar, "Help", 6, kMiBreak);
  nxMenuItem* const about = new nxMenuItem(bar, "About", 7);
  bar->PlaceItems();
  EXPECT_EQ(0, left->bound.xmin);
  EXPECT_EQ(bar->Width(), about->bound.xmax);
  EXPECT_EQ(about->bound.xmin, help->bound.xmax);
}

// Pixels of the frame in a rectangle of a component that differ from the given pen.
int MarkedPixels(nxTestApp& app, nxComponent* c, int x0, int y0, int w, int h, int pen) {
  int n = 0;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) {
      int gx = x, gy = y;
      c->LocalToGlobal(gx, gy);
      n += !SameRgb(PenRGB(pen), app.At(gx, gy));
    }
  return n;
}

TEST_F(MenuTest, CheckMarksAndSubmenuArrowsComeFromTheSkin) {
  app->GetMouse()->Hide();
  nxMenu* const popup = new nxMenu(app.get(), kMs3D, 0);
  popup->SetPos(10, 10);
  nxMenuItem* const plain = new nxMenuItem(popup, "Plain", 1);
  nxMenuItem* const checked = new nxMenuItem(popup, "Checked", 2, kMiChecked);
  nxMenu* const sub = new nxMenu(nullptr, kMs3D, 0);
  nxMenuItem* const more = new nxMenuItem(popup, "More", sub);
  new nxMenuItem(sub, "Inner", 3);
  popup->PlaceItems();
  app->Run(1);
  const int h = plain->Height(), w = plain->Width();
  // kItem background is pen 4 (light grey); the marks are 9 x 9 at the left and right ends.
  EXPECT_EQ(0, MarkedPixels(*app, plain, 1, (h - 8) / 2, 9, 9, 4));
  EXPECT_GT(MarkedPixels(*app, checked, 1, (h - 8) / 2, 9, 9, 4), 0);
  EXPECT_EQ(0, MarkedPixels(*app, plain, w - 9, (h - 8) / 2, 9, 9, 4));
  EXPECT_GT(MarkedPixels(*app, more, w - 9, (h - 8) / 2, 9, 9, 4), 0);
  // The check goes by message.
  plain->SendCommand(checked, nxcmdMenuCheck, 0);
  app->Run(1);
  EXPECT_EQ(0, MarkedPixels(*app, checked, 1, (h - 8) / 2, 9, 9, 4));
}

TEST_F(MenuTest, AltHotKeyDownAndEnterDeliverTheCommandAfterTheTreeClosed) {
  MenuWindow* const w = BuildMenuWindow(*app);
  nxComponent* const client = w->GetClient();
  app->script = Steps({{KeyStep(1, kScanAlt, true)},
                       KeyTap(1, kScanF),
                       {KeyStep(1, kScanAlt, false)},
                       KeyTap(2, kScanDown),
                       KeyTap(3, kScanEnter)});
  app->afterFrame = [&](int frame) {
    if (frame == 1) {
      EXPECT_TRUE(w->GetMenuBar()->state & NXS_FOCUSED);
      EXPECT_TRUE(w->file->IsVisible());
      EXPECT_EQ(w->file->FindItem(101), w->file->current);
    } else if (frame == 2) {
      EXPECT_EQ(w->file->FindItem(102), w->file->current);
    }
  };
  app->Run(4);
  ASSERT_EQ(1u, w->deliveries.size());
  EXPECT_EQ(102, w->deliveries[0].command);
  EXPECT_FALSE(w->deliveries[0].barFocused);
  EXPECT_FALSE(w->deliveries[0].fileFocused);
  EXPECT_EQ(nullptr, w->deliveries[0].capture);
  // The focus is back where it was and the submenu is gone from the screen.
  EXPECT_EQ(client, w->GetFocused());
  EXPECT_FALSE(w->file->IsVisible());
}

TEST_F(MenuTest, EscapeClosesTheMenuWithoutCommand) {
  MenuWindow* const w = BuildMenuWindow(*app);
  app->script = Steps({{KeyStep(1, kScanAlt, true)},
                       KeyTap(1, kScanE),
                       {KeyStep(1, kScanAlt, false)},
                       KeyTap(2, kScanEsc),
                       KeyTap(3, kScanEsc)});
  app->Run(4);
  EXPECT_TRUE(w->deliveries.empty());
  EXPECT_FALSE(w->GetMenuBar()->state & NXS_FOCUSED);
  EXPECT_EQ(w->GetClient(), w->GetFocused());
}

// 0: pressed on the bar item, dragged down onto "Save" and released there; 1: clicked open and
// then clicked on "Quit".
class MenuMouseTest : public nxWsAppTest, public testing::WithParamInterface<int> {};

TEST_P(MenuMouseTest, PopUpChosenByMouse) {
  const int way = GetParam();
  MenuWindow* const w = BuildMenuWindow(*app);
  int fx, fy, sx, sy;
  Centre(w->file->parent, fx, fy);
  app->Run(1);
  if (way == 0) {
    app->script = {MouseStep(2, 1, true, fx, fy)};
    app->afterFrame = [&](int frame) {
      if (frame != 2) return;
      ASSERT_TRUE(w->file->IsVisible());
      Centre(w->file->FindItem(102), sx, sy);
      app->script = {MouseStep(3, 0, false, sx, sy), MouseStep(4, 1, false, sx, sy)};
    };
  } else {
    app->script = Click(2, fx, fy);
    app->afterFrame = [&](int frame) {
      if (frame != 2) return;
      ASSERT_TRUE(w->file->IsVisible());
      Centre(w->file->FindItem(103), sx, sy);
      app->script = Steps({{ClockStep(3, 5000)}, Click(4, sx, sy)});
    };
  }
  app->Run(4);
  ASSERT_EQ(1u, w->deliveries.size()) << way;
  EXPECT_EQ(way == 0 ? 102 : 103, w->deliveries[0].command);
  EXPECT_FALSE(w->deliveries[0].barFocused);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_FALSE(w->file->IsVisible());
}

INSTANTIATE_TEST_SUITE_P(DragAndClicks, MenuMouseTest, testing::Values(0, 1));

TEST_F(MenuTest, AStayOpenItemSendsItsCommandAndKeepsTheMenu) {
  MenuWindow* const w = BuildMenuWindow(*app);
  nxMenuItem* const keep = new nxMenuItem(w->file, "~Keep", 104, kMiStayopen);
  w->file->PlaceItems();
  app->script = Steps({{KeyStep(1, kScanAlt, true)},
                       KeyTap(1, kScanF),
                       {KeyStep(1, kScanAlt, false)},
                       KeyTap(2, 0x25 /* k */)});
  app->Run(3);
  ASSERT_EQ(1u, w->deliveries.size());
  EXPECT_EQ(104, w->deliveries[0].command);
  EXPECT_TRUE(w->deliveries[0].barFocused);
  EXPECT_TRUE(w->file->IsVisible());
  EXPECT_EQ(keep, w->file->current);
}

}  // namespace
