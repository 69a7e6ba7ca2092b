// The text console on a headless program: configuration, message lines that fade, the shown
// console with a typed command and its history, drawn on the software driver and read back.
#include "demokit/simpleconsole.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "demokit/commandrunner.h"
#include "demokit_helpers.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/world.h"
#include "geom/intrect.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"
#include "util/cfgfile.h"

namespace {

// The console's time in milliseconds, moved by the tests by hand. It is a global because the clock
// hook is a plain function without an object.
uint32_t testNow = 1000;
uint32_t TestClock() { return testNow; }

// Shared by the whole program, so a test sets it to 0 before it counts.
int fatalCalls = 0;
void RecordFatal(int, bool) { fatalCalls++; }

// Packed as 0xRRGGBB, the form CountInRows builds from a pixel. Blue is what the tests configure
// with CONBG=0,0,255.
const uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF;

// Each test calls Open with its own frame size and settings. The camera and the command runner are
// members that live through several Open and Close rounds, while the rest is made anew each time.
class SimpleConsoleTest : public nxScratchDirTest {
 protected:
  void SetUp() override {
    nxScratchDirTest::SetUp();
    // An earlier test may have moved the clock on.
    testNow = 1000;
    SystemSetClock(TestClock);
  }
  void TearDown() override {
    // The program goes first, while the test clock is still set.
    Close();
    SystemSetClock(nullptr);
    nxScratchDirTest::TearDown();
  }

  void Close() {
    // The runner was given the world, driver and console, so it is detached before they are
    // deleted. The pointers are cleared afterwards because TearDown calls Close again in tests
    // that have already closed.
    runner.Initialize(nullptr, nullptr, nullptr, nullptr, nullptr);
    delete program;  // deletes the console
    delete world;
    delete config;
    program = nullptr;
    world = nullptr;
    config = nullptr;
    console = nullptr;
    SystemConfig = nullptr;
  }

  // A headless program of the size with the configuration's "SimpleConsole" section, and a
  // console on it that performs lines through the command processor.
  nxSimpleConsole* Open(int width, int height, const std::string& section, int depth = 32) {
    const std::string text = "[SimpleConsole]\n" + section;
    config = new nxConfigFile(text.data(), text.size(), ';');
    SystemConfig = config;
    world = new nxWorld();
    program = new nxOS2System();
    if (!OpenHeadless(program, world, width, height, depth, "console test")) {
      ADD_FAILURE() << "no headless program";
      return nullptr;
    }
    // The console's constructor reads its settings from SystemConfig, so it is set again here in
    // case OpenHeadless changed it.
    SystemConfig = config;
    // Console and runner need each other: the console takes the handler now and the runner gets
    // the console at the end of this function. No command may be performed in between.
    console = new nxSimpleConsole(runner.GetHandler());
    // The program owns the console from here on; the member is only a second pointer to it.
    program->console.reset(console);
    nxTextureManager* manager = nullptr;
    program->driver3D->GetTextureManager(&manager);
    console->SetupColors(manager);
    runner.Initialize(world, &camera, program->driver3D, console, &program->scfiSystem);
    return console;
  }

  // The height depends on the font the console chose. Rows are this height plus 2 apart, which the
  // tests call the pitch.
  int TextHeight() {
    int height = 0;
    program->driver2DInfo->GetTextHeight(&height, console->GetFont());
    return height;
  }

  // Clears the frame to colour 0 and draws the console; returns the area it reported.
  nxIntRect DrawFrame() {
    nxIntRect area;
    EXPECT_EQ(kOk, program->driver3D->BeginDraw(kDraw2D));
    program->driver2D->Clear(0);
    console->Draw(&area);
    program->driver3D->FinishDraw();
    return area;
  }

  // Pixels of the colour in rows y0 .. y1 - 1.
  int CountInRows(uint32_t colour, int y0, int y1) {
    // The rows are half-open, so neighbouring ranges share no pixel. The caller keeps y1 within
    // the frame height, as nothing is clipped here.
    int count = 0;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < program->FrameWidth; x++) {
        const nxRgb p = ReadPixel(program->driver2D, x, y);
        if (uint32_t(p.r << 16 | p.g << 8 | p.b) == colour) count++;
      }
    return count;
  }

  void Type(const std::string& text) {
    // The cast keeps characters from 128 up from turning into negative key codes where char is
    // signed.
    for (const char c : text) console->HandleKey(static_cast<unsigned char>(c));
  }

  nxConfigFile* config = nullptr;
  nxWorld* world = nullptr;
  nxOS2System* program = nullptr;
  nxSimpleConsole* console = nullptr;
  nxCamera camera;
  nxCommandRunner runner;
};

TEST_F(SimpleConsoleTest, AutoFontFollowsTheFrameArea) {
  const struct {
    int width, height, font;
  } cases[] = {{320, 200, 6}, {640, 480, 4}, {1024, 768, 0}};
  for (const auto& c : cases) {
    ASSERT_NE(nullptr, Open(c.width, c.height, "LINEMAX=100\n"));
    EXPECT_EQ(c.font, console->GetFont()) << c.width << "x" << c.height;
    // Two rows' worth of height is left out: a text height of 6 in a 200 pixel frame would give
    // 200 / 8 - 2 = 23 rows and at most 22 message lines.
    const int rows = c.height / (TextHeight() + 2) - 2;
    EXPECT_EQ(rows, console->GetRows());
    EXPECT_EQ(rows - 1, console->GetMessageLines());  // LINEMAX 100 is lowered
    // Open overwrites the pointers without deleting what they hold, so each round has to close
    // first.
    Close();
  }
}

TEST_F(SimpleConsoleTest, NamedFontAndBadFontName) {
  ASSERT_NE(nullptr, Open(320, 200, "CONFONT=Police\n"));
  // The name is accepted with a capital, and font 0 replaces the 6 that auto picks for this frame
  // size.
  EXPECT_EQ(0, console->GetFont());

  const nxFatalErrorFunc saved = FatalErrorHandler;
  // The hook only counts, so the constructor returns and its message can be examined.
  FatalErrorHandler = RecordFatal;
  fatalCalls = 0;
  const std::string text = "[SimpleConsole]\nCONFONT=huge\n";
  nxConfigFile bad(text.data(), text.size(), ';');
  SystemConfig = &bad;
  testing::internal::CaptureStderr();
  nxSimpleConsole* const other = new nxSimpleConsole(nullptr);
  const std::string out = testing::internal::GetCapturedStderr();
  FatalErrorHandler = saved;
  EXPECT_EQ(1, fatalCalls);
  EXPECT_NE(std::string::npos,
            out.find("Bad value for CONFONT in configuration file.\nUse 'auto', 'tiny', "
                     "'courier', or 'police'\n"))
      << out;
  delete other;
}

// With no fatal-error hook set a bad font name is still said, and the console goes on with
// the font auto would choose.
TEST_F(SimpleConsoleTest, BadFontNameGoesOnWithoutAFatalHook) {
  const nxFatalErrorFunc saved = FatalErrorHandler;
  FatalErrorHandler = nullptr;
  testing::internal::CaptureStderr();
  nxSimpleConsole* const opened = Open(320, 200, "CONFONT=huge\n");
  const std::string out = testing::internal::GetCapturedStderr();
  // The hook is put back before the assertion, which may leave the test early.
  FatalErrorHandler = saved;
  ASSERT_NE(nullptr, opened);
  EXPECT_NE(std::string::npos, out.find("Bad value for CONFONT in configuration file.\n")) << out;
  EXPECT_EQ(6, opened->GetFont());  // what auto gives 320x200
}

TEST_F(SimpleConsoleTest, OpenLineIsCompletedInPlace) {
  ASSERT_NE(nullptr, Open(320, 200, "LINEMAX=4\n"));
  // Text without a line end shows at once, and the next call adds to the same line. A backspace in
  // the text takes back the character before it, so "x\by" leaves "y".
  console->PutText("abc");
  EXPECT_STREQ("abc", console->GetMessageLine(0));
  console->PutText("def\n");
  console->PutText("x\by\n");
  EXPECT_STREQ("abcdef", console->GetMessageLine(0));
  EXPECT_STREQ("y", console->GetMessageLine(1));
  EXPECT_STREQ("", console->GetMessageLine(2));
}

TEST_F(SimpleConsoleTest, MessageLinesFadeOnePerDraw) {
  ASSERT_NE(nullptr, Open(320, 200, "LINEMAX=4\nCONBG=0,0,255\n"));
  for (int i = 1; i <= 5; i++) console->PutText("message %d\n", i);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ("message " + std::to_string(i + 2), console->GetMessageLine(i));

  const int pitch = TextHeight() + 2;
  const nxIntRect area = DrawFrame();
  // Each line: the text in white at (10, 10 + i pitch), its shadow in the background colour.
  for (int i = 0; i < 4; i++) {
    EXPECT_GT(CountInRows(kWhite, 10 + i * pitch, 10 + (i + 1) * pitch), 10) << i;
    EXPECT_GT(CountInRows(kBlue, 11 + i * pitch, 11 + (i + 1) * pitch), 10) << i;
  }
  EXPECT_EQ(0, CountInRows(kWhite, 12 + 4 * pitch, program->FrameHeight));
  EXPECT_EQ(10, area.xmin);
  EXPECT_EQ(10, area.ymin);
  // The text starts at 10 and its shadow lies one pixel lower and to the right, which gives the
  // 11.
  EXPECT_EQ(11 + 4 * pitch, area.ymax);
  EXPECT_GT(area.xmax, 40);
  // Nothing changed since: an unchanged frame reports nothing.
  EXPECT_TRUE(DrawFrame().IsEmpty());

  // The lines were written at 1000 and expire 4000 ms later; at 4999 nothing may go yet.
  testNow += 3999;
  DrawFrame();
  EXPECT_STREQ("message 2", console->GetMessageLine(0));
  testNow += 2;  // past the expiry: one line goes per Draw, however late
  testNow += 60000;
  // This draw comes at 65001, far past the expiry at 5000, yet takes one line. The next expiry
  // counts from this draw, 69001, not from the old one, or the draw that follows would remove
  // another line.
  DrawFrame();
  EXPECT_STREQ("message 3", console->GetMessageLine(0));
  EXPECT_STREQ("", console->GetMessageLine(3));
  DrawFrame();
  EXPECT_STREQ("message 3", console->GetMessageLine(0));  // the expiry moved on by 4000 ms
  testNow += 4001;
  DrawFrame();
  EXPECT_STREQ("message 4", console->GetMessageLine(0));
  // Two messages are left, so nothing white may remain from the third line's place downwards.
  EXPECT_EQ(0, CountInRows(kWhite, 10 + 2 * pitch, program->FrameHeight));
}

TEST_F(SimpleConsoleTest, TypedCommandRunsAndIsDrawnWithThePrompt) {
  ASSERT_NE(nullptr, Open(320, 200, "TRANSPBG=no\nCONBG=0,0,255\n"));
  console->Show();
  EXPECT_TRUE(console->IsActive());
  // Fixes the number in the answer checked at the end of the test.
  world->options.EngineLodDetail = 1;
  Type("lox");
  // Key 8 is backspace: "lox" becomes "lo", and the "d" makes it "lod". Key 10 below performs the
  // line and empties the input.
  console->HandleKey(8);
  Type("d");
  EXPECT_STREQ("lod", console->GetInput());
  console->HandleKey(10);
  EXPECT_STREQ("", console->GetInput());
  Type("ab");

  const int pitch = TextHeight() + 2;
  DrawFrame();
  // Not transparent: the background fills the frame; rows 0 and 1 hold the echo and the
  // answer, row 2 the prompt with the input.
  EXPECT_GT(CountInRows(kBlue, program->FrameHeight - 2, program->FrameHeight),
            program->FrameWidth);
  for (int row = 0; row < 3; row++)
    EXPECT_GT(CountInRows(kWhite, row * pitch, (row + 1) * pitch), 10) << row;
  EXPECT_EQ(0, CountInRows(kWhite, 3 * pitch, program->FrameHeight));

  // Transparent: the picture stays, the rows are written over it.
  console->SetTransparency(1);
  DrawFrame();
  EXPECT_EQ(0, CountInRows(kBlue, program->FrameHeight - 2, program->FrameHeight));
  EXPECT_GT(CountInRows(kWhite, 2 * pitch, 3 * pitch), 10);

  console->HandleKey(9);  // Tab hides
  EXPECT_FALSE(console->IsActive());
  // The hidden console shows the last messages: the echo and the answer.
  EXPECT_STREQ("nx# lod", console->GetMessageLine(0));
  EXPECT_STREQ("Current LOD detail is 1.000000", console->GetMessageLine(1));
}

TEST_F(SimpleConsoleTest, UnknownAndEmptyLines) {
  ASSERT_NE(nullptr, Open(320, 200, "LINEMAX=6\n"));
  console->HandleKey(10);
  EXPECT_STREQ("nx# ", console->GetMessageLine(0));
  EXPECT_EQ(0, console->GetHistoryCount());
  Type("frobnicate 3");
  console->HandleKey(10);
  EXPECT_STREQ("nx# frobnicate 3", console->GetMessageLine(1));
  EXPECT_STREQ("Unknown command: frobnicate 3", console->GetMessageLine(2));
  EXPECT_EQ(1, console->GetHistoryCount());
  // Backspace on empty input and the two other keys must leave it empty.
  console->HandleKey(8);
  console->HandleKey(27);
  console->HandleKey(1002);
  EXPECT_STREQ("", console->GetInput());

  // Without a handler every line is unknown.
  nxSimpleConsole bare(nullptr);
  bare.ExecuteCommand("lod");
  EXPECT_STREQ("Unknown command: lod", bare.GetMessageLine(1));
}

TEST_F(SimpleConsoleTest, HistoryKeepsAllButOneSlot) {
  ASSERT_NE(nullptr, Open(320, 200, "LINEHISTORY=3\n"));
  for (const char* line : {"a", "b", "c"}) {
    Type(line);
    console->HandleKey(10);
  }
  // Three slots keep two entries, so "a" is gone once "c" is entered.
  ASSERT_EQ(2, console->GetHistoryCount());
  EXPECT_STREQ("b", console->GetHistoryEntry(0));
  EXPECT_STREQ("c", console->GetHistoryEntry(1));
  // Key 1000 goes to older entries and stays at the oldest, "b". Key 1001 goes to newer ones and,
  // past the newest, gives an empty input and stays there.
  const struct {
    int key;
    const char* input;
  } steps[] = {{1000, "c"}, {1000, "b"}, {1000, "b"}, {1001, "c"}, {1001, ""}, {1001, ""}};
  for (const auto& s : steps) {
    console->HandleKey(s.key);
    EXPECT_STREQ(s.input, console->GetInput()) << s.key;
  }
}

TEST_F(SimpleConsoleTest, TinyHistoryAndFramesKeepOneSlotToWriteTo) {
  for (const char* history : {"LINEHISTORY=1\n", "LINEHISTORY=0\n", "LINEHISTORY=-7\n"}) {
    // A frame 8 pixels high has no room for a row by the usual formula, so both the rows and the
    // message lines are raised to 1. The history settings 1, 0 and -7 all end up keeping one
    // entry.
    ASSERT_NE(nullptr, Open(16, 8, history));
    EXPECT_EQ(1, console->GetRows());
    EXPECT_EQ(1, console->GetMessageLines());
    for (const char* line : {"first", "second"}) {
      Type(line);
      console->HandleKey(10);
    }
    EXPECT_EQ(1, console->GetHistoryCount()) << history;
    EXPECT_STREQ("second", console->GetHistoryEntry(0));
    console->HandleKey(1000);
    EXPECT_STREQ("second", console->GetInput());
    // With a single message line the answer has pushed out the echo.
    EXPECT_STREQ("Unknown command: second", console->GetMessageLine(0));
    console->Show();
    DrawFrame();
    console->Hide();
    DrawFrame();
    Close();
  }
}

TEST_F(SimpleConsoleTest, SetMaxLinesKeepsAtLeastOneLine) {
  ASSERT_NE(nullptr, Open(640, 480, "LINEMAX=5\n"));
  // 0 and -5 are raised to 1 and 1000 is lowered to one less than the rows, but -1 brings back the
  // configured LINEMAX, 5.
  const struct {
    int count, lines;
  } cases[] = {{0, 1}, {-5, 1}, {3, 3}, {1000, console->GetRows() - 1}, {-1, 5}};
  for (const auto& c : cases) {
    console->SetMaxLines(c.count);
    EXPECT_EQ(c.lines, console->GetMessageLines()) << c.count;
    // Three lines are written and drawn at each size, so a count smaller than the text is used as
    // well.
    console->PutText("one\ntwo\nthree\n");
    DrawFrame();
  }
}

TEST_F(SimpleConsoleTest, LongLinesGoOnInTheNextLineWithinTheFrame) {
  ASSERT_NE(nullptr, Open(320, 200, "LINEMAX=12\n"));
  // Message text starts 10 pixels in, which leaves 308 of the 320 for a line.
  const int room = program->FrameWidth - 12;
  auto width = [&](const std::string& text) {
    int w = 0;
    program->driver2DInfo->GetTextWidth(&w, console->GetFont(), text.c_str());
    return w;
  };
  // Words are broken between, a word wider than a line where the line ends.
  const std::string words =
      "the quick brown fox jumps over the lazy dog and then runs all the way around the "
      "hall twice before it stops";
  const std::string unbroken(120, 'q');
  for (const std::string& text : {words, unbroken}) {
    SCOPED_TRACE(text);
    console->Clear();
    console->PutText("%s\n", text.c_str());
    std::string joined;
    int used = 0;
    // The loop ends at the first empty line, so the text must fill the lines from 0 without a gap.
    for (int i = 0; i < console->GetMessageLines() && *console->GetMessageLine(i); i++, used++) {
      const std::string line = console->GetMessageLine(i);
      EXPECT_LE(width(line), room) << line;
      // A break between words drops the space there, so it is put back to compare; a break inside
      // the unbroken word drops nothing.
      if (!joined.empty() && text == words) joined += ' ';
      joined += line;
    }
    EXPECT_GT(used, 1);
    EXPECT_EQ(text, joined);
  }
  // A line that fits stays whole.
  console->Clear();
  console->PutText("short line\n");
  EXPECT_STREQ("short line", console->GetMessageLine(0));
  EXPECT_STREQ("", console->GetMessageLine(1));
}

TEST_F(SimpleConsoleTest, LongTextIsCutToTheBuffers) {
  ASSERT_NE(nullptr, Open(320, 200, "LINEMAX=20\n"));
  const std::string longText(1000, 'q');
  console->PutText("%s\n", longText.c_str());
  std::string shown;
  for (int i = 0; i < console->GetMessageLines(); i++) shown += console->GetMessageLine(i);
  // The shown lines are joined because the text wraps. 255 of the 1000 characters are kept, and
  // the same limit holds for the history entry and the typed input below.
  EXPECT_EQ(std::string(255, 'q'), shown);
  console->ExecuteCommand(longText.c_str());
  EXPECT_EQ(std::string(255, 'q'), console->GetHistoryEntry(0));
  for (int i = 0; i < 300; i++) console->HandleKey('k');
  EXPECT_EQ(std::string(255, 'k'), console->GetInput());
  EXPECT_EQ(kOk, program->driver3D->BeginDraw(kDraw2D));
  // Nothing is compared here; the call only has to get through overlong text, inside a begun
  // frame. The last DrawFrame does the same with the full input line.
  WriteText2D(0, 0, 1, -1, "%s", longText.c_str());
  program->driver3D->FinishDraw();
  console->Show();
  DrawFrame();
}

TEST_F(SimpleConsoleTest, ClearEmptiesWhatIsShown) {
  ASSERT_NE(nullptr, Open(320, 200, "CONBG=0,0,255\nTRANSPBG=no\n"));
  console->PutText("kept in the scroll-back\n");
  Type("half");
  console->Clear();
  EXPECT_STREQ("", console->GetInput());
  EXPECT_STREQ("", console->GetMessageLine(0));
  console->Show();
  DrawFrame();
  const int pitch = TextHeight() + 2;
  EXPECT_GT(CountInRows(kWhite, 0, pitch), 0);  // the prompt alone, in row 0
  // Had the scroll-back survived Clear, its line would stand in row 0 and push the prompt down to
  // row 1.
  EXPECT_EQ(0, CountInRows(kWhite, pitch, program->FrameHeight));
}

}  // namespace
