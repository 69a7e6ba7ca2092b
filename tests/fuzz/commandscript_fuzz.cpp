// Fuzz target: a command script of the demos. The bytes are a script that the command runner
// reads line by line and performs on the bench's world and a camera at its start; a frame is
// drawn after it.
#include <cstddef>
#include <cstdint>

#include "demokit/commandrunner.h"
#include "engine/camera.h"
#include "engine/world.h"
#include "fuzz/fuzz_headless.h"
#include "fuzz/fuzz_support.h"
#include "system/iface/driver3d.h"
#include "system/system.h"

namespace {

// A script may run itself again ("exec script"), as a program's may: it then never ends, one
// line a frame. The bench performs each line of the input about twice at most (a script that
// runs itself runs once more), and never more than kMaxLines lines.
const int kMaxLines = 2000;

int LineLimit(const uint8_t* data, size_t size) {
  int lines = 1;
  for (size_t i = 0; i < size; i++)
    if (data[i] == '\n' || data[i] == '\r') lines++;
  return lines < kMaxLines / 2 - 8 ? 2 * lines + 16 : kMaxLines;
}

// The settings a script changes (the world's options and the driver's render states), put
// back after each input so that every input runs on the same program: a finding then replays
// on its own.
class SettingsGuard {
 public:
  SettingsGuard(nxWorld* world, nxDriver3D* driver)
      : world(world), driver(driver), options(world->options) {
    for (int option = 0; option < kOptions; option++)
      known[option] = driver && driver->GetRenderState(option, &states[option]) == kOk;
  }
  ~SettingsGuard() {
    for (int option = 0; option < kOptions; option++)
      if (known[option]) driver->SetRenderState(option, states[option]);
    world->options = options;
  }

 private:
  static constexpr int kOptions = 32;
  nxWorld* const world;
  nxDriver3D* const driver;
  const nxEngineOptions options;
  int32_t states[kOptions] = {};
  bool known[kOptions] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nxfuzz::PrepareHeadless();
  if (!nxfuzz::WriteScratchFile("script", data, size)) return 0;
  SettingsGuard settings(nxfuzz::HeadlessWorld(), nxfuzz::HeadlessDriver());
  nxCamera camera;
  nxfuzz::PlaceAtStart(&camera);
  nxCommandRunner runner;
  runner.Initialize(nxfuzz::HeadlessWorld(), &camera, nxfuzz::HeadlessDriver(), nullptr,
                    nxfuzz::HeadlessSystem());
  if (runner.StartScript("script")) {
    char line[nxCommandRunner::kMaxLine + 1];
    const int limit = LineLimit(data, size);
    for (int n = 0; n < limit && runner.GetScriptLine(line, sizeof line); n++)
      runner.PerformLine(line);
    runner.StopScript();
  }
  // A quit asks the program to stop: the frame is drawn all the same.
  SystemShutdownFlag = false;
  nxfuzz::DrawFrame(&camera);
  nxfuzz::RemoveScratchFile("script");
  return 0;
}
