// THING and SIXFACE in sectors and rooms, thing templates of worlds and libraries, LIGHT, and
// STATBSP, read from world texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/curve.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/loader_helpers.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// A square of four vertices for things and templates.
const char* const kSquare =
    "VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0) VERTEX (0,1,0)\n"
    "POLYGON 'p' (VERTICES (0,1,2,3))\n";

// Fixture for the tests below, which load a world text and look up the objects it built by name. A
// ROOM is found through Sector() too, as it lands in the same world->sectors list. The lookups can
// return null, so a test asserts on the pointer first where a failed load would otherwise crash
// it.
class ThingStatementTest : public TwoTextureTest {
 protected:
  nxSector* Sector(const char* name) {
    // FindByName yields a base pointer and the cast is unchecked. A name that is not found stays
    // null through it.
    return static_cast<nxSector*>(world->sectors.FindByName(name));
  }
  // The thing of sector 's'.
  nxThing* Thing(const char* name) {
    // Guards against a load that left no sector 's', so that callers get null instead of a crash
    // here.
    nxSector* const s = Sector("s");
    return s ? s->FindThing(name) : nullptr;
  }
  // The flag true extends the search to the templates of attached libraries. With false only the
  // world's own are found, as the check on 'lt' shows.
  nxThingTemplate* Template(const char* name) { return world->FindThingTemplate(name, true); }
};

// Checks the geometry a SIXFACE expands to: eight shared corners, and six faces in a fixed order
// that the names array spells out. GetPolygon(i) depends on that order.
TEST_F(ThingStatementTest, ASixfaceIsABoxOfSixNamedFacesSeenFromOutside) {
  ASSERT_TRUE(
      Load("SECTOR 's' ( SIXFACE 'box' (DIM (2,2,2) TEXTURE ('b.bmp') MOVE (V (0,0,5))) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  nxThing* const box = Thing("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(loaded.counters.things, 1);
  EXPECT_EQ(box->GetNumVertices(), 8);
  EXPECT_EQ(box->GetSector(), Sector("s"));
  // An ASSERT, because the loop below indexes six polygons.
  ASSERT_EQ(box->GetNumPolygons(), 6);
  const char* const names[6] = {"north", "east", "south", "west", "up", "down"};
  nxTextureHandle* const b = world->GetTextures()->FindByName("b.bmp");
  for (int i = 0; i < 6; i++) {
    nxPolygon3D* const p = box->GetPolygon(i);
    EXPECT_STREQ(p->GetName(), names[i]);
    EXPECT_EQ(p->GetTexture(), b) << names[i];
    // The box's centre lies behind every face.
    EXPECT_GT(p->GetPlane()->Classify(nxVec3(0, 0, 5)), 0) << names[i];
  }
  // Corner 0 is the ceiling's north-west corner, moved with the thing.
  EXPECT_FLOAT_EQ(box->Vwor(0).x, -1);
  // DIM (2,2,2) reaches 1 to either side of the origin, so corner 0 starts at (-1,1,1). MOVE adds
  // (0,0,5), which gives (-1,1,6).
  EXPECT_FLOAT_EQ(box->Vwor(0).y, 1);
  EXPECT_FLOAT_EQ(box->Vwor(0).z, 6);
}

// One text holds six things, so fatalCalls is shared between them. The single fatal message
// expected further down must come from 'flat', and the other five have to load silently.
TEST_F(ThingStatementTest, FlagsMovesAndMatricesOfThings) {
  ASSERT_TRUE(Load(
      std::string("SECTOR 's' (\n") +  //
      "  THING 'fog' (" + kSquare + " FOG (1,1,1,0.5))\n" + "  THING 'convex' (" + kSquare +
      " CONVEX)\n" + "  SIXFACE 'cart' (MOVEABLE DIM (1,1,1))\n" + "  THING 'twice' (" + kSquare +
      " MOVE (MATRIX (ROT_Z (1)) V (5,0,0)) MOVE (MATRIX (IDENTITY)) MOVE (V (0,2,0)))\n" +
      "  THING 'half' (" + kSquare + " MOVE (MATRIX (2)))\n" +            //
      "  THING 'flat' (" + kSquare + " MOVE (MATRIX (0) V (0,0,3)))\n" +  //
      ")"));
  // Fog makes a thing convex: both get their reference vertex; MOVEABLE keeps a thing out of
  // the static tree without one.
  for (const char* name : {"fog", "convex"}) {
    ASSERT_NE(Thing(name), nullptr) << name;
    EXPECT_TRUE(Thing(name)->IsMovable()) << name;
    // The square's own vertices take indices 0 to 3, and the reference vertex is appended behind
    // them as number 4.
    EXPECT_EQ(Thing(name)->GetReferenceVertex(), 4) << name;
    EXPECT_FALSE(Thing(name)->TestFlags(kThingNostatic)) << name;
  }
  EXPECT_TRUE(Thing("cart")->TestFlags(kThingNostatic));
  EXPECT_EQ(Thing("cart")->GetReferenceVertex(), -1);
  // The second MOVE replaced the matrix, the third the vector.
  nxThing* const twice = Thing("twice");
  // Vertex 1 is (1,0,0). The identity leaves it there and the last vector adds (0,2,0), giving
  // (1,2,0). Had the first vector (5,0,0) survived, x would be 6. A MOVE that gives just a matrix
  // or just a vector leaves the other part alone.
  EXPECT_FLOAT_EQ(twice->Vwor(1).x, 1);
  EXPECT_FLOAT_EQ(twice->Vwor(1).y, 2);
  // MATRIX is the world-to-object matrix: (2) halves the thing.
  EXPECT_FLOAT_EQ(Thing("half")->Vwor(2).x, 0.5f);
  // Vertex 2 is (1,1,0), and the inverse of a scale by 2 takes it to (0.5,0.5,0).
  EXPECT_FLOAT_EQ(Thing("half")->Vwor(2).y, 0.5f);
  // A singular matrix has no inverse: refused, the identity is used, the vector stays.
  EXPECT_EQ(fatalCalls, 1);
  EXPECT_TRUE(sys.Printed("Badly formed matrix!\n"));
  nxThing* const flat = Thing("flat");
  // With the identity in place of the refused matrix, vertex 2 at (1,1,0) is only shifted by
  // (0,0,3), to (1,1,3).
  EXPECT_FLOAT_EQ(flat->Vwor(2).x, 1);
  EXPECT_FLOAT_EQ(flat->Vwor(2).z, 3);
  // One sum per vertex is enough: a NaN or an infinity in one of the coordinates makes the whole
  // sum non-finite.
  for (int i = 0; i < flat->GetNumVertices(); i++)
    EXPECT_TRUE(std::isfinite(flat->Vwor(i).x + flat->Vwor(i).y + flat->Vwor(i).z));
}

TEST_F(ThingStatementTest, TemplatesOfTheWorldAndOfALibrary) {
  // The archive has to exist before Load, since the LIBRARY statement in the world text names it.
  WriteZip("lib.zip", {{"library", std::string("LIBRARY 'l' ( THING 'lt' (TEXNR ('a.bmp') ") +
                                       kSquare + ") )"}});
  ASSERT_TRUE(
      Load(std::string("LIBRARY 'l' ('lib.zip')\n") + "THING 'wt' (TEXNR ('b.bmp') TEXLEN (2) " +
           kSquare + " MOVE (MATRIX (2) V (0,1,0)))\n" +
           "THING 'wt' (VERTEX (9,9,9))\n" +  // a second of that name is skipped
           "SIXFACE 'st' (DIM (2,2,2) TEXTURE ('a.bmp') FOG (0.5,0.5,0.5,0.1))\n" +
           "SECTOR 's' (\n" + "  THING 'fromLibrary' (TEMPLATE ('lt'))\n" +
           "  THING 'fromWorld' (TEMPLATE ('wt') MOVE (V (0,0,4)))\n" +
           "  THING 'box' (TEMPLATE ('st'))\n" + "  THING 'none' (TEMPLATE ('missing'))\n" + ")"));
  // 'wt' and 'st'. The repeated 'wt' adds nothing, and 'lt' stays in its library instead of
  // joining the world's own list.
  EXPECT_EQ(world->thingTemplates.Length(), 2);
  ASSERT_NE(Template("lt"), nullptr);
  EXPECT_EQ(world->FindThingTemplate("lt", false), nullptr);
  // The unknown template is the one fatal report. The repeated 'wt' is dropped without raising
  // one.
  EXPECT_EQ(fatalCalls, 1);
  EXPECT_TRUE(sys.Printed("Can't find template 'missing'!\n"));

  nxThingTemplate* const wt = Template("wt");
  // Four vertices show that the first 'wt' was kept, as the second has just one.
  ASSERT_EQ(wt->GetNumVertices(), 4);
  // Every vertex doubled, then raised by 1.
  EXPECT_FLOAT_EQ(wt->GetVertex(2).x, 2);
  // Here the matrix is applied forwards, unlike in the MOVE of a thing, where (2) halves. Vertex 2
  // goes from (1,1,0) to (2,2,0), and the vector then lifts it to (2,3,0).
  EXPECT_FLOAT_EQ(wt->GetVertex(2).y, 3);
  // The texture axis runs along the first edge, TEXLEN long, as the vertices were before the
  // move: vertex 1 one unit along it is half a texture away.
  const nxPolygonTemplate* const p = wt->GetPolygon(0);
  // Texture coordinates come from matrix * (point - vector). The point is given in the coordinates
  // before the move, so one unit along the first edge divided by TEXLEN 2 yields u = 0.5.
  const nxVec3 uv1 = p->GetTextureMatrix() * (nxVec3(1, 0, 0) - p->GetTextureVector());
  EXPECT_NEAR(uv1.x, 0.5f, 1e-5f);
  EXPECT_NEAR(uv1.y, 0, 1e-5f);

  nxThing* const fromLibrary = Thing("fromLibrary");
  ASSERT_NE(fromLibrary, nullptr);
  ASSERT_EQ(fromLibrary->GetNumPolygons(), 1);
  EXPECT_EQ(fromLibrary->GetPolygon(0)->GetTexture(), world->GetTextures()->FindByName("a.bmp"));
  nxThing* const fromWorld = Thing("fromWorld");
  // The template's vertex is already (2,3,0) from its own MOVE. The thing's MOVE comes on top and
  // adds (0,0,4), giving (2,3,4).
  EXPECT_FLOAT_EQ(fromWorld->Vwor(2).y, 3);
  EXPECT_FLOAT_EQ(fromWorld->Vwor(2).z, 4);
  // A six-faced template: six named faces; its fog makes the thing a fogged, convex one.
  nxThing* const box = Thing("box");
  ASSERT_EQ(box->GetNumPolygons(), 6);
  EXPECT_STREQ(box->GetPolygon(5)->GetName(), "down");
  EXPECT_TRUE(box->HasFog());
  EXPECT_TRUE(box->IsMovable());
  // A missing template does not stop the thing from being created; it just stays empty.
  EXPECT_EQ(Thing("none")->GetNumPolygons(), 0);
  // Template polygons count as read polygons.
  EXPECT_EQ(loaded.counters.polygons, 1 + 1 + 6);
}

// Valid indices run from 0 to 3 here, so 'far' breaks the upper bound and 'neg' the lower one.
TEST_F(ThingStatementTest, TemplatePolygonsWithVerticesTheTemplateLacksAreLeftOut) {
  ASSERT_TRUE(Load(std::string("THING 't' (") + kSquare +
                   " POLYGON 'far' (VERTICES (0,1,7)) POLYGON 'neg' (VERTICES (-1,0,1)) "
                   "POLYGON 'tri' (VERTICES (0,1,2)))"));
  nxThingTemplate* const t = Template("t");
  ASSERT_NE(t, nullptr);
  // The polygons left out leave no gap: 'tri', fourth in the text, moves up to index 1.
  ASSERT_EQ(t->GetNumPolygons(), 2);
  EXPECT_STREQ(t->GetPolygon(0)->GetName(), "p");
  EXPECT_STREQ(t->GetPolygon(1)->GetName(), "tri");
  EXPECT_EQ(fatalCalls, 2);
  EXPECT_TRUE(
      sys.Printed("Polygon 'far' of thing template 't' names vertex 7, but the template "
                  "has 4 vertices; the polygon is left out!\n"))
      << sys.Text();
}

// The short form lists centre:radius, red, green, blue and a last number that is 1 for a dynamic
// light. The keyword form may leave out parts, which then take defaults: centre at the origin,
// radius 1, white, static, no halo.
TEST_F(ThingStatementTest, LightsInTheirTwoForms) {
  ASSERT_TRUE(
      Load("SECTOR 's' (\n"
           "  LIGHT (0,5,0:10,1,0.5,0.5,0)\n"
           "  LIGHT (CENTER (0,5,0) HALO)\n"
           "  LIGHT (RADIUS (3) COLOR (0,1,0) DYNAMIC)\n"
           "  LIGHT (1,2,3:4,1,1,1,1)\n"
           ")\n"
           "ROOM 'r' ( LIGHT (CENTER (1,1,1) RADIUS (2)) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  // Four lights in the sector and one in the room; the counter spans the whole load.
  EXPECT_EQ(loaded.counters.lights, 5);
  nxSector* const s = Sector("s");
  ASSERT_EQ(s->GetNumLights(), 4);
  // The rows follow the order of the LIGHT statements, because GetLight(i) is expected to keep it.
  const struct {
    float x, y, z, radius, r, g, b;
    bool dynamic, halo;
  } rows[] = {{0, 5, 0, 10, 1, 0.5f, 0.5f, false, false},
              {0, 5, 0, 1, 1, 1, 1, false, true},
              {0, 0, 0, 3, 0, 1, 0, true, false},
              {1, 2, 3, 4, 1, 1, 1, true, false}};
  for (int i = 0; i < 4; i++) {
    nxStatLight* const l = s->GetLight(i);
    EXPECT_FLOAT_EQ(l->GetCenter().x, rows[i].x) << i;
    EXPECT_FLOAT_EQ(l->GetCenter().y, rows[i].y) << i;
    EXPECT_FLOAT_EQ(l->GetCenter().z, rows[i].z) << i;
    EXPECT_FLOAT_EQ(l->GetRadius(), rows[i].radius) << i;
    EXPECT_FLOAT_EQ(l->GetRed(), rows[i].r) << i;
    EXPECT_FLOAT_EQ(l->GetGreen(), rows[i].g) << i;
    EXPECT_FLOAT_EQ(l->GetBlue(), rows[i].b) << i;
    EXPECT_EQ(l->IsDynamic(), rows[i].dynamic) << i;
    EXPECT_EQ(l->CheckFlags(kLightHalo), rows[i].halo) << i;
    EXPECT_EQ(l->GetSector(), s) << i;
  }
  ASSERT_EQ(Sector("r")->GetNumLights(), 1);
  EXPECT_FLOAT_EQ(Sector("r")->GetLight(0)->GetRadius(), 2);
}

// STATBSP comes before the things in the text, yet they are merged, so the tree must be built
// after the whole sector has been read.
TEST_F(ThingStatementTest, StaticTreesOfSectorsAndRooms) {
  ASSERT_TRUE(Load(
      "SECTOR 's' ( STATBSP SIXFACE 'a' (DIM (1,1,1)) SIXFACE 'b' (MOVEABLE DIM (1,1,1) MOVE (V "
      "(3,0,0))) SIXFACE 'c' (DIM (1,1,1) MOVE (V (0,3,0))) )\n"
      "ROOM 'r' ( DIM (4,4,4) STATBSP SIXFACE 'a' (DIM (1,1,1)) )\n"
      "ROOM 'q' ( DIM (4,4,4) STATBSP BSP SIXFACE 'a' (DIM (1,1,1)) )"));
  EXPECT_EQ(fatalCalls, 0) << sys.Text();
  nxSector* const s = Sector("s");
  ASSERT_NE(s->GetStaticThing(), nullptr);
  EXPECT_NE(s->GetStaticTree(), nullptr);
  // 'a' and 'c' contribute six faces each. The MOVEABLE 'b' is not merged.
  EXPECT_EQ(s->GetStaticThing()->GetNumPolygons(), 12);
  // A merged thing can no longer be found under its own name, while 'b' still can.
  EXPECT_EQ(s->FindThing("a"), nullptr);
  EXPECT_NE(s->FindThing("b"), nullptr);
  EXPECT_NE(Sector("r")->GetStaticThing(), nullptr);
  EXPECT_EQ(Sector("r")->FindThing("a"), nullptr);
  // BSP after STATBSP in a room turns the static tree off again.
  EXPECT_EQ(Sector("q")->GetStaticThing(), nullptr);
  EXPECT_TRUE(Sector("q")->HasBsp());
}

// 'later' is defined after the portal that names it, so portals can be connected only once the
// sectors have been read.
TEST_F(ThingStatementTest, PortalsOfThingPolygonsAreResolved) {
  ASSERT_TRUE(Load(std::string("SECTOR 's' ( THING 'gate' (") +
                   "VERTEX (0,0,0) VERTEX (1,0,0) VERTEX (1,1,0) VERTEX (0,1,0)\n"
                   "  POLYGON 'door' (VERTICES (0,1,2,3) PORTAL ('later'))\n"
                   "  POLYGON 'wall' (VERTICES (3,2,1,0) PORTAL ('nowhere')) ) )\n"
                   "SECTOR 'later' ( VERTEX (0,0,0) )"));
  nxThing* const gate = Thing("gate");
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(gate->GetPolygon(0)->GetPortal(), nullptr);
  EXPECT_EQ(gate->GetPolygon(0)->GetPortal()->GetSector(), Sector("later"));
  // An unresolved portal still exists as an object, but its sector is null.
  EXPECT_EQ(gate->GetPolygon(1)->GetPortal()->GetSector(), nullptr);
  EXPECT_TRUE(sys.Printed("Sector 'nowhere' not found for portal in polygon 'gate/wall'!\n"))
      << sys.Text();
  EXPECT_EQ(fatalCalls, 1);
}

// Each row leads to a different statement parser, recognised by the ending of its message. Load
// still returns true, as an unknown keyword does not abort the world.
TEST_F(ThingStatementTest, UnknownKeywordsAreReportedPerStatement) {
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"SECTOR 's' ( THING 't' (BOGUS (1)) )", "not found while parsing a thing!"},
      {"SECTOR 's' ( SIXFACE 't' (BOGUS (1)) )", "not found while parsing a sixface!"},
      {"THING 't' (BOGUS (1))", "not found while parsing a thing template!"},
      {"SIXFACE 't' (BOGUS (1))", "not found while parsing a sixface template!"},
      {"THING 't' (POLYGON 'p' (BOGUS (1)))", "not found while parsing a polygon template!"},
      {"SECTOR 's' ( LIGHT (BOGUS (1)) )", "not found while parsing a light!"},
  };
  for (const auto& row : rows) {
    // Messages and the fatal count pile up within one test, so both are reset or a row could pass
    // on the output of the one before.
    sys.printed.clear();
    fatalCalls = 0;
    EXPECT_TRUE(Load(row.text)) << row.text;
    EXPECT_TRUE(sys.Printed(row.message)) << row.text << "\n" << sys.Text();
    EXPECT_EQ(fatalCalls, 1) << row.text;
  }
}

}  // namespace

TEST_F(ThingStatementTest, BezierTemplatesAndCurveStatements) {
  std::string controls;
  // A 3 by 3 grid of control vertices at z = 5, numbered row by row, with texels from 0 to 1. For
  // k = 5 this is position (2,1,5) and texel (1,0.5).
  for (int k = 0; k < 9; k++)
    controls += "CURVECONTROL (" + std::to_string(k % 3) + "," + std::to_string(k / 3) +
                ",5:" + std::to_string((k % 3) * 0.5) + "," + std::to_string((k / 3) * 0.5) + ") ";
  ASSERT_TRUE(Load("THING 'domes' (TEXNR ('a.bmp') CURVECENTER (1,1,5) CURVESCALE (400) " +
                   controls +
                   "BEZIER 'b' (TEXNR ('b.bmp') VERTICES (0,1,2,3,4,5,6,7,8)) "
                   "BEZIER 'short' (VERTICES (0,1,2)) "
                   "BEZIER 'far' (VERTICES (0,1,2,3,4,5,6,7,99)))\n"
                   "SECTOR 's' ( THING 'd' (TEMPLATE ('domes') MOVE (V (0,0,4))) )"));
  EXPECT_TRUE(sys.Printed("Wrong number of vertices to bezier!\n")) << sys.Text();
  EXPECT_TRUE(sys.Printed("Bezier 'far' of thing template 'domes' names control vertex 99 of 9!\n"))
      << sys.Text();
  nxThingTemplate* const tmpl = Template("domes");
  ASSERT_NE(nullptr, tmpl);
  EXPECT_EQ(nxVec3(1, 1, 5), tmpl->GetCurveCenter());
  EXPECT_EQ(400, tmpl->GetCurveScale());
  ASSERT_EQ(9, tmpl->GetNumCurveVertices());
  EXPECT_EQ(nxVec2(1, 0.5f), tmpl->GetCurveTexel(5));
  // 'short' and 'far' are reported but still counted, unlike template polygons with bad indices,
  // which are left out.
  ASSERT_EQ(3, tmpl->GetNumCurves());
  EXPECT_EQ(world->GetTextures()->FindByName("b.bmp"),
            static_cast<nxBezierTemplate*>(tmpl->GetCurve(0))->GetTexture());
  // 'short' names no texture of its own and falls back to the TEXNR of the template, while 'b'
  // overrides it.
  EXPECT_EQ(world->GetTextures()->FindByName("a.bmp"),
            static_cast<nxBezierTemplate*>(tmpl->GetCurve(1))->GetTexture());
  nxThing* const d = Thing("d");
  ASSERT_NE(nullptr, d);
  ASSERT_EQ(3, d->GetNumCurves());
  EXPECT_EQ(3, loaded.counters.curves);  // the loader's summary counts the merged curves
  const nxBezier* const b = static_cast<nxBezier*>(d->GetCurve(0));
  // Control point 8 keeps z = 5 rather than 9: the thing's MOVE by (0,0,4) does not enter into the
  // curve's stored points.
  EXPECT_EQ(nxVec3(2, 2, 5), b->GetControlPoint(8));
  EXPECT_EQ(nxVec2(1, 1), b->GetTextureCoord(8));
}

TEST_F(ThingStatementTest, BezierInAThingChecksItsIndices) {
  // The square's VERTEX entries are ordinary vertices. A bezier's indices refer to the separate
  // list of control vertices, which is empty here.
  ASSERT_TRUE(Load("SECTOR 's' ( THING 't' (TEXNR ('a.bmp') " + std::string(kSquare) +
                   "BEZIER 'b' (VERTICES (0,1,2,3,4,5,6,7,8))) )"));
  nxThing* const t = Thing("t");
  ASSERT_NE(nullptr, t);
  // The curve is added even though its indices could not be resolved.
  ASSERT_EQ(1, t->GetNumCurves());
  EXPECT_EQ(1, loaded.counters.curves);
  EXPECT_EQ(world->GetTextures()->FindByName("a.bmp"), t->GetCurve(0)->GetTexture());
  // A thing in a sector has no control vertices of its own to name.
  EXPECT_TRUE(sys.Printed("Bezier 'b' names control vertex 0 of 0!\n")) << sys.Text();
  // The text gives neither MOVEABLE nor fog; what this thing has beyond a plain square is its
  // curve.
  EXPECT_FALSE(t->CanBeStatic());
}
