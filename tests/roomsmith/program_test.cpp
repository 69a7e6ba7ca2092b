// The built editor as a process: it opens a world, refuses a box in a room once and ends with 0
// after Shift+Q typed into its window or its window's close button (after the question about the
// unsaved work), and ends with 1 when it cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "roomsmith_helpers.h"
#include "testkit/scratch.h"
#include "util/ziparchive.h"

namespace {

class RoomsmithProgram : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    for (const char* name : {"Roomsmith.cfg", "nxws.zip"})
      scratch.Write(name, ReadWholeFile(std::string(NX_SOURCE_DIR "/data/") + name));
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
  }

  // Runs the shell command in the scratch directory; the exit code of its last command.
  int Shell(const std::string& command) {
    const int status =
        std::system((command + " > '" + scratch.File("output.txt") + "' 2>&1").c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output;
};

// The start of a script run under a virtual display: the editor started in the background
// (its output to `redirect`, if given) and its window up: the light grey menu bar and the black
// camera view. A step that gives up leaves no editor behind.
std::string StartEditor(const std::string& redirect = "") {
  return std::string(nxtest::kShellWaitFunctions) + "'" NX_BIN_DIR "/roomsmith'" + redirect +
         " & pid=$!\n"
         "trap 'kill $pid 2>/dev/null' EXIT\n"
         "findwindow 'Roomsmith' || exit 2\n"
         "waitfor '[ \"$(pixel 400 5)$(pixel 600 300)\" = cccccc000000 ]' || exit 3\n";
}

// One run under a virtual X display: the editor starts, Ctrl+O opens a world through the file
// dialog (its name line and Load button clicked where the 800x600 layout puts them), and Shift+Q
// typed into the window ends it with 0.
TEST_F(RoomsmithProgram, OpensAWorldAndEndsWithZeroAfterShiftQ) {
  // Leaks are looked for here too: a window of its own leaves none behind.
  env.UseRealWindow();
  // The world dialog starts in the configuration's worlds/.
  ASSERT_EQ(0, mkdir(scratch.File("worlds").c_str(), 0777));
  scratch.Write("worlds/edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  // Each step waits until the window shows what the one before did: the dialog drawn, the
  // world read.
  scratch.Write(
      "keys.sh",
      StartEditor() +
          "timeout 60 xdotool windowfocus --sync $w key ctrl+o\n"
          // The dialog's white name line, where the camera view below never draws white.
          "waitfor '[ \"$(pixel 500 192)$(pixel 540 192)\" = ffffffffffff ]' || exit 3\n"
          "timeout 60 xdotool mousemove --window $w 400 192 click 1\n"
          "timeout 60 xdotool type --delay 20 edited.zip\n"
          "timeout 60 xdotool mousemove --window $w 348 432 click 1\n"
          "waitfor 'printed output.txt \"Number of textures in final world\"'\n"
          // The quitting key goes in apart from the focusing: chained to a command that
          // names the window, the key tool sends each key event to that window, and the
          // key's release then goes to a window the editor has already closed on the press.
          "timeout 60 xdotool windowfocus --sync $w\n"
          "timeout 60 xdotool key shift+q\n"
          // Said apart from the key tool's own complaints, should the run fail.
          "wait $pid; rc=$?; echo \"roomsmith ended with $rc\"; exit $rc\n");
  EXPECT_EQ(0, Shell("timeout 280 '" + std::string(nxtest::kXrun) + "' sh keys.sh")) << output;
  EXPECT_NE(std::string::npos, output.find("Nubrix Roomsmith Editor version")) << output;
  EXPECT_NE(std::string::npos,
            output.find("Loading world file: " + scratch.File("worlds/edited.zip")))
      << output;
  EXPECT_NE(std::string::npos, output.find("Number of textures in final world")) << output;
  EXPECT_EQ(std::string::npos, output.find("Fatal error")) << output;
}

// The file dialogs of the real program under a virtual X display, each step waiting on the screen
// or on the files: a world in a folder of its own opened by its absolute path typed as the file
// name, then saved under a new name typed over the name the save dialog offers (the one opened).
TEST_F(RoomsmithProgram, FileDialogTakesAnAbsoluteNameAndTypingReplacesTheOfferedOne) {
  env.UseRealWindow();
  // Shown the way the driver chooses for itself, as for a user: under the sanitizer this run
  // also checks that the presenting path leaves no leak behind.
  env.Unset("SDL_RENDER_DRIVER");
  env.Unset("SDL_FRAMEBUFFER_ACCELERATION");
  ASSERT_EQ(0, mkdir(scratch.File("worlds").c_str(), 0777));
  ASSERT_EQ(0, mkdir(scratch.File("elsewhere").c_str(), 0777));
  const std::string opened = scratch.File("elsewhere/level.zip");
  scratch.Write("elsewhere/level.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  // On the 800x600 screen the file dialog's white name line runs through (500, 192) and
  // (540, 192), where the camera view below never draws white. The editor is up once its light
  // grey menu bar and its black camera view show (the start-up notices before them are written
  // on a darker grey).
  const std::string dialogShown =
      "waitfor '[ \"$(pixel 500 192)$(pixel 540 192)\" = ffffffffffff ]'";
  const std::string dialogGone =
      "waitfor '[ \"$(pixel 500 192)$(pixel 540 192)\" != ffffffffffff ]'";
  scratch.Write("keys.sh",
                StartEditor(" >out.txt 2>&1") +
                    "timeout 60 xdotool windowfocus --sync $w key ctrl+o\n" + dialogShown +
                    " || exit 4\n"
                    "timeout 60 xdotool mousemove --window $w 400 192 click 1 type --delay 20 '" +
                    opened +
                    "'\n"
                    "timeout 60 xdotool key Return\n"
                    "waitfor 'printed out.txt \"Number of textures in final world\"' || exit 5\n" +
                    dialogGone + " || exit 6\n" + "timeout 60 xdotool key ctrl+s\n" + dialogShown +
                    " || exit 7\n" +
                    "timeout 60 xdotool type --delay 20 saved.zip\n"
                    "timeout 60 xdotool key Return\n"
                    "waitfor 'test -s elsewhere/saved.zip' || exit 8\n" +
                    dialogGone + " || exit 9\n" +
                    "timeout 60 xdotool key shift+q\n"
                    "wait $pid\n");
  EXPECT_EQ(0, Shell("timeout 280 '" + std::string(nxtest::kXrun) + "' sh keys.sh"))
      << output << scratch.Read("out.txt");
  const std::string printed = scratch.Read("out.txt");
  EXPECT_NE(std::string::npos, printed.find("Loading world file: " + opened)) << printed;
  EXPECT_NE(std::string::npos, printed.find("query result saved.zip")) << printed;
  struct stat info;
  EXPECT_EQ(0, stat(scratch.File("elsewhere/saved.zip").c_str(), &info));
  EXPECT_NE(0, stat(scratch.File("elsewhere/level.zipsaved.zip").c_str(), &info));
  EXPECT_NE(0, stat(scratch.File("worlds/" + opened).c_str(), &info));
}

// A solid dragged in a room model, under a virtual X display: Model > Create > Room (its texture
// dialog cancelled), the box tool, the front drawn in Draft [1] and the depth in Draft [2]. The
// room takes no box: one message box says so, Return closes it, and Shift+Q then ends the editor
// with 0. On the 800x600 screen the box's red icon covers (260, 292), inside Draft [1], where the
// view draws no red.
TEST_F(RoomsmithProgram, ABoxDraggedInARoomSaysWhyOnceAndTheEditorStillQuits) {
  env.UseRealWindow();
  ASSERT_EQ(0, mkdir(scratch.File("worlds").c_str(), 0777));
  const std::string boxShown = "waitfor '[ \"$(pixel 260 292)\" = b00000 ]'";
  const std::string boxGone = "waitfor '[ \"$(pixel 260 292)\" != b00000 ]'";
  // A press, moves and a release in view pixels of the window.
  const auto drag = [](const std::string& points) {
    std::string steps;
    std::istringstream in(points);
    std::string x, y;
    for (int i = 0; in >> x >> y; i++)
      steps += (i == 0 ? "" : " ") + std::string("mousemove --window $w ") + x + " " + y +
               (i == 0 ? " mousedown 1" : "");
    return "timeout 60 xdotool " + steps + " mouseup 1\n";
  };
  scratch.Write("keys.sh",
                StartEditor(" >out.txt 2>&1") +
                    // Model > Create > Room by their hot keys, each once the window shows what
                    // the one before opened (a menu's keys go to a submenu only once it is
                    // drawn): the Model title lit, then the black right edge of Create's submenu
                    // over the grey of Draft [3]. The texture dialog that follows is cancelled.
                    "timeout 60 xdotool windowfocus --sync $w key alt+m\n"
                    "waitfor '[ \"$(pixel 105 8)\" = 003c50 ]' || exit 4\n"
                    "timeout 60 xdotool key c\n"
                    "waitfor '[ \"$(pixel 275 47)\" = 000000 ]' || exit 4\n"
                    "timeout 60 xdotool key r\n"
                    "waitfor '[ \"$(pixel 500 192)$(pixel 540 192)\" = ffffffffffff ]' || exit 4\n"
                    "timeout 60 xdotool key Escape\n"
                    "waitfor '[ \"$(pixel 500 192)$(pixel 540 192)\" != ffffffffffff ]' || exit 5\n"
                    // The box tool of the tool box, then the two drags.
                    "timeout 60 xdotool mousemove --window $w 60 76 click 1\n" +
                    drag("150 230 180 250 220 300") + drag("250 500 250 480 250 450") + boxShown +
                    " || exit 6\n"
                    "timeout 60 xdotool key Return\n" +
                    boxGone +
                    " || exit 7\n"
                    "timeout 60 xdotool windowfocus --sync $w\n"
                    "timeout 60 xdotool key shift+q\n"
                    "wait $pid; rc=$?; echo \"roomsmith ended with $rc\"; exit $rc\n");
  EXPECT_EQ(0, Shell("timeout 280 '" + std::string(nxtest::kXrun) + "' sh keys.sh"))
      << output << scratch.Read("out.txt");
  EXPECT_EQ(std::string::npos, scratch.Read("out.txt").find("Fatal error"))
      << scratch.Read("out.txt");
}

// The close request of a desktop's close button, under a virtual X display, with a light placed
// in the opened world: the warning box (its orange icon in the middle of the screen) shows once
// for two requests; Escape keeps the editor running with the light (red in Draft [1] where it was
// placed), and OK after the next request ends it with 0.
TEST_F(RoomsmithProgram, TheWindowsCloseButtonAsksAboutAPlacedLight) {
  env.UseRealWindow();
  ASSERT_EQ(0, mkdir(scratch.File("worlds").c_str(), 0777));
  scratch.Write("worlds/edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  const std::string close = "timeout 60 '" + std::string(nxtest::kCloseWindow) + "' $w\n";
  // An editor that ended instead of asking fails the step at once, not after the wait.
  const std::string box = "[ \"$(pixel 268 282)\" = ffc040 ]";
  const std::string boxShown = "waitfor '! kill -0 $pid 2>/dev/null || " + box + "' && " + box;
  const std::string boxGone = "waitfor '[ \"$(pixel 268 282)\" != ffc040 ]'";
  scratch.Write("keys.sh",
                StartEditor(" >out.txt 2>&1") +
                    "timeout 60 xdotool windowfocus --sync $w key ctrl+o\n"
                    "waitfor '[ \"$(pixel 500 192)$(pixel 540 192)\" = ffffffffffff ]' || exit 4\n"
                    "timeout 60 xdotool type --delay 20 edited.zip\n"
                    "timeout 60 xdotool key Return\n"
                    "waitfor 'printed out.txt \"Number of textures in final world\"' || exit 5\n"
                    // The light tool of the tool box, a press in Draft [1] and its dialog (its
                    // lit title bar over Draft [3]) answered with Return.
                    "timeout 60 xdotool mousemove --window $w 23 37 click 1\n"
                    "timeout 60 xdotool mousemove --window $w 148 236 click 1\n"
                    "waitfor '[ \"$(pixel 150 163)\" = 0084b0 ]' || exit 6\n"
                    "timeout 60 xdotool key Return\n"
                    "waitfor '[ \"$(pixel 150 163)\" != 0084b0 ]' || exit 7\n" +
                    close + close + boxShown + " || exit 8\n" + "timeout 60 xdotool key Escape\n" +
                    boxGone + " || exit 9\n" +
                    "kill -0 $pid || exit 10\n"
                    // Away from the pointer the light is drawn red.
                    "timeout 60 xdotool mousemove --window $w 300 300\n"
                    "waitfor '[ \"$(pixel 148 236)\" = ff0000 ]' || exit 11\n" +
                    close + boxShown + " || exit 12\n" +
                    "timeout 60 xdotool key Return\n"
                    "wait $pid; rc=$?; echo \"roomsmith ended with $rc\"; exit $rc\n");
  EXPECT_EQ(0, Shell("timeout 280 '" + std::string(nxtest::kXrun) + "' sh keys.sh"))
      << output << scratch.Read("out.txt");
  EXPECT_EQ(std::string::npos, scratch.Read("out.txt").find("Fatal error"))
      << scratch.Read("out.txt");
}

TEST_F(RoomsmithProgram, ASkinWithoutWhatTheEditorNeedsEndsWithOne) {
  const struct {
    const char* skinLine;  // a line of the skin file to take out, or
    const char* member;    // a member of the archive to take out
    const char* message;
  } cases[] = {
      {"DIALOGBUTTON 'RADONP'", nullptr,
       "Cannot find titlebar button definition RADONP in nxws.cfg"},
      {nullptr, "img/Roomsmith/ToolBar.png",
       "Cannot load the tool-bar image 'img/Roomsmith/ToolBar.png'!"},
  };
  const std::string original = ReadWholeFile(std::string(NX_SOURCE_DIR "/data/nxws.zip"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    scratch.Write("nxws.zip", original);
    nxZipArchive zip(scratch.File("nxws.zip").c_str());
    if (c.skinLine) {
      char* const text = zip.Read("sys/nxws.cfg");
      ASSERT_NE(nullptr, text);
      std::string skin(text);
      delete[] text;
      const size_t at = skin.find(c.skinLine);
      ASSERT_NE(std::string::npos, at);
      skin.erase(at, skin.find('\n', at) - at + 1);
      zip.DeleteFile("sys/nxws.cfg");
      nxZipEntry* const entry = zip.NewFile("sys/nxws.cfg", skin.size());
      ASSERT_TRUE(entry && zip.Write(entry, skin.data(), skin.size()));
    } else {
      zip.DeleteFile(c.member);
    }
    ASSERT_TRUE(zip.Flush());

    EXPECT_EQ(1, Shell("timeout 120 '" NX_BIN_DIR "/roomsmith'")) << output;
    EXPECT_NE(std::string::npos, output.find(c.message)) << output;
  }
}

// Off-screen nobody could edit and nothing would end it: it says so and ends.
TEST_F(RoomsmithProgram, WithoutADisplayItSaysSoAndEndsWithOne) {
  EXPECT_EQ(1, Shell("timeout 120 '" NX_BIN_DIR "/roomsmith'")) << output;
  EXPECT_NE(std::string::npos, output.find("No display to show the editor on")) << output;
}

TEST_F(RoomsmithProgram, AMissingSkinArchiveEndsWithOne) {
  scratch.Write("Roomsmith.cfg", "[World]\nWORLDFILE=missing.zip\n");
  EXPECT_EQ(1, Shell("timeout 120 '" NX_BIN_DIR "/roomsmith'")) << output;
  EXPECT_NE(std::string::npos, output.find("missing.zip")) << output;
}

}  // namespace
