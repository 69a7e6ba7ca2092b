// The file dialog on a scratch directory tree: what its lists show, moving through directories
// by double clicks, keys and the path line, choosing a file, how its answer is joined, and
// directories that cannot be listed or held.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "nxws/filedialog.h"
#include "nxws/inputline.h"
#include "nxws/listbox.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws_helpers.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string text;
  int id;
  int indent;
  bool pixmap;
  bool selected;
  bool focused;
};

// The dialog is 328 x 300: a frame that holds it whole.
class DialogApp : public nxTestApp {
 public:
  DialogApp() : nxTestApp(kBgFill, "640x480") {}
};

class FileDialogTest : public nxWsAppTestOf<DialogApp> {
 protected:
  // tree/ a.map B.txt notes.txt dangling maps/ (sub/ b.map) link-to-maps -> maps Zones/
  std::string tree;

  void SetUp() override {
    nxWsAppTestOf<DialogApp>::SetUp();
    tree = scratch.Path() + "/tree";
    fs::create_directories(tree + "/maps/sub");
    fs::create_directories(tree + "/Zones");
    scratch.Write("tree/a.map", "a");
    scratch.Write("tree/B.txt", "B");
    scratch.Write("tree/notes.txt", "n");
    scratch.Write("tree/maps/b.map", "b");
    fs::create_directory_symlink(tree + "/maps", tree + "/link-to-maps");
    fs::create_symlink(tree + "/nowhere", tree + "/dangling");
  }

  static nxFileDialog* Dialog(nxComponent* window) {
    return dynamic_cast<nxFileDialog*>(window->GetChild(kWidClient));
  }
  static nxListBox* List(nxComponent* window, int id) {
    return static_cast<nxListBox*>(Dialog(window)->GetChild(id));
  }
  static nxInputLine* Line(nxComponent* window, int id) {
    return static_cast<nxInputLine*>(Dialog(window)->GetChild(id));
  }
  static std::string Text(nxComponent* c) { return c->GetText() ? c->GetText() : ""; }

  static std::vector<Row> Rows(nxListBox* list) {
    std::vector<Row> rows;
    for (nxComponent* c = list->first->next; c != list->first; c = c->next)
      if (nxListBoxItem* const item = dynamic_cast<nxListBoxItem*>(c))
        rows.push_back({Text(item), item->id, item->indent, item->pixmap != nullptr,
                        item->IsSelected(), list->GetFocused() == item});
    return rows;
  }
  static std::vector<std::string> Names(const std::vector<Row>& rows, size_t from = 0) {
    std::vector<std::string> names;
    for (size_t i = from; i < rows.size(); i++) names.push_back(rows[i].text);
    return names;
  }
  static nxComponent* RowNamed(nxListBox* list, const std::string& text) {
    for (nxComponent* c = list->first->next; c != list->first; c = c->next)
      if (dynamic_cast<nxListBoxItem*>(c) && Text(c) == text) return c;
    return nullptr;
  }
  // The components of an absolute directory: "/" and its names.
  static std::vector<std::string> Components(const std::string& dir) {
    std::vector<std::string> parts = {"/"};
    for (const auto& p : fs::path(dir).relative_path()) parts.push_back(p.string());
    return parts;
  }

  // Input at the middle of a component, with the clock moved on so that presses of earlier
  // frames never pair with these.
  static std::vector<nxScriptStep> ClickOn(int frame, nxComponent* c, bool twice = false) {
    int x = c->Width() / 2, y = c->Height() / 2;
    c->LocalToGlobal(x, y);
    std::vector<nxScriptStep> steps = {ClockStep(frame, 1000 + 1000 * uint32_t(frame))};
    for (int i = twice ? 2 : 1; i > 0; i--) steps = Steps({steps, Click(frame, x, y)});
    return steps;
  }

  // Runs the window modally from frame 1; look is called after each frame and may set the
  // script of later frames. The result of Execute, or -1 when the run was still going when
  // the frames ran out.
  static int RunDialog(nxTestApp& app, nxComponent* window, int frames,
                       const std::function<void(int)>& look) {
    int result = -1;
    app.beforeFrame = [&](int frame) {
      if (frame != 1) return;
      result = app.Execute(window);
      if (SystemShutdownFlag) result = -1;
    };
    app.afterFrame = look;
    app.Run(frames);
    app.beforeFrame = nullptr;
    app.afterFrame = nullptr;
    return result;
  }
};

TEST_F(FileDialogTest, CreateListsTheStartDirectoryAndItsFileName) {
  struct Case {
    std::string path;  // "-" for none
    std::string dir, name;
  };
  const Case cases[] = {{tree + "/a.map", tree, "a.map"},
                        {tree + "//maps/", tree + "/maps", ""},
                        {"-", fs::current_path().string(), ""}};
  for (const Case& c : cases) {
    nxWindow* const window =
        nxFileDialog::Create(app.get(), "Open", c.path == "-" ? nullptr : c.path.c_str(), "~Load");
    ASSERT_NE(nullptr, window);
    ASSERT_NE(nullptr, Dialog(window)) << c.path;
    EXPECT_EQ(c.dir, Dialog(window)->GetCurrentDir()) << c.path;
    EXPECT_EQ(c.dir, Text(Line(window, kFdPathline))) << c.path;
    EXPECT_EQ(c.name, Text(Line(window, kFdNameline))) << c.path;

    // The components as a tree, the directory itself focused and selected, then the
    // subdirectories one step further in.
    const std::vector<std::string> parts = Components(c.dir);
    const std::vector<Row> dirs = Rows(List(window, kFdDirlist));
    ASSERT_GE(dirs.size(), parts.size()) << c.path;
    for (size_t i = 0; i < parts.size(); i++) {
      const bool last = i + 1 == parts.size();
      EXPECT_EQ(parts[i], dirs[i].text);
      EXPECT_EQ(kFdPathitem, dirs[i].id) << dirs[i].text;
      EXPECT_EQ(6 * int(i), dirs[i].indent) << dirs[i].text;
      EXPECT_TRUE(dirs[i].pixmap) << dirs[i].text;
      EXPECT_EQ(last, dirs[i].selected) << dirs[i].text;
      EXPECT_EQ(last, dirs[i].focused) << dirs[i].text;
    }
    for (size_t i = parts.size(); i < dirs.size(); i++) {
      EXPECT_EQ(0, dirs[i].id) << dirs[i].text;
      EXPECT_EQ(6 * int(parts.size()), dirs[i].indent) << dirs[i].text;
      EXPECT_TRUE(dirs[i].pixmap) << dirs[i].text;
    }
    const std::vector<Row> files = Rows(List(window, kFdFilelist));
    for (const Row& f : files) EXPECT_FALSE(f.pixmap || f.indent || f.id) << f.text;
    if (c.dir == tree) {
      // A link to a directory is a directory; a link to nothing is listed with the files. Both
      // lists are sorted by name, letter case aside.
      EXPECT_EQ((std::vector<std::string>{"link-to-maps", "maps", "Zones"}),
                Names(dirs, parts.size()));
      EXPECT_EQ((std::vector<std::string>{"a.map", "B.txt", "dangling", "notes.txt"}),
                Names(files));
    } else if (c.dir == tree + "/maps") {
      EXPECT_EQ((std::vector<std::string>{"sub"}), Names(dirs, parts.size()));
      EXPECT_EQ((std::vector<std::string>{"b.map"}), Names(files));
    }

    // 328 x 300, centred, the buttons in a centred row at y 250; the name line has the focus,
    // with a name given with the path selected in it.
    EXPECT_EQ(328, window->Width());
    EXPECT_EQ(300, window->Height());
    EXPECT_EQ((640 - 328) / 2, window->bound.xmin);
    EXPECT_EQ((480 - 300) / 2, window->bound.ymin);
    nxComponent* const ok = Dialog(window)->GetChild(nxcmdOK);
    nxComponent* const cancel = Dialog(window)->GetChild(nxcmdCancel);
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ("Load", Text(ok)) << "the label without its hot-key mark";
    EXPECT_EQ(250, ok->bound.ymin);
    EXPECT_EQ(250, cancel->bound.ymin);
    const int total = ok->Width() + cancel->Width() + 40;
    EXPECT_EQ((Dialog(window)->Width() - total) / 2 + 10, ok->bound.xmin);
    EXPECT_EQ(ok->bound.xmax + 20, cancel->bound.xmin);
    nxInputLine* const nameLine = Line(window, kFdNameline);
    EXPECT_EQ(nameLine, Dialog(window)->GetFocused()) << c.path;
    EXPECT_EQ(0, std::min(nameLine->selStart, nameLine->selEnd)) << c.path;
    EXPECT_EQ(nameLine->Length(), std::max(nameLine->selStart, nameLine->selEnd)) << c.path;
    // Each label lies right above its control, whole: nothing of the text is cut.
    nxComponent* const dialog = Dialog(window);
    for (const int id : {kFdNameline, kFdPathline, kFdDirlist, kFdFilelist}) {
      nxComponent* const control = dialog->GetChild(id);
      nxComponent* label = nullptr;
      nxComponent* k = dialog->GetTop();
      for (int n = dialog->ChildCount(); n > 0; n--, k = k->next) {
        const nxStatic* const st = dynamic_cast<nxStatic*>(k);
        if (st && st->link == control) label = k;
      }
      ASSERT_NE(nullptr, label) << id;
      EXPECT_EQ(control->bound.ymin, label->bound.ymax) << Text(label);
      EXPECT_GE(label->Height(), label->TextHeight() + 1) << Text(label);
      EXPECT_GE(label->bound.ymin, 0) << Text(label);
    }
    delete window;
  }
}

TEST_F(FileDialogTest, GetFileNameJoinsPathAndName) {
  nxWindow* const window = nxFileDialog::Create(app.get(), "Open", (tree + "/").c_str(), "OK");
  const std::string deep(259, 'd');
  struct Case {
    std::string path, name;
    int size;
    std::string result;
  };
  const Case cases[] = {
      {"/games", "a.map", 261, "/games/a.map"},
      {"/games/", "a.map", 261, "/games/a.map"},  // no second separator
      {"C:\\games\\", "a.map", 261, "C:\\games\\a.map"},
      {"/", "a.map", 261, "/a.map"},
      {"/games", "a.map", 8, "/games/"},  // the first 7 characters
      {"/games", "a.map", 1, ""},
      {"", "a.map", 261, "a.map"},  // no path: the name alone
      {"/games", "", 261, "/games/"},
      {"/" + deep, "x.map", 261, ("/" + deep + "/x.map").substr(0, 260)},
      {"/games", "/maps/b.map", 261, "/maps/b.map"},  // an absolute name stands for itself
      {"/games", "maps/b.map", 261, "/games/maps/b.map"},
  };
  // Not accepted yet: no answer.
  char unanswered[16] = "unchanged";
  nxFileDialog::GetFileName(window, unanswered, sizeof unanswered);
  EXPECT_STREQ("", unanswered);
  Dialog(window)->SendCommand(Dialog(window), nxcmdOK);
  for (const Case& c : cases) {
    Line(window, kFdPathline)->SetText(c.path.c_str());
    Line(window, kFdNameline)->SetText(c.name.c_str());
    std::string buffer(300, '#');
    nxFileDialog::GetFileName(window, &buffer[0], c.size);
    EXPECT_EQ(c.result, buffer.c_str()) << c.path << " + " << c.name << " in " << c.size;
    EXPECT_EQ('#', buffer[c.size]) << "nothing written past the buffer";
  }
  // Without a file dialog the buffer is only emptied.
  char buffer[16] = "unchanged";
  nxFileDialog::GetFileName(app.get(), buffer, sizeof buffer);
  EXPECT_STREQ("", buffer);
  nxFileDialog::GetFileName(nullptr, buffer, 0);
  delete window;
}

TEST_F(FileDialogTest, DoubleClicksEnterASubdirectoryAndGoBackUp) {
  nxWindow* const window = nxFileDialog::Create(app.get(), "Open", (tree + "/").c_str(), "OK");
  nxListBox* const dirs = List(window, kFdDirlist);
  std::map<int, std::string> seen;  // the directory after each frame
  const int result = RunDialog(*app, window, 12, [&](int frame) {
    seen[frame] = Dialog(window)->GetCurrentDir();
    nxComponent* target = nullptr;
    if (frame == 2) target = RowNamed(dirs, "maps");  // a subdirectory
    if (frame == 3) target = RowNamed(dirs, "tree");  // a component of the path
    if (frame == 4) target = RowNamed(dirs, "/");     // the root
    if (target) app->script = ClickOn(frame + 1, target, true);
    if (frame == 5) app->script = KeyTap(6, kScanEsc);
  });
  EXPECT_EQ(nxcmdCancel, result);
  EXPECT_EQ(tree, seen[2]);
  EXPECT_EQ(tree + "/maps", seen[3]);
  EXPECT_EQ(tree, seen[4]);
  EXPECT_EQ("/", seen[5]);
  // At the root only "/" is a component; the path line follows.
  const std::vector<Row> rows = Rows(dirs);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ("/", rows[0].text);
  EXPECT_TRUE(rows[0].selected);
  for (size_t i = 1; i < rows.size(); i++) EXPECT_EQ(6, rows[i].indent) << rows[i].text;
  EXPECT_EQ("/", Text(Line(window, kFdPathline)));
  delete window;
  EXPECT_EQ(0, app->PendingDeleteCount());
}

struct ChoiceCase {
  const char* how;
  int result;
  std::string name;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.how; }
class FileDialogChoiceTest : public FileDialogTest,
                             public testing::WithParamInterface<ChoiceCase> {};

TEST_P(FileDialogChoiceTest, FilesAreChosenByClicksAndTheOkButton) {
  const ChoiceCase& c = GetParam();
  nxWindow* const window = nxFileDialog::Create(app.get(), "Open", (tree + "/").c_str(), "OK");
  const std::string how = c.how;
  const int result = RunDialog(*app, window, 10, [&](int frame) {
    nxComponent* const notes = RowNamed(List(window, kFdFilelist), "notes.txt");
    if (frame == 2 && how == "close button") app->script = ClickOn(3, window->GetChild(kWidClose));
    else if (frame == 2) app->script = ClickOn(3, notes, how == "double click");
    if (frame == 3 && (how == "click and OK" || how == "click and Cancel")) {
      EXPECT_EQ("notes.txt", Text(Line(window, kFdNameline))) << how;
      const int button = how == "click and OK" ? nxcmdOK : nxcmdCancel;
      app->script = ClickOn(4, Dialog(window)->GetChild(button));
    }
  });
  EXPECT_EQ(c.result, result) << how;
  // The window outlives its run, so the caller can still read it.
  char name[261];
  nxFileDialog::GetFileName(window, name, sizeof name);
  EXPECT_EQ(c.name.empty() ? "" : tree + "/" + c.name, name) << how;
  delete window;
}

// A cancelled run answers nothing, even with a file clicked before.
INSTANTIATE_TEST_SUITE_P(Ways, FileDialogChoiceTest,
                         testing::Values(ChoiceCase{"double click", nxcmdOK, "notes.txt"},
                                         ChoiceCase{"click and OK", nxcmdOK, "notes.txt"},
                                         ChoiceCase{"click and Cancel", nxcmdCancel, ""},
                                         ChoiceCase{"close button", nxcmdCancel, ""}));

const int kScanSlash = 0x35, kScanD = 0x20, kScanN = 0x31, kScanP = 0x19;
struct TypingCase {
  std::string start;  // below the tree
  std::vector<int> keys;
  std::string typed;
  std::string answer;  // below the tree unless the name typed is absolute
};
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.start << " + " << c.typed; }
class FileDialogTypingTest : public FileDialogTest,
                             public testing::WithParamInterface<TypingCase> {};

// Typing goes to the name line from the start. The save case: a dialog opened on the file last
// used shows its name selected, so that what is typed replaces it. The open case: a dialog
// opened on a directory takes the typed name too, the letters of the labels' hot keys (File
// ~name, File ~path, ~Directories, ~Files) included. An absolute path typed as the name is taken
// as it stands.
TEST_P(FileDialogTypingTest, TypingGoesToTheNameLineReplacingAGivenName) {
  const TypingCase& c = GetParam();
  nxWindow* const window = nxFileDialog::Create(app.get(), "Save", (tree + c.start).c_str(), "OK");
  const std::string startDir = Dialog(window)->GetCurrentDir();
  const int result = RunDialog(*app, window, 12, [&](int frame) {
    if (frame == 2) {
      std::vector<nxScriptStep> steps;
      int f = 3;
      for (const int key : c.keys) steps = Steps({steps, KeyTap(f++, key)});
      app->script = Steps({steps, KeyTap(f, kScanEnter)});
    }
  });
  EXPECT_EQ(nxcmdOK, result);
  EXPECT_EQ(c.typed, Text(Line(window, kFdNameline)));
  EXPECT_EQ(startDir, Dialog(window)->GetCurrentDir()) << "no key moved the dialog";
  EXPECT_EQ(startDir, Text(Line(window, kFdPathline)));
  char name[261];
  nxFileDialog::GetFileName(window, name, sizeof name);
  EXPECT_EQ(c.typed[0] == '/' ? c.answer : tree + c.answer, name);
  delete window;
}

INSTANTIATE_TEST_SUITE_P(
    SaveAndOpen, FileDialogTypingTest,
    testing::Values(
        TypingCase{"/maps/b.map", {kScanG, kScanA}, "ga", "/maps/ga"},
        TypingCase{"/maps/b.map", {kScanSlash, kScanA, kScanSlash, kScanB}, "/a/b", "/a/b"},
        TypingCase{"/", {kScanF, kScanD, kScanP, kScanN}, "fdpn", "/fdpn"},
        TypingCase{"/maps/", {kScanSlash, kScanP, kScanSlash, kScanD, kScanF}, "/p/df", "/p/df"}));

// A click into the offered name keeps it selected, so that an absolute path typed after it
// replaces it instead of being added to it; a second click places the cursor as usual.
struct OfferedNameCase {
  int clicks;
  std::string name;
  std::string chosen;
  bool belowTree;  // chosen is below the tree
};
void PrintTo(const OfferedNameCase& c, std::ostream* os) { *os << c.clicks << " clicks"; }
class FileDialogOfferedNameTest : public FileDialogTest,
                                  public testing::WithParamInterface<OfferedNameCase> {};

TEST_P(FileDialogOfferedNameTest, AClickIntoTheOfferedNameKeepsItSelectedForTyping) {
  const OfferedNameCase& c = GetParam();
  nxWindow* const window =
      nxFileDialog::Create(app.get(), "Save", (tree + "/maps/b.map").c_str(), "OK");
  nxInputLine* const nameLine = Line(window, kFdNameline);
  const int result = RunDialog(*app, window, 14, [&](int frame) {
    if (frame != 2) return;
    std::vector<nxScriptStep> steps;
    int f = 3;
    for (int i = 0; i < c.clicks; i++) steps = Steps({steps, ClickOn(f++, nameLine)});
    for (const int key : {kScanSlash, kScanA, kScanSlash, kScanB})
      steps = Steps({steps, KeyTap(f++, key)});
    app->script = Steps({steps, KeyTap(f, kScanEnter)});
  });
  EXPECT_EQ(nxcmdOK, result);
  EXPECT_EQ(c.name, Text(nameLine));
  char name[261];
  nxFileDialog::GetFileName(window, name, sizeof name);
  EXPECT_EQ(c.belowTree ? tree + c.chosen : c.chosen, name);
  delete window;
}

INSTANTIATE_TEST_SUITE_P(Clicks, FileDialogOfferedNameTest,
                         testing::Values(OfferedNameCase{1, "/a/b", "/a/b", false},
                                         OfferedNameCase{2, "b.map/a/b", "/maps/b.map/a/b", true}));

// A click into a list (the file list or the directory list), then a path typed: the first
// character moves the typing to the name line, which starts afresh; no letter acts as a label's
// hot key (p: File ~path, d, f, n).
class FileDialogListTypingTest : public FileDialogTest, public testing::WithParamInterface<int> {};

TEST_P(FileDialogListTypingTest, TypingWhileAListHasTheFocusStartsANewName) {
  const int listId = GetParam();
  nxWindow* const window = nxFileDialog::Create(app.get(), "Save", (tree + "/").c_str(), "OK");
  const std::string startDir = Dialog(window)->GetCurrentDir();
  nxListBox* const list = List(window, listId);
  // A file, or the directory itself (the row the directory list shows at first).
  nxComponent* const row =
      RowNamed(list, listId == kFdFilelist ? "notes.txt" : Components(tree).back());
  ASSERT_NE(nullptr, row);
  bool listFocused = false;
  const int result = RunDialog(*app, window, 14, [&](int frame) {
    if (frame == 2) app->script = ClickOn(3, row);
    if (frame == 3) {
      listFocused = Dialog(window)->GetFocused() == list;
      std::vector<nxScriptStep> steps;
      int f = 4;
      for (const int key : {kScanSlash, kScanP, kScanSlash, kScanD, kScanF, kScanN})
        steps = Steps({steps, KeyTap(f++, key)});
      app->script = Steps({steps, KeyTap(f, kScanEnter)});
    }
  });
  EXPECT_TRUE(listFocused);
  EXPECT_EQ(nxcmdOK, result);
  EXPECT_EQ("/p/dfn", Text(Line(window, kFdNameline)));
  EXPECT_EQ(startDir, Dialog(window)->GetCurrentDir()) << "no key moved the dialog";
  EXPECT_EQ(startDir, Text(Line(window, kFdPathline)));
  char name[261];
  nxFileDialog::GetFileName(window, name, sizeof name);
  EXPECT_STREQ("/p/dfn", name);
  delete window;
}

INSTANTIATE_TEST_SUITE_P(Lists, FileDialogListTypingTest,
                         testing::Values(int(kFdFilelist), int(kFdDirlist)));

TEST_F(FileDialogTest, EnterOnThePathLineOrTheDirectoryList) {
  nxWindow* const window = nxFileDialog::Create(app.get(), "Open", (tree + "/").c_str(), "OK");
  nxInputLine* const path = Line(window, kFdPathline);
  nxListBox* const dirs = List(window, kFdDirlist);
  std::map<int, std::string> seen;
  const int result = RunDialog(*app, window, 14, [&](int frame) {
    seen[frame] = Dialog(window)->GetCurrentDir();
    switch (frame) {
    case 2:  // another directory in the path line: Enter goes there and the dialog stays
      Dialog(window)->SetFocused(path);
      path->SetText((tree + "/maps/sub").c_str());
      app->script = KeyTap(3, kScanEnter);
      break;
    case 3:  // on the directory list, Enter on a component goes there...
      Dialog(window)->SetFocused(dirs);
      dirs->SendCommand(RowNamed(dirs, "maps"), nxcmdListSetItem, 1);
      app->script = KeyTap(4, kScanEnter);
      break;
    case 4:  // ...and on the directory already listed it accepts
      app->script = KeyTap(5, kScanEnter);
      break;
    default: break;
    }
  });
  EXPECT_EQ(nxcmdOK, result);
  EXPECT_EQ(tree + "/maps/sub", seen[3]);
  EXPECT_EQ(tree + "/maps", seen[4]);
  delete window;
}

TEST_F(FileDialogTest, EnterOnAnUnchangedPathLineAccepts) {
  nxWindow* const again = nxFileDialog::Create(app.get(), "Open", (tree + "/").c_str(), "OK");
  const int unchanged = RunDialog(*app, again, 6, [&](int frame) {
    if (frame != 2) return;
    Dialog(again)->SetFocused(Line(again, kFdPathline));
    app->script = KeyTap(3, kScanEnter);
  });
  EXPECT_EQ(nxcmdOK, unchanged);
  EXPECT_EQ(tree, Dialog(again)->GetCurrentDir());
  delete again;
}

TEST_F(FileDialogTest, ChangeDirToTheSameDirectoryKeepsTheRows) {
  nxWindow* const window = nxFileDialog::Create(app.get(), "Open", (tree + "/").c_str(), "OK");
  nxFileDialog* const dialog = Dialog(window);
  nxComponent* const row = RowNamed(List(window, kFdDirlist), "maps");
  ASSERT_NE(nullptr, row);
  EXPECT_FALSE(dialog->ChangeDir(tree.c_str()));
  EXPECT_FALSE(dialog->ChangeDir(nullptr));
  EXPECT_EQ(row, RowNamed(List(window, kFdDirlist), "maps")) << "the lists were filled again";
  EXPECT_TRUE(dialog->ChangeDir((tree + "/maps/../maps/./sub/").c_str()));
  EXPECT_EQ(tree + "/maps/sub", dialog->GetCurrentDir());
  // A refresh that is running refuses to be started again.
  dialog->busy = true;
  EXPECT_FALSE(dialog->ChangeDir(tree.c_str()));
  dialog->busy = false;
  delete window;
}

// A directory that cannot be listed, and one too long to hold: the error box each time (closed
// with Enter), the notice, and for the long one no move at all. The cases: a dialog opened on a
// missing directory, an overlong directory changed to, and an overlong file to open on.
enum class BadDir { kMissing, kChangeToOverlong, kOpenOnOverlong };
void PrintTo(BadDir d, std::ostream* os) {
  *os << (d == BadDir::kMissing            ? "missing"
          : d == BadDir::kChangeToOverlong ? "change to overlong"
                                           : "open on overlong");
}
class FileDialogBadDirTest : public FileDialogTest, public testing::WithParamInterface<BadDir> {};

TEST_P(FileDialogBadDirTest, InvalidAndOverlongDirectories) {
  // A path past the limit whose first 260 characters name a directory that exists: cut, it
  // would list that one.
  const std::string name(100, 'n');
  const std::string full = tree + "/" + name + "/" + name + "/" + name;
  std::string cut = full.substr(0, 260);
  while (cut.back() == '/') cut.pop_back();
  fs::create_directories(full);
  fs::create_directories(cut);

  struct Case {
    std::string start, changeTo, dirAfter;
    std::vector<std::string> rowsAfter;
  };
  const std::string missing = tree + "/missing";
  std::vector<std::string> missingParts = Components(missing);
  const Case cases[] = {{missing + "/", "", missing, missingParts},
                        {tree + "/", full, tree, {}},
                        {full + "/x.map", "", "", {}}};
  const Case& c = cases[int(GetParam())];
  nxWindow* window = nullptr;
  std::vector<std::string> boxes;
  nxComponent* lastBox = nullptr;
  testing::internal::CaptureStdout();
  app->beforeFrame = [&](int frame) {
    if (frame != 1) return;
    window = nxFileDialog::Create(app.get(), "Open", c.start.c_str(), "OK");
    if (!c.changeTo.empty()) {
      EXPECT_FALSE(Dialog(window)->ChangeDir(c.changeTo.c_str()));
    }
  };
  app->afterFrame = [&](int frame) {
    nxComponent* const box = app->GetModal();
    if (box == lastBox) return;  // still closing
    lastBox = box;
    if (!box || box == window) return;
    nxComponent* const client = box->GetChild(kWidClient);
    std::string texts = Text(box) + ":";
    nxComponent* s = client->GetTop();
    for (int n = client->ChildCount(); n > 0; n--, s = s->next)
      if (s->id == 0) texts += Text(s) + "|";  // the lines; the buttons carry their commands
    boxes.push_back(texts);
    app->script = KeyTap(frame + 1, kScanEnter);
  };
  app->Run(10);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(1u, boxes.size()) << c.start;
  EXPECT_NE(std::string::npos, boxes[0].find("Error:")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("Invalid directory|")) << boxes[0];
  EXPECT_NE(std::string::npos, out.find("Invalid directory path\n")) << out;

  const char* const dir = Dialog(window)->GetCurrentDir();
  EXPECT_EQ(c.dirAfter, dir ? dir : "") << c.start;
  std::vector<std::string> rows;
  for (const Row& r : Rows(List(window, kFdDirlist))) rows.push_back(r.text);
  if (c.dirAfter == missing) {
    EXPECT_EQ(c.rowsAfter, rows);
    EXPECT_TRUE(Rows(List(window, kFdFilelist)).empty());
  }
  if (c.changeTo == full) {
    EXPECT_FALSE(rows.empty()) << "the old listing stays";
  }
  delete window;
}

INSTANTIATE_TEST_SUITE_P(Directories, FileDialogBadDirTest,
                         testing::Values(BadDir::kMissing, BadDir::kChangeToOverlong,
                                         BadDir::kOpenOnOverlong));

}  // namespace
