// The -infinite maze: its sparse grid and cells in a bare world, the program's maze started in
// this process (cells built by drawing, moves into cells not built yet, light carried into new
// cells), and the program run headless with a command script.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "apps/strollview/maze.h"
#include "apps/strollview/strollview.h"
#include "demokit/collider.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/polytext.h"
#include "engine/lightmap.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "system/iface/driver2d.h"
#include "system/system.h"
#include "testkit/scratch.h"
#include "strollview/strollview_data.h"
#include "util/cfgfile.h"
#include "util/dataobject.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The sparse grid

TEST(SparseGrid3D, FindsOnlyWhatWasStoredAtAllThreeCoordinates) {
  nxSparseGrid3D grid;
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(nullptr, grid.Get(0, 0, 0));
  grid.Set(1, 2, 3, &a);
  grid.Set(1, -2, 3, &b);
  grid.Set(-7, 2, 3, &c);
  const struct {
    int x, y, z;
    void* value;
  } kLookups[] = {{1, 2, 3, &a},      {1, -2, 3, &b},
                  {-7, 2, 3, &c},     {1, 2, 4, nullptr},  // x and y shared
                  {1, 5, 3, nullptr},                      // x shared
                  {2, 2, 3, nullptr}, {0, 0, 0, nullptr}};
  for (const auto& l : kLookups)
    EXPECT_EQ(l.value, grid.Get(l.x, l.y, l.z)) << l.x << "," << l.y << "," << l.z;
}

TEST(SparseGrid3D, SetReplacesAndDeletePrunesEmptyLists) {
  nxSparseGrid3D grid;
  int a = 0, b = 0;
  EXPECT_EQ(&a, grid.Set(4, 5, 6, &a));
  grid.Set(4, 5, 6, &b);
  const nxSparseGrid3D::YNode* const yn = grid.FindY(grid.FindX(4), 5);
  ASSERT_NE(nullptr, yn);
  EXPECT_EQ(nullptr, yn->head->next);  // one node, with the second value
  EXPECT_EQ(&b, yn->head->value);

  grid.Set(4, 5, 7, &a);
  grid.Set(4, 9, 6, &a);
  grid.Delete(4, 5, 6);
  EXPECT_EQ(nullptr, grid.Get(4, 5, 6));
  EXPECT_EQ(&a, grid.Get(4, 5, 7));
  grid.Delete(4, 5, 7);
  EXPECT_EQ(nullptr, grid.FindY(grid.FindX(4), 5));  // its z list was empty
  EXPECT_NE(nullptr, grid.FindX(4));
  grid.Delete(4, 9, 6);
  EXPECT_EQ(nullptr, grid.FindX(4));
  grid.Delete(4, 9, 6);  // nothing there any more
  EXPECT_EQ(nullptr, grid.FindZ(nullptr, 6));
}

// ---------------------------------------------------------------------------------------------
// Cells in a bare world

nxVec3 Centre(const nxMazeCell* cell) {
  return nxVec3(2.0f * cell->x, 2.0f * cell->y, 2.0f * cell->z);
}

TEST(InfiniteMaze, CellIsACubeOfSixRecessedWallsWithALight) {
  nxWorld world;
  nxInfiniteMaze maze;
  const nxMazeCell* const cell = maze.CreateCell(&world, 1, -2, 3);
  nxSector* const sector = cell->sector;
  EXPECT_STREQ("r1_-2_3", sector->GetName());
  EXPECT_EQ(cell, maze.GetCell(1, -2, 3));
  const nxDataObject* const data = static_cast<nxDataObject*>(sector->GetObj(nxDataObject::Type()));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(cell, data->GetData());

  nxVec3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
  for (int i = 0; i < sector->GetNumVertices(); i++) {
    const nxVec3& v = sector->Vwor(i);
    low = nxVec3(std::fmin(low.x, v.x), std::fmin(low.y, v.y), std::fmin(low.z, v.z));
    high = nxVec3(std::fmax(high.x, v.x), std::fmax(high.y, v.y), std::fmax(high.z, v.z));
  }
  EXPECT_NEAR(1, low.x, 1e-5f);
  EXPECT_NEAR(3, high.x, 1e-5f);
  EXPECT_NEAR(-5, low.y, 1e-5f);
  EXPECT_NEAR(-3, high.y, 1e-5f);
  EXPECT_NEAR(5, low.z, 1e-5f);
  EXPECT_NEAR(7, high.z, 1e-5f);

  // Each wall: its named polygon of 1.8 by 1.8 on the cell boundary, facing the inside, and
  // four unnamed sides 0.1 deep.
  ASSERT_EQ(30, sector->GetNumPolygons());
  const nxVec3 centre = Centre(cell);
  const struct {
    const char* name;
    nxVec3 outward;
  } kWalls[] = {{"n", {0, 0, 1}},  {"e", {1, 0, 0}},  {"w", {-1, 0, 0}},
                {"s", {0, 0, -1}}, {"f", {0, -1, 0}}, {"c", {0, 1, 0}}};
  for (int w = 0; w < 6; w++) {
    nxPolygon3D* const wall = sector->GetPolygon(5 * w);
    EXPECT_STREQ(kWalls[w].name, wall->GetName());
    ASSERT_EQ(4, wall->GetNumVertices());
    for (int i = 0; i < 4; i++) {
      const nxVec3 d = wall->Vwor(i) - centre;
      EXPECT_NEAR(1, d * kWalls[w].outward, 1e-5f) << kWalls[w].name;
      // 0.9 from the middle of the wall along both of its own axes.
      const nxVec3 across = d - kWalls[w].outward * (d * kWalls[w].outward);
      EXPECT_NEAR(1.8f, std::fabs(across.x) + std::fabs(across.y) + std::fabs(across.z), 1e-5f)
          << kWalls[w].name;
      EXPECT_NEAR(0.9f * 0.9f * 2, across * across, 1e-5f) << kWalls[w].name;
    }
    // The visible side is the inside: the normal points away from the centre.
    EXPECT_GT(wall->ComputeNormal() * kWalls[w].outward, 0.99f) << kWalls[w].name;
    for (int s = 1; s <= 4; s++) {
      nxPolygon3D* const side = sector->GetPolygon(5 * w + s);
      EXPECT_EQ(nullptr, side->GetName());
      float depthLow = 1e9f, depthHigh = -1e9f;
      for (int i = 0; i < side->GetNumVertices(); i++) {
        const float depth = (side->Vwor(i) - centre) * kWalls[w].outward;
        depthLow = std::fmin(depthLow, depth);
        depthHigh = std::fmax(depthHigh, depth);
      }
      EXPECT_NEAR(0.9f, depthLow, 1e-5f);
      EXPECT_NEAR(1.0f, depthHigh, 1e-5f);
    }
  }

  ASSERT_EQ(1, sector->GetNumLights());
  const nxStatLight* const light = sector->GetLight(0);
  EXPECT_GE(light->GetRadius(), 1);
  EXPECT_LE(light->GetRadius(), 4);
  const nxVec3 offset = light->GetCenter() - centre;
  for (const float d : {offset.x, offset.y, offset.z}) EXPECT_LE(std::fabs(d), 0.9f + 1e-4f);
}

TEST(InfiniteMaze, ConnectAndExitsUseTheWallsThatFaceEachOther) {
  const struct {
    int dx, dy, dz;
    const char* wall;
    const char* back;
  } kNeighbours[] = {{1, 0, 0, "e", "w"},  {-1, 0, 0, "w", "e"}, {0, 1, 0, "c", "f"},
                     {0, -1, 0, "f", "c"}, {0, 0, 1, "n", "s"},  {0, 0, -1, "s", "n"}};
  for (const auto& n : kNeighbours) {
    EXPECT_STREQ(n.wall, MazeFacingWall(0, 0, 0, n.dx, n.dy, n.dz));
    nxWorld world;
    nxInfiniteMaze maze;
    const nxMazeCell* const one = maze.CreateCell(&world, 0, 0, 0);
    const nxMazeCell* const two = maze.CreateCell(&world, n.dx, n.dy, n.dz);
    // One way only: from cell 2 to cell 1.
    maze.Connect(0, 0, 0, n.dx, n.dy, n.dz, false);
    ASSERT_NE(nullptr, two->sector->GetPolygon(n.back)->GetPortal()) << n.wall;
    EXPECT_EQ(one->sector, two->sector->GetPolygon(n.back)->GetPortal()->GetSector());
    EXPECT_EQ(nullptr, one->sector->GetPolygon(n.wall)->GetPortal()) << n.wall;
    maze.Connect(0, 0, 0, n.dx, n.dy, n.dz, true);
    ASSERT_NE(nullptr, one->sector->GetPolygon(n.wall)->GetPortal()) << n.wall;
    EXPECT_EQ(two->sector, one->sector->GetPolygon(n.wall)->GetPortal()->GetSector());

    // An exit from cell 2 on to the position beyond it: a builder without target, and the
    // placeholder in the grid.
    maze.AddExit(n.dx, n.dy, n.dz, 2 * n.dx, 2 * n.dy, 2 * n.dz);
    const nxPortal* const exit = two->sector->GetPolygon(n.wall)->GetPortal();
    ASSERT_NE(nullptr, exit) << n.wall;
    EXPECT_EQ(nullptr, exit->GetSector());
    EXPECT_EQ(nxInfiniteMaze::Placeholder(), maze.GetGrid()->Get(2 * n.dx, 2 * n.dy, 2 * n.dz));
    EXPECT_EQ(nullptr, maze.GetCell(2 * n.dx, 2 * n.dy, 2 * n.dz));
  }
}

TEST(InfiniteMaze, RandomExitsLeadOnlyToFreePositions) {
  const int kOffsets[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Which neighbours are taken before the exits are drawn: a cell, a placeholder, or nothing.
  const struct {
    const char* taken;  // per neighbour: 'c' cell, 'p' placeholder, '-' free
  } kCases[] = {{"------"}, {"cpcpc-"}, {"-ppppp"}, {"cccccc"}, {"pcpcpc"}};
  for (const auto& c : kCases)
    for (unsigned seed = 1; seed <= 8; seed++) {
      std::srand(seed);
      nxWorld world;
      nxInfiniteMaze maze;
      const nxMazeCell* const cell = maze.CreateCell(&world, 0, 0, 0);
      int free = 0;
      for (int i = 0; i < 6; i++) {
        const int* const o = kOffsets[i];
        if (c.taken[i] == 'c') maze.CreateCell(&world, o[0], o[1], o[2]);
        else if (c.taken[i] == 'p') maze.AddExit(0, 0, 0, o[0], o[1], o[2]);
        else free++;
      }
      // Forget the exits made for the placeholders, so that only new ones are counted.
      for (int i = 0; i < cell->sector->GetNumPolygons(); i++)
        cell->sector->GetPolygon(i)->SetPortal(nullptr);
      maze.AddRandomExits(0, 0, 0);
      int exits = 0;
      for (int i = 0; i < 6; i++) {
        const int* const o = kOffsets[i];
        const nxPortal* const portal =
            cell->sector->GetPolygon(MazeFacingWall(0, 0, 0, o[0], o[1], o[2]))->GetPortal();
        if (!portal) continue;
        exits++;
        EXPECT_EQ('-', c.taken[i]) << c.taken << " seed " << seed << " towards " << i;
        EXPECT_EQ(nxInfiniteMaze::Placeholder(), maze.GetGrid()->Get(o[0], o[1], o[2]));
      }
      EXPECT_GE(exits, free > 0 ? 1 : 0) << c.taken << " seed " << seed;
      EXPECT_LE(exits, free < 2 ? free : 2) << c.taken << " seed " << seed;
    }
}

// ---------------------------------------------------------------------------------------------
// The program's maze, started in this process

class MazeTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    nxtest::CopyDataFiles(scratch, {"nubrx.cfg", "standard.zip", "stone4.gif", "mystone2.gif"});
    scratch.Write("autoexec.cfg", "");
    env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
    env.Set("NX_HEADLESS", "1");
    env.Set("SDL_AUDIODRIVER", "dummy");
  }
  void TearDown() override { Stop(); }

  // The maze is built from the C library's random numbers: a fixed seed builds the same maze.
  // depth: the frame's bits per pixel ("8" or "32").
  bool Start(const char* depth = "8") {
    SystemCloseDebugFile();
    SystemShutdownFlag = false;
    SystemLeaveLoopFlag = false;
    std::srand(7);
    app = new Strollview();
    strollviewApp = app;
    SystemConfig = new nxConfigFile("nubrx.cfg", ';');
    const char* argv[] = {"strollview", "-nofps", "-mode", "160x120", "-infinite", "-depth", depth};
    return app->Start(7, argv);
  }
  void Stop() {
    if (!app) return;
    app->FreeBindings();
    delete app;
    app = nullptr;
    strollviewApp = nullptr;
    delete SystemConfig;
    SystemConfig = nullptr;
  }

  nxSector* Sector(const char* name) const {
    return static_cast<nxSector*>(app->world->sectors.FindByName(name));
  }
  nxCamera* Camera() const { return app->view->GetCamera(); }
  // The start-up maze's only open exit, in the ceiling of cell (-2, 0, 4).
  nxMazeCellBuilder* Exit() const {
    return static_cast<nxMazeCellBuilder*>(Sector("r-2_0_4")->GetPolygon("c")->GetPortal());
  }
  // Puts the camera into a cell, turned up by the pitch (radians).
  void Place(const char* sector, const nxVec3& origin, const float pitch) {
    Camera()->SetSector(Sector(sector));
    Camera()->SetOrigin(origin);
    Camera()->SetO2T(nxMat3());
    Camera()->RotateThis(nxVec3(1, 0, 0), -pitch);
  }
  // A frame that draws but moves nothing.
  void Draw() { app->NextFrame(0, SystemGetTime()); }

  Strollview* app = nullptr;
};

// The cell whose cube holds the point.
std::string CellName(const nxVec3& p) {
  char name[40];
  std::snprintf(name, sizeof(name), "r%d_%d_%d", int(std::lround(p.x / 2)),
                int(std::lround(p.y / 2)), int(std::lround(p.z / 2)));
  return name;
}

TEST_F(MazeTest, StartsInTheFixedLayoutWithOneOpenExit) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(14, app->world->sectors.Length());
  EXPECT_EQ(Sector("r0_0_0"), Camera()->GetSector());
  int portals = 0;
  for (int i = 0; i < app->world->sectors.Length(); i++) {
    nxSector* const sector = static_cast<nxSector*>(app->world->sectors.GetObject(i));
    EXPECT_NE(nullptr, nxColliderPointerObject::GetCollider(sector)) << sector->GetName();
    for (int p = 0; p < sector->GetNumPolygons(); p++)
      if (sector->GetPolygon(p)->GetPortal()) portals++;
  }
  EXPECT_EQ(2 * 14 + 1, portals);
  nxMazeCellBuilder* const exit = Exit();
  ASSERT_NE(nullptr, exit);
  EXPECT_EQ(nullptr, exit->GetSector());
  EXPECT_EQ(nxInfiniteMaze::Placeholder(), app->maze->GetGrid()->Get(-2, 1, 4));
  // With this seed the cell's own light reaches its ceiling: its view waits at the exit.
  EXPECT_GE(exit->CountPending(), 1);
}

TEST_F(MazeTest, MoveIntoACellNotBuiltIsRefusedUntilTheCellIsDrawn) {
  ASSERT_TRUE(Start());
  const nxVec3 origin(-4, 0, 8);
  Place("r-2_0_4", origin, 0);
  Draw();  // looking ahead: the ceiling is out of view
  ASSERT_EQ(nullptr, Exit()->GetSector());
  app->MoveCamera(nxVec3(0, 2, 0));
  EXPECT_EQ(Sector("r-2_0_4"), Camera()->GetSector());
  EXPECT_NEAR(0, (Camera()->GetOrigin() - origin).Norm(), 1e-6f);

  Place("r-2_0_4", origin, 1.2f);
  Draw();
  nxSector* const built = Sector("r-2_1_4");
  ASSERT_NE(nullptr, built);
  EXPECT_EQ(built, Exit()->GetSector());
  EXPECT_EQ(0, Exit()->CountPending());
  EXPECT_NE(nullptr, nxColliderPointerObject::GetCollider(built));
  const nxMazeCell* const cell = app->maze->GetCell(-2, 1, 4);
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(built, cell->sector);
  ASSERT_NE(nullptr, built->GetPolygon("f")->GetPortal());
  EXPECT_EQ(Sector("r-2_0_4"), built->GetPolygon("f")->GetPortal()->GetSector());
  // Its new exits lead to placeholders (or to a cell that one of them built in this frame).
  int exits = 0;
  for (const char* wall : {"n", "e", "w", "s", "c"}) {
    const nxPortal* const portal = built->GetPolygon(wall)->GetPortal();
    if (!portal) continue;
    exits++;
    const nxMazeCellBuilder* const b = static_cast<const nxMazeCellBuilder*>(portal);
    EXPECT_EQ(MazeFacingWall(-2, 1, 4, b->tx, b->ty, b->tz), std::string(wall));
    if (!b->GetSector()) {
      EXPECT_EQ(nxInfiniteMaze::Placeholder(), app->maze->GetGrid()->Get(b->tx, b->ty, b->tz));
    }
  }
  EXPECT_GE(exits, 1);
  EXPECT_LE(exits, 2);

  Place("r-2_0_4", origin, 0);
  EXPECT_TRUE(app->MoveCamera(nxVec3(0, 2, 0)));
  EXPECT_EQ(built, Camera()->GetSector());
}

// The frame's pixels, row after row.
std::string Pixels(Strollview* app) {
  int bytes = 1;
  app->driver2DInfo->GetPixelBytes(&bytes);
  std::string all;
  for (int y = 0; y < app->FrameHeight; y++) {
    uint8_t* row = nullptr;
    if (app->driver2D->GetPixelAt(0, y, &row) == kOk && row)
      all.append(reinterpret_cast<const char*>(row), size_t(app->FrameWidth * bytes));
  }
  return all;
}

TEST_F(MazeTest, FrameThatBuildsACellShowsWhatTheNextFrameShows) {
  // The cell is built and lit while the cell below is being drawn: what is drawn of that cell
  // after its exit must not be disturbed. In true colour: at 8 bits the palette may take the
  // colours of the first frame's lit walls for the next.
  ASSERT_TRUE(Start("32"));
  Place("r-2_0_4", nxVec3(-4, 0, 7.4f), 0.6f);
  Draw();
  ASSERT_NE(nullptr, Exit()->GetSector());
  const std::string building = Pixels(app);
  Draw();
  const std::string built = Pixels(app);
  ASSERT_EQ(built.size(), building.size());
  ASSERT_FALSE(built.empty());
  int differ = 0;
  for (size_t i = 0; i < built.size(); i++) differ += built[i] != building[i];
  EXPECT_EQ(0, differ);
}

TEST_F(MazeTest, FlyingUpWithGravityOffKeepsTheCameraInTheCellAroundIt) {
  ASSERT_TRUE(Start());
  app->do_gravity = false;
  app->settings.walkBrake = 0;
  const struct {
    float pitch;  // up
    bool through;
  } kFlights[] = {{0, false}, {1.2f, true}};
  for (const auto& f : kFlights) {
    Place("r-2_0_4", nxVec3(-4, 0, 7.6f), 0);
    app->walker.angle = nxVec3(-f.pitch, 0, 0);
    for (int frame = 0; frame < 60; frame++) {
      // Ahead (up the pitch) and up, against the decay of vertical speed without gravity.
      app->walker.velocity = nxVec3(0, 0.05f, 0.1f);
      app->NextFrame(25, SystemGetTime());
      ASSERT_NE(nullptr, Camera()->GetSector()) << "frame " << frame;
      EXPECT_EQ(CellName(Camera()->GetOrigin()), Camera()->GetSector()->GetName())
          << "pitch " << f.pitch << " frame " << frame;
    }
    EXPECT_EQ(f.through, Camera()->GetOrigin().y > 1) << "pitch " << f.pitch;
  }
}

// The light in the new cell's lightmaps: the sum of every texel.
double LightIn(nxSector* sector) {
  double sum = 0;
  for (int i = 0; i < sector->GetNumPolygons(); i++) {
    nxPolygonLightmap* const lm = sector->GetPolygon(i)->GetLightmap();
    if (!lm) continue;
    for (int channel = 0; channel < 3; channel++) {
      const uint8_t* const map = lm->GetStaticMap(channel);
      for (int t = 0; map && t < lm->GetStaticMapSize(channel); t++) sum += map[t];
    }
  }
  return sum;
}

int CountPendingAfter(nxMazeCellBuilder* exit, void (*walk)(nxWorld*, nxSector*), nxWorld* world,
                      nxSector* sector) {
  const int before = exit->CountPending();
  walk(world, sector);
  return exit->CountPending() - before;
}

void NoCallback(nxShineContext*, int, void*) {}

TEST_F(MazeTest, OnlyViewsOfStaticLightsWaitAtTheExit) {
  ASSERT_TRUE(Start());
  // A dynamic light comes back whenever it is set up, and a walk that only reports to a callback
  // lights nothing.
  const struct {
    const char* walk;
    void (*run)(nxWorld*, nxSector*);
    int kept;
  } kWalks[] = {
      {"static light",
       [](nxWorld* w, nxSector* s) {
         nxStatLight* const light = new nxStatLight(-4, 0, 8, 6, 1, 1, 1, false);
         s->AddLight(light);
         light->Shine(w, w->options);
       },
       1},
      {"dynamic light",
       [](nxWorld* w, nxSector* s) {
         nxDynLight* const light = new nxDynLight(-4, 0, 8, 6, 1, 1, 1);
         w->AddDynLight(light);
         light->SetSector(s);
         light->Setup(w);
       },
       0},
      {"callback walk",
       [](nxWorld* w, nxSector* s) { s->GetLight(0)->LightingFunc(w, NoCallback, nullptr); }, 0},
  };
  for (const auto& w : kWalks)
    EXPECT_EQ(w.kept, CountPendingAfter(Exit(), w.run, app->world.get(), Sector("r-2_0_4")))
        << w.walk;
}

TEST_F(MazeTest, LightWaitingAtTheExitLightsTheNewCell) {
  // The same maze built twice, the second time without the waiting views.
  double lit[2] = {0, 0};
  for (int run = 0; run < 2; run++) {
    ASSERT_TRUE(Start());
    nxMazeCellBuilder* const exit = Exit();
    ASSERT_GE(exit->CountPending(), 1);
    std::unique_ptr<nxPendingLightView> waiting = run ? std::move(exit->pending) : nullptr;
    Place("r-2_0_4", nxVec3(-4, 0, 8), 1.2f);
    Draw();
    if (run) exit->pending = std::move(waiting);  // freed with the builder
    ASSERT_NE(nullptr, Sector("r-2_1_4"));
    lit[run] = LightIn(Sector("r-2_1_4"));
    Stop();
  }
  EXPECT_GT(lit[0], lit[1]);
}

TEST_F(MazeTest, ANewCellIsLitWithItsWorldsSettings) {
  // The same maze built twice, the second time with a cosinus factor that lights every texel as
  // if the light faced it.
  double lit[2] = {0, 0};
  for (int run = 0; run < 2; run++) {
    ASSERT_TRUE(Start());
    if (run) app->world->options.CosinusFactor = 1.0f;
    Place("r-2_0_4", nxVec3(-4, 0, 8), 1.2f);
    Draw();
    ASSERT_NE(nullptr, Sector("r-2_1_4"));
    lit[run] = LightIn(Sector("r-2_1_4"));
    Stop();
  }
  EXPECT_GT(lit[1], lit[0]);
}

// The lightmaps of a new cell are made with its world's settings too: a world with finer cells
// than the default gets finer cells in the new cell.
TEST_F(MazeTest, ANewCellMakesItsLightmapsWithItsWorldsSettings) {
  ASSERT_TRUE(Start());
  app->world->options.LightmapCellSize = 8;
  Place("r-2_0_4", nxVec3(-4, 0, 8), 1.2f);
  Draw();
  nxSector* const cell = Sector("r-2_1_4");
  ASSERT_NE(nullptr, cell);
  int lightmapped = 0;
  for (int i = 0; i < cell->GetNumPolygons(); i++) {
    nxLightmapShaded* const info = cell->GetPolygon(i)->GetLightmapInfo();
    if (!info || !info->GetLightmap(0)) continue;
    lightmapped++;
    EXPECT_EQ(8, info->GetPolyTexture(0)->GetLightmapCellSize()) << i;
  }
  EXPECT_GT(lightmapped, 0);
  Stop();
}

// ---------------------------------------------------------------------------------------------
// The program

class MazeRun : public MazeTest {
 protected:
  int RunScript(const std::string& script) {
    scratch.Write("test.exec", script);
    const std::string command = "'" NX_BIN_DIR
                                "/strollview' -nofps -mode 160x120 -infinite -exec test.exec > '" +
                                scratch.File("output.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    output = scratch.Read("output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string output;
};

TEST_F(MazeRun, ScriptFliesUpIntoTheNewCellAndDumpvisShowsIt) {
  // Standing in cell (-2, 0, 4) looking up at its open ceiling, gravity off, then 22 steps of
  // 0.1 along the view (69 degrees up): through the exit into the cell above. The walker first
  // stands on the floor, the eye at 0.09.
  scratch.Write("coord", "-4 0 7.6\n1 0 0\n0 1 0\n0 0 1\nr-2_0_4\n0\nHead=(-1.2,0,0)\n");
  std::string script = "coordload\ndo_gravity off\ncls\ncls\n";
  for (int i = 0; i < 22; i++) script += "i_forward\n";
  ASSERT_EQ(0, RunScript(script + "coordsave\ndumpvis\nquit\n")) << output;
  EXPECT_NE(std::string::npos, output.find("Cleaning up...")) << output;
  const std::string coord = scratch.Read("coord");
  EXPECT_NE(std::string::npos, coord.find("r-2_1_4")) << coord;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(3, std::sscanf(coord.c_str(), "%f %f %f", &x, &y, &z)) << coord;
  EXPECT_NEAR(0.09f + 22 * 0.1f * std::sin(1.2f), y, 0.01f) << coord;
  const std::string debug = scratch.Read("debug.txt");
  EXPECT_NE(std::string::npos, debug.find("BEGIN Sector 'r-2_1_4'")) << debug.substr(0, 2000);
  EXPECT_NE(std::string::npos, debug.find("Polygon 'r-2_1_4/"));
}

}  // namespace
