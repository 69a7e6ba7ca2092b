/*
 * Reads short world texts with SECTOR, ROOM and PLANE statements and checks the vertices,
 * polygons, texture spaces, portals, ambient light and messages that come out. The tests go
 * through Load() or Square() into the fixture's world and then look the sector up by name. To
 * check a texture space, Reference() builds a second polygon through the engine's API and
 * ExpectSameTextureSpace() compares the two. Tests that loop over faulty statements clear the
 * messages and the fatal count before each load, because both add up in the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/sectorstmt.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

class SectorTest : public TwoTextureTest {
 protected:
  // A sector 's' with a unit square of four vertices and the polygon statements given.
  nxSector* Square(const std::string& polygons) {
    // TEXLEN (2) serves polygons that give no length of their own, and the references in the tests
    // repeat this 2. EXPECT is used because ASSERT can't stand in a function that returns a value;
    // callers check the pointer for null instead.
    EXPECT_TRUE(
        Load("SECTOR 's' ( TEXNR ('a.bmp') TEXLEN (2)\n"
             "  VERTEX (0,0,0) VERTEX (4,0,0) VERTEX (4,4,0) VERTEX (0,4,0)\n" +
             polygons + " )"));
    return static_cast<nxSector*>(world->sectors.FindByName("s"));
  }
};

void ExpectVec(const nxVec3& v, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// A polygon over four vertices (0 to 3 unless given) of a copy of the sector's vertices, made
// through the API.
nxPolygon3D* Reference(nxSector* sector, nxPolygonSet& copy,
                       const int (&vertices)[4] = {0, 1, 2, 3}) {
  // The vertices are copied on the first call alone, so several references can share one set that
  // keeps the sector's vertex numbers. Without the condition a second call would append them all
  // again.
  if (copy.GetNumVertices() == 0)
    for (int i = 0; i < sector->GetNumVertices(); i++) copy.AddVertex(sector->Vobj(i));
  nxPolygon3D* const p = copy.NewPolygon(nullptr);
  for (const int v : vertices) p->AddVertex(v);
  return p;
}

void ExpectSameTextureSpace(nxPolygon3D* a, nxPolygon3D* b) {
  // ASSERT leaves this helper and not the test that called it, which is enough to keep a null
  // plane from being used below.
  ASSERT_NE(a->GetPlane(), nullptr);
  ASSERT_NE(b->GetPlane(), nullptr);
  nxMat3 ma, mb;
  nxVec3 va, vb;
  a->GetPlane()->GetTextureSpace(ma, va);
  b->GetPlane()->GetTextureSpace(mb, vb);
  // Walks each matrix as nine floats from m11 on, so nxMat3 must hold its elements next to each
  // other with m11 first.
  const float* pa = &ma.m11;
  const float* pb = &mb.m11;
  for (int i = 0; i < 9; i++) EXPECT_NEAR(pa[i], pb[i], 1e-5f) << "matrix element " << i;
  ExpectVec(va, vb.x, vb.y, vb.z, "texture vector");
}

TEST_F(SectorTest, PolygonWithoutTextureBodyTakesItsFirstEdge) {
  nxSector* const s = Square("POLYGON 'p' (VERTICES (0,1,2,3))");
  ASSERT_NE(s, nullptr);
  nxPolygon3D* const p = s->GetPolygon("p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetNumVertices(), 4);
  EXPECT_STREQ(nxNameObject::GetName(p->GetTexture()), "a.bmp");
  EXPECT_EQ(p->GetParent(), s);
  EXPECT_EQ(p->GetSector(), s);
  nxPolygonSet copy;
  nxPolygon3D* const reference = Reference(s, copy);
  // Without a TEXTURE body the axis runs along the polygon's first edge, vertex 0 to vertex 1,
  // with the sector's TEXLEN of 2 as its length.
  reference->SetTextureSpaceVectors(s->Vwor(0), s->Vwor(1), 2);
  ExpectSameTextureSpace(p, reference);
  EXPECT_EQ(loaded.counters.polygons, 1);
  EXPECT_TRUE(
      sys.Printed("Loaded world file:\n  1 polygons (0 portals),\n  1 sectors, 0 things, 0 "
                  "sprites, \n  0 curves and 0 lights.\n"))
      << sys.Text();
}

TEST_F(SectorTest, TextureBodyForms) {
  nxSector* const s = Square(
      "POLYGON 'xyz' (VERTICES (0,1,2,3) TEXTURE (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2)))\n"
      "POLYGON 'axes' (VERTICES (0,1,2,3) TEXTURE (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2)\n"
      "  SECOND (0,1,0) SECOND_LEN (3)))\n"
      "POLYGON 'mat' (VERTICES (0,1,2,3) TEXTURE (MATRIX (2) V (1,1,0)))\n"
      "POLYGON 'len' (VERTICES (1,2,3,0) TEXTURE (LEN (8)))\n"
      "POLYGON 'shift' (VERTICES (0,1,2,3) TEXTURE (MATRIX (2) UV_SHIFT (0.5,0.25)))");
  ASSERT_NE(s, nullptr);
  nxPolygonSet copy;
  nxPolygon3D* ref[5];
  for (nxPolygon3D*& r : ref) r = Reference(s, copy);
  ref[0]->SetTextureSpaceXYZ(0, 0, 0, 1, 0, 0, 2);
  ref[1]->SetTextureSpaceAxes(0, 0, 0, 1, 0, 0, 2, 0, 1, 0, 3);
  // A single number in MATRIX fills the diagonal: MATRIX (2) is 2 on the diagonal and 0 elsewhere.
  ref[2]->SetTextureSpace(nxMat3(2, 0, 0, 0, 2, 0, 0, 0, 2), nxVec3(1, 1, 0));
  // The first edge follows the order in VERTICES, not the vertex numbers: with (1,2,3,0) it runs
  // from 1 to 2. LEN (8) takes the place of the sector's 2.
  ref[3]->SetTextureSpaceVectors(s->Vwor(1), s->Vwor(2), 8);
  // A shift by (u, v) texture units: V - M^-1 (u, v, 0).
  ref[4]->SetTextureSpace(nxMat3(2, 0, 0, 0, 2, 0, 0, 0, 2), nxVec3(-0.25f, -0.125f, 0));
  ExpectSameTextureSpace(s->GetPolygon("xyz"), ref[0]);
  ExpectSameTextureSpace(s->GetPolygon("axes"), ref[1]);
  ExpectSameTextureSpace(s->GetPolygon("mat"), ref[2]);
  ExpectSameTextureSpace(s->GetPolygon("len"), ref[3]);
  // The inverse of a matrix with 2 on the diagonal halves the shift: (0.5,0.25) becomes
  // (0.25,0.125), which is taken from a zero vector.
  ExpectSameTextureSpace(s->GetPolygon("shift"), ref[4]);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

// A plane name that does not resolve used to leave the polygon without a plane, which the BSP
// build of its sector dereferenced. Now it is reported and the polygon gets the texture space
// its body gives without the PLANE.
TEST_F(SectorTest, MissingPlaneIsReportedAndBspSectorsStillBuild) {
  ASSERT_TRUE(
      Load("PLANE 'real' (MATRIX (2) V (0,0,0))\n"
           "SECTOR 's' ( BSP TEXNR ('a.bmp') TEXLEN (2)\n"
           "  VERTEX (0,0,0) VERTEX (4,0,0) VERTEX (4,4,0) VERTEX (0,4,0)\n"
           "  VERTEX (0,0,4) VERTEX (4,0,4)\n"
           "  POLYGON 'edge' (VERTICES (0,1,2,3) TEXTURE (PLANE ('nope')))\n"
           "  POLYGON 'len' (VERTICES (4,5,1,0) TEXTURE (PLANE ('nope') LEN (8)))\n"
           "  POLYGON 'shared' (VERTICES (3,2,5,4) TEXTURE (PLANE ('real'))) )\n"
           "ROOM 'r' ( BSP DIM (4,2,6) TEXTURE ('a.bmp') TEX 'north' (PLANE ('nope')) )"));
  EXPECT_TRUE(sys.Printed("Couldn't find plane named 'nope' for polygon 'edge'!\n")) << sys.Text();
  EXPECT_TRUE(sys.Printed("Couldn't find plane named 'nope' for polygon 'len'!\n"));
  EXPECT_TRUE(sys.Printed("Couldn't find plane named 'nope' for polygon 'north'!\n"));
  // One report for each polygon that names 'nope': 'edge', 'len' and the room's 'north'. 'shared'
  // names a plane that exists and adds none.
  EXPECT_EQ(fatalCalls, 3);

  nxSector* const s = static_cast<nxSector*>(world->sectors.FindByName("s"));
  ASSERT_NE(s, nullptr);
  // Compares pointers: a polygon that names a plane uses that very object, not one of its own with
  // equal values.
  EXPECT_EQ(s->GetPolygon("shared")->GetPlane(), world->planes.FindByName("real"));
  nxPolygonSet copy;
  nxPolygon3D* const edge = Reference(s, copy);
  // The failed PLANE was all that the body held, so 'edge' falls back to its first edge and the
  // sector's TEXLEN of 2, while 'len' below keeps its own LEN of 8.
  edge->SetTextureSpaceVectors(s->Vwor(0), s->Vwor(1), 2);
  ExpectSameTextureSpace(s->GetPolygon("edge"), edge);
  nxPolygon3D* const len = Reference(s, copy, {4, 5, 1, 0});
  len->SetTextureSpaceVectors(s->Vwor(4), s->Vwor(5), 8);
  ExpectSameTextureSpace(s->GetPolygon("len"), len);

  // The wall goes on as a wall without a plane: its axis from corner 0 to corner 1 (4 units),
  // at the room's texture scale of 1.
  nxSector* const r = static_cast<nxSector*>(world->sectors.FindByName("r"));
  ASSERT_NE(r, nullptr);
  nxPolygon3D* const north = r->GetPolygon("north");
  ASSERT_NE(north, nullptr);
  ASSERT_NE(north->GetPlane(), nullptr);
  nxMat3 m;
  nxVec3 v;
  north->GetPlane()->GetTextureSpace(m, v);
  // The matrix takes a distance in space to texture units, so an edge of 4 units has to give a u
  // of 4 at scale 1. Another axis or scale would give another number.
  EXPECT_NEAR((m * (r->Vobj(1) - r->Vobj(0))).x, 4.0f, 1e-4f);
}

TEST_F(SectorTest, ShadingFlagsAndGouraud) {
  nxSector* const s = Square(
      "POLYGON 'uva' (VERTICES (0,1,2) UVA (0,0.5,0.5, 90,0.5,0.5, 180,0.5,0.5))\n"
      "POLYGON 'col' (VERTICES (0,1,2) GOURAUD COLORS (1,0,0, 0,1,0, 0,0,1) COSFACT (0.5))\n"
      "POLYGON 'flags' (VERTICES (0,1,2,3) LIGHTING (no) MIPMAP (off) FLATCOL (0.1,0.2,0.3) FOG "
      "(x))\n"
      "POLYGON 'early' (UV (0,0,1,0,1,1) VERTICES (0,1,2))");
  ASSERT_NE(s, nullptr);
  nxGouraudShaded* const uva = s->GetPolygon("uva")->GetGouraudInfo();
  ASSERT_NE(uva, nullptr);
  // UVA holds three numbers per vertex, the first an angle in degrees. The results are 0.5 + 0.5
  // cos and 0.5 + 0.5 sin of it: 0 gives (1,0.5), 90 gives (0.5,1) and 180 gives (0,0.5).
  const float expected[3][2] = {{1, 0.5f}, {0.5f, 1}, {0, 0.5f}};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(uva->GetUVCoords()[i].x, expected[i][0], 1e-5f) << i;
    EXPECT_NEAR(uva->GetUVCoords()[i].y, expected[i][1], 1e-5f) << i;
  }
  nxPolygon3D* const col = s->GetPolygon("col");
  ASSERT_NE(col->GetGouraudInfo()->GetStaticColors(), nullptr);
  // COLORS holds three numbers per vertex, so index 2 is the last triple, (0,0,1).
  ExpectVec(col->GetGouraudInfo()->GetStaticColors()[2], 0, 0, 1, "colour 2");
  EXPECT_FLOAT_EQ(col->GetCosinusFactor(), 0.5f);
  nxPolygon3D* const flags = s->GetPolygon("flags");
  // Compares the whole flag word: `no` and `off` leave lighting and mipmapping out, and FOG (x)
  // adds no flag.
  EXPECT_EQ(flags->GetFlags(), kPolyFlatcol);
  ExpectVec(flags->GetFlatColor(), 0.1f, 0.2f, 0.3f, "flat colour");
  // UV before VERTICES: the arrays are sized for no vertex; the polygon reports the index.
  EXPECT_EQ(s->GetPolygon("early")->GetNumVertices(), 3);
  EXPECT_TRUE(sys.Printed("SetUV: Uv_coords is NULL!\n")) << sys.Text();
}

TEST_F(SectorTest, PortalsWarpsAndResolution) {
  // A portal names its target sector, which may come later in the text: 'one' points to 'two'
  // before that has been read. Targets are therefore looked up after the sectors are there, not
  // while PORTAL is parsed.
  ASSERT_TRUE(
      Load("SECTOR 'one' ( VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0) VERTEX (0,1,0)\n"
           "  POLYGON 'early' (VERTICES (0,1,2,3) WARP (MIRROR) PORTAL ('two'))\n"
           "  POLYGON 'mirror' (VERTICES (0,1,2,3) PORTAL ('one') WARP (MIRROR STATIC) ALPHA (25) "
           "CLIP)\n"
           "  POLYGON 'moved' (VERTICES (0,1,2,3) PORTAL ('two') WARP (MATRIX (1) V (0,0,1) W "
           "(0,0,5)))\n"
           "  POLYGON 'lost' (VERTICES (0,1,2,3) PORTAL ('nowhere'))\n"
           "  POLYGON 'twice' (VERTICES (0,1,2,3) PORTAL ('nowhere') PORTAL ('two')) )\n"
           "SECTOR 'two' ( VERTEX (0,0,0) )"));
  nxSector* const one = static_cast<nxSector*>(world->sectors.FindByName("one"));
  nxSector* const two = static_cast<nxSector*>(world->sectors.FindByName("two"));
  ASSERT_NE(one, nullptr);
  nxPortal* const early = one->GetPolygon("early")->GetPortal();
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->GetSector(), two);
  EXPECT_FALSE(early->IsSpaceWarped());  // WARP before PORTAL is skipped
  nxPortal* const mirror = one->GetPolygon("mirror")->GetPortal();
  EXPECT_EQ(mirror->GetSector(), one);
  EXPECT_TRUE(mirror->IsMirror());
  EXPECT_TRUE(mirror->IsStatic());
  EXPECT_TRUE(mirror->IsClipping());
  EXPECT_EQ(mirror->GetAlpha(), 25);
  nxPortal* const moved = one->GetPolygon("moved")->GetPortal();
  EXPECT_TRUE(moved->IsSpaceWarped());
  EXPECT_FALSE(moved->IsMirror());
  // A portal whose sector isn't found stays on its polygon with a null sector, so a portal alone
  // doesn't prove that there is a sector behind it.
  EXPECT_EQ(one->GetPolygon("lost")->GetPortal()->GetSector(), nullptr);
  EXPECT_TRUE(sys.Printed("Sector 'nowhere' not found for portal in polygon 'one/lost'!\n"));
  // A second PORTAL replaces the first: only 'two' is looked for.
  EXPECT_EQ(one->GetPolygon("twice")->GetPortal()->GetSector(), two);
  EXPECT_EQ(fatalCalls, 1);
  // Counts PORTAL statements, not the portals that are left: one in each of four polygons and two
  // in 'twice' make 6.
  EXPECT_EQ(loaded.counters.portals, 6);
}

// The sign of the count picks the direction. A negative count starts at angle 0 and goes on
// through 90, 180 and 270 degrees; a positive one gives the same four points in the opposite order
// and ends at angle 0.
TEST_F(SectorTest, CircleOrders) {
  ASSERT_TRUE(
      Load("SECTOR 'neg' ( CIRCLE (0,0,0:1,0,1,-4) )\n"
           "SECTOR 'pos' ( CIRCLE (0,0,0:1,0,1,4) )\n"
           "SECTOR 'yz' ( CIRCLE (1,2,3:0,2,2,-2) )"));
  auto sector = [&](const char* n) { return static_cast<nxSector*>(world->sectors.FindByName(n)); };
  const float negative[4][3] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  const float positive[4][3] = {{0, 0, -1}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  ASSERT_EQ(sector("neg")->GetNumVertices(), 4);
  ASSERT_EQ(sector("pos")->GetNumVertices(), 4);
  for (int i = 0; i < 4; i++) {
    ExpectVec(sector("neg")->Vobj(i), negative[i][0], negative[i][1], negative[i][2], "neg");
    ExpectVec(sector("pos")->Vobj(i), positive[i][0], positive[i][1], positive[i][2], "pos");
  }
  // The radius of 0 picks the plane: with 0,2,2 around (1,2,3) x stays 1. The second of two
  // vertices lies at 180 degrees, so y is 2 - 2 = 0 and z stays 3.
  ExpectVec(sector("yz")->Vobj(1), 1, 0, 3, "yz plane");
}

// A count is a vertex each: the sector as a whole is bounded, whatever the count's sign or size
// and however many statements add to it.
TEST_F(SectorTest, CircleCountsAndTheSectorVertexLimit) {
  const std::string ring = "CIRCLE (0,0,0:1,0,1,";
  std::string many;
  // Two of the 300 circles fit, 80000 vertices together. The other 298 are refused one by one,
  // since a third would bring the sector to 120000.
  for (int i = 0; i < 300; i++) many += ring + "40000)\n";
  struct {
    std::string body;
    int vertices;         // the sector's vertices afterwards
    const char* message;  // "" when accepted
  } const cases[] = {
      {ring + "0)", 0, ""},
      {ring + "-4)", 4, ""},
      {ring + "100000)", 100000, ""},
      {ring + "-100000)", 100000, ""},
      {ring + "100001)", 0,
       "CIRCLE with 100001 vertices refused: sector 's' has 0 and holds at most 100000!\n"},
      {ring + "2147483647)", 0,
       "CIRCLE with 2147483647 vertices refused: sector 's' has 0 and holds at most 100000!\n"},
      {ring + "-2147483648)", 0,
       "CIRCLE with 2147483648 vertices refused: sector 's' has 0 and holds at most 100000!\n"},
      {"VERTEX (0,0,0) " + ring + "100000)", 1,
       "CIRCLE with 100000 vertices refused: sector 's' has 1 and holds at most 100000!\n"},
      {many, 80000,
       "CIRCLE with 40000 vertices refused: sector 's' has 80000 and holds at most 100000!\n"},
      {ring + "99990) SKYDOME 'd' (RADIUS (1) VERTICES (0,1,2,3,4,5))", 99990,
       "SKYDOME with 13 vertices refused: sector 's' has 99990 and holds at most 100000!\n"},
  };
  // A refused statement adds none of its vertices instead of filling the sector up: 100001 leaves
  // 0. The lowest int, -2147483648, has no positive int counterpart, so its size needs a type that
  // can hold 2147483648. The dome's 13 vertices on top of 99990 would make 100003.
  for (const auto& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    // Cut short for the failure text, as the body with 300 circles is thousands of characters
    // long.
    const std::string what = c.body.substr(0, 60);
    ASSERT_TRUE(Load("SECTOR 's' ( " + c.body + " )")) << what;
    nxSector* const s = static_cast<nxSector*>(world->sectors.FindByName("s"));
    ASSERT_NE(s, nullptr) << what;
    EXPECT_EQ(s->GetNumVertices(), c.vertices) << what;
    if (*c.message) {
      EXPECT_TRUE(sys.Printed(c.message)) << what << "\n" << sys.Text().substr(0, 400);
      // At least one and not exactly one, because the body with 300 circles is refused many times
      // over.
      EXPECT_GE(fatalCalls, 1) << what;
    } else {
      EXPECT_EQ(fatalCalls, 0) << what << "\n" << sys.Text();
    }
  }
}

TEST_F(SectorTest, SkydomeOverEightRimVertices) {
  ASSERT_TRUE(
      Load("SECTOR 's' ( TEXNR ('b.bmp') CIRCLE (0,0,0:10,0,10,-8)\n"
           "  SKYDOME 'sky' (RADIUS (10) VERTICES (0,1,2,3,4,5,6,7)) )"));
  nxSector* const s = static_cast<nxSector*>(world->sectors.FindByName("s"));
  ASSERT_NE(s, nullptr);
  // The 8 rim vertices are the circle's own. The dome adds three rings of 8 and one top vertex, 33
  // in all.
  EXPECT_EQ(s->GetNumVertices(), 8 + 24 + 1);
  // Three bands of 8 quads, each split into an A and a B triangle, make 48, and 8 more triangles
  // close the top. The names carry band and place: sky1_0_A is the first, sky3_7_B the last of the
  // bands and sky4_7 the last at the top.
  EXPECT_EQ(s->GetNumPolygons(), 48 + 8);
  EXPECT_EQ(loaded.counters.polygons, 56);
  nxPolygon3D* const first = s->GetPolygon("sky1_0_A");
  ASSERT_NE(first, nullptr);
  EXPECT_NE(s->GetPolygon("sky3_7_B"), nullptr);
  EXPECT_NE(s->GetPolygon("sky4_7"), nullptr);
  EXPECT_STREQ(nxNameObject::GetName(first->GetTexture()), "b.bmp");
  EXPECT_EQ(first->GetFlags(), kPolyLighting);
  ASSERT_NE(first->GetGouraudInfo(), nullptr);
  EXPECT_EQ(first->GetVertexIndex(0), 0);
  // The top is the last vertex added and lies one radius, 10, above the centre of the rim.
  ExpectVec(s->Vobj(s->GetNumVertices() - 1), 0, 10, 0, "top");
  // The rim coordinates: vertex 0 at angle 0.
  EXPECT_NEAR(first->GetGouraudInfo()->GetUVCoords()[0].x, 1.0f, 1e-5f);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

TEST_F(SectorTest, BoundedListsAndBadNames) {
  // One over each limit: 101 vertices here and 61 rim vertices below. The numbers stay within the
  // sector's 0 to 3, so the count is the one thing wrong with them.
  std::string many = "0";
  for (int i = 1; i <= 100; i++) many += "," + std::to_string(i % 4);
  std::string rim = "0";
  for (int i = 1; i <= 60; i++) rim += ",0";
  // The limit of 29 characters holds for the names a dome makes for its triangles: 25 characters
  // and a suffix such as 1_0_A come to 30. The long polygon name has 30 characters by itself.
  struct {
    std::string body;
    const char* message;
  } const cases[] = {
      {"POLYGON 'p' (VERTICES (" + many + "))", "More than 100 vertices in polygon 'p'!\n"},
      {"SKYDOME 'd' (RADIUS (1) VERTICES (" + rim + "))",
       "More than 60 rim vertices in skydome 'd'!\n"},
      {"SKYDOME 'a_dome_name_of_25_chars__' (RADIUS (1) VERTICES (0,1,2,3))",
       "is too long for its triangle names (at most 29 characters)"},
      {"SKYDOME 'd' (RADIUS (1) VERTICES (0,9))",
       "Skydome 'd' names vertex 9, which the sector lacks!\n"},
      {"POLYGON 'p' (TEXNR ('none.bmp') VERTICES (0,1,2))",
       "Couldn't find texture named 'none.bmp'!\n"},
      {"POLYGON 'a_polygon_name_that_is_too_lon' (VERTICES (0,1,2))",
       "Name 'a_polygon_name_that_is_too_lon' of a polygon is longer than 29 characters!\n"},
      {"POLYGON 'p' (VERTICES (0,1,2) SHINE (1))",
       "Token 'SHINE (1)' not found while parsing a polygon!\n"},
      {"POLYGON 'p' (UV (1,2,3))", "UV expects 6 values!\n"},
      {"POLYGON 'p' (VERTICES (0) TEXTURE (LEN (1)))",
       "Polygon 'p' needs two vertices for the axis of its texture!\n"},
      {"PLANK (1)", "Token 'PLANK (1)' not found while parsing a sector!\n"},
      {"CIRCLE (0,0,0:1,1)", "Can't read '0,0,0:1,1' as the data of CIRCLE!\n"},
  };
  for (const auto& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    // The load has to succeed all the same: errors in these statements are reported and counted
    // but don't stop the reading of the world.
    ASSERT_TRUE(Load("SECTOR 's' ( VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0) VERTEX (0,1,0)\n" +
                     c.body + ")"))
        << c.body;
    EXPECT_TRUE(sys.Printed(c.message)) << c.body << "\n" << sys.Text();
    EXPECT_GE(fatalCalls, 1) << c.body;
  }
}

}  // namespace

// A new sector takes the ambient light of the world it is read into, whichever world the
// program shows: two worlds with their own options, read one after the other.
TEST_F(SectorTest, NewSectorsTakeTheAmbientOfTheirOwnWorld) {
  // Six different numbers in the two worlds, so that a swapped channel or the other world's value
  // would show. They are set before the sectors are read, which is when a sector takes them.
  world->options.AmbientRed = 70;
  world->options.AmbientGreen = 60;
  world->options.AmbientBlue = 50;
  nxWorld other;
  other.options.AmbientRed = 5;
  other.options.AmbientGreen = 6;
  other.options.AmbientBlue = 7;
  ASSERT_TRUE(Load("SECTOR 's' ( VERTEX (0,0,0) )"));
  // ParseWorldStatement is handed a pointer to writable text, hence a std::string rather than a
  // literal. No runner goes with it, as the text holds no script.
  std::string text = "WORLD 'o' ( SECTOR 't' ( VERTEX (0,0,0) ) )";
  ASSERT_TRUE(ParseWorldStatement(&other, nullptr, &text[0]));
  const struct {
    nxWorld* world;
    const char* sector;
    int r, g, b;
  } cases[] = {{world, "s", 70, 60, 50}, {&other, "t", 5, 6, 7}};
  for (const auto& c : cases) {
    const nxSector* const sector =
        static_cast<const nxSector*>(c.world->sectors.FindByName(c.sector));
    ASSERT_NE(sector, nullptr) << c.sector;
    int r = 0, g = 0, b = 0;
    sector->GetAmbient(r, g, b);
    EXPECT_EQ(c.r, r) << c.sector;
    EXPECT_EQ(c.g, g) << c.sector;
    EXPECT_EQ(c.b, b) << c.sector;
  }
}
