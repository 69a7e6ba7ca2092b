// The viewport draws a lit room on the headless software driver into its rectangle or its
// outline only; empty areas draw nothing, and the clipper is rebuilt only after a change.
#include "demokit/viewport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "demokit_helpers.h"
#include "engine/camera.h"
#include "engine/headless_helpers.h"
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "util/nameobject.h"

namespace {

const int kWidth = 64, kHeight = 48;

// Draws the view once over a frame cleared to black.
class ViewProgram : public nxOS2System {
 public:
  nxViewport* view = nullptr;
  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    SystemShutdownFlag = true;
    if (driver3D->BeginDraw(kDraw2D | kDraw3D) != kOk) return;
    driver2D->Clear(0);
    view->Draw();
    driver3D->FinishDraw();
  }
};

// Where the frame is not black.
struct Coverage {
  int count = 0;
  int minx = kWidth, miny = kHeight, maxx = -1, maxy = -1;
  bool At(int x, int y) const { return lit[y][x]; }
  bool lit[kHeight][kWidth] = {};
};

class ViewportTest : public nxScratchDirTest {
 protected:
  void SetUp() override {
    nxScratchDirTest::SetUp();
    world = new nxWorld();
    program = new ViewProgram();
    ASSERT_TRUE(OpenHeadless(program, world, kWidth, kHeight, 32, "viewport test"));
    nxRGBImage* const image = new nxRGBImage();
    EXPECT_TRUE(image->SetSize(4, 4));
    for (int i = 0; i < 16; i++) image->GetImageData()[i] = nxRGBPixel{200, 180, 160, 255};
    nxTextureHandle* const texture = world->GetTextures()->NewTexture(image);
    nxNameObject::AddName(texture, "plain");
    const nxBoxRoom room =
        MakeBoxRoom(*world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), texture, texture, "room");
    room.sector->AddLight(new nxStatLight(0, 0, 0, 20, 1, 1, 1, false));
    testing::internal::CaptureStdout();
    world->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();
    view = new nxViewport(world, program->driver3D);
    view->SetSector(room.sector);
    program->view = view;
  }
  void TearDown() override {
    delete view;
    delete world;
    delete program;
    nxScratchDirTest::TearDown();
  }

  Coverage Draw() {
    SystemShutdownFlag = false;
    program->Loop();
    Coverage c;
    for (int y = 0; y < kHeight; y++)
      for (int x = 0; x < kWidth; x++) {
        const nxRgb p = ReadPixel(program->driver2D, x, y);
        if (p.r + p.g + p.b == 0) continue;
        c.lit[y][x] = true;
        c.count++;
        c.minx = std::min(c.minx, x);
        c.maxx = std::max(c.maxx, x);
        c.miny = std::min(c.miny, y);
        c.maxy = std::max(c.maxy, y);
      }
    return c;
  }

  nxWorld* world = nullptr;
  ViewProgram* program = nullptr;
  nxViewport* view = nullptr;
};

TEST_F(ViewportTest, RectangleCoversExactlyItsPixels) {
  view->SetRectangle(0, 0, kWidth, kHeight);
  EXPECT_EQ(kWidth * kHeight, Draw().count) << "the room fills the whole view";

  // Screen y of the view's area runs upwards from the bottom row, like the engine's clipper.
  view->SetRectangle(10, 8, 20, 12);
  const Coverage c = Draw();
  EXPECT_EQ(20 * 12, c.count);
  EXPECT_EQ(10, c.minx);
  EXPECT_EQ(29, c.maxx);
  EXPECT_EQ(kHeight - 1 - 19, c.miny);
  EXPECT_EQ(kHeight - 1 - 8, c.maxy);
}

TEST_F(ViewportTest, OutlineClipsToItsPolygon) {
  view->SetRectangle(0, 0, kWidth, kHeight);
  // A triangle, clockwise with y up: wide at the bottom of the screen, its tip at the top.
  view->AddViewVertex(8, 4);
  view->AddViewVertex(32, 44);
  view->AddViewVertex(56, 4);
  const Coverage c = Draw();
  // About the triangle's area, 48 x 40 / 2 pixels.
  EXPECT_GT(c.count, 900);
  EXPECT_LT(c.count, 1050);
  EXPECT_TRUE(c.At(32, kHeight - 1 - 20));   // the middle
  EXPECT_TRUE(c.At(12, kHeight - 1 - 6));    // near the left foot
  EXPECT_FALSE(c.At(10, kHeight - 1 - 40));  // beside the tip
  EXPECT_FALSE(c.At(54, kHeight - 1 - 40));
  EXPECT_FALSE(c.At(32, kHeight - 1 - 2));  // below the base
  EXPECT_GE(c.minx, 8);
  EXPECT_LE(c.maxx, 56);
}

TEST_F(ViewportTest, EmptyAreasDrawNothing) {
  EXPECT_EQ(0, Draw().count) << "a new view has an empty outline";

  view->SetRectangle(0, 0, 0, kHeight);
  EXPECT_EQ(0, Draw().count);
  EXPECT_TRUE(view->GetBox().IsEmpty());
  view->SetRectangle(0, 0, kWidth, -5);
  EXPECT_EQ(0, Draw().count);

  // After a rectangle, corners start a new outline: one or two of them cover nothing.
  view->SetRectangle(0, 0, kWidth, kHeight);
  view->AddViewVertex(0, 0);
  EXPECT_EQ(0, Draw().count);
  view->AddViewVertex(0, 47);
  EXPECT_EQ(0, Draw().count);
  view->AddViewVertex(63, 47);
  EXPECT_GT(Draw().count, 0);
  view->ClearView();
  EXPECT_EQ(0, Draw().count);
}

TEST_F(ViewportTest, ClipperIsBuiltOncePerChange) {
  view->SetRectangle(2, 2, 60, 44);
  EXPECT_EQ(nullptr, view->GetClipper());
  Draw();
  nxClipper* const first = view->GetClipper();
  ASSERT_NE(nullptr, first);
  Draw();
  EXPECT_EQ(first, view->GetClipper());
  EXPECT_EQ(nxBox2D(2, 2, 61, 45), view->GetBox());

  view->AddViewVertex(0, 0);
  EXPECT_EQ(nullptr, view->GetClipper());
  view->AddViewVertex(32, 47);
  view->AddViewVertex(63, 0);
  Draw();
  EXPECT_NE(nullptr, dynamic_cast<PolygonClipper*>(view->GetClipper()));
}

TEST_F(ViewportTest, LentCameraStaysTheCallersAndOwnCameraStaysTheViews) {
  view->SetRectangle(0, 0, kWidth, kHeight);
  nxCamera* const own = view->GetCamera();
  EXPECT_EQ(world, own->GetWorld()) << "the view's own camera looks into the view's world";

  // A camera lent from the heap, outside any sector: the view draws from it (nothing to see)
  // and hands it back untouched; its owner deletes it (once, under the sanitizer).
  auto lent = std::make_unique<nxCamera>();
  view->SetCamera(lent.get());
  EXPECT_EQ(lent.get(), view->GetCamera());
  EXPECT_EQ(0, Draw().count);
  view->SetCamera(nullptr);
  EXPECT_EQ(own, view->GetCamera()) << "null returns to the view's own camera, kept meanwhile";
  EXPECT_EQ(kWidth * kHeight, Draw().count);
  lent.reset();

  // A camera on the stack still lent when the view goes: the view must not delete it.
  nxCamera onStack(*own);
  view->SetCamera(&onStack);
  EXPECT_EQ(kWidth * kHeight, Draw().count) << "the copy stands in the room as the view's own";
  delete view;
  view = nullptr;
}

}  // namespace
