// The platform layer on real files, folders, modules, signals and memory.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/inputfile.h"
#include "platform/platform.h"
#include "testkit/child.h"
#include "testkit/scratch.h"

namespace {

using platform::nxFileKind;

// Fixture for the tests that need real files: each reaches its own names through the inherited
// scratch member. The tests of time, signals, memory and plain module loading need no scratch
// files and use TEST instead.
class Platform : public nxtest::ScratchTest {};

TEST_F(Platform, StatusTellsWhatAPathNamesWithAndWithoutFollowingLinks) {
  scratch.Write("file", "12345");
  ASSERT_EQ(mkdir(scratch.File("folder").c_str(), 0777), 0);
  // A relative link target is resolved from the folder that holds the link, so this names the
  // scratch file whatever the current folder is.
  ASSERT_EQ(symlink("file", scratch.File("to-file").c_str()), 0);
  ASSERT_EQ(symlink("folder", scratch.File("to-folder").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", scratch.File("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(scratch.File("pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    // What StatusOf gives by default, following links, and what it gives with false as second
    // argument, looking at the name itself. A dangling link shows the difference best: kMissing
    // when followed, kLink when not.
    nxFileKind followed, itself;
  } cases[] = {
      {"file", nxFileKind::kFile, nxFileKind::kFile},
      {"folder", nxFileKind::kFolder, nxFileKind::kFolder},
      {"to-file", nxFileKind::kFile, nxFileKind::kLink},
      {"to-folder", nxFileKind::kFolder, nxFileKind::kLink},
      {"dangling", nxFileKind::kMissing, nxFileKind::kLink},
      {"pipe", nxFileKind::kOther, nxFileKind::kOther},
      {"missing", nxFileKind::kMissing, nxFileKind::kMissing},
  };
  for (const auto& c : cases) {
    const std::string path = scratch.File(c.name);
    EXPECT_EQ(platform::StatusOf(path.c_str()).kind, c.followed) << c.name;
    EXPECT_EQ(platform::StatusOf(path.c_str(), false).kind, c.itself) << c.name;
    // The pipe is the one row of kind kOther here, so it alone must also report a special kind;
    // files, folders, links and missing names report kNone.
    EXPECT_EQ(platform::StatusOf(path.c_str()).special, c.followed == nxFileKind::kOther
                                                            ? platform::nxSpecialKind::kPipe
                                                            : platform::nxSpecialKind::kNone)
        << c.name;
  }
  // Cleared first, so that the ENOENT below can only come from this call.
  errno = 0;
  EXPECT_EQ(platform::StatusOf(scratch.File("missing").c_str()).kind, nxFileKind::kMissing);
  EXPECT_EQ(errno, ENOENT);
  // The cast picks the overload for paths; a bare nullptr would fit the one for open files as
  // well.
  EXPECT_EQ(platform::StatusOf(static_cast<const char*>(nullptr)).kind, nxFileKind::kMissing);

  const platform::nxFileStatus file = platform::StatusOf(scratch.File("to-file").c_str());
  // Size and time are those of the target. The link itself would be 4 bytes long, the length of
  // its text "file", not 5.
  EXPECT_EQ(file.size, 5);
  struct stat info;
  ASSERT_EQ(stat(scratch.File("file").c_str(), &info), 0);
  EXPECT_EQ(file.modified, int64_t(info.st_mtime));
  EXPECT_TRUE(platform::IsFile(scratch.File("to-file").c_str()));
  EXPECT_TRUE(platform::IsFolder(scratch.File("to-folder").c_str()));
  EXPECT_FALSE(platform::IsFile(scratch.File("folder").c_str()));
}

// Input is refused by what the path names and by its size, without opening it: a pipe with no
// writer would block the open.
TEST_F(Platform, InputFileProblemNamesWhyAPathIsNoInput) {
  scratch.Write("file", "12345");
  ASSERT_EQ(symlink("file", scratch.File("to-file").c_str()), 0);
  ASSERT_EQ(mkdir(scratch.File("folder").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(scratch.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pipe", scratch.File("to-pipe").c_str()), 0);
  const struct {
    std::string path;
    // Largest size let through, itself included: the 5-byte file passes at 5 and is refused at 4.
    // With -1 no bound is set. The limit of 0 for /dev/null shows that a device is refused for its
    // kind, since its reported size of 0 would fit.
    int64_t limit;
    // Empty when there is nothing to object to. That is no proof that the file exists: a missing
    // one gives an empty text too.
    const char* problem;
  } cases[] = {
      {scratch.File("file"), -1, ""},
      {scratch.File("file"), 5, ""},
      {scratch.File("to-file"), 5, ""},
      {scratch.File("file"), 4, "is 5 bytes long, more than the 4 this reader can hold"},
      {scratch.File("missing"), 4, ""},  // the open that follows says why
      {scratch.File("folder"), -1, "is a folder, not a file"},
      {scratch.File("pipe"), -1, "is a pipe, not a regular file"},
      {scratch.File("to-pipe"), -1, "is a pipe, not a regular file"},
      {"/dev/zero", -1, "is a device, not a regular file"},
      {"/dev/null", 0, "is a device, not a regular file"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.problem, platform::InputFileProblem(c.path.c_str(), c.limit)) << c.path;
  EXPECT_EQ("", platform::InputFileProblem(nullptr));
}

// The same refusals on what is opened, and the open of a pipe never waits for its writer: the
// pipe's case runs in a child that would be killed, and the test fail, if it did.
TEST_F(Platform, OpenInputFileRefusesWhatItOpensWithoutWaiting) {
  scratch.Write("file", "12345");
  ASSERT_EQ(mkdir(scratch.File("folder").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(scratch.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", scratch.File("to-zero").c_str()), 0);
  const struct {
    std::string path;
    int64_t limit;
    const char* problem;
    // A missing file is told apart from a refused one here: its problem text stays empty and errno
    // carries the system's reason, while a refusal sets both.
    int error;  // errno when nothing is opened
  } cases[] = {
      {scratch.File("file"), 4, "is 5 bytes long, more than the 4 this reader can hold", EFBIG},
      {scratch.File("folder"), -1, "is a folder, not a file", EINVAL},
      {scratch.File("pipe"), -1, "is a pipe, not a regular file", EINVAL},
      {scratch.File("to-zero"), -1, "is a device, not a regular file", EINVAL},
      {scratch.File("missing"), -1, "", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // An expectation failing in the child would not count in the parent, so the child answers with
    // its exit code: 1 for a file opened after all, 2 for the wrong text, 3 for the wrong errno, 0
    // when all is as the row says.
    const int code = nxtest::ExitCodeOfChild([&c] {
      // Filled beforehand, so the missing file's row passes only if OpenInputFile empties the text
      // itself rather than leaving it alone.
      std::string problem = "left over";
      errno = 0;
      FILE* const file = platform::OpenInputFile(c.path.c_str(), c.limit, &problem);
      if (file) return 1;
      if (problem != c.problem) return 2;
      return errno == c.error ? 0 : 3;
    });
    EXPECT_EQ(0, code);
  }
  // The accepted case: the size equals the limit, the old text must be cleared on success too, and
  // the caller owns the stream and closes it.
  std::string problem = "left over";
  FILE* const file = platform::OpenInputFile(scratch.File("file").c_str(), 5, &problem);
  ASSERT_NE(nullptr, file);
  EXPECT_EQ("", problem);
  // Zeroed and longer than the file, so the 5 bytes read are followed by a terminator for the
  // string comparison. Asking for 8 and getting 5 also shows that the stream stands at the start
  // of the file.
  char text[8] = {};
  EXPECT_EQ(5u, std::fread(text, 1, sizeof(text), file));
  EXPECT_STREQ("12345", text);
  std::fclose(file);
}

TEST_F(Platform, StatusOfAnOpenFileOrFolder) {
  scratch.Write("file", std::string(70000, 'x'));
  FILE* const file = std::fopen(scratch.File("file").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const platform::nxFileStatus status = platform::StatusOf(file);
  EXPECT_EQ(status.kind, nxFileKind::kFile);
  EXPECT_EQ(status.size, 70000);
  std::fclose(file);
  // A folder opens like a file for reading; it must be told apart before anyone reads it.
  FILE* const folder = std::fopen(scratch.Path().c_str(), "rb");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(platform::StatusOf(folder).kind, nxFileKind::kFolder);
  std::fclose(folder);
  // The cast picks the overload for open files; a null stream counts as missing, as a null path
  // does.
  EXPECT_EQ(platform::StatusOf(static_cast<FILE*>(nullptr)).kind, nxFileKind::kMissing);
}

TEST_F(Platform, FoldersAreListedMadeAndFilesRemoved) {
  scratch.Write("b", "");
  scratch.Write(".hidden", "");
  ASSERT_TRUE(platform::MakeFolder(scratch.File("sub").c_str()));
  // True means that the folder is there afterwards, not that this call made it.
  EXPECT_TRUE(platform::MakeFolder(scratch.File("sub").c_str())) << "already there";
  errno = 0;
  // Only the last part of a path is made. The parent "none" does not exist, so the call fails with
  // ENOENT instead of creating both.
  EXPECT_FALSE(platform::MakeFolder(scratch.File("none/deeper").c_str()));
  EXPECT_EQ(errno, ENOENT);

  std::vector<std::string> names;
  ASSERT_TRUE(platform::ListFolder(scratch.Path().c_str(), &names));
  // The order of folder entries is up to the file system, so they are sorted before the
  // comparison. The list holds bare names, hidden ones included, but not "." and "..".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b", "sub"}));
  // Emptied so that the check after the two failing calls shows that neither added a name, for a
  // missing folder or for a plain file.
  names.clear();
  EXPECT_FALSE(platform::ListFolder(scratch.File("none").c_str(), &names));
  EXPECT_FALSE(platform::ListFolder(scratch.File("b").c_str(), &names));
  EXPECT_TRUE(names.empty());

  EXPECT_TRUE(platform::RemoveFile(scratch.File("b").c_str()));
  EXPECT_FALSE(scratch.Exists("b"));
  errno = 0;
  EXPECT_FALSE(platform::RemoveFile(scratch.File("b").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(platform::RemoveFile(scratch.File("sub").c_str())) << "a folder stays";
  EXPECT_TRUE(platform::IsFolder(scratch.File("sub").c_str()));
}

TEST_F(Platform, PathsOfTheCurrentFolderAndThroughLinks) {
  // This relies on the scratch folder being the current folder, as do the relative paths below.
  // RealPath is applied because the scratch path may itself lead through a link.
  EXPECT_EQ(platform::CurrentFolder(), platform::RealPath(scratch.Path().c_str()));
  ASSERT_TRUE(platform::MakeFolder(scratch.File("real").c_str()));
  scratch.Write("real/file", "");
  ASSERT_EQ(symlink("real", scratch.File("link").c_str()), 0);
  // Resolved step by step: link leads to real, ".." goes back up to the scratch folder, then real,
  // "." and file follow. The result is absolute and holds no link or dots.
  EXPECT_EQ(platform::RealPath("link/../real/./file"), platform::CurrentFolder() + "/real/file");
  // Failure is told by an empty string, for a missing file and for a null path alike.
  EXPECT_EQ(platform::RealPath("missing"), "");
  EXPECT_EQ(platform::RealPath(nullptr), "");
}

TEST_F(Platform, NewFilesAreExclusiveAndTakeOverPermissions) {
  const std::string name = scratch.File("new");
  FILE* const file = platform::CreateNewFile(name.c_str());
  ASSERT_NE(file, nullptr);
  errno = 0;
  // A second creation under the same name must fail even though the first stream is still open;
  // this is what keeps two writers from sharing a new file.
  EXPECT_EQ(platform::CreateNewFile(name.c_str()), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(platform::CreateNewFile(scratch.File("none/new").c_str()), nullptr);

  scratch.Write("model", "");
  ASSERT_EQ(chmod(scratch.File("model").c_str(), 0640), 0);
  EXPECT_TRUE(platform::CopyPermissions(scratch.File("model").c_str(), file));
  // A missing model counts as success and must leave the mode alone: the 0640 copied by the call
  // before is still expected further down.
  EXPECT_TRUE(platform::CopyPermissions(scratch.File("missing").c_str(), file))
      << "nothing to copy";
  ASSERT_EQ(std::fputs("data", file), 1);
  // Works on the open stream, so it has to come before fclose.
  EXPECT_TRUE(platform::SyncFile(file));
  std::fclose(file);
  struct stat info;
  ASSERT_EQ(stat(name.c_str(), &info), 0);
  // The mask drops the bits for the file type and leaves the permission bits to compare.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(scratch.Read("new"), "data");
  // Neither call gives a result that is checked; they only have to return.
  platform::SyncFolder(scratch.Path().c_str());
  platform::SyncFolder("");

  errno = 0;
  EXPECT_FALSE(platform::CanRead(scratch.File("missing").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(platform::CanRead(name.c_str()));
  EXPECT_TRUE(platform::CanWriteInto(scratch.Path().c_str()));
  EXPECT_FALSE(platform::CanWriteInto(scratch.File("none").c_str()));
}

TEST(PlatformModules, LoadFindAndFreeWithTheSystemsReasons) {
  const std::string good = std::string(NX_TEST_COMPONENTS) + "/comreg_good.so";
  void* const module = platform::LoadModule(good.c_str());
  ASSERT_NE(module, nullptr) << platform::ModuleError();
  void* const entry = platform::FindSymbol(module, "DllGetClassObject");
  ASSERT_NE(entry, nullptr);
  // Any address inside a loaded module leads back to its file; here the address of the entry just
  // found is used. It has to be asked before the module is freed, as the address means nothing
  // afterwards.
  const std::string path = platform::ModulePathOf(entry);
  EXPECT_EQ(path, platform::RealPath(good.c_str()));

  EXPECT_EQ(platform::FindSymbol(module, "NoSuchEntry"), nullptr);
  // The reason must survive being read: it is fetched again on the next line. The system's own
  // dlerror forgets its text once it has been read.
  ASSERT_NE(platform::ModuleError(), nullptr);
  EXPECT_NE(std::strstr(platform::ModuleError(), "NoSuchEntry"), nullptr)
      << platform::ModuleError();
  EXPECT_TRUE(platform::FreeModule(module));

  EXPECT_EQ(platform::LoadModule("/nowhere/missing.so"), nullptr);
  ASSERT_NE(platform::ModuleError(), nullptr);
  EXPECT_NE(std::strstr(platform::ModuleError(), "missing.so"), nullptr) << platform::ModuleError();
  // Null arguments are answered with the ordinary failure value of each function.
  EXPECT_EQ(platform::LoadModule(nullptr), nullptr);
  EXPECT_EQ(platform::FindSymbol(nullptr, "x"), nullptr);
  EXPECT_FALSE(platform::FreeModule(nullptr));
  EXPECT_EQ(platform::ModulePathOf(nullptr), "");
}

// A module file is looked at before the loader maps it: a whole shared object for this machine
// passes; one of another class, machine or kind, or cut short anywhere, is refused with why.
TEST_F(Platform, ModuleFileProblemTellsAWholeSharedObjectFromWhatIsNot) {
  const std::string good = std::string(NX_TEST_COMPONENTS) + "/comreg_good.so";
  EXPECT_EQ("", platform::ModuleFileProblem(good.c_str()));
  EXPECT_EQ("", platform::ModuleFileProblem(scratch.File("missing.so").c_str()))
      << "the loader says why a missing file cannot be had";
  std::string bytes;
  {
    FILE* const in = std::fopen(good.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char block[4096];
    // Reads until fread gives 0, which an error does as well as the end of the file; the size and
    // magic checks below guard against working on a partial copy.
    for (size_t got; (got = std::fread(block, 1, sizeof(block), in)) > 0;) bytes.append(block, got);
    std::fclose(in);
  }
  // The cases below cut at 64 and 2000 bytes and patch the header, so the module must be longer
  // than that for the cuts to shorten it.
  ASSERT_GT(bytes.size(), 4096u);
  // The literal is split because a hex escape takes in every hex digit that follows: written in
  // one piece, the E of ELF would become part of the escape.
  ASSERT_EQ(bytes.compare(0, 4,
                          "\x7f"
                          "ELF"),
            0);
  // Gives a copy of the module with the bytes at one offset overwritten and the length unchanged,
  // so each case differs from a good module in one header field only.
  const auto with = [&](size_t at, std::string value) {
    std::string changed = bytes;
    changed.replace(at, value.size(), value);
    return changed;
  };
  // Offsets 4 and 5 of an ELF header hold the class and byte order, 16 and 18 the two-byte type
  // and machine. Those two are stored low byte first, so 28 00 in hex reads as 40. Their strings
  // are built with an explicit length of 2, as the zero byte would otherwise end them early. A
  // 64-bit header is 64 bytes long, so the cut there leaves the header whole and the segment table
  // gone.
  const struct {
    const char* what;
    std::string bytes;
    std::string problem;  // its start
  } kCases[] = {
      {"empty", "", "is empty, not a shared object"},
      {"text", "not a library\n", "is not a shared object: it does not start with an ELF header"},
      {"magic alone", bytes.substr(0, 8), "is cut short at byte 8, inside its ELF header"},
      {"other class", with(4, std::string(1, '\x01')), "is a 32-bit shared object, not one for "},
      {"other byte order", with(5, std::string(1, '\x02')),
       "is a shared object of the other byte order"},
      {"a program", with(16, std::string("\x02\x00", 2)),
       "is not a shared object: its ELF type is 2 (a program)"},
      {"other machine", with(18, std::string("\x28\x00", 2)),
       "is a shared object for another machine (ELF machine 40, this one is "},
      {"header alone", bytes.substr(0, 64), "is cut short at byte 64: its table of segments ends"},
      {"cut after the table", bytes.substr(0, 2000), "is cut short at byte 2000: its "},
      {"last byte gone", bytes.substr(0, bytes.size() - 1), ""},  // section names: not loaded
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    scratch.Write("module.so", c.bytes);
    const std::string problem = platform::ModuleFileProblem(scratch.File("module.so").c_str());
    // Only the start is compared, since the rest of a message can depend on the machine and on how
    // the module was built.
    EXPECT_EQ(c.problem, problem.substr(0, c.problem.size())) << problem;
    // An empty expected start matches any message, so without this line the row with its last byte
    // gone would pass even if the file were refused.
    EXPECT_EQ(c.problem.empty(), problem.empty()) << problem;
  }
}

TEST(PlatformTime, SleepLastsAtLeastItsTimeOnTheSteadyClock) {
  const uint64_t before = platform::MonotonicMilliseconds();
  platform::Sleep(30);
  // Only a lower bound is checked: on a busy machine a sleep may last much longer.
  EXPECT_GE(platform::MonotonicMilliseconds() - before, 30u);
  // The bound is 1.6 billion seconds after 1970, in nanoseconds. A clock counting microseconds
  // would fall far below it. The cast makes the product 64 bits wide, as 1.6e18 does not fit into
  // 32.
  EXPECT_GT(platform::WallClockNanoseconds(), uint64_t(1600000000) * 1000000000u);
  EXPECT_EQ(platform::ProcessId(), int(getpid()));
}

bool ownHandlerRan = false;
void OwnHandler(int) { ownHandlerRan = true; }

TEST(PlatformInterrupts, CaughtWhileTheGuardLivesThenTheOldHandlingIsBack) {
  struct sigaction own = {}, before = {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  // An own handler is put in place before the guard, so that the end of the test can tell whether
  // the guard gave back exactly what it found. The former handling is kept in before and restored
  // on the last line for the tests that follow.
  ASSERT_EQ(sigaction(SIGTERM, &own, &before), 0);
  {
    const platform::nxInterruptGuard guard;
    EXPECT_FALSE(platform::nxInterruptGuard::Interrupted());
    EXPECT_EQ(0, platform::nxInterruptGuard::Signal());
    // raise returns only after the handler has run, so the result can be checked at once. Without
    // the guard, the default handling of SIGINT would end the test process.
    raise(SIGINT);
    EXPECT_TRUE(platform::nxInterruptGuard::Interrupted());
    raise(SIGTERM);
    EXPECT_FALSE(ownHandlerRan);
    // SIGTERM came second and was caught as well, as the own handler did not run, but it must not
    // replace the SIGINT recorded first.
    EXPECT_EQ(SIGINT, platform::nxInterruptGuard::Signal()) << "the first signal is kept";
  }
  {
    const platform::nxInterruptGuard again;
    // The record is read through the class, not through a guard object, so it outlives the first
    // guard and has to be reset when the next one starts.
    EXPECT_FALSE(platform::nxInterruptGuard::Interrupted()) << "each guard starts clear";
    raise(SIGTERM);
    EXPECT_EQ(SIGTERM, platform::nxInterruptGuard::Signal());
  }
  // Both guards are gone, so this must reach OwnHandler again; had the default handling been put
  // back instead, the signal would end the process.
  raise(SIGTERM);
  EXPECT_TRUE(ownHandlerRan);
  sigaction(SIGTERM, &before, nullptr);
}

TEST(PlatformMemory, PagesComeZeroedAndHintsLeaveTheContents) {
  for (const size_t bytes : {size_t(0), size_t(100), size_t(3) << 20}) {
    // Starts at a value that is neither 0 nor a plausible size, so a call that does not set it is
    // noticed.
    size_t mapped = 99;
    uint8_t* const data = static_cast<uint8_t*>(platform::AllocatePages(bytes, &mapped));
    ASSERT_NE(data, nullptr) << bytes;
    EXPECT_TRUE(std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; })) << bytes;
    // The sizes tried lie on both sides of this line. For 3 MiB the memory is a mapping of its
    // own, aligned to 2 MiB, with its length in mapped; for 0 and 100 bytes mapped is 0. Even a
    // request for 0 bytes must give a pointer that is not null.
    if (bytes >= (size_t(1) << 20)) {
      EXPECT_GE(mapped, bytes);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % (size_t(2) << 20), 0u);
    } else {
      EXPECT_EQ(mapped, 0u);
    }
    // The last byte must be writable. With 0 bytes there is none, and the index would wrap around.
    if (bytes) data[bytes - 1] = 1;
    // FreePages needs the mapped value of the allocation, not the size asked for: 0 marks memory
    // that has no mapping of its own.
    platform::FreePages(data, mapped);
  }

  // Odd sizes and an odd start: only the whole pages inside are advised.
  const size_t size = (size_t(9) << 20) + 123;
  std::vector<uint8_t> buffer(size);
  // The values repeat every 256 bytes and neighbours differ, so a page that was zeroed by the
  // advice would show.
  for (size_t i = 0; i < size; i++) buffer[i] = uint8_t(i * 7);
  // A value that no call here would set by itself; both functions must leave errno as they found
  // it, even when the advice is refused.
  errno = 1234;
  const bool populated = platform::PrefaultMemory(buffer.data() + 1, size - 1);
  EXPECT_FALSE(platform::PrefaultMemory(buffer.data(), 10)) << "too small to ask";
  platform::AdviseLargePages(buffer.data() + 3, size - 3);
  EXPECT_EQ(errno, 1234);
  for (size_t i = 0; i < size; i++)
    if (buffer[i] != uint8_t(i * 7)) FAIL() << "byte " << i << " changed";
  // A kernel from 5.14 on knows the advice: a refusal here would be the request's own fault.
  utsname system;
  int major = 0, minor = 0;
  // Release 5.14 passes by its minor number and 6.1 by its major one. On an older kernel, or if
  // the release cannot be read as two numbers, the result of the first call is left unchecked.
  if (uname(&system) == 0 && std::sscanf(system.release, "%d.%d", &major, &minor) == 2 &&
      (major > 5 || (major == 5 && minor >= 14))) {
    EXPECT_TRUE(populated) << system.release;
  }
}

// A mapping given back is handed out again to the next buffer of its size. Its old contents
// never show through where cleared memory is asked for, and it is no longer the first buffer's
// once that buffer is given back.
TEST(PlatformMemory, AGivenBackMappingIsReusedAndClearedWhenAsked) {
  const size_t bytes = size_t(7) << 20;  // a size no other test uses
  size_t firstSize = 0, secondSize = 0, reusedSize = 0;
  uint8_t* const first = static_cast<uint8_t*>(platform::AllocatePages(bytes, &firstSize));
  // With false as third argument the caller does without cleared memory and must not count on what
  // it holds.
  uint8_t* const second = static_cast<uint8_t*>(platform::AllocatePages(bytes, &secondSize, false));
  ASSERT_TRUE(first && second);
  // Both buffers are filled with different bytes: 0xAB must be gone when the first mapping comes
  // back, while 0xCD must stay in the second, which is still in use.
  std::memset(first, 0xAB, bytes);
  std::memset(second, 0xCD, bytes);
  platform::FreePages(first, firstSize);
  uint8_t* const reused = static_cast<uint8_t*>(platform::AllocatePages(bytes, &reusedSize));
  ASSERT_NE(reused, nullptr);
  // The same address and the same mapped size show that the mapping was kept and handed out again
  // rather than replaced by a new one.
  EXPECT_EQ(reused, first);
  EXPECT_EQ(reusedSize, firstSize);
  EXPECT_TRUE(std::all_of(reused, reused + bytes, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(second, second + bytes, [](uint8_t b) { return b == 0xCD; }));
  platform::FreePages(second, secondSize);
  platform::FreePages(reused, reusedSize);
  // Far more than is kept: every mapping is given back whole, kept or unmapped.
  std::vector<std::pair<void*, size_t>> many;
  for (int i = 0; i < 12; i++) {
    size_t size = 0;
    void* const data = platform::AllocatePages(bytes, &size, false);
    ASSERT_NE(data, nullptr);
    // Writing the full length would crash if any mapping handed out were shorter than asked for.
    std::memset(data, i, bytes);
    many.emplace_back(data, size);
  }
  // Each pointer goes back with the size reported for it; 12 buffers of 7 MiB make 84 MiB in all.
  for (const auto& [data, size] : many) platform::FreePages(data, size);
}

// The kernel of a child process refuses the advice as one older than 5.14 does (EINVAL, through
// a system call filter): the buffer is filled all the same, quietly.
TEST(PlatformMemory, PrefaultingDegradesQuietlyWhereTheKernelLacksIt) {
  // A system call filter cannot be taken off again, so it is set in a child and the test process
  // keeps its own calls unfiltered.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The jump counts are instructions to skip. A call other than madvise skips 3 and lands on the
    // last line, which allows it. For madvise the third argument, the advice, is loaded: 23 goes
    // on to the line that returns EINVAL, and any other advice skips 1 and is allowed. Adding or
    // removing a line means counting the jumps anew.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_madvise, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 23 /* MADV_POPULATE_WRITE */, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter = {sizeof(code) / sizeof(code[0]), code};
    // The first prctl has to come first: without it, a process lacking privileges may not set a
    // filter. Exit code 2 keeps a failed setup apart from a failed check.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
      _exit(2);
    const size_t size = size_t(4) << 20;
    std::vector<uint8_t> buffer(size, 0x5A);
    errno = 0;
    const bool first = platform::PrefaultMemory(buffer.data(), size);
    // Asked a second time, since a call after the first refusal must be just as quiet and give
    // false again.
    const bool second = platform::PrefaultMemory(buffer.data(), size);
    bool intact = errno == 0;
    for (size_t i = 0; i < size; i++) intact = intact && buffer[i] == 0x5A;
    // _exit leaves out the exit handlers and the flushing of buffers that the child inherited from
    // the test process.
    _exit(!first && !second && intact ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
  // Code 2 fails both expectations, and this one says why; code 1 fails only the next, meaning
  // that a result, errno or the buffer was not as expected.
  EXPECT_NE(WEXITSTATUS(status), 2) << "no system call filter could be set";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
