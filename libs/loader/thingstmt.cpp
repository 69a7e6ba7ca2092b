// THING and SIXFACE in sectors, and THING and SIXFACE templates.
#include "loader/loadcontext.h"
#include "loader/thingstmt.h"

#include <cmath>
#include <cstdint>

#include "engine/curve.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/textrans.h"
#include "engine/texturelist.h"
#include "engine/thing.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/bezierstmt.h"
#include "loader/boxstmt.h"
#include "loader/polysetstmt.h"
#include "loader/polystmt.h"
#include "loader/scriptstmt.h"
#include "loader/stmtreader.h"
#include "loader/templatebuilder.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// Builds things and thing templates from the text of their statements, either polygon by polygon
// or as a six-faced box. Each parser makes and names its object first, then lets an
// nxStatementReader feed it one statement at a time, handing shared statements to common helpers
// and keeping moves and flags in local variables. Geometry is made in object space and moved last:
// a thing gets a transform through FinishThing, while a template has its vertices changed for
// good. Texture spaces are therefore always worked out before the move. A bad statement is
// reported and skipped, and the parser still returns its object.
enum { kBezier = 3, kMove = 12, kTemplate = 13, kMoveable = 14, kConvex = 15 };
// The kSet ids belong to the polygon set statements, which ParsePolygonSetStatement sees first.
// The ids added here share one number range with them, so a new one must not repeat a kSet value.
const nxTokenEntry kThingTable[] = {{kSetVertex, "VERTEX"},   {kSetCircle, "CIRCLE"},
                                    {kSetPolygon, "POLYGON"}, {kBezier, "BEZIER"},
                                    {kSetTexnr, "TEXNR"},     {kSetTexlen, "TEXLEN"},
                                    {kSetTrigger, "TRIGGER"}, {kSetActivate, "ACTIVATE"},
                                    {kSetLightx, "LIGHTX"},   {kSetBsp, "BSP"},
                                    {kSetFog, "FOG"},         {kMoveable, "MOVEABLE"},
                                    {kConvex, "CONVEX"},      {kMove, "MOVE"},
                                    {kTemplate, "TEMPLATE"},  {0, nullptr}};

// SIXFACE in a sector and SIXFACE templates (which lack MOVEABLE, TRIGGER, ACTIVATE and CONVEX).
enum {
  kSxMove = 1,
  kSxTexture = 2,
  kSxCeilTexture = 3,
  kSxFloorTexture = 4,
  kSxTextureScale = 5,
  kSxDim = 6,
  kSxFloorHeight = 7,
  kSxHeight = 8,
  kSxFloor = 9,
  kSxFloorCeil = 10,
  kSxCeiling = 11,
  kSxTrigger = 12,
  kSxActivate = 13,
  kSxMoveable = 14,
  kSxFog = 15,
  kSxConvex = 16
};
// A keyword that begins with another keyword stands before it, as MOVEABLE before MOVE,
// TEXTURE_SCALE before TEXTURE and FLOOR_CEIL before FLOOR. Keep that order when adding entries,
// so that a search from the top meets the longer word first.
const nxTokenEntry kSixfaceTable[] = {{kSxMoveable, "MOVEABLE"},
                                      {kSxMove, "MOVE"},
                                      {kSxTextureScale, "TEXTURE_SCALE"},
                                      {kSxTexture, "TEXTURE"},
                                      {kSxCeilTexture, "CEIL_TEXTURE"},
                                      {kSxDim, "DIM"},
                                      {kSxHeight, "HEIGHT"},
                                      {kSxFloorHeight, "FLOOR_HEIGHT"},
                                      {kSxFloorCeil, "FLOOR_CEIL"},
                                      {kSxFloorTexture, "FLOOR_TEXTURE"},
                                      {kSxFloor, "FLOOR"},
                                      {kSxCeiling, "CEILING"},
                                      {kSxTrigger, "TRIGGER"},
                                      {kSxActivate, "ACTIVATE"},
                                      {kSxFog, "FOG"},
                                      {kSxConvex, "CONVEX"},
                                      {0, nullptr}};
// Uses the same ids as kSixfaceTable, which lets ParseSixfacePart serve both forms.
const nxTokenEntry kSixfaceTemplateTable[] = {{kSxMove, "MOVE"},
                                              {kSxTextureScale, "TEXTURE_SCALE"},
                                              {kSxTexture, "TEXTURE"},
                                              {kSxCeilTexture, "CEIL_TEXTURE"},
                                              {kSxDim, "DIM"},
                                              {kSxHeight, "HEIGHT"},
                                              {kSxFloorHeight, "FLOOR_HEIGHT"},
                                              {kSxFloorCeil, "FLOOR_CEIL"},
                                              {kSxFloorTexture, "FLOOR_TEXTURE"},
                                              {kSxFloor, "FLOOR"},
                                              {kSxCeiling, "CEILING"},
                                              {kSxFog, "FOG"},
                                              {0, nullptr}};

// Both kinds of MOVE body use this table, but MATRIX is a world-to-object matrix for a thing and
// is multiplied straight into the vertices for a template.
enum { kMoveMatrix = 1, kMoveV = 2 };
const nxTokenEntry kMoveTable[] = {{kMoveMatrix, "MATRIX"}, {kMoveV, "V"}, {0, nullptr}};

// These numbers have a meaning only together with kTemplateTable; the other tables use the same
// values for other keywords.
enum {
  kTmVertex = 1,
  kTmPolygon = 2,
  kTmBezier = 3,
  kTmTexNr = 4,
  kTmCircle = 5,
  kTmTexLen = 6,
  kTmFog = 11,
  kTmMove = 12,
  kTmCurveCenter = 13,
  kTmCurveScale = 14,
  kTmFile = 15,
  kTmCurveControl = 16
};
const nxTokenEntry kTemplateTable[] = {{kTmVertex, "VERTEX"},
                                       {kTmCircle, "CIRCLE"},
                                       {kTmPolygon, "POLYGON"},
                                       {kTmBezier, "BEZIER"},
                                       {kTmTexNr, "TEXNR"},
                                       {kTmTexLen, "TEXLEN"},
                                       {kTmFog, "FOG"},
                                       {kTmMove, "MOVE"},
                                       {kTmFile, "FILE"},
                                       {kTmCurveCenter, "CURVECENTER"},
                                       {kTmCurveScale, "CURVESCALE"},
                                       {kTmCurveControl, "CURVECONTROL"},
                                       {0, nullptr}};

enum {
  kPtTexNr = 1,
  kPtLighting = 2,
  kPtMipmap = 3,
  kPtTexture = 4,
  kPtVertices = 5,
  kPtFlatCol = 6,
  kPtGouraud = 7
};
// GOURAUD is the one keyword here that takes no data.
const nxTokenEntry kPolygonTemplateTable[] = {{kPtTexNr, "TEXNR"},       {kPtLighting, "LIGHTING"},
                                              {kPtMipmap, "MIPMAP"},     {kPtTexture, "TEXTURE"},
                                              {kPtVertices, "VERTICES"}, {kPtFlatCol, "FLATCOL"},
                                              {kPtGouraud, "GOURAUD"},   {0, nullptr}};

// The faces of a six-faced box, seen from outside: vertices in order and the texture axis.
const struct {
  const char* name;
  // Indices into the eight box corners, which must be the first eight vertices of the thing or
  // template.
  int vertices[4];
  // The texture's first axis runs from axis[0] to axis[1], which are the third and fourth vertices
  // of the face: north is 2, 3, 1, 0 and its axis goes from 1 to 0.
  int axis[2];
} kFaces[6] = {{"north", {2, 3, 1, 0}, {1, 0}}, {"east", {3, 7, 5, 1}, {5, 1}},
               {"south", {7, 6, 4, 5}, {4, 5}}, {"west", {6, 2, 0, 4}, {0, 4}},
               {"up", {0, 1, 5, 4}, {5, 4}},    {"down", {6, 7, 3, 2}, {3, 2}}};

// A matrix that a thing's transform inverts: a singular one has no inverse and is refused the
// way a badly formed matrix is (the identity is used when the hook returns).
void ParseInvertibleMatrix(nxLoadContext& load, char* data, nxMat3& matrix) {
  if (!ParseMatrix(load, data, matrix)) return;
  // An infinite determinant would pass the size test alone, so it is checked for separately. For
  // an even scale the determinant is the cube of the factor: 0.001 gives 1e-9 and is accepted,
  // 0.00001 gives 1e-15 and is refused.
  const float det = matrix.Determinant();
  if (std::isfinite(det) && std::fabs(det) >= 1e-12f) return;
  load.Fail("Badly formed matrix!\n");
  matrix.Identity();
}

// A thing's MOVE body: MATRIX is the world-to-object matrix (as nxThing::SetTransformMatrix
// takes it), V the position. What the body does not name stays.
void ParseThingMove(nxLoadContext& load, char* data, nxReversibleTransform& transform) {
  nxStatementReader reader(load, data, kMoveTable, "Token '%s' not found while parsing a thing!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    if (s.id == kMoveMatrix) {
      nxMat3 m;
      ParseInvertibleMatrix(load, s.data, m);
      // A singular matrix arrives here as the identity, so it still replaces a MATRIX read
      // earlier.
      transform.SetO2T(m);
    } else {
      // Read into a local vector, so that a V with too few numbers leaves the old position as it
      // was.
      nxVec3 v;
      if (load.CheckScan(ScanParams(s.data, "%f,%f,%f", &v.x, &v.y, &v.z), 3, "V", s.data))
        transform.SetOrigin(v);
    }
  }
}

// A template's MOVE body: the matrix and the vector that move every vertex at the end.
void ParseTemplateMove(nxLoadContext& load, char* data, nxMat3& matrix, nxVec3& vector) {
  nxStatementReader reader(load, data, kMoveTable,
                           "Token '%s' not found while parsing a thing template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    // No determinant test is needed, because this matrix is only multiplied into the vertices and
    // never inverted.
    if (s.id == kMoveMatrix) ParseMatrix(load, s.data, matrix);
    else
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &vector.x, &vector.y, &vector.z), 3, "V",
                     s.data);
  }
}

// Makes the empty thing that both sector parsers fill. It is counted at once, whatever becomes of
// its statements, and a missing name is stored as an empty one.
nxThing* NewThing(nxLoadContext& load, const char* name, nxSector* sector) {
  nxThing* const thing = new nxThing();
  nxNameObject::AddName(thing, name ? name : "");
  thing->SetSector(sector);
  load.counters.things++;
  return thing;
}

// The end of every thing statement: a convex or fogged thing gets its reference vertex before
// the transform places it, a moveable one stays out of the static tree.
void FinishThing(nxThing* thing, const nxReversibleTransform& transform, bool convex,
                 bool moveable) {
  if (convex || thing->HasFog()) thing->SetMovable(true);
  if (moveable) thing->SetFlags(kThingNostatic, kThingNostatic);
  // Runs for every thing; one without a MOVE gets the transform as it was constructed.
  thing->SetTransform(transform);
  thing->Transform();
}

void ParseTemplateFog(nxLoadContext& load, nxThingTemplate* thingTemplate, const nxStatement& s,
                      const char* keyword) {
  // The four values have no defaults, so they may be used only after a scan that found all of
  // them.
  float r, g, b, density;
  if (load.CheckScan(ScanParams(s.data, "%f,%f,%f,%f", &r, &g, &b, &density), 4, keyword, s.data))
    thingTemplate->SetFog(r, g, b, density);
}

// The corners and textures of a SIXFACE, in a sector or as a template.
struct Sixface {
  // Not set to a box here: the parsers call LoaderUnitBox before the first statement, and the box
  // statements then change these corners in the order they are read.
  nxVec3 corners[8];
  nxTextureHandle* texture = nullptr;
  // Used as the length of the texture axis when the texture space of each face is made.
  float scale = 1.0f;
};

// The statements a SIXFACE shares with its template form; false for any other.
bool ParseSixfacePart(nxLoadContext& load, Sixface& box, nxTextureList* textures,
                      const nxStatement& s, const char* keyword) {
  // True means that the keyword was recognised, not that its data was good; a helper that fails
  // has its own message, and the caller must not try the statement again.
  switch (s.id) {
  case kSxTexture: box.texture = LoaderFindTexture(load, textures, s, keyword); return true;
  // Accepted without effect: all six faces take the one texture in box.texture.
  case kSxCeilTexture:
  case kSxFloorTexture: return true;
  case kSxTextureScale:
    load.CheckScan(ScanParams(s.data, "%f", &box.scale), 1, keyword, s.data);
    return true;
  case kSxDim: ParseBoxCorners(load, box.corners, kBoxDim, s, keyword); return true;
  case kSxHeight: ParseBoxCorners(load, box.corners, kBoxHeight, s, keyword); return true;
  case kSxFloorHeight: ParseBoxCorners(load, box.corners, kBoxFloorHeight, s, keyword); return true;
  case kSxFloorCeil: ParseBoxCorners(load, box.corners, kBoxFloorCeil, s, keyword); return true;
  case kSxFloor: ParseBoxCorners(load, box.corners, kBoxFloor, s, keyword); return true;
  case kSxCeiling: ParseBoxCorners(load, box.corners, kBoxCeiling, s, keyword); return true;
  }
  // MOVE, FOG, triggers and the flags are left to the caller, since things and templates treat
  // them differently.
  return false;
}

// True for the keywords that take no data.
bool TakesNoData(const nxTokenEntry* table, int id) {
  // The table has to be compared as well as the id, because the numbers overlap: 15 is CONVEX in
  // kThingTable but FOG, which needs data, in kSixfaceTable. Tables not named here require data
  // for every id this is asked about.
  if (table == kThingTable) return id == kSetBsp || id == kMoveable || id == kConvex;
  if (table == kSixfaceTable) return id == kSxMoveable || id == kSxConvex;
  return false;
}

// Reads one polygon and works out its texture space after the last statement, so TEXTURE and
// VERTICES may come in either order. The polygon knows its template but is not added to it here;
// the caller does that.
nxPolygonTemplate* ParsePolygonTemplate(nxLoadContext& load, const char* name, char* data,
                                        nxTextureList* textures, nxTextureHandle* defaultTexture,
                                        float textureLength, nxThingTemplate* thingTemplate) {
  nxPolygonTemplate* const polygon = new nxPolygonTemplate(thingTemplate, name, defaultTexture);
  nxTextureSpec texture(textureLength);
  nxStatementReader reader(load, data, kPolygonTemplateTable,
                           "Token '%s' not found while parsing a polygon template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    // From here on s.data can be scanned without a null test, except under GOURAUD, which does not
    // touch it.
    if (s.id != kPtGouraud && !load.NeedData(s)) continue;
    const char* const keyword = LoaderKeyword(kPolygonTemplateTable, s.id);
    switch (s.id) {
    case kPtTexNr: polygon->SetTexture(LoaderFindTexture(load, textures, s, keyword)); break;
    case kPtLighting:
    case kPtMipmap: {
      int32_t on = 0;
      if (!load.CheckScan(ScanParams(s.data, "%b", &on), 1, keyword, s.data)) break;
      if (s.id == kPtLighting) polygon->SetLighting(on != 0);
      else polygon->SetMipmap(on != 0);
      break;
    }
    case kPtTexture: ParseTextureBody(load, s.data, texture, true); break;
    case kPtVertices: {
      int32_t indices[kLoaderMaxPolygonVertices];
      int32_t count = 0;
      // A list that fails to parse adds no vertex at all. The indices of a good list are stored
      // without comparing them to the template's vertex count, because CheckTemplatePolygons does
      // that at the end.
      if (!ParseVertexList(load, s.data, name, indices, count)) break;
      for (int i = 0; i < count; i++) polygon->AddVertex(indices[i]);
      break;
    }
    case kPtFlatCol: {
      nxVec3 c;
      if (load.CheckScan(ScanParams(s.data, "%f,%f,%f", &c.x, &c.y, &c.z), 3, keyword, s.data))
        polygon->SetFlatColor(c);
      break;
    }
    case kPtGouraud: polygon->SetGouraud(true); break;
    }
  }

  // The matrix and vector given in the specification stand unless one of the forms below replaces
  // them.
  nxMat3 m = texture.matrix;
  nxVec3 v = texture.v;
  const nxVec3 normal = polygon->ComputeNormal();
  // With one axis given, the polygon's normal supplies the missing direction. With two axes the
  // plane is already fixed and the normal is not used. Without axes, a length other than 0 lays
  // the texture along the polygon's first edge.
  if (texture.axisForm && !texture.secondAxis) {
    nxTextureTrans::ComputeFromNormal(texture.orig.x, texture.orig.y, texture.orig.z,
                                      texture.first.x, texture.first.y, texture.first.z,
                                      texture.firstLen, normal.x, normal.y, normal.z, m, v);
  } else if (texture.axisForm) {
    nxTextureTrans::ComputeFromAxes(texture.orig.x, texture.orig.y, texture.orig.z, texture.first.x,
                                    texture.first.y, texture.first.z, texture.firstLen,
                                    texture.second.x, texture.second.y, texture.second.z,
                                    texture.secondLen, m, v);
  } else if (texture.len != 0) {
    // Indices the template lacks are reported when the template ends; the axis needs two
    // good ones now.
    const int n = thingTemplate->GetNumVertices();
    // The count is tested first, so that vertices 0 and 1 of the polygon exist before they are
    // read. An index equal to n is already out of range: 8 vertices allow 0 to 7.
    const bool good = polygon->GetNumVertices() >= 2 && polygon->GetVertex(0) >= 0 &&
                      polygon->GetVertex(0) < n && polygon->GetVertex(1) >= 0 &&
                      polygon->GetVertex(1) < n;
    if (good)
      nxTextureTrans::ComputeFromNormalVectors(thingTemplate->GetVertex(polygon->GetVertex(0)),
                                               thingTemplate->GetVertex(polygon->GetVertex(1)),
                                               texture.len, normal, m, v);
  }
  // The shift is worked out from the finished matrix and vector, so it has to follow whichever
  // form produced them.
  if (texture.uvShift) v = ShiftTextureVector(m, v, texture.shiftU, texture.shiftV);
  polygon->SetTextureSpace(m, v);
  return polygon;
}

// Drops the polygons that name vertices the template lacks, each with a message.
void CheckTemplatePolygons(nxLoadContext& load, nxThingTemplate* thingTemplate, const char* name) {
  // The index moves on only past a good polygon. After a deletion the next polygon is expected in
  // the same slot: when 1 is dropped, the former 2 is examined as 1.
  for (int i = 0; i < thingTemplate->GetNumPolygons();) {
    nxPolygonTemplate* const polygon = thingTemplate->GetPolygon(i);
    // The result is a position in the polygon's own vertex list, negative when all are good;
    // GetVertex(bad) turns it into the vertex number for the message.
    const int bad = thingTemplate->FindBadVertex(polygon);
    if (bad < 0) {
      i++;
      continue;
    }
    // The message must come before the deletion, since it reads the polygon's name and vertex.
    load.Fail(
        "Polygon '%s' of thing template '%s' names vertex %d, but the template has %d "
        "vertices; the polygon is left out!\n",
        polygon->GetName(), name ? name : "", polygon->GetVertex(bad),
        thingTemplate->GetNumVertices());
    thingTemplate->DeletePolygon(i);
  }
}

// The matrix is applied first and the vector added afterwards, so the vector itself is not turned
// or scaled. With an identity matrix and the vector 0,0,5 the vertex 1,2,3 becomes 1,2,8.
void MoveTemplateVertices(nxThingTemplate* thingTemplate, const nxMat3& m, const nxVec3& v) {
  for (int i = 0; i < thingTemplate->GetNumVertices(); i++)
    thingTemplate->GetVertex(i) = m * thingTemplate->GetVertex(i) + v;
}

}  // namespace

nxThing* ParseThingStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                             nxTextureList* textures, nxSector* sector) {
  nxThing* const thing = NewThing(load, name, sector);
  // Holds the settings that carry over from one statement to the next. A texture or texture length
  // counts for the curves and templates read after it, not for those before.
  nxPolygonSetDefaults defaults;
  defaults.world = world;
  defaults.textures = textures;
  nxReversibleTransform transform;
  bool convex = false, moveable = false;

  nxStatementReader reader(load, data, kThingTable,
                           "Token '%s' not found while parsing a thing!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kThingTable, s.id);
    // Done before any handler runs, so the cases below may rely on s.data, apart from the keywords
    // that take none.
    if (!TakesNoData(kThingTable, s.id) && !load.NeedData(s)) continue;
    // Statements common to all polygon sets are finished here; only the thing's own keywords reach
    // the switch.
    if (ParsePolygonSetStatement(load, thing, defaults, s, keyword)) continue;
    switch (s.id) {
    case kBezier:
      if (load.CheckName(s.name, "a bezier")) {
        thing->AddCurve(ParseBezierStatement(load, s.name, world, s.data, textures,
                                             defaults.texture, defaults.textureLength, thing));
        load.counters.curves++;
      }
      break;
    case kMoveable: moveable = true; break;
    case kConvex: convex = true; break;
    // Only the local transform changes here. A second MOVE keeps whatever it does not name from
    // the first, unlike the MOVE of a SIXFACE.
    case kMove: ParseThingMove(load, s.data, transform); break;
    case kTemplate: {
      char templateName[256];
      // The buffer size goes along with the buffer to bound the copied name.
      if (!load.CheckScan(ScanParams(s.data, "%s", templateName, sizeof(templateName)), 1, keyword,
                          s.data))
        break;
      // Without a world no template can be found, which ends in the same message as an unknown
      // name.
      nxThingTemplate* const source =
          world ? world->FindThingTemplate(templateName, true) : nullptr;
      if (!source) {
        load.Fail("Can't find template '%s'!\n", templateName);
        break;
      }
      // The template is merged with the texture current at this point, so a TEXNR meant for it has
      // to come earlier.
      thing->MergeTemplate(source, defaults.texture, nullptr, nullptr);
      // The summary counts what the world holds: a template's curves as well as its polygons.
      load.counters.polygons += source->GetNumPolygons();
      load.counters.curves += source->GetNumCurves();
      break;
    }
    }
  }
  // The tree is built in object space, where the thing's polygons were made; the transform
  // moves its planes with the rest afterwards.
  if (defaults.bsp) thing->UseBsp();
  FinishThing(thing, transform, convex, moveable);
  return thing;
}

// Collects the whole box first and makes vertices and faces only after the last statement, since
// any later box statement can still move the corners. The world is not needed.
nxThing* ParseSixfaceStatement(nxLoadContext& load, const char* name, nxWorld*, char* data,
                               nxTextureList* textures, nxSector* sector) {
  nxThing* const thing = NewThing(load, name, sector);
  Sixface box;
  // A SIXFACE that gives no dimensions stays this unit box.
  LoaderUnitBox(box.corners);
  nxReversibleTransform transform;
  bool convex = false, moveable = false;

  nxStatementReader reader(load, data, kSixfaceTable,
                           "Token '%s' not found while parsing a sixface!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kSixfaceTable, s.id);
    if (!TakesNoData(kSixfaceTable, s.id) && !load.NeedData(s)) continue;
    if (ParseSixfacePart(load, box, textures, s, keyword)) continue;
    switch (s.id) {
    case kSxMoveable: moveable = true; break;
    case kSxConvex: convex = true; break;
    case kSxMove:
      // Each MOVE starts from a fresh transform, so of two MOVE bodies only the last counts, even
      // for the part it leaves out.
      transform = nxReversibleTransform();
      ParseThingMove(load, s.data, transform);
      break;
    case kSxFog: ParseFogStatement(load, thing, keyword, s.data); break;
    case kSxTrigger:
    case kSxActivate: LoaderObjectTrigger(load, thing, s, s.id == kSxActivate, nullptr); break;
    }
  }

  // The thing is still empty, so corner i becomes vertex i, which the indices in kFaces depend on.
  for (const nxVec3& c : box.corners) thing->AddVertex(c);
  for (const auto& face : kFaces) {
    nxPolygon3D* const polygon = thing->NewPolygon(box.texture);
    nxNameObject::AddName(polygon, face.name);
    for (const int v : face.vertices) polygon->AddVertex(v);
    // Takes the object space corners, because the thing has not been placed yet; FinishThing moves
    // the result along with the rest.
    polygon->SetTextureSpaceVectors(thing->Vobj(face.axis[0]), thing->Vobj(face.axis[1]),
                                    box.scale);
  }
  FinishThing(thing, transform, convex, moveable);
  return thing;
}

// Reads a template statement by statement, then checks it and moves it. The texture and texture
// length in force are handed to each polygon and curve as it is read, so a later TEXNR or TEXLEN
// does not change earlier ones. The template is returned to the caller and not entered in a world
// here.
nxThingTemplate* ParseThingTemplate(nxLoadContext& load, const char* name, char* data,
                                    nxTextureList* textures) {
  nxThingTemplate* const thingTemplate = new nxThingTemplate();
  nxNameObject::AddName(thingTemplate, name ? name : "");
  nxTextureHandle* texture = nullptr;
  float textureLength = 1.0f;
  nxMat3 moveMatrix;
  nxVec3 moveVector(0, 0, 0);

  nxStatementReader reader(load, data, kTemplateTable,
                           "Token '%s' not found while parsing a thing template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kTemplateTable, s.id);
    // Every keyword of this table needs data, so there is no exception as there is for things.
    if (!load.NeedData(s)) continue;
    switch (s.id) {
    case kTmVertex: {
      nxVec3 v;
      if (load.CheckScan(ScanParams(s.data, "%f,%f,%f", &v.x, &v.y, &v.z), 3, keyword, s.data))
        thingTemplate->AddVertex(v);
      break;
    }
    case kTmCircle: ParseCircle(load, thingTemplate, s.data); break;
    // Vertices may follow the polygon that names them, but a texture laid along the first edge
    // needs its two vertices to be there already.
    case kTmPolygon:
      if (load.CheckName(s.name, "a polygon"))
        thingTemplate->AddPolygon(ParsePolygonTemplate(load, s.name, s.data, textures, texture,
                                                       textureLength, thingTemplate));
      break;
    case kTmTexNr: texture = LoaderFindTexture(load, textures, s, keyword); break;
    case kTmTexLen:
      load.CheckScan(ScanParams(s.data, "%f", &textureLength), 1, keyword, s.data);
      break;
    case kTmFog: ParseTemplateFog(load, thingTemplate, s, keyword); break;
    case kTmMove: ParseTemplateMove(load, s.data, moveMatrix, moveVector); break;
    // The model's vertices are numbered after those read so far: with 4 in the template and a
    // model of 10, the next VERTEX is number 14. The result is not tested, because a failure has
    // been reported and the remaining statements are still read.
    case kTmFile: {
      nxThingTemplateBuilder builder;
      LoaderTemplateFile(load, builder, thingTemplate, s, keyword);
      break;
    }
    case kTmBezier:
      if (load.CheckName(s.name, "a bezier"))
        thingTemplate->AddCurve(ParseBezierTemplate(load, s.name, s.data, textures, texture,
                                                    textureLength, thingTemplate));
      break;
    case kTmCurveCenter: {
      nxVec3 c;
      if (load.CheckScan(ScanParams(s.data, "%f,%f,%f", &c.x, &c.y, &c.z), 3, keyword, s.data))
        thingTemplate->SetCurveCenter(c);
      break;
    }
    case kTmCurveScale: {
      float scale = 0;
      if (load.CheckScan(ScanParams(s.data, "%f", &scale), 1, keyword, s.data))
        thingTemplate->SetCurveScale(scale);
      break;
    }
    // Five numbers, a position and its texture coordinates with a colon between them. The point is
    // added only when all five were read.
    case kTmCurveControl: {
      nxVec3 p;
      nxVec2 uv;
      if (load.CheckScan(ScanParams(s.data, "%f,%f,%f:%f,%f", &p.x, &p.y, &p.z, &uv.x, &uv.y), 5,
                         keyword, s.data))
        thingTemplate->AddCurveVertex(p, uv);
      break;
    }
    }
  }
  // Has to wait for the last statement, when the number of vertices is final; checked earlier, a
  // polygon that names a later vertex would be dropped.
  CheckTemplatePolygons(load, thingTemplate, name);
  CheckTemplateCurves(load, thingTemplate, name);
  // The texture spaces were made from the vertices before the move and stay as they are.
  MoveTemplateVertices(thingTemplate, moveMatrix, moveVector);
  return thingTemplate;
}

// The template form of ParseSixfaceStatement: the same box and faces, but the move ends up in the
// vertices, and there are no triggers or flags to collect.
nxThingTemplate* ParseSixfaceTemplate(nxLoadContext& load, const char* name, char* data,
                                      nxTextureList* textures) {
  nxThingTemplate* const thingTemplate = new nxThingTemplate();
  nxNameObject::AddName(thingTemplate, name ? name : "");
  Sixface box;
  LoaderUnitBox(box.corners);
  nxMat3 moveMatrix;
  nxVec3 moveVector(0, 0, 0);

  nxStatementReader reader(load, data, kSixfaceTemplateTable,
                           "Token '%s' not found while parsing a sixface template!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kSixfaceTemplateTable, s.id);
    if (!load.NeedData(s)) continue;
    if (ParseSixfacePart(load, box, textures, s, keyword)) continue;
    // Matrix and vector outlive each MOVE, so a second body that gives only V keeps the earlier
    // MATRIX.
    if (s.id == kSxMove) ParseTemplateMove(load, s.data, moveMatrix, moveVector);
    else if (s.id == kSxFog) ParseTemplateFog(load, thingTemplate, s, keyword);
  }

  // The corners must be the template's first vertices for the indices in kFaces to fit.
  for (const nxVec3& c : box.corners) thingTemplate->AddVertex(c);
  for (const auto& face : kFaces) {
    nxPolygonTemplate* const polygon = new nxPolygonTemplate(thingTemplate, face.name, box.texture);
    thingTemplate->AddPolygon(polygon);
    for (const int v : face.vertices) polygon->AddVertex(v);
    // The normal comes from the face's vertices, so it can be computed only after all four have
    // been added.
    const nxVec3 normal = polygon->ComputeNormal();
    nxMat3 m;
    nxVec3 v;
    nxTextureTrans::ComputeFromNormalVectors(thingTemplate->GetVertex(face.axis[0]),
                                             thingTemplate->GetVertex(face.axis[1]), box.scale,
                                             normal, m, v);
    polygon->SetTextureSpace(m, v);
  }
  // Comes after the loop, because the faces' texture spaces are made from the corners as they were
  // before the move.
  MoveTemplateVertices(thingTemplate, moveMatrix, moveVector);
  return thingTemplate;
}
