// What strollview draws over its view: the frame rate in the bottom left corner and the camera
// position in the bottom right one stand wholly inside the frame; the polygon edges, the
// highlighted polygon, the selected light and its frustum; a light picked with the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/strollview/strollview.h"
#include "demokit/simpleconsole.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/engineoptions.h"
#include "engine/golden_helpers.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "strollview/strollview_data.h"
#include "system/console.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "util/cfgfile.h"

namespace {

const int kWidth = 320, kHeight = 240;

// Rows and columns where two frames differ, within a box.
struct Changed {
  int rows = 0, top = kHeight, bottom = -1, left = kWidth, right = -1;
};

Changed Compare(const nxFrameImage& a, const nxFrameImage& b, int x0, int y0, int x1, int y1) {
  Changed c;
  for (int y = y0; y < y1; y++) {
    bool row = false;
    for (int x = x0; x < x1; x++) {
      const size_t i = (size_t(y) * kWidth + x) * 3;
      if (a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] && a.rgb[i + 2] == b.rgb[i + 2])
        continue;
      row = true;
      c.left = std::min(c.left, x);
      c.right = std::max(c.right, x);
    }
    if (!row) continue;
    c.rows++;
    c.top = std::min(c.top, y);
    c.bottom = std::max(c.bottom, y);
  }
  return c;
}

// Pixels of the colour in b that are of another colour in a.
int NewPixels(const nxFrameImage& a, const nxFrameImage& b, const uint8_t r, const uint8_t g,
              const uint8_t blue) {
  int count = 0;
  for (size_t i = 0; i + 2 < b.rgb.size(); i += 3) {
    const bool inB = b.rgb[i] == r && b.rgb[i + 1] == g && b.rgb[i + 2] == blue;
    const bool inA = a.rgb[i] == r && a.rgb[i + 1] == g && a.rgb[i + 2] == blue;
    if (inB && !inA) count++;
  }
  return count;
}

// A light of the camera's sector whose centre the camera sees well inside the frame, and where:
// x from the left, y from the top. Null when there is none.
nxStatLight* LightInView(Strollview* app, int& x, int& y) {
  nxCamera* const camera = app->view->GetCamera();
  const nxEngineOptions& options = app->world->options;
  nxSector* const sector = camera->GetSector();
  for (int i = 0; sector && i < sector->GetNumLights(); i++) {
    const nxVec3 p = camera->Other2This(sector->GetLight(i)->GetCenter());
    if (p.z < 0.5f) continue;
    x = int(p.x * options.FieldOfView / p.z + options.FrameShiftX);
    y = kHeight - int(p.y * options.FieldOfView / p.z + options.FrameShiftY);
    if (x > 50 && x < kWidth - 20 && y > 20 && y < kHeight - 20) return sector->GetLight(i);
  }
  return nullptr;
}

class StrollviewOverlay : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    scratch.Write("autoexec.cfg", "");
    nxtest::RunHeadlessAndSilent(env, scratch);
    SystemCloseDebugFile();
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    app = new Strollview();
    strollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    const char* argv[] = {"strollview", "-nofps", "-mode", "320x240", "-depth", "32"};
    started = app->Start(6, argv);
  }
  void TearDown() override {
    app->FreeBindings();
    delete app;
    strollviewApp = nullptr;
    delete SystemConfig;
    SystemConfig = nullptr;
  }

  nxFrameImage Frame() {
    app->console->Clear();
    app->NextFrame(0, SystemGetTime());
    return GrabFrame(app, kWidth, kHeight);
  }

  Strollview* app = nullptr;
  bool started = false;
};

TEST_F(StrollviewOverlay, FrameRateAndPositionLinesStandInsideTheFrame) {
  ASSERT_TRUE(started);
  const nxFrameImage plain = Frame();
  app->fps = true;
  app->coordshow = true;
  const nxFrameImage written = Frame();

  // The same texts written where nothing can cut them: the rows their ink and shadows cover.
  const nxCamera* const camera = app->view->GetCamera();
  const nxVec3& p = camera->GetOrigin();
  char where[256];
  std::snprintf(where, sizeof(where), "%2.2f,%2.2f,%2.2f: %s", p.x, p.y, p.z,
                camera->GetSector() ? camera->GetSector()->GetName() : "");
  const int font = static_cast<nxSimpleConsole*>(app->console.get())->GetFont();
  auto reference = [&](const char* text) {
    EXPECT_EQ(kOk, app->driver3D->BeginDraw(kDraw2D));
    app->driver2D->Clear(0);
    app->driver2D->SetFontID(font);
    const nxFrameImage blank = GrabFrame(app, kWidth, kHeight);
    app->driver2D->Write(11, 51, 1, -1, text);
    app->driver2D->Write(10, 50, 255, -1, text);
    app->driver3D->FinishDraw();
    return Compare(blank, GrabFrame(app, kWidth, kHeight), 0, 0, kWidth, 120).rows;
  };
  const int rateRows = reference("FPS=0.000000"), positionRows = reference(where);
  ASSERT_GT(rateRows, 3);

  const Changed rate = Compare(plain, written, 0, kHeight / 2, kWidth / 2, kHeight);
  EXPECT_EQ(rateRows, rate.rows) << "rows " << rate.top << " to " << rate.bottom;
  EXPECT_LT(rate.bottom, kHeight - 1) << "the frame rate reaches the bottom edge";

  const Changed position = Compare(plain, written, kWidth / 2, kHeight / 2, kWidth, kHeight);
  EXPECT_EQ(positionRows, position.rows) << "rows " << position.top << " to " << position.bottom;
  EXPECT_LT(position.bottom, kHeight - 1);
  EXPECT_LT(position.right, kWidth - 1) << "the position reaches the right edge";
  EXPECT_GT(position.left, kWidth / 2);
}

// From the start the hall's north wall and one of its lights are in view.
TEST_F(StrollviewOverlay, EdgesHighlightAndTheSelectedLightAreDrawnOverTheView) {
  ASSERT_TRUE(started);
  nxSector* const hall = app->view->GetCamera()->GetSector();
  ASSERT_NE(nullptr, hall);
  ASSERT_STREQ("hall", hall->GetName());
  const nxFrameImage plain = Frame();

  // Every edge in white.
  app->do_edges = true;
  const nxFrameImage edges = Frame();
  const int edgePixels = NewPixels(plain, edges, 255, 255, 255);
  EXPECT_GT(edgePixels, 200);
  EXPECT_EQ(0, NewPixels(plain, edges, 255, 255, 0));
  app->do_edges = false;

  // The highlighted polygon's outline alone, in yellow.
  app->commandRunner.PerformLine("hi north_l");
  ASSERT_NE(nullptr, app->hilight);
  const nxFrameImage highlighted = Frame();
  const int outlinePixels = NewPixels(plain, highlighted, 255, 255, 0);
  EXPECT_GT(outlinePixels, 50);
  EXPECT_LT(outlinePixels, edgePixels);
  app->commandRunner.PerformLine("hi");
  ASSERT_EQ(nullptr, app->hilight);

  // The selected light's cross: yellow and red; with frustrum on, the lines of its frustum too.
  int x = 0, y = 0;
  app->selected = LightInView(app, x, y);
  ASSERT_NE(nullptr, app->selected);
  const nxFrameImage selected = Frame();
  EXPECT_GT(NewPixels(plain, selected, 255, 255, 0), 4);
  EXPECT_GT(NewPixels(plain, selected, 255, 0, 0), 4);
  app->frustrum = true;
  const nxFrameImage frustum = Frame();
  EXPECT_GT(NewPixels(selected, frustum, 255, 0, 0) + NewPixels(selected, frustum, 255, 255, 255),
            20);
}

// A click within 5 pixels of a light's centre on the screen selects the light; a second one
// lets it go.
TEST_F(StrollviewOverlay, ClickNearALightSelectsAndDropsIt) {
  ASSERT_TRUE(started);
  Frame();
  int x = 0, y = 0;
  nxStatLight* const light = LightInView(app, x, y);
  ASSERT_NE(nullptr, light);
  app->ProbeAndPick(x + 2, y);
  EXPECT_EQ(light, app->selected);
  SystemCloseDebugFile();  // written out
  EXPECT_NE(std::string::npos, scratch.Read("debug.txt").find("Selected light hall/("));
  app->ProbeAndPick(x, y - 2);
  EXPECT_EQ(nullptr, app->selected);
  // Far from every light nothing is selected.
  app->ProbeAndPick(x - 40, y);
  EXPECT_EQ(nullptr, app->selected);
}

}  // namespace
