// A whole editing session played through the window callback: a textured sector, a box drawn
// with snapping in two views, half of it selected and moved, the world saved, the saved world
// read by the engine and drawn from inside the box, and the world opened and saved again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "loader/worldfile.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "roomsmith/app/presets.h"
#include "roomsmith/model/editordocument.h"
#include "util/ziparchive.h"
#include "draft_helpers.h"

namespace {

const int kScanD = 0x20;

int fatalCalls = 0;
void CountFatal(int, bool) { fatalCalls++; }

class nxRoomsmithSessionTest : public nxRoomsmithDraftTest {
 protected:
  void SetUp() override {
    nxRoomsmithDraftTest::SetUp();
    scratch.Write("stone.bmp", ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp"));
  }
};

// A member of an archive ("" when it has none).
std::string Member(const std::string& path, const char* name) {
  nxZipArchive archive(path.c_str());
  size_t size = 0;
  char* const member = archive.Read(name, &size);
  if (!member) return "";
  const std::string bytes(member, size);
  delete[] member;
  return bytes;
}

std::string WorldText(const std::string& path) { return Member(path, "world"); }

// The view pixel of a world point.
std::pair<int, int> Pixel(const nxDraftView* view, const nxVec3& p) {
  const nxVec2 q = view->WorldToScreen(p);
  return {int(q.x), int(q.y)};
}

// The engine's side: a headless program on the software driver that reads saved worlds and
// draws them from a camera.
class nxSessionViewer {
 public:
  // Each world read works out its field of view for this frame size, and gets full ambient
  // light so that the texture's shades reach the frame.
  bool Open() {
    SystemShutdownFlag = false;
    program.reset(new nxWorldFrameProgram());
    boot.reset(new nxWorld());
    return OpenHeadless(program.get(), boot.get(), 160, 120, 32, "session test");
  }
  ~nxSessionViewer() {
    // The worlds go before the drivers they hold.
    shown.clear();
    boot.reset();
    program.reset();
  }

  // The file read into a new world; messages is what the engine printed meanwhile.
  nxWorld* Read(const std::string& file, std::string& messages) {
    nxWorld* const world = new nxWorld();
    shown.emplace_back(world);
    world->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
    world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = 128;
    const nxFatalErrorFunc hook = FatalErrorHandler;
    FatalErrorHandler = CountFatal;
    fatalCalls = 0;
    testing::internal::CaptureStdout();
    const bool read = OpenWorldFile(world, nullptr, file.c_str()).ok;
    world->EnableLightingCache(false);
    if (read) world->Prepare(program->driver3D);
    messages = testing::internal::GetCapturedStdout();
    FatalErrorHandler = hook;
    return read && fatalCalls == 0 ? world : nullptr;
  }

  // The frame drawn from the eye in the sector, turned about the world's y axis.
  std::vector<nxRgb> Frame(nxWorld* world, nxSector* sector, const nxVec3& eye, float turn) {
    nxCamera camera;
    camera.SetSector(sector);
    camera.SetOrigin(eye);
    camera.RotateWorld(nxVec3(0, 1, 0), turn);
    program->world = world;
    program->camera = &camera;
    std::vector<nxRgb> pixels;
    program->DrawFrames();
    for (int y = 0; y < world->options.FrameHeight; y++)
      for (int x = 0; x < world->options.FrameWidth; x++) pixels.push_back(program->At(x, y));
    program->world = nullptr;
    program->camera = nullptr;
    SystemShutdownFlag = false;
    return pixels;
  }

 private:
  std::unique_ptr<nxWorld> boot;
  std::unique_ptr<nxWorldFrameProgram> program;
  std::vector<std::unique_ptr<nxWorld>> shown;
};

bool SameFrame(const std::vector<nxRgb>& a, const std::vector<nxRgb>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (!SameRgb(a[i], b[i])) return false;
  return true;
}

// Lines that end in "!" are the engine's errors and warnings.
std::string Complaints(const std::string& messages) {
  std::string complaints;
  size_t start = 0;
  while (start < messages.size()) {
    size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    const std::string line = messages.substr(start, end - start);
    if (!line.empty() && line.back() == '!') complaints += line + "\n";
    start = end + 1;
  }
  return complaints;
}

TEST_F(nxRoomsmithSessionTest, ABoxDrawnSelectedMovedAndSavedLoadsInTheEngineAndSavesAgainAlike) {
  const std::string box = scratch.File("box.zip"), box2 = scratch.File("box2.zip");
  {
    nxScriptedEditor app;
    ASSERT_TRUE(app.Initialize());
    std::vector<std::string> boxes;
    AnswerFileDialogs(app, {scratch.File("stone.bmp"), box, box, box2}, boxes);

    // A sector with its texture; snapping on.
    app.script = {CommandStep(2, nxcmdRsCreateSector)};
    app.Run(4);
    nxEditorModel* const model = app.document.GetCurrentModel();
    ASSERT_NE(nullptr, model);
    ASSERT_NE(nullptr, model->currentTexture);
    // Named before the box is drawn, since faces are named after their model; the default name
    // counts the sector models of the whole run.
    ASSERT_TRUE(model->SetName("room"));
    // From here on the image is found only in the archives the editor writes.
    ASSERT_EQ(0, std::remove(scratch.File("stone.bmp").c_str()));
    // Snapping on as a user turns it on: Ctrl+D, a click on "Snap to grid", OK.
    ASSERT_TRUE(editorSettings.show_grid);
    ASSERT_FALSE(editorSettings.snap_to_grid);
    const std::function<void(int)> answerFiles = app.beforeFrame;
    int setupStep = 0;
    app.beforeFrame = [&app, &setupStep](int) {
      nxTestNow += 600;  // two clicks a frame apart are no double click
      nxWindow* const modal = dynamic_cast<nxWindow*>(app.GetModal());
      if (!modal || std::string(modal->GetText()) != "Draft View Setup") return;
      nxComponent* const client = modal->GetClient();
      nxComponent* target = client->GetChild(nxcmdOK);
      nxComponent* c = client->GetTop();
      for (int n = setupStep == 0 ? client->ChildCount() : 0; n > 0 && c; n--, c = c->next) {
        const nxStatic* const label = dynamic_cast<const nxStatic*>(c);
        if (label && label->GetText() && std::string(label->GetText()) == "Snap to grid")
          target = label->link;
      }
      int x, y;
      ScreenCentre(target, x, y);
      app.system->scfiWindowCallback.MouseEvent(1, true, x, y, 0);
      app.system->scfiWindowCallback.MouseEvent(1, false, x, y, 0);
      setupStep++;
    };
    app.script = ChordSteps(app.frame + 1, {kScanD, false, true, false});
    app.Run(8);
    app.beforeFrame = answerFiles;
    ASSERT_EQ(2, setupStep);
    ASSERT_EQ(nullptr, app.GetModal());
    ASSERT_TRUE(editorSettings.snap_to_grid);
    const float cell = editorSettings.grid_spacing;

    // The box tool: the base from (-1, -1) to (1, 1) in the top view, a depth of 1.5 dragged
    // upwards in the back view.
    nxDraftView* const top = DraftViewNumber(app, 1);
    nxDraftView* const back = DraftViewNumber(app, 2);
    ASSERT_TRUE(top && back);
    ASSERT_STREQ("Draft [1] [top]", top->parent->GetText());
    ASSERT_STREQ("Draft [2] [back]", back->parent->GetText());
    // The depth is measured in the view it is dragged in.
    const int depth =
        int(std::lround(1.5f * float((back->Width() + back->Height()) / 2) / back->extent));
    // Dragged up from near the bottom of the back view, so that it stays inside the view.
    const std::pair<int, int> floor(back->Width() / 2, back->Height() - 8);
    int f = app.frame;
    app.script = Steps({{CommandStep(f + 1, nxcmdRsCreateBox)},
                        ViewDrag(top, f + 2,
                                 {Pixel(top, nxVec3(-1, 0, 1)), Pixel(top, nxVec3(0, 0, 0)),
                                  Pixel(top, nxVec3(1, 0, -1))}),
                        ViewDrag(back, f + 6,
                                 {floor,
                                  {floor.first, floor.second - depth / 2},
                                  {floor.first, floor.second - depth}})});
    app.Run(10);
    EXPECT_FALSE(presetDrag.solid_preset_active);
    EXPECT_EQ(nullptr, app.GetMouseCapture());
    ASSERT_EQ(8, model->VertexCount());
    ASSERT_EQ(6, model->PolygonCount());
    for (int p = 0; p < 6; p++) {
      EXPECT_TRUE(model->GetPolygon(p)->selected) << p;
      EXPECT_EQ(model->currentTexture, model->GetPolygon(p)->texture) << p;
    }
    EXPECT_EQ("8", InfoField(app, kRsInfoVertices));
    EXPECT_EQ("6", InfoField(app, kRsInfoPolygons));

    // Deselect; a rubber band over the right half in the top view; move it two cells right.
    f = app.frame;
    app.script =
        Steps({{CommandStep(f + 1, nxcmdRsDeselectAllPolygons),
                CommandStep(f + 1, nxcmdRsSelectVertices)},
               ViewDrag(top, f + 2,
                        {Pixel(top, nxVec3(0.5f, 0, 1.2f)), Pixel(top, nxVec3(1.2f, 0, -1.2f))}),
               {CommandStep(f + 5, nxcmdRsMove)},
               ViewDrag(top, f + 6,
                        {Pixel(top, nxVec3(0, 0, 0)), Pixel(top, nxVec3(cell, 0, 0)),
                         Pixel(top, nxVec3(2 * cell, 0, 0))})});
    app.Run(10);
    for (int p = 0; p < 6; p++) EXPECT_FALSE(model->GetPolygon(p)->selected) << p;
    int right = 0;
    for (int i = 0; i < model->VertexCount(); i++) {
      const nxEditorVertex& v = model->GetVertex(i);
      EXPECT_EQ(v.x > 0, bool(v.selected)) << i;
      EXPECT_TRUE(v.x == -1 || v.x == 1 + 2 * cell) << i << ": " << v.x;
      EXPECT_TRUE(v.y == 0 || v.y == 1.5f) << i << ": " << v.y;
      EXPECT_TRUE(v.z == -1 || v.z == 1) << i << ": " << v.z;
      right += v.x > 0;
    }
    EXPECT_EQ(4, right);

    // Save as box.zip (Ctrl+S): the world text is the golden one.
    f = app.frame;
    app.script = ChordSteps(f + 1, {kScanS, false, true, false});
    app.Run(4);
    EXPECT_EQ(std::vector<std::string>(), boxes);
    const std::string golden = ReadWholeFile(NX_SOURCE_DIR "/tests/roomsmith/session_box.world");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, WorldText(box));

    // Opened again (Ctrl+O) and saved as box2.zip: the same world.
    f = app.frame;
    app.script = Steps({ChordSteps(f + 1, {kScanO, false, true, false}),
                        ChordSteps(f + 5, {kScanS, false, true, false})});
    app.Run(8);
    EXPECT_EQ(std::vector<std::string>(), boxes);
    EXPECT_EQ(WorldText(box), WorldText(box2));
    // Each carries the image that its world names.
    const std::string image = ReadWholeFile(NX_SOURCE_DIR "/data/worlds/stone.bmp");
    EXPECT_EQ(image, Member(box, "stone.bmp"));
    EXPECT_EQ(image, Member(box2, "stone.bmp"));
  }

  // The engine reads both without a word and draws the walls around the box's centre.
  nxSessionViewer viewer;
  ASSERT_TRUE(viewer.Open());
  std::vector<std::vector<nxRgb>> frames[2];
  const std::string files[2] = {box, box2};
  for (int k = 0; k < 2; k++) {
    SCOPED_TRACE(files[k]);
    std::string messages;
    nxWorld* const world = viewer.Read(files[k], messages);
    ASSERT_NE(nullptr, world) << messages;
    EXPECT_EQ("", Complaints(messages)) << messages;
    ASSERT_EQ(1, world->sectors.Length());
    nxSector* const sector = static_cast<nxSector*>(world->sectors.Get(0));
    EXPECT_EQ(8, sector->GetNumVertices());
    EXPECT_EQ(6, sector->GetNumPolygons());
    // From the centre, turned to each of the four walls in turn: the closed box fills the
    // whole frame (nothing of the cleared black shows) with both shades of the stone.
    const nxVec3 centre(0.25f, 0.75f, 0);
    for (int turn = 0; turn < 4; turn++) {
      frames[k].push_back(viewer.Frame(world, sector, centre, float(turn * M_PI / 2)));
      std::map<std::string, int> shades;
      for (const nxRgb& c : frames[k].back()) shades[RgbText(c)]++;
      EXPECT_EQ(0u, shades.count(RgbText(nxRgb{0, 0, 0}))) << "turn " << turn;
      EXPECT_EQ(2u, shades.size()) << "turn " << turn;
    }
  }
  for (int turn = 0; turn < 4; turn++)
    EXPECT_TRUE(SameFrame(frames[0][turn], frames[1][turn])) << "turn " << turn;
}

}  // namespace
