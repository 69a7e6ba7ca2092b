#include "util/atomicfile.h"

#include "testkit/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public nxtest::ScratchTest {
 protected:
  // The names in a directory (the scratch directory by default), sorted.
  std::vector<std::string> Entries(const std::string& dir = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.empty() ? scratch.Path() : dir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  mode_t Mode(const std::string& name) const {
    struct stat st;
    EXPECT_EQ(stat(scratch.File(name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  }
};

// Restores the process's umask when it goes.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old(umask(mask)) {}
  ~UmaskGuard() { umask(old); }

 private:
  mode_t old;
};

TEST_F(AtomicFileTest, TargetChangesOnlyAtCommitAndKeepsItsMode) {
  const std::string target = scratch.File("app.cfg");
  scratch.Write("app.cfg", "old text\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(stat(target.c_str(), &before), 0);

  nxAtomicFile out;
  ASSERT_TRUE(out.Open(target.c_str()));
  ASSERT_NE(out.Stream(), nullptr);
  EXPECT_NE(fcntl(fileno(out.Stream()), F_GETFD) & FD_CLOEXEC, 0);
  ASSERT_TRUE(out.Write("new ", 4));
  ASSERT_GT(std::fprintf(out.Stream(), "text %d\n", 2), 0);
  EXPECT_EQ(out.Tell(), 11);

  // Until the commit the old file stands unchanged, the temporary beside it.
  EXPECT_EQ(scratch.Read("app.cfg"), "old text\n");
  const std::vector<std::string> during = Entries();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(std::count(during.begin(), during.end(), "app.cfg"), 1);

  ASSERT_TRUE(out.Commit());
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(out.Error(), 0);
  EXPECT_EQ(scratch.Read("app.cfg"), "new text 2\n");
  EXPECT_EQ(Mode("app.cfg"), 0640u);
  struct stat after;
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino,
            before.st_ino);  // a new file took the name: readers never saw it half-written
  EXPECT_EQ(Entries(), std::vector<std::string>{"app.cfg"});
}

TEST_F(AtomicFileTest, NewFileModeFollowsTheUmask) {
  const struct {
    mode_t mask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}};
  for (const auto& c : cases) {
    const std::string name = "new" + std::to_string(c.mask);
    {
      UmaskGuard guard(c.mask);
      ASSERT_TRUE(nxAtomicFile::Replace(scratch.File(name).c_str(), "x", 1));
    }
    EXPECT_EQ(Mode(name), c.mode) << "umask " << std::oct << c.mask;
    EXPECT_EQ(scratch.Read(name), "x");
  }
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = scratch.File("big.dat");
  scratch.Write("big.dat", "old");

  // The file system refuses the data part way through, as a full disk would.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool committed;
  int error;
  {
    nxAtomicFile out;
    const std::string data(50000, 'n');
    const bool opened = out.Open(target.c_str());
    // The refusal may come at the write or only at the commit, which flushes what was buffered.
    const bool written = out.Write(data.data(), data.size());
    committed = out.Commit() && written;
    error = out.Error();
    EXPECT_TRUE(opened);
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_FALSE(committed);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(scratch.Read("big.dat"), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"big.dat"});
}

TEST_F(AtomicFileTest, EveryOtherFailureLeavesNoTrace) {
  scratch.Write("old.txt", "old");
  ASSERT_EQ(mkdir(scratch.File("dir").c_str(), 0755), 0);
  scratch.Write("dir/inside", "keeps the directory non-empty");

  // Abandoned, explicitly or by the destructor.
  {
    nxAtomicFile out;
    ASSERT_TRUE(out.Open(scratch.File("old.txt").c_str()));
    ASSERT_TRUE(out.Write("new", 3));
    out.Abandon();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.Commit());
    ASSERT_TRUE(out.Open(scratch.File("old.txt").c_str()));
    ASSERT_TRUE(out.Write("new", 3));
  }
  EXPECT_EQ(scratch.Read("old.txt"), "old");

  // The target is a directory: refused before any temporary is made.
  {
    nxAtomicFile out;
    EXPECT_FALSE(out.Open(scratch.File("dir").c_str()));
    EXPECT_FALSE(out.Write("new", 3));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.Error(), EISDIR);
  }
  EXPECT_EQ(Entries(scratch.File("dir")), std::vector<std::string>{"inside"});

  // No temporary can be made.
  {
    nxAtomicFile out;
    EXPECT_FALSE(out.Open(scratch.File("missing/file").c_str()));
    EXPECT_EQ(out.Error(), ENOENT);
    EXPECT_FALSE(out.Write("x", 1));
    EXPECT_FALSE(out.Commit());
    EXPECT_FALSE(out.Open(nullptr));
    EXPECT_FALSE(out.Open(""));
  }
  EXPECT_FALSE(nxAtomicFile::Replace(scratch.File("missing/file").c_str(), "x", 1));
  EXPECT_EQ(errno, ENOENT);  // kept for the caller's message

  EXPECT_EQ(Entries(), (std::vector<std::string>{"dir", "old.txt"}));
}

TEST_F(AtomicFileTest, SymbolicLinkKeepsPointingAtTheReplacedFile) {
  ASSERT_EQ(mkdir(scratch.File("real").c_str(), 0755), 0);
  scratch.Write("real/settings.cfg", "old");
  ASSERT_EQ(chmod(scratch.File("real/settings.cfg").c_str(), 0600), 0);
  ASSERT_EQ(symlink("real/settings.cfg", scratch.File("link.cfg").c_str()), 0);

  ASSERT_TRUE(nxAtomicFile::Replace(scratch.File("link.cfg").c_str(), "new", 3));
  EXPECT_TRUE(fs::is_symlink(scratch.File("link.cfg")));
  EXPECT_EQ(scratch.Read("real/settings.cfg"), "new");
  EXPECT_EQ(Mode("real/settings.cfg"), 0600u);
  EXPECT_EQ(Entries(scratch.File("real")), std::vector<std::string>{"settings.cfg"});
}

TEST_F(AtomicFileTest, TargetThatIsNoRegularFileIsNeverReplaced) {
  // Renamed over, a pipe would become a plain file and its reader would get nothing.
  ASSERT_EQ(mkfifo(scratch.File("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pipe", scratch.File("to-pipe").c_str()), 0);
  ASSERT_EQ(mkdir(scratch.File("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("folder", scratch.File("to-folder").c_str()), 0);
  const std::vector<std::string> before = Entries();
  const struct {
    const char* name;
    int error;
    const char* reason;
  } cases[] = {
      {"pipe", ENOTSUP, "it is a named pipe, not a regular file"},
      {"to-pipe", ENOTSUP, "a named pipe, not a regular file"},
      {"folder", EISDIR, "it is a folder, not a regular file"},
      {"to-folder", EISDIR, "a folder, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = scratch.File(c.name);
    nxAtomicFile out;
    EXPECT_FALSE(out.Open(target.c_str()));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Error(), c.error);
    EXPECT_EQ(errno, c.error);
    EXPECT_NE(out.Reason().find(c.reason), std::string::npos) << out.Reason();
    EXPECT_EQ(out.Target(), target);
    EXPECT_FALSE(out.Write("x", 1));
    EXPECT_FALSE(out.Commit());
    EXPECT_FALSE(nxAtomicFile::Replace(target.c_str(), "x", 1));
    EXPECT_EQ(errno, c.error);
  }
  // A link names what it leads to.
  nxAtomicFile link;
  ASSERT_FALSE(link.Open(scratch.File("to-pipe").c_str()));
  EXPECT_EQ(link.Reason(), "it links to '" + fs::canonical(scratch.File("pipe")).string() +
                               "', a named pipe, not a regular file");

  // A pipe that takes the name while the data is being written is not replaced either.
  {
    nxAtomicFile out;
    ASSERT_TRUE(out.Open(scratch.File("late").c_str()));
    ASSERT_TRUE(out.Write("data", 4));
    ASSERT_EQ(mkfifo(scratch.File("late").c_str(), 0600), 0);
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.Error(), ENOTSUP);
    EXPECT_EQ(out.Reason(), "it is a named pipe, not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(scratch.File("late")));
  ASSERT_EQ(unlink(scratch.File("late").c_str()), 0);

  // Nothing was made, nothing replaced: the pipe is still a pipe, the links still links.
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(scratch.File("pipe"))));
  EXPECT_TRUE(fs::is_symlink(scratch.File("to-pipe")));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(scratch.File("folder"))));
  EXPECT_TRUE(fs::is_symlink(scratch.File("to-folder")));
  EXPECT_TRUE(Entries(scratch.File("folder")).empty());

  // A plain file is still replaced through a link, and the reason of a failure is the system's.
  nxAtomicFile missing;
  EXPECT_EQ(missing.Reason(), "");
  EXPECT_FALSE(missing.Open(scratch.File("none/file").c_str()));
  EXPECT_EQ(missing.Reason(), strerror(ENOENT));
}

TEST_F(AtomicFileTest, RelativeTargetAndLongName) {
  // A relative name is taken in the working directory (the scratch directory); a name near the
  // file system's limit still gets a temporary.
  const std::string name(250, 'n');
  ASSERT_TRUE(nxAtomicFile::Replace(name.c_str(), "long", 4));
  ASSERT_TRUE(nxAtomicFile::Replace("short", "", 0));
  EXPECT_EQ(scratch.Read(name), "long");
  EXPECT_EQ(scratch.Read("short"), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{name, "short"}));
}

}  // namespace
