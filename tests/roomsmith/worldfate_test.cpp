// What becomes of the world being edited and of the files it is saved over, driven through the
// window callback: a save over a level that strollview has lit (the demo lights it afresh), a
// save of another world over it, unsaved work that Quit, the window's close button, Open and New
// world ask about, a merge that leaves the level's name and start alone, the textures of closed
// worlds, the editor's message boxes, and the demo run where no standard library is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/namedobjvector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "nxws/filedialog.h"
#include "nxws/menu.h"
#include "nxws/window.h"
#include "roomsmith/model/editordocument.h"
#include "strollview/strollview_data.h"
#include "util/ziparchive.h"
#include "draft_helpers.h"

namespace {

const int kScanQ = 0x10;

// Every member of an archive by name.
std::map<std::string, std::string> Members(const std::string& path) {
  std::map<std::string, std::string> members;
  nxZipArchive archive(path.c_str());
  for (const std::string& name : archive.MemberNames()) {
    size_t size = 0;
    char* const data = archive.Read(name.c_str(), &size);
    members[name] = data ? std::string(data, size) : std::string();
    delete[] data;
  }
  return members;
}

// The lightmap cache of an archive: its description and its lightmaps.
std::map<std::string, std::string> Lighting(const std::string& path) {
  std::map<std::string, std::string> lighting;
  for (const auto& member : Members(path))
    if (member.first == "precalc_info" || member.first.rfind("LM_", 0) == 0)
      lighting.insert(member);
  return lighting;
}

// The box of session_box.world lit by a white light and a red one.
std::string LitRoom() {
  std::string text = ReadWholeFile(NX_SOURCE_DIR "/tests/roomsmith/session_box.world");
  const size_t end = text.rfind("  )\n");
  text.insert(end, "    LIGHT (-0.5,1,0:3,1,1,1,0)\n    LIGHT (1,1,0:3,1,0.2,0.2,0)\n");
  return text;
}

// File dialogs take the next path (Cancel once they are used up) and message boxes the next
// reply, or while there is none the next answer (OK once they are used up); what each box said
// and what each dialog offered (its title, a bar, the name line) are noted, and the most modal
// runs open at once.
struct nxAnswers {
  std::vector<std::string> paths;
  std::vector<int> answers;
  std::vector<std::string> boxes, dialogs;
  // Steps played for a box, their frames counted from the one after it shows.
  std::vector<std::vector<nxScriptStep>> replies;
  int deepest = 0;
  // The box the last reply plays on, as it showed.
  const nxComponent* replied = nullptr;
  std::string repliedTexts;
};

// Adds the steps to the script, their frames counted on from the current one (1 is the next).
void PlayAfter(nxScriptedEditor& app, const std::vector<nxScriptStep>& steps) {
  for (nxScriptStep step : steps) {
    step.frame += app.frame;
    app.script.push_back(step);
  }
}

void Answer(nxScriptedEditor& app, nxAnswers& a) {
  app.beforeFrame = [&app, &a](int) {
    a.deepest = std::max(a.deepest, app.modalDepth);
    nxComponent* const modal = app.GetModal();
    if (!modal) {
      a.replied = nullptr;
      return;
    }
    nxComponent* const client = modal->GetChild(kWidClient);
    nxComponent* const nameLine = client ? client->GetChild(kFdNameline) : nullptr;
    if (!nameLine) {
      const std::string texts = ModalTexts(modal);
      if (modal == a.replied && texts == a.repliedTexts) return;
      a.boxes.push_back(texts);
      if (!a.replies.empty()) {
        PlayAfter(app, a.replies.front());
        a.replies.erase(a.replies.begin());
        a.replied = modal;
        a.repliedTexts = texts;
        return;
      }
      int answer = nxcmdOK;
      if (!a.answers.empty()) {
        answer = a.answers.front();
        a.answers.erase(a.answers.begin());
      }
      app.Dismiss(answer);
      return;
    }
    a.dialogs.push_back(std::string(modal->GetText() ? modal->GetText() : "") + "|" +
                        (nameLine->GetText() ? nameLine->GetText() : ""));
    if (a.paths.empty()) {
      app.Dismiss(nxcmdCancel);
      return;
    }
    static_cast<nxFileDialog*>(client)->SetPath(a.paths.front().c_str());
    a.paths.erase(a.paths.begin());
    modal->SendCommand(client, nxcmdOK);
  };
}

// The world opened with Ctrl+O, its file dialog and the boxes answered through a from then on.
void OpenWorld(nxScriptedEditor& app, nxAnswers& a, const std::string& path) {
  a.paths = {path};
  Answer(app, a);
  app.script = ChordSteps(app.frame + 2, {kScanO, false, true, false});
  app.Run(5);
}

// A light placed with the light tool in the middle of the top view; its dialog is answered as the
// message boxes are.
void PlaceLight(nxScriptedEditor& app) {
  nxDraftView* const top = DraftViewNumber(app, 1);
  ASSERT_NE(nullptr, top);
  int x, y;
  ViewToScreen(top, top->Width() / 2, top->Height() / 2, x, y);
  app.script =
      Steps({{CommandStep(app.frame + 1, nxcmdRsCreateLight)}, Click(app.frame + 2, x, y)});
  app.Run(5);
}

bool Has(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// A menu item by its text (without the hot-key mark), searched through the submenus.
nxMenuItem* MenuItem(nxComponent* menu, const std::string& text) {
  nxComponent* child = menu ? menu->GetTop() : nullptr;
  for (int n = menu ? menu->ChildCount() : 0; n > 0 && child; n--, child = child->next) {
    if (child->GetText() && text == child->GetText()) return static_cast<nxMenuItem*>(child);
    if (nxMenuItem* const found = MenuItem(child, text)) return found;
  }
  return nullptr;
}

class nxWorldFateSetup : public nxRoomsmithDraftTest {
 protected:
  void SetUp() override {
    nxRoomsmithDraftTest::SetUp();
    for (const char* name : {"edited.zip", "things.zip", "stone.bmp", "wood.bmp", "floor.bmp",
                             "paint.bmp", "standard.zip"})
      scratch.Write(name, ReadWholeFile(std::string(NX_SOURCE_DIR "/data/worlds/") + name));
  }

  // strollview run headless on the level from the scratch directory until its first frame;
  // its exit code, with what it printed in output.
  int Walk(const std::string& level, std::string& output) {
    nxtest::RunHeadlessAndSilent(env, scratch);
    scratch.Write("quit.exec", "quit\n");
    const int status = std::system(("'" NX_BIN_DIR "/strollview' -nofps -exec quit.exec '" + level +
                                    "' > '" + scratch.File("walk.txt") + "' 2>&1")
                                       .c_str());
    output = scratch.Read("walk.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};
using nxWorldFateTest = nxEditorAppTestOf<nxWorldFateSetup>;

// The designer's loop: a level walked once holds its lighting; opened, a light deleted and saved
// over after the question, it holds no lighting of the old world, and the demo lights it as it
// lights the same world saved fresh. Another world saved over it leaves nothing of the first.
TEST_F(nxWorldFateTest, ASaveOverALitLevelIsLitAfreshInStrollview) {
  nxtest::CopyDataFiles(scratch, {"nubrx.cfg", "autoexec.cfg"});
  {
    nxZipArchive level(scratch.File("level.zip").c_str());
    const std::string text = LitRoom(), image = scratch.Read("stone.bmp");
    nxZipEntry* const world = level.NewFile("world", text.size());
    nxZipEntry* const stone = level.NewFile("stone.bmp", image.size());
    ASSERT_TRUE(world && level.Write(world, text.data(), text.size()) && stone &&
                level.Write(stone, image.data(), image.size()) && level.Flush());
  }
  std::string output;
  ASSERT_EQ(0, Walk("level.zip", output)) << output;
  const std::map<std::string, std::string> lit = Lighting(scratch.File("level.zip"));
  ASSERT_TRUE(lit.count("precalc_info") && lit.size() > 6) << output;

  nxAnswers a;
  a.paths = {scratch.File("level.zip"), scratch.File("level.zip"), scratch.File("fresh.zip")};
  Answer(*app, a);
  app->script = ChordSteps(app->frame + 2, {kScanO, false, true, false});
  app->Run(5);
  ASSERT_EQ(1, app->document.ModelCount());
  nxEditorModel* const room = app->document.GetModel(0);
  ASSERT_EQ(2, room->LightCount());
  ASSERT_TRUE(room->DeleteLight(1));
  app->NotifyModelChanged();
  app->script = Steps({ChordSteps(app->frame + 2, {kScanS, false, true, false}),
                       ChordSteps(app->frame + 7, {kScanS, false, true, false})});
  app->Run(11);
  EXPECT_EQ(1u, a.boxes.size());
  EXPECT_TRUE(Has(a.boxes, "level.zip' already exists.\nDo you want to replace it?"))
      << ::testing::PrintToString(a.boxes);

  std::set<std::string> names;
  for (const auto& m : Members(scratch.File("level.zip"))) names.insert(m.first);
  EXPECT_EQ((std::set<std::string>{"world", "stone.bmp"}), names);
  ASSERT_EQ(0, Walk("level.zip", output)) << output;
  ASSERT_EQ(0, Walk("fresh.zip", output)) << output;
  const std::map<std::string, std::string> relit = Lighting(scratch.File("level.zip"));
  EXPECT_EQ(Lighting(scratch.File("fresh.zip")), relit);
  EXPECT_NE(lit, relit);

  // Another world over it: the question again, then nothing of the room's level but what the
  // new world names, as in a save of it into a new file.
  a.paths = {scratch.File("edited.zip"), scratch.File("level.zip"), scratch.File("other.zip")};
  app->script = Steps({ChordSteps(app->frame + 2, {kScanO, false, true, false}),
                       ChordSteps(app->frame + 6, {kScanS, false, true, false}),
                       ChordSteps(app->frame + 11, {kScanS, false, true, false})});
  app->Run(15);
  EXPECT_EQ(2u, a.boxes.size()) << ::testing::PrintToString(a.boxes);
  std::set<std::string> over, other;
  for (const auto& m : Members(scratch.File("level.zip"))) over.insert(m.first);
  for (const auto& m : Members(scratch.File("other.zip"))) other.insert(m.first);
  EXPECT_EQ(other, over);
  EXPECT_EQ(0u, over.count("precalc_info"));
}

// Quit, Open and New world ask before the work goes; Cancel keeps it. A world as it was opened
// or saved goes without a question.
TEST_F(nxWorldFateTest, UnsavedWorkIsAskedForBeforeQuitOpenAndNewWorld) {
  nxAnswers a;
  OpenWorld(*app, a, scratch.File("edited.zip"));
  ASSERT_EQ(4, app->document.ModelCount());
  nxEditorModel* const hall = app->document.GetCurrentModel();
  const int vertices = hall->VertexCount();

  // A vertex inserted with the mouse in Draft [1].
  nxDraftView* const top = DraftViewNumber(*app, 1);
  ASSERT_NE(nullptr, top);
  int x, y;
  ViewToScreen(top, top->Width() / 3, top->Height() / 3, x, y);
  app->script =
      Steps({{CommandStep(app->frame + 2, nxcmdRsInsertVertex)}, Click(app->frame + 3, x, y)});
  app->Run(5);
  ASSERT_EQ(vertices + 1, hall->VertexCount());

  // Shift+Q, File > Quit (the menu opened and its item clicked), Ctrl+O and New world, each
  // answered with Cancel: the editor goes on with the vertex, no file dialog opened.
  nxMenu* const bar = app->GetMenuBar();
  nxMenuItem* const file = MenuItem(bar, "File");
  nxMenuItem* const quit = MenuItem(bar, "Quit");
  ASSERT_TRUE(file && quit);
  int fx, fy;
  ScreenCentre(file, fx, fy);
  a.answers = {nxcmdCancel, nxcmdCancel, nxcmdCancel, nxcmdCancel};
  app->script = ChordSteps(app->frame + 2, {kScanQ, true, false, false});
  app->Run(5);
  app->script = Click(app->frame + 2, fx, fy);
  app->Run(4);
  int qx, qy;
  ScreenCentre(quit, qx, qy);
  app->script = Click(app->frame + 2, qx, qy);
  app->Run(5);
  app->script = Steps({ChordSteps(app->frame + 2, {kScanO, false, true, false}),
                       {CommandStep(app->frame + 6, nxcmdRsNewWorld)}});
  app->Run(10);
  EXPECT_EQ(app->lastFrame, app->frame) << "the editor went on";
  ASSERT_EQ(4u, a.boxes.size());
  for (const std::string& box : a.boxes)
    EXPECT_NE(std::string::npos, box.find("The world has changes that are not saved")) << box;
  EXPECT_EQ(1u, a.dialogs.size());
  ASSERT_EQ(4, app->document.ModelCount());
  EXPECT_EQ(vertices + 1, app->document.GetModel(0)->VertexCount());

  // New world answered with OK drops the work; Shift+Q then ends the editor without a word.
  a.answers = {nxcmdOK};
  app->script = {CommandStep(app->frame + 2, nxcmdRsNewWorld)};
  app->Run(4);
  EXPECT_EQ(0, app->document.ModelCount());
  EXPECT_EQ(5u, a.boxes.size());
  app->script = ChordSteps(app->frame + 2, {kScanQ, true, false, false});
  app->Run(6);
  EXPECT_LT(app->frame, app->lastFrame) << "Shift+Q ended the editor";
  EXPECT_EQ(5u, a.boxes.size());
}

// The window's close request (its close button) asks what Quit asks: a world as it was opened
// goes at once, a light placed since is asked for once however often the request comes (the
// window system sends it twice, the user clicks again while the box is open); Cancel keeps the
// editor with the light, OK ends it.
TEST_F(nxWorldFateTest, TheWindowsCloseButtonAsksBeforeUnsavedWorkGoes) {
  nxAnswers a;
  OpenWorld(*app, a, scratch.File("edited.zip"));
  nxEditorModel* const hall = app->document.GetCurrentModel();
  ASSERT_TRUE(hall && hall->IsPlace());
  ASSERT_FALSE(app->document.IsModified());

  int start = app->frame;
  app->script = {CloseStep(start + 2)};
  app->Run(8);
  EXPECT_EQ(start + 2, app->frame) << "nothing unsaved: the editor ended at once";
  EXPECT_TRUE(a.boxes.empty()) << ::testing::PrintToString(a.boxes);

  const int lights = hall->LightCount();
  PlaceLight(*app);
  ASSERT_EQ(lights + 1, hall->LightCount());
  ASSERT_TRUE(app->document.IsModified());
  a.boxes.clear();

  const struct {
    int answer;
    bool running;
  } rows[] = {{nxcmdCancel, true}, {nxcmdOK, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.running ? "Cancel" : "OK");
    a.boxes.clear();
    a.answers = {row.answer};
    start = app->frame;
    app->script = {CloseStep(start + 2), CloseStep(start + 2), CloseStep(start + 3)};
    app->Run(8);
    EXPECT_EQ(row.running, app->frame == app->lastFrame) << "ended at frame " << app->frame;
    ASSERT_EQ(1u, a.boxes.size()) << ::testing::PrintToString(a.boxes);
    EXPECT_NE(std::string::npos, a.boxes[0].find("The world has changes that are not saved.\nDo "
                                                 "you want to discard them?"))
        << a.boxes[0];
    EXPECT_EQ(nullptr, app->GetModal());
    EXPECT_EQ(lights + 1, hall->LightCount());
    EXPECT_TRUE(app->document.IsModified());
  }
}

// A close request while a question shows (Open's and New world's about the unsaved work, the
// save's about the file it would replace) waits for its answer: one box at a time, each answered
// with its keys, and then the request is handled. It asks about the work still unsaved; once the
// save has gone through it ends the editor.
TEST_F(nxWorldFateTest, ACloseRequestWaitsForTheQuestionThatShows) {
  nxAnswers a;
  OpenWorld(*app, a, scratch.File("edited.zip"));
  nxEditorModel* const hall = app->document.GetCurrentModel();
  ASSERT_TRUE(hall && hall->IsPlace());
  const auto lightsSaved = [this]() {
    const std::string text = Members(scratch.File("edited.zip"))["world"];
    int n = 0;
    for (size_t at = text.find("LIGHT ("); at != std::string::npos;
         at = text.find("LIGHT (", at + 1))
      n++;
    return n;
  };
  const int saved = lightsSaved();

  const int lights = hall->LightCount();
  PlaceLight(*app);
  ASSERT_EQ(lights + 1, hall->LightCount());

  const std::string unsaved =
      "The world has changes that are not saved.\nDo you want to discard them?";
  const std::string replace = "edited.zip' already exists.\nDo you want to replace it?";
  // Two close requests (a close button may send two), then the question's answer.
  const auto closeThen = [](int scan) {
    return Steps({{CloseStep(1), CloseStep(1)}, KeyTap(3, scan)});
  };
  const struct {
    const char* question;
    std::vector<nxScriptStep> command;  // frames counted from the row's start
    std::vector<std::vector<nxScriptStep>> replies;
    std::vector<std::string> boxes;  // what the boxes say, one after the other
    bool running;
  } rows[] = {
      {"Open",
       ChordSteps(2, {kScanO, false, true, false}),
       {closeThen(kScanEsc), KeyTap(2, kScanEsc)},
       {unsaved, unsaved},
       true},
      {"New world",
       {CommandStep(2, nxcmdRsNewWorld)},
       {closeThen(kScanEsc), KeyTap(2, kScanEsc)},
       {unsaved, unsaved},
       true},
      {"replace, Escape",
       ChordSteps(2, {kScanS, false, true, false}),
       {closeThen(kScanEsc), KeyTap(2, kScanEsc)},
       {replace, unsaved},
       true},
      {"replace, Return",
       ChordSteps(2, {kScanS, false, true, false}),
       {closeThen(kScanEnter)},
       {replace},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.question);
    a.boxes.clear();
    a.deepest = 0;
    a.paths = {scratch.File("edited.zip")};
    a.replies = row.replies;
    app->script.clear();
    PlayAfter(*app, row.command);
    app->Run(20);
    EXPECT_EQ(1, a.deepest) << "boxes stacked";
    EXPECT_EQ(row.boxes.size(), a.boxes.size()) << ::testing::PrintToString(a.boxes);
    for (size_t i = 0; i < a.boxes.size() && i < row.boxes.size(); i++)
      EXPECT_NE(std::string::npos, a.boxes[i].find(row.boxes[i])) << a.boxes[i];
    EXPECT_EQ(row.running, app->frame == app->lastFrame) << "ended at frame " << app->frame;
    EXPECT_EQ(nullptr, app->GetModal());
    EXPECT_EQ(lights + 1, hall->LightCount());
    EXPECT_EQ(row.running, app->document.IsModified());
    EXPECT_EQ(row.running ? saved : saved + 1, lightsSaved());
  }
}

// The Edit menu's entries that have no command are shown unavailable.
TEST_F(nxWorldFateTest, UndoAndTheClipboardAreShownUnavailable) {
  nxMenu* const bar = app->GetMenuBar();
  for (const char* text : {"Undo", "Copy", "Cut", "Paste"}) {
    nxMenuItem* const item = MenuItem(bar, text);
    ASSERT_NE(nullptr, item) << text;
    EXPECT_TRUE(item->state & NXS_DISABLED) << text;
    EXPECT_FALSE(item->state & NXS_SELECTABLE) << text;
  }
  nxMenuItem* const select = MenuItem(bar, "Select");
  ASSERT_NE(nullptr, select);
  EXPECT_FALSE(select->state & NXS_DISABLED);
}

// A level without a name takes the models of a merged file, and keeps its own (missing) name and
// its start.
TEST_F(nxWorldFateTest, AMergeKeepsTheLevelsNameAndStart) {
  nxAnswers a;
  a.paths = {scratch.File("edited.zip"), scratch.File("things.zip"), scratch.File("merged.zip")};
  Answer(*app, a);
  app->script = Steps({ChordSteps(app->frame + 2, {kScanO, false, true, false}),
                       ChordSteps(app->frame + 6, {kScanO, true, true, false}),
                       ChordSteps(app->frame + 10, {kScanS, false, true, false})});
  app->Run(14);
  nxZipArchive merged(scratch.File("merged.zip").c_str());
  char* const member = merged.Read("world");
  ASSERT_NE(nullptr, member) << (a.boxes.empty() ? "" : a.boxes.back());
  const std::string text = member;
  delete[] member;
  EXPECT_EQ(0u, text.find("WORLD\n(\nSTART(  'hall', 0.00, 0.00, -1.00)\n")) << text;
  EXPECT_NE(std::string::npos, text.find("  Sector 'yard' (")) << text;
  EXPECT_NE(std::string::npos, text.find("  Sector 'hall' (")) << text;
}

// New world and opening another world take the closed world's textures off the list the
// polygon dialog offers.
TEST_F(nxWorldFateTest, TheTexturesOfAClosedWorldAreNoLongerOffered) {
  nxTextureList* const textures = app->world->GetTextures();
  const int own = textures->GetCount();
  nxAnswers a;
  a.paths = {scratch.File("things.zip"), scratch.File("edited.zip")};
  Answer(*app, a);
  app->script = ChordSteps(app->frame + 2, {kScanO, false, true, false});
  app->Run(5);
  ASSERT_EQ(1u, a.dialogs.size());
  const int things = textures->GetCount() - own;
  EXPECT_GE(things, 4);
  EXPECT_NE(nullptr, textures->FindByName("paint.bmp"));
  app->script = {CommandStep(app->frame + 2, nxcmdRsNewWorld)};
  app->Run(4);
  EXPECT_EQ(own, textures->GetCount());

  app->script = ChordSteps(app->frame + 2, {kScanO, false, true, false});
  app->Run(5);
  const int edited = textures->GetCount();
  a.paths = {scratch.File("things.zip"), scratch.File("edited.zip")};
  app->script = Steps({ChordSteps(app->frame + 2, {kScanO, false, true, false}),
                       ChordSteps(app->frame + 6, {kScanO, false, true, false})});
  app->Run(10);
  EXPECT_EQ(edited, textures->GetCount()) << "only the world opened last";
  EXPECT_EQ(nullptr, textures->FindByName("paint.bmp"));
  EXPECT_EQ(std::vector<std::string>(), a.boxes);
}

// Opening edited.zip after a level (itself or another one) leaves each of its textures on the
// list once, as the handle its polygons use; the load's closing count is that list's; a new
// sector takes the open level's stone.bmp; a save lists each texture once.
TEST_F(nxWorldFateTest, ALevelOpenedAfterAnotherListsOnlyItsOwnTextures) {
  nxTextureList* const textures = app->world->GetTextures();
  const int own = textures->GetCount();
  ASSERT_EQ(0, remove(scratch.File("stone.bmp").c_str()));
  for (const char* const first : {"edited.zip", "things.zip"}) {
    SCOPED_TRACE(first);
    nxAnswers a;
    a.paths = {scratch.File(first), scratch.File("edited.zip")};
    Answer(*app, a);
    app->script = ChordSteps(app->frame + 2, {kScanO, false, true, false});
    app->Run(5);
    ASSERT_EQ(1u, a.dialogs.size());
    testing::internal::CaptureStdout();
    app->script = ChordSteps(app->frame + 2, {kScanO, false, true, false});
    app->Run(5);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(2u, a.dialogs.size());
    ASSERT_STREQ("hall", app->document.GetModel(0)->GetName());

    std::map<std::string, std::vector<const nxTextureHandle*>> listed;
    for (int i = own; i < textures->GetCount(); i++)
      listed[nxNamedObjVector::GetName(textures->Get(i))].push_back(textures->Get(i));
    std::set<std::string> used;
    for (int m = 0; m < app->document.ModelCount(); m++) {
      const nxEditorModel* const model = app->document.GetModel(m);
      for (int p = 0; p < model->PolygonCount(); p++) {
        const nxTextureHandle* const texture = model->GetPolygon(p)->texture;
        if (!texture) continue;
        const char* const name = nxNamedObjVector::GetName(texture);
        used.insert(name);
        EXPECT_EQ(std::vector<const nxTextureHandle*>({texture}), listed[name]) << name;
      }
    }
    EXPECT_EQ((std::set<std::string>{"floor.bmp", "stone.bmp", "wood.bmp"}), used);
    EXPECT_EQ(0u, listed.count("paint.bmp"));
    const std::string count = "Number of textures in final world ";
    const size_t at = printed.rfind(count);
    ASSERT_NE(std::string::npos, at) << printed;
    EXPECT_EQ(textures->GetCount(), atoi(printed.c_str() + at + count.size())) << printed;

    // The bare name of a texture inside the level: no stone.bmp is beside it.
    a.paths = {scratch.File("stone.bmp")};
    app->script = {CommandStep(app->frame + 2, nxcmdRsCreateSector)};
    app->Run(4);
    ASSERT_EQ(1, static_cast<int>(listed["stone.bmp"].size()));
    EXPECT_EQ(listed["stone.bmp"][0], app->document.GetCurrentModel()->currentTexture);
    EXPECT_EQ(std::vector<std::string>(), a.boxes);

    const std::string saved = scratch.File(std::string("again-") + first);
    a.paths = {saved};
    app->script = ChordSteps(app->frame + 2, {kScanS, false, true, false});
    app->Run(6);
    const std::string text = Members(saved)["world"];
    for (const char* const name : {"floor.bmp", "stone.bmp", "wood.bmp"}) {
      const std::string entry = std::string("TEXTURE '") + name + "'";
      const size_t once = text.find(entry);
      EXPECT_NE(std::string::npos, once) << text;
      EXPECT_EQ(std::string::npos, text.find(entry, once + 1)) << text;
    }
    EXPECT_EQ(std::string::npos, text.find("paint.bmp")) << text;
  }
}

// The save's failure says what went wrong and nothing more; the About box and a success carry
// the blue notice icon, not the red one of errors; the texture dialog of a new model starts in
// the folder of the world opened, not on its file.
TEST_F(nxWorldFateTest, MessageBoxesSayWhatHappenedWithTheirIcon) {
  ASSERT_EQ(0, mkdir(scratch.File("taken.zip").c_str(), 0777));
  nxAnswers a;
  a.paths = {scratch.File("edited.zip"), scratch.File("taken.zip")};
  Answer(*app, a);
  app->script = Steps({ChordSteps(app->frame + 2, {kScanO, false, true, false}),
                       ChordSteps(app->frame + 6, {kScanS, false, true, false})});
  app->Run(10);
  ASSERT_FALSE(a.boxes.empty());
  EXPECT_NE(std::string::npos,
            a.boxes.back().find("There was an error detected\nwhen saving.\n\n'" +
                                scratch.File("taken.zip") + "' is a directory"))
      << a.boxes.back();
  EXPECT_FALSE(Has(a.boxes, "spacenote"));

  // The icon's colours, read off the screen once the About box is drawn.
  int red = 0, blue = 0, shown = 0;
  app->afterFrame = [this, &red, &blue, &shown](int) {
    nxComponent* const modal = app->GetModal();
    if (!modal) return;
    shown++;
    int x0 = 0, y0 = 0;
    modal->LocalToGlobal(x0, y0);
    for (int y = y0; y < y0 + modal->Height(); y++)
      for (int x = x0; x < x0 + modal->Width(); x++) {
        const nxRgb c = app->At(x, y);
        if (c.r > 150 && c.g < 40 && c.b < 40) red++;
        if (c.b > 200 && c.r < 40 && c.g < 100) blue++;
      }
  };
  app->beforeFrame = [this, &shown](int) {
    if (shown >= 2 && app->GetModal()) app->Dismiss(nxcmdOK);
  };
  app->script = {CommandStep(app->frame + 2, nxcmdRsAbout)};
  app->Run(6);
  EXPECT_GE(shown, 2);
  EXPECT_EQ(0, red);
  EXPECT_GT(blue, 100);
  app->afterFrame = nullptr;

  a.paths.clear();
  Answer(*app, a);
  app->script = {CommandStep(app->frame + 2, nxcmdRsCreateSector)};
  app->Run(5);
  ASSERT_FALSE(a.dialogs.empty());
  EXPECT_EQ("Load default texture file|", a.dialogs.back());
}

// A box's base stays outlined in its view while the editor waits for the depth drag.
TEST_F(nxWorldFateTest, TheBoxBaseStaysOutlinedWhileTheDepthIsAwaited) {
  app->document.NewModel(nxEditorModel::kSector);
  app->script = {CommandStep(app->frame + 2, nxcmdRsCreateBox)};
  app->Run(3);
  nxDraftView* const top = DraftViewNumber(*app, 1);
  ASSERT_NE(nullptr, top);
  const int x1 = top->Width() / 4, y1 = top->Height() / 4;
  const int x2 = top->Width() * 3 / 5, y2 = top->Height() * 3 / 5;
  // The pixels around the base's edges, as the view shows them.
  const auto border = [&]() {
    std::vector<nxRgb> pixels;
    for (int x = x1 + 3; x < x2 - 3; x++)
      for (const int y : {y1 - 1, y1, y1 + 1, y2 - 1, y2, y2 + 1}) {
        int sx, sy;
        ViewToScreen(top, x, y, sx, sy);
        pixels.push_back(app->At(sx, sy));
      }
    return pixels;
  };
  const std::vector<nxRgb> before = border();
  app->script = ViewDrag(top, app->frame + 2, {{x1, y1}, {(x1 + x2) / 2, (y1 + y2) / 2}, {x2, y2}});
  app->Run(7);
  ASSERT_EQ(3, presetDrag.solid_stage);
  const std::vector<nxRgb> waiting = border();
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); i++) changed += SameRgb(before[i], waiting[i]) ? 0 : 1;
  // Two of the six rows along each edge at least.
  EXPECT_GT(changed, before.size() / 4);
}

// The demo walks a level where no standard library is: it says which file is missing and shows
// the world.
TEST_F(nxWorldFateSetup, StrollviewWalksALevelWithoutTheStandardLibrary) {
  nxtest::CopyDataFiles(scratch, {"nubrx.cfg", "autoexec.cfg"});
  ASSERT_EQ(0, remove(scratch.File("standard.zip").c_str()));
  std::string output;
  EXPECT_EQ(0, Walk("edited.zip", output)) << output;
  EXPECT_NE(std::string::npos, output.find("The library file 'standard.zip' is missing")) << output;
  EXPECT_NE(std::string::npos, output.find("Cleaning up")) << output;
}

}  // namespace
