// The registration tool, run as a process on built plug-ins with NX_COM at a scratch registry.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "apps/apps_helpers.h"
#include "testkit/mounts.h"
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
  void SetUp() override { env.Set("NX_COM", scratch.File("registry.cfg")); }

  // The library the registry file names for the class, "" when the class is not there.
  std::string Registered(const char* className) {
    nxConfigFile registry(scratch.File("registry.cfg").c_str(), ';');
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
  EXPECT_TRUE(scratch.Exists("registry.cfg"));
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
  scratch.Write("plugin.so", std::string(std::istreambuf_iterator<char>(plugin), {}));
  const nxRunResult run = Run({"plugin.so"});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_EQ("Library \"plugin.so\" successfully registered\n", run.output);
  EXPECT_EQ(scratch.File("plugin.so"), Registered(kClass));
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The full path a library registers itself under.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : path;
}

TEST_F(Enroller, FailingLibrariesAreReportedAndTheOthersStillDone) {
  struct Case {
    std::string library;
    std::string message;
  };
  const Case cases[] = {
      {"missing.so",
       "ERROR: Failed to load library \"missing.so\": ./missing.so: cannot open shared object "
       "file: No such file or directory\n"},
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
  // A failing unregistration entry: the library must be registered for it to be called.
  scratch.Write("registry.cfg", "[registry.os2]\nenroll.failing = " + RealPath(kFailing) +
                                    ":0c3d74d2-dd8a-44b8-a5fd-0100bb779d1e\n");
  const nxRunResult run = Run({"-u", kFailing});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("ERROR: Library \"" + kFailing + "\" failed to register in COM class registry!\n",
            run.output);
}

// The bad cases a user meets: each ends with 1 and its reason, and the registry file, a good
// one with a class in it or one that is no registry at all, stays byte for byte as it was, with
// no file left beside it.
// A library that is no regular file, larger than a plug-in can be, or cut short (as a copy on a
// full disk is: the loader would map its segments past the file's end and crash) is refused by
// name before the loader opens it (a pipe would never be opened, a device never end), and the
// libraries after it are still done.
TEST_F(Enroller, LibrariesThatAreNoFilesAreRefusedBeforeTheyAreLoaded) {
  ASSERT_EQ(0, mkfifo(scratch.File("fifo.so").c_str(), 0600));
  ASSERT_EQ(0, symlink("/dev/zero", scratch.File("zero.so").c_str()));
  scratch.Write("big.so", "");
  ASSERT_EQ(0, truncate(scratch.File("big.so").c_str(), off_t(5) << 30));
  scratch.Write("cut.so", FileBytes(kPlugin).substr(0, 20000));
  // Bounded: a run that waits on the pipe is killed and fails.
  const nxRunResult run = Run({"fifo.so", "zero.so", scratch.File("big.so"), "cut.so", kPlugin});
  EXPECT_EQ(1, run.status) << run.output;
  const std::string big = scratch.File("big.so");
  const std::string failed = "ERROR: Failed to load library ";
  const std::string refused =
      failed + "\"fifo.so\": ./fifo.so is a pipe, not a regular file\n" + failed +
      "\"zero.so\": ./zero.so is a device, not a regular file\n" + failed + "\"" + big +
      "\": " + big + " is 5368709120 bytes long, more than the 1073741824 this reader can hold\n" +
      failed + "\"cut.so\": ./cut.so is cut short at byte 20000: its loadable segment at byte ";
  EXPECT_EQ(refused, run.output.substr(0, refused.size()));
  const std::string done = std::string("Library \"") + kPlugin + "\" successfully registered\n";
  ASSERT_GT(run.output.size(), done.size());
  EXPECT_EQ(done, run.output.substr(run.output.size() - done.size())) << run.output;
  EXPECT_EQ(kPlugin, Registered(kClass));
}

TEST_F(Enroller, BadCasesEndWithOneAReasonAndTheRegistryAsItWas) {
  ASSERT_EQ(0, Run({kOtherPlugin}).status);
  const std::string good = scratch.Read("registry.cfg");
  ASSERT_NE(std::string::npos, good.find(kOtherClass));
  const std::string binary = FileBytes(kPlugin);
  ASSERT_GT(binary.size(), 1000u);
  scratch.Write("notes.txt", "Some notes that are no library." + std::string(100, '.') + "\n");

  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::string registry;  // the registry file's bytes before the run
    std::string reason;
  };
  const Case cases[] = {
      {"an option the tool does not have", {"-c", "x", kPlugin}, good, "invalid option -- 'c'"},
      {"no such library",
       {"missing.so"},
       good,
       "\"missing.so\": ./missing.so: cannot open shared object file: No such file or directory"},
      {"no library at all",
       {"notes.txt"},
       good,
       "./notes.txt is not a shared object: it does not start with an ELF header"},
      {"entries that fail", {kFailing}, good, "failed to register in COM class registry"},
      {"unregistering what was never registered",
       {"-u", kPlugin},
       good,
       std::string("ERROR: Library \"") + kPlugin + "\" is not registered in \"" +
           scratch.File("registry.cfg") + "\"\n"},
      {"a binary file as registry",
       {kPlugin},
       binary,
       "ERROR: \"" + scratch.File("registry.cfg") +
           "\" is not a registry file (it holds binary data); it is left as it is\n"},
      {"a text as registry",
       {"-u", kPlugin},
       "Dear user,\nthis is a letter.\n",
       "is not a registry file (line 1 is neither a section, a key nor a comment)"},
      // Another program's settings read as a configuration, but rewriting them would reformat
      // every key and add a section they never had.
      {"a program's settings as registry",
       {kPlugin},
       FileBytes(NX_SOURCE_DIR "/data/Roomsmith.cfg"),
       "ERROR: \"" + scratch.File("registry.cfg") +
           "\" is not a registry file (it has sections, but not [registry.os2]); it is left as it "
           "is\n"},
      {"a file of another section alone", {"-u", kPlugin}, "[Other]\n", "[registry.os2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.Write("registry.cfg", c.registry);
    const nxRunResult run = Run(c.arguments);
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.reason)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("successfully")) << run.output;
    EXPECT_TRUE(scratch.Read("registry.cfg") == c.registry) << "the registry file was changed";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
      names.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"notes.txt", "registry.cfg"}), names);
  }

  // A registry in a folder that is not there: the folder is named, and nothing is made.
  env.Set("NX_COM", scratch.File("nowhere/registry.cfg"));
  const nxRunResult run = Run({kPlugin});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("ERROR: Cannot write the registry file \"" + scratch.File("nowhere/registry.cfg") +
                "\": folder \"" + scratch.File("nowhere") + "\": No such file or directory\n",
            run.output);
  EXPECT_FALSE(scratch.Exists("nowhere"));

  // A name that names no file: a device, a pipe (which would never end), a folder. None is
  // read, and nothing is made beside them.
  ASSERT_EQ(0, mkfifo(scratch.File("registry.pipe").c_str(), 0600));
  ASSERT_EQ(0, mkdir(scratch.File("registry.d").c_str(), 0700));
  const struct {
    std::string path, what;
  } others[] = {{"/dev/null", "a device, not a regular file"},
                {scratch.File("registry.pipe"), "a pipe, not a regular file"},
                {scratch.File("registry.d"), "a folder, not a file"}};
  for (const auto& other : others) {
    SCOPED_TRACE(other.path);
    env.Set("NX_COM", other.path);
    const nxRunResult refused = Run({kPlugin});
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("ERROR: \"" + other.path + "\" is not a registry file (it is " + other.what +
                  "); it is left as it is\n",
              refused.output);
  }
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"notes.txt", "registry.cfg", "registry.d", "registry.pipe"}),
            names);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.File("registry.d")));
}

// A registry on a file system that is full: the registration fails with the system's reason,
// and the registry file stays as it was.
TEST_F(Enroller, ARegistryThatCannotBeWrittenSaysWhyAndStaysAsItWas) {
  const std::string full = scratch.File("full");
  ASSERT_EQ(0, mkdir(full.c_str(), 0777));
  const std::string registry = full + "/registry.cfg";
  env.Set("NX_COM", registry);
  std::string why;
  const int code = nxtest::ExitCodeWithOwnMounts(
      full, 256 << 10,
      [&]() {
        if (Run({kPlugin}).status != 0) return 2;
        const std::string before = scratch.Read(registry);
        if (!nxtest::FillUpTo(full, "filler", 0, why)) return 3;
        const nxRunResult run = Run({kOtherPlugin});
        scratch.Write("output.txt", run.output);
        if (scratch.Read(registry) != before) return 4;
        return run.status;
      },
      why);
  ASSERT_NE(nxtest::kNoOwnMounts, code) << "a full file system needs mounts of its own: " << why;
  const std::string output = scratch.Read("output.txt");
  EXPECT_EQ(1, code) << output;
  EXPECT_NE(std::string::npos, output.find("Cannot write the registry file '" + registry +
                                           "': No space left on device\n"))
      << output;
}

// A file without sections, and one with the registry's section among others, take the keys;
// what they held is kept.
TEST_F(Enroller, AFileWithoutSectionsIsANewRegistry) {
  for (const std::string before :
       {"", "; the plug-ins of this machine\n\n", "[Other]\nKEY = 1\n[registry.os2]\n"}) {
    SCOPED_TRACE(before);
    scratch.Write("registry.cfg", before);
    const nxRunResult run = Run({kPlugin});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(kPlugin, Registered(kClass));
    const std::string after = scratch.Read("registry.cfg");
    if (!before.empty()) {
      EXPECT_EQ(0u, after.find(before.substr(0, before.find('\n') + 1))) << after;
    }
    if (before.find("KEY") != std::string::npos) {
      EXPECT_NE(std::string::npos, after.find("[Other]\nKEY = 1\n")) << after;
    }
  }
}

TEST_F(Enroller, VerboseRunsCompleteEachStepOnItsLine) {
  nxRunResult run = Run({"-v", kPlugin});
  EXPECT_EQ(0, run.status);
  const std::string name = kPlugin;
  // Handles and addresses are shown whole: 16 digits for a 64-bit pointer.
  const std::string digits = "[0-9A-F]{" + std::to_string(2 * sizeof(void*)) + "}";
  const std::regex expected("Loading shared library " + name + " \\.\\.\\.OK, handle = " + digits +
                            "\n"
                            "Looking for \"DllRegisterServer\" entry \\.\\.\\.OK, address = " +
                            digits +
                            "\n"
                            "Calling the \"DllRegisterServer\" entry \\.\\.\\.OK\n"
                            "Unloading library \"" +
                            name +
                            "\"\\.\\.\\.OK\n"
                            "Library \"" +
                            name + "\" successfully registered\n");
  EXPECT_TRUE(std::regex_match(run.output, expected)) << run.output;
  // The addresses are not cut: a library's entry lies above 4 GB in a 64-bit process.
  const size_t at = run.output.find("address = ");
  ASSERT_NE(std::string::npos, at);
  EXPECT_GT(std::strtoull(run.output.c_str() + at + 10, nullptr, 16), 0xFFFFFFFFull);

  run = Run({"-v", "-u", kPlugin});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos,
            run.output.find("Looking for the library in \"" + scratch.File("registry.cfg") +
                            "\" ...OK\nCalling the \"DllUnregisterServer\" entry ...OK\n"))
      << run.output;
  run = Run({"-v", "-u", kPlugin});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.output.find("\" ... FAILED: not registered\n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("Calling")) << run.output;

  run = Run({"--verb", "missing.so"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "Loading shared library missing.so ... FAILED: ./missing.so: cannot open shared object "
      "file: No such file or directory\n",
      run.output);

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
  // The help names the options, and only those there are.
  const nxRunResult run = Run({"-h"});
  EXPECT_NE(std::string::npos, run.output.find("NX_COM")) << run.output;
  // Not in the program's own path, which may hold "-c" anywhere (a folder called fresh-ci).
  EXPECT_EQ(std::string::npos, run.output.find(" -c")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("-c switch")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("  -u   --unregister  Unregister COM components"));
  EXPECT_NE(std::string::npos, run.output.find("       --version     Display program version\n"));
  // getopt_long says what it did not understand.
  EXPECT_NE(std::string::npos, Run({"--ver", kPlugin}).output.find("ambiguous"));
}

}  // namespace
