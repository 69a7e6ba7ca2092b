// strollview's actors: bots, missiles and their explosions, drifting lights, sprites loaded from
// model files, skeleton trees and ghosts. The application is started headless in this process on
// the shipped world (a hall 8 x 3 x 8 around the origin, the floor at 0), fed command lines and
// stepped frame by frame; one run of the program itself checks the same under leak detection.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/strollview/actors.h"
#include "apps/strollview/strollview.h"
#include "demokit/collider.h"
#include "demokit/commandrunner.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/namedobjvector.h"
#include "engine/sector.h"
#include "engine/skeleton.h"
#include "engine/world.h"
#include "system/iface/driver2d.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "strollview/strollview_data.h"
#include "util/cfgfile.h"

namespace {

class ActorsTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, nxtest::kStrollviewFiles);
    scratch.Write("autoexec.cfg", "");
    nxtest::RunHeadlessAndSilent(env, scratch);
  }

  // Runs the program with the script; its exit code, and what it printed in output.
  int RunScript(const std::string& script) {
    scratch.Write("test.exec", script);
    const std::string command = "'" NX_BIN_DIR "/strollview' -nofps -exec test.exec > '" +
                                scratch.File("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output;
};

// The application in this process, its walker held still so that only the actors move.
class ActorsApp : public ActorsTest {
 protected:
  void SetUp() override {
    ActorsTest::SetUp();
    SystemCloseDebugFile();
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    app = new Strollview();
    strollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    const char* argv[] = {"strollview", "-nofps", "-mode", "160x120"};
    started = app->Start(4, argv);
    if (started) {
      app->colldet = false;
      world = app->world.get();
      camera = app->view->GetCamera();
    }
  }
  void TearDown() override {
    app->FreeBindings();
    delete app;
    strollviewApp = nullptr;
    delete SystemConfig;
    SystemConfig = nullptr;
  }

  void Do(const char* line) { app->commandRunner.PerformLine(line); }
  void Frame(int elapsed = 0) { app->NextFrame(elapsed, SystemGetTime()); }

  // The frame as palette indices (the configuration asks for 8 bits).
  std::vector<uint8_t> Pixels() const {
    std::vector<uint8_t> out;
    for (int y = 0; y < world->options.FrameHeight; y++)
      for (int x = 0; x < world->options.FrameWidth; x++) {
        uint8_t* pixel = nullptr;
        app->driver2D->GetPixelAt(x, y, &pixel);
        out.push_back(pixel ? *pixel : 0);
      }
    return out;
  }
  static int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n;
  }

  std::vector<nxSprite3D*> Sprites(const char* name) const {
    std::vector<nxSprite3D*> out;
    for (int i = 0; i < world->sprites.Length(); i++) {
      nxObject* const object = world->sprites.GetObject(i);
      const char* const n = nxNamedObjVector::GetName(object);
      if (n && std::strcmp(n, name) == 0) out.push_back(static_cast<nxSprite3D*>(object));
    }
    return out;
  }
  int DynLights() const {
    int n = 0;
    for (nxDynLight* l = world->GetFirstDynLight(); l; l = l->GetNext()) n++;
    return n;
  }
  static nxActorRecord* RecordOf(const nxDynLight* light) {
    const nxObject* const object = light->GetObj(nxDataObject::Type());
    return object ? static_cast<nxActorRecord*>(static_cast<const nxDataObject*>(object)->GetData())
                  : nullptr;
  }
  // Inside the box of the sector's vertices.
  static bool Inside(nxSector* sector, const nxVec3& p) {
    if (!sector || sector->GetNumVertices() == 0) return false;
    nxVec3 lo = sector->Vwor(0), hi = lo;
    for (int i = 1; i < sector->GetNumVertices(); i++) {
      const nxVec3& v = sector->Vwor(i);
      lo = nxVec3(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
      hi = nxVec3(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
    }
    const float e = 1e-3f;
    return p.x >= lo.x - e && p.x <= hi.x + e && p.y >= lo.y - e && p.y <= hi.y + e &&
           p.z >= lo.z - e && p.z <= hi.z + e;
  }
  // Looks along -x, towards the hall's west wall 4 units away.
  void FaceWest() { camera->SetT2O(nxMat3(0, 0, -1, 0, 1, 0, 1, 0, 0)); }

  Strollview* app = nullptr;
  bool started = false;
  nxWorld* world = nullptr;
  nxCamera* camera = nullptr;
};

TEST_F(ActorsApp, BotsWanderInsideTheirSectorsAndLeaveNewestFirst) {
  ASSERT_TRUE(started);
  const int spritesBefore = world->sprites.Length();
  Do("addbot");
  Do("addbot 3");
  Do("addbot");
  ASSERT_EQ(3u, Sprites("bot").size());
  EXPECT_EQ(1, DynLights());  // only the second asked for a light
  const nxVec3 start = camera->GetOrigin();

  // No time passes: the sprites stand on their points and must not move (nor turn into NaN).
  Frame(0);
  for (Bot* bot = FirstBot; bot; bot = bot->next) {
    EXPECT_FLOAT_EQ(start.x, bot->GetPosition().x);
    EXPECT_FLOAT_EQ(start.z, bot->GetPosition().z);
  }

  Bot* const lit = FirstBot->next;
  ASSERT_NE(nullptr, lit->light);
  for (int i = 0; i < 300; i++) {
    Frame(40);
    for (Bot* bot = FirstBot; bot; bot = bot->next) {
      ASSERT_TRUE(Inside(bot->sector, bot->pos)) << "frame " << i;
      ASSERT_GE(bot->GetNumSectors(), 1);
      ASSERT_TRUE(std::isfinite(bot->GetPosition().x));
    }
  }
  for (Bot* bot = FirstBot; bot; bot = bot->next) {
    const nxVec3 moved = bot->pos - start;
    EXPECT_GT(moved * moved, 0.01f);
  }
  // The light rides with its bot's sprite.
  const nxVec3 offset = lit->light->GetCenter() - lit->GetPosition();
  EXPECT_LT(offset * offset, 1e-6f);
  EXPECT_EQ(lit->GetSector(0), lit->light->GetSector());

  Bot* const second = FirstBot->next;
  Do("delbot");
  EXPECT_EQ(second, FirstBot);
  Do("delbot");
  Do("delbot");
  Do("delbot");  // on an empty list: nothing
  EXPECT_EQ(nullptr, FirstBot);
  EXPECT_EQ(spritesBefore, world->sprites.Length());
  EXPECT_EQ(1, DynLights());  // a removed bot's light stays where it was
  Frame(40);
}

TEST_F(ActorsApp, MissileFliesExplodesAtTheWallAndIsRemoved) {
  ASSERT_TRUE(started);
  FaceWest();
  Do("fire");
  ASSERT_EQ(1, DynLights());
  nxDynLight* const light = world->GetFirstDynLight();
  ASSERT_NE(nullptr, RecordOf(light));
  EXPECT_EQ(kActorMissile, RecordOf(light)->kind);
  ASSERT_EQ(1u, Sprites("missile").size());
  const float x0 = light->GetCenter().x;

  // 2.5 units a frame towards the wall at x = -4: the first step is free, the second would
  // cross the wall, so the missile explodes where it was, its sprite gone.
  Frame();
  EXPECT_NEAR(x0 - 2.5f, light->GetCenter().x, 1e-4f);
  EXPECT_NEAR(x0 - 2.5f, Sprites("missile").at(0)->GetPosition().x, 1e-4f);
  Frame();
  ASSERT_EQ(kActorExplosion, RecordOf(light)->kind);
  EXPECT_NEAR(x0 - 2.5f, light->GetCenter().x, 1e-4f);
  EXPECT_TRUE(Sprites("missile").empty());
  EXPECT_FLOAT_EQ(4, light->GetRadius());

  for (const float radius : {5.0f, 8.0f, 6.0f, 4.0f, 2.0f}) {
    Frame();
    ASSERT_EQ(1, DynLights());
    EXPECT_FLOAT_EQ(radius, light->GetRadius());
    EXPECT_FLOAT_EQ(radius * radius, light->GetSquaredRadius());
  }
  Frame();
  EXPECT_EQ(0, DynLights());
}

TEST_F(ActorsApp, DeletingLightsWhileMissilesFlyLeavesNothingBehind) {
  ASSERT_TRUE(started);
  Do("addbot 3");
  Do("fire");
  Frame();
  Do("fire");
  ASSERT_EQ(3, DynLights());
  ASSERT_EQ(2u, Sprites("missile").size());
  ASSERT_NE(nullptr, FirstBot->light);

  // The newest light first: the second missile, whose sprite goes with it.
  Do("dellight");
  EXPECT_EQ(2, DynLights());
  EXPECT_EQ(1u, Sprites("missile").size());
  Do("dellights");
  EXPECT_EQ(0, DynLights());
  EXPECT_TRUE(Sprites("missile").empty());
  EXPECT_EQ(nullptr, FirstBot->light);
  for (int i = 0; i < 20; i++) Frame(40);  // the bot moves on without its light
}

TEST_F(ActorsApp, DriftingLightBobsAndChangesColour) {
  ASSERT_TRUE(started);
  Do("addlight 1,0,0,5,0");
  ASSERT_EQ(nullptr, RecordOf(world->GetFirstDynLight()));  // a light with arguments stays put
  Do("dellights");
  Do("addlight");
  nxDynLight* const light = world->GetFirstDynLight();
  ASSERT_NE(nullptr, light);
  ASSERT_NE(nullptr, RecordOf(light));
  EXPECT_EQ(kActorDriftingLight, RecordOf(light)->kind);
  const float y0 = light->GetCenter().y;
  float top = y0, lowest = y0;
  bool cameDown = false;
  for (int i = 0; i < 25; i++) {
    const float before = light->GetCenter().y;
    Frame();
    const float y = light->GetCenter().y;
    EXPECT_NEAR(0.2f, std::fabs(y - before), 1e-4f);
    cameDown |= y < before;
    top = std::fmax(top, y);
    lowest = std::fmin(lowest, y);
  }
  // Up by 0.2 a frame until the offset reaches 2, then back down: the frame that turns it
  // already moves down.
  EXPECT_TRUE(cameDown);
  EXPECT_GT(top - y0, 1.7f);
  EXPECT_LT(top - y0, 2.5f);
  EXPECT_GT(lowest, y0 - 0.5f);
  // White drifts towards a random colour with one bright channel.
  const float r = light->GetRed(), g = light->GetGreen(), b = light->GetBlue();
  EXPECT_FALSE(r > 0.99f && g > 0.99f && b > 0.99f) << r << " " << g << " " << b;
}

TEST(ActorsRandom, LightColourHasOneBrightChannel) {
  for (int i = 0; i < 2000; i++) {
    float c[3];
    RandomLightColor(c[0], c[1], c[2]);
    int bright = 0;
    for (const float v : c) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 0.999f + 1e-6f);
      bright += v >= 0.9f - 1e-6f;
    }
    ASSERT_GE(bright, 1);
  }
}

TEST_F(ActorsApp, LoadedSpriteIsDrawn) {
  ASSERT_TRUE(started);
  // A square 2 units wide, 3 units ahead of the walker, both sides drawn. Model points are
  // (x, z, y) times 20 of the engine's.
  scratch.Write("square.obj",
                "v -20 60 -20\nv 20 60 -20\nv 20 60 20\nv -20 60 20\n"
                "f 1 2 3\nf 1 3 4\nf 3 2 1\nf 4 3 1\n");
  Frame();
  const std::vector<uint8_t> before = Pixels();
  Do("loadsprite square.obj,square,white.gif");
  ASSERT_NE(nullptr, world->FindSpriteTemplate("square", false));
  Do("addsprite square,1");
  ASSERT_EQ(1u, Sprites("square").size());
  Frame();
  const std::vector<uint8_t> after = Pixels();
  // The square covers the middle of the 160 x 120 view: most of its centre 40 x 40 changes.
  int centre = 0;
  for (int y = 40; y < 80; y++)
    for (int x = 60; x < 100; x++) centre += before[y * 160 + x] != after[y * 160 + x];
  EXPECT_GT(centre, 1200);
}

int CountLimbs(const nxSkeletonLimb* limb) {
  int n = 1;
  for (const nxSkeletonLimb* c = limb->GetFirstChild(); c; c = c->GetNext()) n += CountLimbs(c);
  return n;
}

// Every limb record of the kind below the state, with its offsets.
template <class Info>
void CollectSwings(const nxSkeletonLimbState* state, std::vector<const nxLimbSwing*>& out) {
  for (const nxSkeletonLimbState* c = state->GetFirstChild(); c; c = c->GetNext()) {
    if (const nxObject* info = c->GetObj(Info::Type()))
      out.push_back(static_cast<const Info*>(info));
    CollectSwings<Info>(c, out);
  }
}

TEST_F(ActorsApp, SkeletonTreesAreBuiltOncePerShapeAndSway) {
  ASSERT_TRUE(started);
  const struct {
    const char* line;
    const char* name;
    int minLimbs, maxLimbs;
  } kTrees[] = {{"addskel", "__skeltree__3,3\n", 40, 40},
                {"addskel 2,4", "__skeltree__2,4\n", 21, 21},
                {"addskel 2,-3", "__skeltree__2,-3\n", 3, 13}};
  for (const auto& t : kTrees) {
    Do(t.line);
    nxSpriteTemplate* const tmpl = world->FindSpriteTemplate(t.name, false);
    ASSERT_NE(nullptr, tmpl) << t.line;
    ASSERT_NE(nullptr, tmpl->GetSkeleton());
    const int limbs = CountLimbs(tmpl->GetSkeleton());
    EXPECT_GE(limbs, t.minLimbs) << t.line;
    EXPECT_LE(limbs, t.maxLimbs) << t.line;
    EXPECT_EQ(6 * limbs, tmpl->GetVertexCount()) << t.line;
  }
  const int templates = world->spriteTemplates.Length();
  Do("addskel 3,3");  // the same shape again: a new sprite, no new template
  EXPECT_EQ(templates, world->spriteTemplates.Length());
  EXPECT_EQ(4u, Sprites("__skeltree__").size());
  Do("addskel 40,40");  // refused: far too many limbs
  EXPECT_EQ(templates, world->spriteTemplates.Length());

  // Step back so that the trees at the walker's feet are in view; nothing else moves.
  camera->SetOrigin(camera->GetOrigin() + nxVec3(0, 0, -1.8f));
  Frame();
  std::vector<uint8_t> last = Pixels();
  int changedFrames = 0;
  for (int i = 0; i < 10; i++) {
    Frame();
    const std::vector<uint8_t> now = Pixels();
    changedFrames += Changed(last, now) > 0;
    last = now;
  }
  EXPECT_GE(changedFrames, 9);

  // Many draws later the offsets still swing within their bounds (one step of overshoot).
  for (int i = 0; i < 100; i++) Frame();
  std::vector<const nxLimbSwing*> swings;
  CollectSwings<TreeSkelSpriteInfo>(Sprites("__skeltree__").at(0)->GetSkeletonState(), swings);
  EXPECT_EQ(39u, swings.size());  // every limb but the root
  for (const nxLimbSwing* s : swings) {
    EXPECT_LE(std::fabs(s->off_x), 0.1f + std::fabs(s->speed_x) + 1e-5f);
    EXPECT_LE(std::fabs(s->off_z), 0.1f + std::fabs(s->speed_z) + 1e-5f);
    EXPECT_LE(std::fabs(s->off_y), 0.3f + std::fabs(s->speed_y) + 1e-5f);
  }
}

TEST_F(ActorsApp, GhostsSwayAndWanderWithoutLeavingTheWorld) {
  ASSERT_TRUE(started);
  Do("addghost");
  Do("addghost 2,2");  // any later ghost takes the first one's shape
  nxSpriteTemplate* const tmpl = world->FindSpriteTemplate("__skelghost__\n", false);
  ASSERT_NE(nullptr, tmpl);
  EXPECT_EQ(41, CountLimbs(tmpl->GetSkeleton()));
  const std::vector<nxSprite3D*> ghosts = Sprites("__skelghost__");
  ASSERT_EQ(2u, ghosts.size());
  for (nxSprite3D* ghost : ghosts) {
    EXPECT_EQ(0x400000BFu, ghost->GetDrawMode());
    EXPECT_NE(nullptr, nxColliderPointerObject::GetCollider(ghost));
    EXPECT_NE(nullptr, ghost->GetObj(GhostSpriteInfo::Type()));
  }

  const nxVec3 start = ghosts[0]->GetPosition();
  camera->SetOrigin(camera->GetOrigin() + nxVec3(0, 0, -1.8f));
  Frame();
  std::vector<uint8_t> last = Pixels();
  int changedFrames = 0;
  for (int i = 0; i < 400; i++) {
    Frame();
    if (i < 10) {
      const std::vector<uint8_t> now = Pixels();
      changedFrames += Changed(last, now) > 0;
      last = now;
    }
    for (nxSprite3D* ghost : ghosts) {
      ASSERT_GE(ghost->GetNumSectors(), 1) << "frame " << i;
      ASSERT_TRUE(Inside(ghost->GetSector(0), ghost->GetPosition())) << "frame " << i;
    }
  }
  EXPECT_GE(changedFrames, 9);
  const nxVec3 moved = ghosts[0]->GetPosition() - start;
  EXPECT_GT(moved * moved, 0.25f);
  // Its arms sway as well: every limb but the root carries a ghost's swing, away from its start.
  std::vector<const nxLimbSwing*> swings;
  CollectSwings<GhostSkelSpriteInfo>(ghosts[0]->GetSkeletonState(), swings);
  ASSERT_EQ(40u, swings.size());
  int swinging = 0;
  for (const nxLimbSwing* s : swings) swinging += s->off_x != 0 && s->off_y != 0;
  EXPECT_EQ(40, swinging);
}

// The program itself under leak detection: missiles that explode, missiles still flying when
// their lights are deleted and when the program ends, bots with and without lights, a drifting
// light, skeletons, and the commands' refusals.
TEST_F(ActorsTest, ScriptedRunWithEveryActorEndsCleanly) {
  scratch.Write("square.obj", "v -20 60 -20\nv 20 60 -20\nv 20 60 20\nf 1 2 3\nf 3 2 1\n");
  std::string script =
      "addbot 3\naddbot\naddlight\naddskel\naddghost\n"
      "loadsprite square.obj,square,white.gif\naddsprite square,0.5\n"
      "fire\nrotate_right 1\nfire\n";
  for (int i = 0; i < 12; i++) script += "picklight\n";
  script += "fire\nfire\npicklight\ndellights\npicklight\npicklight\nfire\ndelbot\n";
  const struct {
    const char* line;
    const char* message;
  } kRefusals[] = {
      {"loadsprite square.obj", "Expected parameters 'file','template','texture'!"},
      {"loadsprite", "Expected parameters 'file','template','texture'!"},
      {"loadsprite square.obj,s2,nosuch.gif", "Couldn't find texture 'nosuch.gif' in memory!"},
      {"loadsprite missing.obj,s3,white.gif", "There was an error reading the data!"},
      {"addsprite nosuch,1", "Unknown sprite template 'nosuch'!"},
      {"addskel 30,30", "too large"},
  };
  for (const auto& r : kRefusals) script += std::string(r.line) + "\n";
  script += "picklight\nquit\n";
  ASSERT_EQ(0, RunScript(script)) << output;
  EXPECT_NE(std::string::npos, output.find("Cleaning up...")) << output;
  for (const auto& r : kRefusals) EXPECT_NE(std::string::npos, output.find(r.message)) << r.line;
  EXPECT_EQ(std::string::npos, output.find("sprite template!")) << output;
}

// A standard library without the skeletons' textures: both commands say so and the program
// goes on.
TEST_F(ActorsTest, SkeletonsWithoutTheirTexturesAreRefused) {
  scratch.Write("strip.py",
                "import zipfile\n"
                "old = zipfile.ZipFile('" NX_SOURCE_DIR
                "/data/standard.zip')\n"
                "new = zipfile.ZipFile('standard.zip', 'w')\n"
                "for name in old.namelist():\n"
                "    data = old.read(name)\n"
                "    if name == 'library':\n"
                "        text = data.decode().split('  SPRITE')[0] + ')\\n'\n"
                "        for texture in ('white.gif', 'green.gif'):\n"
                "            text = text.replace(\"TEXTURE '\" + texture + \"' ()\", '')\n"
                "        data = text.encode()\n"
                "    if name not in ('white.gif', 'green.gif'):\n"
                "        new.writestr(name, data)\n"
                "new.close()\n");
  ASSERT_EQ(0, std::system("/usr/bin/python3 strip.py"));
  ASSERT_EQ(std::string::npos, scratch.Read("standard.zip").find("white.gif"));
  ASSERT_EQ(0, RunScript("addskel\naddghost\nquit\n")) << output;
  EXPECT_NE(std::string::npos, output.find("Couldn't find texture 'white.gif' in memory!"))
      << output;
  EXPECT_NE(std::string::npos, output.find("Couldn't find texture 'green.gif' in memory!"))
      << output;
}

}  // namespace
