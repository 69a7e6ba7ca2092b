// A world bound to a program on the system driver, with the software driver headless: the
// engine's options come from the command line and the help, textures reach the real texture
// manager and draw on real pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/globals.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/texturepixmap.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "headless_helpers.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"
#include "system/os2system.h"
#include "system/system.h"
#include "util/nameobject.h"

namespace {

// Draws the pixmaps it is given, unscaled and scaled, for two frames.
class PixmapProgram : public nxOS2System {
 public:
  nxTexturePixmap* pixmap = nullptr;
  int frames = 0;

  void NextFrame(const int elapsed, const int now) override {
    nxOS2System::NextFrame(elapsed, now);
    if (Driver3D->BeginDraw(NX_DRAW_2D) != NX_OK) return;
    Driver2D->Clear(0);
    pixmap->DrawAt(Driver2D, 10, 20);
    pixmap->Draw(Driver2D, 40, 20, 8, 8);
    Driver3D->FinishDraw();
    Driver3D->Print(nullptr);
    if (++frames == 2) SystemShutdownFlag = true;
  }
};

class WorldSystemTest : public nxScratchDirTest {};

uint32_t PixelAt(nxDriver2D* g2d, int x, int y) {
  const nxRgb p = ReadPixel(g2d, x, y);
  return p.r < 0 ? 0xDEADBEEF : uint32_t(p.r << 16 | p.g << 8 | p.b);
}

TEST_F(WorldSystemTest, CommandLineSetsTheEngineOptionsBeforeTheWorldIsBound) {
  nxWorld* const world = new nxWorld();
  world->options.RadiosityOn = true;
  world->options.ForceRecalc = false;
  PixmapProgram* const program = new PixmapProgram();
  const char* argv[] = {"program", "-mode",   "160x120",  "-headless", "-fov",     "300",
                        "-norad",  "-recalc", "-cosfact", "0.5",       "-reflect", "2"};
  ASSERT_TRUE(program->Initialize(12, argv, world->GetConfig()));
  EXPECT_EQ(300, world->options.FieldOfView);
  EXPECT_FALSE(world->options.RadiosityOn);
  EXPECT_TRUE(world->options.ForceRecalc);
  EXPECT_FLOAT_EQ(0.5f, world->options.CosinusFactor);
  EXPECT_EQ(2, world->options.ReflectLimit);

  testing::internal::CaptureStdout();
  program->Help();
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, help.find("Options for 3D engine:\n")) << help;
  for (const char* line : {"  -fov <val>", "  -rad/norad", "  -accthg/noaccthg", "  -cosfact <val>",
                           "  -reflect <val>", "  -recalc ", "  -inhrecalc "})
    EXPECT_NE(std::string::npos, help.find(line)) << line;
  EXPECT_NE(std::string::npos, help.find("Inhibit automatic recalculation of lightmaps"));

  ASSERT_TRUE(program->Open("world system test"));
  EXPECT_TRUE(world->Initialize(&program->scfiSystem, program->Driver3D, SystemConfig));
  EXPECT_EQ(160, world->options.FrameWidth);
  EXPECT_EQ(120, world->options.FrameHeight);
  EXPECT_EQ(300, world->options.FieldOfView);  // from the command line, not the frame height
  EXPECT_EQ(world, CurrentWorld);
  delete world;
  delete program;
}

TEST_F(WorldSystemTest, PreparedTexturesDrawAsPixmaps) {
  nxWorld* const world = new nxWorld();
  PixmapProgram* const program = new PixmapProgram();
  ASSERT_TRUE(OpenHeadless(program, world, 96, 64, 32, "world system test"));

  // 4 x 4: the left half red, the right half green.
  nxRGBImage* const image = new nxRGBImage();
  ASSERT_TRUE(image->SetSize(4, 4));
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      nxRGBPixel& p = image->GetImageData()[y * 4 + x];
      p.red = x < 2 ? 255 : 0;
      p.green = x < 2 ? 0 : 255;
      p.blue = 0;
    }
  nxTextureHandle* const texture = world->GetTextures()->NewTexture(image);
  nxNameObject::AddName(texture, "halves");
  texture->for2D = true;
  texture->SetTransparent(0, 0, 255);  // before registration

  testing::internal::CaptureStdout();
  ASSERT_TRUE(world->Prepare(program->Driver3D));
  const std::string notices = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, notices.find("Caching lightmaps (0 sectors total)")) << notices;

  nxDriverTexture* const driverTexture = texture->GetDriverHandle();
  ASSERT_NE(nullptr, driverTexture);
  bool transparent = false;
  driverTexture->GetTransparent(&transparent);
  EXPECT_TRUE(transparent) << "the colour set before registration reached the driver";

  nxTexturePixmap pixmap(world->GetTextures()->FindByName("halves"), 0, 0, 4, 4);
  program->pixmap = &pixmap;
  program->Loop();
  EXPECT_EQ(2, program->frames);

  const struct {
    int x, y;
    uint32_t colour;
  } pixels[] = {
      {10, 20, 0xFF0000}, {11, 23, 0xFF0000}, {12, 20, 0x00FF00}, {13, 23, 0x00FF00},
      {14, 20, 0},        {9, 20, 0},         {10, 24, 0},  // outside the unscaled copy
      {40, 20, 0xFF0000}, {43, 27, 0xFF0000}, {44, 20, 0x00FF00}, {47, 27, 0x00FF00},
      {48, 27, 0},        {40, 28, 0},  // outside the copy scaled to 8 x 8
  };
  for (const auto& p : pixels)
    EXPECT_EQ(p.colour, PixelAt(program->Driver2D, p.x, p.y)) << p.x << "," << p.y;

  delete world;
  delete program;
}

}  // namespace
