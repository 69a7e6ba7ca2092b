// strollview's command scripts and the files it is given, run headless in a scratch copy of its
// data: input that is no regular file or too large is refused by name before it is read, scripts
// that start one another end, every console command runs, and what a frame and a screenshot show.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "strollview/strollview_data.h"
#include "testkit/mounts.h"
#include "testkit/scratch.h"

namespace {

class StrollviewInput : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    scratch.Write("quit.exec", "quit\n");
    nxtest::RunHeadlessAndSilent(env, scratch);
  }

  // Runs the program in the scratch directory; its exit code, and what it printed in output.
  // With cpuSeconds, a run that takes more processor time than that is ended (and fails).
  int Run(const std::string& arguments, const int cpuSeconds = 0) {
    // Bounded: a run that waits for input it can never get must fail, not hang the suite. The
    // bound on the clock only stops such a wait, so it stands just below the suite's own limit
    // for a test: a long script on a busy machine takes many times its time on an idle one.
    const std::string limit =
        cpuSeconds > 0 ? "ulimit -t " + std::to_string(cpuSeconds) + "; " : std::string();
    const std::string command = limit + "timeout 290 '" NX_BIN_DIR "/strollview' " + arguments +
                                " > '" + scratch.File("output.txt") + "' 2>&1 < /dev/null";
    const int status = std::system(command.c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int RunScript(const std::string& script, const std::string& arguments = "") {
    scratch.Write("test.exec", script);
    return Run("-nofps -exec test.exec " + arguments);
  }

  bool Printed(const std::string& text) const { return output.find(text) != std::string::npos; }

  // A named pipe in the scratch directory, in the place of a file the program reads.
  void MakePipe(const std::string& name) {
    std::remove(scratch.File(name).c_str());
    ASSERT_EQ(0, mkfifo(scratch.File(name).c_str(), 0600)) << name;
  }

  // The data file again in the place of a pipe (writing to the pipe would wait for a reader).
  void Restore(const char* name) {
    std::remove(scratch.File(name).c_str());
    nxtest::CopyDataFiles(scratch, {name});
  }

  // A sparse file of the given size: no disk space, and every byte reads as zero.
  void MakeSparse(const std::string& name, int64_t size) {
    std::remove(scratch.File(name).c_str());
    scratch.Write(name, "");
    ASSERT_EQ(0, truncate(scratch.File(name).c_str(), off_t(size))) << name;
  }

  std::string output;
};

// A pipe would keep the program waiting for a writer that never comes, a device would be read
// without end: each is refused with its name and why, before it is opened.
TEST_F(StrollviewInput, InputThatIsNoRegularFileIsRefusedByName) {
  MakePipe("pipe.world");
  MakePipe("pipe.exec");
  const struct {
    const char* arguments;
    const char* message;
  } kCases[] = {
      {"-exec quit.exec /dev/zero", "World file '/dev/zero' is a device, not a regular file!"},
      {"-exec quit.exec pipe.world", "World file 'pipe.world' is a pipe, not a regular file!"},
      {"-exec quit.exec .", "World file '.' is a folder, not a file!"},
      {"-exec /dev/zero", "Script file '/dev/zero' is a device, not a regular file!"},
      {"-exec pipe.exec", "Script file 'pipe.exec' is a pipe, not a regular file!"},
      {"-exec .", "Script file '.' is a folder, not a file!"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(1, Run(c.arguments)) << c.arguments << "\n" << output;
    EXPECT_TRUE(Printed(c.message)) << c.arguments << "\n" << output;
  }

  // The library and the model the start world reads.
  MakePipe("standard.zip");
  EXPECT_EQ(1, Run("-exec quit.exec")) << output;
  EXPECT_TRUE(Printed("Library file 'standard.zip' is a pipe, not a regular file!")) << output;
  Restore("standard.zip");
  MakePipe("urn.obj");
  EXPECT_EQ(1, Run("-exec quit.exec")) << output;
  EXPECT_TRUE(Printed("Model file 'urn.obj' is a pipe, not a regular file!")) << output;
  Restore("urn.obj");

  // A script that the exec command starts, a model that loadsprite reads: refused, and the
  // script that asked goes on.
  MakePipe("pipe.obj");
  ASSERT_EQ(0, RunScript("exec pipe.exec\nexec /dev/zero\nloadsprite pipe.obj,ghost,urn.gif\n"
                         "cmessage still here\n"))
      << output;
  EXPECT_TRUE(Printed("Script file 'pipe.exec' is a pipe, not a regular file!")) << output;
  EXPECT_TRUE(Printed("Script file '/dev/zero' is a device, not a regular file!")) << output;
  EXPECT_TRUE(Printed("The input file 'pipe.obj' is a pipe, not a regular file!")) << output;
  EXPECT_TRUE(Printed("still here")) << output;

  // The lightmap cache of a plain world: not read and not written, and the world still shows.
  MakePipe("precalc.zip");
  ASSERT_EQ(0, RunScript("cmessage the world is lit\nquit\n")) << output;
  EXPECT_TRUE(Printed("Archive 'precalc.zip' is a pipe, not a regular file; not read")) << output;
  EXPECT_TRUE(Printed("the world is lit")) << output;
}

// A model of the start world that holds a word where a number belongs: the world loads, and the
// run says which model and line, for the world's things and for a sprite loaded from it alike.
TEST_F(StrollviewInput, AModelsWordThatIsNoNumberIsNamedWithTheModel) {
  std::string urn = scratch.Read("urn.obj");
  const size_t vertex = urn.find("\nv 4.4 0 0\n");
  ASSERT_NE(vertex, std::string::npos);
  urn.replace(vertex, 11, "\nv 4.4abc 0 0\n");
  scratch.Write("urn.obj", urn);
  ASSERT_EQ(0, RunScript("loadsprite urn.obj,ghost,urn.gif\ncmessage sprite read\nquit\n"))
      << output;
  const std::string warning =
      "WARNING: model 'urn.obj': Line 3: '4.4abc' is not a number; it was read as 0.";
  const size_t first = output.find(warning);
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_NE(output.find(warning, first + 1), std::string::npos) << output;
  EXPECT_TRUE(Printed("sprite read")) << output;
}

// Larger than a reader can hold: refused by its size before a byte of it is read. A world's
// limit is that of the reader it goes to, the same whatever the size: plain text is held whole,
// an archive is read up to what its offsets reach.
TEST_F(StrollviewInput, InputLargerThanTheReaderHoldsIsRefusedBySize) {
  const std::string plainLimit = " bytes long, more than the 1073741824 this reader can hold!";
  const std::string archiveLimit = " bytes long, more than the 4294967295 this reader can hold!";
  for (const int64_t size : {(int64_t(1) << 30) + 1, int64_t(3) << 30, int64_t(5) << 30}) {
    MakeSparse("big.world", size);
    EXPECT_EQ(1, Run("-exec quit.exec big.world")) << output;
    EXPECT_TRUE(Printed("World file 'big.world' is " + std::to_string(size) + plainLimit))
        << output;
  }
  // An archive's limit only for what is one.
  scratch.Write("big.zip", std::string("PK\3\4", 4));
  ASSERT_EQ(0, truncate(scratch.File("big.zip").c_str(), off_t(int64_t(5) << 30)));
  EXPECT_EQ(1, Run("-exec quit.exec big.zip")) << output;
  EXPECT_TRUE(Printed("World file 'big.zip' is 5368709120" + archiveLimit)) << output;
  MakeSparse("standard.zip", int64_t(1) << 32);
  EXPECT_EQ(1, Run("-exec quit.exec")) << output;
  EXPECT_TRUE(Printed("Library file 'standard.zip' is 4294967296" + archiveLimit)) << output;
  Restore("standard.zip");

  // A script, given on the command line or started by another, is held to the same limit.
  MakeSparse("big.exec", int64_t(5) << 30);
  EXPECT_EQ(1, Run("-exec big.exec")) << output;
  EXPECT_TRUE(Printed("Script file 'big.exec' is 5368709120" + plainLimit)) << output;
  ASSERT_EQ(0, RunScript("exec big.exec\ncmessage still here\n")) << output;
  EXPECT_TRUE(Printed("Script file 'big.exec' is 5368709120" + plainLimit)) << output;
  EXPECT_TRUE(Printed("still here")) << output;
}

// A world's archives that cannot be used, the world's own and the library beside it, are named
// with what is wrong with them, and the world is not loaded: a pipe or a device, bytes that are
// no archive, a copy cut short. None is passed over for a file of the same name elsewhere (the
// run's own standard.zip, which lacks the world's templates).
TEST_F(StrollviewInput, WorldArchivesThatCannotBeUsedAreNamedWithTheirReason) {
  ASSERT_EQ(0, mkdir(scratch.File("worlds").c_str(), 0700));
  const std::string world = nxtest::ReadFile(NX_SOURCE_DIR "/data/worlds/things.zip");
  const std::string library = nxtest::ReadFile(NX_SOURCE_DIR "/data/worlds/standard.zip");
  const std::string noise = [] {
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 100000; i++) bytes += char((state = state * 1103515245 + 12345) >> 24);
    return bytes;
  }();
  // What the bad file is made of: a pipe, a link to a device, these bytes, or these bytes and
  // 900 MB of zeros that take no disk space (a sparse file).
  enum class Make { kPipe, kZero, kBytes, kSparse };
  const struct {
    const char* what;
    const char* file;  // in worlds/, in the place of the good one
    Make make;
    std::string bytes;
    std::string message;
  } kCases[] = {
      {"library as a pipe", "standard.zip", Make::kPipe, "",
       "Library file 'worlds/standard.zip' is a pipe, not a regular file!"},
      {"library as a link to /dev/zero", "standard.zip", Make::kZero, "",
       "Library file 'worlds/standard.zip' is a device, not a regular file!"},
      {"library cut to half", "standard.zip", Make::kBytes, library.substr(0, library.size() / 2),
       "Library file 'worlds/standard.zip' is cut short at byte " +
           std::to_string(library.size() / 2) + ": its member at byte 264 would end at byte 341!"},
      {"library of random bytes", "standard.zip", Make::kBytes, noise,
       "'worlds/standard.zip' is not a valid ZIP archive!"},
      {"library with its directory cut off", "standard.zip", Make::kBytes,
       library.substr(0, library.size() - 30),
       "Library file 'worlds/standard.zip' is cut short or damaged: its directory at byte 427 "
       "has no end record!"},
      {"world cut to half", "things.zip", Make::kBytes, world.substr(0, world.size() / 2),
       "World file 'worlds/things.zip' is cut short at byte " + std::to_string(world.size() / 2)},
      {"world of random bytes", "things.zip", Make::kBytes, noise,
       "World file 'worlds/things.zip' is neither a ZIP archive nor a text (it holds binary "
       "data)!"},
      {"world of 900 MB of zeros", "things.zip", Make::kSparse, "",
       "World file 'worlds/things.zip' is neither a ZIP archive nor a text (it holds binary "
       "data)!"},
      {"library of a member header and 900 MB of zeros", "standard.zip", Make::kSparse,
       std::string("PK\3\4", 4),
       "Library file 'worlds/standard.zip' is damaged at byte 30: no member header there!"},
      {"world of a member header and zeros", "things.zip", Make::kBytes,
       std::string("PK\3\4", 4) + std::string(4000, '\0'),
       "World file 'worlds/things.zip' is damaged at byte 30: no member header there!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The last case's pipe goes before anything is written (a write would wait for a reader).
    for (const char* name : {"worlds/things.zip", "worlds/standard.zip"})
      std::remove(scratch.File(name).c_str());
    scratch.Write("worlds/things.zip", world);
    scratch.Write("worlds/standard.zip", library);
    const std::string bad = scratch.File(std::string("worlds/") + c.file);
    std::remove(bad.c_str());
    if (c.make == Make::kPipe) {
      ASSERT_EQ(0, mkfifo(bad.c_str(), 0600));
    } else if (c.make == Make::kZero) {
      ASSERT_EQ(0, symlink("/dev/zero", bad.c_str()));
    } else {
      scratch.Write(std::string("worlds/") + c.file, c.bytes);
    }
    if (c.make == Make::kSparse) {
      ASSERT_EQ(0, truncate(bad.c_str(), off_t(900) << 20));
    }
    EXPECT_EQ(1, Run("-exec quit.exec worlds/things.zip", 60)) << output;
    EXPECT_TRUE(Printed(c.message)) << output;
  }
  // The good pair loads.
  for (const char* name : {"worlds/things.zip", "worlds/standard.zip"})
    std::remove(scratch.File(name).c_str());
  scratch.Write("worlds/things.zip", world);
  scratch.Write("worlds/standard.zip", library);
  EXPECT_EQ(0, Run("-exec quit.exec worlds/things.zip", 60)) << output;
  EXPECT_TRUE(Printed("Loading library 'standard' from 'worlds/standard.zip'.")) << output;
}

// A world .zip of 900 MB that holds nothing (a sparse file: no disk space, every byte zero) is
// neither an archive nor a text: it is refused by its first bytes, never read whole (the
// program's largest size stays far below the file's), and the message says why.
TEST_F(StrollviewInput, ALargeWorldThatIsNoArchiveIsRefusedWithoutBeingRead) {
  const int64_t size = int64_t(900) << 20;
  MakeSparse("big.zip", size);
  EXPECT_EQ(1, Run("-exec quit.exec big.zip", 60)) << output;
  EXPECT_TRUE(
      Printed("World file 'big.zip' is neither a ZIP archive nor a text (it holds binary "
              "data)!"))
      << output;
  // The largest child of this test so far: the run's size.
  struct rusage children;
  ASSERT_EQ(0, getrusage(RUSAGE_CHILDREN, &children));
  EXPECT_LT(int64_t(children.ru_maxrss) * 1024, size / 3) << "the world was read into memory";
}

// The configuration and the registry are read before anything else: what is no regular file is
// refused by name, never waited on or read without end. A refused configuration leaves the
// defaults; without a registry there are no drivers to start, and the run ends with 1. Each run
// has a processor-time limit, so that one reading a device without end fails rather than fills
// the memory.
TEST_F(StrollviewInput, ConfigurationAndRegistryThatAreNoFilesAreRefusedByName) {
  const std::string limited = "-exec quit.exec";
  MakePipe("nubrx.cfg");
  EXPECT_EQ(0, Run(limited, 60)) << output;
  EXPECT_TRUE(Printed("Configuration file 'nubrx.cfg' is a pipe, not a regular file; not read"))
      << output;
  std::remove(scratch.File("nubrx.cfg").c_str());
  ASSERT_EQ(0, symlink("/dev/zero", scratch.File("nubrx.cfg").c_str()));
  EXPECT_EQ(0, Run(limited, 60)) << output;
  EXPECT_TRUE(Printed("Configuration file 'nubrx.cfg' is a device, not a regular file; not read"))
      << output;
  Restore("nubrx.cfg");

  MakePipe("registry.cfg");
  for (const std::string& registry : {scratch.File("registry.cfg"), std::string("/dev/zero")}) {
    env.Set("NX_COM", registry);
    EXPECT_EQ(1, Run(limited, 60)) << registry << "\n" << output;
    EXPECT_TRUE(Printed("Configuration file '" + registry + "' is a " +
                        (registry == "/dev/zero" ? "device" : "pipe") +
                        ", not a regular file; not read"))
        << output;
  }
}

// Run from a folder whose file system is full, the saves of a script fail, and each says why:
// the coordinates, the screenshot and the lightmaps' cache. The run goes on to its end.
TEST_F(StrollviewInput, SavesOntoAFullFileSystemSayWhy) {
  const std::string full = scratch.File("full");
  ASSERT_EQ(0, mkdir(full.c_str(), 0777));
  std::string why;
  const int code = nxtest::ExitCodeWithOwnMounts(
      full, 1 << 20,
      [&]() {
        for (const char* name : nxtest::kStrollviewFiles)
          scratch.Write("full/" + std::string(name), scratch.Read(name));
        scratch.Write("full/saves.exec", "coordsave\ncapture\nquit\n");
        if (!nxtest::FillUpTo(full, "filler", 0, why)) {
          scratch.Write("output.txt", "filling: " + why);
          return 3;
        }
        const std::string command = "cd '" + full +
                                    "' && timeout 290 '" NX_BIN_DIR
                                    "/strollview' -nofps -exec saves.exec > '" +
                                    scratch.File("output.txt") + "' 2>&1 < /dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      },
      why);
  ASSERT_NE(nxtest::kNoOwnMounts, code) << "a full file system needs mounts of its own: " << why;
  output = scratch.Read("output.txt");
  EXPECT_EQ(0, code) << output;
  for (const char* said : {"Could not write coordinate file 'coord': No space left on device!",
                           "Could not write PCX file 'nubrx00.pcx': No space left on device!",
                           "Cannot write 'precalc.zip': No space left on device", "Cleaning up..."})
    EXPECT_TRUE(Printed(said)) << said << "\n" << output;
}

// One script runs at a time: exec puts the new one in the place of the one that runs, and says
// that the rest of that one is not run.
TEST_F(StrollviewInput, ExecHandsTheRunToTheNewScriptAndSaysSo) {
  scratch.Write("sub.exec", "cmessage line in sub\n");
  ASSERT_EQ(0, RunScript("cmessage line before exec\nexec sub.exec\ncmessage line after exec\n"))
      << output;
  EXPECT_TRUE(Printed("line before exec")) << output;
  EXPECT_TRUE(Printed("Script 'test.exec' gives way to 'sub.exec': its other lines are not run."))
      << output;
  EXPECT_TRUE(Printed("line in sub")) << output;
  EXPECT_FALSE(Printed("line after exec")) << output;
  EXPECT_TRUE(Printed("The script has ended, and so does the run.")) << output;
}

// Scripts that start themselves or each other would never end: the chain is cut, and the
// headless run ends with the script that could not start the next.
TEST_F(StrollviewInput, ScriptsThatStartOneAnotherEndAtTheLimit) {
  const std::string refused =
      "not started: 16 scripts in a row have each started the next (does one start itself?)!";
  scratch.Write("self.exec", "exec self.exec\ncmessage self ends\n");
  ASSERT_EQ(0, Run("-nofps -exec self.exec")) << output;
  EXPECT_TRUE(Printed("Script 'self.exec' " + refused)) << output;
  EXPECT_TRUE(Printed("self ends")) << output;
  EXPECT_TRUE(Printed("The script has ended, and so does the run.")) << output;

  scratch.Write("ping.exec", "exec pong.exec\ncmessage ping ends\n");
  scratch.Write("pong.exec", "exec ping.exec\ncmessage pong ends\n");
  ASSERT_EQ(0, Run("-nofps -exec ping.exec")) << output;
  EXPECT_TRUE(Printed(refused)) << output;
  EXPECT_TRUE(Printed("pong ends")) << output;  // the sixteenth script is pong.exec

  // A chain that ends below the limit runs to its end.
  std::string chain;
  for (int i = 1; i < 16; i++)
    scratch.Write("chain" + std::to_string(i) + ".exec",
                  "exec chain" + std::to_string(i + 1) + ".exec\n");
  scratch.Write("chain16.exec", "cmessage end of the chain\n");
  ASSERT_EQ(0, Run("-nofps -exec chain1.exec")) << output;
  EXPECT_TRUE(Printed("end of the chain")) << output;
  EXPECT_FALSE(Printed(refused)) << output;
}

TEST_F(StrollviewInput, CaptureSaysWhenNoNameIsLeft) {
  for (int i = 0; i < 99; i++) {
    char name[16];
    std::snprintf(name, sizeof(name), "nubrx%02d.pcx", i);
    scratch.Write(name, "taken");
  }
  ASSERT_EQ(0, RunScript("capture\nquit\n")) << output;
  EXPECT_TRUE(
      Printed("Screenshot not taken: nubrx00.pcx to nubrx98.pcx all exist, no free name "
              "is left!"))
      << output;
  EXPECT_EQ("taken", scratch.Read("nubrx98.pcx"));
}

// Programs capturing side by side in one folder: each screenshot has a name of its own, and what
// every program reports is the file it wrote.
TEST_F(StrollviewInput, ProgramsCapturingInOneFolderNeverTakeTheSameName) {
  const int kPrograms = 6, kCaptures = 8;
  std::string script;
  for (int i = 0; i < kCaptures; i++) script += "capture\n";
  scratch.Write("shots.exec", script + "quit\n");
  std::string command;
  for (int p = 0; p < kPrograms; p++)
    command += "timeout 120 '" NX_BIN_DIR "/strollview' -nofps -exec shots.exec > out" +
               std::to_string(p) + ".txt 2>&1 < /dev/null &\n";
  command += "wait\n";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::vector<std::string> reported;
  for (int p = 0; p < kPrograms; p++) {
    std::istringstream lines(scratch.Read("out" + std::to_string(p) + ".txt"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Screenshot: ", 0) == 0) reported.push_back(line.substr(12));
  }
  ASSERT_EQ(size_t(kPrograms * kCaptures), reported.size());
  std::sort(reported.begin(), reported.end());
  const auto twice = std::adjacent_find(reported.begin(), reported.end());
  EXPECT_EQ("", twice == reported.end() ? std::string() : *twice) << "a name reported twice";
  int onDisk = 0;
  for (int i = 0; i < 99; i++) {
    char name[16];
    std::snprintf(name, sizeof(name), "nubrx%02d.pcx", i);
    if (!scratch.Exists(name)) continue;
    onDisk++;
    EXPECT_TRUE(std::binary_search(reported.begin(), reported.end(), name)) << name;
    const std::string image = scratch.Read(name);
    EXPECT_GT(image.size(), 128u) << name;
    EXPECT_EQ(10, image.empty() ? 0 : image[0]) << name;
  }
  EXPECT_EQ(kPrograms * kCaptures, onDisk);
}

// The bytes of a 32-bit screenshot's pixel: three planes of width bytes per row.
struct nxRgb {
  int red, green, blue;
};
nxRgb PixelAt(const std::string& pcx, int width, int x, int y) {
  // The planes are run-length coded: decode the rows up to y.
  std::vector<uint8_t> row;
  size_t at = 128;
  for (int r = 0; r <= y; r++) {
    row.clear();
    while (row.size() < size_t(3 * width) && at < pcx.size()) {
      const uint8_t b = uint8_t(pcx[at++]);
      if ((b & 0xC0) == 0xC0 && at < pcx.size())
        row.insert(row.end(), b & 0x3F, uint8_t(pcx[at++]));
      else row.push_back(b);
    }
  }
  if (row.size() < size_t(3 * width)) return {-1, -1, -1};
  return {row[size_t(x)], row[size_t(width + x)], row[size_t(2 * width + x)]};
}

// The logo stands whole in the top right corner: all 64 columns of its blue bar lie inside the
// frame, two pixels from its edge.
TEST_F(StrollviewInput, TheLogoIsDrawnWhole) {
  scratch.Write("logo.world",
                "WORLD 'logo' (\n"
                "  TEXTURES (TEXTURE 'stone4.gif' () TEXTURE 'nxlogo.gif' ())\n"
                "  START ('box',0.5,0,-1.5)\n"
                "  ROOM 'box' (DIM (6,3,6) TEXTURE ('stone4.gif'))\n"
                ")\n");
  ASSERT_EQ(0, RunScript("capture\nquit\n", "-depth 32 logo.world")) << output;
  const std::string pcx = scratch.Read("nubrx00.pcx");
  ASSERT_GT(pcx.size(), 128u + 3u * 640u);
  // The logo's first row is its light blue rim, the second its darker bar.
  int blue = 0, first = 640, last = -1;
  for (int x = 500; x < 640; x++) {
    const nxRgb p = PixelAt(pcx, 640, x, 3);
    if (p.blue > 120 && p.blue > p.red + 60) {
      blue++;
      if (x < first) first = x;
      last = x;
    }
  }
  EXPECT_EQ(64, blue) << "from " << first << " to " << last;
  EXPECT_EQ(640 - 64 - 2, first);
  EXPECT_EQ(640 - 2 - 1, last);
}

// The help text of the console, as the program prints it: each command it lists.
std::vector<std::string> ListedCommands(const std::string& output) {
  std::vector<std::string> names;
  std::istringstream lines(output);
  std::string line;
  bool inList = false;
  while (std::getline(lines, line)) {
    if (line.find("-*- General commands -*-") != std::string::npos ||
        line.find("-*- Additional commands -*-") != std::string::npos) {
      inList = true;
      continue;
    }
    if (!inList) continue;
    if (line.empty() || line[0] != ' ') {
      inList = false;
      continue;
    }
    std::istringstream words(line);
    std::string word;
    while (std::getline(words, word, ',')) {
      const size_t begin = word.find_first_not_of(' ');
      const size_t end = word.find_last_not_of(' ');
      if (begin != std::string::npos) names.push_back(word.substr(begin, end - begin + 1));
    }
  }
  return names;
}

// The end of a long output, where a run that stopped says why.
std::string Tail(const std::string& output) {
  return output.size() > 4000 ? output.substr(output.size() - 4000) : output;
}

// Every command that help lists, once without an argument and with arguments of every kind, in
// one run: it ends as its script ends (in the sanitizer build without a report).
TEST_F(StrollviewInput, EveryCommandThatHelpListsRunsWithAndWithoutArguments) {
  // Sound is mixed at the pace of the audio device written to a file, which the frames of a
  // long script would wait for: the silent renderer plays what they ask for at once.
  std::string config = scratch.Read("nubrx.cfg");
  const size_t at = config.find("nubrix.sound.render.sdl");
  ASSERT_NE(std::string::npos, at) << config;
  config.replace(at, std::strlen("nubrix.sound.render.sdl"), "nubrix.sound.render.null");
  scratch.Write("nubrx.cfg", config);
  ASSERT_EQ(0, RunScript("help\nquit\n", "-mode 160x120")) << output;
  const std::vector<std::string> commands = ListedCommands(output);
  ASSERT_GT(commands.size(), 80u) << output;
  for (const char* name : {"dump", "exec", "coordset", "capture", "bind", "addbot", "fov"})
    EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), name)) << name;

  std::string script;
  for (const std::string& command : commands) {
    if (command == "quit") continue;  // it ends the script
    // A number, and a text that is no number, no name, no yes or no, and more than one value.
    script += command + "\n" + command + " 1\n" + command + " -2147483649,x,1,2,3\n";
  }
  script += "cmessage every command ran\nquit\n";
  ASSERT_EQ(0, RunScript(script, "-mode 160x120")) << Tail(output);
  EXPECT_TRUE(Printed("every command ran")) << Tail(output);
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_FALSE(Printed(report)) << report;
}

// The dump command after a frame: the camera-space vertices of every set, or none for the sets
// the frame did not draw, whose arrays other sets took over.
TEST_F(StrollviewInput, DumpAfterAFrameWritesTheWorld) {
  ASSERT_EQ(0, RunScript("faceeast\n\ndump\nquit\n")) << output;
  const std::string debug = scratch.Read("debug.txt");
  EXPECT_NE(std::string::npos, debug.find("Dump sector 'hall'")) << debug.substr(0, 2000);
  EXPECT_NE(std::string::npos, debug.find("camera:(none)"));
  EXPECT_NE(std::string::npos, debug.find(")  camera:("));
}

}  // namespace
