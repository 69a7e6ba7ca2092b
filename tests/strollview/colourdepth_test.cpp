// Views drawn at 8 bits through the palette against the same views at 32 bits: the palette
// follows the world's textures as its lights colour them, so the two frames agree but for small
// errors, under white light (the start world's hall) as under coloured light (its blue-lit pool
// room, the generated level's pink and green lamps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/strollview/strollview.h"
#include "demokit/commandrunner.h"
#include "demokit/simpleconsole.h"
#include "engine/golden_helpers.h"
#include "strollview/strollview_data.h"
#include "system/console.h"
#include "system/iface/driver2d.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

class StrollviewColourDepth : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    scratch.Write("autoexec.cfg", "");
    nxtest::RunHeadlessAndSilent(env, scratch);
  }

  // A view at the depth, without the console's message lines: the program started with the
  // arguments, the commands performed, then the frames drawn.
  nxFrameImage View(const char* depth, const std::vector<const char*>& arguments,
                    const std::vector<const char*>& commands, const int frames) {
    SystemCloseDebugFile();
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    // The generated level's lamps take their colours from rand(), as in a fresh run.
    std::srand(1);
    Strollview* const app = new Strollview();
    strollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    std::vector<const char*> argv = {"strollview", "-nofps", "-mode", "320x240", "-depth", depth};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    nxFrameImage image;
    EXPECT_TRUE(app->Start(static_cast<int>(argv.size()), argv.data())) << depth;
    if (app->driver2D) {
      // The console writes in the colour of its configuration (white) in the world's palette.
      nxPaletteEntry* palette = nullptr;
      if (app->driver2DInfo->GetPalette(&palette) == kOk && palette) {
        const nxPaletteEntry& text =
            palette[static_cast<nxSimpleConsole*>(app->console.get())->GetForegroundColor()];
        EXPECT_GE(std::min({text.red, text.green, text.blue}), 232) << "console text colour";
      }
      app->console->Clear();
      for (const char* command : commands) app->commandRunner.PerformLine(command);
      // The first frames of a new place teach the palette the colours its light gives.
      for (int i = 0; i < frames; i++) app->NextFrame(0, SystemGetTime());
      image = GrabFrame(app, 320, 240);
    }
    app->FreeBindings();
    delete app;
    strollviewApp = nullptr;
    delete SystemConfig;
    SystemConfig = nullptr;
    return image;
  }
};

struct ViewCase {
  const char* name;
  std::vector<const char*> arguments;
  std::vector<const char*> commands;
  int frames;
  double meanLimit;  // mean error per channel, of 255
};

TEST_F(StrollviewColourDepth, PaletteFrameAgreesWithTrueColour) {
  const ViewCase cases[] = {
      // The first frame of the start world: the palette as the textures alone choose it.
      {"hall", {}, {}, 1, 6.0},
      {"blue-lit pool room", {}, {"coordset pool,5,1.5,0", "faceeast"}, 4, 5.1},
      {"generated level", {"-infinite"}, {}, 4, 5.1},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const nxFrameImage indexed = View("8", c.arguments, c.commands, c.frames);
    const nxFrameImage trueColour = View("32", c.arguments, c.commands, c.frames);
    ASSERT_EQ(320 * 240 * 3u, indexed.rgb.size());
    ASSERT_EQ(indexed.rgb.size(), trueColour.rgb.size());

    // Mean error per channel, and the share of pixels far off in some channel (the speckles of a
    // palette that does not hold the textures' colours).
    double sum = 0;
    int far = 0, distinct = 0;
    std::vector<bool> seen(1 << 24, false);
    for (size_t i = 0; i < indexed.rgb.size(); i += 3) {
      int worst = 0;
      for (int k = 0; k < 3; k++) {
        const int d = std::abs(int(indexed.rgb[i + k]) - int(trueColour.rgb[i + k]));
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst > 40) far++;
      const uint32_t colour =
          uint32_t(trueColour.rgb[i]) << 16 | trueColour.rgb[i + 1] << 8 | trueColour.rgb[i + 2];
      if (!seen[colour]) distinct++;
      seen[colour] = true;
    }
    const int pixels = 320 * 240;
    ASSERT_GT(distinct, 50) << "the true-colour view shows the world";
    const double mean = sum / (3.0 * pixels);
    EXPECT_LT(mean, c.meanLimit) << "mean colour error per channel";
    EXPECT_LT(far, pixels / 100) << "pixels more than 40 off in a channel";
    std::printf("%s: mean colour error %.2f per channel (%.2f%%), %d of %d pixels far off\n",
                c.name, mean, mean / 2.55, far, pixels);
  }
}

}  // namespace
