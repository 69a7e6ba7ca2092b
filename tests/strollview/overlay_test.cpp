// The text that strollview writes over its view: the frame rate in the bottom left corner and
// the camera position in the bottom right one stand wholly inside the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "apps/strollview/strollview.h"
#include "demokit/simpleconsole.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/sector.h"
#include "engine/golden_helpers.h"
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

}  // namespace
