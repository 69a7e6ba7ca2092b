// Saves that the system stops, played through the editor with Ctrl+O and Ctrl+S in a child
// process that has mounts of its own: a level saved over on a memory file system that fills up
// at each step of the save, a level that nothing can be renamed over, and a level that may not
// be written at all (read-only, in a read-only folder, immutable). The message box names the
// system's reason whatever the step, and says that the file there stays as it was, as it does.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "roomsmith_helpers.h"
#include "testkit/mounts.h"

namespace {

class nxSaveFailureFiles : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    scratch.Write("edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
    ASSERT_EQ(0, mkdir(scratch.File("full").c_str(), 0777));
  }
};
using nxSaveFailureTest = nxEditorAppTestOf<nxSaveFailureFiles>;

// The names in a folder, sorted.
std::string NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* const dir = opendir(folder.c_str())) {
    while (const dirent* const entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

// How much room the file system has left when Ctrl+S saves over the level there.
enum nxRoomLeft {
  kNone,             // not even for a copy of the level
  kForTheCopy,       // for a copy of the level, not for the archive made from it
  kForTheText,       // for the new text, not for the images beside it
  kForTextAndImage,  // for the new text and the first image beside it
  kPlenty,
};

// What keeps the level there from being written, besides the room left.
enum nxLock {
  kUnlocked,
  kPinned,          // bound over itself: nothing can be renamed over it
  kReadOnlyFile,    // bound over itself read-only
  kReadOnlyFolder,  // the folder bound over itself read-only
  kImmutable,       // marked immutable, which root may not write either
};

struct nxFullCase {
  const char* step;
  const char* target;  // in the folder of the memory file system
  nxRoomLeft room;
  nxLock lock;
  const char* said;  // the message box's words right after the level's quoted name
};

const nxFullCase kFullCases[] = {
    {"the copy that an archive's draft starts from", "keep.zip", kNone, kUnlocked,
     " could not be saved:\nNo space left on device\nThe file there is as it was."},
    {"the archive's draft", "keep.zip", kForTheCopy, kUnlocked,
     " could not be saved:\nNo space left on device\nThe file there is as it was."},
    {"the archive's replace", "keep.zip", kPlenty, kPinned,
     " could not be replaced:\nDevice or resource busy\nThe file there is as it was."},
    {"the text's draft", "keep.txt", kNone, kUnlocked,
     " could not be saved:\nNo space left on device\nThe file there is as it was."},
    {"an image beside the text", "keep.txt", kForTextAndImage, kUnlocked,
     " could not be saved:\n'floor.bmp' could not be written beside it:\nNo space left on "
     "device\nThe file there is as it was."},
    {"the first image beside the text", "keep.txt", kForTheText, kUnlocked,
     " could not be saved:\n'stone.bmp' could not be written beside it:\nNo space left on "
     "device\nThe file there is as it was."},
    {"the text's replace", "keep.txt", kPlenty, kPinned,
     " could not be replaced:\nDevice or resource busy\nThe file there is as it was."},
    {"a read-only archive", "keep.zip", kPlenty, kReadOnlyFile,
     ": Read-only file system\nThe file there is as it was."},
    {"a read-only text", "keep.txt", kPlenty, kReadOnlyFile,
     ": Read-only file system\nThe file there is as it was."},
    {"an archive in a read-only folder", "keep.zip", kPlenty, kReadOnlyFolder,
     ": Read-only file system\nThe file there is as it was."},
    {"a text in a read-only folder", "keep.txt", kPlenty, kReadOnlyFolder,
     ": Read-only file system\nThe file there is as it was."},
    {"an immutable archive", "keep.zip", kPlenty, kImmutable,
     ": Operation not permitted\nThe file there is as it was."},
};

// What the child gives when the lock needs what this machine does not let it have.
constexpr int kLockUnavailable = 4;

// The level opened from the scratch folder is saved over the one on the memory file system.
// What the child saw comes back in report.txt: the message boxes, whether the level there is
// as it was, and what the folder holds after the save.
TEST_F(nxSaveFailureTest, ASaveTheSystemStopsSaysWhyAtEveryStep) {
  const std::string full = scratch.File("full");
  const std::string old = ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip");
  const std::string oldText = ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.txt");
  ASSERT_FALSE(old.empty());
  ASSERT_FALSE(oldText.empty());
  constexpr size_t kBlock = 4096;
  const auto blocks = [](size_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; };
  for (const nxFullCase& c : kFullCases) {
    SCOPED_TRACE(c.step);
    const std::string target = full + "/" + c.target;
    const std::string& before = std::string(c.target) == "keep.zip" ? old : oldText;
    remove(scratch.File("report.txt").c_str());
    std::string why;
    const int code = nxtest::ExitCodeWithOwnMounts(
        full, 4 << 20,
        [&]() {
          std::vector<std::string> boxes;
          AnswerFileDialogs(*app, {scratch.File("edited.zip"), target}, boxes);
          app->script = ChordSteps(app->frame + 1, {kScanO, false, true, false});
          app->Run(5);
          std::string report, text, failure;
          if (!app->document.SaveText(true, text)) failure = "the world has no text";
          scratch.Write(target, before);
          const size_t left = c.room == kNone              ? 0
                              : c.room == kForTheCopy      ? blocks(before.size())
                              : c.room == kForTheText      ? blocks(text.size())
                              : c.room == kForTextAndImage ? blocks(text.size()) + kBlock
                                                           : 256 * kBlock;
          if (failure.empty() && c.lock == kPinned && !nxtest::PinInPlace(target, failure))
            failure = "pinning: " + failure;
          if (failure.empty() && !nxtest::FillUpTo(full, "filler", left, failure))
            failure = "filling: " + failure;
          if (failure.empty() && c.lock == kReadOnlyFile && !nxtest::BindReadOnly(target, failure))
            failure = "locking: " + failure;
          if (failure.empty() && c.lock == kReadOnlyFolder && !nxtest::BindReadOnly(full, failure))
            failure = "locking: " + failure;
          if (failure.empty() && c.lock == kImmutable && !nxtest::MakeImmutable(target, failure)) {
            scratch.Write("report.txt", failure);
            return kLockUnavailable;
          }
          if (!failure.empty()) {
            scratch.Write("report.txt", "set-up failed: " + failure);
            return 3;
          }
          boxes.clear();
          app->script = ChordSteps(app->frame + 1, {kScanS, false, true, false});
          app->Run(6);
          for (const std::string& box : boxes) report += box + "--\n";
          report += ReadWholeFile(target) == before ? "kept\n" : "changed\n";
          report += "holds: " + NamesIn(full) + "\n";
          scratch.Write("report.txt", report);
          return 0;
        },
        why);
    ASSERT_NE(nxtest::kNoOwnMounts, code)
        << "saving onto a full file system needs a mount namespace of its own: " << why;
    const std::string report = scratch.Read("report.txt");
    // Root of a user namespace may not mark a file immutable: that row has nothing to show.
    if (code == kLockUnavailable) {
      std::cout << "[  NOTE    ] " << c.step << " not tried: " << report << std::endl;
      continue;
    }
    ASSERT_EQ(0, code) << report;
    // The question whether to replace the level, then the failure.
    EXPECT_NE(std::string::npos, report.find("already exists")) << report;
    EXPECT_NE(std::string::npos,
              report.find("Error\nThere was an error detected\nwhen saving.\n\n'" + target + "'" +
                          c.said))
        << report;
    // Neither the draft nor any image written for it is left behind.
    EXPECT_NE(std::string::npos, report.find("kept\nholds: filler " + std::string(c.target) + "\n"))
        << report;
  }
}

}  // namespace
