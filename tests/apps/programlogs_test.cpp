// The programs' own logs, run after run: the debug file is appended to but never grows past its
// bound, and the converter's log tells of the last model load alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "apps/apps_helpers.h"
#include "system/system.h"
#include "testkit/scratch.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramLogs : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
  }
};

// A server run without its configuration says why, on the screen and in the debug file; left
// nearly full by earlier runs, the file starts afresh instead of growing past its bound, and
// the runs after append to it again.
TEST_F(ProgramLogs, TheDebugFileStaysWithinItsBoundFromRunToRun) {
  const std::string cause = "Cannot read the configuration file 'ndrvdemo.cfg'";
  scratch.Write("debug.txt", std::string(kSystemDebugFileMax - 10, 'o') + "\n");
  for (int run = 1; run <= 3; run++) {
    SCOPED_TRACE(run);
    const nxRunResult server = RunProgram("server", {});
    EXPECT_EQ(1, server.status) << server.output;
    EXPECT_EQ(1, CountOf(server.output, cause)) << server.output;
    const std::string debug = scratch.Read("debug.txt");
    EXPECT_LE(debug.size(), kSystemDebugFileMax);
    EXPECT_EQ(0u, debug.find("(debug.txt started afresh: it had passed 1048576 bytes)\n"))
        << debug.substr(0, 200);
    EXPECT_EQ(run, CountOf(debug, cause)) << debug.substr(0, 2000);
  }
}

// Each load writes its own log: two runs that load the same models leave the same log, which
// tells of the second model of a run and not of the first.
TEST_F(ProgramLogs, TheConverterLogTellsOfTheLastLoadAlone) {
  for (const char* name : {"stone4.gif", "mystone2.gif", "standard.zip"})
    scratch.Write(name, FileBytes(std::string(NX_SOURCE_DIR "/data/") + name));
  scratch.Write("box.world",
                "WORLD 'box' (\n"
                "  TEXTURES (TEXTURE 'stone4.gif' () TEXTURE 'mystone2.gif' ())\n"
                "  START ('box',0.5,0,-1.5)\n"
                "  ROOM 'box' (DIM (6,3,6) TEXTURE ('stone4.gif') FLOOR_TEXTURE ('mystone2.gif'))\n"
                ")\n");
  scratch.Write("first.obj", "v -1 1 -1\nv 1 1 -1\nv 1 1 1\nf 1 2 3\nf 3 2 1\n");
  scratch.Write("second.obj", "v -1 1 -1\nv 1 1 -1\nv 1 1 1\nv -1 1 1\nf 1 2 3 4\n");
  scratch.Write("load.exec",
                "loadsprite first.obj,first,stone4.gif\n"
                "loadsprite second.obj,second,stone4.gif\n"
                "quit\n");
  std::string logs[2];
  for (std::string& log : logs) {
    const nxRunResult run =
        RunProgram("strollview", {"-nofps", "-exec", "load.exec", "box.world"}, 120);
    EXPECT_EQ(0, run.status) << run.output;
    log = scratch.Read("morphex.log");
  }
  EXPECT_NE("", logs[0]);
  EXPECT_EQ(logs[0], logs[1]) << "the log grew from run to run";
  EXPECT_NE(std::string::npos, logs[1].find("second.obj")) << logs[1];
  EXPECT_EQ(std::string::npos, logs[1].find("first.obj")) << logs[1];
}

}  // namespace
