// SECTOR: a polygon set built vertex by vertex, with CIRCLE and SKYDOME.
#include "loader/loadcontext.h"
#include "loader/sectorstmt.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/bsptree.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/thingtemplate.h"
#include "engine/world.h"
#include "loader/polysetstmt.h"
#include "loader/scriptstmt.h"
#include "loader/spritestmt.h"
#include "loader/stmtreader.h"
#include "loader/thingstmt.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// The kSet values are shared with ParsePolygonSetStatement, which is offered each statement by its
// id. The sector's own ids must therefore stay different from them.
enum {
  kVertex = kSetVertex,
  kPolygon = kSetPolygon,
  kTexNr = kSetTexnr,
  kCircle = kSetCircle,
  kTexLen = kSetTexlen,
  kTrigger = kSetTrigger,
  kActivate = kSetActivate,
  kLightX = kSetLightx,
  kBsp = kSetBsp,
  kFog = kSetFog,
  kThing = 12,
  kSixface = 13,
  kLight = 14,
  kSprite = 16,
  kStatBsp = 17,
  kSkydome = 18
};
const nxTokenEntry kSectorTable[] = {
    {kVertex, "VERTEX"},   {kCircle, "CIRCLE"},   {kPolygon, "POLYGON"},   {kTexNr, "TEXNR"},
    {kTexLen, "TEXLEN"},   {kTrigger, "TRIGGER"}, {kActivate, "ACTIVATE"}, {kLightX, "LIGHTX"},
    {kFog, "FOG"},         {kBsp, "BSP"},         {kStatBsp, "STATBSP"},   {kThing, "THING"},
    {kSixface, "SIXFACE"}, {kLight, "LIGHT"},     {kSprite, "SPRITE"},     {kSkydome, "SKYDOME"},
    {0, nullptr}};

enum { kRadius = 1, kDomeVertices = 2 };
const nxTokenEntry kSkydomeTable[] = {
    {kRadius, "RADIUS"}, {kDomeVertices, "VERTICES"}, {0, nullptr}};

// A corner of the dome: the vertex's index in the sector and its place in the texture.
struct DomeVertex {
  int index;
  float u, v;
};

void AddDomeTriangle(nxLoadContext& load, nxSector* sector, nxTextureHandle* texture,
                     const std::string& name, const DomeVertex& a, const DomeVertex& b,
                     const DomeVertex& c) {
  nxPolygon3D* const polygon = new nxPolygon3D(texture);
  nxNameObject::AddName(polygon, name.c_str());
  polygon->SetSector(sector);
  polygon->SetParent(sector);
  polygon->SetFlags(kPolyLighting | kPolyMipmap, kPolyLighting);
  polygon->SetCosinusFactor(1.0f);
  polygon->AddVertex(a.index);
  polygon->AddVertex(b.index);
  polygon->AddVertex(c.index);
  polygon->SetTextureType(kTextureTypeGouraud);
  // Asked for after SetTextureType has chosen Gouraud, as the texture coordinates are kept in that
  // type's data.
  if (nxGouraudShaded* const gouraud = polygon->GetGouraudInfo()) {
    gouraud->Setup(3);
    gouraud->SetUV(0, a.u, a.v);
    gouraud->SetUV(1, b.u, b.v);
    gouraud->SetUV(2, c.u, c.v);
  }
  polygon->SetTextureSpace(nxMat3(), nxVec3(0, 0, 0));
  sector->AddPolygon(polygon);
  load.counters.polygons++;
}

// The format must take exactly two ints. Two of the longest, at 11 characters each, with "_", "_A"
// and the end mark need 26 of the 32 bytes.
std::string DomeName(const char* base, const char* format, int a, int b) {
  char suffix[32];
  snprintf(suffix, sizeof(suffix), format, a, b);
  return std::string(base) + suffix;
}

}  // namespace

// Builds a dome from rim vertices the sector already has: rings of new vertices, two triangles per
// side between rows, and a fan to the top. With 8 rim vertices that is 3 rings, 25 new vertices
// and 48 + 8 = 56 triangles. The checks come before the first vertex is added, so a refused dome
// leaves the sector unchanged.
void ParseSkydomeStatement(nxLoadContext& load, nxSector* sector, const char* name, char* data,
                           nxTextureHandle* texture) {
  float radius = 0;
  int32_t rim[kLoaderMaxSkydomeRim];
  int32_t n = 0;
  nxStatementReader reader(load, data, kSkydomeTable,
                           "Token '%s' not found while parsing a skydome!\n");
  nxStatement s;
  while (reader.Next(s)) {
    if (!load.NeedData(s)) continue;
    if (s.id == kRadius) {
      load.CheckScan(ScanParams(s.data, "%f", &radius), 1, "RADIUS", s.data);
    } else if (ScanParams(s.data, "%D", rim, kLoaderMaxSkydomeRim, &n) != 1) {
      load.Fail("More than %d rim vertices in skydome '%s'!\n", kLoaderMaxSkydomeRim,
                name ? name : "");
      return;
    }
  }
  if (!name) name = "";
  if (n <= 0) return;
  // The longest triangle name ends in "%d_%d_A".
  if (DomeName(name, "%d_%d_A", n / 2, n - 1).size() > size_t(kLoaderNameMax)) {
    // The tested name joins the top row's number with the last side's, so no name built below is
    // longer: for 20 rim vertices it ends in "10_19_A", while the rings reach "9_19_A".
    load.Fail(
        "Skydome name '%s' is too long for its triangle names (at most %d "
        "characters)!\n",
        name, kLoaderNameMax);
    return;
  }
  // The rings below the top: n / 2 - 1 of n vertices each, and the top vertex.
  if (!LoaderRoomForVertices(load, sector->GetNumVertices(), "sector",
                             nxNameObject::GetName(sector), int64_t(n / 2 - 1) * n + 1, "SKYDOME"))
    return;
  // Done before new vertices are added, so the rim cannot name the dome's own.
  for (int i = 0; i < n; i++)
    if (rim[i] < 0 || rim[i] >= sector->GetNumVertices()) {
      load.Fail("Skydome '%s' names vertex %d, which the sector lacks!\n", name, int(rim[i]));
      return;
    }

  // A negative radius makes the dome hang down: heights use the signed value, ring widths this
  // one. The rim's positions are not read, so the rings fit only if rim vertex i lies at height 0
  // on this circle about the origin, at angle[i].
  const float r = fabsf(radius);
  std::vector<DomeVertex> previous(n), current(n);
  std::vector<float> angle(n);
  for (int i = 0; i < n; i++) {
    angle[i] = float(2.0 * M_PI * i / n);
    // Running the angles backwards negates z as the radius negates y. Together that is a half turn
    // about the x axis, so the triangles keep their facing.
    if (radius < 0) angle[i] = float(2.0 * M_PI) - angle[i];
    previous[i] = {rim[i], 0.5f + 0.5f * cosf(angle[i]), 0.5f + 0.5f * sinf(angle[i])};
  }
  // Ring j stands at an elevation of 180 * j / n degrees: 22.5, 45 and 67.5 for n = 8, with the
  // top at 90. Its texture circle shrinks evenly from the rim's 0.5 through 0.375, 0.25 and 0.125
  // to the centre. With 2 or 3 rim vertices there is no ring, and the fan meets the rim.
  for (int j = 1; j <= n / 2 - 1; j++) {
    const float t = float(M_PI * j / n);
    const float k = 0.5f * (1.0f - 2.0f * j / n);
    for (int i = 0; i < n; i++) {
      const int index = sector->AddVertex(r * cosf(t) * cosf(angle[i]), radius * sinf(t),
                                          r * cosf(t) * sinf(angle[i]));
      current[i] = {index, 0.5f + k * cosf(angle[i]), 0.5f + k * sinf(angle[i])};
    }
    // A second pass, because each side also needs the next vertex of the new ring; the remainder
    // joins the last side to vertex 0.
    for (int i = 0; i < n; i++) {
      const int next = (i + 1) % n;
      // Each four-sided patch is cut from previous[i] to current[next], and both halves list their
      // corners in the same turning direction, as does the fan at the top.
      AddDomeTriangle(load, sector, texture, DomeName(name, "%d_%d_A", j, i), previous[i],
                      current[next], current[i]);
      AddDomeTriangle(load, sector, texture, DomeName(name, "%d_%d_B", j, i), previous[i],
                      previous[next], current[next]);
    }
    // The finished ring becomes the lower row of the next round, or of the fan after the last one.
    previous.swap(current);
  }
  const DomeVertex top = {sector->AddVertex(0, radius, 0), 0.5f, 0.5f};
  for (int i = 0; i < n; i++)
    AddDomeTriangle(load, sector, texture, DomeName(name, "%d_%d", n / 2, i), top, previous[i],
                    previous[(i + 1) % n]);
}

nxSector* NewLoadedSector(nxLoadContext& load, const char* name) {
  nxSector* const sector = new nxSector();
  nxNameObject::AddName(sector, name);
  const nxEngineOptions& options = load.World() ? load.World()->options : kDefaultEngineOptions;
  sector->SetAmbient(options.AmbientRed, options.AmbientGreen, options.AmbientBlue);
  load.counters.sectors++;
  return sector;
}

// Each statement goes first to the polygon set parser, and the switch sees what that one did not
// take. The defaults carry over from statement to statement, so order matters: a skydome gets the
// texture in force when it is read.
nxSector* ParseSectorStatement(nxLoadContext& load, const char* name, nxWorld* world, char* data,
                               nxTextureList* textures) {
  nxSector* const sector = NewLoadedSector(load, name);
  nxPolygonSetDefaults defaults;
  defaults.world = world;
  defaults.textures = textures;
  bool staticTree = false;

  nxStatementReader reader(load, data, kSectorTable,
                           "Token '%s' not found while parsing a sector!\n");
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(kSectorTable, s.id);
    // BSP and STATBSP may stand without data.
    if (s.id != kBsp && s.id != kStatBsp && !load.NeedData(s)) continue;
    if (ParsePolygonSetStatement(load, sector, defaults, s, keyword)) continue;
    switch (s.id) {
    case kStatBsp:
      staticTree = true;
      // Clears the flag tested after the loop, so that an earlier BSP does not lead to a second
      // tree.
      defaults.bsp = false;
      break;
    case kSkydome:
      if (load.CheckName(s.name, "a skydome"))
        ParseSkydomeStatement(load, sector, s.name, s.data, defaults.texture);
      break;
    case kThing:
    case kSixface:
      if (load.CheckName(s.name, "a thing"))
        sector->AddThing(
            s.id == kThing ? ParseThingStatement(load, s.name, world, s.data, textures, sector)
                           : ParseSixfaceStatement(load, s.name, world, s.data, textures, sector));
      break;
    case kLight: sector->AddLight(ParseLightStatement(load, s.data)); break;
    case kSprite: LoaderSectorSprite(load, sector, world, s, textures); break;
    }
  }
  // The trees wait until the loop is done, when the polygons of the whole statement, skydomes
  // included, are in the sector.
  if (defaults.bsp) sector->UseBsp();
  if (staticTree) sector->UseStaticTree(kBspMinimizeSplits);
  return sector;
}
