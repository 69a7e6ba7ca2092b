// Every windowed program, run by hand with no window to show and nothing to end it (no script,
// no headless run asked for), says why and ends with 1 instead of drawing off-screen for ever:
// without a display, with a display named that does not open, and with a window the window
// system refuses.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/apps_helpers.h"
#include "testkit/scratch.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A local X display number that no server has taken: neither its socket nor its lock is there.
std::string UnusedDisplay() {
  for (int n = 790; n < 900; n++) {
    const std::string number = std::to_string(n);
    if (!Exists("/tmp/.X11-unix/X" + number) && !Exists("/tmp/.X" + number + "-lock"))
      return ":" + number;
  }
  return ":899";
}

// Each program and what it says when it has no window; every one is given what it reads before
// its window opens, so that nothing else stops it first.
const struct {
  const char* program;
  const char* message;
} kPrograms[] = {
    {"strollview", "No display to show the world in, and no script to run"},
    {"panetrial", "No display to show the windows on: panetrial needs one."},
    {"roomsmith", "No display to show the editor on: roomsmith needs one."},
    {"blobdance", "No display to show the balls on: blobdance needs one."},
    {"server", "No window to show the exchange in"},
    {"client", "No window to show the exchange in"},
};

class NoWindow : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    for (const char* name : {"Roomsmith.cfg", "nxws.zip"})
      scratch.Write(name, FileBytes(std::string(NX_SOURCE_DIR "/data/") + name));
    scratch.Write("stone4.gif", FileBytes(NX_SOURCE_DIR "/data/blobdance/stone4.gif"));
    scratch.Write("ndrvdemo.cfg", FileBytes(NX_SOURCE_DIR "/apps/netdemo/ndrvdemo.cfg"));
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Unset("NX_HEADLESS");
    env.Unset("SDL_VIDEODRIVER");
    env.Unset("WAYLAND_DISPLAY");
    env.Set("SDL_AUDIODRIVER", "dummy");
  }
};

TEST_F(NoWindow, ADisplayThatIsMissingOrDoesNotOpenEndsEveryProgramWithOne) {
  const std::string unused = UnusedDisplay();
  const struct {
    const char* display;  // null: DISPLAY unset
    std::string cause;
  } kDisplays[] = {
      {nullptr, "No window ("},
      {unused.c_str(), "No window (X display '" + unused + "' did not open"},
      {"bogus", "No window (X display 'bogus' did not open"},
  };
  for (const auto& d : kDisplays) {
    if (d.display) env.Set("DISPLAY", d.display);
    else env.Unset("DISPLAY");
    // The programs run side by side; the walk-through demo also with a world that is not there,
    // which it never comes to read.
    std::vector<std::unique_ptr<nxBackgroundProgram>> runs;
    for (const auto& p : kPrograms)
      runs.push_back(std::make_unique<nxBackgroundProgram>(
          p.program, std::vector<std::string>{}, scratch.File(std::string(p.program) + ".txt")));
    runs.push_back(std::make_unique<nxBackgroundProgram>(
        "strollview", std::vector<std::string>{"nosuchworld"}, scratch.File("world.txt")));
    for (size_t i = 0; i < runs.size(); i++) {
      const bool world = i == std::size(kPrograms);
      const auto& p = kPrograms[world ? 0 : i];
      SCOPED_TRACE(std::string(p.program) + (world ? " nosuchworld" : "") + " on " +
                   (d.display ? d.display : "no display"));
      // Bounded: a program that drew off-screen for ever would be killed and fail here.
      EXPECT_EQ(1, runs[i]->Stop(0, 240)) << runs[i]->Output();
      const std::string output = runs[i]->Output();
      EXPECT_NE(std::string::npos, output.find(d.cause)) << output;
      EXPECT_NE(std::string::npos, output.find(p.message)) << output;
      if (world) {
        EXPECT_EQ(std::string::npos, output.find("nosuchworld")) << output;
      }
    }
  }
}

// On a real display a window larger than the window system takes is refused: the program says
// so and ends, as without a display.
TEST_F(NoWindow, ARefusedWindowEndsEveryProgramWithOne) {
  env.UseRealWindow();
  std::string script;
  // Side by side, each status written when its program has ended.
  for (const auto& p : kPrograms)
    script += std::string("('" NX_BIN_DIR "/") + p.program + "' -winsize 40000,100 > " + p.program +
              ".txt 2>&1; echo $? > " + p.program + ".status) &\n";
  script += "wait\n";
  scratch.Write("refused.sh", script);
  const int status = std::system(
      ("timeout 280 '" + std::string(nxtest::kXrun) + "' sh refused.sh > xrun.txt 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scratch.Read("xrun.txt");
  for (const auto& p : kPrograms) {
    SCOPED_TRACE(p.program);
    const std::string output = scratch.Read(std::string(p.program) + ".txt");
    EXPECT_EQ("1\n", scratch.Read(std::string(p.program) + ".status")) << output;
    EXPECT_NE(std::string::npos, output.find("No window (Window is too large.)")) << output;
    EXPECT_NE(std::string::npos, output.find(p.message)) << output;
  }
}

}  // namespace
