/*
 * Runs a windowing application on scripted input and a hand-set clock, so that a test decides what
 * happens in each frame. The fixture's set-up prepares the scratch files, clock and configuration
 * that the application reads through globals, so it must run before the application starts; its
 * tear-down detaches those globals again. In between, script steps enter through the window
 * callback or the event queue, and pixels read back from the frame are compared with a fixed pen
 * table.
 */
#include "nxws_helpers.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "util/ziparchive.h"

uint32_t nxTestNow = 0;

namespace {

uint32_t TestClock() { return nxTestNow; }

// The arguments of a test application; the system reads them only while it starts.
const char* const* TestArgs(const char* const mode) {
  // Static storage keeps the returned pointers valid after the call. A second call rewrites the
  // same string and array, so an earlier result changes with it.
  static std::string size;
  static const char* args[6];
  size = mode;
  const char* const list[6] = {"nxws_test", "-mode", size.c_str(), "-depth", "32", "-headless"};
  std::copy(list, list + 6, args);
  return args;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that can't be opened gives an empty string, just as an empty file does.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

nxTestApp::nxTestApp(const int background, const char* const mode)
    : nxScripted<nxApplication>("nxws test", 6, TestArgs(mode), background) {}

void PlayScriptFrame(nxApplication& app, const std::vector<nxScriptStep>& script, const int frame) {
  for (const nxScriptStep& s : script) {
    // The whole list is scanned, so steps need not be sorted by frame; those of one frame play in
    // list order, which puts a key's press before its release.
    if (s.frame != frame) continue;
    switch (s.kind) {
    case nxScriptStep::kKey: app.system->scfiWindowCallback.KeyEvent(uint8_t(s.a), s.b != 0); break;
    case nxScriptStep::kMouse:
      app.system->scfiWindowCallback.MouseEvent(s.a, s.b != 0, s.c, s.d, s.e);
      break;
    case nxScriptStep::kCommand:
      // The event is stamped when played, so a clock step earlier in the same frame already
      // counts.
      app.PutEvent(new nxInputEvent(SystemGetTime(), kEvCommand, s.a, s.b));
      break;
    case nxScriptStep::kBroadcast:
      app.PutEvent(new nxInputEvent(SystemGetTime(), kEvBroadcast, s.a, s.b));
      break;
    case nxScriptStep::kClock: nxTestNow = uint32_t(s.a); break;
    case nxScriptStep::kClose: app.system->scfiWindowCallback.Shutdown(); break;
    }
  }
}

nxRgb PenRGB(const int pen) {
  static const nxRgb kPens[20] = {
      {0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {160, 160, 160}, {204, 204, 204},
      {0, 20, 80},   {0, 44, 176},    {0, 64, 255},    {20, 80, 20},    {44, 176, 44},
      {64, 255, 64}, {80, 0, 0},      {176, 0, 0},     {255, 0, 0},     {0, 60, 80},
      {0, 132, 176}, {0, 192, 255},   {80, 60, 20},    {176, 132, 44},  {255, 192, 64}};
  // The pen indexes the table directly and must be 0 to 19.
  return kPens[pen];
}

bool SameRgb(const nxRgb& a, const nxRgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

std::string RgbText(const nxRgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

std::string PenRow(nxTestApp& app, const int y, const int x0, const int w) {
  static const struct {
    int pen;
    char letter;
  } kLetters[] = {{0, '#'},  {1, '.'},  {2, ' '},  {3, ':'}, {4, '+'},
                  {13, 'R'}, {14, 'c'}, {15, 'b'}, {16, 'C'}};
  std::string row;
  for (int x = x0; x < x0 + w; x++) {
    char letter = '?';
    // The listed pens all differ in colour, so at most one letter matches: a pixel of 0,132,176
    // gives 'b'.
    for (const auto& l : kLetters)
      if (SameRgb(PenRGB(l.pen), app.At(x, y))) letter = l.letter;
    row += letter;
  }
  return row;
}

nxPaintedComponent::nxPaintedComponent(nxComponent* const parent, const int xmin, const int ymin,
                                       const int xmax, const int ymax, const int colorIndex,
                                       const uint32_t extraState)
    : nxComponent(parent), color(colorIndex) {
  SetPalette(kPalTitleBar);
  state |= extraState;
  SetRect(xmin, ymin, xmax, ymax);
}

void nxPaintedComponent::Draw() {
  draws++;
  Box(0, 0, Width(), Height(), color);
}

bool nxPaintedComponent::HandleEvent(nxInputEvent& event) {
  // Recorded before the base class gets the event, which it may alter. Broadcasts are passed on
  // but not recorded.
  if (event.Type != kEvBroadcast) events.push_back(event);
  return nxComponent::HandleEvent(event);
}

void nxWsTest::SetUp() {
  env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
  env.Set("NX_HEADLESS", "1");
  scratch.Write("nxws.zip", ReadFile(NX_SOURCE_DIR "/data/nxws.zip"));
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
  nxTestNow = 1000;
  SystemSetClock(TestClock);
  Configure("");
}

void nxWsTest::TearDown() {
  SystemSetClock(nullptr);
  // Cleared before the configuration is freed, so the global never points at a deleted object.
  SystemConfig = nullptr;
  config.reset();
  SystemShutdownFlag = false;
  SystemLeaveLoopFlag = false;
}

void nxWsTest::Configure(const std::string& videoLines, const std::string& skin) {
  // The software pointer is the one under test: the driver's own is switched off.
  const std::string text =
      "[VideoDriver]\nSYS_MOUSE_CURSOR = no\n" + videoLines + "[World]\nWORLDFILE = " + skin + "\n";
  config.reset(new nxConfigFile(text.data(), text.size(), ';'));
  SystemConfig = config.get();
}

void nxWsTest::WriteSkinFile(const std::string& text) {
  nxZipArchive zip(scratch.File("nxws.zip").c_str());
  zip.DeleteFile("sys/nxws.cfg");
  nxZipEntry* const entry = zip.NewFile("sys/nxws.cfg", text.size());
  // The checks stop at the first failure, so nothing is written to a null entry.
  ASSERT_TRUE(entry && zip.Write(entry, text.data(), text.size()) && zip.Flush());
}
