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
#include "loader/scriptstmt.h"
#include "loader/spritestmt.h"
#include "loader/stmtreader.h"
#include "loader/thingstmt.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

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

// Room for that many more vertices beside those the holder has; otherwise a message naming the
// limit.
bool RoomForVertices(nxLoadContext& load, int64_t have, const char* kind, const char* name,
                     int64_t more, const char* what) {
  if (more <= kLoaderMaxSectorVertices - have) return true;
  return load.Fail("%s with %lld vertices refused: %s '%s' has %lld and holds at most %d!\n", what,
                   static_cast<long long>(more), kind, name ? name : "",
                   static_cast<long long>(have), kLoaderMaxSectorVertices);
}

std::string DomeName(const char* base, const char* format, int a, int b) {
  char suffix[32];
  snprintf(suffix, sizeof(suffix), format, a, b);
  return std::string(base) + suffix;
}

// The points of a CIRCLE statement, refused when the holder (kind and name for the message)
// has no room for them.
bool CirclePoints(nxLoadContext& load, const char* data, int64_t have, const char* kind,
                  const char* holder, std::vector<nxVec3>& points) {
  float cx, cy, cz, rx, ry, rz;
  int32_t count = 0;
  if (!load.CheckScan(
          ScanParams(data, "%f,%f,%f:%f,%f,%f,%d", &cx, &cy, &cz, &rx, &ry, &rz, &count), 7,
          "CIRCLE", data))
    return false;
  const bool reversed = count < 0;
  // In 64 bits: the lowest count has no positive counterpart in 32.
  const int64_t wide = reversed ? -int64_t(count) : int64_t(count);
  if (!RoomForVertices(load, have, kind, holder, wide, "CIRCLE")) return false;
  const int n = int(wide);
  for (int i = 0; i < n; i++) {
    const double a = reversed ? 2.0 * M_PI * i / n : 2.0 * M_PI * (n - i - 1) / n;
    const float c = float(cos(a)), s = float(sin(a));
    if (fabsf(rx) < 1e-6f) points.emplace_back(cx, cy + ry * c, cz + rz * s);
    else if (fabsf(ry) < 1e-6f) points.emplace_back(cx + rx * c, cy, cz + rz * s);
    else if (fabsf(rz) < 1e-6f) points.emplace_back(cx + rx * c, cy + ry * s, cz);
    else points.emplace_back(0, 0, 0);
  }
  return true;
}

}  // namespace

bool ParseCircle(nxLoadContext& load, nxPolygonSet* set, const char* data) {
  std::vector<nxVec3> points;
  const char* const kind = set->GetType().IsA(nxSector::Type()) ? "sector" : "thing";
  if (!CirclePoints(load, data, set->GetNumVertices(), kind, nxNameObject::GetName(set), points))
    return false;
  for (const nxVec3& p : points) set->AddVertex(p);
  return true;
}

bool ParseCircle(nxLoadContext& load, nxThingTemplate* thingTemplate, const char* data) {
  std::vector<nxVec3> points;
  if (!CirclePoints(load, data, thingTemplate->GetNumVertices(), "thing template",
                    nxNameObject::GetName(thingTemplate), points))
    return false;
  for (const nxVec3& p : points) thingTemplate->AddVertex(p);
  return true;
}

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
    load.Fail(
        "Skydome name '%s' is too long for its triangle names (at most %d "
        "characters)!\n",
        name, kLoaderNameMax);
    return;
  }
  // The rings below the top: n / 2 - 1 of n vertices each, and the top vertex.
  if (!RoomForVertices(load, sector->GetNumVertices(), "sector", nxNameObject::GetName(sector),
                       int64_t(n / 2 - 1) * n + 1, "SKYDOME"))
    return;
  for (int i = 0; i < n; i++)
    if (rim[i] < 0 || rim[i] >= sector->GetNumVertices()) {
      load.Fail("Skydome '%s' names vertex %d, which the sector lacks!\n", name, int(rim[i]));
      return;
    }

  const float r = fabsf(radius);
  std::vector<DomeVertex> previous(n), current(n);
  std::vector<float> angle(n);
  for (int i = 0; i < n; i++) {
    angle[i] = float(2.0 * M_PI * i / n);
    if (radius < 0) angle[i] = float(2.0 * M_PI) - angle[i];
    previous[i] = {rim[i], 0.5f + 0.5f * cosf(angle[i]), 0.5f + 0.5f * sinf(angle[i])};
  }
  for (int j = 1; j <= n / 2 - 1; j++) {
    const float t = float(M_PI * j / n);
    const float k = 0.5f * (1.0f - 2.0f * j / n);
    for (int i = 0; i < n; i++) {
      const int index = sector->AddVertex(r * cosf(t) * cosf(angle[i]), radius * sinf(t),
                                          r * cosf(t) * sinf(angle[i]));
      current[i] = {index, 0.5f + k * cosf(angle[i]), 0.5f + k * sinf(angle[i])};
    }
    for (int i = 0; i < n; i++) {
      const int next = (i + 1) % n;
      AddDomeTriangle(load, sector, texture, DomeName(name, "%d_%d_A", j, i), previous[i],
                      current[next], current[i]);
      AddDomeTriangle(load, sector, texture, DomeName(name, "%d_%d_B", j, i), previous[i],
                      previous[next], current[next]);
    }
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

void ParseFogStatement(nxLoadContext& load, nxPolygonSet* set, const char* keyword,
                       const char* data) {
  float r, g, b, density;
  if (load.CheckScan(ScanParams(data, "%f,%f,%f,%f", &r, &g, &b, &density), 4, keyword, data))
    set->SetFog(r, g, b, density);
}

nxTextureHandle* LoaderFindTexture(nxLoadContext& load, nxTextureList* textures,
                                   const nxStatement& s, const char* keyword) {
  char textureName[256];
  if (!load.CheckScan(ScanParams(s.data, "%s", textureName, sizeof(textureName)), 1, keyword,
                      s.data))
    return nullptr;
  nxTextureHandle* const texture = textures ? textures->FindByName(textureName) : nullptr;
  if (!texture) load.Fail("Couldn't find texture named '%s'!\n", textureName);
  return texture;
}

bool ParsePolygonSetStatement(nxLoadContext& load, nxPolygonSet* set,
                              nxPolygonSetDefaults& defaults, const nxStatement& s,
                              const char* keyword) {
  switch (s.id) {
  case kSetVertex: {
    nxVec3 v;
    if (load.CheckScan(ScanParams(s.data, "%f,%f,%f", &v.x, &v.y, &v.z), 3, keyword, s.data))
      set->AddVertex(v);
    return true;
  }
  case kSetCircle: ParseCircle(load, set, s.data); return true;
  case kSetPolygon: {
    if (!load.CheckName(s.name, "a polygon")) return true;
    nxPolygon3D* const polygon =
        ParsePolygonStatement(load, s.name, defaults.world, s.data, defaults.textures,
                              defaults.texture, defaults.textureLength, set->GetSector(), set);
    set->AddPolygon(polygon);
    load.counters.polygons++;
    return true;
  }
  case kSetTexnr:
    defaults.texture = LoaderFindTexture(load, defaults.textures, s, keyword);
    return true;
  case kSetTexlen:
    load.CheckScan(ScanParams(s.data, "%f", &defaults.textureLength), 1, keyword, s.data);
    return true;
  case kSetLightx:
    // No light animations exist yet: the lookup finds none, which leaves no animation.
    return true;
  case kSetFog: ParseFogStatement(load, set, keyword, s.data); return true;
  case kSetBsp: defaults.bsp = true; return true;
  case kSetTrigger:
  case kSetActivate:
    LoaderObjectTrigger(load, set, s, s.id == kSetActivate, nxNamedObjVector::GetName(set));
    return true;
  }
  return false;
}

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
    if (s.id != kBsp && s.id != kStatBsp && !load.NeedData(s)) continue;
    if (ParsePolygonSetStatement(load, sector, defaults, s, keyword)) continue;
    switch (s.id) {
    case kStatBsp:
      staticTree = true;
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
  if (defaults.bsp) sector->UseBsp();
  if (staticTree) sector->UseStaticTree(kBspMinimizeSplits);
  return sector;
}
