// The editor's file commands driven through the window callback: Ctrl+O and Ctrl+S with the file
// dialog, a broken world, names longer than the dialogs hold, worlds saved into another folder
// and walked in strollview, a model saved alone and merged back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/namedobjvector.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "engine/texturelist.h"
#include "nxws/filedialog.h"
#include "nxws/listbox.h"
#include "nxws/menu.h"
#include "nxws/window.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/draftview.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/app/settings.h"
#include "roomsmith/app/vertextools.h"
#include "roomsmith/model/editordocument.h"
#include "draft_helpers.h"
#include "roomsmith_helpers.h"
#include "strollview/strollview_data.h"
#include "util/ziparchive.h"

namespace {

class nxRoomsmithFileOwnAppTest : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    scratch.Write("edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  }
};
using nxRoomsmithFileTest = nxEditorAppTestOf<nxRoomsmithFileOwnAppTest>;

TEST_F(nxRoomsmithFileTest, CtrlOShowsTheCountsAndCtrlSWritesWhatTheWriterWrites) {
  std::vector<std::string> boxes;
  const std::vector<std::string> paths = {scratch.File("edited.zip"), scratch.File("saved.zip")};
  AnswerFileDialogs(*app, paths, boxes);
  app->script = Steps(
      {ChordSteps(2, {kScanO, false, true, false}), ChordSteps(6, {kScanS, false, true, false})});
  app->Run(10);
  EXPECT_EQ(std::vector<std::string>(), boxes);

  // Sectors come first: the hall is current, with the room's eight corners, six walls and its
  // light, in its only frame.
  ASSERT_EQ(4, app->document.ModelCount());
  EXPECT_STREQ("hall", app->document.GetCurrentModel()->GetName());
  EXPECT_EQ("8", InfoField(*app, kRsInfoVertices));
  EXPECT_EQ("6", InfoField(*app, kRsInfoPolygons));
  EXPECT_EQ("1", InfoField(*app, kRsInfoLights));
  EXPECT_EQ("1/1", InfoField(*app, kRsInfoFrames));
  // The world now is the one saved: the next Ctrl+S offers that file.
  EXPECT_STREQ(scratch.File("saved.zip").c_str(), app->worlds_path());

  std::string written;
  ASSERT_TRUE(app->document.SaveText(true, written));
  nxZipArchive saved(scratch.File("saved.zip").c_str());
  char* const member = saved.Read("world");
  ASSERT_NE(nullptr, member);
  EXPECT_EQ(written, std::string(member));
  delete[] member;
}

// Each file dialog answered in turn with the next path (Cancel once they are used up), the file it
// offered noted; message boxes noted and closed with OK.
void AnswerNotingOffers(nxScriptedEditor& app, const std::vector<std::string>& paths,
                        std::vector<std::string>& offered, std::vector<std::string>& boxes) {
  size_t next = 0;
  app.beforeFrame = [&app, paths, &offered, &boxes, next](int) mutable {
    nxComponent* const modal = app.GetModal();
    if (!modal) return;
    nxComponent* const client = modal->GetChild(kWidClient);
    if (!client || !client->GetChild(kFdNameline)) {
      boxes.push_back(ModalTexts(modal));
      app.Dismiss(nxcmdOK);
      return;
    }
    // The folder the dialog lists and the name in its name line.
    const char* const folder = client->GetChild(kFdPathline)->GetText();
    const char* const name = client->GetChild(kFdNameline)->GetText();
    std::string offer = folder ? folder : "";
    if (!offer.empty() && offer.back() != '/') offer += '/';
    offered.push_back(offer + (name ? name : ""));
    if (next >= paths.size()) {
      app.Dismiss(nxcmdCancel);
      return;
    }
    static_cast<nxFileDialog*>(client)->SetPath(paths[next++].c_str());
    modal->SendCommand(client, nxcmdOK);
  };
}

// After a save into a new file, Ctrl+S offers that file, not the one opened; a save that failed
// leaves the offer as it was.
TEST_F(nxRoomsmithFileTest, CtrlSOffersTheFileLastSaved) {
  ASSERT_EQ(0, mkdir(scratch.File("folder.zip").c_str(), 0777));
  std::vector<std::string> offered, boxes;
  AnswerNotingOffers(
      *app, {scratch.File("edited.zip"), scratch.File("first.zip"), scratch.File("folder.zip")},
      offered, boxes);
  app->script = ChordSteps(2, {kScanO, false, true, false});
  app->Run(5);
  for (int save = 0; save < 3; save++) {
    app->script = ChordSteps(app->frame + 1, {kScanS, false, true, false});
    app->Run(5);
  }
  ASSERT_EQ(4u, offered.size());
  EXPECT_EQ(scratch.File("edited.zip"), offered[1]);
  EXPECT_EQ(scratch.File("first.zip"), offered[2]);
  // The save onto a folder failed and said so.
  ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
  EXPECT_NE(std::string::npos, boxes[0].find("is a directory")) << boxes[0];
  EXPECT_EQ(scratch.File("first.zip"), offered[3]);
  EXPECT_TRUE(scratch.Exists("first.zip"));
}

// A save that the reader would refuse is not written: a portal into a room that has no shape
// yet (Model > Create > Room, then the portal dialog) names a sector that the file lacks. The
// message box says what the reader misses; the file there stays as it was.
TEST_F(nxRoomsmithFileTest, ASaveTheReaderWouldRefuseLeavesTheFileAndSaysWhy) {
  const std::string before = scratch.Read("edited.zip");
  std::vector<std::string> offered, boxes;
  AnswerNotingOffers(*app, {scratch.File("edited.zip"), scratch.File("edited.zip")}, offered,
                     boxes);
  app->script = ChordSteps(2, {kScanO, false, true, false});
  app->Run(5);
  ASSERT_TRUE(boxes.empty()) << boxes[0];
  nxEditorModel* const hall = app->document.GetModel(0);
  ASSERT_TRUE(hall->IsPlace());
  const nxEditorModel* const room = app->document.NewModel(nxEditorModel::kRoom);
  ASSERT_NE(nullptr, room);
  hall->GetPolygon(0)->portal = room->GetName();
  app->script = ChordSteps(app->frame + 1, {kScanS, false, true, false});
  app->Run(6);
  // The question whether to replace the file, then the refusal.
  ASSERT_EQ(2u, boxes.size()) << ::testing::PrintToString(boxes);
  EXPECT_NE(std::string::npos, boxes[0].find("already exists")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[1].find("would not\nopen again")) << boxes[1];
  EXPECT_NE(std::string::npos, boxes[1].find("'\nis as it was.")) << boxes[1];
  EXPECT_NE(std::string::npos,
            boxes[1].find("Sector '" + std::string(room->GetName()) + "' not found for portal"))
      << boxes[1];
  EXPECT_EQ(before, scratch.Read("edited.zip"));
  EXPECT_FALSE(scratch.Exists("edited.zip.saving~"));
}

// A light placed with the light tool where no room is: Ctrl+S says so before it saves; a light in
// a room saves without a word.
TEST_F(nxRoomsmithFileTest, ALightOutsideEveryRoomIsNamedBeforeTheSave) {
  const bool snap = editorSettings.snap_to_grid;
  editorSettings.snap_to_grid = false;
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "outside" : "inside");
    std::vector<std::string> offered, boxes;
    AnswerNotingOffers(*app, {scratch.File("edited.zip"), scratch.File("lit.zip")}, offered, boxes);
    app->script = ChordSteps(app->frame + 1, {kScanO, false, true, false});
    app->Run(5);
    nxEditorModel* const hall = app->document.GetCurrentModel();
    ASSERT_TRUE(hall && hall->IsPlace());
    const int lights = hall->LightCount();
    nxVec3 min, max;
    hall->SelectionBounds(min, max, false);
    // The top view centred on the hall, so far out for the light outside that its corner lies
    // beyond every room.
    nxDraftView* const top = DraftViewNumber(*app, 1);
    ASSERT_NE(nullptr, top);
    top->origin = (min + max) * 0.5f;
    top->extent = outside ? 4000 : 10;
    top->UpdateTransform();
    const int x = outside ? 2 : top->Width() / 2, y = outside ? 2 : top->Height() / 2;
    int sx, sy;
    ViewToScreen(top, x, y, sx, sy);
    // The light dialog is answered with OK.
    app->script = {CommandStep(app->frame + 1, nxcmdRsCreateLight),
                   MouseStep(app->frame + 2, 1, true, sx, sy),
                   MouseStep(app->frame + 2, 1, false, sx, sy)};
    app->Run(5);
    ASSERT_EQ(lights + 1, hall->LightCount());
    boxes.clear();
    app->script = ChordSteps(app->frame + 1, {kScanS, false, true, false});
    app->Run(5);
    EXPECT_TRUE(scratch.Exists("lit.zip"));
    const std::string said = ::testing::PrintToString(boxes);
    EXPECT_EQ(outside, said.find("outside every room") != std::string::npos) << said;
    if (outside) {
      EXPECT_NE(std::string::npos, said.find("of '" + std::string(hall->GetName()) + "'")) << said;
    }
    remove(scratch.File("lit.zip").c_str());
  }
  editorSettings.snap_to_grid = snap;
}

// The start room emptied with the Delete tool, two clicks on opposite corners in the top view
// (each picked from the chooser of the two corners there), Cancel at the question about the
// annex's portal into it: Ctrl+S says that the START lies in a room without polygons, where
// the player would fall for ever. OK saves all the same, Cancel does not.
TEST_F(nxRoomsmithFileTest, AStartInARoomWithoutPolygonsIsNamedBeforeTheSave) {
  const int kScanDel = 83;
  for (const int answer : {nxcmdCancel, nxcmdOK}) {
    SCOPED_TRACE(answer == nxcmdOK ? "OK" : "Cancel");
    const std::string level = scratch.File(answer == nxcmdOK ? "fall.zip" : "unsaved.zip");
    std::vector<std::string> offered, boxes;
    AnswerNotingOffers(*app, {scratch.File("edited.zip"), level}, offered, boxes);
    app->script = ChordSteps(app->frame + 1, {kScanO, false, true, false});
    app->Run(5);
    nxEditorModel* const hall = app->document.GetCurrentModel();
    ASSERT_TRUE(hall && std::string("hall") == hall->GetName());
    // The second round's open asked first whether the emptied hall may go.
    boxes.clear();
    nxDraftView* const top = DraftViewNumber(*app, 1);
    ASSERT_NE(nullptr, top);
    top->origin = nxVec3(0, 0, 0);
    top->extent = 10;
    top->UpdateTransform();

    // The chooser gets a click on the corner wanted, the question about the portals Cancel,
    // the warning of the save this round's answer; the file dialogs go on as before.
    nxVec3 corner;
    int answeredFrame = -10;
    std::string warned;
    const std::function<void(int)> files = app->beforeFrame;
    app->beforeFrame = [&, files](const int frame) {
      nxComponent* const modal = app->GetModal();
      if (modal && modal == top->chooser_menu) {
        // The click plays in the next frame; the chooser is still open when that one starts.
        if (frame <= answeredFrame + 1) return;
        answeredFrame = frame;
        for (int v = 0; v < hall->VertexCount(); v++)
          if (hall->GetVertex(v).Position() == corner)
            if (nxMenuItem* const item = top->chooser_menu->FindItem(nxcmdRsChooseVertex + v)) {
              int x, y;
              ScreenCentre(item, x, y);
              const std::vector<nxScriptStep> click = Click(frame + 1, x, y);
              app->script.insert(app->script.end(), click.begin(), click.end());
              return;
            }
        ADD_FAILURE() << "the chooser lists no corner at the place wanted";
        app->Dismiss(nxcmdCancel);
        return;
      }
      const std::string texts = modal ? ModalTexts(modal) : "";
      if (texts.find("no polygons left") != std::string::npos) {
        boxes.push_back(texts);
        app->Dismiss(nxcmdCancel);
      } else if (texts.find("Warning") == 0 && texts.find("replace") == std::string::npos) {
        warned = texts;
        app->Dismiss(answer);
      } else {
        files(frame);
      }
    };
    // The Delete key takes the Delete tool; each corner takes the three walls it joins.
    app->script = KeyTap(app->frame + 1, kScanDel);
    app->Run(2);
    for (const nxVec3& at : {nxVec3(-2, 1, 2), nxVec3(2, -1, -2)}) {
      corner = at;
      int sx, sy;
      const nxVec2 p = top->WorldToScreen(at);
      ViewToScreen(top, int(p.x), int(p.y), sx, sy);
      app->script = Click(app->frame + 1, sx, sy);
      app->Run(6);
    }
    EXPECT_EQ(0, hall->PolygonCount());
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_NE(std::string::npos,
              boxes[0].find("'hall' has no polygons left, but 1 portal leads into it:"))
        << boxes[0];

    app->script = ChordSteps(app->frame + 1, {kScanS, false, true, false});
    app->Run(5);
    EXPECT_NE(std::string::npos, warned.find("The START lies in a room without polygons,\nwhere "
                                             "the player falls for ever:\n  (0, 0, -1) of 'hall'"))
        << warned;
    // The hall's light went with its walls: one box says both.
    EXPECT_NE(std::string::npos, warned.find("outside every room and lights")) << warned;
    EXPECT_EQ(answer == nxcmdOK, scratch.Exists(level));
    EXPECT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    app->beforeFrame = nullptr;
  }
}

// A save that makes a new archive is the ordinary case: it says nothing on the standard output
// about the world the archive does not hold yet.
TEST_F(nxRoomsmithFileTest, SavingIntoANewArchiveSaysNothingOfTheMissingWorld) {
  std::vector<std::string> boxes;
  AnswerFileDialogs(*app, {scratch.File("edited.zip"), scratch.File("new.zip")}, boxes);
  app->script = ChordSteps(2, {kScanO, false, true, false});
  app->Run(5);
  ASSERT_EQ(4, app->document.ModelCount());
  testing::internal::CaptureStdout();
  app->script = ChordSteps(app->frame + 1, {kScanS, false, true, false});
  app->Run(5);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::vector<std::string>(), boxes);
  ASSERT_TRUE(scratch.Exists("new.zip"));
  EXPECT_EQ(std::string::npos, printed.find("doesn't exists")) << printed;
}

TEST_F(nxRoomsmithFileTest, ABrokenWorldGivesTheMessageAndKeepsTheModels) {
  app->document.SetFailurePause(0);
  {
    nxZipArchive broken(scratch.File("edited.zip").c_str());
    const std::string text = "WORLD\n(\n  Sector 'cut' (\n    VERTEX (1,";
    broken.DeleteFile("world");
    nxZipEntry* const entry = broken.NewFile("world", text.size());
    ASSERT_TRUE(entry && broken.Write(entry, text.data(), text.size()) && broken.Flush());
  }
  app->document.NewModel(3);
  app->document.NewModel(2);
  std::vector<std::string> boxes;
  AnswerFileDialogs(*app, {scratch.File("edited.zip")}, boxes);
  app->script = ChordSteps(3, {kScanO, false, true, false});
  app->Run(8);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Error\n")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("There was an error loading file data")) << boxes[0];
  EXPECT_EQ(2, app->document.ModelCount());
  EXPECT_EQ(1, app->document.GetCurrentModelIndex());
}

TEST_F(nxRoomsmithFileTest, NamesLongerThanTheDialogsHoldAreRefused) {
  std::vector<std::string> boxes;
  const std::vector<std::string> paths = {scratch.File("edited.zip"),
                                          scratch.File(std::string(81, 'n') + ".zip")};
  AnswerFileDialogs(*app, paths, boxes);
  app->script = Steps(
      {ChordSteps(2, {kScanO, false, true, false}), ChordSteps(6, {kScanS, false, true, false})});
  app->Run(10);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Not valid file name")) << boxes[0];
  EXPECT_FALSE(scratch.Exists(std::string(81, 'n') + ".zip"));
}

TEST_F(nxRoomsmithFileTest, ANewModelTakesTheTextureChosenForIt) {
  scratch.Write("stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  scratch.Write("broken.bmp", "BM not an image");
  const int sectors = app->world->sectors.Length();
  std::vector<std::string> boxes;
  AnswerFileDialogs(*app, {scratch.File("stone.bmp"), scratch.File("broken.bmp")}, boxes);
  app->script = {CommandStep(2, nxcmdRsCreateSector), CommandStep(6, nxcmdRsCreateSprite),
                 CommandStep(10, nxcmdRsCreateThing)};
  app->Run(14);
  // The sprite's texture did not load: as with the cancelled thing, the model stays without a
  // texture and without an engine object.
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Cannot load texture file")) << boxes[0];
  ASSERT_EQ(3, app->document.ModelCount());
  const nxEditorModel* const sector = app->document.GetModel(0);
  EXPECT_EQ(nxEditorModel::kSector, sector->GetKind());
  ASSERT_NE(nullptr, sector->currentTexture);
  EXPECT_STREQ("stone.bmp", nxNamedObjVector::GetName(sector->currentTexture));
  EXPECT_EQ(sectors + 1, app->world->sectors.Length());
  EXPECT_EQ(nullptr, app->document.GetModel(1)->currentTexture);
  EXPECT_EQ(0, app->world->spriteTemplates.Length());
  EXPECT_EQ(0, app->world->thingTemplates.Length());
  EXPECT_EQ(app->document.GetModel(2), app->document.GetCurrentModel());
  EXPECT_EQ(nullptr, app->document.GetCurrentModel()->currentTexture);
  EXPECT_EQ("0", InfoField(*app, kRsInfoVertices)) << "the new model's counts";
}

// The textures of the open level are at hand for a new model: the bare name of one (inside the
// level archive, with no file on disk) and a file that holds the same image both give the
// level's own texture, so that a name is one texture; Edit polygon info lists a name once, also
// after a merged level brought a texture of it. A texture that cannot be loaded is named with
// the reason.
TEST_F(nxRoomsmithFileTest, TheOpenLevelsTexturesServeNewModels) {
  mkdir(scratch.File("pick").c_str(), 0755);
  scratch.Write("pick/stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  scratch.Write("sample.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/sample.zip"));
  scratch.Write("broken.bmp", "BM not an image");
  ASSERT_FALSE(scratch.Exists("stone.bmp"));
  std::vector<std::string> boxes;
  AnswerFileDialogs(
      *app,
      {scratch.File("edited.zip"), scratch.File("stone.bmp"), scratch.File("pick/stone.bmp"),
       scratch.File("missing.bmp"), scratch.File("broken.bmp")},
      boxes);
  app->script = Steps({ChordSteps(2, {kScanO, false, true, false}),
                       {CommandStep(6, nxcmdRsCreateSector)},
                       {CommandStep(10, nxcmdRsCreateSector)},
                       {CommandStep(14, nxcmdRsCreateSprite)},
                       {CommandStep(18, nxcmdRsCreateThing)}});
  app->Run(22);

  ASSERT_EQ(8, app->document.ModelCount());
  const nxEditorModel* const hall = app->document.GetModel(0);
  ASSERT_STREQ("hall", hall->GetName());
  const nxTextureHandle* const stone = hall->GetPolygon(0)->texture;
  ASSERT_NE(nullptr, stone);
  ASSERT_STREQ("stone.bmp", nxNamedObjVector::GetName(stone));
  EXPECT_EQ(stone, app->document.GetModel(4)->currentTexture) << "the bare name";
  EXPECT_EQ(stone, app->document.GetModel(5)->currentTexture) << "the same image by path";
  nxTextureList* const textures = app->world->GetTextures();
  const auto named = [textures](const char* name) {
    int n = 0;
    for (int i = 0; i < textures->GetCount(); i++) {
      const char* const own = nxNamedObjVector::GetName(textures->Get(i));
      n += own && std::string(own) == name ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(1, named("stone.bmp"));
  // The sprite's and the thing's textures did not load: each message names the file and why.
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos,
            boxes[0].find("Cannot load texture file 'missing.bmp'\n'" +
                          scratch.File("missing.bmp") + "': No such file or directory"))
      << boxes[0];
  EXPECT_NE(std::string::npos, boxes[1].find("Cannot load texture file 'broken.bmp'")) << boxes[1];
  EXPECT_NE(std::string::npos, boxes[1].find("not a GIF, PNG, JPEG, TGA or BMP image")) << boxes[1];
  EXPECT_EQ(nullptr, app->document.GetModel(6)->currentTexture);
  EXPECT_EQ(nullptr, app->document.GetModel(7)->currentTexture);

  // A level merged in brings its own stone.bmp; the polygon dialog still lists the name once.
  boxes.clear();
  AnswerFileDialogs(*app, {scratch.File("sample.zip")}, boxes);
  app->script = {CommandStep(app->frame + 2, nxcmdRsOpenModel)};
  app->Run(6);
  ASSERT_GT(app->document.ModelCount(), 8) << testing::PrintToString(boxes);
  std::vector<std::string> listed;
  nxEditorPolygon* const wall = app->document.GetModel(0)->GetPolygon(0);
  bool opened = false;
  app->beforeFrame = [&](int) {
    nxComponent* const modal = app->GetModal();
    if (!opened) {
      opened = true;
      PolygonInfoDialog(app.get(), *wall);
    } else if (modal && listed.empty()) {
      nxListBox* const list =
          static_cast<nxListBox*>(modal->GetChild(kWidClient)->GetChild(kDialogControlId + 3));
      list->ForEachItem(
          [](nxListBoxItem* const item, void* const data) {
            static_cast<std::vector<std::string>*>(data)->push_back(
                item->GetText() ? item->GetText() : "");
            return false;
          },
          &listed, false);
      app->Dismiss(nxcmdCancel);
    }
  };
  app->Run(4);
  EXPECT_EQ(1, std::count(listed.begin(), listed.end(), std::string("stone.bmp")));
  EXPECT_EQ(1, std::count(listed.begin(), listed.end(), std::string("wood.bmp")));
  EXPECT_EQ(stone, wall->texture);
}

// A row of rooms along z, each joined to its neighbours by portals and lit by a light of its own.
std::string RowOfRooms(const int rooms) {
  std::string text = "WORLD 'row' (\n  TEXTURES (TEXTURE 'stone.bmp' ())\n  START ('r0',0,0,0)\n";
  for (int i = 0; i < rooms; i++) {
    const std::string z = std::to_string(6 * i);
    text += "  ROOM 'r" + std::to_string(i) + "' (\n    MOVE (MATRIX (IDENTITY) V (0,0," + z +
            "))\n    DIM (4,2,6)\n    TEXTURE ('stone.bmp')\n";
    if (i + 1 < rooms)
      text += "    PORTAL (POLYGON ('north') SECTOR ('r" + std::to_string(i + 1) + "'))\n";
    if (i > 0) text += "    PORTAL (POLYGON ('south') SECTOR ('r" + std::to_string(i - 1) + "'))\n";
    text += "    LIGHT (0,1," + z + ":3,1,1,1,0)\n  )\n";
  }
  return text + ")\n";
}

// Every pixel of the screen, row by row.
std::vector<nxRgb> Screen(nxScriptedEditor& app) {
  std::vector<nxRgb> pixels;
  for (int y = 0; y < app.Height(); y++)
    for (int x = 0; x < app.Width(); x++) pixels.push_back(app.At(x, y));
  return pixels;
}

// A thousand rooms in a row: the view along the row draws every room over the others, more
// than the drawing queue holds for a frame. The frame after the open, which redraws every
// window over the reader's log and the file dialog, shows each window as it shows drawn apart
// from the others: none is left in pieces, grey or with a broken title.
TEST_F(nxRoomsmithFileTest, EveryWindowIsWholeAfterALongOpen) {
  scratch.Write("stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  scratch.Write("row.txt", RowOfRooms(1000));
  std::vector<std::string> boxes;
  AnswerFileDialogs(*app, {scratch.File("row.txt")}, boxes);
  app->script = ChordSteps(2, {kScanO, false, true, false});
  app->Run(8);
  ASSERT_EQ(std::vector<std::string>(), boxes);
  ASSERT_EQ(1000, app->document.ModelCount());
  const std::vector<nxRgb> whole = Screen(*app);

  std::vector<nxComponent*> windows;
  app->ForEach(
      [](nxComponent* c, void* data) {
        static_cast<std::vector<nxComponent*>*>(data)->push_back(c);
        return false;
      },
      &windows);
  ASSERT_GE(windows.size(), 7u) << "the menu bar, three tool windows, three drafts, the camera";
  app->beforeFrame = nullptr;
  for (nxComponent* const window : windows) {
    window->Invalidate(true);
    app->Run(1);
  }
  // The desktop last, around the windows.
  app->Invalidate(false);
  app->Run(1);
  const std::vector<nxRgb> apart = Screen(*app);
  ASSERT_EQ(whole.size(), apart.size());
  int differ = 0, first = -1;
  for (size_t i = 0; i < whole.size(); i++)
    if (!SameRgb(whole[i], apart[i])) {
      if (first < 0) first = int(i);
      differ++;
    }
  EXPECT_EQ(0, differ) << "first at (" << first % app->Width() << ", " << first / app->Width()
                       << ")";
}

// Each world opened and saved through the dialogs into a folder of its own, away from its
// library and images: strollview, run headless on the saved file from a directory whose
// standard.zip is the program's own library, reads it without a word and shows it; the
// editor opens it again.
TEST_F(nxRoomsmithFileOwnAppTest, AWorldSavedIntoAnotherFolderIsWalkedInStrollview) {
  for (const char* folder : {"worlds", "elsewhere"})
    ASSERT_EQ(0, mkdir(scratch.File(folder).c_str(), 0777));
  for (const char* name :
       {"sample.zip", "standard.zip", "figure.txt", "stone.bmp", "quadrants.bmp", "sample.zip"})
    scratch.Write(std::string("worlds/") + name,
                  ReadWholeFile(std::string(NX_SOURCE_DIR "/data/worlds/") + name));
  // A plain world beside whose wood is red, opened after a level whose wood is brown.
  ASSERT_EQ(0, mkdir(scratch.File("red").c_str(), 0777));
  const std::string sample = ReadWholeFile(NX_SOURCE_DIR "/data/worlds/sample.txt");
  scratch.Write("red/sample.txt", sample);
  for (const char* name : {"stone.bmp", "floor.bmp"})
    scratch.Write(std::string("red/") + name,
                  ReadWholeFile(std::string(NX_SOURCE_DIR "/data/worlds/") + name));
  const std::string brown = ReadWholeFile(NX_SOURCE_DIR "/data/worlds/wood.bmp");
  std::string red = brown;
  // Every pixel of the 24-bit image (blue, green, red after the 54-byte header) turned red.
  for (size_t at = 54; at + 3 <= red.size(); at += 3) {
    red[at] = 0;
    red[at + 1] = 0;
    red[at + 2] = char(200);
  }
  scratch.Write("red/wood.bmp", red);

  {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    std::vector<std::string> boxes;
    AnswerFileDialogs(app,
                      {scratch.File("worlds/sample.zip"), scratch.File("elsewhere/sample.zip"),
                       scratch.File("worlds/figure.txt"), scratch.File("elsewhere/figure.txt"),
                       scratch.File("worlds/sample.zip"), scratch.File("red/sample.txt"),
                       scratch.File("elsewhere/red.zip")},
                      boxes);
    // Open, save; open, save; open, open, save.
    app.script.clear();
    for (int i = 0; i < 7; i++) {
      const bool open = i < 4 ? i % 2 == 0 : i < 6;
      for (const nxScriptStep& step :
           ChordSteps(2 + 4 * i, {open ? kScanO : kScanS, false, true, false}))
        app.script.push_back(step);
    }
    app.Run(32);
    // Only the comments of the files read are said to go.
    ASSERT_EQ(3u, boxes.size());
    for (const std::string& box : boxes) {
      EXPECT_NE(std::string::npos, box.find("The comments of the file read are not kept")) << box;
      EXPECT_EQ(std::string::npos, box.find("needs these files")) << box;
    }
    EXPECT_EQ(red, [&] {
      nxZipArchive saved(scratch.File("elsewhere/red.zip").c_str());
      size_t size = 0;
      char* const bytes = saved.Read("wood.bmp", &size);
      const std::string image = bytes ? std::string(bytes, size) : std::string();
      delete[] bytes;
      return image;
    }());
  }

  nxtest::CopyDataFiles(scratch, {"nubrx.cfg", "standard.zip", "autoexec.cfg"});
  nxtest::RunHeadlessAndSilent(env, scratch);
  scratch.Write("look.exec", "capture\nquit\n");
  for (const char* world : {"elsewhere/sample.zip", "elsewhere/figure.txt", "elsewhere/red.zip"}) {
    SCOPED_TRACE(world);
    remove(scratch.File("nubrx00.pcx").c_str());
    const std::string command = "'" NX_BIN_DIR "/strollview' -nofps -exec look.exec '" +
                                std::string(world) + "' > '" + scratch.File("output.txt") +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = scratch.Read("output.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    for (const char* fault : {"Can't", "Couldn't", "not found", "rror"})
      EXPECT_EQ(std::string::npos, output.find(fault)) << fault << "\n" << output;
    EXPECT_TRUE(scratch.Exists("nubrx00.pcx")) << output;
  }
  nxScriptedEditor app;
  ASSERT_TRUE(app.Initialize());
  for (const char* world : {"elsewhere/sample.zip", "elsewhere/figure.txt", "elsewhere/red.zip"})
    EXPECT_TRUE(app.document.Open(scratch.File(world).c_str(), true))
        << world << ": " << app.document.GetError();
}

// The start world's hall saved alone through Save Model, then New world and Open Model: the
// hall comes back with the things and the sprite it places; merged into the start world it
// comes back alone, with no second copy of them.
TEST_F(nxRoomsmithFileTest, AModelSavedAloneMergesBackThroughTheDialogs) {
  ASSERT_EQ(0, mkdir(scratch.File("start").c_str(), 0777));
  ASSERT_EQ(0, mkdir(scratch.File("out").c_str(), 0777));
  for (const char* name : nxtest::kStrollviewFiles)
    scratch.Write(std::string("start/") + name,
                  ReadWholeFile(std::string(NX_SOURCE_DIR "/data/") + name));
  std::vector<std::string> boxes;
  AnswerFileDialogs(
      *app,
      {scratch.File("start/world"), scratch.File("out/hall.zip"), scratch.File("out/hall.zip"),
       scratch.File("start/world"), scratch.File("out/hall.zip")},
      boxes);
  app->script = ChordSteps(2, {kScanO, false, true, false});
  app->Run(5);
  int hall = -1;
  for (int i = 0; i < app->document.ModelCount(); i++)
    if (std::string(app->document.GetModel(i)->GetName()) == "hall") hall = i;
  ASSERT_LE(0, hall);
  app->document.SelectModel(hall);
  const int models = app->document.ModelCount();
  app->script = Steps({ChordSteps(app->frame + 1, {kScanS, true, true, false}),
                       {CommandStep(app->frame + 5, nxcmdRsNewWorld)},
                       ChordSteps(app->frame + 7, {kScanO, true, true, false})});
  app->Run(12);
  // The open said that the urn's model file is not kept; the merge into an empty world, that
  // the hall's doors lead nowhere now.
  ASSERT_EQ(2u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("FILE of thing template 'urn'")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[1].find("hall/north_door to 'stair1'\nhall/east_door to "
                                             "'pool'"))
      << boxes[1];
  ASSERT_EQ(4, app->document.ModelCount());
  EXPECT_STREQ("hall", app->document.GetModel(0)->GetName());
  for (int i = 1; i < 4; i++) EXPECT_FALSE(app->document.GetModel(i)->IsPlace());

  app->script = Steps({ChordSteps(app->frame + 1, {kScanO, false, true, false}),
                       ChordSteps(app->frame + 5, {kScanO, true, true, false})});
  app->Run(10);
  // The merged hall is work of its own: Open asks before it goes.
  ASSERT_EQ(4u, boxes.size()) << boxes.back();
  EXPECT_NE(std::string::npos, boxes[2].find("The world has changes that are not saved"))
      << boxes[2];
  EXPECT_NE(std::string::npos, boxes[3].find("FILE of thing template 'urn'")) << boxes[3];
  ASSERT_EQ(models + 1, app->document.ModelCount());
  const nxEditorModel* const merged = app->document.GetModel(models);
  EXPECT_TRUE(merged->IsPlace());
  int portals = 0;
  for (int p = 0; p < merged->PolygonCount(); p++) portals += merged->GetPolygon(p)->HasPortal();
  EXPECT_EQ(2, portals);
}

}  // namespace
