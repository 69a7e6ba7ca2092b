// The commands on the current model driven through the window callback: the frame keys, the
// selection keys, frame insertion refused for a sector, and New world.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "nxws/window.h"
#include "roomsmith/model/editordocument.h"
#include "roomsmith/model/editormodel.h"
#include "roomsmith/model/editorparts.h"
#include "roomsmith_helpers.h"

namespace {

const int kScanUpKey = 72, kScanDownKey = 80, kScanPlus = 78;

class nxRoomsmithModelFiles : public nxRoomsmithTest {
 protected:
  void SetUp() override {
    nxRoomsmithTest::SetUp();
    scratch.Write("edited.zip", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/edited.zip"));
  }
};
using nxRoomsmithModelTest = nxEditorAppTestOf<nxRoomsmithModelFiles>;

// Notes what each message box says and closes it with its default button.
void AnswerMessageBoxes(nxScriptedEditor& app, std::vector<std::string>& boxes) {
  app.beforeFrame = [&app, &boxes](int) {
    if (nxComponent* const modal = app.GetModal()) {
      boxes.push_back(ModalTexts(modal));
      app.Dismiss(nxcmdOK);
    }
  };
}

TEST_F(nxRoomsmithModelTest, FrameAndSelectionKeysWorkOnTheCurrentModel) {
  ASSERT_TRUE(app->document.Open(scratch.File("edited.zip").c_str(), true));
  app->document.SelectModel(3);  // the sprite with two frames
  nxEditorModel* const sprite = app->document.GetCurrentModel();
  ASSERT_EQ(2, sprite->FrameCount());
  int notices = 0;
  app->intercept = [&notices](const nxInputEvent& e) {
    if (e.Type == kEvBroadcast && e.code == nxcmdRsModelChanged) notices++;
    return false;
  };
  struct Step {
    nxChord chord;
    int frame;    // current frame after the key
    int notices;  // notices it sent
    const char* shown;
  } steps[] = {
      {{kScanDownKey, false, true, false}, 0, 0, "1/2"},  // the first frame: nothing
      {{kScanUpKey, false, true, false}, 1, 1, "2/2"},
      {{kScanUpKey, false, true, false}, 1, 0, "2/2"},  // the last frame: nothing
      {{kScanDownKey, false, true, false}, 0, 1, "1/2"},
  };
  app->UpdateModelInfo();
  for (const Step& s : steps) {
    notices = 0;
    app->script = ChordSteps(app->frame + 1, s.chord);
    app->Run(3);
    EXPECT_EQ(s.frame, sprite->GetCurrentFrame());
    EXPECT_EQ(s.notices, notices);
    EXPECT_EQ(s.shown, InfoField(*app, kRsInfoFrames));
  }

  // Ctrl+'+' selects every vertex of the current frame.
  app->script = ChordSteps(app->frame + 1, {kScanPlus, false, true, false});
  app->Run(3);
  for (int i = 0; i < sprite->VertexCount(); i++) EXPECT_TRUE(sprite->GetVertex(i).selected) << i;

  // Inserting a frame into a sector is refused with a message.
  app->document.SelectModel(0);
  std::vector<std::string> boxes;
  AnswerMessageBoxes(*app, boxes);
  app->script = {CommandStep(app->frame + 1, nxcmdRsInsertFrame)};
  app->Run(4);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos,
            boxes[0].find("The type of current model\ndoes not allow multiple frames"))
      << boxes[0];
  EXPECT_EQ(1, app->document.GetCurrentModel()->FrameCount());

  // New world empties the editor.
  app->script = {CommandStep(app->frame + 1, nxcmdRsNewWorld)};
  app->Run(2);
  EXPECT_EQ(0, app->document.ModelCount());
  EXPECT_EQ(nullptr, app->document.GetCurrentModel());
}

TEST_F(nxRoomsmithModelTest, StatisticsFollowDeleteAndCountTheTexturesUsed) {
  ASSERT_TRUE(app->document.Open(scratch.File("edited.zip").c_str(), true));
  app->document.SelectModel(0);
  nxEditorModel* const model = app->document.GetCurrentModel();
  app->Run(2);
  const int vertices = model->VertexCount(), polygons = model->PolygonCount();
  ASSERT_GT(polygons, 0);
  EXPECT_EQ(std::to_string(vertices), InfoField(*app, kRsInfoVertices));
  EXPECT_EQ(std::to_string(polygons), InfoField(*app, kRsInfoPolygons));
  std::set<const void*> used;
  for (int p = 0; p < polygons; p++)
    if (model->GetPolygon(p)->texture) used.insert(model->GetPolygon(p)->texture);
  ASSERT_FALSE(used.empty());
  EXPECT_EQ(std::to_string(used.size()), InfoField(*app, kRsInfoTextures));

  const int kScanDel = 83, kScanEquals = 13;
  // Ctrl+Shift+'+' selects every polygon, Ctrl+Shift+Del deletes them: the vertices stay.
  app->script = Steps({ChordSteps(app->frame + 1, {kScanEquals, true, true, false}),
                       ChordSteps(app->frame + 3, {kScanDel, true, true, false})});
  app->Run(5);
  EXPECT_EQ(0, model->PolygonCount());
  EXPECT_EQ("0", InfoField(*app, kRsInfoPolygons));
  EXPECT_EQ(std::to_string(vertices), InfoField(*app, kRsInfoVertices));
  EXPECT_EQ("0", InfoField(*app, kRsInfoTextures));
  // Ctrl+'+' selects every vertex, Ctrl+Del deletes them.
  app->script = Steps({ChordSteps(app->frame + 1, {kScanPlus, false, true, false}),
                       ChordSteps(app->frame + 3, {kScanDel, false, true, false})});
  app->Run(5);
  EXPECT_EQ(0, model->VertexCount());
  EXPECT_EQ("0", InfoField(*app, kRsInfoVertices));
}

TEST_F(nxRoomsmithModelTest, ModelPropertiesRenamesAndModelDeleteDeletesTheCurrentModel) {
  ASSERT_TRUE(app->document.Open(scratch.File("edited.zip").c_str(), true));
  app->document.SelectModel(0);
  nxEditorModel* const model = app->document.GetCurrentModel();
  const std::string old = model->GetName();
  // Another model's portal that leads into this one.
  int portals = 0;
  for (int m = 0; m < app->document.ModelCount(); m++)
    for (int p = 0; p < app->document.GetModel(m)->PolygonCount(); p++) {
      const std::string& target = app->document.GetModel(m)->GetPolygon(p)->portal;
      portals += target.find(old) != std::string::npos;
    }
  ASSERT_GT(portals, 0) << "the fixture world joins its sectors";
  const std::string other = app->document.GetModel(1)->GetName();
  const int count = app->document.ModelCount();

  // The name line typed into: a name of another model, one that cannot be written, a good one
  // between blanks, which are no part of it.
  std::vector<std::string> boxes;
  std::vector<std::string> names = {other, "bad'name", "  atrium "};
  size_t typed = 0;
  app->beforeFrame = [&](int) {
    nxComponent* const modal = app->GetModal();
    if (!modal) return;
    const std::string title = modal->GetText() ? modal->GetText() : "";
    if (title == "Model properties" && typed < names.size()) {
      nxComponent* const line = modal->GetChild(kWidClient)->GetChild(int(0xc0000000u));
      ASSERT_NE(nullptr, line);
      if (typed == 0) {
        EXPECT_EQ(old, line->GetText());
      }
      line->SetText(names[typed++].c_str());
      app->Dismiss(nxcmdOK);
      return;
    }
    boxes.push_back(ModalTexts(modal));
    app->Dismiss(nxcmdOK);
  };
  for (size_t i = 0; i < names.size(); i++) {
    app->script = {CommandStep(app->frame + 1, nxcmdRsModelProperties)};
    app->Run(4);
  }
  ASSERT_EQ(2u, boxes.size()) << ::testing::PrintToString(boxes);
  EXPECT_NE(std::string::npos, boxes[0].find("There is already a model")) << boxes[0];
  EXPECT_NE(std::string::npos, boxes[1].find("Not valid model name")) << boxes[1];
  EXPECT_STREQ("atrium", model->GetName());
  int renamed = 0;
  for (int m = 0; m < app->document.ModelCount(); m++)
    for (int p = 0; p < app->document.GetModel(m)->PolygonCount(); p++) {
      const std::string& target = app->document.GetModel(m)->GetPolygon(p)->portal;
      EXPECT_EQ(std::string::npos, target.find(" " + old + " ")) << target;
      // By the name alone: the reader takes blanks around it as part of the name.
      renamed += target == "atrium";
    }
  EXPECT_EQ(portals, renamed);

  // Model > Delete asks first and then deletes the current model.
  boxes.clear();
  app->script = {CommandStep(app->frame + 1, nxcmdRsDeleteModel)};
  app->Run(4);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("Are you sure you want to\ndelete selected model?"));
  EXPECT_EQ(count - 1, app->document.ModelCount());
  for (int m = 0; m < app->document.ModelCount(); m++)
    EXPECT_STRNE("atrium", app->document.GetModel(m)->GetName());
}

}  // namespace
