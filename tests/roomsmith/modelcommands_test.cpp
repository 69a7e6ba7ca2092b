// The commands on the current model driven through the window callback: the frame keys, the
// selection keys, frame insertion refused for a sector, and New world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roomsmith/model/editordocument.h"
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

}  // namespace
