// Lights walking through sectors: the world's lighting pass over a room, light through a portal
// into the next room, mirrors bounded by the reflection limit, pseudo-radiosity, and a lit room
// drawn headless by the software driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/lightpatch.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "headless_helpers.h"
#include "geom/clipper.h"
#include "geom/transform.h"
#include "media/rgbimage.h"
#include "system/iface/driver2d.h"
#include "system/iface/driver3d.h"
#include "system/os2system.h"
#include "system/system.h"
#include "util/nameobject.h"
#include "util/ziparchive.h"

namespace {

enum Face { kLeft, kRight, kFloor, kCeiling, kNear, kFar };

using Room = nxBoxRoom;

Room MakeRoom(nxWorld& world, const nxVec3& lo, const nxVec3& hi, nxTextureHandle* texture,
              const char* name) {
  return MakeBoxRoom(world, lo, hi, texture, texture, name);
}

void CreateLightmaps(const Room& room, const nxEngineOptions& options) {
  for (nxPolygon3D* p : room.walls) p->CreateLightmaps(options);
}

// Sum and maximum of a lightmap's red plane, and whether anything is above the ambient value.
struct Brightness {
  long sum = 0;
  int max = 0;
};
Brightness Measure(nxPolygon3D* p) {
  Brightness b;
  nxPolygonLightmap* const lm = p->GetLightmap();
  for (int i = 0; i < lm->GetCellCount(); i++) {
    b.sum += lm->GetStaticMap(0)[i];
    if (lm->GetStaticMap(0)[i] > b.max) b.max = lm->GetStaticMap(0)[i];
  }
  return b;
}

std::map<nxPolygon3D*, int>* visits = nullptr;
void CountVisit(nxShineContext*, int kind, void* object) {
  if (kind == 1) (*visits)[static_cast<nxPolygon3D*>(object)]++;
}

class SectorLighting : public ::testing::Test {
 protected:
  void SetUp() override {
    world.options.LightmapCellSize = 16;
    world.options.AmbientRed = world.options.AmbientGreen = world.options.AmbientBlue = 40;
    world.options.ReflectLimit = 1;
    world.options.RadiosityOn = false;
    world.options.CosinusFactor = 0;
    world.options.FieldOfView = 0;
    world.Initialize(&system, &g3d, nullptr);
    world.EnableLightingCache(false);  // every pass lights everything
    NewTexture();
  }

  // The world's texture list owns the handle (Clear deletes it), the handle its image.
  void NewTexture() {
    nxRGBImage* const image = new nxRGBImage();
    EXPECT_TRUE(image->SetSize(32, 32));
    texture = world.GetTextures()->NewTexture(image);
    texture->SetDriverHandle(&driverTexture);
  }

  void Pass() {
    world.ShineLights();
    system.printed.clear();
  }

  nxFakeSystem system;
  nxFakeDriver3D g3d{64, 48};
  nxWorld world;
  nxFakeDriverTexture driverTexture;
  nxTextureHandle* texture = nullptr;
};

}  // namespace

TEST_F(SectorLighting, TheLightingPassLightsWhatTheLightReaches) {
  Room a = MakeRoom(world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, "a");
  CreateLightmaps(a, world.options);
  // Near the right wall; the left wall's plane is 7 units away, beyond the radius.
  a.sector->AddLight(new nxStatLight(3, 0, 4, 6, 1, 1, 1, false));
  Pass();
  EXPECT_EQ(Measure(a.walls[kLeft]).max, 40);
  const Brightness right = Measure(a.walls[kRight]), floor = Measure(a.walls[kFloor]);
  EXPECT_GT(right.max, 40 + 64);  // one unit from the light, facing it
  EXPECT_GT(floor.max, 40);
  EXPECT_GT(right.max, floor.max);
  EXPECT_EQ(world.options.LightingPass, 1);
}

TEST_F(SectorLighting, LightPassesThroughAPortalIntoTheNextRoom) {
  for (const bool portal : {true, false}) {
    world.Clear();
    NewTexture();
    Room a = MakeRoom(world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, "a");
    Room b = MakeRoom(world, nxVec3(-4, -3, 8), nxVec3(4, 3, 16), texture, "b");
    if (portal) {
      nxPortal* const p = new nxPortal;
      p->SetSector(b.sector);
      a.walls[kFar]->SetPortal(p);
    }
    CreateLightmaps(a, world.options);
    CreateLightmaps(b, world.options);
    a.sector->AddLight(new nxStatLight(0, 0, 7, 5, 1, 1, 1, false));
    Pass();
    // B's side walls and floor near the doorway are lit only through the portal.
    for (const Face f : {kLeft, kRight, kFloor, kCeiling})
      EXPECT_EQ(Measure(b.walls[f]).max > 40, portal) << "face " << f << " portal " << portal;
    EXPECT_EQ(Measure(b.walls[kFar]).max, 40);  // nine units away
  }
}

TEST_F(SectorLighting, MirrorsReflectLightAsOftenAsTheLimitAllows) {
  Room a = MakeRoom(world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, "a");
  for (const Face f : {kNear, kFar}) {
    nxPortal* const mirror = new nxPortal;
    mirror->SetSector(a.sector);
    mirror->SetWarp(GetReflection(a.walls[f]->GetPlane()->WorldPlane()));
    a.walls[f]->SetPortal(mirror);
  }
  // Far enough that only the limit ends the chains of reflections between the two mirrors.
  nxStatLight* const light = new nxStatLight(1, 0.5f, 3, 1000, 1, 1, 1, false);
  a.sector->AddLight(light);
  // Each reflection level adds one image of the light in either mirror, never a mirror's own
  // image again: 1 + 2 * limit visits.
  const struct { int limit, most; } cases[] = {{0, 1}, {1, 3}, {3, 7}};
  for (const auto& c : cases) {
    world.options.ReflectLimit = c.limit;
    std::map<nxPolygon3D*, int> counted;
    visits = &counted;
    light->LightingFunc(&world, CountVisit, nullptr);
    visits = nullptr;
    int most = 0;
    for (const auto& v : counted) most = std::max(most, v.second);
    EXPECT_EQ(most, c.most) << "limit " << c.limit;
    // The side walls are seen directly and in every image of the light.
    EXPECT_EQ(counted[a.walls[kLeft]], c.most) << "limit " << c.limit;
    EXPECT_EQ(a.sector->GetDrawDepth(), 0);  // every visit is undone
  }
}

TEST_F(SectorLighting, PseudoRadiosityBouncesStaticLightOnly) {
  Room a = MakeRoom(world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, "a");
  CreateLightmaps(a, world.options);
  a.sector->AddLight(new nxStatLight(3, -2, 4, 6, 1, 1, 1, false));
  driverTexture.mean[0] = driverTexture.mean[1] = driverTexture.mean[2] = 1.0f;
  Pass();
  const long plain = Measure(a.walls[kCeiling]).sum;
  const long left = Measure(a.walls[kLeft]).sum;

  world.options.RadiosityOn = true;
  world.options.ForceRecalc = true;
  CreateLightmaps(a, world.options);
  Pass();
  EXPECT_GT(Measure(a.walls[kCeiling]).sum, plain);
  // The left wall is out of the light's reach, and so is the reflected light.
  EXPECT_EQ(Measure(a.walls[kLeft]).sum, left);

  // A black texture absorbs the bounce.
  driverTexture.mean[0] = driverTexture.mean[1] = driverTexture.mean[2] = 0;
  CreateLightmaps(a, world.options);
  Pass();
  EXPECT_EQ(Measure(a.walls[kCeiling]).sum, plain);

  // A dynamic light leaves one patch per polygon it reaches, bounce or not.
  driverTexture.mean[0] = driverTexture.mean[1] = driverTexture.mean[2] = 1.0f;
  nxDynLight* const moving = new nxDynLight(3, -2, 4, 6, 1, 1, 1);
  world.AddDynLight(moving);
  moving->Move(a.sector, 3, -2, 4);
  moving->Setup(&world);
  const int patches = world.GetLightPatchPool().GetUsedCount();
  EXPECT_GT(patches, 0);
  moving->Setup(&world);
  EXPECT_EQ(world.GetLightPatchPool().GetUsedCount(), patches);
  world.options.RadiosityOn = false;
  moving->Setup(&world);
  EXPECT_EQ(world.GetLightPatchPool().GetUsedCount(), patches);
  for (nxPolygon3D* p : a.walls) {
    int n = 0;
    for (nxLightPatch* patch = p->GetLightPatches(); patch; patch = patch->nextPoly) n++;
    EXPECT_LE(n, 1);
  }
}

namespace {

const int kFrameWidth = 64, kFrameHeight = 48;

// Draws one frame of the world from the camera and keeps the pixels' brightness (r + g + b).
class RoomProgram : public nxWorldFrameProgram {
 public:
  std::vector<int> brightness;

  void FrameDrawn() override {
    brightness.assign(kFrameWidth * kFrameHeight, -1);
    for (int y = 0; y < kFrameHeight; y++)
      for (int x = 0; x < kFrameWidth; x++) {
        const nxRgb p = ReadPixel(driver2D, x, y);
        if (p.r >= 0) brightness[y * kFrameWidth + x] = p.r + p.g + p.b;
      }
  }
  int At(int x, int y) const { return brightness[y * kFrameWidth + x]; }
};

class LitRoomTest : public nxScratchDirTest {
 protected:
  // A white room lit (or not) by one light near the far wall's left end, seen from near the
  // middle of the near wall looking at the far wall.
  std::vector<int> Draw(bool light) {
    nxWorld* const world = new nxWorld();
    RoomProgram* const program = new RoomProgram();
    std::vector<int> pixels;
    if (OpenHeadless(program, world, kFrameWidth, kFrameHeight, 32, "lit room")) {
      // The room lit or not, never the other call's lightmaps from the cache in the folder.
      world->options.ForceRecalc = true;
      nxRGBImage* const white = new nxRGBImage();
      // 16 texels a unit: lightmap cells of one unit.
      EXPECT_TRUE(white->SetSize(64, 64));
      for (int i = 0; i < 64 * 64; i++) {
        nxRGBPixel& p = white->GetImageData()[i];
        p.red = p.green = p.blue = 200;
      }
      nxTextureHandle* const texture = world->GetTextures()->NewTexture(white);
      nxNameObject::AddName(texture, "white");
      Room room = MakeRoom(*world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, "room");
      // Preparing the world makes the lightmaps and lights them.
      for (nxPolygon3D* p : room.walls) p->SetFlags(kPolyMipmap, 0);
      if (light) room.sector->AddLight(new nxStatLight(-3, 0, 7, 7, 1.5f, 1.5f, 1.5f, false));
      testing::internal::CaptureStdout();
      world->Prepare(program->driver3D);
      const std::string notices = testing::internal::GetCapturedStdout();
      EXPECT_NE(notices.find("Shining lights (1 sectors total)"), std::string::npos) << notices;

      nxCamera camera;
      camera.SetOrigin(nxVec3(0, 0, 1));
      camera.SetSector(room.sector);
      program->world = world;
      program->camera = &camera;
      SystemShutdownFlag = false;
      program->Loop();
      pixels = program->brightness;
      delete world;
    } else {
      ADD_FAILURE() << "no headless program";
      delete world;
    }
    delete program;
    return pixels;
  }
};

int Mean(const std::vector<int>& pixels, int x0, int x1, int y0, int y1) {
  int sum = 0, n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      sum += pixels[y * kFrameWidth + x];
      n++;
    }
  return n ? sum / n : 0;
}

}  // namespace

TEST_F(LitRoomTest, TheFarWallIsBrighterNearTheLight) {
  // Each new world draws with the defaults: 16-texel lightmap cells, the frame height as the
  // field of view.
  const std::vector<int> dark = Draw(false);
  const std::vector<int> lit = Draw(true);
  ASSERT_EQ(dark.size(), static_cast<size_t>(kFrameWidth * kFrameHeight));
  ASSERT_EQ(lit.size(), dark.size());
  // The far wall spans columns 5 to 59 and rows 4 to 44; the light stands before its left end.
  const int nearLight = Mean(lit, 9, 14, 20, 28);
  const int middle = Mean(lit, 29, 35, 20, 28);
  const int farSide = Mean(lit, 50, 55, 20, 28);
  EXPECT_GT(nearLight, middle + 30) << nearLight << " " << middle;
  EXPECT_GT(middle, farSide) << middle << " " << farSide;
  // Without the light the wall is evenly dim, and darker than anywhere near the light.
  const int unlit = Mean(dark, 9, 14, 20, 28);
  EXPECT_GT(unlit, 0);
  EXPECT_LE(std::abs(unlit - Mean(dark, 50, 55, 20, 28)), 6);
  EXPECT_GT(nearLight, unlit * 2);
  EXPECT_GE(farSide, unlit);
}

TEST_F(SectorLighting, LayersOfDynamicStaticLightsComeBackFromTheCache) {
  const nxtest::ScratchDir dir("nxlayers");
  const std::string path = dir.File("level.zip");
  world.EnableLightingCache(true);
  Room a = MakeRoom(world, nxVec3(-4, -3, 0), nxVec3(4, 3, 8), texture, "a");
  CreateLightmaps(a, world.options);
  nxStatLight* const fixed = new nxStatLight(3, 0, 4, 6, 1, 1, 1, false);
  nxStatLight* const flicker = new nxStatLight(2, 1, 5, 5, 0.5f, 0.5f, 0.5f, true);
  nxStatLight* const older = new nxStatLight(2.5f, -1, 5, 5, 1, 0, 0, true);
  for (nxStatLight* l : {fixed, older, flicker}) a.sector->AddLight(l);
  world.OpenArchive(path.c_str());
  world.options.ForceRecalc = true;
  world.ShineLights();  // lights, caches and flushes
  world.options.ForceRecalc = false;
  nxPolygonLightmap* const right = a.walls[kRight]->GetLightmap();
  ASSERT_NE(right->FindLayer(flicker), nullptr);
  ASSERT_NE(right->FindLayer(older), nullptr);
  const std::vector<uint8_t> layer = right->FindLayer(flicker)->map;
  const std::vector<uint8_t> red(right->GetStaticMap(0),
                                 right->GetStaticMap(0) + right->GetCellCount());

  {
    // The layer entry lists the newest layer first, each with its light's centre and radius.
    nxZipArchive zip(path.c_str());
    size_t size = 0;
    std::unique_ptr<char[]> entry(zip.Read("LM_a_1_d", &size));
    ASSERT_TRUE(entry);
    const size_t n = right->GetCellCount();
    ASSERT_EQ(size, 8 + 2 * (16 + n));
    EXPECT_EQ(std::string(entry.get(), 4), "DYNL");
    float x;
    std::memcpy(&x, entry.get() + 8, 4);
    EXPECT_EQ(x, right->GetFirstLayer()->light->GetCenter().x);
    EXPECT_EQ(0, std::memcmp(entry.get() + 8 + 16, right->GetFirstLayer()->map.data(), n));
  }

  // A new run reads the planes and the layers, and the lights learn their polygons again.
  world.OpenArchive(path.c_str());
  CreateLightmaps(a, world.options);
  a.sector->InitLightmaps(world.options, &world);
  EXPECT_TRUE(a.walls[kRight]->GetLightmapInfo()->IsLightmapUpToDate());
  nxPolygonLightmap* const back = a.walls[kRight]->GetLightmap();
  EXPECT_EQ(
      std::vector<uint8_t>(back->GetStaticMap(0), back->GetStaticMap(0) + back->GetCellCount()),
      red);
  ASSERT_NE(back->FindLayer(flicker), nullptr);
  EXPECT_EQ(back->FindLayer(flicker)->map, layer);
  bool listed = false;
  for (int i = 0; i < flicker->GetPolygonCount(); i++)
    listed |= flicker->GetPolygon(i) == a.walls[kRight];
  EXPECT_TRUE(listed);
  world.CloseArchive();
}
