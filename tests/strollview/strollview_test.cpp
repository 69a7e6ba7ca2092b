// strollview end to end: the program run headless in a scratch copy of its data with a command
// script, and the application started in this process to feed it key events.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/strollview/strollview.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/polygon.h"
#include "demokit/commandrunner.h"
#include "system/eventring.h"
#include "system/inputevent.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

const char* const kDataFiles[] = {"nubrx.cfg",    "world",      "standard.zip", "stone4.gif",
                                  "mystone2.gif", "nxlogo.gif", "autoexec.cfg"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class StrollviewRun : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    for (const char* name : kDataFiles)
      Scratch.Write(name, ReadFile(std::string(NX_SOURCE_DIR "/data/") + name));
    Env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    Env.Set("NX_HEADLESS", "1");
    Env.Set("SDL_AUDIODRIVER", "disk");
    Env.Set("SDL_DISKAUDIOFILE", Scratch.File("audio.raw"));
  }

  // Runs the program in the scratch directory; its exit code, and what it printed in output.
  int Run(const std::string& arguments) {
    const std::string command =
        "'" NX_BIN_DIR "/strollview' " + arguments + " > '" + Scratch.File("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    output = Scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int RunScript(const std::string& script, const std::string& arguments = "") {
    Scratch.Write("test.exec", script);
    return Run("-nofps -exec test.exec " + arguments);
  }

  bool Printed(const std::string& text) const { return output.find(text) != std::string::npos; }

  std::string output;
};

uint16_t Word(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The picture shrunk to 16 x 12 by averaging blocks, as RGB bytes, read by ImageMagick.
std::string Shrunk(const std::string& image) {
  const std::string out = image + ".rgb";
  const std::string command =
      "convert '" + image + "' -filter box -resize 16x12! -depth 8 'rgb:" + out + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return ReadFile(out);
}

TEST_F(StrollviewRun, CaptureWritesTheFrameAsPcx) {
  // A room lit by its ambient light only, so that the picture does not change with the
  // lighting of the shipped world.
  Scratch.Write("golden.world",
                "WORLD 'golden' (\n"
                "  TEXTURES (TEXTURE 'stone4.gif' () TEXTURE 'mystone2.gif' ())\n"
                "  START ('box',0.5,0,-1.5)\n"
                "  ROOM 'box' (DIM (6,3,6) TEXTURE ('stone4.gif') FLOOR_TEXTURE ('mystone2.gif'))\n"
                ")\n");
  ASSERT_EQ(0, RunScript("capture\nquit\n", "golden.world")) << output;
  EXPECT_TRUE(Printed("Screenshot: nubrx00.pcx")) << output;
  const std::string pcx = Scratch.Read("nubrx00.pcx");
  ASSERT_GT(pcx.size(), 128u + 769u);
  EXPECT_EQ(10, pcx[0]);  // manufacturer
  EXPECT_EQ(5, pcx[1]);   // version with a 256-colour palette
  EXPECT_EQ(1, pcx[2]);   // run-length coded
  EXPECT_EQ(8, pcx[3]);   // bits per pixel
  EXPECT_EQ(0, Word(pcx, 4));
  EXPECT_EQ(0, Word(pcx, 6));
  EXPECT_EQ(639, Word(pcx, 8));
  EXPECT_EQ(479, Word(pcx, 10));
  EXPECT_EQ(1, pcx[65]);                 // one plane
  EXPECT_EQ(640, Word(pcx, 66));         // bytes per line
  EXPECT_EQ(12, pcx[pcx.size() - 769]);  // the palette's marker

  const std::string shot = Shrunk(Scratch.File("nubrx00.pcx"));
  const std::string golden = ReadFile(NX_SOURCE_DIR "/tests/data/strollview/golden.rgb");
  ASSERT_EQ(16u * 12u * 3u, shot.size());
  ASSERT_EQ(shot.size(), golden.size());
  int worst = 0;
  for (size_t i = 0; i < shot.size(); i++)
    worst = std::max(worst, std::abs(int(uint8_t(shot[i])) - int(uint8_t(golden[i]))));
  // Averaged blocks forgive a pixel here and there, not a wrong wall, palette or camera.
  EXPECT_LE(worst, 24);
}

TEST_F(StrollviewRun, CaptureTakesTheNextFreeName) {
  Scratch.Write("nubrx00.pcx", "taken");
  ASSERT_EQ(0, RunScript("capture\nquit\n")) << output;
  EXPECT_EQ("taken", Scratch.Read("nubrx00.pcx"));
  EXPECT_TRUE(Scratch.Exists("nubrx01.pcx"));
}

TEST_F(StrollviewRun, CoordsaveAndDumpvisWriteTheirFiles) {
  ASSERT_EQ(0, RunScript("i_forward 0,1\nrotate_right 1\ncoordsave\ndumpvis\nquit\n")) << output;
  const std::string coord = Scratch.Read("coord");
  EXPECT_NE(std::string::npos, coord.find("hall")) << coord;
  EXPECT_NE(std::string::npos, coord.find("Head=(")) << coord;
  const std::string debug = Scratch.Read("debug.txt");
  EXPECT_NE(std::string::npos, debug.find("BEGIN Sector 'hall'")) << debug.substr(0, 2000);
  EXPECT_NE(std::string::npos, debug.find("EXIT Sector 'hall'"));
  EXPECT_NE(std::string::npos, debug.find("Polygon 'hall/"));
  EXPECT_NE(std::string::npos, debug.find("Polygon has a portal."));
}

TEST_F(StrollviewRun, CoordloadRestoresPositionAndHead) {
  ASSERT_EQ(0, RunScript("i_forward 0,1\ncoordsave\nquit\n")) << output;
  const std::string saved = Scratch.Read("coord");
  ASSERT_EQ(0, RunScript("coordload\ncoordsave\nquit\n")) << output;
  EXPECT_EQ(saved, Scratch.Read("coord"));
}

TEST_F(StrollviewRun, HelpListsTheOptions) {
  ASSERT_EQ(0, Run("-clear -help")) << output;
  for (const char* line :
       {"-exec <filename>   execute given script at startup",
        "clear display every frame (default 'clear')", "statistics (default 'nostats')",
        "(default 'fps')", "collision detection system (default 'colldet')", "-infinite", "-huge",
        "-bots", "load world file from <filename> (default 'world')"})
    EXPECT_TRUE(Printed(line)) << line << "\n" << output;
}

TEST_F(StrollviewRun, StartFailuresExitOneWithAMessage) {
  const struct {
    std::string arguments;
    const char* message;
  } kCases[] = {
      {"nosuchworld", "nosuchworld"},
      {std::string(120, 'w'), "World file name is longer than 99 characters!"},
      {"-nosuchoption", "Unknown commandline parameter '-nosuchoption'!"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(1, Run(c.arguments)) << c.arguments << "\n" << output;
    EXPECT_TRUE(Printed(c.message)) << c.arguments << "\n" << output;
  }
}

TEST_F(StrollviewRun, WorldWithoutItsStartSector) {
  std::string world = Scratch.Read("world");
  world.replace(world.find("START ('hall'"), 13, "START ('nowhere'");
  Scratch.Write("world", world);
  EXPECT_EQ(1, Run("")) << output;
  EXPECT_TRUE(Printed("World file does not contain a room called 'nowhere'")) << output;
}

TEST_F(StrollviewRun, SoundsPlayThroughTheSdlRenderer) {
  std::string script = "snd_play boom.wav\nsnd_play nosuch.wav\n";
  script += "perftest\nperftest\nquit\n";
  ASSERT_EQ(0, RunScript(script)) << output;
  EXPECT_TRUE(Printed("Sound 'nosuch.wav' not found!")) << output;
  EXPECT_FALSE(Printed("Sound 'boom.wav' not found!")) << output;
  const std::string audio = Scratch.Read("audio.raw");
  ASSERT_FALSE(audio.empty());
  // The device takes silence between the sounds; the sounds leave thousands of non-zero bytes.
  size_t loud = 0;
  for (const char c : audio)
    if (c != 0) loud++;
  EXPECT_GT(loud, 10000u) << audio.size() << " bytes";
}

TEST_F(StrollviewRun, PerftestReportsFramesPerSecond) {
  ASSERT_EQ(0, RunScript("perftest\nquit\n")) << output;
  EXPECT_TRUE(Printed("secs to render 100 frames: ")) << output;
  EXPECT_TRUE(Printed(" fps")) << output;
}

// A real window on a virtual display: F12 and Esc typed into it take a screenshot and quit
// through the bindings of autoexec.cfg.
TEST_F(StrollviewRun, KeysTypedIntoTheWindowFollowTheBindings) {
  Env.Unset("NX_HEADLESS");
  Env.Set("SDL_AUDIODRIVER", "dummy");
  // SDL's own software renderer draws into the window, not GL on a software DRI driver.
  Env.Set("SDL_RENDER_DRIVER", "software");
  Env.Set("SDL_FRAMEBUFFER_ACCELERATION", "0");
  // The X libraries keep blocks to the end; the other tests check this program's leaks.
  Env.Set("ASAN_OPTIONS", "detect_leaks=0");
  Scratch.Write("keys.sh",
                "'" NX_BIN_DIR
                "/strollview' -nofps & pid=$!\n"
                "timeout 120 xdotool search --sync --name '^Nubrix$' >/dev/null 2>&1\n"
                "sleep 3\n"
                "for key in F12 Escape; do\n"
                "  timeout 60 xdotool search --name '^Nubrix$' windowfocus --sync key $key "
                ">/dev/null 2>&1\n"
                "  sleep 1\n"
                "done\n"
                "wait $pid\n");
  const std::string command = "timeout 280 xvfb-run -a -s '-screen 0 800x600x24' sh keys.sh > '" +
                              Scratch.File("output.txt") + "' 2>&1";
  const int status = std::system(command.c_str());
  output = Scratch.Read("output.txt");
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(0, WEXITSTATUS(status)) << output;
  EXPECT_TRUE(Printed("Cleaning up...")) << output;
  EXPECT_TRUE(Scratch.Exists("nubrx00.pcx")) << output;
}

// The application in this process, started headless on the scratch data, so that key events
// can be put into its queue.
class StrollviewKeys : public StrollviewRun {
 protected:
  void SetUp() override {
    StrollviewRun::SetUp();
    Scratch.Write("autoexec.cfg", "");
    SystemCloseDebugFile();  // the next message opens debug.txt here
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    app = new Strollview();
    StrollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    const char* argv[] = {"strollview", "-nofps", "-mode", "160x120"};
    started = app->Start(4, argv);
  }
  void TearDown() override {
    Strollview::FreeBindings();
    delete app;
    StrollviewApp = nullptr;
    delete SystemConfig;
    SystemConfig = nullptr;
  }

  void Key(bool down, int key, int modifiers = 0) {
    app->EventQueue->Put(
        new nxInputEvent(SystemGetTime(), down ? nxevKeyDown : nxevKeyUp, key, modifiers));
    app->NextFrame(0, SystemGetTime());
  }

  Strollview* app = nullptr;
  bool started = false;
};

TEST_F(StrollviewKeys, BoundKeysPerformTheirCommands) {
  ASSERT_TRUE(started);
  nxCommandRunner::PerformLine("bind x fclear on");
  nxCommandRunner::PerformLine("bind status-w step_forward");
  EXPECT_FALSE(app->fclear);
  Key(true, 'x');
  EXPECT_TRUE(app->fclear);

  // A held key accelerates at once; its release starts the braking.
  Key(true, 'w');
  EXPECT_NEAR(0.007f, app->velocity.z, 1e-6f);
  EXPECT_EQ(1, Strollview::FirstBinding()->pressed);
  Key(false, 'w');
  EXPECT_EQ(0, Strollview::FirstBinding()->pressed);

  // Shift-W arrives as 'W': a binding of shift-w is let go when Shift goes up first.
  nxCommandRunner::PerformLine("bind status-shift-w strafe_right");
  Key(true, 'W', NXMOD_SHIFT);
  EXPECT_EQ(1, Strollview::FirstBinding()->pressed);
  Key(false, NXKEY_SHIFT);
  EXPECT_EQ(0, Strollview::FirstBinding()->pressed);
}

TEST_F(StrollviewKeys, BindingsAreReplacedListedAndBadKeysDropped) {
  ASSERT_TRUE(started);
  nxCommandRunner::PerformLine("bind f12 capture");
  nxCommandRunner::PerformLine("bind f12 fps off");
  nxCommandRunner::PerformLine("bind ctrl-nosuchkey quit");
  nxCommandRunner::PerformLine("bind A jump");
  int count = 0;
  for (nxKeyBinding* b = Strollview::FirstBinding(); b; b = b->next) count++;
  EXPECT_EQ(2, count);
  EXPECT_STREQ("shift-A", Strollview::KeySpecText(Strollview::FirstBinding()));
  EXPECT_STREQ("fps off", Strollview::FirstBinding()->next->command);
  // A bad key binds nothing, so its key can never perform the command.
  Key(true, 'q', NXMOD_CTRL);
  EXPECT_FALSE(SystemShutdownFlag);
}

TEST_F(StrollviewKeys, RightClickProbesDepthAndPicksAPolygon) {
  ASSERT_TRUE(started);
  // The middle of the frame looks at the hall's south wall, 2 units away.
  app->angle.y = 3.14159265f;
  app->NextFrame(25, SystemGetTime());
  app->EventQueue->Put(new nxInputEvent(SystemGetTime(), nxevButtonDown, 80, 60, 2, 0));
  app->NextFrame(0, SystemGetTime());
  SystemCloseDebugFile();  // written out
  const std::string debug = Scratch.Read("debug.txt");
  EXPECT_NE(std::string::npos, debug.find("LMB down : z_buf=")) << debug;
  EXPECT_NE(std::string::npos, debug.find("Hit polygon 'hall/south'")) << debug;
  ASSERT_NE(nullptr, app->hilight);
  EXPECT_STREQ("south", app->hilight->GetName());
  // A second click on the same polygon switches the highlight off again.
  app->EventQueue->Put(new nxInputEvent(SystemGetTime(), nxevButtonDown, 80, 60, 2, 0));
  app->NextFrame(0, SystemGetTime());
  EXPECT_EQ(nullptr, app->hilight);
}

TEST_F(StrollviewKeys, ProbeOutsideTheViewPrintsNoDepth) {
  ASSERT_TRUE(started);
  // The view leaves a 2-pixel border where nothing is drawn: its depth entry is 0.
  app->EventQueue->Put(new nxInputEvent(SystemGetTime(), nxevButtonDown, 0, 0, 2, 0));
  app->NextFrame(0, SystemGetTime());
  SystemCloseDebugFile();
  EXPECT_EQ(std::string::npos, Scratch.Read("debug.txt").find("LMB down")) << output;
}

TEST_F(StrollviewKeys, WalkerMovesInWholeStepsOf25Ms) {
  ASSERT_TRUE(started);
  app->cfg_walk_brake = 0;  // the velocity stays while no key is held
  app->velocity = nxVec3(0, 0, 0.1f);
  nxCamera* const camera = app->view->GetCamera();
  const float start = camera->GetOrigin().z;
  // Elapsed times add up; each whole 25 ms is one step of 0.1, the rest waits.
  const struct {
    int elapsed;
    float moved;
  } kFrames[] = {{0, 0}, {10, 0}, {14, 0}, {1, 0.1f}, {60, 0.3f}, {5, 0.3f}, {10, 0.4f}};
  for (const auto& f : kFrames) {
    app->NextFrame(f.elapsed, SystemGetTime());
    EXPECT_NEAR(start + f.moved, camera->GetOrigin().z, 1e-4f) << f.elapsed;
  }
  // Without collision detection the walker's velocity moves nothing.
  app->colldet = false;
  app->NextFrame(100, SystemGetTime());
  EXPECT_NEAR(start + 0.4f, camera->GetOrigin().z, 1e-4f);
}

TEST(StrollviewKeySpec, SpecsGiveKeysAndModifiers) {
  const struct {
    const char* spec;
    int key, shift, alt, ctrl, status;
    const char* text;
  } kCases[] = {
      {"a", 'a', 0, 0, 0, 0, "a"},
      {"shift-a", 'A', 1, 0, 0, 0, "shift-A"},
      {"A", 'A', 1, 0, 0, 0, "shift-A"},
      {"!", '!', 1, 0, 0, 0, "shift-!"},
      {"status-ctrl-alt-up", NXKEY_UP, 0, 1, 1, 1, "status-ctrl-alt-up"},
      {"f12", NXKEY_F12, 0, 0, 0, 0, "f12"},
      {"space", ' ', 0, 0, 0, 0, "space"},
      {"bogus-x", 'x', 0, 0, 0, 0, "x"},
      {"pgdnx", -1, 0, 0, 0, 0, nullptr},
  };
  for (const auto& c : kCases) {
    char spec[32];
    std::snprintf(spec, sizeof(spec), "%s", c.spec);
    nxKeyBinding b = {};
    Strollview::ParseKeySpec(spec, &b);
    EXPECT_EQ(c.key, b.key) << c.spec;
    EXPECT_EQ(c.shift, b.shift) << c.spec;
    EXPECT_EQ(c.alt, b.alt) << c.spec;
    EXPECT_EQ(c.ctrl, b.ctrl) << c.spec;
    EXPECT_EQ(c.status, b.status) << c.spec;
    EXPECT_STREQ(c.spec, spec) << "the spec is restored";
    if (c.text) {
      EXPECT_STREQ(c.text, Strollview::KeySpecText(&b)) << c.spec;
    }
  }
}

}  // namespace
