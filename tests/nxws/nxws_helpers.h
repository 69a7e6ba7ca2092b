// A windowing application run headless on the software driver, with the skin archive of
// data/ copied into a scratch directory (the program writes its lighting cache into it), the
// test clock, and a script of input played through the window callback frame by frame.
#ifndef NX_TESTS_NXWS_NXWS_HELPERS_H
#define NX_TESTS_NXWS_NXWS_HELPERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/headless_helpers.h"
#include "nxws/application.h"
#include "nxws/wssystemdriver.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

// The clock the tests set; SystemGetTime reads it while a fixture runs.
extern uint32_t nxTestNow;

// One scripted input of a frame, played before the frame's events are processed.
struct nxScriptStep {
  enum Kind { kKey, kMouse, kCommand, kBroadcast, kClock, kClose };
  int frame;
  Kind kind;
  int a, b, c, d, e;
};

inline nxScriptStep KeyStep(int frame, int scanCode, bool down) {
  return {frame, nxScriptStep::kKey, scanCode, down, 0, 0, 0};
}
// Button 0 is a move.
inline nxScriptStep MouseStep(int frame, int button, bool down, int x, int y, int modifiers = 0) {
  return {frame, nxScriptStep::kMouse, button, down, x, y, modifiers};
}
inline nxScriptStep CommandStep(int frame, int code, int info = 0) {
  return {frame, nxScriptStep::kCommand, code, info, 0, 0, 0};
}
inline nxScriptStep BroadcastStep(int frame, int code, int info = 0) {
  return {frame, nxScriptStep::kBroadcast, code, info, 0, 0, 0};
}
inline nxScriptStep ClockStep(int frame, uint32_t now) {
  return {frame, nxScriptStep::kClock, int(now), 0, 0, 0, 0};
}
// The window's close request (its close button), as the 2D driver reports it.
inline nxScriptStep CloseStep(int frame) { return {frame, nxScriptStep::kClose, 0, 0, 0, 0, 0}; }

// PC scan codes.
const int kScanEsc = 1;
const int kScanIns = 0x52;
const int kScanTab = 0x0F;
const int kScanEnter = 0x1C;
const int kScanShift = 0x2A;
const int kScanAlt = 0x38;
const int kScanSpace = 0x39;
const int kScanUp = 0x48;
const int kScanLeft = 0x4B;
const int kScanRight = 0x4D;
const int kScanDown = 0x50;
const int kScanA = 0x1E, kScanB = 0x30, kScanE = 0x12, kScanF = 0x21, kScanG = 0x22, kScanI = 0x17,
          kScanO = 0x18, kScanR = 0x13, kScanS = 0x1F;

// A key pressed and released in one frame.
inline std::vector<nxScriptStep> KeyTap(int frame, int scanCode) {
  return {KeyStep(frame, scanCode, true), KeyStep(frame, scanCode, false)};
}
// A button-1 press and release at one point in one frame.
inline std::vector<nxScriptStep> Click(int frame, int x, int y) {
  return {MouseStep(frame, 1, true, x, y), MouseStep(frame, 1, false, x, y)};
}
// Joins script pieces in order.
inline std::vector<nxScriptStep> Steps(std::initializer_list<std::vector<nxScriptStep>> parts) {
  std::vector<nxScriptStep> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Plays the script's steps of the frame: keys, buttons and close requests through the system's
// window callback, commands and broadcasts into the event queue, and the clock.
void PlayScriptFrame(nxApplication& app, const std::vector<nxScriptStep>& script, int frame);

// An application class run frame by frame under a script.
template <typename Base>
class nxScripted : public Base {
 public:
  std::vector<nxScriptStep> script;
  int frame = 0;
  int lastFrame = 1;
  std::function<void(int)> beforeFrame;  // after the frame's input, before its pump
  std::function<void(int)> afterFrame;   // once the frame is on screen

  template <typename... Args>
  explicit nxScripted(Args&&... args) : Base(std::forward<Args>(args)...) {}

  void NextFrame() override {
    frame++;
    PlayScriptFrame(*this, script, frame);
    if (beforeFrame) beforeFrame(frame);
    Base::NextFrame();
    if (afterFrame) afterFrame(frame);
    if (frame >= lastFrame) SystemShutdownFlag = true;
  }
  // Runs frames until lastFrame (or a shutdown) from the current frame on.
  void Run(int frames) {
    lastFrame = frame + frames;
    SystemShutdownFlag = false;
    this->Loop();
    SystemShutdownFlag = false;
  }

  nxRgb At(int x, int y) const { return ReadPixel(this->system->driver2D, x, y); }
};

class nxTestApp : public nxScripted<nxApplication> {
 public:
  // mode: the frame size, "width x height".
  explicit nxTestApp(int background = kBgFill, const char* mode = "160x120");
};

// The RGB value of a pen, as the pen table gives it.
nxRgb PenRGB(int pen);
bool SameRgb(const nxRgb& a, const nxRgb& b);
std::string RgbText(const nxRgb& c);
// A row of the frame with pens as letters: 0 black '#', 1 white '.', 2 grey ' ', 3 grey 160 ':',
// 4 grey 204 '+', 13 red 'R', 14 dark cyan 'c', 15 blue 'b', 16 cyan 'C'; anything else '?'.
std::string PenRow(nxTestApp& app, int y, int x0, int w);

// A component that fills itself with one colour index and counts what it receives.
class nxPaintedComponent : public nxComponent {
 public:
  int color;
  int draws = 0;
  std::vector<nxInputEvent> events;

  nxPaintedComponent(nxComponent* parent, int xmin, int ymin, int xmax, int ymax, int colorIndex,
                     uint32_t extraState = 0);
  void Draw() override;
  bool HandleEvent(nxInputEvent& event) override;
};

class nxWsTest : public nxtest::ScratchTest {
 protected:
  std::unique_ptr<nxConfigFile> config;

  void SetUp() override;
  void TearDown() override;
  // Replaces the skin file of the scratch copy of the skin archive.
  void WriteSkinFile(const std::string& text);
  // The program's configuration: lines of section VideoDriver and the skin archive.
  void Configure(const std::string& videoLines, const std::string& skin = "nxws.zip");
};

// A test on an application made and initialised before the test body runs, on the usual
// background and frame size; a start that fails stops the test. App is the scripted application
// class: nxTestApp, one derived from it, or another program's. Base is the fixture whose set-up
// (the configuration and the files of the test) runs first; the application ends before its
// tear-down.
template <class App = nxTestApp, class Base = nxWsTest>
class nxWsAppTestOf : public Base {
 protected:
  std::unique_ptr<App> app;

  void SetUp() override {
    Base::SetUp();
    app = std::make_unique<App>();
    ASSERT_TRUE(app->Initialize());
  }
  void TearDown() override {
    app.reset();
    Base::TearDown();
  }
};
using nxWsAppTest = nxWsAppTestOf<>;

#endif
