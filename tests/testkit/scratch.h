// The shared test kit: scratch directories and saved environment variables.
//
// Every test program runs in a scratch directory of its own (made under $TMPDIR, removed when the
// program ends), so nothing a test writes by name (debug.txt, precalc.zip) lands in the build tree.
// A test that needs a clean directory of its own derives from nxtest::ScratchTest.
#ifndef NX_TESTS_TESTKIT_SCRATCH_H
#define NX_TESTS_TESTKIT_SCRATCH_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nxtest {

// The folder scratch directories are made in: $TMPDIR when set and not empty, else /tmp.
std::string TempRoot();

// A fresh directory that is the working directory while it lives; when it goes, the old working
// directory comes back and the directory is removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const char* tag = "nxtest");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path; }
  // The absolute path of a file in the directory.
  std::string File(const std::string& name) const { return path + "/" + name; }
  bool Exists(const std::string& name) const;
  // Writes or reads a whole file (relative names are taken in the directory); Read gives ""
  // for a file that cannot be read.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path;
  std::string oldDir;
  int owner;  // the process that made it: a forked child leaving never removes it
};

// Saves environment variables when they are first changed and restores them when it goes.
class EnvGuard {
 public:
  EnvGuard() = default;
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  void Set(const char* name, const std::string& value);
  void Unset(const char* name);
  // Programs started now open a real window on the display: not headless, SDL's own video
  // choice, and SDL's software renderer drawing straight into the window (GL on the software
  // DRI driver leaves blocks behind that the leak checker cannot name).
  void UseRealWindow();

 private:
  void Save(const char* name);

  struct Saved {
    std::string name;
    bool wasSet;
    std::string value;
  };
  std::vector<Saved> saved;
};

// Each test in a fresh scratch directory, with every variable it sets through env restored after.
class ScratchTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  EnvGuard env;
};

#ifdef NX_SOURCE_DIR
// The command that runs a command on a virtual display of its own (see the script).
inline const char* const kXrun = NX_SOURCE_DIR "/tests/testkit/xrun";
// The command that asks a window to close as a desktop's close button does (see the script).
inline const char* const kCloseWindow = NX_SOURCE_DIR "/tests/testkit/closewindow";
#endif

// Shell functions for scripts that drive a program in a real window, so that they wait on what
// they check rather than for a fixed time:
//   waitfor 'CONDITION'   runs the condition every tenth of a second until it holds; false
//                         after two minutes
//   findwindow NAME       waits for a shown window whose name matches and sets w to its id (a
//                         window has its name before it is shown, and only a shown one can
//                         take the focus or be captured)
//   typekeys NAME KEY...  gives the focus to the shown window NAME, then types the keys: apart,
//                         for the release of a key that closes the window would reach no
//                         window; false when it could not, the key tool's words in xdotool.txt
//   printed FILE TEXT     true once FILE holds TEXT
//   shotsum               a checksum of the pixels of window w as they are now
//   pixel X Y             the colour of a pixel of window w as six hex digits
// (the capture tool waits for a window that has gone: both give nothing after half a minute)
inline const char* const kShellWaitFunctions =
    "waitfor() { n=0; until eval \"$1\"; do n=$((n+1)); [ $n -ge 1200 ] && return 1; "
    "sleep 0.1; done; }\n"
    "findwindow() { name=$1; waitfor 'w=$(xdotool search --onlyvisible --name \"$name\" "
    "2>/dev/null | head -n 1); [ -n \"$w\" ]'; }\n"
    "typekeys() { findwindow \"$1\" && shift &&\n"
    "  timeout 60 xdotool windowfocus --sync \"$w\" >>xdotool.txt 2>&1 &&\n"
    "  timeout 60 xdotool key \"$@\" >>xdotool.txt 2>&1; }\n"
    "printed() { grep -qF -- \"$2\" \"$1\" 2>/dev/null; }\n"
    "shotsum() { timeout 30 import -window \"$w\" -depth 8 rgb:- 2>/dev/null | cksum; }\n"
    "pixel() { timeout 30 import -window \"$w\" -crop 1x1+$1+$2 -depth 8 rgb:- 2>/dev/null | "
    "od -An -tx1 | tr -d ' \\n'; }\n";

// Removes a file or a directory tree; true when nothing is left of it.
bool RemoveTree(const std::string& path);

}  // namespace nxtest

#endif
