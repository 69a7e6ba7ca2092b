// The metaballs demo: its settings, keys and tables on the application object, frames drawn
// headless on the software driver, and the program run as a process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/apps_helpers.h"
#include "blobdance/metaballs.h"
#include "engine/world.h"
#include "system/eventring.h"
#include "system/iface/driver2d.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a scratch directory with the demo's texture, the build's plug-ins, headless, and the
// configuration the demo reads.
class Blobdance : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    Env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    Env.Set("NX_HEADLESS", "1");
    Scratch.Write("stone4.gif", FileBytes(NX_SOURCE_DIR "/data/blobdance/stone4.gif"));
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    SystemLastFrameTime = -1;
  }
  void TearDown() override {
    SystemConfig = nullptr;
    delete config;
    SystemShutdownFlag = false;
  }

  // The configuration from the text (before the demo is made), as the program's main makes it.
  void Configure(const std::string& text) {
    if (!text.empty()) Scratch.Write(NX_BLOBDANCE_CONFIG, text);
    config = new nxConfigFile(NX_BLOBDANCE_CONFIG, ';');
    SystemConfig = config;
  }

  nxConfigFile* config = nullptr;
};

TEST_F(Blobdance, BallsOrbitAtTheirRadii) {
  const float radii[] = {0.8333f, 1.1667f, 1.5f, 1.8333f, 0.6667f};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(radii[i], nxMetaBalls::BallRadius(i), 1e-4f) << i;

  Configure("");
  nxMetaBalls demo;
  demo.SetAnimationTime(0);
  demo.MoveBalls();
  ASSERT_EQ(3, demo.BallCount());
  for (int i = 0; i < 3; i++) {
    const float r = nxMetaBalls::BallRadius(i);
    EXPECT_NEAR(4 * r * std::sin(3.14159265f * i / 4), demo.Balls()[i].x, 1e-5f);
    EXPECT_NEAR(3 * r * std::cos(3.14159265f * r / 6), demo.Balls()[i].y, 1e-5f);
    EXPECT_FLOAT_EQ(11.0f, demo.Balls()[i].z);
  }
}

TEST_F(Blobdance, EnvironmentTablesAndTheirClampedLookup) {
  Configure("[Blobdance]\nUSE_TRUE_ENV_MAP = no\nENV_MAP_MULTIPLIER = 2\n");
  nxMetaBalls demo;
  ASSERT_TRUE(demo.FakeMapping());
  // The fake table is linear: 0 at -1, half the multiplier at 0, the multiplier at 1.
  EXPECT_FLOAT_EQ(0.0f, demo.EnvLookup(-1.0f));
  EXPECT_FLOAT_EQ(1.0f, demo.EnvLookup(0.0f));
  EXPECT_FLOAT_EQ(2.0f, demo.EnvLookup(1.0f));
  // Normals a rounding past unit length, or none at all, take an end of the table.
  EXPECT_FLOAT_EQ(2.0f, demo.EnvLookup(1.0001f));
  EXPECT_FLOAT_EQ(2.0f, demo.EnvLookup(1e30f));
  EXPECT_FLOAT_EQ(0.0f, demo.EnvLookup(-7.0f));
  EXPECT_FLOAT_EQ(0.0f, demo.EnvLookup(NAN));

  demo.HandleKey(NXKEY_TAB);  // true mapping: asin(x) / pi + 0.5
  EXPECT_FALSE(demo.FakeMapping());
  EXPECT_NEAR(0.0f, demo.EnvLookup(-1.0f), 1e-6f);
  EXPECT_NEAR(2.0f * (std::asin(0.5f) / 3.14159265f + 0.5f), demo.EnvLookup(0.5f), 1e-5f);
}

TEST_F(Blobdance, KeysChangeTheSettingsThatAreSavedAtTheEnd) {
  Configure("; the demo's settings\n[Blobdance]\nINITIAL_SPEED = 0.05\n");
  {
    nxMetaBalls demo;
    EXPECT_FLOAT_EQ(0.05f, demo.Speed());
    const struct {
      int key;
      float speed, multiplier;
      int balls;
    } steps[] = {
        {NXKEY_RIGHT, 0.06f, 1.0f, 3}, {NXKEY_LEFT, 0.05f, 1.0f, 3},  {NXKEY_UP, 0.05f, 1.01f, 3},
        {NXKEY_DOWN, 0.05f, 1.0f, 3},  {NXKEY_PGUP, 0.05f, 1.0f, 4},  {NXKEY_PGDN, 0.05f, 1.0f, 3},
        {NXKEY_PGDN, 0.05f, 1.0f, 2},  {NXKEY_PGDN, 0.05f, 1.0f, 1},  {NXKEY_PGDN, 0.05f, 1.0f, 0},
        {NXKEY_PGDN, 0.05f, 1.0f, 0},  {NXKEY_RIGHT, 0.06f, 1.0f, 0}, {NXKEY_TAB, 0.06f, 1.0f, 0},
    };
    for (const auto& s : steps) {
      demo.HandleKey(s.key);
      EXPECT_NEAR(s.speed, demo.Speed(), 1e-6f) << s.key;
      EXPECT_NEAR(s.multiplier, demo.Multiplier(), 1e-6f) << s.key;
      EXPECT_EQ(s.balls, demo.BallCount()) << s.key;
    }
    demo.MoveBalls();
    demo.Polygonize();
    EXPECT_EQ(0, demo.TriangleCount()) << "no balls, no triangles";
    EXPECT_FALSE(SystemShutdownFlag);
    demo.HandleKey(NXKEY_ESC);
    EXPECT_TRUE(SystemShutdownFlag);
  }
  EXPECT_EQ(
      "; the demo's settings\n[Blobdance]\nINITIAL_SPEED = 0.06\nNUM_META_BALLS = 0\n"
      "ISO_LEVEL = 1\nMAX_TRIANGLES = 2000\nENV_MAP_MULTIPLIER = 1.00\nUSE_TRUE_ENV_MAP = No\n"
      "CHARGE = 3.50\n",
      Scratch.Read(NX_BLOBDANCE_CONFIG));
}

TEST_F(Blobdance, CountsFromTheConfigurationAreKeptWithinTheirTables) {
  const struct {
    const char* text;
    int balls, limit;
  } cases[] = {
      {"NUM_META_BALLS = 5\nMAX_TRIANGLES = 300\n", 5, 300},
      {"NUM_META_BALLS = -1\nMAX_TRIANGLES = -20\n", 0, 0},
      {"NUM_META_BALLS = 100000\nMAX_TRIANGLES = 2000000000\n", NX_BLOBDANCE_MOST_BALLS,
       NX_BLOB_MOST_TRIANGLES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Configure(std::string("[Blobdance]\n") + c.text + "CHARGE = nan\nISO_LEVEL = inf\n");
    {
      nxMetaBalls demo;
      EXPECT_EQ(c.balls, demo.BallCount());
      EXPECT_EQ(c.limit, demo.TriangleLimit());
      // The biggest frame the settings allow fits: the arrays are as large as they say.
      for (int i = 0; i < 4; i++) demo.HandleKey(NXKEY_PGUP);
      demo.SetAnimationTime(1.0f);
      demo.MoveBalls();
      demo.Polygonize();
      EXPECT_LE(demo.TriangleCount(), demo.TriangleLimit());
      EXPECT_LE(demo.BallCount(), NX_BLOBDANCE_MOST_BALLS);
    }
    nxConfigFile saved(NX_BLOBDANCE_CONFIG, ';');
    EXPECT_STREQ("3.50", saved.GetStr("Blobdance", "CHARGE", ""));
    EXPECT_STREQ("1", saved.GetStr("Blobdance", "ISO_LEVEL", ""));
    SystemConfig = nullptr;
    delete config;
    config = nullptr;
  }
}

// Draws frames headless at a small size and keeps a copy of each.
class FrameRecorder : public nxMetaBalls {
 public:
  std::vector<std::vector<uint32_t>> frames;
  std::vector<int> keysAfterFrame;  // key i is pressed after frame i + 1

  void NextFrame(const int elapsed, const int now) override {
    nxMetaBalls::NextFrame(elapsed, now);
    std::vector<uint32_t> pixels(static_cast<size_t>(FrameWidth) * FrameHeight);
    for (int y = 0; y < FrameHeight; y++)
      for (int x = 0; x < FrameWidth; x++) {
        uint8_t* pixel = nullptr;
        if (Driver2D->GetPixelAt(x, y, &pixel) == NX_OK && pixel)
          std::memcpy(&pixels[static_cast<size_t>(y) * FrameWidth + x], pixel, 4);
      }
    frames.push_back(pixels);
    const size_t done = frames.size();
    EventQueue->Put(new nxInputEvent(
        now, nxevKeyDown, done <= keysAfterFrame.size() ? keysAfterFrame[done - 1] : NXKEY_ESC, 0));
  }
};

size_t Lit(const std::vector<uint32_t>& frame) {
  size_t lit = 0;
  for (const uint32_t p : frame) lit += (p & 0xFFFFFF) != 0;
  return lit;
}

TEST_F(Blobdance, FramesDrawnHeadlessMoveAndLeaveNoTrails) {
  Configure("");
  FrameRecorder* demo = new FrameRecorder();
  // A key pressed after a frame takes effect in the next one: two frames with the balls
  // moving faster, then all balls removed one a frame, then Esc.
  demo->keysAfterFrame = {NXKEY_RIGHT, NXKEY_RIGHT, NXKEY_PGDN, NXKEY_PGDN, NXKEY_PGDN};
  const char* argv[] = {"blobdance", "-mode", "160x120", "-depth", "32"};
  ASSERT_TRUE(demo->Initialize(5, argv, demo->World()->GetConfig()));
  ASSERT_TRUE(demo->Open());
  demo->Loop();
  ASSERT_EQ(7u, demo->frames.size()) << "the frame with Esc is the last";
  const auto& f = demo->frames;
  EXPECT_GT(Lit(f[0]), 1000u) << "the blobs cover a good part of the frame";
  EXPECT_NE(f[0], f[1]);
  EXPECT_NE(f[1], f[2]);
  EXPECT_GT(Lit(f[4]), 0u) << "one ball left";
  EXPECT_EQ(0u, Lit(f[5])) << "without balls the frame is empty: nothing of the last is left";
  EXPECT_EQ(0u, Lit(f[6]));
  EXPECT_EQ(0.0f, demo->FrameRate()) << "no rate is shown before 30 frames";
  delete demo;
  EXPECT_FALSE(Scratch.Exists("precalc.zip")) << "the demo has no lightmaps to cache";
  EXPECT_NE(std::string::npos, Scratch.Read(NX_BLOBDANCE_CONFIG).find("NUM_META_BALLS = 0\n"));
}

TEST_F(Blobdance, ProgramRefusesABadTexture) {
  nxRunResult run = RunProgram("blobdance", {"-texture", "nothere.gif"});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("Could not load the texture 'nothere.gif'!"))
      << run.output;

  Scratch.Write("broken.gif", "GIF89a but nothing after");
  run = RunProgram("blobdance", {"-TEXTURE", "broken.gif"});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("'broken.gif'")) << run.output;

  run = RunProgram("blobdance", {"-texture", std::string(300, 'x')});
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("Error initializing system!")) << run.output;
}

TEST_F(Blobdance, ProgramWithoutADisplaySaysSoAndEndsWithOne) {
  const nxRunResult run = RunProgram("blobdance", {"-mode", "160x120"}, 60);
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("No display to show the balls on")) << run.output;
}

TEST_F(Blobdance, ProgramHelpNamesTheTextureOption) {
  const nxRunResult run = RunProgram("blobdance", {"-help"});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(
      std::string::npos,
      run.output.find("  -texture <name>    texture to map onto meta balls (default=stone4.gif)\n"))
      << run.output;
}

// In a real window on a virtual display, typed keys reach the demo: the speed goes up, Esc
// ends the program normally, and the settings are saved.
TEST_F(Blobdance, InAWindowEscEndsTheProgramAndSavesItsSettings) {
  Env.UseRealWindow();
  // Bounded throughout: a window that never comes must not hang the test.
  const std::string script =
      "timeout 280 '" + std::string(nxtest::kXrun) + "' sh -c '"
      "timeout 200 \"$0\" -mode 320x240 >out.txt 2>&1 & pid=$!; "
      "timeout 150 xdotool search --sync --name \"Metaballs Nubrix Application\" "
      "windowfocus --sync key Right key Escape >xdotool.txt 2>&1; "
      "wait $pid; echo $? >status.txt' " NX_BIN_DIR "/blobdance";
  ASSERT_EQ(0, std::system(script.c_str())) << Scratch.Read("xdotool.txt");
  EXPECT_EQ("0\n", Scratch.Read("status.txt"))
      << Scratch.Read("out.txt") << Scratch.Read("xdotool.txt");
  nxConfigFile saved(NX_BLOBDANCE_CONFIG, ';');
  EXPECT_STREQ("0.04", saved.GetStr("Blobdance", "INITIAL_SPEED", "")) << "Right was typed once";
}

}  // namespace
