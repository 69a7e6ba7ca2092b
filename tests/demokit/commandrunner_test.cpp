// The command processor: lines split and offered to the extension hook before the general
// commands, the show-or-set argument functions, bad values, limits of lines and arguments, and
// command scripts.
#include "demokit/commandrunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "demokit_helpers.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "loader/script.h"
#include "loader/trigger.h"
#include "system/iface/driver3d.h"
#include "testkit/scratch.h"
#include "util/nameobject.h"

namespace {

// What the hook of the last test saw, and whether it handles "hello" and hands "relay" on.
std::vector<std::string> hookSaw;

// The runner of the running test, for the hook to perform on.
nxCommandRunner* hookRunner = nullptr;

// Answers true for what it handles and false for the rest, which sends the command on to the
// general ones. Each call is recorded before the decision, so declined commands show up in hookSaw
// as well.
bool TestHook(const char* command, const char* argument) {
  // The null test is needed because a command without an argument arrives with a null pointer, and
  // appending that to a std::string is undefined.
  hookSaw.push_back(std::string(command) + "|" + (argument ? argument : "(null)"));
  if (std::string(command) == "hello") return true;
  // A hook that performs a general command does not see that command itself.
  if (std::string(command) == "relay") return hookRunner->Perform("lod", argument);
  return false;
}

// Gives each test a fresh world with two named, empty sectors, a camera standing in the hall, and
// a driver and console whose recorded calls and states the tests read back.
class CommandRunnerTest : public nxtest::ScratchTest {
 protected:
  // The start values matter to the tests: "lod --0.5" gives 0.5 only because the detail starts at
  // 1, and "subcache" still shows 32 after 48 was refused.
  void SetUp() override {
    world = new nxWorld();
    world->Bind(&system);
    world->options.EngineLodDetail = 1;
    world->options.CosinusFactor = 0;
    world->options.SetFieldOfView(300);
    world->options.EngineSubTextureSize = 32;
    world->options.DrawPortals = true;
    hall = world->NewSector();
    // coordset finds its sector by this name, so the names have to be in place before a line such
    // as "coordset cellar,1,2,3" is run.
    nxNameObject::AddName(hall, "hall");
    cellar = world->NewSector();
    nxNameObject::AddName(cellar, "cellar");
    camera.SetSector(hall);
    runner.Initialize(world, &camera, &driver, &console, &system);
    hookRunner = &runner;
    // hookSaw lives outside the fixture and would otherwise carry the calls of one test into the
    // next.
    hookSaw.clear();
  }
  // The world goes last, after the script is stopped and the hook has lost its runner. The two
  // sectors came from NewSector and are not deleted here.
  void TearDown() override {
    runner.StopScript();
    hookRunner = nullptr;
    delete world;
  }

  // The console text a line prints, and its result.
  std::string Run(const std::string& line, bool* result = nullptr) {
    // Earlier messages are dropped first, so the returned text is that of this one line. Only
    // console messages are returned; debug output has to be fetched separately.
    system.Forget();
    const bool r = runner.PerformLine(line.c_str());
    if (result) *result = r;
    return system.TextOfType(kMsgConsole);
  }

  // Declared ahead of the other members and so destroyed after them. The world, which is bound to
  // it, is already gone by then through TearDown.
  nxFileSystem system;
  nxStateDriver3D driver;
  nxRecordingConsole console;
  nxCamera camera;
  nxCommandRunner runner;
  nxWorld* world = nullptr;
  nxSector* hall = nullptr;
  nxSector* cellar = nullptr;
};

// The rows run in order on one runner and build on each other: lod goes 1, 0.5, 1, then -1 and
// 0.25, with refused values in between changing nothing. A row added or moved can change what
// later rows print and the values checked after the loop.
TEST_F(CommandRunnerTest, LinesGiveTheirResultAndConsoleText) {
  runner.ExtensionHook = TestHook;
  const struct {
    const char* line;
    // What PerformLine returns. A known command with a bad value still gives true; false stands
    // for an unknown command, and for a coordset that could not be carried out.
    bool result;
    // The exact console text, line ends included. "dmessage to the debug file" expects nothing
    // here because its text goes out as a debug message.
    const char* text;
  } cases[] = {
      {"", true, ""},
      {"; a comment with lod 5", true, ""},
      {" quit", false, ""},  // the empty command with the argument quit
      {"nosuchcommand 1", false, ""},
      {"hello", true, ""},  // the hook's own
      {"lod", true, "Current LOD detail is 1.000000\n"},
      {"lod --0.5", true, "Set LOD detail to 0.500000\n"},
      {"LOD ++0.5", true, "Set LOD detail to 1.000000\n"},
      {"lod 2", true, "Bad value for LOD detail (-1.000000 <= value <= 1.000000)!\n"},
      {"lod -1", true, "Set LOD detail to -1.000000\n"},  // a bound is accepted
      {"lod nan", true, "Bad value for LOD detail (-1.000000 <= value <= 1.000000)!\n"},
      {"lod inf", true, "Bad value for LOD detail (-1.000000 <= value <= 1.000000)!\n"},
      {"lod ++nan", true, "Bad value for LOD detail (-1.000000 <= value <= 1.000000)!\n"},
      {"lod abc", true, "Bad value for LOD detail (-1.000000 <= value <= 1.000000)!\n"},
      {"lod ++", true, "Bad value for LOD detail (-1.000000 <= value <= 1.000000)!\n"},
      {"relay 0.25", true, "Set LOD detail to 0.250000\n"},
      {"cosfact 0.5", true, "Set cosinus factor to 0.500000\n"},
      {"maxpol", true, "Current maximum polygons is 0\n"},
      {"maxpol 2000000000", true, "Set maximum polygons to 2000000000\n"},
      {"maxpol ++1", true, "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol ++9223372036854775807", true,
       "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol 99999999999999999999", true,
       "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol --1999999999", true, "Set maximum polygons to 1\n"},
      // A number typed with more behind it is no number: it is not read for what it starts with.
      {"maxpol 7 polygons", true, "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol 0x10", true, "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol 1e3", true, "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol ++2x", true, "Bad value for maximum polygons (0 <= value <= 2000000000)!\n"},
      {"maxpol 7 ", true, "Set maximum polygons to 7\n"},
      {"fov 0x20", true, "Bad value for fov (1.000000 <= value <= 2000.000000)!\n"},
      {"fov 40abc", true, "Bad value for fov (1.000000 <= value <= 2000.000000)!\n"},
      {"fov 1e3", true, "Set fov to 1000.000000\n"},
      {"FOV 90.7", true, "Set fov to 90.699997\n"},
      {"fov 0.5", true, "Bad value for fov (1.000000 <= value <= 2000.000000)!\n"},
      {"fov inf", true, "Bad value for fov (1.000000 <= value <= 2000.000000)!\n"},
      {"fov", true, "Current fov is 90.000000\n"},
      // A refused value is not said to be set, and leaves the setting as it was.
      {"subcache 48", true, "Expected a power of two or else zero to disable this feature!\n"},
      {"subcache", true, "Current subcache is 32\n"},
      {"subcache 16", true, "Set subcache to 16\n"},
      {"portals off", true, "Set portals off\n"},
      {"portals", true, "Current portals is off\n"},
      {"things maybe", true, "Expected: yes, true, on, 1, no, false, off, 0, or toggle!\n"},
      {"things", true, "Current things is on\n"},
      {"mipmap 3", true, "Set mipmapping 3\n"},
      {"mipmap next", true, "Set mipmapping on\n"},  // wraps from the last entry
      {"mipmap prev", true, "Set mipmapping 3\n"},
      {"mipmap 4", true,
       "Expected one of the following:\n    on\n    off\n    1\n    2\n    3 (current)\n"
       "    or 'next' or 'prev'\n"},
      {"inter STEP16", true, "Set interpolation steps step16\n"},
      {"transp on", true, "Set transp on\n"},
      {"transp maybe", true, "Expected: yes, true, on, 1, no, false, off, 0, or toggle!\n"},
      {"transp", true, "Current transp is on\n"},
      {"texture", true, "Current texture mapping is off\n"},
      {"gouraud 1", true, "Set Gouraud shading on\n"},
      {"ilace on", true, "Set interlaced mode on\nInterlaced mode not supported by 3D driver\n"},
      {"cmessage 100% %s sure", true, "100% %s sure"},
      {"cmessage", true, "Argument expected!\n"},
      {"dmessage", true, "Argument expected!\n"},
      {"dmessage to the debug file", true, ""},
      {"exec", true, "Please specify the name of the script!\n"},
      {"exec missing.cfg", true, "Could not open script file 'missing.cfg'!\n"},
      {"console", true, "Current console is off\n"},
      {"console on", true, "Set console on\n"},
      {"cls", true, ""},
      {"coordset", false, "Expected argument!\n"},
      {"coordset hall,1,2", false, "Expected sector,x,y,z. Got something else!\n"},
      {"coordset attic,1,2,3", false, "Can't find this sector!\n"},
      {"coordset cellar,1,2,3", true, ""},
      {"gamma 2.2", true, ""},
      {"cachedump", true, ""},
      {"cacheclr", true, "Refresh (clear) the texture cache.\n"},
      {"version", true, "0.1\n"},
      {"about", true, "Nubrix version 0.1 (14-Dec-2026).\n"},
      {"dblbuff", true, "Current dblbuff is off\n"},
      {"dblbuff on", true, ""},
      {"extension fullscreen", true, ""},
      {"extension", true, "Extension '' not supported!\n"},
      {"extension zoom", true, "Extension 'zoom' not supported!\n"},
      {"dyncache no", true, "Set dynlight cache opt off\n"},
  };
  // Has to be set before the loop: the "ilace on" row expects the driver's refusal to be reported
  // after the line that says the mode was set.
  driver.refused = {kRenderInterlace};
  std::string debug;
  for (const auto& c : cases) {
    bool result = false;
    const std::string text = Run(c.line, &result);
    EXPECT_EQ(c.result, result) << c.line;
    EXPECT_EQ(c.text, text) << c.line;
    // Collected inside the loop because the next Run forgets all messages.
    debug += system.TextOfType(kMsgDebug0);
  }
  // Left by "relay 0.25", the last accepted change; it reached the setting through the hook.
  EXPECT_FLOAT_EQ(0.25f, world->options.EngineLodDetail);
  EXPECT_FLOAT_EQ(0.5f, world->options.CosinusFactor);
  EXPECT_EQ(90, world->options.FieldOfView);  // truncated
  // The inverse belongs to the truncated angle: 1/90 is about 0.01111, while 1/90.7 would be about
  // 0.01103 and fail the comparison.
  EXPECT_FLOAT_EQ(1.0f / 90, world->options.InvFieldOfView);
  // 48 is 32 + 16, two bits set and so no power of two; only the later 16 got through.
  EXPECT_EQ(16, world->options.EngineSubTextureSize);
  EXPECT_FALSE(world->options.DrawPortals);
  EXPECT_TRUE(world->options.DrawThings);  // "maybe" is refused
  EXPECT_FALSE(world->options.EngineDynLightCache);
  // From "maxpol 7 " with its trailing blank. The limit went from 0 to 2000000000, down to 1 by
  // subtracting 1999999999, and then to 7; the refused rows between left no trace.
  EXPECT_EQ(7, driver.states[kRenderMaxpolygons]);
  EXPECT_EQ(4, driver.states[kRenderMipmap]);  // the refused name wrote the index back
  // The state holds the position in the list of names, not the number in the name: step16 is entry
  // 2, counted from 0.
  EXPECT_EQ(2, driver.states[kRenderInterpolation]);
  EXPECT_EQ(1, driver.states[kRenderTransparency]);
  EXPECT_EQ(0, driver.states[kRenderTexture]);  // written back when only shown
  EXPECT_TRUE(driver.Called("DumpCache"));
  EXPECT_TRUE(driver.Called("ClearCache"));
  EXPECT_TRUE(driver.switch2D.doubleBuffer);
  // All three requests reach the driver, even the one without an argument, which arrives as null.
  // Only the last two are reported as not supported.
  EXPECT_EQ((std::vector<std::string>{"fullscreen", "(null)", "zoom"}), driver.switch2D.extensions);
  // Showing the current state with a bare "console" calls nothing, and the exec of a missing
  // script does not bring the console up either.
  EXPECT_EQ((std::vector<std::string>{"Show", "Clear"}), console.calls);
  // Both the sector and the position come from "coordset cellar,1,2,3"; the three refused coordset
  // rows stand before it.
  EXPECT_EQ(cellar, camera.GetSector());
  EXPECT_EQ(nxVec3(1, 2, 3), camera.GetOrigin());
  EXPECT_EQ("to the debug file", debug);
}

TEST_F(CommandRunnerTest, HookComesFirstAndDoesNotSeeWhatItPerforms) {
  runner.ExtensionHook = TestHook;
  // Of the three blanks after "hello" the first ends the command, and the other two stay at the
  // front of the argument.
  EXPECT_TRUE(runner.PerformLine("hello   spaced  out"));
  // The hook calls Perform while it is itself being called. If that lod were offered to the hook
  // again, hookSaw would hold a fourth entry, "lod|++0.5".
  EXPECT_TRUE(runner.PerformLine("relay ++0.5"));
  EXPECT_TRUE(runner.PerformLine("lod"));
  // The argument keeps everything after the first blank; the relayed lod went past the hook.
  EXPECT_EQ((std::vector<std::string>{"hello|  spaced  out", "relay|++0.5", "lod|(null)"}),
            hookSaw);
  // The flag is down again after the nested call, which fits with the plain "lod" that followed
  // still being offered to the hook.
  EXPECT_FALSE(runner.InExtension);
  EXPECT_FLOAT_EQ(1.0f, world->options.EngineLodDetail);  // 1.5 was refused
}

TEST_F(CommandRunnerTest, LinesAndArgumentsOverTheirLimitsAreRefused) {
  // 9 characters of command and blank plus 255 of argument make 264, well under the line limit of
  // 511, so only the argument limit is at work here.
  const std::string fits = "cmessage " + std::string(nxCommandRunner::kMaxArgument, 'a');
  EXPECT_EQ(std::string(nxCommandRunner::kMaxArgument, 'a'), Run(fits));

  bool result = false;
  const std::string longArgument = fits + "b";
  // The limits in the expected texts are written out as 255 and 511 while the lengths come from
  // the constants, so the two must be kept in step.
  EXPECT_EQ("Argument of 'cmessage' too long (more than 255 characters)!\n",
            Run(longArgument, &result));
  // A line that is too long counts as dealt with, since it was reported; the result is true,
  // unlike that of an unknown command.
  EXPECT_TRUE(result);

  const std::string longLine(nxCommandRunner::kMaxLine + 1, 'x');
  EXPECT_EQ("Command line too long (more than 511 characters)!\n", Run(longLine, &result));
  EXPECT_TRUE(result);
  // The line holds no blank, so all of it is the command name and the argument limit plays no
  // part.
  EXPECT_EQ("", Run(std::string(nxCommandRunner::kMaxLine, 'x'), &result));
  EXPECT_FALSE(result);  // at the limit it is an ordinary unknown command
}

TEST_F(CommandRunnerTest, CommandsWithoutWhatTheyNeedAreReported) {
  // Replaces everything SetUp handed over. The messages are still read from the fixture's system,
  // although the runner itself now has null for it.
  runner.Initialize(nullptr, nullptr, nullptr, nullptr, nullptr);
  // The engine settings are those of the runner's world: with none there is nothing to show.
  for (const char* line : {"dump", "turn", "maxpol 5", "cls", "quit", "coordset hall,0,0,0", "lod",
                           "fov 90", "subcache 16"}) {
    bool result = false;
    // For a line without a blank, find gives npos and substr then takes the whole line: "maxpol 5"
    // becomes "maxpol", and "dump" stays as it is.
    const std::string command = std::string(line).substr(0, std::string(line).find(' '));
    EXPECT_EQ("Command '" + command + "' is not available here!\n", Run(line, &result)) << line;
    // A command that lacks its world, camera or driver is still a known one, so the result is
    // true, also for coordset, which gives false when its argument is bad.
    EXPECT_TRUE(result) << line;
  }
}

TEST_F(CommandRunnerTest, FacingCommandsSetTheOrientationOnly) {
  // An origin away from zero and a tilted start make the checks tell: a command that moved the
  // camera, or turned it on from where it was instead of replacing the orientation, would miss the
  // expected values.
  camera.SetOrigin(nxVec3(4, 5, 6));
  camera.RotateThis(nxVec3(1, 0, 0), 0.7f);
  const struct {
    const char* line;
    nxMat3 m;
  } cases[] = {
      {"facenorth", nxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1)},
      {"facesouth", nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, -1)},
      {"facewest", nxMat3(0, 0, 1, 0, 1, 0, -1, 0, 0)},
      {"faceeast", nxMat3(0, 0, -1, 0, 1, 0, 1, 0, 0)},
      {"faceup", nxMat3(1, 0, 0, 0, 0, -1, 0, 1, 0)},
      {"facedown", nxMat3(1, 0, 0, 0, 0, 1, 0, -1, 0)},  // after faceup: not the identity
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(runner.PerformLine(c.line));
    EXPECT_EQ(c.m, camera.GetO2T()) << c.line;
    // The two matrices must stay inverse to each other; for a pure rotation the inverse is the
    // transpose.
    EXPECT_EQ(c.m.GetTranspose(), camera.GetT2O()) << c.line;
    EXPECT_EQ(nxVec3(4, 5, 6), camera.GetOrigin()) << c.line;
    EXPECT_EQ(hall, camera.GetSector()) << c.line;
  }
  // The camera looks along its +z: after faceeast that is world +x.
  runner.PerformLine("faceeast");
  // Row 1 of the transposed faceeast matrix is (0, 0, 1), which takes the vector (0, 0, 1) to x =
  // 1.
  const nxVec3 forward = camera.GetT2O() * nxVec3(0, 0, 1);
  EXPECT_NEAR(1, forward.x, 1e-6);
  // Works from the present orientation, unlike the face commands: after faceeast the view swings
  // half round, from +x to -x.
  runner.PerformLine("turn");
  EXPECT_NEAR(-1, (camera.GetT2O() * nxVec3(0, 0, 1)).x, 1e-5);
}

TEST_F(CommandRunnerTest, QuitAndHelpAndConsoleMode) {
  EXPECT_TRUE(runner.PerformLine("QUIT"));
  EXPECT_TRUE(system.shutdown);

  // Drops whatever quit printed, so that the heading of the help is the first message.
  system.Forget();
  runner.PerformLine("help");
  ASSERT_FALSE(system.printed.empty());
  EXPECT_EQ("-*- General commands -*-\n", system.printed.front().second);
  // Every name the help lists is a general command.
  std::vector<std::string> names;
  // Starts at 1 because message 0 is the heading. Commas and line ends are turned into blanks, so
  // the stream below splits the lists into single names.
  for (size_t i = 1; i < system.printed.size(); i++) {
    std::string line = system.printed[i].second;
    for (char& c : line)
      if (c == ',' || c == '\n') c = ' ';
    std::istringstream words(line);
    for (std::string name; words >> name;) names.push_back(name);
  }
  // A command added to the help or taken out of it changes this number.
  EXPECT_EQ(42u, names.size());
  for (const std::string& name : names) {
    // Only coordset is refused without an argument (and then reported as unknown).
    const std::string line = name == "coordset" ? "coordset hall,0,0,0" : name;
    // No hook is set here, so true can only come from the general commands. A name listed in the
    // help but unknown to the runner would give false.
    EXPECT_TRUE(runner.PerformLine(line.c_str())) << line;
  }

  // Hidden or shown only when the value changes.
  console.calls.clear();
  // The names performed above include console commands, so both the recorded calls and the state
  // are set afresh. From on, toggle hides, "off" finds nothing to change, and "1" shows.
  console.active = true;
  runner.PerformLine("console toggle");
  runner.PerformLine("console off");
  runner.PerformLine("console 1");
  EXPECT_EQ((std::vector<std::string>{"Hide", "Show"}), console.calls);
}

// The mipmap list has five names, so 9 is brought down to index 4, named "3", and written back.
// For interpolation -3 is brought up to 0, from where next leads to 1, step32.
TEST_F(CommandRunnerTest, DriverValuesOutsideTheNamesAreBoundedFirst) {
  driver.states[kRenderMipmap] = 9;
  driver.states[kRenderInterpolation] = -3;
  EXPECT_EQ("Current mipmapping is 3\n", Run("mipmap"));
  EXPECT_EQ(4, driver.states[kRenderMipmap]);
  EXPECT_EQ("Set interpolation steps step32\n", Run("inter next"));
  EXPECT_EQ(1, driver.states[kRenderInterpolation]);
}

TEST_F(CommandRunnerTest, RefusedRenderOptionsAndDoubleBuffering) {
  driver.refused = {kRenderGouraud, kRenderMmx};
  EXPECT_EQ("Set Gouraud shading on\nGouraud shading toggling is not supported by 3D driver\n",
            Run("gouraud on"));
  // Merely showing the setting writes it back to the driver, so the refusal is reported even
  // though nothing was to be changed.
  EXPECT_EQ("Current mmx usage is off\nMMX support is not present in this version\n", Run("mmx"));
  driver.switch2D.refuseDoubleBuffer = true;
  // Double buffering is off, so toggle asks for on and the driver refuses. Only the refusal is
  // printed, with no line claiming that it was set.
  EXPECT_EQ("Switching double buffering is not supported in current video mode!\n",
            Run("dblbuff toggle"));
  EXPECT_EQ("", Run("dblbuff off"));  // already off: the driver is not asked
  // Cleared so that the ClearCache found below must come from changing the subcache size.
  driver.calls.clear();
  EXPECT_EQ("Set subcache to 0\n", Run("subcache 0"));
  EXPECT_EQ(0, world->options.EngineSubTextureSize);
  EXPECT_TRUE(driver.Called("ClearCache"));
}

// Both functions are called without a runner. SelectChoice gives the index of the chosen name or
// -1, ignores case, and wraps round at both ends: next from 3 is 0 and prev from 0 is 3.
TEST(CommandRunnerChoices, SelectChoiceAndParseYesNo) {
  nxFileSystem system;
  nxWorld world;
  world.Bind(&system);
  // The count of 4 passed below leaves out the closing null pointer.
  const char* const names[] = {"smart", "step32", "step16", "step8", nullptr};
  const struct {
    const char* text;
    int current, expected;
  } choices[] = {{"NEXT", 3, 0}, {"prev", 0, 3},  {"Step16", 0, 2},
                 {"next", 1, 2}, {"nope", 1, -1}, {nullptr, 1, -1}};
  for (const auto& c : choices)
    EXPECT_EQ(c.expected, nxCommandRunner::SelectChoice(c.text, c.current, names, 4))
        << (c.text ? c.text : "(null)");

  // Words that are not recognised give back the current value, so "maybe" with true stays true.
  // Nothing is trimmed or read as a number: "yes " and "01" are both refused.
  const struct {
    const char* text;
    bool current, expected;
  } words[] = {{"On", false, true},     {"1", false, true},     {"0", true, false},
               {"TRUE", false, true},   {"off", true, false},   {"toggle", true, false},
               {"toggle", false, true}, {"2", true, true},      {"01", true, true},
               {nullptr, true, false},  {"yes ", false, false}, {"maybe", true, true}};
  for (const auto& w : words)
    EXPECT_EQ(w.expected, nxCommandRunner::ParseYesNo(w.text, w.current))
        << (w.text ? w.text : "(null)");
  EXPECT_TRUE(system.Printed("Expected: yes, true, on, 1, no, false, off, 0, or toggle!\n"));
}

TEST_F(CommandRunnerTest, ScriptsRunLineByLine) {
  // Covers an empty line, a comment, a line ending in CR LF and a last line without an end.
  scratch.Write("start.cfg", "lod 0.5\n; comment\n\ncosfact 0.25\r\nfov 120");
  ASSERT_TRUE(runner.StartScript("start.cfg"));
  std::vector<std::string> lines;
  char buffer[256];
  // Reading and performing are separate steps. Comments and empty lines are handed out like the
  // others, and it is PerformLine that passes over them.
  while (runner.GetScriptLine(buffer, sizeof(buffer))) {
    lines.push_back(buffer);
    runner.PerformLine(buffer);
  }
  // The last line has no line end and still runs; the script is then closed.
  EXPECT_EQ((std::vector<std::string>{"lod 0.5", "; comment", "", "cosfact 0.25", "fov 120"}),
            lines);
  EXPECT_EQ(nullptr, runner.ScriptFile);
  // Asking again after the end is allowed and simply gives false.
  EXPECT_FALSE(runner.GetScriptLine(buffer, sizeof(buffer)));
  EXPECT_FLOAT_EQ(0.5f, world->options.EngineLodDetail);
  EXPECT_FLOAT_EQ(0.25f, world->options.CosinusFactor);
  EXPECT_EQ(120, world->options.FieldOfView);
}

TEST_F(CommandRunnerTest, ScriptLinesTooLongForTheBufferAreSkippedWhole) {
  // A cut line would run its tail "lod 0.75" as a command of its own.
  const std::string longLine = "cmessage " + std::string(10, 'x') + "lod 0.75";
  const std::string exact(15, 'e');  // exactly size - 1 characters: fits
  // The long line has 9 + 10 + 8 = 27 characters. It stands once before other lines and once at
  // the very end without a line end, so skipping has to stop at the end of the file as well.
  scratch.Write("long.cfg", longLine + "\n" + exact + "\nlod 0.5\n" + longLine);
  ASSERT_TRUE(runner.StartScript("long.cfg"));
  std::vector<std::string> lines;
  // Room for 15 characters and the closing zero.
  char buffer[16];
  system.Forget();
  while (runner.GetScriptLine(buffer, sizeof(buffer))) {
    lines.push_back(buffer);
    runner.PerformLine(buffer);
  }
  EXPECT_EQ((std::vector<std::string>{exact, "lod 0.5"}), lines);
  const std::string skipped = "Script line longer than 15 characters skipped!\n";
  // The order shows that each long line is reported when the reading reaches it. The 15 letters e
  // are an unknown command and print nothing.
  EXPECT_EQ(skipped + "Set LOD detail to 0.500000\n" + skipped, system.TextOfType(kMsgConsole));
  EXPECT_FLOAT_EQ(0.5f, world->options.EngineLodDetail);
}

TEST_F(CommandRunnerTest, ExecReplacesTheRunningScriptOnlyWhenTheNewOneOpens) {
  scratch.Write("a.cfg", "lod 0.1\nlod 0.2\n");
  scratch.Write("b.cfg", "lod 0.3\n");
  ASSERT_TRUE(runner.StartScript("a.cfg"));
  char buffer[256];
  ASSERT_TRUE(runner.GetScriptLine(buffer, sizeof(buffer)));
  EXPECT_STREQ("lod 0.1", buffer);

  EXPECT_FALSE(runner.StartScript("nope.cfg"));
  ASSERT_TRUE(runner.GetScriptLine(buffer, sizeof(buffer)));
  EXPECT_STREQ("lod 0.2", buffer);  // the first script stayed open

  // Both lines of a.cfg have been handed out, but its end has not been met yet. It therefore still
  // counts as running and is named as giving way.
  EXPECT_EQ("Script 'a.cfg' gives way to 'b.cfg': its other lines are not run.\n",
            Run("exec b.cfg"));
  // An exec that succeeds brings up the console; the direct calls of StartScript above did not.
  EXPECT_EQ((std::vector<std::string>{"Show"}), console.calls);
  ASSERT_TRUE(runner.GetScriptLine(buffer, sizeof(buffer)));
  EXPECT_STREQ("lod 0.3", buffer);
  EXPECT_FALSE(runner.GetScriptLine(buffer, sizeof(buffer)));
}

TEST_F(CommandRunnerTest, CoordSetTakesAnyLengthOfName) {
  camera.SetOrigin(nxVec3(9, 9, 9));
  bool result = true;
  // The name is searched for at its full 200 letters: the complaint is about the sector, not about
  // the form of the argument.
  EXPECT_EQ("Can't find this sector!\n",
            Run("coordset " + std::string(200, 'h') + ",1,2,3", &result));
  EXPECT_FALSE(result);
  EXPECT_EQ("Expected sector,x,y,z. Got something else!\n", Run("coordset hall,1,2,nan"));
  // 1e40 is beyond the largest float, about 3.4e38, and is refused like nan.
  EXPECT_EQ("Expected sector,x,y,z. Got something else!\n", Run("coordset hall,1,1e40,0"));
  // A refused coordset changes nothing, not even the coordinates that could be read.
  EXPECT_EQ(nxVec3(9, 9, 9), camera.GetOrigin());
  EXPECT_EQ(hall, camera.GetSector());
}

TEST_F(CommandRunnerTest, CommandHandlerIsOneObjectThatPerformsLines) {
  // The runner hands out the same object each time, and the test does not delete it.
  nxCommandHandler* const handler = runner.GetHandler();
  EXPECT_EQ(handler, runner.GetHandler());
  EXPECT_TRUE(handler->PerformLine("lod 0"));
  EXPECT_FLOAT_EQ(0.0f, world->options.EngineLodDetail);
  EXPECT_FALSE(handler->PerformLine("unknown"));
}

}  // namespace

namespace {

TEST(CommandRunnerActivate, NamesThePolygonThreeUnitsAhead) {
  nxFileSystem system;
  nxWorld world;
  world.Bind(&system);
  const nxBoxRoom room =
      MakeBoxRoom(world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), nullptr, nullptr, "hall");
  nxNameObject::AddName(room.walls[0], "west");
  nxCamera camera;
  camera.SetSector(room.sector);
  nxCommandRunner runner;
  // Without a driver or console activate still works; it needs the world and the camera.
  runner.Initialize(&world, &camera, nullptr, nullptr, &system);

  // The camera stands at the origin looking along +z, towards the wall at z = 4. Finding nothing
  // within three units is no error: the result is true and nothing is printed.
  EXPECT_TRUE(runner.PerformLine("activate"));  // the wall ahead is 4 units away
  EXPECT_EQ("", system.Text());
  // Facing west from x = -2, the wall at x = -4 is two units away and within reach.
  camera.SetOrigin(nxVec3(-2, 0, 0));
  runner.PerformLine("facewest");
  EXPECT_TRUE(runner.PerformLine("activate"));
  EXPECT_EQ("Activate polygon 'west' in set 'hall'\n", system.TextOfType(kMsgConsole));
}

TEST(CommandRunnerActivate, StartsTheTriggerOfTheSetAhead) {
  nxFileSystem system;
  nxWorld world;
  world.Bind(&system);
  const nxBoxRoom room =
      MakeBoxRoom(world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), nullptr, nullptr, "hall");
  nxCamera camera;
  camera.SetSector(room.sector);
  camera.SetOrigin(nxVec3(-2, 0, 0));
  nxCommandRunner commands;
  commands.Initialize(&world, &camera, nullptr, nullptr, &system);
  nxScriptRunner runner(&world, &camera);
  nxScript* const script = CreateScript(&runner, "knock", "prim: wait");
  ASSERT_NE(nullptr, script);
  // The trigger hangs on the sector, not on one of its walls, so hitting any polygon of the set is
  // enough to start the script.
  nxObjectTrigger::Obtain(room.sector)->Add(script, nullptr);

  commands.PerformLine("facewest");
  EXPECT_TRUE(commands.PerformLine("activate"));
  // Stops the test here if nothing was started, because the next line uses the first running
  // script without a check.
  ASSERT_EQ(1, runner.GetNumRunning());
  EXPECT_EQ(room.sector, runner.GetFirstRunning()->GetObject());
}

}  // namespace
