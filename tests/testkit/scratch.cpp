/*
 * Isolates tests from their surroundings: a ScratchDir moves the process into a new directory and
 * later moves back and deletes it, an EnvGuard puts changed variables back, and ExitCodeOfChild
 * runs code in a fork under a time limit. A global test environment wraps the whole run in one
 * ScratchDir, so one made by a test nests inside it and must go first. The working directory and
 * the variables belong to the whole process.
 */
#include "testkit/scratch.h"
#include "testkit/child.h"

#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace nxtest {

std::string TempRoot() {
  const char* const tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

static std::string CurrentDir() {
  char buffer[4096];
  return getcwd(buffer, sizeof(buffer)) ? buffer : ".";
}

ScratchDir::ScratchDir(const char* tag) : oldDir(CurrentDir()), owner(getpid()) {
  std::string pattern = TempRoot() + "/" + tag + ".XXXXXX";
  // mkdtemp replaces the X's in place, so from here on pattern holds the real name.
  if (!mkdtemp(&pattern[0]) || chdir(pattern.c_str()) != 0) {
    // Nothing a test does afterwards would mean anything.
    std::fprintf(stderr, "cannot make the scratch directory %s\n", pattern.c_str());
    std::abort();
  }
  path = pattern;
}

ScratchDir::~ScratchDir() {
  if (getpid() != owner) return;
  if (chdir(oldDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << oldDir;
  if (!RemoveTree(path)) ADD_FAILURE() << "cannot remove " << path;
}

bool ScratchDir::Exists(const std::string& name) const {
  struct stat st;
  return stat((name[0] == '/' ? name : File(name)).c_str(), &st) == 0;
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(name[0] == '/' ? name : File(name), std::ios::binary);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(name[0] == '/' ? name : File(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

EnvGuard::~EnvGuard() {
  // Latest first, so a variable saved twice ends with its first value.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->wasSet) setenv(it->name.c_str(), it->value.c_str(), 1);
    else unsetenv(it->name.c_str());
  }
}

// Only the first value is kept: after two Set calls on one name, the value from before both comes
// back.
void EnvGuard::Save(const char* name) {
  for (const Saved& s : saved)
    if (s.name == name) return;
  const char* const old = std::getenv(name);
  saved.push_back({name, old != nullptr, old ? old : ""});
}

void EnvGuard::Set(const char* name, const std::string& value) {
  Save(name);
  setenv(name, value.c_str(), 1);
}

void EnvGuard::Unset(const char* name) {
  Save(name);
  unsetenv(name);
}

void EnvGuard::UseRealWindow() {
  Unset("NX_HEADLESS");
  Unset("SDL_VIDEODRIVER");
  Set("SDL_RENDER_DRIVER", "software");
  Set("SDL_FRAMEBUFFER_ACCELERATION", "0");
}

// Directories a test made unreadable or unwritable get their rights back before the walk that
// empties them.
static int OpenDirectory(const char* path, const struct stat* st, int kind, struct FTW*) {
  // Adds the owner's rights and keeps the other bits: 0555 becomes 0755.
  if (kind == FTW_D || kind == FTW_DNR) chmod(path, (st->st_mode & 07777) | 0700);
  return 0;
}

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path) == 0 ? 0 : -1;
}

bool RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    nftw(path.c_str(), OpenDirectory, 16, FTW_PHYS);
  }
  // FTW_DEPTH visits contents before their directory, which is then empty when removed; FTW_PHYS
  // removes links themselves and leaves their targets alone.
  return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

int ExitCodeOfChild(const std::function<int()>& body, const int seconds) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  // Text still buffered at the fork would be copied into the child and written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  if (child == 0) {
    close(ends[0]);
    const int code = body();
    std::fflush(nullptr);
    // _exit skips exit handlers and static destructors, which belong to the parent, hence the
    // flush by hand.
    _exit(code);
  }
  // Were this copy left open, the pipe would never end and each call would run into the time
  // limit.
  close(ends[1]);
  // The pipe's end comes when the child's last copy of the writing end goes: when it ends.
  pollfd ended = {ends[0], POLLIN, 0};
  const bool done = poll(&ended, 1, seconds * 1000) > 0;
  close(ends[0]);
  if (!done) kill(child, SIGKILL);
  int status = 0;
  // Also reaps a killed child, so no zombie stays behind.
  waitpid(child, &status, 0);
  return done && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The whole program runs in a scratch directory of its own.
class ProgramScratch : public ::testing::Environment {
 public:
  void SetUp() override { dir = std::make_unique<ScratchDir>("nxtestrun"); }
  // Removed here rather than at static destruction, so a failed removal still counts in the test
  // result.
  void TearDown() override { dir.reset(); }

 private:
  std::unique_ptr<ScratchDir> dir;
};

// Registered before main runs; GoogleTest owns the object and deletes it.
const ::testing::Environment* const kProgramScratch =
    ::testing::AddGlobalTestEnvironment(new ProgramScratch);

}  // namespace

}  // namespace nxtest
