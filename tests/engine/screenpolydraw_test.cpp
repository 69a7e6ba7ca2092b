// Screen polygons drawn headless by the software driver, checked on the frame's pixels: a
// flat-coloured polygon, a Gouraud-shaded one and a textured floor that reaches behind the
// viewer (its projection runs to the far square and is cut by the view's clipper).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "headless_helpers.h"
#include "geom/clipper.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"

namespace {

const int kWidth = 64, kHeight = 48;

using Pixel = nxRgb;

// A polygon of the sector through the corners, turned so that the origin sees its visible side.
nxPolygon3D* Facing(nxSector* s, nxTextureHandle* texture, const std::vector<nxVec3>& corners) {
  nxPolygon3D* const p = s->NewPolygon(texture);
  for (const nxVec3& v : corners) p->AddVertexVector(v);
  p->SetTextureSpaceVectors(corners[0], corners[1], 4);
  if (!p->GetPlane()->VisibleFrom(nxVec3(0, 0, 0))) {
    p->Reset();
    for (auto it = corners.rbegin(); it != corners.rend(); ++it) p->AddVertexVector(*it);
    p->SetTextureSpaceVectors(corners[3], corners[2], 4);
  }
  p->SetFlags(kPolyMipmap, 0);
  return p;
}

class ScreenPolygonDrawTest : public nxScratchDirTest {
 protected:
};

TEST_F(ScreenPolygonDrawTest, FlatGouraudAndAFloorBehindTheViewer) {
  nxWorld* const world = new nxWorld();
  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  ASSERT_TRUE(OpenHeadless(program, world, kWidth, kHeight, 32, "screen polygons"));

  nxRGBImage* const green = new nxRGBImage();
  EXPECT_TRUE(green->SetSize(8, 8));
  for (int i = 0; i < 64; i++) green->GetImageData()[i] = nxRGBPixel{0x20, 0xC0, 0x30, 0xFF};
  nxTextureHandle* const texture = world->GetTextures()->NewTexture(green);
  nxNameObject::AddName(texture, "green");

  nxSector* const sector = world->NewSector();
  // Upper left: flat red. Upper right: grey, dark on the left and bright on the right.
  Facing(sector, nullptr, {{-3, 0, 5}, {-3, 2, 5}, {-0.5f, 2, 5}, {-0.5f, 0, 5}})
      ->SetFlatColor(1, 0, 0);
  nxPolygon3D* const shaded =
      Facing(sector, nullptr, {{0.5f, 0, 5}, {0.5f, 2, 5}, {3, 2, 5}, {3, 0, 5}});
  shaded->SetFlatColor(0.5f, 0.5f, 0.5f);
  shaded->SetTextureType(kTextureTypeGouraud);
  nxGouraudShaded* const g = shaded->GetGouraudInfo();
  g->Setup(4);
  g->SetGouraud(true);
  for (int i = 0; i < 4; i++) {
    const float c = shaded->Vwor(i).x < 1 ? 0.2f : 2.0f;
    g->SetColor(i, c, c, c);
  }
  // A floor from behind the viewer far ahead, below the two.
  Facing(sector, texture, {{-10, -1, -5}, {10, -1, -5}, {10, -1, 20}, {-10, -1, 20}});

  testing::internal::CaptureStdout();
  world->Prepare(program->driver3D);
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < sector->GetNumPolygons(); i++) sector->GetPolygon(i)->BindPolyTextures();

  nxCamera camera;
  camera.SetSector(sector);
  program->world = world;
  program->camera = &camera;
  SystemShutdownFlag = false;
  program->Loop();
  EXPECT_EQ(1, program->frames);

  // The flat polygon covers columns 4..26 and rows 4..23.
  const Pixel red = program->At(15, 14);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 40);
  EXPECT_LT(red.b, 40);
  // The shaded one: grey, brighter to the right.
  const Pixel dark = program->At(39, 14);
  const Pixel bright = program->At(58, 14);
  EXPECT_EQ(dark.r, dark.b);
  EXPECT_GT(bright.r, dark.r + 60);
  // The floor fills the bottom rows up to its far edge, whatever lies behind the viewer, out
  // to the frame's last row and its first and last columns.
  for (int y : {kHeight - 1, kHeight - 2})
    for (int x : {0, 32, kWidth - 1}) {
      const Pixel floor = program->At(x, y);
      EXPECT_GT(floor.g, 150) << x << ", " << y;
      EXPECT_LT(floor.r, 80) << x << ", " << y;
    }
  EXPECT_GT(program->At(32, 27).g, 150);
  // Above the floor's far edge and beside the polygons: the cleared background.
  const Pixel gap = program->At(32, 24);
  EXPECT_EQ(0, gap.r + gap.g + gap.b);
  const Pixel corner = program->At(0, 0);
  EXPECT_EQ(0, corner.r + corner.g + corner.b);

  delete world;
  delete program;
}

}  // namespace
