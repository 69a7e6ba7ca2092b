// Windows through scripted input: dragging by the title, resizing at the border within the
// minimum size, maximizing by a title double-click, closing by the close button and by the
// system menu, and a golden frame of a window with a menu bar and a dialog.
#include <gtest/gtest.h>

#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/menu.h"
#include "nxws/mouse.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws_helpers.h"

namespace {

class WindowTest : public nxWsAppTest {};

// A window that tells when it is gone and records the commands that reach it.
class ProbeWindow : public nxWindow {
 public:
  bool* deleted;
  std::vector<int> commands;
  ProbeWindow(nxComponent* parent, uint32_t style, bool* gone = nullptr)
      : nxWindow(parent, "Probe", style, 2), deleted(gone) {}
  ~ProbeWindow() override {
    if (deleted) *deleted = true;
  }
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code >= 100 && event.code < 300)
      commands.push_back(event.code);
    return nxWindow::HandleEvent(event);
  }
};

const uint32_t kAllTitle = kWsSysmenu | kWsClose | kWsHide | kWsMaximize | kWsTitlebar;

TEST_F(WindowTest, TitleRowLayoutAndMinimumSize) {
  ProbeWindow* const w = new ProbeWindow(app.get(), kAllTitle | kWsMenubar);
  w->SetRect(10, 10, 150, 110);
  // Border 4, title row 16: system-menu button left, close, maximize, hide from the right.
  EXPECT_TRUE(w->GetChild(kWidSysmenubutton)->bound.Equal(4, 4, 20, 20));
  EXPECT_TRUE(w->GetChild(kWidClose)->bound.Equal(120, 4, 136, 20));
  EXPECT_TRUE(w->GetChild(kWidMaximize)->bound.Equal(104, 4, 120, 20));
  EXPECT_TRUE(w->GetChild(kWidHide)->bound.Equal(88, 4, 104, 20));
  EXPECT_TRUE(w->GetChild(kWidTitlebar)->bound.Equal(20, 4, 88, 20));
  EXPECT_TRUE(w->GetMenuBar()->bound.Equal(4, 20, 136, 36));
  EXPECT_STREQ("Probe", w->GetText());
  int cw = 0, ch = 0;
  w->ConstrainSize(cw, ch);
  EXPECT_EQ(6 * 16 + 8, cw);
  EXPECT_EQ(36 + 4 + 1, ch);

  // Without any title element the row is still kept for bit 0x100.
  nxWindow* const plain = new nxWindow(app.get(), "Plain", 0x100, 1);
  plain->SetRect(0, 0, 120, 60);
  nxComponent* const client = new nxComponent(plain);
  client->id = kWidClient;
  plain->SetRect(0, 0, 120, 61);
  EXPECT_TRUE(client->bound.Equal(3, 19, 117, 58));
  EXPECT_STREQ("Plain", plain->GetText());
}

TEST_F(WindowTest, ClientDialogAtTheRightAndClientInTheRest) {
  nxWindow* const w = new nxWindow(app.get(), "Tools", kWsTitlebar | kWsDialog | 0x300 | 0x40, 2);
  nxDialog* const side = static_cast<nxDialog*>(w->GetChild(kWidDialog));
  ASSERT_NE(nullptr, side);
  new nxPaintedComponent(side, 2, 2, 30, 20, 0);
  nxComponent* const client = new nxComponent(w);
  client->id = kWidClient;
  w->SetRect(0, 0, 140, 100);
  // The dialog is as wide as its preferred size (child right edge plus the same margin).
  EXPECT_TRUE(side->bound.Equal(104, 20, 136, 96)) << side->bound.xmin << "," << side->bound.ymin;
  EXPECT_TRUE(client->bound.Equal(5, 21, 103, 95));
  int cw = 10, ch = 10;
  w->ClientToWindowSize(cw, ch);
  // The side dialog adds its width, not its height.
  EXPECT_EQ(10 + 8 + 2 + side->Width(), cw);
  EXPECT_EQ(10 + 8 + 16 + 2, ch);
}

// The colours of the window's frame, sampled along its edges away from the pointer.
std::vector<nxRgb> FramePixels(nxTestApp& app, const nxIntRect& r) {
  std::vector<nxRgb> pixels;
  for (int y = r.ymin + 30; y < r.ymax; y += 7)
    for (int dx : {0, 1, 2, 3}) pixels.push_back(app.At(r.xmax - 1 - dx, y));
  for (int x = r.xmin; x < r.xmax; x += 9)
    for (int dy : {0, 1, 2, 3}) pixels.push_back(app.At(x, r.ymax - 1 - dy));
  return pixels;
}

TEST_F(WindowTest, DraggedByTheTitleTheBoundAndTheBorderMoveByTheDistance) {
  app->GetMouse()->Hide();
  ProbeWindow* const w = new ProbeWindow(app.get(), kAllTitle);
  w->SetRect(10, 10, 120, 80);
  app->Run(1);
  const nxIntRect before = w->bound;
  const std::vector<nxRgb> frame = FramePixels(*app, before);
  // The frame is the two bevels: black outside at the right and bottom.
  EXPECT_TRUE(SameRgb(PenRGB(0), app->At(before.xmax - 1, before.ymin + 40)));
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(before.xmax - 2, before.ymin + 40)));
  app->script = {MouseStep(2, 1, true, 60, 20), MouseStep(3, 0, false, 75, 30),
                 MouseStep(4, 0, false, 90, 40), MouseStep(4, 1, false, 90, 40)};
  app->Run(3);
  nxIntRect expected = before;
  expected.Move(30, 20);
  EXPECT_TRUE(w->bound.Equal(expected.xmin, expected.ymin, expected.xmax, expected.ymax))
      << w->bound.xmin << "," << w->bound.ymin;
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  const std::vector<nxRgb> moved = FramePixels(*app, expected);
  ASSERT_EQ(frame.size(), moved.size());
  for (size_t i = 0; i < frame.size(); i++)
    EXPECT_TRUE(SameRgb(frame[i], moved[i])) << i << ": " << RgbText(moved[i]);
  // Where the right edge was, the background shows again.
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(before.xmax - 1, before.ymin + 5)));
}

struct ResizeCase {
  uint32_t style;
  int pressX, pressY, toX, toY;
  int w, h;  // expected size
};
class WindowResizeTest : public nxWsAppTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(WindowResizeTest, BorderResizingStopsAtTheMinimumSize) {
  const ResizeCase& c = GetParam();
  ProbeWindow* const w = new ProbeWindow(app.get(), c.style);
  w->SetRect(20, 20, 140, 100);
  w->Select();
  app->script = {MouseStep(1, 1, true, c.pressX, c.pressY), MouseStep(2, 0, false, c.toX, c.toY),
                 MouseStep(2, 1, false, c.toX, c.toY)};
  app->Run(2);
  EXPECT_EQ(c.w, w->Width());
  EXPECT_EQ(c.h, w->Height());
  if (c.pressX == 20) {
    EXPECT_EQ(140, w->bound.xmax);
  }
}

// The window is at (20, 20)-(140, 100).
INSTANTIATE_TEST_SUITE_P(
    Borders, WindowResizeTest,
    testing::Values(
        ResizeCase{kAllTitle, 139, 60, 10, 60, 104, 80},  // right edge far left: minimum width
        ResizeCase{kAllTitle, 80, 99, 80, 10, 120, 24},   // bottom far up: title row + borders
        ResizeCase{kAllTitle | kWsMenubar, 80, 99, 80, 10, 120, 41},  // with a menu bar below it
        ResizeCase{kAllTitle, 139, 99, 149, 109, 130, 90},            // the corner grows both ways
        ResizeCase{kAllTitle, 20, 60, 100, 60, 104, 80}));  // the left edge keeps the right one

TEST_F(WindowTest, TitleDoubleClickMaximizesAndRestores) {
  app->GetMouse()->Hide();
  ProbeWindow* const w = new ProbeWindow(app.get(), kAllTitle);
  w->SetRect(10, 10, 120, 80);
  nxButton* const max = static_cast<nxButton*>(w->GetChild(kWidMaximize));
  // The middle row of the maximize button on the screen.
  auto maxRow = [&]() {
    int x = 0, y = 8;
    max->LocalToGlobal(x, y);
    return PenRow(*app, y, x, 16);
  };
  app->Run(1);
  const std::string normalRow = maxRow();
  app->script = Steps({Click(2, 60, 20), Click(2, 60, 20)});
  app->Run(1);
  EXPECT_TRUE(w->maximized);
  EXPECT_TRUE(w->bound.Equal(-4, -4, 164, 124));
  // The maximize button now shows the restore image.
  EXPECT_NE(normalRow, maxRow());
  app->script = Steps({Click(3, 60, 8), Click(3, 60, 8)});
  app->Run(1);
  EXPECT_FALSE(w->maximized);
  EXPECT_TRUE(w->bound.Equal(10, 10, 120, 80));
  EXPECT_EQ(normalRow, maxRow());
}

// 0: by the close button; 1: by the system menu, where a click opens it and a click on "Close"
// chooses.
class WindowCloseTest : public nxWsAppTest, public testing::WithParamInterface<int> {};

TEST_P(WindowCloseTest, CloseButtonAndSystemMenuCloseDeleteTheWindowAfterTheEvent) {
  const int way = GetParam();
  bool deleted = false;
  ProbeWindow* const w = new ProbeWindow(app.get(), kAllTitle, &deleted);
  w->SetRect(10, 10, 120, 80);
  nxComponent* const menu = w->GetChild(kWidSysmenu);
  ASSERT_NE(nullptr, menu);
  EXPECT_FALSE(menu->IsVisible());
  if (way == 0) {
    app->script = Click(1, 130 - 4 - 8 - 10, 22);
  } else {
    app->script = Steps({Click(1, 20, 20), {ClockStep(2, 2000)}});
    app->afterFrame = [&](int frame) {
      if (frame != 1) return;
      // Open below the button, with its items: Maximize, Hide, a separator and Close.
      ASSERT_TRUE(menu->IsVisible());
      ASSERT_TRUE(menu->state & NXS_FOCUSED);
      nxComponent* const close = static_cast<nxMenu*>(menu)->FindItem(nxcmdClose);
      ASSERT_NE(nullptr, close);
      int x = close->Width() / 2, y = close->Height() / 2;
      close->LocalToGlobal(x, y);
      app->script = Click(3, x, y);
    };
  }
  app->Run(3);
  EXPECT_TRUE(deleted) << way;
  EXPECT_EQ(0, app->PendingDeleteCount());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_EQ(nullptr, app->GetTop());
}

INSTANTIATE_TEST_SUITE_P(CloseButtonAndSystemMenu, WindowCloseTest, testing::Values(0, 1));

TEST_F(WindowTest, ASecondPressOnTheSystemMenuButtonHidesTheMenu) {
  ProbeWindow* const w = new ProbeWindow(app.get(), kAllTitle);
  w->SetRect(10, 10, 120, 80);
  nxComponent* const menu = w->GetChild(kWidSysmenu);
  nxButton* const button = static_cast<nxButton*>(w->GetChild(kWidSysmenubutton));
  app->script = Steps({Click(1, 20, 20), {ClockStep(2, 2000)}, Click(2, 20, 20)});
  app->afterFrame = [&](int frame) {
    if (frame == 1) {
      EXPECT_TRUE(menu->IsVisible());
      EXPECT_TRUE(button->IsPressed());
    }
  };
  app->Run(2);
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(nullptr, app->GetMouseCapture());
}

// A window with a menu bar and a client dialog holding a label, a group frame and two
// buttons, the second the default; drawn once with the pointer hidden.
TEST_F(WindowTest, GoldenFrameOfAWindowWithMenuBarAndDialog) {
  app->GetMouse()->Hide();
  nxWindow* const w = new nxWindow(app.get(), "", kWsClose | kWsTitlebar | kWsMenubar, 2);
  nxMenu* const bar = w->GetMenuBar();
  new nxMenuItem(bar, "", 101);
  nxDialog* const dialog = new nxDialog(w, kDf3D);
  nxStatic* const rect = new nxStatic(dialog, kSsRect);
  rect->SetRect(4, 4, 10, 8);
  nxButton* const a = new nxButton(dialog, 201, kBsSelectable, kBfSingle);
  a->SetRect(12, 4, 22, 10);
  nxButton* const b = new nxButton(dialog, 202, kBsSelectable | kBsDefault, kBfDouble);
  b->SetRect(4, 12, 14, 20);
  w->SetRect(2, 2, 40, 70);
  w->Select();
  app->Run(1);
  // The frame's outer light line is the grey of the background; the title bar is active; the
  // empty bar item lies between the bar's lines and covers their inner rows at its left; in the dialog the grey rectangle, the
  // focused single-frame button (so the default, in black) and the raised double-frame one.
  const std::vector<std::string> golden = {
      "                                          ", "                                          ",
      "                                       #  ", "   ................................... #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++             ................#++ #  ", "   .++ bbbbbbbbbbbb..++++++++++++++#++ #  ",
      "   .++ bbbbbbbbbbbb..++++++++++++++#++ #  ", "   .++ bbbbbbbbbbbb..++++++++++++++#++ #  ",
      "   .++ bbbbbbbbbbbb..+++#++++++#+++#++ #  ", "   .++ bbbbbbbbbbbb..++++#++++#++++#++ #  ",
      "   .++ bbbbbbbbbbbb..+++++#++#+++++#++ #  ", "   .++ bbbbbbbbbbbb..++++++##++++++#++ #  ",
      "   .++ bbbbbbbbbbbb..++++++##++++++#++ #  ", "   .++ bbbbbbbbbbbb..+++++#++#+++++#++ #  ",
      "   .++ bbbbbbbbbbbb..++++#++++#++++#++ #  ", "   .++ bbbbbbbbbbbb..+++#++++++#+++#++ #  ",
      "   .++ bbbbbbbbbbbb..++++++++++++++#++ #  ", "   .++ bbbbbbbbbbbb..++++++++++++++#++ #  ",
      "   .++ bbbbbbbbbbbb..++++++++++++++#++ #  ", "   .++ ..............###############++ #  ",
      "   .++                              ++ #  ", "   .++++++++++++++++++++++++........++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .++++++++++++++++++++++++        ++ #  ", "   .++##############################++ #  ",
      "   .++                             #++ #  ", "   .++ ........................... #++ #  ",
      "   .++ .++++++++++++++++++++++++++ #++ #  ", "   .++ .++++++++++++++++++++++++++ #++ #  ",
      "   .++ .++      ++##########++++++ #++ #  ", "   .++ .++      ++#....... #++++++ #++ #  ",
      "   .++ .++      ++#.++++++ #++++++ #++ #  ", "   .++ .++      ++#.++++++ #++++++ #++ #  ",
      "   .++ .++++++++++#.       #++++++ #++ #  ", "   .++ .++++++++++##########++++++ #++ #  ",
      "   .++ .++++++++++++++++++++++++++ #++ #  ", "   .++ .++++++++++++++++++++++++++ #++ #  ",
      "   .++ .++         .++++++++++++++ #++ #  ", "   .++ .++ ....... .++++++++++++++ #++ #  ",
      "   .++ .++ ......  .++++++++++++++ #++ #  ", "   .++ .++ ..++++  .++++++++++++++ #++ #  ",
      "   .++ .++ ..++++  .++++++++++++++ #++ #  ", "   .++ .++ ..      .++++++++++++++ #++ #  ",
      "   .++ .++ .       .++++++++++++++ #++ #  ", "   .++ .++ .........++++++++++++++ #++ #  ",
      "   .++ .++++++++++++++++++++++++++ #++ #  ", "   .++ .++++++++++++++++++++++++++ #++ #  ",
      "   .++ .++++++++++++++++++++++++++ #++ #  ", "   .++ .++++++++++++++++++++++++++ #++ #  ",
      "   .++ .++++++++++++++++++++++++++ #++ #  ", "   .++ .++++++++++++++++++++++++++ #++ #  ",
      "   .++ .                           #++ #  ", "   .++ #############################++ #  ",
      "   .++++++++++++++++++++++++++++++++++ #  ", "   .++++++++++++++++++++++++++++++++++ #  ",
      "   .                                   #  ", "   #####################################  ",
      "                                          ", "                                          ",
  };
  for (int row = 0; row < int(golden.size()); row++)
    EXPECT_EQ(golden[row], PenRow(*app, row, 0, 42)) << "row " << row;
}

}  // namespace
