// Saves that the system stops, played through the editor with Ctrl+O and Ctrl+S in a child
// process that has mounts of its own: a level saved over on a memory file system that fills up
// at each step of the save, and a level that nothing can be renamed over. The message box names
// the system's reason whatever the step, and the file there stays as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

struct nxFullCase {
  const char* step;
  const char* target;  // in the folder of the memory file system
  nxRoomLeft room;
  bool pinned;       // the level there is bound over itself: nothing can be renamed over it
  const char* said;  // the message box's words after the level's name
};

const nxFullCase kFullCases[] = {
    {"the copy that an archive's draft starts from", "keep.zip", kNone, false,
     "could not be saved:\nNo space left on device\nThe file there is as it was."},
    {"the archive's draft", "keep.zip", kForTheCopy, false,
     "could not be saved:\nNo space left on device\nThe file there is as it was."},
    {"the archive's replace", "keep.zip", kPlenty, true,
     "could not be replaced:\nDevice or resource busy\nThe file there is as it was."},
    {"the text's draft", "keep.txt", kNone, false,
     "could not be saved:\nNo space left on device\nThe file there is as it was."},
    {"an image beside the text", "keep.txt", kForTextAndImage, false,
     "could not be saved:\n'floor.bmp' could not be written beside it:\nNo space left on "
     "device\nThe file there is as it was."},
    {"the first image beside the text", "keep.txt", kForTheText, false,
     "could not be saved:\n'stone.bmp' could not be written beside it:\nNo space left on "
     "device\nThe file there is as it was."},
    {"the text's replace", "keep.txt", kPlenty, true,
     "could not be replaced:\nDevice or resource busy\nThe file there is as it was."},
};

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
          if (failure.empty() && c.pinned && !nxtest::PinInPlace(target, failure))
            failure = "pinning: " + failure;
          if (failure.empty() && !nxtest::FillUpTo(full, "filler", left, failure))
            failure = "filling: " + failure;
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
    ASSERT_EQ(0, code) << report;
    // The question whether to replace the level, then the failure.
    EXPECT_NE(std::string::npos, report.find("already exists")) << report;
    EXPECT_NE(std::string::npos,
              report.find("Error\nThere was an error detected\nwhen saving.\n\n'" + target + "' " +
                          c.said))
        << report;
    // Neither the draft nor any image written for it is left behind.
    EXPECT_NE(std::string::npos, report.find("kept\nholds: filler " + std::string(c.target) + "\n"))
        << report;
  }
}

}  // namespace
