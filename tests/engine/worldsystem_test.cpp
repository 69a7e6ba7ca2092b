// A world bound to a program on the system driver, with the software driver headless: the
// engine's options come from the command line and the help, textures reach the real texture
// manager and draw on real pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/globals.h"
#include "engine/light.h"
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
    if (driver3D->BeginDraw(kDraw2D) != kOk) return;
    driver2D->Clear(0);
    pixmap->DrawAt(driver2D, 10, 20);
    pixmap->Draw(driver2D, 40, 20, 8, 8);
    driver3D->FinishDraw();
    driver3D->Print(nullptr);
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
  EXPECT_TRUE(world->Initialize(&program->scfiSystem, program->driver3D, SystemConfig));
  EXPECT_EQ(160, world->options.FrameWidth);
  EXPECT_EQ(120, world->options.FrameHeight);
  EXPECT_EQ(300, world->options.FieldOfView);  // from the command line, not the frame height
  EXPECT_EQ(&program->scfiSystem, EngineSystem);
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
  ASSERT_TRUE(world->Prepare(program->driver3D));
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
    EXPECT_EQ(p.colour, PixelAt(program->driver2D, p.x, p.y)) << p.x << "," << p.y;

  delete world;
  delete program;
}

// A plain 4 x 4 texture of the colour.
nxTextureHandle* Plain(nxWorld* world, const char* name, uint8_t r, uint8_t g, uint8_t b) {
  nxRGBImage* const image = new nxRGBImage();
  EXPECT_TRUE(image->SetSize(4, 4));
  for (int i = 0; i < 16; i++) image->GetImageData()[i] = nxRGBPixel{r, g, b, 255};
  nxTextureHandle* const texture = world->GetTextures()->NewTexture(image);
  nxNameObject::AddName(texture, name);
  return texture;
}

// Red walls and a blue floor and ceiling, seen from the middle looking at the far wall.
nxSector* RedRoom(nxWorld* world) {
  const nxBoxRoom room =
      MakeBoxRoom(*world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), Plain(world, "red", 255, 0, 0),
                  Plain(world, "blue", 0, 0, 255), "room");
  return room.sector;
}

// Rows of the frame's middle column where the far wall shows (more red than blue).
int RedRows(nxWorldFrameProgram* program, int width, int height) {
  int rows = 0;
  for (int y = 0; y < height; y++) {
    const nxRgb p = program->At(width / 2, y);
    rows += p.r > p.b;
  }
  return rows;
}

TEST_F(WorldSystemTest, TwoWorldsDrawWithTheirOwnSettings) {
  constexpr int kWidth = 96, kHeight = 64;
  nxWorld* const near = new nxWorld();
  nxWorld* const far = new nxWorld();
  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  ASSERT_TRUE(OpenHeadless(program, near, kWidth, kHeight, 32, "two worlds"));
  far->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
  // The far wall's top edge, 3 up at depth 4, is FieldOfView * 3 / 4 rows above the middle:
  // beyond the frame's edge with the frame height (64), 15 rows up with 20.
  far->options.SetFieldOfView(20);
  EXPECT_EQ(kHeight, near->options.FieldOfView);

  nxCamera nearCamera, farCamera;
  nearCamera.SetSector(RedRoom(near));
  farCamera.SetSector(RedRoom(far));
  testing::internal::CaptureStdout();
  near->Prepare(program->driver3D);
  far->Prepare(program->driver3D);
  testing::internal::GetCapturedStdout();

  // In turn, so that each frame finds the other world's settings in place.
  for (int pass = 0; pass < 2; pass++) {
    program->world = near;
    program->camera = &nearCamera;
    program->DrawFrames();
    EXPECT_EQ(kHeight, RedRows(program, kWidth, kHeight)) << pass;
    program->world = far;
    program->camera = &farCamera;
    program->DrawFrames();
    EXPECT_NEAR(31, RedRows(program, kWidth, kHeight), 2) << pass;
  }
  EXPECT_EQ(kHeight, near->options.FieldOfView);
  EXPECT_EQ(20, far->options.FieldOfView);

  delete far;
  delete near;
  delete program;
}

// A world's rooms keep their camera-space vertices under that world's frames, whichever world
// was shown when they were made: the room of the world bound first, built after the second was
// bound, follows its camera from frame to frame.
TEST_F(WorldSystemTest, ARoomMadeWhileAnotherWorldIsShownFollowsItsCamera) {
  constexpr int kWidth = 96, kHeight = 64;
  nxWorld* const first = new nxWorld();
  nxWorld* const shown = new nxWorld();
  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  ASSERT_TRUE(OpenHeadless(program, first, kWidth, kHeight, 32, "frames of two worlds"));
  first->options.SetFieldOfView(20);
  shown->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
  ASSERT_EQ(&program->scfiSystem, EngineSystem);

  nxCamera camera;
  camera.SetSector(RedRoom(first));
  testing::internal::CaptureStdout();
  first->Prepare(program->driver3D);
  testing::internal::GetCapturedStdout();
  program->world = first;
  program->camera = &camera;

  // The far wall, 3 up and down at depth 4, then 6: 2 * 20 * 3 / depth rows.
  const struct {
    float z;
    int rows;
  } steps[] = {{0, 31}, {-2, 21}, {0, 31}, {2, 61}};
  for (const auto& step : steps) {
    camera.SetOrigin(nxVec3(0, 0, step.z));
    program->DrawFrames();
    EXPECT_NEAR(step.rows, RedRows(program, kWidth, kHeight), 2) << step.z;
  }

  delete shown;
  delete first;
  delete program;
}

// The red of the frame's middle row, summed.
int RedAcross(nxWorldFrameProgram* program, int width, int height) {
  int sum = 0;
  for (int x = 0; x < width; x++) sum += program->At(x, height / 2).r;
  return sum;
}

TEST_F(WorldSystemTest, TwoWorldsLightWithTheirOwnSettings) {
  constexpr int kWidth = 96, kHeight = 64;
  nxWorld* const plain = new nxWorld();
  nxWorld* const flat = new nxWorld();
  nxWorldFrameProgram* const program = new nxWorldFrameProgram();
  ASSERT_TRUE(OpenHeadless(program, plain, kWidth, kHeight, 32, "two lit worlds"));
  flat->Initialize(&program->scfiSystem, program->driver3D, SystemConfig);
  // A cosinus factor of 1 lights every texel as if the light faced it: the far wall's sides,
  // which the light meets at a slant, come out brighter than with the default 0.
  flat->options.CosinusFactor = 1.0f;

  nxCamera plainCamera, flatCamera;
  nxSector* const plainRoom = RedRoom(plain);
  nxSector* const flatRoom = RedRoom(flat);
  plainCamera.SetSector(plainRoom);
  flatCamera.SetSector(flatRoom);
  testing::internal::CaptureStdout();
  plain->Prepare(program->driver3D);
  flat->Prepare(program->driver3D);
  testing::internal::GetCapturedStdout();

  const auto draw = [&](nxWorld* world, nxCamera* camera) {
    program->world = world;
    program->camera = camera;
    program->DrawFrames();
    return RedAcross(program, kWidth, kHeight);
  };
  const int plainUnlit = draw(plain, &plainCamera);
  const int flatUnlit = draw(flat, &flatCamera);
  EXPECT_EQ(plainUnlit, flatUnlit) << "without the lights both rooms look the same";

  // The same light in each room, set up one after the other, and the frames drawn in turn.
  nxDynLight* const plainLight = new nxDynLight(0, 0, 3, 6, 1, 1, 1);
  nxDynLight* const flatLight = new nxDynLight(0, 0, 3, 6, 1, 1, 1);
  plain->AddDynLight(plainLight);
  flat->AddDynLight(flatLight);
  plainLight->Move(plainRoom, 0, 0, 3);
  flatLight->Move(flatRoom, 0, 0, 3);
  plainLight->Setup(plain);
  flatLight->Setup(flat);
  for (int pass = 0; pass < 2; pass++) {
    const int plainLit = draw(plain, &plainCamera);
    const int flatLit = draw(flat, &flatCamera);
    EXPECT_GT(plainLit, plainUnlit) << pass;
    EXPECT_GT(flatLit, plainLit) << pass;
  }

  delete flat;
  delete plain;
  delete program;
}

}  // namespace
