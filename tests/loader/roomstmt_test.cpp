/*
 * Checks how ROOM statements become sectors: the eight corners, the six named walls and the pieces
 * they are split into, their textures and portals, and the limits and errors. A test hands a text
 * to Load, then finds the room by name in world and compares its vertices and polygons, with sys
 * and fatalCalls giving the messages and the calls of the hook. Load still returns true when a
 * statement is refused, so the error tests look at those two instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/polygon.h"
#include "engine/polyplane.h"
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

class RoomTest : public TwoTextureTest {
 protected:
  nxSector* Sector(const char* name) {
    return static_cast<nxSector*>(world->sectors.FindByName(name));
  }

  // Joins the names in polygon order, so a comparison checks the order of the walls as well as
  // their presence.
  static std::string Names(nxSector* sector) {
    std::string names;
    for (int i = 0; i < sector->GetNumPolygons(); i++) {
      if (i) names += ",";
      names += sector->GetPolygon(i)->GetName();
    }
    return names;
  }

  // The length of the polygon's edge from vertex i to vertex i + 1.
  static float Edge(nxPolygon3D* polygon, int i) {
    // The modulo closes the outline: the edge after the last vertex runs back to vertex 0.
    const nxVec3 d = polygon->Vobj((i + 1) % polygon->GetNumVertices()) - polygon->Vobj(i);
    return sqrtf(d * d);
  }
};

void ExpectVec(const nxVec3& v, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(v.x, x, 1e-5f) << what;
  EXPECT_NEAR(v.y, y, 1e-5f) << what;
  EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST_F(RoomTest, DimGivesABoxOfSixNamedWalls) {
  ASSERT_TRUE(Load("ROOM 'r' ( DIM (4,2,6) TEXTURE ('a.bmp') )"));
  nxSector* const room = Sector("r");
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(room->GetNumVertices(), 8);
  // The bits of the corner number choose the side on each axis: bit 0 set is +x, bit 1 set is the
  // floor, bit 2 set is -z. Corner 5, binary 101, is (2,1,-3) in this room of 4 by 2 by 6.
  for (int i = 0; i < 8; i++)
    ExpectVec(room->Vobj(i), i & 1 ? 2 : -2, i & 2 ? -1 : 1, i & 4 ? -3 : 3,
              "corner " + std::to_string(i));
  EXPECT_EQ(Names(room), "north,east,south,west,up,down");
  nxPolygon3D* const north = room->GetPolygon("north");
  ASSERT_EQ(north->GetNumVertices(), 4);
  // Corners 0, 1, 3, 2 go round the wall at z 3; in plain number order the outline would cross
  // itself.
  const int expected[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; i++) EXPECT_EQ(north->GetVertexIndex(i), expected[i]);
  EXPECT_STREQ(nxNameObject::GetName(north->GetTexture()), "a.bmp");
  EXPECT_EQ(north->GetSector(), room);
  EXPECT_EQ(loaded.counters.sectors, 1);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

// Without HEIGHT the ceiling falls onto the floor, both at -1. FLOOR_HEIGHT moves the floor to 5
// and keeps the height of 2 from DIM, so the ceiling lands at 7. FLOOR and CEILING give each
// corner its own height, going round the floor as 2, 3, 7, 6 and the ceiling as 0, 1, 5, 4.
TEST_F(RoomTest, FloorCeilAndHeights) {
  struct {
    const char* body;
    float ceilingY[4];  // corners 0, 1, 4, 5
    float floorY[4];    // corners 2, 3, 6, 7
  } const cases[] = {
      // The floor keeps the unit box's height, -1; the ceiling goes 3 above it.
      {"FLOOR_CEIL ((-1,2) (1,2) (1,-2) (-1,-2)) HEIGHT (3)", {2, 2, 2, 2}, {-1, -1, -1, -1}},
      {"FLOOR_CEIL ((-1,2) (1,2) (1,-2) (-1,-2))", {-1, -1, -1, -1}, {-1, -1, -1, -1}},
      {"DIM (2,2,2) FLOOR_HEIGHT (5)", {7, 7, 7, 7}, {5, 5, 5, 5}},
      {"FLOOR ((0,0,1) (1,0,1) (1,0.5,0) (0,0.5,0)) CEILING ((0,2,1) (1,2,1) (1,3,0) (0,3,0))",
       {2, 2, 3, 3},
       {0, 0, 0.5, 0.5}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(std::string("ROOM 'r' ( ") + c.body + " )")) << c.body;
    nxSector* const room = Sector("r");
    ASSERT_NE(room, nullptr) << c.body;
    const int ceiling[4] = {0, 1, 4, 5}, floor[4] = {2, 3, 6, 7};
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(room->Vobj(ceiling[i]).y, c.ceilingY[i], 1e-5f)
          << c.body << " corner " << ceiling[i];
      EXPECT_NEAR(room->Vobj(floor[i]).y, c.floorY[i], 1e-5f) << c.body << " corner " << floor[i];
    }
  }
  // FLOOR_CEIL sets x and z of the floor corners 2, 3, 7, 6.
  ASSERT_TRUE(Load("ROOM 'r' ( FLOOR_CEIL ((-1,2) (1,2) (1,-2) (-1,-2)) HEIGHT (3) )"));
  ExpectVec(Sector("r")->Vobj(7), 1, -1, -2, "corner 7");
  ExpectVec(Sector("r")->Vobj(5), 1, 2, -2, "corner 5");
}

// The matrix applies first and V is added after, and MOVE works on the finished corners although
// it stands before DIM. Corner 0 goes from (-1,1,1) to (-2,2,2) and then to (-2,3,2); adding V
// first would give y 4.
TEST_F(RoomTest, MoveTransformsTheCorners) {
  ASSERT_TRUE(Load("ROOM 'r' ( MOVE (MATRIX (2) V (0,1,0)) DIM (2,2,2) )"));
  ExpectVec(Sector("r")->Vobj(0), -2, 3, 2, "corner 0");
  ExpectVec(Sector("r")->Vobj(7), 2, -1, -2, "corner 7");
}

TEST_F(RoomTest, SplitsMakeNamedPieces) {
  ASSERT_TRUE(
      Load("ROOM 'r' ( DIM (4,2,6) TEXTURE ('a.bmp') SPLIT ('north',HOR(1,1))\n"
           "  SPLIT ('south',VER(0.5)) TEX 'northB' (TEXTURE ('b.bmp')) )"));
  nxSector* const room = Sector("r");
  ASSERT_NE(room, nullptr);
  // A split wall leaves the list and its pieces join at the end, with letters after its name for
  // HOR and digits for VER.
  EXPECT_EQ(Names(room), "east,west,up,down,northA,northB,northC,south1,south2");
  // North runs along x from -2 to 2: pieces of widths 1, 1 and 2.
  EXPECT_NEAR(Edge(room->GetPolygon("northA"), 0), 1, 1e-5f);
  EXPECT_NEAR(Edge(room->GetPolygon("northB"), 0), 1, 1e-5f);
  EXPECT_NEAR(Edge(room->GetPolygon("northC"), 0), 2, 1e-5f);
  // South is split across its height: a strip of 0.5 at the floor, the rest above.
  EXPECT_NEAR(Edge(room->GetPolygon("south1"), 1), 0.5f, 1e-5f);
  EXPECT_NEAR(Edge(room->GetPolygon("south2"), 1), 1.5f, 1e-5f);
  // The TEX entry of the piece applies to that piece only.
  EXPECT_STREQ(nxNameObject::GetName(room->GetPolygon("northB")->GetTexture()), "b.bmp");
  EXPECT_STREQ(nxNameObject::GetName(room->GetPolygon("northA")->GetTexture()), "a.bmp");
  EXPECT_STREQ(nxNameObject::GetName(room->GetPolygon("northC")->GetTexture()), "a.bmp");
  // Eight corners, then two new vertices for each cut: north has two cuts, south one.
  EXPECT_EQ(room->GetNumVertices(), 8 + 4 + 2);
}

TEST_F(RoomTest, PiecesCanBeSplitAgain) {
  ASSERT_TRUE(Load("ROOM 'r' ( DIM (4,2,6) SPLIT ('north',HOR(1)) SPLIT ('northB',VER(1)) )"));
  // northB counts as a wall once it is made, so the second SPLIT takes it out and leaves northB1
  // and northB2.
  EXPECT_EQ(Names(Sector("r")), "east,south,west,up,down,northA,northB1,northB2");
}

TEST_F(RoomTest, TexturesPlanesAndLengths) {
  ASSERT_TRUE(
      Load("PLANE 'p' (MATRIX (2) V (1,0,0))\n"
           "ROOM 'r' ( DIM (4,2,6) TEXTURE ('a.bmp') CEIL_TEXTURE ('b.bmp')\n"
           "  TEX 'down' (PLANE ('p')) TEX 'west' (LEN (4)) TEXTURE_MIPMAP (no) )"));
  nxSector* const room = Sector("r");
  EXPECT_STREQ(nxNameObject::GetName(room->GetPolygon("up")->GetTexture()), "b.bmp");
  EXPECT_EQ(room->GetPolygon("down")->GetPlane(), world->planes.FindByName("p"));
  EXPECT_FALSE(room->GetPolygon("north")->CheckFlags(kPolyMipmap));
  EXPECT_TRUE(room->GetPolygon("north")->CheckFlags(kPolyLighting));
  // The west wall's texture axis runs from corner 4 to corner 0 (length 6) with LEN 4.
  nxMat3 m;
  nxVec3 v;
  room->GetPolygon("west")->GetPlane()->GetTextureSpace(m, v);
  // The matrix takes a step in the room to a step in the texture; along the wall x grows by its
  // length divided by LEN, 6 / 4 = 1.5.
  const nxVec3 axis = m * (room->Vobj(0) - room->Vobj(4));
  EXPECT_NEAR(axis.x, 6.0f / 4.0f, 1e-4f);
  room->GetPolygon("east")->GetPlane()->GetTextureSpace(m, v);
  // East has no LEN and falls back to a texture length of 1, so its 6 units give 6.
  EXPECT_NEAR((m * (room->Vobj(5) - room->Vobj(1))).x, 6.0f, 1e-4f);
}

TEST_F(RoomTest, KeywordsMatchInAnyCase) {
  ASSERT_TRUE(Load("room 'r' ( dim (4,2,6) texture_scale (3) Texture ('a.bmp') )"));
  nxSector* const room = Sector("r");
  ASSERT_NE(room, nullptr);
  nxMat3 m;
  nxVec3 v;
  room->GetPolygon("north")->GetPlane()->GetTextureSpace(m, v);
  // North's axis runs from corner 0 to corner 1, 4 units, with a texture length of 3.
  EXPECT_NEAR((m * (room->Vobj(1) - room->Vobj(0))).x, 4.0f / 3.0f, 1e-4f);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

// Room a names b before b is read, so that portal has to wait for its sector, while the one from b
// names a room already read. The V of (0,0,2) puts the south wall of b at z 1, on the north wall
// of a.
TEST_F(RoomTest, PortalsJoinRoomsDefinedInAnyOrder) {
  ASSERT_TRUE(
      Load("ROOM 'a' ( DIM (2,2,2) PORTAL (POLYGON ('north') SECTOR ('b') ALPHA (50)) )\n"
           "ROOM 'b' ( MOVE (MATRIX (IDENTITY) V (0,0,2)) DIM (2,2,2)\n"
           "  PORTAL (POLYGON ('south') SECTOR ('a') WARP (MIRROR)) )"));
  nxPortal* const ab = Sector("a")->GetPolygon("north")->GetPortal();
  nxPortal* const ba = Sector("b")->GetPolygon("south")->GetPortal();
  ASSERT_NE(ab, nullptr);
  ASSERT_NE(ba, nullptr);
  EXPECT_EQ(ab->GetSector(), Sector("b"));
  EXPECT_EQ(ab->GetAlpha(), 50);
  EXPECT_EQ(ba->GetSector(), Sector("a"));
  EXPECT_TRUE(ba->IsMirror());
  EXPECT_EQ(loaded.counters.portals, 2);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

// A second PORTAL on a polygon replaces the first, whether either target was already read or
// comes later; the replaced placeholder goes (the leak check sees one left behind).
TEST_F(RoomTest, SecondPortalOnAPolygonReplacesTheFirst) {
  ASSERT_TRUE(
      Load("ROOM 'a' ( DIM (2,2,2) )\n"
           "ROOM 'b' ( DIM (2,2,2) PORTAL (POLYGON ('north') SECTOR ('a'))\n"
           "  PORTAL (POLYGON ('north') SECTOR ('c')) )\n"
           "ROOM 'c' ( DIM (2,2,2) PORTAL (POLYGON ('north') SECTOR ('later'))\n"
           "  PORTAL (POLYGON ('north') SECTOR ('b')) PORTAL (POLYGON ('south') SECTOR ('c')) )\n"
           "ROOM 'd' ( DIM (2,2,2) PORTAL (POLYGON ('east') SECTOR ('later'))\n"
           "  PORTAL (POLYGON ('west') SECTOR ('later')) )\n"
           "ROOM 'later' ( DIM (2,2,2) )"));
  EXPECT_EQ(Sector("b")->GetPolygon("north")->GetPortal()->GetSector(), Sector("c"));
  EXPECT_EQ(Sector("c")->GetPolygon("north")->GetPortal()->GetSector(), Sector("b"));
  // A room may be the target of its own portal, although it is still being read when the PORTAL
  // names it.
  EXPECT_EQ(Sector("c")->GetPolygon("south")->GetPortal()->GetSector(), Sector("c"));
  // Two portals waiting for one name.
  EXPECT_EQ(Sector("d")->GetPolygon("east")->GetPortal()->GetSector(), Sector("later"));
  EXPECT_EQ(Sector("d")->GetPolygon("west")->GetPortal()->GetSector(), Sector("later"));
  // Counts PORTAL statements, replaced ones included: two in b, three in c and two in d.
  EXPECT_EQ(loaded.counters.portals, 7);
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
}

TEST_F(RoomTest, PortalErrors) {
  ASSERT_TRUE(
      Load("ROOM 'a' ( DIM (2,2,2) PORTAL (POLYGON ('nowhere') SECTOR ('a'))\n"
           "  PORTAL (POLYGON ('east') SECTOR ('lost')) )"));
  EXPECT_TRUE(sys.Printed("Error locating polygon 'nowhere' in room 'a'!\n"));
  EXPECT_TRUE(sys.Printed("Sector 'lost' not found for portal in polygon 'a/east'!\n"));
  // The portal to a sector that never came stays on its polygon with no sector, so code that
  // follows a portal must allow for null.
  EXPECT_EQ(Sector("a")->GetPolygon("east")->GetPortal()->GetSector(), nullptr);
  EXPECT_EQ(fatalCalls, 2);
}

// Each table of a ROOM holds a fixed number of records: the one past the limit is refused with
// a message that names the limit, and the room is still built.
TEST_F(RoomTest, RecordTablesAreBounded) {
  // Each list is one entry over its limit: 101, 51, 61 and 31 against 100, 50, 60 and 30. The TEX
  // and SPLIT records name walls that the room lacks, which by itself does not call the hook.
  std::string tex, lightx, splits, portals;
  for (int i = 0; i < 101; i++) tex += "TEX 'w" + std::to_string(i) + "' (LEN (1))\n";
  for (int i = 0; i < 51; i++) lightx += "LIGHTX ('north','anim" + std::to_string(i) + "')\n";
  for (int i = 0; i < 61; i++) splits += "SPLIT ('x" + std::to_string(i) + "',HOR(1))\n";
  for (int i = 0; i < 31; i++) portals += "PORTAL (POLYGON ('north') SECTOR ('r'))\n";
  std::string walls;  // five walls in 21 pieces each: more than 100 walls and pieces
  // Twenty distances of 0.01 give 20 narrow pieces and the rest, 21 in all, within the limit of
  // distances for one SPLIT. Five walls make 105 pieces.
  for (const char* w : {"north", "east", "south", "west", "up"})
    walls += std::string("SPLIT ('") + w +
             "',HOR(0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,"
             "0.01,0.01,0.01,0.01,0.01))\n";
  struct {
    std::string body;
    const char* message;
    const char* limit;
  } const cases[] = {
      {tex, "OVERFLOW number of colors in room!\n", "at most 100 texture records"},
      {lightx, "OVERFLOW number of light animations in room!\n", "at most 50 light animations"},
      {splits, "OVERFLOW number of splits in room!\n", "at most 60 splits"},
      {portals, "OVERFLOW with number of portals in room!\n", "at most 30 portals"},
      {"SPLIT ('north',HOR(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1))", "More than 20 distances",
       "More than 20 distances in SPLIT statement of room 'r'!\n"},
      {walls, "OVERFLOW number of walls in room", "at most 100 walls and pieces"},
  };
  for (const auto& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    ASSERT_TRUE(Load("ROOM 'r' ( DIM (4,2,6)\n" + c.body + ")")) << c.limit;
    EXPECT_TRUE(sys.Printed(c.message)) << c.limit << "\n" << sys.Text().substr(0, 400);
    EXPECT_TRUE(sys.Printed(c.limit)) << c.limit;
    EXPECT_EQ(fatalCalls, 1) << c.limit;
    EXPECT_NE(Sector("r"), nullptr);
  }
}

TEST_F(RoomTest, StatementErrors) {
  struct {
    const char* body;
    const char* message;
  } const cases[] = {
      {"SPLIT ('north',DIAG(1))", "Expected 'VER' or 'HOR' in SPLIT statement!\n"},
      {"SPLIT ('north',HOR 1,2)", "Can't read ''north',HOR 1,2' as the data of SPLIT!\n"},
      {"TEXTURE ('none.bmp')",
       "Couldn't find texture named 'none.bmp'!\nMake sure that the TEXTURES statement has an "
       "entry for this texture.\n"},
      {"FLOOR_TEXTURE ('none.bmp')", "Couldn't find texture named 'none.bmp'!\n"},
      {"TEX 'north' (GLOSS (1))",
       "Token 'GLOSS (1)' not found while parsing a texture specification!\n"},
      {"WINDOW (1)", "Token 'WINDOW (1) ' not found while parsing a room!\n"},
      {"TEX 'a_wall_name_that_is_too_long!x' (LEN (1))",
       "Name 'a_wall_name_that_is_too_long!x' of a wall is longer than 29 characters!\n"},
      {"SPLIT ('a_wall_name_that_is_too_long!x',HOR(1))",
       "Name 'a_wall_name_that_is_too_long!x' of a wall is longer than 29 characters!\n"},
      // Numbers each in range whose room is not: scaled or moved past the largest float.
      {"MOVE (MATRIX (1e38)) DIM (7,1,7)",
       "Room 'r' has a corner beyond the range of a float after its MOVE!\n"},
      {"MOVE (V (3e38,0,0)) DIM (2e38,1,1)",
       "Room 'r' has a corner beyond the range of a float after its MOVE!\n"},
  };
  for (const auto& c : cases) {
    sys.printed.clear();
    fatalCalls = 0;
    ASSERT_TRUE(Load(std::string("ROOM 'r' ( DIM (2,2,2) ") + c.body + " )")) << c.body;
    if (*c.message) {
      EXPECT_TRUE(sys.Printed(c.message)) << c.body << "\n" << sys.Text();
      EXPECT_EQ(fatalCalls, 1) << c.body;
    }
  }
  // Pieces split again and again grow their names by a letter each time; the piece whose name
  // would pass the limit is refused, not cut (which would give two pieces the same name).
  std::string splits, wall = "north";
  // Statement k splits 'north' followed by k letters B, the piece left over by the statement
  // before. At k 24 the wall has 5 + 24 = 29 characters, so its pieces would need 30. After the
  // loop wall has 25 letters B, 30 characters, and the checks cut their names from it.
  for (int k = 0; k < 25; k++, wall += "B") splits += "SPLIT ('" + wall + "',HOR(0.01))\n";
  sys.printed.clear();
  fatalCalls = 0;
  ASSERT_TRUE(Load("ROOM 'r' ( DIM (2,2,2)\n" + splits + ")"));
  const std::string refused = wall.substr(0, 29) + "A";
  EXPECT_TRUE(sys.Printed("Name '" + refused + "' of a wall piece is longer than 29 characters!\n"))
      << sys.Text();
  // The wall of 29 characters was taken out for the split, and no piece may carry that name, as
  // one cut to 29 characters would.
  EXPECT_EQ(Sector("r")->GetPolygon(refused.substr(0, 29).c_str()), nullptr);
  EXPECT_NE(Sector("r")->GetPolygon((wall.substr(0, 28) + "A").c_str()), nullptr);
  EXPECT_GE(fatalCalls, 1);
}

TEST_F(RoomTest, DuplicateRoomIsSkippedAndLaterStatementsReported) {
  ASSERT_TRUE(Load("ROOM 'r' ( DIM (2,2,2) )\nROOM 'r' ( DIM (4,4,4) LIGHT (0,0,0:1,1,1,1,0) )"));
  EXPECT_EQ(world->sectors.Length(), 1);
  // x -1 is the corner of the first room, DIM (2,2,2); the second would have put it at -2.
  EXPECT_NEAR(Sector("r")->Vobj(0).x, -1, 1e-6f);
  // The skipped duplicate is not even read.
  EXPECT_FALSE(sys.Printed("LIGHT"));
  ASSERT_TRUE(Load("ROOM 'r' ( DIM (2,2,2) LIGHT (0,0,0:1,1,1,1,0) THING 't' () )"));
  EXPECT_EQ(Sector("r")->GetNumLights(), 1);
  EXPECT_NE(Sector("r")->FindThing("t"), nullptr);
}

}  // namespace
