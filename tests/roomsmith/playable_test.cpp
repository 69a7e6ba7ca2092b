// A level built in the editor is played in the walk-through demo: two sector boxes drawn with
// the mouse, joined by an automatic portal, a light placed, the world saved; then strollview,
// run headless from a command script on that world, walks from the first room through the
// portal into the second and captures what it shows there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/namedobjvector.h"
#include "engine/texture.h"
#include "nxws/button.h"
#include "nxws/filedialog.h"
#include "nxws/listbox.h"
#include "nxws/window.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/modeldialogs.h"
#include "roomsmith/app/presets.h"
#include "roomsmith/app/settings.h"
#include "strollview/strollview_data.h"
#include "util/ziparchive.h"
#include "draft_helpers.h"

namespace {

std::string WorldText(const std::string& path) {
  nxZipArchive archive(path.c_str());
  size_t size = 0;
  char* const member = archive.Read("world", &size);
  const std::string text = member ? std::string(member, size) : std::string();
  delete[] member;
  return text;
}

std::pair<int, int> Pixel(const nxDraftView* view, const nxVec3& p) {
  const nxVec2 q = view->WorldToScreen(p);
  return {int(q.x), int(q.y)};
}

// The share of the picture's pixels that are grey (stone) and brown (wood), read through
// ImageMagick; false when it cannot be read.
bool Shades(const std::string& image, double& grey, double& brown) {
  const std::string rgb = image + ".rgb";
  const std::string command = "convert '" + image + "' -depth 8 'rgb:" + rgb + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  const std::string bytes = nxtest::ReadFile(rgb);
  const size_t n = bytes.size() / 3;
  if (n == 0) return false;
  size_t greys = 0, browns = 0;
  for (size_t i = 0; i < n; i++) {
    const int r = uint8_t(bytes[3 * i]), g = uint8_t(bytes[3 * i + 1]),
              b = uint8_t(bytes[3 * i + 2]);
    if (r + g + b < 30) continue;  // black: nothing drawn there
    if (std::abs(r - b) < 12 && std::abs(r - g) < 12) greys++;
    else if (r > b + 30 && g > b) browns++;
  }
  grey = double(greys) / double(n);
  brown = double(browns) / double(n);
  return true;
}

class nxRoomsmithPlayableTest : public nxRoomsmithDraftTest {
 protected:
  void SetUp() override {
    nxRoomsmithDraftTest::SetUp();
    scratch.Write("stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
    scratch.Write("wood.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/wood.bmp"));
  }

  // The box of the current model from the corner a to the corner b in the top view, 1.5 high,
  // dragged up in the back view, as the session test draws one.
  void DrawBox(nxScriptedEditor& app, const nxVec3& a, const nxVec3& b) {
    DrawSolid(app, nxcmdRsCreateBox, a, b);
  }

  // A solid of the mode: its base dragged from a to b in the top view, 1.5 high, dragged up in
  // the back view (the depth is measured in the view it is dragged in).
  void DrawSolid(nxScriptedEditor& app, const int mode, const nxVec3& a, const nxVec3& b) {
    nxDraftView* const top = DraftViewNumber(app, 1);
    nxDraftView* const back = DraftViewNumber(app, 2);
    ASSERT_TRUE(top && back);
    const int depth =
        int(std::lround(1.5f * float((back->Width() + back->Height()) / 2) / back->extent));
    const std::pair<int, int> floor(back->Width() / 2, back->Height() - 8);
    const int f = app.frame;
    app.script =
        Steps({{CommandStep(f + 1, mode)},
               ViewDrag(top, f + 2, {Pixel(top, a), Pixel(top, (a + b) * 0.5f), Pixel(top, b)}),
               ViewDrag(back, f + 6,
                        {floor,
                         {floor.first, floor.second - depth / 2},
                         {floor.first, floor.second - depth}})});
    app.Run(10);
  }

  // The stone hall and the wooden annex north of it, with the default names the editor gives
  // (s0 and s1), joined by Auto Portal along the shared wall and saved with Ctrl+S into the
  // level: the first two file dialogs pick the textures, the third the level.
  void BuildTwoRooms(const std::string& level) {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    std::vector<std::string> boxes;
    AnswerFileDialogs(app, {scratch.File("stone.bmp"), scratch.File("wood.bmp"), level}, boxes);
    editorSettings.snap_to_grid = true;
    app.Run(2);
    nxDraftView* const top = DraftViewNumber(app, 1);
    ASSERT_NE(nullptr, top);
    top->extent = 10;
    top->origin = nxVec3(0, 0, 0);
    top->UpdateTransform();
    for (const float north : {1.0f, 3.0f}) {
      app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
      app.Run(4);
      DrawBox(app, nxVec3(-1, 0, north), nxVec3(1, 0, north - (north < 2 ? 4 : 2)));
    }
    ASSERT_EQ(2, app.document.ModelCount());
    const int f = app.frame;
    app.script =
        Steps({{CommandStep(f + 1, nxcmdRsAutoPortal)},
               ViewDrag(top, f + 2,
                        {Pixel(top, nxVec3(-1.2f, 0, 1.1f)), Pixel(top, nxVec3(1.2f, 0, 0.9f))})});
    app.Run(6);
    app.script = ChordSteps(app.frame + 1, {kScanS, false, true, false});
    app.Run(4);
    ASSERT_EQ(1u, boxes.size()) << boxes.back();
    ASSERT_NE(std::string::npos, boxes[0].find("Portal between sector")) << boxes[0];
  }

  // Walks the level in strollview from its start thirty steps north, with a picture at the
  // start and one at the end; the output, and false when it did not run.
  bool Walk(const std::string& level, std::string& output) {
    nxtest::CopyDataFiles(scratch, {"nubrx.cfg", "standard.zip", "autoexec.cfg"});
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", scratch.File("audio.raw"));
    std::string script = "capture\n";
    for (int i = 0; i < 30; i++) script += "i_forward\n";
    script += "coordsave\ncapture\nquit\n";
    scratch.Write("walk.exec", script);
    const std::string command = "'" NX_BIN_DIR "/strollview' -nofps -exec walk.exec '" + level +
                                "' > '" + scratch.File("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(nxRoomsmithPlayableTest, TwoBoxesAPortalAndALightAreWalkedThroughInStrollview) {
  const std::string level = scratch.File("level.zip");
  {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    std::vector<std::string> boxes;
    AnswerFileDialogs(app, {scratch.File("stone.bmp"), scratch.File("wood.bmp"), level}, boxes);
    editorSettings.snap_to_grid = true;
    app.Run(2);
    nxDraftView* const top = DraftViewNumber(app, 1);
    ASSERT_NE(nullptr, top);
    // The top view shows the whole of both boxes.
    top->extent = 10;
    top->origin = nxVec3(0, 0, 0);
    top->UpdateTransform();
    for (const nxVec3& corner : {nxVec3(-1.2f, 0, -3), nxVec3(1.2f, 0, 3)}) {
      const std::pair<int, int> p = Pixel(top, corner);
      ASSERT_TRUE(p.first > 0 && p.first < top->Width() && p.second > 0 &&
                  p.second < top->Height());
    }

    // A stone hall, four units long, and a wooden annex north of it, sharing its north wall.
    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(4);
    nxEditorModel* const hall = app.document.GetCurrentModel();
    ASSERT_NE(nullptr, hall);
    ASSERT_TRUE(hall->SetName("hall"));
    DrawBox(app, nxVec3(-1, 0, 1), nxVec3(1, 0, -3));
    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(4);
    nxEditorModel* const annex = app.document.GetCurrentModel();
    ASSERT_NE(hall, annex);
    ASSERT_TRUE(annex->SetName("annex"));
    DrawBox(app, nxVec3(-1, 0, 3), nxVec3(1, 0, 1));
    ASSERT_EQ(6, hall->PolygonCount());
    ASSERT_EQ(6, annex->PolygonCount());

    // A rubber band along the shared wall in the top view makes the portal pair.
    int f = app.frame;
    app.script =
        Steps({{CommandStep(f + 1, nxcmdRsAutoPortal)},
               ViewDrag(top, f + 2,
                        {Pixel(top, nxVec3(-1.2f, 0, 1.1f)), Pixel(top, nxVec3(1.2f, 0, 0.9f))})});
    app.Run(6);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Portal between sector")) << boxes[0];

    // A light in the middle of the annex, with the light dialog's values.
    f = app.frame;
    const std::pair<int, int> middle = Pixel(top, nxVec3(0, 0, 2));
    int sx, sy;
    ViewToScreen(top, middle.first, middle.second, sx, sy);
    app.script = {CommandStep(f + 1, nxcmdRsCreateLight), MouseStep(f + 2, 1, true, sx, sy),
                  MouseStep(f + 2, 1, false, sx, sy)};
    app.Run(5);
    ASSERT_EQ(1, annex->LightCount());

    // Ctrl+S.
    app.script = ChordSteps(app.frame + 1, {kScanS, false, true, false});
    app.Run(4);
    ASSERT_EQ(2u, boxes.size()) << boxes.back();
  }
  const std::string text = WorldText(level);
  EXPECT_EQ(0u, text.find("WORLD\n(\nSTART(  'hall', 0.00, 0.75, -1.00)\n")) << text;
  EXPECT_NE(std::string::npos, text.find(" PORTAL (annex)")) << text;
  EXPECT_NE(std::string::npos, text.find(" PORTAL (hall)")) << text;
  // The light where it was clicked (no snapping for lights), with the dialog's radius and colour.
  const size_t light = text.find("    LIGHT (0,0,");
  ASSERT_NE(std::string::npos, light) << text;
  EXPECT_EQ(text.find(":20,1,1,1,0)\n", light), text.find('\n', light) - 12) << text;

  // The demo on that world: a picture from the start in the middle of the hall, looking north
  // at the portal, thirty steps north, the camera's place and a second picture.
  std::string output;
  ASSERT_TRUE(Walk(level, output)) << output;
  EXPECT_EQ(std::string::npos, output.find("not found")) << output;
  const std::string coord = scratch.Read("coord");
  EXPECT_NE(std::string::npos, coord.find("annex")) << coord << output;

  // At the start the hall's stone surrounds the annex seen through the portal; in the annex only
  // its wood shows.
  double grey = 0, brown = 0;
  ASSERT_TRUE(Shades(scratch.File("nubrx00.pcx"), grey, brown)) << output;
  EXPECT_GT(grey, 0.15) << brown;
  EXPECT_GT(brown, 0.05) << grey;
  ASSERT_TRUE(Shades(scratch.File("nubrx01.pcx"), grey, brown)) << output;
  EXPECT_LT(grey, 0.02) << brown;
  EXPECT_GT(brown, 0.5) << grey;
}

TEST_F(nxRoomsmithPlayableTest, APrismRoomIsEnteredThroughItsPortalAndItsWallsAreSeenFromInside) {
  const std::string level = scratch.File("prism.zip");
  {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    std::vector<std::string> boxes;
    AnswerFileDialogs(app, {scratch.File("stone.bmp"), scratch.File("wood.bmp"), level}, boxes);
    editorSettings.snap_to_grid = true;
    editorSettings.prism_sides = 4;
    app.Run(2);
    nxDraftView* const top = DraftViewNumber(app, 1);
    ASSERT_NE(nullptr, top);
    top->extent = 10;
    top->origin = nxVec3(0, 0, 0);
    top->UpdateTransform();

    // The stone hall as before; north of it a wooden prism of four sides, dragged in the top
    // view from its middle to its north-east corner: a square from (-1, 1) to (1, 3).
    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(4);
    nxEditorModel* const hall = app.document.GetCurrentModel();
    ASSERT_NE(nullptr, hall);
    ASSERT_TRUE(hall->SetName("hall"));
    DrawBox(app, nxVec3(-1, 0, 1), nxVec3(1, 0, -3));
    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(4);
    nxEditorModel* const loft = app.document.GetCurrentModel();
    ASSERT_NE(hall, loft);
    ASSERT_TRUE(loft->SetName("loft"));
    DrawSolid(app, nxcmdRsCreatePrism, nxVec3(0, 0, 2), nxVec3(1, 0, 3));
    ASSERT_EQ(6, loft->PolygonCount());
    ASSERT_EQ(8, loft->VertexCount());

    int f = app.frame;
    app.script =
        Steps({{CommandStep(f + 1, nxcmdRsAutoPortal)},
               ViewDrag(top, f + 2,
                        {Pixel(top, nxVec3(-1.2f, 0, 1.1f)), Pixel(top, nxVec3(1.2f, 0, 0.9f))})});
    app.Run(6);
    ASSERT_EQ(1u, boxes.size()) << ::testing::PrintToString(boxes);
    EXPECT_NE(std::string::npos, boxes[0].find("Portal between sector")) << boxes[0];
    app.script = ChordSteps(app.frame + 1, {kScanS, false, true, false});
    app.Run(4);
    ASSERT_EQ(1u, boxes.size()) << boxes.back();
  }
  const std::string text = WorldText(level);
  EXPECT_NE(std::string::npos, text.find(" PORTAL (loft)")) << text;

  std::string output;
  ASSERT_TRUE(Walk(level, output)) << output;
  EXPECT_EQ(std::string::npos, output.find("not found")) << output;
  const std::string coord = scratch.Read("coord");
  EXPECT_NE(std::string::npos, coord.find("loft"))
      << "the walk stopped at the portal: " << coord << output;
  // Inside the prism its wooden walls, ends and floor fill the picture.
  double grey = 0, brown = 0;
  ASSERT_TRUE(Shades(scratch.File("nubrx01.pcx"), grey, brown)) << output;
  EXPECT_GT(brown, 0.5) << grey;
}

// The keys of a US keyboard that type the text, a character a frame from the frame on, with
// Shift held for capitals and the shifted signs; characters it has no key for are left out.
std::vector<nxScriptStep> TypedSteps(int frame, const std::string& text) {
  static const std::string keys = std::string("\0\0", 2) + "1234567890-=\b\tqwertyuiop[]\n" +
                                  std::string("\0", 1) + "asdfghjkl;'`" + std::string("\0", 1) +
                                  "\\zxcvbnm,./";
  static const std::string plain = "1234567890',-./;=[\\]`", shifted = "!@#$%^&*()\"<_>?:+{|}~";
  std::vector<nxScriptStep> steps;
  for (const char c : text) {
    char key = c;
    bool shift = false;
    if (c >= 'A' && c <= 'Z') {
      key = char(c - 'A' + 'a');
      shift = true;
    } else if (shifted.find(c) != std::string::npos) {
      key = plain[shifted.find(c)];
      shift = true;
    }
    const size_t scan = keys.find(key, 2);
    if (scan == std::string::npos) continue;
    if (shift) steps.push_back(KeyStep(frame, kScanShift, true));
    steps.push_back(KeyStep(frame, int(scan), true));
    steps.push_back(KeyStep(frame, int(scan), false));
    if (shift) steps.push_back(KeyStep(frame, kScanShift, false));
    frame++;
  }
  return steps;
}

// Answers each file dialog in turn: a typed answer is keyed into the name line and sent with
// Enter, another is set as the dialog's path and taken with OK; message boxes are noted and
// closed with their default button.
struct nxDialogAnswer {
  bool typed;
  std::string path;
};
void AnswerDialogsTyping(nxScriptedEditor& app, const std::vector<nxDialogAnswer>& answers,
                         std::vector<std::string>& boxes) {
  size_t next = 0;
  bool typing = false;
  app.beforeFrame = [&app, answers, &boxes, next, typing](int frame) mutable {
    nxComponent* const modal = app.GetModal();
    if (!modal) {
      typing = false;
      return;
    }
    nxComponent* const client = modal->GetChild(kWidClient);
    nxFileDialog* const dialog =
        client && client->GetChild(kFdNameline) ? static_cast<nxFileDialog*>(client) : nullptr;
    if (!dialog) {
      boxes.push_back(ModalTexts(modal));
      app.Dismiss(nxcmdOK);
      return;
    }
    if (typing) return;
    if (next >= answers.size()) {
      app.Dismiss(nxcmdCancel);
      return;
    }
    const nxDialogAnswer& answer = answers[next++];
    if (!answer.typed) {
      dialog->SetPath(answer.path.c_str());
      modal->SendCommand(dialog, nxcmdOK);
      return;
    }
    typing = true;
    app.script = Steps({TypedSteps(frame + 1, answer.path),
                        KeyTap(frame + 1 + int(answer.path.size()), kScanEnter)});
  };
}

std::vector<std::string> MemberNames(const std::string& path) {
  nxZipArchive archive(path.c_str());
  return archive.MemberNames();
}

TEST_F(nxRoomsmithPlayableTest, ATextureTypedWithItsPathIsNamedAndStoredByItsFileName) {
  ASSERT_EQ(0, mkdir(scratch.File("textures").c_str(), 0777));
  ASSERT_EQ(0, mkdir(scratch.File("other").c_str(), 0777));
  ASSERT_EQ(0, mkdir(scratch.File("plain").c_str(), 0777));
  const std::string wood = ReadWholeFile(NX_SOURCE_DIR "/data/worlds/wood.bmp");
  scratch.Write("textures/wood.bmp", wood);
  // Another image under the same file name.
  scratch.Write("other/wood.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  const std::string level = scratch.File("level.zip");
  ASSERT_LE(scratch.File("textures/wood.bmp").size(), 80u) << "the name line holds 80";
  {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    std::vector<std::string> boxes;
    AnswerDialogsTyping(app,
                        {{true, scratch.File("textures/wood.bmp")},
                         {true, scratch.File("other/wood.bmp")},
                         {true, scratch.File("textures/wood.bmp")},
                         {false, level}},
                        boxes);
    editorSettings.snap_to_grid = true;
    app.Run(2);
    nxDraftView* const top = DraftViewNumber(app, 1);
    ASSERT_NE(nullptr, top);
    top->extent = 10;
    top->origin = nxVec3(0, 0, 0);
    top->UpdateTransform();

    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(int(scratch.File("textures/wood.bmp").size()) + 6);
    nxEditorModel* const hall = app.document.GetCurrentModel();
    ASSERT_NE(nullptr, hall);
    ASSERT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_NE(nullptr, hall->currentTexture);
    EXPECT_STREQ("wood.bmp", nxNamedObjVector::GetName(hall->currentTexture));
    ASSERT_TRUE(hall->SetName("hall"));
    DrawBox(app, nxVec3(-1, 0, 1), nxVec3(1, 0, -3));
    ASSERT_EQ(6, hall->PolygonCount());

    // Another file of the same name is refused with a message; the model is left without it.
    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(int(scratch.File("other/wood.bmp").size()) + 6);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("another texture named 'wood.bmp'")) << boxes[0];
    EXPECT_EQ(nullptr, app.document.GetCurrentModel()->currentTexture);

    // The same file again is the same texture.
    app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
    app.Run(int(scratch.File("textures/wood.bmp").size()) + 6);
    ASSERT_EQ(1u, boxes.size()) << boxes.back();
    ASSERT_NE(nullptr, app.document.GetCurrentModel()->currentTexture);

    app.script = ChordSteps(app.frame + 1, {kScanS, false, true, false});
    app.Run(4);
    ASSERT_EQ(1u, boxes.size()) << boxes.back();
    ASSERT_TRUE(app.document.Save(scratch.File("plain/level.txt").c_str(), true))
        << app.document.GetError();
  }
  const std::string text = WorldText(level);
  EXPECT_NE(std::string::npos, text.find("    TEXTURE 'wood.bmp' (")) << text;
  EXPECT_NE(std::string::npos, text.find("TEXNR ('wood.bmp')")) << text;
  EXPECT_EQ(std::string::npos, text.find('/')) << text;
  const std::vector<std::string> members = MemberNames(level);
  EXPECT_NE(members.end(), std::find(members.begin(), members.end(), "wood.bmp"))
      << ::testing::PrintToString(members);
  for (const std::string& member : members) EXPECT_NE('/', member[0]) << member;
  EXPECT_EQ(wood, [&] {
    nxZipArchive saved(level.c_str());
    size_t size = 0;
    char* const bytes = saved.Read("wood.bmp", &size);
    const std::string image = bytes ? std::string(bytes, size) : std::string();
    delete[] bytes;
    return image;
  }());
  // A plain text world has the image beside it, under the name it gives.
  EXPECT_NE(std::string::npos, scratch.Read("plain/level.txt").find("TEXNR ('wood.bmp')"));
  EXPECT_EQ(wood, ReadWholeFile(scratch.File("plain/wood.bmp")));

  std::string output;
  ASSERT_TRUE(Walk(level, output)) << output;
  for (const char* fault : {"not found", "Couldn't", "Can't"})
    EXPECT_EQ(std::string::npos, output.find(fault)) << output;
  double grey = 0, brown = 0;
  ASSERT_TRUE(Shades(scratch.File("nubrx00.pcx"), grey, brown)) << output;
  EXPECT_GT(brown, 0.5) << grey;
}

// The annex emptied by selecting all its vertices and Ctrl+Del: the editor says which portal of
// the hall still leads into it; OK makes that portal a wall, Cancel keeps it.
TEST_F(nxRoomsmithPlayableTest, EmptyingARoomOthersPortalIntoAsksWhetherTheirPortalsStay) {
  const int kScanDelete = 83;
  for (const int answer : {nxcmdOK, nxcmdCancel}) {
    SCOPED_TRACE(answer == nxcmdOK ? "OK" : "Cancel");
    const std::string level = scratch.File(answer == nxcmdOK ? "walls.zip" : "kept.zip");
    std::vector<std::string> boxes;
    {
      nxScriptedEditor app;
      ASSERT_TRUE(app.Initialize());
      AnswerFileDialogs(app, {scratch.File("stone.bmp"), scratch.File("wood.bmp"), level}, boxes);
      // The question about the portals gets the answer of this round.
      const std::function<void(int)> files = app.beforeFrame;
      app.beforeFrame = [&app, &boxes, files, answer](int frame) {
        nxComponent* const modal = app.GetModal();
        const std::string texts = modal ? ModalTexts(modal) : "";
        if (texts.find("no polygons left") == std::string::npos) return files(frame);
        boxes.push_back(texts);
        app.Dismiss(answer);
      };
      editorSettings.snap_to_grid = true;
      app.Run(2);
      nxDraftView* const top = DraftViewNumber(app, 1);
      ASSERT_NE(nullptr, top);
      top->extent = 10;
      top->origin = nxVec3(0, 0, 0);
      top->UpdateTransform();
      app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
      app.Run(4);
      nxEditorModel* const hall = app.document.GetCurrentModel();
      ASSERT_TRUE(hall && hall->SetName("hall"));
      DrawBox(app, nxVec3(-1, 0, 1), nxVec3(1, 0, -3));
      app.script = {CommandStep(app.frame + 1, nxcmdRsCreateSector)};
      app.Run(4);
      nxEditorModel* const annex = app.document.GetCurrentModel();
      ASSERT_TRUE(annex && annex != hall && annex->SetName("annex"));
      DrawBox(app, nxVec3(-1, 0, 3), nxVec3(1, 0, 1));
      const int f = app.frame;
      app.script = Steps(
          {{CommandStep(f + 1, nxcmdRsAutoPortal)},
           ViewDrag(top, f + 2,
                    {Pixel(top, nxVec3(-1.2f, 0, 1.1f)), Pixel(top, nxVec3(1.2f, 0, 0.9f))})});
      app.Run(6);
      ASSERT_EQ(1u, boxes.size());
      int door = -1;
      for (int p = 0; p < hall->PolygonCount(); p++)
        if (hall->GetPolygon(p)->HasPortal()) door = p;
      ASSERT_NE(-1, door);

      // Every vertex of the annex selected and deleted: its polygons go with them.
      app.script = Steps({{CommandStep(app.frame + 1, nxcmdRsSelectAllVertices)},
                          ChordSteps(app.frame + 2, {kScanDelete, false, true, false})});
      app.Run(5);
      EXPECT_EQ(0, annex->PolygonCount());
      ASSERT_EQ(2u, boxes.size());
      EXPECT_NE(std::string::npos,
                boxes[1].find("'annex' has no polygons left, but 1 portal leads into it:"))
          << boxes[1];
      EXPECT_NE(std::string::npos,
                boxes[1].find(std::string(hall->GetPolygon(door)->GetName()) + " of 'hall'"))
          << boxes[1];
      EXPECT_EQ(answer != nxcmdOK, hall->GetPolygon(door)->HasPortal());

      app.script = ChordSteps(app.frame + 1, {kScanS, false, true, false});
      app.Run(4);
      ASSERT_EQ(2u, boxes.size()) << boxes.back();
    }
    const std::string text = WorldText(level);
    EXPECT_EQ(answer != nxcmdOK, text.find(" PORTAL (annex)") != std::string::npos) << text;
    // An empty sector is written only while a portal leads into it.
    EXPECT_EQ(answer != nxcmdOK, text.find("Sector 'annex'") != std::string::npos) << text;
  }
}

// The item of a list box that shows the text (null when none).
nxListBoxItem* ItemShowing(nxComponent* const list, const std::string& text) {
  if (!list) return nullptr;
  return static_cast<nxListBox*>(list)->ForEachItem(
      [](nxListBoxItem* const item, void* const data) {
        return item->GetText() && *static_cast<const std::string*>(data) == item->GetText();
      },
      const_cast<std::string*>(&text), false);
}

// The button of a dialog with the command (null when none).
nxButton* CommandButton(nxComponent* const dialog, const int command) {
  nxComponent* c = dialog ? dialog->GetTop() : nullptr;
  for (int n = dialog ? dialog->ChildCount() : 0; n > 0 && c; n--, c = c->next)
    if (nxButton* const b = dynamic_cast<nxButton*>(c))
      if (b->GetCommand() == command) return b;
  return nullptr;
}

// Plays the editor's dialogs as a designer does, with clicks and keys: each file dialog notes the
// file it offers and takes the next path with OK; the model manager picks the room of the next
// rename in its list and opens Properties, whose name line gets the new name typed over the old
// and OK; the manager then ends with Cancel. Message boxes are noted and closed with OK.
struct nxRename {
  std::string from, to;
};
class nxDesignerDialogs {
 public:
  std::vector<std::string> paths;
  std::vector<nxRename> renames;
  std::vector<std::string> offered, boxes;

  void Attach(nxScriptedEditor& app) {
    app.beforeFrame = [this, &app](int frame) { Answer(app, frame); };
  }

 private:
  size_t nextPath = 0, nextRename = 0;
  bool picked = false;
  int busyUntil = 0;

  void ClickAt(nxScriptedEditor& app, const nxComponent* c, const int frame) {
    int x, y;
    ScreenCentre(c, x, y);
    for (const nxScriptStep& step : Click(frame, x, y)) app.script.push_back(step);
    busyUntil = std::max(busyUntil, frame + 1);
  }

  void Answer(nxScriptedEditor& app, const int frame) {
    nxComponent* const modal = app.GetModal();
    if (!modal || frame <= busyUntil) return;
    app.script.clear();
    nxComponent* const client = modal->GetChild(kWidClient);
    const std::string title = modal->GetText() ? modal->GetText() : "";
    if (client && client->GetChild(kFdNameline)) {
      // The folder the dialog lists and the name in its name line.
      const char* const folder = client->GetChild(kFdPathline)->GetText();
      const char* const name = client->GetChild(kFdNameline)->GetText();
      std::string offer = folder ? folder : "";
      if (!offer.empty() && offer.back() != '/') offer += '/';
      offered.push_back(offer + (name ? name : ""));
      if (nextPath >= paths.size()) {
        app.Dismiss(nxcmdCancel);
        return;
      }
      static_cast<nxFileDialog*>(client)->SetPath(paths[nextPath++].c_str());
      modal->SendCommand(client, nxcmdOK);
    } else if (title == "Model manager") {
      nxComponent* const list = client->GetChild(kDialogControlId);
      if (nextRename < renames.size() && !picked) {
        nxListBoxItem* const item = ItemShowing(list, renames[nextRename].from);
        if (!item) {
          boxes.push_back("no room " + renames[nextRename++].from + " in the manager");
          return;
        }
        ClickAt(app, item, frame + 1);
        ClickAt(app, CommandButton(client, nxcmdRsManagerProperties), frame + 3);
        picked = true;
      } else {
        picked = false;
        ClickAt(app, CommandButton(client, nxcmdCancel), frame + 1);
      }
    } else if (title == "Model properties" && nextRename < renames.size()) {
      // The old name stands selected: what is typed replaces it.
      const std::string& name = renames[nextRename++].to;
      app.script = TypedSteps(frame + 1, name);
      busyUntil = frame + int(name.size()) + 1;
      ClickAt(app, CommandButton(client, nxcmdOK), busyUntil + 1);
    } else {
      boxes.push_back(ModalTexts(modal));
      app.Dismiss(nxcmdOK);
    }
  }
};

// The designer loop: a level of two rooms joined by a portal is opened, both rooms are
// renamed through the model manager, the level is saved under a new name, opened again and
// walked in strollview from the first room through the portal into the second.
TEST_F(nxRoomsmithPlayableTest, RoomsRenamedInTheManagerAreSavedOpenedAndWalkedThrough) {
  const std::string level = scratch.File("level.zip"), renamed = scratch.File("renamed.zip");
  BuildTwoRooms(level);
  ASSERT_FALSE(HasFatalFailure());
  {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    nxDesignerDialogs dialogs;
    dialogs.paths = {level, renamed, renamed};
    dialogs.renames = {{"s0", "hall"}, {"s1", "annex"}};
    dialogs.Attach(app);
    app.Run(2);
    app.script = ChordSteps(app.frame + 1, {kScanO, false, true, false});
    app.Run(6);
    ASSERT_EQ(2, app.document.ModelCount());
    const int kScanM = 0x32;
    for (int round = 0; round < 2; round++) {
      app.script = ChordSteps(app.frame + 1, {kScanM, false, true, false});
      app.Run(40);
      ASSERT_EQ(nullptr, app.GetModal());
    }
    ASSERT_EQ(std::vector<std::string>(), dialogs.boxes);
    EXPECT_STREQ("hall", app.document.GetModel(0)->GetName());
    EXPECT_STREQ("annex", app.document.GetModel(1)->GetName());

    // Saved under a new name, then opened again: the editor takes what it wrote.
    app.script = ChordSteps(app.frame + 1, {kScanS, false, true, false});
    app.Run(6);
    ASSERT_EQ(std::vector<std::string>(), dialogs.boxes);
    app.script = ChordSteps(app.frame + 1, {kScanO, false, true, false});
    app.Run(6);
    EXPECT_EQ(std::vector<std::string>(), dialogs.boxes);
    ASSERT_EQ(2, app.document.ModelCount());
    EXPECT_STREQ("hall", app.document.GetModel(0)->GetName());
    EXPECT_STREQ("annex", app.document.GetModel(1)->GetName());
    ASSERT_EQ(3u, dialogs.offered.size());
    // The save offered the level opened, the open after it the level saved.
    EXPECT_EQ(level, dialogs.offered[1]);
    EXPECT_EQ(renamed, dialogs.offered[2]);
  }
  const std::string text = WorldText(renamed);
  EXPECT_EQ(0u, text.find("WORLD\n(\nSTART(  'hall', ")) << text;
  EXPECT_NE(std::string::npos, text.find("        PORTAL (annex)\n")) << text;
  EXPECT_NE(std::string::npos, text.find("        PORTAL (hall)\n")) << text;

  std::string output;
  ASSERT_TRUE(Walk(renamed, output)) << output;
  EXPECT_EQ(std::string::npos, output.find("not found")) << output;
  const std::string coord = scratch.Read("coord");
  EXPECT_NE(std::string::npos, coord.find("annex"))
      << "the walk stopped at the portal: " << coord << output;
}

}  // namespace
