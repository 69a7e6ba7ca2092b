// Views drawn at 8 bits through the palette against the same views at 32 bits: the palette
// follows the world's textures as its lights colour them, so the two frames agree but for small
// errors, under white light (the start world's hall) as under coloured light (its blue-lit pool
// room, the generated level's pink and green lamps).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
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

// The program's own screenshots of a view at 8 and at 32 bits, as a user takes them: the program
// run headless with a script that ends in `capture`.
class StrollviewScreenshotDepths : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    nxtest::RunHeadlessAndSilent(env, scratch);
  }

  struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue a pixel, rows from the top
  };

  // The screenshot the script takes at the depth, read back as RGB; empty when the run failed.
  Picture Shot(const std::string& script, const char* depth) {
    scratch.Write("view.exec", script);
    std::remove(scratch.File("nubrx00.pcx").c_str());
    const std::string command = "cd '" + scratch.File("") +
                                "' && timeout 300 '" NX_BIN_DIR "/strollview' -nofps -depth " +
                                depth + " -exec view.exec > output.txt 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << depth << "\n"
                                                               << scratch.Read("output.txt");
    return ReadPcx(scratch.Read("nubrx00.pcx"));
  }

  // A PCX picture of one palette plane (8 bits) or three colour planes (true colour).
  static Picture ReadPcx(const std::string& file) {
    Picture picture;
    if (file.size() < 128 + 769) return picture;
    const auto word = [&](const size_t at) {
      return int(uint8_t(file[at]) | uint8_t(file[at + 1]) << 8);
    };
    const int width = word(8) - word(4) + 1, height = word(10) - word(6) + 1;
    const int planes = file[65], line = word(66);
    if (width < 1 || height < 1 || (planes != 1 && planes != 3) || line < width) return picture;
    const size_t end = planes == 1 ? file.size() - 769 : file.size();
    std::vector<uint8_t> bytes;
    const size_t need = size_t(line) * planes * height;
    for (size_t at = 128; bytes.size() < need && at < end;) {
      const uint8_t b = uint8_t(file[at++]);
      if ((b & 0xC0) == 0xC0 && at < end) bytes.insert(bytes.end(), b & 0x3F, uint8_t(file[at++]));
      else bytes.push_back(b);
    }
    if (bytes.size() < need) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(size_t(width) * height * 3);
    const uint8_t* palette = reinterpret_cast<const uint8_t*>(file.data() + file.size() - 768);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        uint8_t* p = &picture.rgb[(size_t(y) * width + x) * 3];
        for (int c = 0; c < 3; c++)
          p[c] = planes == 1 ? palette[bytes[size_t(y) * line + x] * 3 + c]
                             : bytes[(size_t(y) * 3 + c) * line + x];
      }
    return picture;
  }
};

// Hue in degrees of an RGB pixel, and its chroma (largest channel less the smallest).
double Hue(const uint8_t* p, int* chroma) {
  const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
  *chroma = high - low;
  if (high == low) return 0;
  const double c = high - low, r = p[0], g = p[1], b = p[2];
  double h;
  if (high == p[0]) h = std::fmod((g - b) / c + 6, 6);
  else if (high == p[1]) h = (b - r) / c + 2;
  else h = (r - g) / c + 4;
  return h * 60;
}

// The default depth's picture against true colour's, shot by the program itself: the hall of the
// headless tour (the urn's brown shading, the bricks, the blue room through the doorway) and the
// blue-lit pool room. Small errors of shade are a palette's lot; another hue is a fault (an olive
// urn, pink speckles on blue walls), and so is an error a user sees at a glance.
TEST_F(StrollviewScreenshotDepths, EightBitShotsKeepTheTrueColourHues) {
  nxtest::CopyDataFiles(scratch, {"headless.exec"});
  // The tour up to its screenshot: what follows it (the frame rate measured) changes nothing.
  std::istringstream lines(scratch.Read("headless.exec"));
  std::string tour, line;
  while (std::getline(lines, line)) {
    tour += line + "\n";
    if (line == "capture") break;
  }
  tour += "quit\n";
  const struct {
    const char* name;
    std::string script;
  } views[] = {
      {"headless tour", tour},
      {"pool room", "coordset pool,7,1.09,-2\nfacenorth\n\n\n\n\ncapture\nquit\n"},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    const Picture indexed = Shot(view.script, "8");
    const Picture full = Shot(view.script, "32");
    ASSERT_EQ(640, indexed.width);
    ASSERT_EQ(480, indexed.height);
    ASSERT_EQ(indexed.rgb.size(), full.rgb.size());

    double squares = 0;
    int coloured = 0, otherHue = 0;
    for (size_t i = 0; i < full.rgb.size(); i += 3) {
      for (int c = 0; c < 3; c++) {
        const double d = (int(indexed.rgb[i + c]) - int(full.rgb[i + c])) / 255.0;
        squares += d * d;
      }
      // Hue means something only where both pixels have some colour.
      int chromaIndexed = 0, chromaFull = 0;
      const double hueIndexed = Hue(&indexed.rgb[i], &chromaIndexed);
      const double hueFull = Hue(&full.rgb[i], &chromaFull);
      if (chromaIndexed < 12 || chromaFull < 12) continue;
      coloured++;
      double apart = std::fabs(hueIndexed - hueFull);
      if (apart > 180) apart = 360 - apart;
      if (apart > 40) otherHue++;
    }
    const double rmse = std::sqrt(squares / double(full.rgb.size()));
    ASSERT_GT(coloured, 100000) << "most of the true-colour view is coloured";
    EXPECT_LE(rmse, 0.020) << "root mean square error of the channels, of 1";
    EXPECT_LT(otherHue, coloured / 1000) << "pixels of another hue than in true colour";
    std::printf("%s: RMSE %.4f, %d of %d coloured pixels in another hue\n", view.name, rmse,
                otherHue, coloured);
  }
}

}  // namespace
