// The registration tool, run as a process on built plug-ins with NX_COM at a scratch registry.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "apps/apps_helpers.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

const char* const kPlugin = NX_BIN_DIR "/nxsoundnull.so";
const char* const kClass = "nubrix.sound.render.null";
const char* const kOtherPlugin = NX_BIN_DIR "/nxnetdrivernull.so";
const char* const kOtherClass = "nubrix.network.driver.null";
const std::string kFailing = NX_TEST_COMPONENTS "/enroll_failing.so";
const std::string kNoEntry = NX_TEST_COMPONENTS "/enroll_noentry.so";

class Enroller : public nxtest::ScratchTest {
 protected:
  void SetUp() override { Env.Set("NX_COM", Scratch.File("registry.cfg")); }

  // The library the registry file names for the class, "" when the class is not there.
  std::string Registered(const char* className) {
    nxConfigFile registry(Scratch.File("registry.cfg").c_str(), ';');
    const std::string value = registry.GetStr("registry.os2", className, "");
    return value.substr(0, value.rfind(':'));
  }

  nxRunResult Run(const std::vector<std::string>& arguments) {
    return RunProgram("enroller", arguments);
  }
};

TEST_F(Enroller, RegistersAndUnregistersAPlugin) {
  nxRunResult run = Run({kPlugin});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_EQ(std::string("Library \"") + kPlugin + "\" successfully registered\n", run.output);
  EXPECT_EQ(kPlugin, Registered(kClass));

  run = Run({"-u", kPlugin});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_EQ(std::string("Library \"") + kPlugin + "\" successfully deregistered\n", run.output);
  EXPECT_EQ("", Registered(kClass));
  EXPECT_TRUE(Scratch.Exists("registry.cfg"));
}

TEST_F(Enroller, OptionsApplyToEveryLibraryWhereverTheyStand) {
  ASSERT_EQ(0, Run({kPlugin, kOtherPlugin}).status);
  ASSERT_NE("", Registered(kClass));
  ASSERT_NE("", Registered(kOtherClass));
  // The last of -r and -u wins, and it is taken before any library.
  const nxRunResult run = Run({kPlugin, "-r", "-u", kOtherPlugin});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_EQ("", Registered(kClass));
  EXPECT_EQ("", Registered(kOtherClass));
}

TEST_F(Enroller, ABareFileNameIsTheOneInTheCurrentDirectory) {
  std::ifstream plugin(kPlugin, std::ios::binary);
  Scratch.Write("plugin.so", std::string(std::istreambuf_iterator<char>(plugin), {}));
  const nxRunResult run = Run({"plugin.so"});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_EQ("Library \"plugin.so\" successfully registered\n", run.output);
  EXPECT_EQ(Scratch.File("plugin.so"), Registered(kClass));
}

TEST_F(Enroller, FailingLibrariesAreReportedAndTheOthersStillDone) {
  struct Case {
    std::string library;
    std::string message;
  };
  const Case cases[] = {
      {"missing.so", "ERROR: Failed to load library \"missing.so\"\n"},
      {kNoEntry,
       "ERROR: Failed to find entry \"DllRegisterServer\" in library \"" + kNoEntry + "\"\n"},
      {kFailing, "ERROR: Library \"" + kFailing + "\" failed to register in COM class registry!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    const nxRunResult run = Run({c.library, kPlugin});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.message + "Library \"" + kPlugin + "\" successfully registered\n", run.output);
    EXPECT_EQ(kPlugin, Registered(kClass)) << "the library after the failing one is registered";
  }
  const nxRunResult run = Run({"-u", kFailing});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("ERROR: Library \"" + kFailing + "\" failed to register in COM class registry!\n",
            run.output);
}

TEST_F(Enroller, VerboseRunsCompleteEachStepOnItsLine) {
  nxRunResult run = Run({"-v", kPlugin});
  EXPECT_EQ(0, run.status);
  const std::string name = kPlugin;
  const std::regex expected(
      "Loading shared library " + name +
      " \\.\\.\\.OK, handle = [0-9A-F]{8}\n"
      "Looking for \"DllRegisterServer\" entry \\.\\.\\.OK, address = [0-9A-F]{8}\n"
      "Calling the \"DllRegisterServer\" entry \\.\\.\\.OK\n"
      "Unloading library \"" +
      name +
      "\"\\.\\.\\.OK\n"
      "Library \"" +
      name + "\" successfully registered\n");
  EXPECT_TRUE(std::regex_match(run.output, expected)) << run.output;

  run = Run({"--verb", "missing.so"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("Loading shared library missing.so ... FAILED\n", run.output);

  run = Run({"-v", kFailing});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.output.find("entry ... FAILED\n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("ERROR")) << run.output;
}

TEST_F(Enroller, HelpVersionAndBadOptionsTouchNoLibrary) {
  const std::string help = "Nubrix COM object registration utility v0.0.1\nUsage: ";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string begins;  // the output's beginning
  };
  const Case cases[] = {
      {{}, 1, help},
      {{"-v"}, 1, help},
      {{"-h", kPlugin}, 0, help},
      {{"--help"}, 0, help},
      {{"--vers", kPlugin}, 0, NX_BIN_DIR "/enroller version 0.0.1\n\n"},
      {{"-c", "x", kPlugin}, 1, ""},
      {{"--ver", kPlugin}, 1, ""},
  };
  for (const Case& c : cases) {
    const nxRunResult run = Run(c.arguments);
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(0u, run.output.rfind(c.begins, 0)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("successfully")) << run.output;
    EXPECT_EQ("", Registered(kClass));
  }
  // The help names the options.
  const nxRunResult run = Run({"-h"});
  EXPECT_NE(std::string::npos, run.output.find("  -u   --unregister  Unregister COM components"));
  EXPECT_NE(std::string::npos, run.output.find("       --version     Display program version\n"));
  // getopt_long says what it did not understand.
  EXPECT_NE(std::string::npos, Run({"--ver", kPlugin}).output.find("ambiguous"));
}

}  // namespace
