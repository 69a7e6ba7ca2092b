// The curves world of data/worlds (a dome-shaped curved surface on a thing, an arm of stacked
// prisms bent by a skeleton) loaded from its level and drawn headless by the software driver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/curve.h"
#include "engine/globals.h"
#include "engine/golden_helpers.h"
#include "engine/headless_helpers.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/sprite.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"

namespace {

// Draws the world, then the world's sprites over it into the same frame.
class CurvesProgram : public nxWorldFrameProgram {
 public:
  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (driver3D->BeginDraw(kDraw2D | kDraw3D) != kOk) {
      SystemShutdownFlag = true;
      return;
    }
    driver2D->Clear(0);
    nxRectClipper clipper(0, 0, FrameWidth - 1, FrameHeight - 1);
    world->Draw(driver3D, camera, &clipper);
    nxRenderView view(*camera, &clipper, driver3D, driver2D);
    view.SetWorld(world);
    for (int i = 0; i < world->sprites.Length(); i++)
      static_cast<nxSprite3D*>(world->sprites.GetObject(i))->Draw(&view);
    driver3D->FinishDraw();
    driver3D->Print(nullptr);
    FrameDrawn();
    if (++frames == lastFrame) SystemShutdownFlag = true;
  }
};

class CurvesWorldTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // The golden pictures are lit with the test's own light.
    CopyUnlitLevel("worlds/curves.zip", "curves.zip");
  }
  void TearDown() override {
    delete world;
    world = nullptr;
    delete program;
    SystemShutdownFlag = false;
    LoaderTest::TearDown();
  }

  bool Open(int width, int height) {
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    ResetHeadlessRun();
    program = new CurvesProgram();
    world->options.FieldOfView = 0;
    if (!OpenHeadless(program, world, width, height, 32, "curves test")) return false;
    world->Bind(&sys);
    world->options.AmbientRed = world->options.AmbientGreen = world->options.AmbientBlue = 128;
    if (!OpenWorldFile(world, nullptr, "curves.zip")) return false;
    hall = static_cast<nxSector*>(world->sectors.FindByName("hall"));
    if (!hall) return false;
    testing::internal::CaptureStdout();
    world->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();
    camera.SetSector(hall);
    camera.SetOrigin(nxVec3(0, 0, -5));
    program->world = world;
    program->camera = &camera;
    return true;
  }

  nxFrameImage Frame() {
    program->DrawFrames();
    return GrabFrame(program, world->options.FrameWidth, world->options.FrameHeight);
  }

  nxSprite3D* Arm() { return static_cast<nxSprite3D*>(world->sprites.FindByName("arm1")); }

  CurvesProgram* program = nullptr;
  nxSector* hall = nullptr;
  nxCamera camera;
};

// The mean column of the pixels in the rows that differ between two frames.
double ChangedColumn(const nxFrameImage& image, const nxFrameImage& base, int row0, int row1) {
  double sum = 0;
  int n = 0;
  for (int y = row0; y <= row1; y++)
    for (int x = 0; x < image.width; x++) {
      const size_t at = (size_t(y) * image.width + x) * 3;
      if (image.rgb[at] != base.rgb[at] || image.rgb[at + 1] != base.rgb[at + 1] ||
          image.rgb[at + 2] != base.rgb[at + 2]) {
        sum += x;
        n++;
      }
    }
  return n ? sum / n : -1;
}

}  // namespace

TEST_F(CurvesWorldTest, TheLevelBuildsTheDomeAndTheArm) {
  ASSERT_TRUE(Open(80, 60));
  EXPECT_EQ(0, fatalCalls) << sys.Text();
  nxThing* const cap = hall->FindThing("cap");
  ASSERT_NE(nullptr, cap);
  ASSERT_EQ(1, cap->GetNumCurves());
  EXPECT_NE(nullptr, cap->GetCurve(0)->GetLightmap());
  nxSprite3D* const arm = Arm();
  ASSERT_NE(nullptr, arm);
  ASSERT_NE(nullptr, arm->GetSkeletonState());
  std::vector<nxSkeletonConnectionState*> limbs;
  arm->GetSkeletonState()->ListConnections(limbs);
  EXPECT_EQ(2u, limbs.size());
  CheckGolden(Frame(), "loader", "curves");
}

TEST_F(CurvesWorldTest, TranslatingALimbMovesItsPixels) {
  ASSERT_TRUE(Open(160, 120));
  nxSprite3D* const arm = Arm();
  ASSERT_NE(nullptr, arm);
  std::vector<nxSkeletonConnectionState*> limbs;
  arm->GetSkeletonState()->ListConnections(limbs);
  ASSERT_EQ(2u, limbs.size());
  // The same view without the arm (behind the camera), with the top limb at rest, and with it
  // shifted sideways.
  const nxVec3 place = arm->GetPosition();
  arm->SetMove(0, 0, -50);
  const nxFrameImage empty = Frame();
  arm->SetMove(place);
  const nxFrameImage posed = Frame();
  nxSkeletonConnectionState* const top = limbs[1];
  const nxVec3 origin = top->GetTransform().GetOrigin();
  // Other2This is m (p - v): a larger v.x moves the top limb toward -x.
  const float shift = 0.5f;
  top->SetTransform(nxTransform(top->GetTransform().GetO2T(), origin + nxVec3(shift, 0, 0)));
  const nxFrameImage moved = Frame();

  // The top prism spans y 1.6..2.3 of the sprite at (1.5, -1.5, 1): world y 0.1..0.8, depth
  // about 6 from the camera. Rows from the top of the frame.
  const float depth = 1 + 5;
  const int rowTop =
      int(world->options.FrameHeight / 2 - 0.75f * world->options.FieldOfView / depth);
  const int rowBottom =
      int(world->options.FrameHeight / 2 - 0.15f * world->options.FieldOfView / depth);
  ASSERT_LT(rowTop, rowBottom);
  // Mean columns of the arm's pixels in the top limb's rows, before and after.
  const double before = ChangedColumn(posed, empty, rowTop, rowBottom);
  const double after = ChangedColumn(moved, empty, rowTop, rowBottom);
  ASSERT_GT(before, 0);
  ASSERT_GT(after, 0);
  const double predicted = -shift * world->options.FieldOfView / depth;
  EXPECT_NEAR(predicted, after - before, 0.25 * std::fabs(predicted) + 1) << before << " " << after;
}
