// Worlds of sectors built in code and drawn headless by the software driver at 32 and 8 bits:
// textured walls, a portal into a second room, a mirror, fog, and the coverage-buffer and BSP
// paths. Frames are compared with small golden images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "golden_helpers.h"
#include "headless_helpers.h"
#include "geom/clipper.h"
#include "geom/transform.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"
#include "util/nameobject.h"

namespace {

const int kWidth = 64, kHeight = 48;

using Image = nxFrameImage;

// A checkerboard of two colours, squares of two texels.
nxRGBImage* Checker(int size, uint32_t a, uint32_t b) {
  nxRGBImage* const image = new nxRGBImage();
  EXPECT_TRUE(image->SetSize(size, size));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const uint32_t c = ((x / 2 + y / 2) & 1) ? b : a;
      nxRGBPixel& p = image->GetImageData()[y * size + x];
      p.red = c >> 16;
      p.green = (c >> 8) & 0xFF;
      p.blue = c & 0xFF;
    }
  return image;
}

enum Face { kLeft, kRight, kFloor, kCeiling, kNear, kFar };

using Room = nxBoxRoom;

Room MakeRoom(nxWorld& world, const nxVec3& lo, const nxVec3& hi, nxTextureHandle* walls,
              nxTextureHandle* floor) {
  Room r = MakeBoxRoom(world, lo, hi, walls, floor, nullptr);
  // The frame is small: mipmaps would blur the checkers into their mean colour.
  for (nxPolygon3D* p : r.walls) p->SetFlags(kPolyMipmap, 0);
  return r;
}

void Connect(nxPolygon3D* wall, nxSector* target) {
  nxPortal* const portal = new nxPortal;
  portal->SetSector(target);
  wall->SetPortal(portal);
}

enum Scene { kRooms, kMirror, kFog };
enum Path { kPlain, kCbuffer, kBsp };

// Draws one frame of the scene and stops.
class SceneProgram : public nxWorldFrameProgram {
 public:
  Image Grab() { return GrabFrame(this, kWidth, kHeight); }
};

class SectorDrawTest : public nxScratchDirTest {
 protected:
  // Builds the scene in a new world on a headless program at the depth and draws one frame.
  Image Draw(Scene scene, Path path, int depth) {
    nxWorld* const world = new nxWorld();
    SceneProgram* const program = new SceneProgram();
    Image image;
    if (!OpenHeadless(program, world, kWidth, kHeight, depth, "sector test")) {
      ADD_FAILURE() << "no headless program";
      delete world;
      delete program;
      return image;
    }
    // Every scene lights its own rooms: the lightmap cache an earlier scene left in the folder
    // describes the same settings but other rooms.
    world->options.ForceRecalc = true;

    nxRGBImage* const images[3] = {Checker(8, 0xC04020, 0xE0E0E0), Checker(8, 0x2040C0, 0xE0C040),
                                   Checker(8, 0x606060, 0x909090)};
    nxTextureHandle* textures[3];
    for (int i = 0; i < 3; i++) {
      textures[i] = world->GetTextures()->NewTexture(images[i]);
      nxNameObject::AddName(textures[i], ("t" + std::to_string(i)).c_str());
    }
    Room a = MakeRoom(*world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), textures[0], textures[2]);
    Room b = MakeRoom(*world, nxVec3(-4, -3, 8), nxVec3(4, 3, 16), textures[1], textures[2]);
    // The portal fills the middle of A's far wall: A's far wall is split around a doorway.
    Connect(a.walls[kFar], b.sector);
    Connect(b.walls[kNear], a.sector);
    if (scene == kMirror) {
      nxPortal* const mirror = new nxPortal;
      mirror->SetSector(b.sector);
      mirror->SetWarp(GetReflection(b.walls[kFar]->GetPlane()->WorldPlane()));
      b.walls[kFar]->SetPortal(mirror);
    }
    if (scene == kFog) b.sector->SetFog(0.6f, 0.6f, 0.7f, 0.2f);
    // One white light in each room; B's is dimmer, so the rooms tell apart.
    a.sector->AddLight(new nxStatLight(0, 1, 3, 12, 1, 1, 1, false));
    b.sector->AddLight(new nxStatLight(1, -1, 12, 10, 0.8f, 0.8f, 0.8f, false));
    if (path == kBsp) {
      a.sector->UseBsp();
      b.sector->UseBsp();
    }
    world->EnableCBuffer(path == kCbuffer);
    testing::internal::CaptureStdout();
    world->Prepare(program->driver3D);
    testing::internal::GetCapturedStdout();

    nxCamera camera;
    camera.SetOrigin(nxVec3(1, 0.5f, 1));
    camera.SetSector(a.sector);
    camera.RotateThis(nxVec3(0, 1, 0), 0.2f);
    program->world = world;
    program->camera = &camera;
    SystemShutdownFlag = false;
    program->Loop();
    EXPECT_EQ(1, program->frames);
    image = program->Grab();
    delete world;
    delete program;
    return image;
  }
};

TEST_F(SectorDrawTest, ScenesMatchTheirGoldenImages) {
  for (int depth : {32, 8}) {
    const struct {
      Scene scene;
      const char* name;
    } scenes[] = {{kRooms, "rooms"}, {kMirror, "mirror"}, {kFog, "fog"}};
    for (const auto& s : scenes) {
      const Image image = Draw(s.scene, kPlain, depth);
      const std::string name = std::string("sectors_") + s.name + "_" + std::to_string(depth);
      CheckGolden(image, "engine", name);
      // The camera stands inside closed rooms and the view's clip box is the whole frame: its
      // outermost rows and columns are drawn like the rest.
      for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
          if (x > 0 && y > 0 && x < image.width - 1 && y < image.height - 1) continue;
          const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
          EXPECT_NE(0, p[0] + p[1] + p[2]) << name << ": pixel " << x << ", " << y;
        }
    }
  }
}

TEST_F(SectorDrawTest, CoverageBufferAndBspDrawTheSamePicture) {
  for (Scene scene : {kRooms, kMirror}) {
    const Image plain = Draw(scene, kPlain, 32);
    ExpectSimilar(plain, Draw(scene, kCbuffer, 32), "coverage buffer");
    ExpectSimilar(plain, Draw(scene, kBsp, 32), "BSP");
  }
}

}  // namespace
