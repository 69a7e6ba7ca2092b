// Debug dumps of a small world of two rooms joined by a portal: sectors with their vertices,
// polygons, planes and textures, its things and sprites, cameras, frustums, BSP trees and the smaller building blocks.
#include "demokit/debugdump.h"

#include <gtest/gtest.h>

#include <string>

#include "demokit/commandrunner.h"
#include "demokit_helpers.h"
#include "engine/bsptree.h"
#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/headless_helpers.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/pools.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/spritelod.h"
#include "engine/thing.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "geom/box2d.h"
#include "geom/clipper.h"
#include "geom/frustrum.h"
#include "geom/plane3.h"
#include "geom/polygon2d.h"
#include "media/rgbimage.h"
#include "system/os2system.h"
#include "testkit/scratch.h"
#include "util/nameobject.h"

namespace {

// Moves on by one character after each match, so overlapping ones count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Two rooms that share the plane z = 4, with portals through it in both directions. They differ in
// alpha and in the use of a BSP so that the dumps can tell them apart.
class DebugDumpTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    world.Bind(&system);
    hall = MakeBoxRoom(world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), nullptr, nullptr, "hall");
    cellar = MakeBoxRoom(world, nxVec3(-4, -3, 4), nxVec3(4, 3, 12), nullptr, nullptr, "cellar");
    // Wall 5 is the hall's side at z = 4 and wall 4 the cellar's side at the same place; each
    // leads to the other room.
    hall.walls[5]->SetPortalToSector(cellar.sector);
    cellar.walls[4]->SetPortalToSector(hall.sector);
    cellar.walls[4]->SetAlpha(25);
    nxNameObject::AddName(hall.walls[2], "floor");
    // Only the cellar gets a tree, so each of the two lines about the use of a BSP must appear
    // exactly once.
    cellar.sector->UseBsp();
  }

  // Hands out the debug text written since the last call and forgets it. Two calls in a row give
  // an empty string the second time, so a test that needs the text twice must keep it.
  std::string Debug() {
    const std::string text = system.TextOfType(kMsgDebug0);
    system.Forget();
    return text;
  }

  // Declared before the world and so destroyed after it, since the world is bound to it.
  nxFileSystem system;
  nxWorld world;
  nxBoxRoom hall, cellar;
};

TEST_F(DebugDumpTest, WorldDumpHoldsEverySectorAndPolygon) {
  nxDebugDump::DumpWorld(&world);
  const std::string text = Debug();
  EXPECT_EQ("", system.TextOfType(kMsgConsole));

  // From the last sector to the first.
  const size_t cellarAt = text.find("Dump sector 'cellar' id=");
  const size_t hallAt = text.find("Dump sector 'hall' id=");
  // The positions are asserted before they are compared, because a missing text gives npos, the
  // largest size_t, and could make the comparison pass or fail by chance.
  ASSERT_NE(std::string::npos, cellarAt);
  ASSERT_NE(std::string::npos, hallAt);
  EXPECT_LT(cellarAt, hallAt);
  EXPECT_EQ(2u, Count(text, "========================================================\n"));
  EXPECT_EQ(1u, Count(text, "This sector uses a BSP.\n"));
  EXPECT_EQ(1u, Count(text, "This sector doesn't use a BSP.\n"));
  EXPECT_NE(std::string::npos,
            text.find("    num_vertices=8 max_vertices=8 num_polygon=6 max_polygon=6\n"));

  // Every polygon, named by its set; its vertices in world space; its plane and textures.
  EXPECT_EQ(6u, Count(text, "Dump polygon 'hall/"));
  // At least six and not exactly six: a BSP tree can split polygons, and the pieces are dumped
  // too.
  EXPECT_GE(Count(text, "Dump polygon 'cellar/"), 6u);
  EXPECT_NE(std::string::npos, text.find("Dump polygon 'hall/floor' id="));
  // The world and object coordinates agree because the room has not been moved.
  EXPECT_NE(std::string::npos, text.find("    Vertex[0]=\nVector 'world': "
                                         "(-4.000000,-3.000000,-4.000000)\nVector 'object': "
                                         "(-4.000000,-3.000000,-4.000000)\n\n"));
  EXPECT_NE(std::string::npos, text.find("    num_vertices=4  max_vertices=4\n"));
  EXPECT_NE(std::string::npos, text.find(")  camera:(none)\n"));
  // The hall's portal has kept an alpha of 0, while the cellar's was set to 25, so each pair of
  // lines can match only one of the two portals.
  EXPECT_EQ(1u, Count(text, "    Polygon is a NX portal to sector 'cellar'.\n    Alpha=0\n"));
  EXPECT_EQ(1u, Count(text, "    Polygon is a NX portal to sector 'hall'.\n    Alpha=25\n"));
  EXPECT_NE(std::string::npos, text.find("PolyPlane '(no name)' id="));
  EXPECT_NE(std::string::npos, text.find("    Plane normal (world):  A="));
  EXPECT_NE(std::string::npos, text.find("  PolyTexture 'PolyTexture 4'\n"));
  // The world has not been prepared here; the last test covers a polygon that has a lightmap.
  EXPECT_NE(std::string::npos, text.find("    lm: no lightmap\n"));
  EXPECT_NE(std::string::npos, text.find("    dirty_matrix=NULL\n"));
}

TEST_F(DebugDumpTest, SectorContentsHoldItsSpritesAndThings) {
  // A one-triangle crate standing in the hall.
  nxThing* const crate = new nxThing();
  nxNameObject::AddName(crate, "crate");
  // The link is made in both directions: the thing is told its sector here, and the sector gets
  // the thing in its list once the crate is complete.
  crate->SetSector(hall.sector);
  crate->AddVertex(0, 0, 0);
  crate->AddVertex(1, 0, 0);
  crate->AddVertex(0, 1, 0);
  nxPolygon3D* const face = crate->NewPolygon(nullptr);
  // The face refers to its corners by index, so the three vertices are added to the crate first.
  for (int i = 0; i < 3; i++) face->AddVertex(i);
  hall.sector->AddThing(crate);
  // A guard of a three-vertex figure with two frames in one action.
  nxSpriteTemplate* const figure = new nxSpriteTemplate();
  world.spriteTemplates.Push(figure);
  nxNameObject::AddName(figure, "figure");
  figure->SetVertexCount(3);
  nxSpriteAction* const action = figure->AddAction();
  action->AddFrame(figure->AddFrame(), 100);
  action->AddFrame(figure->AddFrame(), 100);
  figure->GetTriangles().AddTriangle(0, 1, 2);
  nxSprite3D* const guard = figure->NewSprite(0);
  world.sprites.Push(guard);
  nxNameObject::AddName(guard, "guard");
  // These numbers come back in the dump as the sprite's vector. The guard is moved but not turned,
  // so its matrix is the identity.
  guard->SetMove(1, 2, 3);
  guard->MoveToSector(hall.sector);

  nxDebugDump::DumpSectorContents(hall.sector);
  const std::string text = Debug();
  // The ids are read from the objects because they are given out at run time. The counts follow
  // from the set-up above: three vertices, one triangle, two frames and one action.
  const std::string sprite =
      "Dump sprite 'guard' id=" + std::to_string(guard->GetID()) +
      ":\nDump sprite template 'figure' id=" + std::to_string(figure->GetID()) +
      ":\n3 vertices.\n1 triangles.\n2 frames.\n1 actions.\n"
      "Matrix 'Object->world':\n/\n| 1.00 0.00 0.00\n| 0.00 1.00 0.00\n"
      "| 0.00 0.00 1.00\n\\\n"
      "Vector 'Object->world': (1.000000,2.000000,3.000000)\n";
  // The sector, its sprites, then its things with their polygons.
  const size_t sectorAt = text.find("Dump sector 'hall' id=");
  const size_t spriteAt = text.find(sprite);
  // A thing is dumped in the same form as a sector, so its heading also says "Dump sector".
  const size_t thingAt = text.find("Dump sector 'crate' id=");
  ASSERT_NE(std::string::npos, sectorAt);
  ASSERT_NE(std::string::npos, spriteAt) << text.substr(0, 2000);
  ASSERT_NE(std::string::npos, thingAt);
  EXPECT_LT(sectorAt, spriteAt);
  EXPECT_LT(spriteAt, thingAt);
  // The search begins at the crate's heading, so the counts of another set printed earlier cannot
  // satisfy it.
  EXPECT_NE(std::string::npos,
            text.find("    num_vertices=3 max_vertices=3 num_polygon=1 max_polygon=1\n", thingAt));
  EXPECT_EQ(1u, Count(text, "Dump polygon 'crate/"));

  // The whole world holds them once; the cellar's own contents do not.
  nxDebugDump::DumpWorld(&world);
  const std::string all = Debug();
  // Exactly once, although the hall can also be reached through the cellar's portal.
  EXPECT_EQ(1u, Count(all, "Dump sprite 'guard'"));
  EXPECT_EQ(1u, Count(all, "Dump sector 'crate'"));
  // The dump of one sector stays within it and does not follow the portal into the hall.
  nxDebugDump::DumpSectorContents(cellar.sector);
  const std::string cellarText = Debug();
  EXPECT_EQ(std::string::npos, cellarText.find("Dump sprite"));
  EXPECT_EQ(std::string::npos, cellarText.find("'crate'"));
}

TEST_F(DebugDumpTest, CameraDump) {
  nxCamera camera;
  // A camera without a sector is allowed and shows "(?)" in place of the name.
  nxDebugDump::DumpCamera(&camera);
  EXPECT_EQ(
      "nxSector: (?)\n"
      "Vector 'Camera vector': (0.000000,0.000000,0.000000)\n"
      "Matrix 'Camera matrix':\n/\n| 1.00 0.00 0.00\n| 0.00 1.00 0.00\n| 0.00 0.00 1.00\n\\\n",
      Debug());
  camera.SetSector(hall.sector);
  camera.SetOrigin(nxVec3(1, 2.5f, -3));
  nxDebugDump::DumpCamera(&camera);
  const std::string text = Debug();
  // Comparing the position with 0 demands that the text begins with this.
  EXPECT_EQ(0u,
            text.find("nxSector: hall\nVector 'Camera vector': (1.000000,2.500000,-3.000000)\n"));
}

TEST_F(DebugDumpTest, DumpAndCoordDumpCommands) {
  nxCamera camera;
  camera.SetSector(cellar.sector);
  nxCommandRunner runner;
  runner.Initialize(&world, &camera, nullptr, nullptr, &system);
  EXPECT_TRUE(runner.PerformLine("coorddump"));
  // Debug also forgets, so what is read after the next command belongs to dump alone.
  EXPECT_EQ(0u, Debug().find("nxSector: cellar\n"));
  EXPECT_TRUE(runner.PerformLine("dump"));
  const std::string text = Debug();
  // The dump command writes the camera first and then the whole world.
  EXPECT_EQ(0u, text.find("nxSector: cellar\n"));
  EXPECT_NE(std::string::npos, text.find("Dump sector 'hall'"));
  EXPECT_NE(std::string::npos, text.find("Dump sector 'cellar'"));
}

TEST_F(DebugDumpTest, BuildingBlocks) {
  // Boxes and planes are written without a line end, so the three dumps run together up to the one
  // that closes the vector.
  nxDebugDump::DumpBox2D(nxBox2D(1, 2, 3.5f, 4.25f));
  nxDebugDump::DumpPlane(nxPlane3(0, 1, 0, -2));
  nxDebugDump::DumpVector2(nxVec2(0.5f, -1), "v2");
  EXPECT_EQ(
      "(1.00,2.00)-(3.50,4.25)A=0.00 B=1.00 C=0.00 D=-2.00\nVector 'v2': (0.500000,-1.000000)\n",
      Debug());

  // Room for four but only three vertices used, so that the two numbers in the dump differ.
  nxPolygon2D polygon(4);
  polygon.AddVertex(0, 0);
  polygon.AddVertex(10, 20);
  polygon.AddVertex(20, 0);
  nxDebugDump::DumpPolygon2D(&polygon, "tri");
  EXPECT_EQ(
      "Dump polygon 2D 'tri':\n    num_vertices=3  max_vertices=4\n        v[0]: "
      "(0.000000,0.000000)\n"
      "        v[1]: (10.000000,20.000000)\n        v[2]: (20.000000,0.000000)\n",
      Debug());
  PolygonClipper clipper(&polygon, false, true);
  nxDebugDump::DumpPolygonClipper(&clipper, "clip");
  EXPECT_EQ(0u, Debug().find("PolygonClipper 'clip'\n  0: (0.000000,0.000000)\n"));

  // A null frustum is allowed and written as NULL under its name.
  nxDebugDump::DumpFrustum(nullptr, "none");
  EXPECT_EQ("nxFrustrum 'none'\n  NULL\n", Debug());
  const nxVec3 corners[] = {nxVec3(-1, -1, 1), nxVec3(-1, 1, 1), nxVec3(1, 1, 1)};
  // The corners are printed as they were passed in, with the origin listed apart and not added to
  // them.
  nxFrustrum frustum(nxVec3(0, 0, -5), corners, 3);
  nxDebugDump::DumpFrustum(&frustum, "light");
  const std::string text = Debug();
  EXPECT_EQ(0u, text.find("nxFrustrum 'light'\n  Vector 'origin': (0.000000,0.000000,-5.000000)\n"
                          "  Vector '[0]': (-1.000000,-1.000000,1.000000)\n"))
      << text;

  nxLightPatchPool pool;
  nxDebugDump::DumpLightPatchPool(pool, "world");
  EXPECT_EQ("LightPatch pool (world): 0 allocated, 0 freed.\n", Debug());
}

// For each list, max is the largest room of a single polygon and tot the sum over all of them. If
// small were 10 and large 25, the "frame" dump would show max=25 and tot=35 in use, and 10 for
// both among the freed.
TEST_F(DebugDumpTest, PolygonPoolCountsAndMeasuresBothLists) {
  nxPolygon2DPool pool;
  nxDebugDump::DumpPool(pool, "empty");
  EXPECT_EQ("Poly2D pool (empty): 0 allocated (max=0, tot=0), 0 freed (max=0, tot=0).\n", Debug());

  nxPolygon2D* const a = pool.Alloc();
  nxPolygon2D* const b = pool.Alloc();
  nxPolygon2D* const c = pool.Alloc();
  const int small = a->GetMaxVertices();
  // Only the room grows; no vertices are added. With all polygons alike, a max taken from the
  // wrong list would go unnoticed.
  b->MakeRoom(small + 15);
  const int large = b->GetMaxVertices();
  ASSERT_GT(large, small);
  pool.Free(a);
  nxDebugDump::DumpPool(pool, "frame");
  EXPECT_EQ("Poly2D pool (frame): 2 allocated (max=" + std::to_string(large) + ", tot=" +
                std::to_string(large + small) + "), 1 freed (max=" + std::to_string(small) +
                ", tot=" + std::to_string(small) + ").\n",
            Debug());
  // A polygon taken again leaves the free list; all handed back, none is in use.
  EXPECT_EQ(a, pool.Alloc());
  pool.Free(c);
  pool.Free(a);
  pool.Free(b);
  nxDebugDump::DumpPool(pool, "end");
  // The largest polygon is now in the free list, so its size moves over to that side. The text
  // compared stops before the total.
  EXPECT_EQ(0u, Debug().find("Poly2D pool (end): 0 allocated (max=0, tot=0), 3 freed (max=" +
                             std::to_string(large) + ", tot="));
}

TEST_F(DebugDumpTest, BspTreesAtAnyDepth) {
  nxDebugDump::DumpBspNode(cellar.sector->GetBsp());
  const std::string text = Debug();
  EXPECT_EQ(0u, text.find("There are "));
  // Children are indented two blanks deeper than their parent.
  EXPECT_NE(std::string::npos, text.find("\n Front:\n  There are "));
  // A prefix longer than a 256-character buffer would hold still grows with the tree.
  const std::string deep(300, ' ');
  // Starting with 300 blanks reaches a long prefix without needing a very deep tree.
  nxDebugDump::DumpBspSubtree(cellar.sector->GetBsp()->GetRoot(), deep.c_str());
  const std::string deepText = Debug();
  EXPECT_EQ(0u, deepText.find(deep + "There are "));
  EXPECT_NE(std::string::npos, deepText.find(" Front:\n" + deep + "  There are "));
  // A null subtree writes nothing at all, not even the prefix.
  nxDebugDump::DumpBspSubtree(nullptr, deep.c_str());
  EXPECT_EQ("", Debug());
}

// After the world is prepared on a headless driver the polygons have lightmaps.
TEST(DebugDumpPrepared, LightmapsOfAPreparedWorld) {
  nxtest::ScratchDir scratch;
  nxtest::EnvGuard env;
  // NX_COM is set before the headless driver is opened, and through the guard rather than
  // directly, as the setting concerns the whole process.
  env.Set("NX_COM", NX_BIN_DIR "/nxCOM.cfg");
  ResetHeadlessRun();
  nxWorld* const world = new nxWorld();
  nxOS2System* const program = new nxOS2System();
  ASSERT_TRUE(OpenHeadless(program, world, 32, 24, 32, "dump test"));
  nxRGBImage* const image = new nxRGBImage();
  EXPECT_TRUE(image->SetSize(4, 4));
  nxTextureHandle* const texture = world->GetTextures()->NewTexture(image);
  nxNameObject::AddName(texture, "plain");
  const nxBoxRoom room =
      MakeBoxRoom(*world, nxVec3(-4, -3, -4), nxVec3(4, 3, 4), texture, texture, "lit");
  // Stands in the middle of the room, which reaches at most 4 units along each axis, and is added
  // before Prepare, after which the lightmap is expected.
  room.sector->AddLight(new nxStatLight(0, 0, 0, 20, 1, 1, 1, false));
  // Keeps what Prepare prints out of the test's own output; the captured text is not used.
  testing::internal::CaptureStdout();
  world->Prepare(program->driver3D);
  testing::internal::GetCapturedStdout();
  SystemCloseDebugFile();
  nxDebugDump::DumpPolygon(room.walls[0]);
  // The file is closed before it is read, so that no text of the dump is still waiting in a
  // buffer.
  SystemCloseDebugFile();
  const std::string text = scratch.Read("debug.txt");
  EXPECT_NE(std::string::npos, text.find("Dump polygon 'lit/")) << text;
  EXPECT_NE(std::string::npos, text.find("    lm: lwidth=")) << text;
  delete world;
  delete program;
  // The flag is global and would otherwise be seen by later tests in the same process.
  SystemShutdownFlag = false;
}

}  // namespace
