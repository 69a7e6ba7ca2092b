// The start world drawn at 8 bits through the palette against the same view at 32 bits: the
// palette follows the world's textures, so the two frames agree but for small errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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

  // The first view of the start world at the depth, without the console's message lines.
  nxFrameImage View(const char* depth) {
    SystemCloseDebugFile();
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    Strollview* const app = new Strollview();
    strollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    const char* argv[] = {"strollview", "-nofps", "-mode", "320x240", "-depth", depth};
    nxFrameImage image;
    EXPECT_TRUE(app->Start(6, argv)) << depth;
    if (app->driver2D) {
      // The console writes in the colour of its configuration (white) in the world's palette.
      nxPaletteEntry* palette = nullptr;
      if (app->driver2DInfo->GetPalette(&palette) == kOk && palette) {
        const nxPaletteEntry& text =
            palette[static_cast<nxSimpleConsole*>(app->console)->GetForegroundColor()];
        EXPECT_GE(std::min({text.red, text.green, text.blue}), 232) << "console text colour";
      }
      app->console->Clear();
      app->NextFrame(0, SystemGetTime());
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

TEST_F(StrollviewColourDepth, PaletteFrameAgreesWithTrueColour) {
  const nxFrameImage indexed = View("8");
  const nxFrameImage trueColour = View("32");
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
    const uint32_t c =
        uint32_t(trueColour.rgb[i]) << 16 | trueColour.rgb[i + 1] << 8 | trueColour.rgb[i + 2];
    if (!seen[c]) distinct++;
    seen[c] = true;
  }
  const int pixels = 320 * 240;
  ASSERT_GT(distinct, 50) << "the true-colour view shows the world";
  const double mean = sum / (3.0 * pixels);
  EXPECT_LT(mean, 6.0) << "mean colour error per channel";
  EXPECT_LT(far, pixels / 100) << "pixels more than 40 off in a channel";
  RecordProperty("MeanColourError", std::to_string(mean));
  std::printf("mean colour error %.2f per channel, %d of %d pixels far off\n", mean, far, pixels);
}

}  // namespace
