// panetrial run in-process under scripted input on the headless driver (its start frame, the
// menu that quits, the pointer shapes, scribbling, the file dialog and the result box), and the
// program itself: headless without its skin, and in a real window on a virtual display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "apps/apps_helpers.h"
#include "apps/panetrial/panetrial.h"
#include "engine/golden_helpers.h"
#include "nxws/filedialog.h"
#include "nxws/menu.h"
#include "nxws/nxws_helpers.h"
#include "nxws/window.h"

namespace {

const int kScanQ = 0x10, kScanT = 0x14, kScanV = 0x2F, kScanCtrl = 0x1D;
const char* const kArgs[] = {"panetrial", "-mode", "640x480", "-depth", "32", "-headless"};

class Trial : public nxScripted<nxTestApplication> {
 public:
  Trial() : nxScripted<nxTestApplication>(6, kArgs) {}
};

// The key with Alt (or another modifier) held, in one frame.
std::vector<nxScriptStep> AltKey(int frame, int scanCode, int modifier = kScanAlt) {
  return Steps({{KeyStep(frame, modifier, true)},
                KeyTap(frame, scanCode),
                {KeyStep(frame, modifier, false)}});
}

// What the tests read off the program. A test of this fixture runs a program of its own: the
// start frame is that of a program that announced itself before it started.
class PanetrialOwnAppTest : public nxWsTest {
 protected:
  static nxComponent* WindowTitled(nxComponent* app, const std::string& title) {
    nxComponent* c = app->GetTop();
    for (int n = app->ChildCount(); n > 0; n--, c = c->next)
      if (c->GetText() && title == c->GetText()) return c;
    return nullptr;
  }
  // The texts of a modal box's lines (its buttons carry their commands as ids).
  static std::string BoxText(nxComponent* box) {
    std::string text;
    nxComponent* const client = box->GetChild(kWidClient);
    nxComponent* c = client ? client->GetTop() : nullptr;
    for (int n = client ? client->ChildCount() : 0; n > 0; n--, c = c->next)
      if (c->id == 0 && c->GetText()) text += c->GetText();
    return text;
  }
  // A click (or two, a double click) in the middle of the component; the clock is set so
  // that clicks of different frames never count as one double click.
  static std::vector<nxScriptStep> ClickOn(int frame, nxComponent* c, bool twice = false) {
    int x = c->Width() / 2, y = c->Height() / 2;
    c->LocalToGlobal(x, y);
    std::vector<nxScriptStep> steps = {ClockStep(frame, 1000 + 1000 * uint32_t(frame))};
    for (int i = twice ? 2 : 1; i > 0; i--) steps = Steps({steps, Click(frame, x, y)});
    return steps;
  }
};
using PanetrialTest = nxWsAppTestOf<Trial, PanetrialOwnAppTest>;

// Compares with tests/data/panetrial/<name>.png, kept as PNG (the frame is large) and turned to
// and from PPM by ImageMagick; NX_UPDATE_GOLDEN=1 rewrites it.
void CheckGoldenPng(const nxFrameImage& got, const std::string& name) {
  const std::string golden = std::string(NX_SOURCE_DIR) + "/tests/data/panetrial/" + name + ".png";
  const char* const update = std::getenv("NX_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(WritePPM(name + ".ppm", got));
    std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
    ASSERT_EQ(0, std::system(("convert " + name + ".ppm png:'" + golden + "'").c_str()));
    return;
  }
  ASSERT_EQ(0, std::system(("convert '" + golden + "' ppm:golden-" + name + ".ppm").c_str()))
      << "missing golden image " << golden;
  nxFrameImage expected;
  ASSERT_TRUE(ReadPPM("golden-" + name + ".ppm", expected));
  ASSERT_EQ(expected.width, got.width);
  ASSERT_EQ(expected.height, got.height);
  // The 2D driver draws the same pixels each run: a missing label or a bevel moved by one
  // shows as more than a handful of differences.
  int differ = 0;
  for (size_t i = 0; i < got.rgb.size(); i++) differ += expected.rgb[i] != got.rgb[i];
  EXPECT_LE(differ, 16) << name << ": " << differ << " colour values differ";
}

TEST_F(PanetrialOwnAppTest, StartFrameAt640x480x32) {
  Trial app;
  app.Announce();
  ASSERT_TRUE(app.Initialize());
  nxFrameImage frame;
  app.afterFrame = [&](int n) {
    if (n == 2) frame = GrabFrame(app.system.get(), 640, 480);
  };
  app.Run(2);
  ASSERT_EQ(640 * 480 * 3, int(frame.rgb.size()));
  CheckGoldenPng(frame, "start");
  // Both windows and nothing else at the top level.
  EXPECT_EQ(2, app.ChildCount());
  EXPECT_NE(nullptr, WindowTitled(&app, "-- Drag me --"));
  EXPECT_NE(nullptr, WindowTitled(&app, "SetState (NXS_TOPSELECT, false)"));
}

TEST_F(PanetrialTest, AltFThenQEndsTheLoop) {
  nxMenu* const bar =
      static_cast<nxWindow*>(WindowTitled(app.get(), "-- Drag me --"))->GetMenuBar();
  nxMenu* file = nullptr;
  nxComponent* item = bar->GetTop();
  for (int n = bar->ChildCount(); n > 0; n--, item = item->next)
    if (item->GetText() && std::string(item->GetText()).find("File") != std::string::npos)
      file = static_cast<nxMenuItem*>(item)->Submenu();
  ASSERT_NE(nullptr, file);
  bool fileOpen = false;
  app->script = Steps({AltKey(2, kScanF), KeyTap(4, kScanQ)});
  app->afterFrame = [&](int n) {
    if (n == 3) fileOpen = file->IsVisible();
  };
  app->Run(30);
  EXPECT_TRUE(fileOpen) << "Alt+F opens the File menu";
  EXPECT_EQ(4, app->frame) << "q chose Quit";
}

// The other ways to end the program: the Quit! button, the Quit item of the Five submenu,
// Ctrl+Q (which the File menu shows), the close request of the program's own window (sent
// twice, as the window system may), and closing both windows with their close boxes (no window
// is left to quit from).
class PanetrialQuitTest : public PanetrialTest, public testing::WithParamInterface<std::string> {};

TEST_P(PanetrialQuitTest, TheOtherQuitsEndTheLoopToo) {
  const std::string& way = GetParam();
  nxComponent* const window = WindowTitled(app.get(), "-- Drag me --");
  nxComponent* const second = WindowTitled(app.get(), "SetState (NXS_TOPSELECT, false)");
  int last = 0;  // the frame that ends the loop
  if (way == "Quit!") {
    nxComponent* const quit = window->GetChild(kWidClient)->GetChild(nxcmdQuit);
    ASSERT_NE(nullptr, quit);
    app->script = ClickOn(2, quit);
    last = 2;
  } else if (way == "Five / Quit") {
    // Test submenu, then Fi~ve, then ~Quit; each menu shows in the frame after its key.
    app->script = Steps({AltKey(2, kScanT), KeyTap(4, kScanV), KeyTap(6, kScanQ)});
    last = 6;
  } else if (way == "Ctrl+Q") {
    app->script = AltKey(2, kScanQ, kScanCtrl);
    last = 2;
  } else if (way == "the OS window's close button") {
    app->script = {CloseStep(2), CloseStep(2)};
    last = 2;
  } else {
    app->script = ClickOn(2, window->GetChild(kWidClose));
    app->afterFrame = [&](int n) {
      if (n == 2) {
        EXPECT_EQ(1, app->ChildCount()) << "one window left: the program goes on";
        app->script = ClickOn(4, second->GetChild(kWidClose));
      }
    };
    last = 4;
  }
  app->Run(30);
  EXPECT_EQ(last, app->frame);
}

INSTANTIATE_TEST_SUITE_P(Ways, PanetrialQuitTest,
                         testing::Values("Quit!", "Five / Quit", "Ctrl+Q",
                                         "the OS window's close button", "both close boxes"));

TEST_F(PanetrialTest, Button2CyclesThePointerShapes) {
  // On the background, away from both windows.
  const int x = 600, y = 420;
  app->script = {MouseStep(1, 0, false, x, y)};
  for (int i = 0; i < 13; i++)
    app->script =
        Steps({app->script, {MouseStep(2 + i, 2, true, x, y)}, {MouseStep(2 + i, 2, false, x, y)}});
  std::vector<int> ids;
  std::vector<bool> drawn;
  app->afterFrame = [&](int) {
    ids.push_back(app->GetMouseCursor());
    bool any = false;
    for (int py = y - 8; py < y + 16; py++)
      for (int px = x - 8; px < x + 16; px++) any |= !SameRgb(PenRGB(2), app->At(px, py));
    drawn.push_back(any);
  };
  app->Run(14);
  // The arrow from the first frame on, then each press a shape further, the hidden one last.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 0, 1}), ids);
  // The skin has shapes 0 to 8 and 10 (1 to 3 for the world editor); without one no pointer
  // shows.
  EXPECT_EQ((std::vector<bool>{true, true, true, true, true, true, true, true, true, false, true,
                               false, true, true}),
            drawn);
}

TEST_F(PanetrialTest, ScribblingDrawsOnTheBackgroundOnly) {
  app->script = {// a stroke right, then down
                 MouseStep(2, 1, true, 560, 400), MouseStep(2, 0, false, 620, 400),
                 MouseStep(3, 0, false, 620, 450), MouseStep(3, 1, false, 620, 450),
                 // a stroke that passes over the first window (x below 520)
                 MouseStep(4, 1, true, 530, 300), MouseStep(4, 0, false, 500, 300),
                 MouseStep(5, 0, false, 560, 300), MouseStep(5, 1, false, 560, 300),
                 // the pointer out of the way
                 MouseStep(6, 0, false, 630, 20)};
  nxRgb inWindowBefore = {};
  app->afterFrame = [&](int n) {
    if (n == 1) inWindowBefore = app->At(510, 300);
  };
  app->Run(7);
  struct Probe {
    int x, y, pen;
    const char* what;
  };
  const Probe probes[] = {{590, 400, 13, "the line, red"},
                          {620, 425, 13, "its second piece"},
                          {559, 399, 1, "a white mark where the press began"},
                          {621, 451, 10, "a green mark where it ended"},
                          {545, 300, 13, "the second stroke on the background"},
                          {600, 360, 2, "background elsewhere"}};
  for (const Probe& p : probes)
    EXPECT_TRUE(SameRgb(PenRGB(p.pen), app->At(p.x, p.y)))
        << p.what << " at " << p.x << "," << p.y << ": " << RgbText(app->At(p.x, p.y));
  EXPECT_TRUE(SameRgb(inWindowBefore, app->At(510, 300))) << "nothing drawn over the window";
}

// A scribble that runs over a window and ends there: the release over the window ends it, with
// the green mark at its last point on the background, and later moves draw nothing.
TEST_F(PanetrialTest, AReleaseOverAWindowEndsTheScribble) {
  app->script = {// pressed on the background, right of the first window (x below 520)
                 MouseStep(2, 1, true, 540, 300),
                 // over the window, and released there
                 MouseStep(3, 0, false, 500, 300), MouseStep(3, 1, false, 500, 300),
                 // on over the background, the button up
                 MouseStep(4, 0, false, 600, 400), MouseStep(5, 0, false, 620, 440),
                 // the pointer out of the way
                 MouseStep(6, 0, false, 630, 20)};
  app->Run(7);
  struct Probe {
    int x, y, pen;
    const char* what;
  };
  const Probe probes[] = {{541, 301, 10, "a green mark where the scribble ended"},
                          {570, 350, 2, "no line after the release"},
                          {590, 384, 2, "no line after the release, further on"},
                          {610, 420, 2, "nor from the point after"}};
  for (const Probe& p : probes)
    EXPECT_TRUE(SameRgb(PenRGB(p.pen), app->At(p.x, p.y)))
        << p.what << " at " << p.x << "," << p.y << ": " << RgbText(app->At(p.x, p.y));
  EXPECT_FALSE(app->drawing);
}

// The file dialog and the result box open over a scribble and close again: what they covered
// of it shows again, and the background beside it stays the background.
TEST_F(PanetrialTest, TheScribbleShowsAgainWhereTheDialogsClosed) {
  // Lines right across the background below the first window, one a frame.
  const int rows[] = {350, 380, 410, 440, 470};
  for (int i = 0; i < 5; i++)
    app->script =
        Steps({app->script,
               {MouseStep(2 + i, 1, true, 4, rows[i]), MouseStep(2 + i, 0, false, 636, rows[i]),
                MouseStep(2 + i, 1, false, 636, rows[i])}});
  app->script = Steps({app->script, AltKey(8, kScanO, kScanCtrl)});
  std::vector<std::string> titles;
  nxIntRect covered;  // what the boxes covered of the screen
  covered.MakeEmpty();
  app->afterFrame = [&](int n) {
    nxComponent* const box = app->GetModal();
    const std::string title = box && box->GetText() ? box->GetText() : "";
    if (!box || (!titles.empty() && titles.back() == title)) return;
    titles.push_back(title);
    int x = 0, y = 0;
    box->LocalToGlobal(x, y);
    covered.Union(nxIntRect(x, y, x + box->Width(), y + box->Height()));
    app->script = KeyTap(n + 1, title == "Result" ? kScanEnter : kScanEsc);
  };
  app->Run(16);
  ASSERT_EQ((std::vector<std::string>{"test file dialog", "Result"}), titles);
  ASSERT_EQ(nullptr, app->GetModal());
  int under = 0;  // points of the lines the boxes covered
  for (const int y : rows)
    for (int x = 8; x < 632; x += 8) {
      const bool wasCovered = covered.Contains(x, y);
      under += wasCovered;
      EXPECT_TRUE(SameRgb(PenRGB(13), app->At(x, y)))
          << x << "," << y << (wasCovered ? ", under a box" : "") << ": " << RgbText(app->At(x, y));
      EXPECT_TRUE(SameRgb(PenRGB(2), app->At(x, y - 3))) << x << "," << y - 3;
    }
  EXPECT_GT(under, 20) << "the boxes covered the scribble";
}

// The file dialog, opened three ways, and its answers in the result box: the file picked, or
// that it was cancelled (by Escape or its Cancel button) or left without a file; the box shows
// the information icon, never the error one.
struct PanetrialDialogCase {
  const char* open;    // "Hello", "File / Open" or "Ctrl+O"
  const char* answer;  // "double click", "Escape", "Cancel" or "Load"
  std::string text;    // a file's below the working directory
};
void PrintTo(const PanetrialDialogCase& c, std::ostream* os) { *os << c.open << ", " << c.answer; }
class PanetrialDialogTest : public PanetrialTest,
                            public testing::WithParamInterface<PanetrialDialogCase> {};

TEST_P(PanetrialDialogTest, TheFileDialogsAnswersShowInTheResultBox) {
  const PanetrialDialogCase& c = GetParam();
  scratch.Write("pick-me.txt", "p");
  const std::string cwd = std::filesystem::current_path().string();
  const std::string answer = c.answer;
  if (std::string(c.open) == "Hello")
    app->script = ClickOn(
        2, WindowTitled(app.get(), "SetState (NXS_TOPSELECT, false)")->GetChild(nxcmdTrialHello));
  else if (std::string(c.open) == "Ctrl+O") app->script = AltKey(2, kScanO, kScanCtrl);
  else app->script = Steps({AltKey(2, kScanF), KeyTap(4, kScanO)});
  std::vector<std::string> titles;  // each box that ran, in order
  std::string resultText, dialogDir;
  nxRgb icon = {};
  app->afterFrame = [&](int n) {
    nxComponent* const box = app->GetModal();
    const std::string title = box && box->GetText() ? box->GetText() : "";
    if (!box || (!titles.empty() && titles.back() == title)) return;
    titles.push_back(title);
    nxFileDialog* const d = dynamic_cast<nxFileDialog*>(box->GetChild(kWidClient));
    if (!d) {
      resultText = BoxText(box);
      // The icon: the one line of the box without text; a pixel of its disc, off its mark.
      nxComponent* const client = box->GetChild(kWidClient);
      nxComponent* c = client->GetTop();
      for (int k = client->ChildCount(); k > 0; k--, c = c->next)
        if (c->id == 0 && !c->GetText()) {
          int x = 5, y = 16;
          c->LocalToGlobal(x, y);
          icon = app->At(x, y);
        }
      app->script = KeyTap(n + 1, kScanEnter);
      return;
    }
    dialogDir = d->GetCurrentDir();
    if (answer == "Escape") app->script = KeyTap(n + 1, kScanEsc);
    if (answer == "Cancel") app->script = ClickOn(n + 1, d->GetChild(nxcmdCancel));
    if (answer == "Load") app->script = ClickOn(n + 1, d->GetChild(nxcmdOK));
    if (answer == "double click") {
      nxComponent* const list = d->GetChild(kFdFilelist);
      nxComponent* file = list->GetTop();
      for (int k = list->ChildCount(); k > 0; k--, file = file->next)
        if (file->GetText() && std::string(file->GetText()) == "pick-me.txt") break;
      ASSERT_TRUE(file && file->GetText() && std::string(file->GetText()) == "pick-me.txt");
      app->script = ClickOn(n + 1, file, true);
    }
  };
  app->Run(16);
  EXPECT_EQ((std::vector<std::string>{"test file dialog", "Result"}), titles);
  EXPECT_EQ(cwd, dialogDir) << "the dialog lists the current directory";
  EXPECT_EQ(c.text[0] == '/' ? cwd + c.text : c.text, resultText);
  EXPECT_GT(icon.b, icon.r + 64) << "the blue information icon: " << RgbText(icon);
  EXPECT_EQ(nullptr, app->GetModal());
  EXPECT_EQ(2, app->ChildCount()) << "the dialog and the box are gone";
  EXPECT_EQ(nullptr, WindowTitled(app.get(), "test file dialog"));
}

INSTANTIATE_TEST_SUITE_P(OpenedAndAnswered, PanetrialDialogTest,
                         testing::Values(PanetrialDialogCase{"Hello", "double click",
                                                             "/pick-me.txt"},
                                         PanetrialDialogCase{"Ctrl+O", "Escape", "Cancelled"},
                                         PanetrialDialogCase{"File / Open", "Cancel", "Cancelled"},
                                         PanetrialDialogCase{"Hello", "Load", "No file chosen"}));

// The program itself, run as a process in a scratch directory of its own.
class PanetrialProgram : public nxtest::ScratchTest {
 protected:
  void SetUp() override { env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg"); }
};

TEST_F(PanetrialProgram, WithoutItsSkinItEndsWithOne) {
  env.Set("NX_HEADLESS", "1");
  const nxRunResult run = RunProgram("panetrial", {"-mode", "320x240"}, 60);
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("nxws.zip")) << run.output;
}

// The skin is an archive read as a world, but the messages call it what it is: a skin that
// cannot be used is named as the skin, with the reason, and the program ends with 1.
TEST_F(PanetrialProgram, ASkinThatCannotBeUsedIsNamedAsTheSkinWithItsReason) {
  env.Set("NX_HEADLESS", "1");
  std::ifstream in(NX_SOURCE_DIR "/data/nxws.zip", std::ios::binary);
  const std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(skin.size(), 1000u);
  const std::string half = std::to_string(skin.size() / 2);
  std::string bytes;
  for (int i = 0; i < 3000; i++) bytes += char(i * 7);
  const struct {
    const char* what;
    std::string bytes;  // "" with pipe: a named pipe
    bool pipe;
    std::string message;
  } kCases[] = {
      {"missing", "", false, "Could not open skin file 'nxws.zip'!"},
      {"a pipe", "", true, "Skin file 'nxws.zip' is a pipe, not a regular file!"},
      {"cut to half", skin.substr(0, skin.size() / 2), false,
       "Skin file 'nxws.zip' is cut short at byte " + half},
      {"of bytes that are no archive", bytes, false,
       "Skin file 'nxws.zip' is neither a ZIP archive nor a text (it holds binary data)!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::remove(scratch.File("nxws.zip").c_str());
    if (c.pipe) ASSERT_EQ(0, mkfifo(scratch.File("nxws.zip").c_str(), 0600));
    else if (!c.bytes.empty()) scratch.Write("nxws.zip", c.bytes);
    const nxRunResult run = RunProgram("panetrial", {"-mode", "320x240"}, 60);
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Cannot open the skin archive 'nxws.zip'!"))
        << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("orld file")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("level")) << run.output;
  }
}

// Off-screen nobody could work its windows and nothing would end it: it says so and ends.
TEST_F(PanetrialProgram, WithoutADisplayItSaysSoAndEndsWithOne) {
  env.Set("NX_HEADLESS", "1");
  std::filesystem::copy_file(NX_SOURCE_DIR "/data/nxws.zip", scratch.File("nxws.zip"));
  const nxRunResult run = RunProgram("panetrial", {"-mode", "320x240"}, 60);
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("No display to show the windows on")) << run.output;
}

// In a real window on a virtual display: the first window's title bar is dragged, Alt+F and q
// quit through the File menu, and the program ends normally in time, having written no
// lightmap cache.
TEST_F(PanetrialProgram, InAWindowDragThenQuitThroughTheMenu) {
  std::filesystem::copy_file(NX_SOURCE_DIR "/data/nxws.zip", scratch.File("nxws.zip"));
  env.UseRealWindow();
  // Bounded throughout: a window that never comes must not hang the test. The title bar of
  // "-- Drag me --" runs along y 21-37 from x 100 to 500; it is dragged by (40, 92) and the
  // window is captured before the menu quits. Each step waits until the window shows what the
  // one before did.
  scratch.Write("drag.sh",
                std::string(nxtest::kShellWaitFunctions) +
                    "timeout 200 \"$1\" -mode 640x480 >out.txt 2>&1 & pid=$!\n"
                    "findwindow 'Nubrix Windowing System test'\n"
                    // The title bar drawn at its first place.
                    "waitfor '[ \"$(pixel 450 28)\" = 00ccff ]'\n"
                    "timeout 60 xdotool windowfocus --sync $w mousemove --window $w 300 28 "
                    "mousedown 1 mousemove --window $w 320 70 mousemove --window $w 340 120 "
                    "mouseup 1 >xdotool.txt 2>&1\n"
                    "waitfor '[ \"$(pixel 450 28)\" = 808080 ]'\n"
                    "timeout 60 import -window $w -depth 8 rgb:shot.rgb >>xdotool.txt 2>&1\n"
                    "before=$(shotsum)\n"
                    "timeout 60 xdotool key alt+f >>xdotool.txt 2>&1\n"
                    "waitfor '[ \"$(shotsum)\" != \"$before\" ]'\n"
                    "timeout 60 xdotool key q >>xdotool.txt 2>&1\n"
                    "wait $pid; echo $? >status.txt\n");
  const std::string script =
      "timeout 280 '" + std::string(nxtest::kXrun) + "' sh drag.sh " NX_BIN_DIR "/panetrial";
  ASSERT_EQ(0, std::system(script.c_str())) << scratch.Read("xdotool.txt");
  EXPECT_EQ("0\n", scratch.Read("status.txt"))
      << scratch.Read("out.txt") << scratch.Read("xdotool.txt");
  EXPECT_NE(std::string::npos,
            scratch.Read("out.txt").find("Nubrix Windowing System test version 0.1"))
      << scratch.Read("out.txt");
  // Its world holds the skin alone: no lightmaps to announce, and no cache left behind.
  EXPECT_EQ(std::string::npos, scratch.Read("out.txt").find("sectors total"))
      << scratch.Read("out.txt");
  EXPECT_FALSE(scratch.Exists("precalc.zip"));

  // The old place of the title bar shows the background, the new one the title bar.
  const std::string shot = scratch.Read("shot.rgb");
  ASSERT_EQ(size_t(640 * 480 * 3), shot.size()) << scratch.Read("xdotool.txt");
  const auto grey = [&shot](int x, int y) {
    const size_t at = (size_t(y) * 640 + x) * 3;
    return shot.compare(at, 3, "\x80\x80\x80") == 0;
  };
  EXPECT_TRUE(grey(450, 28)) << "the window left its place";
  EXPECT_FALSE(grey(490, 121)) << "the title bar followed the pointer";
}

}  // namespace
