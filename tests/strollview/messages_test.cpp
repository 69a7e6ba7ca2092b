// What strollview tells its user, run headless in a scratch copy of its data: errors and
// warnings on standard error, refused options, the registry file named, files that are found
// but cannot be read, and the help.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "strollview/strollview_data.h"
#include "testkit/scratch.h"

namespace {

// Each test runs the built strollview program as a child process and checks three things: its exit
// code, what it wrote to standard error and what it wrote to standard output. SetUp fills the
// scratch directory with the data, a test adds damaged files or changes the environment, and Run
// stores the two streams for the checks. Since the streams are kept apart, a test can also assert
// that a message did not land on the wrong one.
class StrollviewMessages : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    // Nearly every run is given this script, so that a program which starts successfully quits by
    // itself instead of running on.
    scratch.Write("quit.exec", "quit\n");
    nxtest::RunHeadlessAndSilent(env, scratch);
  }

  // Runs the program in the scratch directory with its two streams kept apart; its exit code.
  int Run(const std::string& arguments) {
    // The arguments stay unquoted so that the shell splits them into words; the paths are in
    // single quotes and so may hold blanks.
    const std::string command = "'" NX_BIN_DIR "/strollview' " + arguments + " > '" +
                                scratch.File("out.txt") + "' 2> '" + scratch.File("err.txt") +
                                "' < /dev/null";
    const int status = std::system(command.c_str());
    out = scratch.Read("out.txt");
    err = scratch.Read("err.txt");
    // std::system returns a wait status, not an exit code, so the code has to be extracted. If the
    // shell could not be started or was ended by a signal the result is -1, which matches no
    // expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Both() const { return "--- stdout\n" + out + "--- stderr\n" + err; }

  // Each Run overwrites both, so check them before the next one.
  std::string out, err;
};

TEST_F(StrollviewMessages, RefusedModesAndDepthsEndWithOne) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"-mode 0x0", "Mode '0x0' unknown"},
      {"-mode abc", "Mode 'abc' unknown"},
      {"-mode -5x-5", "Mode '-5x-5' unknown"},
      {"-depth 7", "Depth '7' unknown: give 8, 15, 16, 24 or 32 bits per pixel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The script is passed here too: a value wrongly accepted would then end with 0 and fail the
    // test.
    EXPECT_EQ(1, Run(std::string(c.arguments) + " -exec quit.exec")) << Both();
    EXPECT_NE(std::string::npos, err.find(c.message)) << Both();
    EXPECT_EQ(std::string::npos, out.find(c.message)) << Both();
  }
}

TEST_F(StrollviewMessages, DepthsDrawnAsTrueColourSaySo) {
  for (const char* depth : {"15", "16", "24"}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(0, Run(std::string("-depth ") + depth + " -exec quit.exec")) << Both();
    EXPECT_NE(std::string::npos,
              out.find(std::string("Depth ") + depth + ": drawing in 32-bit true colour.\n"))
        << Both();
  }
}

TEST_F(StrollviewMessages, RegistryFileAndMissingClassAreNamed) {
  const std::string missing = scratch.File("nowhere/nxCOM.cfg");
  // The folder 'nowhere' is never created, so the path cannot be opened.
  env.Set("NX_COM", missing);
  EXPECT_EQ(1, Run("-exec quit.exec")) << Both();
  EXPECT_NE(std::string::npos,
            err.find("Cannot read the component registry file '" + missing +
                     "', so class 'nubrix.graphics3d.software' ([VideoDriver] DRIVER) is unknown."))
      << Both();
  EXPECT_EQ(std::string::npos, err.find("Bad value")) << Both();

  // A registry that lacks the graphics driver's class.
  std::string registry = nxtest::ReadFile(NX_BIN_DIR "/nxCOM.cfg");
  const size_t at = registry.find("nubrix.graphics3d.software");
  // This must stop the test: replace throws when given npos as its position.
  ASSERT_NE(std::string::npos, at);
  registry.replace(at, std::string("nubrix.graphics3d.software").size(), "nubrix.graphics3d.gone");
  scratch.Write("partial.cfg", registry);
  env.Set("NX_COM", scratch.File("partial.cfg"));
  EXPECT_EQ(1, Run("-exec quit.exec")) << Both();
  EXPECT_NE(std::string::npos,
            err.find("Class 'nubrix.graphics3d.software' ([VideoDriver] DRIVER) is not registered "
                     "in the component registry file '" +
                     scratch.File("partial.cfg") + "'."))
      << Both();
  EXPECT_NE(std::string::npos, err.find("Error initializing system!")) << Both();
  EXPECT_NE(std::string::npos, out.find("Cleaning up...")) << Both();
}

TEST_F(StrollviewMessages, BadWorldBytesAreShownEscaped) {
  scratch.Write("bad", std::string("WORLD (\n \x01\x02\xff\xfe GARBAGE\x07 (x) )\n"));
  EXPECT_EQ(1, Run("-exec quit.exec bad")) << Both();
  // The doubled backslashes expect the visible characters \x01, not the byte. The token runs to
  // the parenthesis that closes WORLD, so it includes the inner (x) and the blank after it.
  EXPECT_NE(std::string::npos, err.find("Token '\\x01\\x02\\xff\\xfe GARBAGE\\x07 (x) ' not found"))
      << Both();
  for (const char raw : {'\x01', '\x02', '\x07', '\xff', '\xfe'})
    EXPECT_EQ(std::string::npos, err.find(raw)) << Both();
}

TEST_F(StrollviewMessages, WorldFilesThatStopTheReaderStillCleanUp) {
  // The first text ends with the parentheses of WORLD and SECTOR still open; the second is
  // balanced but holds an unknown statement.
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"truncated",
       "WORLD 'w' (\n  TEXTURES (\n    TEXTURE 'stone4.gif' ()\n  )\n  SECTOR 'room' (\n"
       "    VERTEX (0,0,0)\n",
       "Missing ')'"},
      {"garbage", "WORLD (\n  NOSUCHSTATEMENT (1)\n)\n",
       "Token 'NOSUCHSTATEMENT (1)' not found while parsing a world!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Write(c.name, c.text);
    EXPECT_EQ(1, Run(std::string("-exec quit.exec ") + c.name)) << Both();
    EXPECT_NE(std::string::npos, err.find(c.message)) << Both();
    EXPECT_NE(std::string::npos, err.find("Loading of world failed!")) << Both();
    EXPECT_NE(std::string::npos, out.find("Cleaning up...")) << Both();
  }
}

TEST_F(StrollviewMessages, ImageThatDoesNotDecodeIsNotCalledUnopenable) {
  scratch.Write("bad.bmp", "this is no picture at all");
  scratch.Write("badtexture", "WORLD 'w' (\n  TEXTURES (\n    TEXTURE 'bad.bmp' ()\n  )\n)\n");
  EXPECT_EQ(1, Run("-exec quit.exec badtexture")) << Both();
  EXPECT_NE(std::string::npos, err.find("Couldn't decode 'bad.bmp' from disk: not a GIF, PNG, "
                                        "JPEG, TGA or BMP image, or a damaged one!"))
      << Both();
  EXPECT_EQ(std::string::npos, err.find("Couldn't open")) << Both();
}

TEST_F(StrollviewMessages, HelpKeepsItsColumnsAndOffersTheDriversThereAre) {
  ASSERT_EQ(0, Run("-help")) << Both();
  // Descriptions start after 21 characters: two blanks, the 11 of '-driver <s>' and 8 blanks.
  // '-interlace/nointerlace' takes 24 with its two blanks, so its description moves to the next
  // line.
  EXPECT_NE(std::string::npos, out.find("  -driver <s>        the 3D driver (software)\n")) << out;
  EXPECT_EQ(std::string::npos, out.find("opengl")) << out;
  // An option too long for its column stands on a line of its own.
  EXPECT_NE(std::string::npos,
            out.find("  -interlace/nointerlace\n" + std::string(21, ' ') + "draw every other line"))
      << out;
  // Only text ended by a newline is checked; a line of exactly 80 characters passes.
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    // Calling back() on an empty string is undefined, so blank lines are skipped.
    if (!line.empty()) {
      EXPECT_NE(' ', line.back()) << line;
    }
  }
  EXPECT_EQ("", err);
}

}  // namespace
