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
#include <vector>

#include "engine/headless_helpers.h"
#include "nxws/application.h"
#include "nxws/wssystemdriver.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

// The clock the tests set; SystemGetTime reads it while a fixture runs.
extern uint32_t nxTestNow;

// One scripted input of a frame, played before the frame's events are processed.
struct nxScriptStep {
  enum Kind { Key, Mouse, Command, Broadcast, Clock };
  int frame;
  Kind kind;
  int a, b, c, d, e;
};

inline nxScriptStep KeyStep(int frame, int scanCode, bool down) {
  return {frame, nxScriptStep::Key, scanCode, down, 0, 0, 0};
}
// Button 0 is a move.
inline nxScriptStep MouseStep(int frame, int button, bool down, int x, int y, int modifiers = 0) {
  return {frame, nxScriptStep::Mouse, button, down, x, y, modifiers};
}
inline nxScriptStep CommandStep(int frame, int code, int info = 0) {
  return {frame, nxScriptStep::Command, code, info, 0, 0, 0};
}
inline nxScriptStep BroadcastStep(int frame, int code, int info = 0) {
  return {frame, nxScriptStep::Broadcast, code, info, 0, 0, 0};
}
inline nxScriptStep ClockStep(int frame, uint32_t now) {
  return {frame, nxScriptStep::Clock, int(now), 0, 0, 0, 0};
}

// PC scan codes.
const int kScanEsc = 1;
const int kScanIns = 0x52;

class nxTestApp : public nxApplication {
 public:
  std::vector<nxScriptStep> script;
  int frame = 0;
  int lastFrame = 1;
  std::function<void(int)> beforeFrame;  // after the frame's input, before its pump
  std::function<void(int)> afterFrame;   // once the frame is on screen

  explicit nxTestApp(int background = NXBG_FILL);
  void NextFrame() override;
  // Runs frames until lastFrame (or a shutdown) from the current frame on.
  void Run(int frames);

  nxRgb At(int x, int y) const { return ReadPixel(system->Driver2D, x, y); }
};

// The RGB value of a pen, as the pen table gives it.
nxRgb PenRGB(int pen);
bool SameRgb(const nxRgb& a, const nxRgb& b);
std::string RgbText(const nxRgb& c);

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

#endif
