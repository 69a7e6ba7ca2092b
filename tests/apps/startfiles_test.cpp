// The files the programs read before anything else, their configuration and the registry of
// plug-ins, as a named pipe or a link to a device: each is refused by name, never waited on or
// read without end, and the program ends as it does without the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "testkit/scratch.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StartFiles : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
    env.Set("SDL_AUDIODRIVER", "dummy");
    scratch.Write("stone4.gif", FileBytes(NX_SOURCE_DIR "/data/blobdance/stone4.gif"));
    scratch.Write("ndrvdemo.cfg", FileBytes(NX_SOURCE_DIR "/apps/netdemo/ndrvdemo.cfg"));
    ASSERT_EQ(0, mkfifo(scratch.File("pipe").c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/zero", scratch.File("zero").c_str()));
  }

  // Runs the program in the scratch directory with no input; its exit code, and what it printed
  // in output. One that waits or reads for ever is ended by its limits (a minute of processor
  // time, two of the clock's) and fails.
  int Run(const std::string& program) {
    const std::string command = "ulimit -t 60; timeout 120 '" NX_BIN_DIR "/" + program +
                                "' -mode 160x120 > '" + scratch.File("output.txt") +
                                "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The configuration file's place taken by a link to the pipe or to the device.
  void ReplaceBy(const char* file, const char* target) {
    std::remove(scratch.File(file).c_str());
    ASSERT_EQ(0, symlink(target, scratch.File(file).c_str())) << file;
  }

  std::string output;
};

// Each program with its configuration in the place of the pipe or the device: the defaults stand
// in for it where there are any (blobdance then ends for the want of a display, as it does with
// its file), the network demos cannot go on without theirs.
TEST_F(StartFiles, AConfigurationThatIsNoFileIsRefusedByName) {
  const struct {
    const char* program;
    const char* file;
    const char* after;  // what the program says next
  } kCases[] = {
      {"client", "ndrvdemo.cfg", "Cannot read the configuration file 'ndrvdemo.cfg'"},
      {"server", "ndrvdemo.cfg", "Cannot read the configuration file 'ndrvdemo.cfg'"},
      {"blobdance", "blobdance.cfg", "No display to show the balls on"},
  };
  for (const auto& c : kCases) {
    for (const char* target : {"pipe", "/dev/zero"}) {
      SCOPED_TRACE(std::string(c.program) + " with " + c.file + " a link to " + target);
      ReplaceBy(c.file, target);
      EXPECT_EQ(1, Run(c.program)) << output;
      const std::string what = target[0] == '/' ? "a device" : "a pipe";
      EXPECT_NE(std::string::npos, output.find(std::string("Configuration file '") + c.file +
                                               "' is " + what + ", not a regular file; not read"))
          << output;
      EXPECT_NE(std::string::npos, output.find(c.after)) << output;
      // Nothing was written in the pipe's or the device's place.
      struct stat info;
      ASSERT_EQ(0, lstat(scratch.File(c.file).c_str(), &info));
      EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
    scratch.Write("ndrvdemo.cfg", FileBytes(NX_SOURCE_DIR "/apps/netdemo/ndrvdemo.cfg"));
  }
}

// NX_COM naming the pipe or the device: no plug-in can be found, and every program ends with 1
// after naming the registry and why it was not read.
TEST_F(StartFiles, ARegistryThatIsNoFileIsRefusedByName) {
  for (const char* program : {"client", "server", "blobdance"}) {
    for (const std::string& registry : {scratch.File("pipe"), std::string("/dev/zero")}) {
      SCOPED_TRACE(std::string(program) + " with NX_COM=" + registry);
      env.Set("NX_COM", registry);
      EXPECT_EQ(1, Run(program)) << output;
      const std::string what = registry == "/dev/zero" ? "a device" : "a pipe";
      EXPECT_NE(std::string::npos, output.find("Configuration file '" + registry + "' is " + what +
                                               ", not a regular file; not read"))
          << output;
    }
  }
}

// A plug-in that the registry names but that cannot be loaded is named with the reason on the
// console, before the program's own line for the plug-in, and the program ends with 1; none
// crashes. The bad files: what is no regular file, what is no shared object, one cut short as
// a full disk leaves a copy (the loader would map its segments past the file's end), and a
// plug-in of another class.
TEST_F(StartFiles, APluginThatCannotBeLoadedIsNamedWithItsReason) {
  const std::string registry = FileBytes(NX_BIN_DIR "/nxCOM.cfg");
  const std::string graphics = NX_BIN_DIR "/nxsoft3d.so";
  const std::string network = NX_BIN_DIR "/nxnetdriversocket.so";
  ASSERT_NE(std::string::npos, registry.find(graphics + ":"));
  const std::string plugin = FileBytes(graphics);
  ASSERT_GT(plugin.size(), 100000u);
  std::string noise;
  for (uint32_t state = 7; noise.size() < 20000;)
    noise += char((state = state * 1103515245 + 12345) >> 24);
  ASSERT_EQ(0, mkdir(scratch.File("folder.so").c_str(), 0700));
  scratch.Write("empty.so", "");
  scratch.Write("noise.so", noise);
  scratch.Write("header.so", plugin.substr(0, 64) + noise);
  scratch.Write("cut.so", plugin.substr(0, 20000));

  const std::string other = NX_BIN_DIR "/nxsoundnull.so";
  const struct {
    std::string file;
    std::string reason;
  } kFiles[] = {
      {scratch.File("pipe"), "is a pipe, not a regular file"},
      {scratch.File("zero"), "is a device, not a regular file"},
      {scratch.File("folder.so"), "is a folder, not a file"},
      {scratch.File("empty.so"), "is empty, not a shared object"},
      {scratch.File("noise.so"), "is not a shared object: it does not start with an ELF header"},
      {scratch.File("header.so"), "is not a whole shared object"},
      {scratch.File("registry.cfg"),
       "is not a shared object: it does not start with an ELF header"},
      {scratch.File("cut.so"), "is cut short at byte 20000: its loadable segment at byte "},
  };
  // Each program with the plug-in it loads first in the bad file's place, and what it says of
  // that plug-in.
  const struct {
    const char* program;
    std::string replaced;
    const char* line;
  } kPrograms[] = {
      {"strollview", graphics, "Error loading graphics context server\n"},
      {"client", graphics, "Error loading graphics context server\n"},
      {"client", network, "Error loading network driver context server\n"},
  };
  env.Set("NX_COM", scratch.File("registry.cfg"));
  for (const auto& p : kPrograms) {
    for (const auto& f : kFiles) {
      SCOPED_TRACE(std::string(p.program) + " with " + p.replaced + " replaced by " + f.file);
      std::string bad = registry;
      bad.replace(bad.find(p.replaced + ":"), p.replaced.size(), f.file);
      scratch.Write("registry.cfg", bad);
      EXPECT_EQ(1, Run(p.program)) << output;
      const std::string told = "Cannot load module '" + f.file + "': " + f.reason;
      const size_t at = output.find(told);
      EXPECT_NE(std::string::npos, at) << output;
      EXPECT_LT(at, output.find(p.line)) << "the reason comes first\n" << output;
    }
    // A plug-in of another class in the graphics plug-in's place loads, but makes no driver.
    if (p.replaced != graphics) continue;
    std::string bad = registry;
    bad.replace(bad.find(graphics + ":"), graphics.size(), other);
    scratch.Write("registry.cfg", bad);
    EXPECT_EQ(1, Run(p.program)) << output;
    const size_t at =
        output.find("Module '" + other + "' does not make the class 'nubrix.graphics3d.software'");
    EXPECT_NE(std::string::npos, at) << output;
    EXPECT_LT(at, output.find(p.line)) << output;
  }
}

}  // namespace
