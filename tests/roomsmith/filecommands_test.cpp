// The editor's file commands driven through the window callback: Ctrl+O and Ctrl+S with the file
// dialog, a broken world, names longer than the dialogs hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/namedobjvector.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "nxws/filedialog.h"
#include "nxws/window.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith_helpers.h"
#include "util/ziparchive.h"

namespace {

class nxRoomsmithFileTest : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    scratch.Write("edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  }
};

TEST_F(nxRoomsmithFileTest, CtrlOShowsTheCountsAndCtrlSWritesWhatTheWriterWrites) {
  nxScriptedEditor app;
  ASSERT_TRUE(app.Initialize());
  std::vector<std::string> boxes;
  const std::vector<std::string> paths = {scratch.File("edited.zip"), scratch.File("saved.zip")};
  AnswerFileDialogs(app, paths, boxes);
  app.script = Steps(
      {ChordSteps(2, {kScanO, false, true, false}), ChordSteps(6, {kScanS, false, true, false})});
  app.Run(10);
  EXPECT_EQ(std::vector<std::string>(), boxes);

  // Sectors come first: the hall is current, with the room's eight corners, six walls and its
  // light, in its only frame.
  ASSERT_EQ(4, app.document.ModelCount());
  EXPECT_STREQ("hall", app.document.GetCurrentModel()->GetName());
  EXPECT_EQ("8", InfoField(app, kRsInfoVertices));
  EXPECT_EQ("6", InfoField(app, kRsInfoPolygons));
  EXPECT_EQ("1", InfoField(app, kRsInfoLights));
  EXPECT_EQ("1/1", InfoField(app, kRsInfoFrames));
  EXPECT_STREQ(scratch.File("edited.zip").c_str(), app.worlds_path());

  std::string written;
  ASSERT_TRUE(app.document.SaveText(true, written));
  nxZipArchive saved(scratch.File("saved.zip").c_str());
  char* const member = saved.Read("world");
  ASSERT_NE(nullptr, member);
  EXPECT_EQ(written, std::string(member));
  delete[] member;
}

TEST_F(nxRoomsmithFileTest, ABrokenWorldGivesTheMessageAndKeepsTheModels) {
  nxScriptedEditor app;
  ASSERT_TRUE(app.Initialize());
  app.document.SetFailurePause(0);
  {
    nxZipArchive broken(scratch.File("edited.zip").c_str());
    const std::string text = "WORLD\n(\n  Sector 'cut' (\n    VERTEX (1,";
    broken.DeleteFile("world");
    nxZipEntry* const entry = broken.NewFile("world", text.size());
    ASSERT_TRUE(entry && broken.Write(entry, text.data(), text.size()) && broken.Flush());
  }
  app.document.NewModel(3);
  app.document.NewModel(2);
  std::vector<std::string> boxes;
  AnswerFileDialogs(app, {scratch.File("edited.zip")}, boxes);
  app.script = ChordSteps(3, {kScanO, false, true, false});
  app.Run(8);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Error\n")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[0].find("There was an error loading file data")) << boxes[0];
  EXPECT_EQ(2, app.document.ModelCount());
  EXPECT_EQ(1, app.document.GetCurrentModelIndex());
}

TEST_F(nxRoomsmithFileTest, NamesLongerThanTheDialogsHoldAreRefused) {
  nxScriptedEditor app;
  ASSERT_TRUE(app.Initialize());
  std::vector<std::string> boxes;
  const std::vector<std::string> paths = {scratch.File("edited.zip"),
                                          scratch.File(std::string(81, 'n') + ".zip")};
  AnswerFileDialogs(app, paths, boxes);
  app.script = Steps(
      {ChordSteps(2, {kScanO, false, true, false}), ChordSteps(6, {kScanS, false, true, false})});
  app.Run(10);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Not valid file name")) << boxes[0];
  EXPECT_FALSE(scratch.Exists(std::string(81, 'n') + ".zip"));
}

TEST_F(nxRoomsmithFileTest, ANewModelTakesTheTextureChosenForIt) {
  scratch.Write("stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  scratch.Write("broken.bmp", "BM not an image");
  nxScriptedEditor app;
  ASSERT_TRUE(app.Initialize());
  const int sectors = app.world->sectors.Length();
  std::vector<std::string> boxes;
  AnswerFileDialogs(app, {scratch.File("stone.bmp"), scratch.File("broken.bmp")}, boxes);
  app.script = {CommandStep(2, nxcmdRsCreateSector), CommandStep(6, nxcmdRsCreateSprite),
                CommandStep(10, nxcmdRsCreateThing)};
  app.Run(14);
  // The sprite's texture did not load: as with the cancelled thing, the model stays without a
  // texture and without an engine object.
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Cannot load texture file")) << boxes[0];
  ASSERT_EQ(3, app.document.ModelCount());
  const nxEditorModel* const sector = app.document.GetModel(0);
  EXPECT_EQ(nxEditorModel::kSector, sector->GetKind());
  ASSERT_NE(nullptr, sector->currentTexture);
  EXPECT_STREQ("stone.bmp", nxNamedObjVector::GetName(sector->currentTexture));
  EXPECT_EQ(sectors + 1, app.world->sectors.Length());
  EXPECT_EQ(nullptr, app.document.GetModel(1)->currentTexture);
  EXPECT_EQ(0, app.world->spriteTemplates.Length());
  EXPECT_EQ(0, app.world->thingTemplates.Length());
  EXPECT_EQ(app.document.GetModel(2), app.document.GetCurrentModel());
  EXPECT_EQ(nullptr, app.document.GetCurrentModel()->currentTexture);
  EXPECT_EQ("0", InfoField(app, kRsInfoVertices)) << "the new model's counts";
}

}  // namespace
