// The statements a SECTOR and a THING share: vertices, circles, polygons, texture defaults, fog
// and triggers.
#include "loader/polysetstmt.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/thingtemplate.h"
#include "loader/loadcontext.h"
#include "loader/polystmt.h"
#include "loader/scriptstmt.h"
#include "loader/stmtreader.h"
#include "util/nameobject.h"

namespace {

// The points of a CIRCLE statement, refused when the holder (kind and name for the message)
// has no room for them.
bool CirclePoints(nxLoadContext& load, const char* data, int64_t have, const char* kind,
                  const char* holder, std::vector<nxVec3>& points) {
  // Center, then one radius per axis, then the count, whose sign gives the direction. A count of 0
  // is accepted and makes no points.
  float cx, cy, cz, rx, ry, rz;
  int32_t count = 0;
  if (!load.CheckScan(
          ScanParams(data, "%f,%f,%f:%f,%f,%f,%d", &cx, &cy, &cz, &rx, &ry, &rz, &count), 7,
          "CIRCLE", data))
    return false;
  const bool reversed = count < 0;
  // In 64 bits: the lowest count has no positive counterpart in 32.
  const int64_t wide = reversed ? -int64_t(count) : int64_t(count);
  // Checked before the first point is made, so a runaway count costs no memory. It also bounds the
  // narrowing to int below: what passes is at most kLoaderMaxSectorVertices.
  if (!LoaderRoomForVertices(load, have, kind, holder, wide, "CIRCLE")) return false;
  const int n = int(wide);
  for (int i = 0; i < n; i++) {
    // The sign of the count decides the winding. A count of 4 visits 270, 180, 90 and 0 degrees;
    // -4 visits 0, 90, 180 and 270.
    const double a = reversed ? 2.0 * M_PI * i / n : 2.0 * M_PI * (n - i - 1) / n;
    const float c = float(cos(a)), s = float(sin(a));
    // The first radius close to zero names the axis the circle is perpendicular to: radii 0,2,2
    // give a circle of radius 2 at x = cx. When no radius is close to zero, n points at the origin
    // are made, so the vertex count still matches the statement.
    if (fabsf(rx) < 1e-6f) points.emplace_back(cx, cy + ry * c, cz + rz * s);
    else if (fabsf(ry) < 1e-6f) points.emplace_back(cx + rx * c, cy, cz + rz * s);
    else if (fabsf(rz) < 1e-6f) points.emplace_back(cx + rx * c, cy + ry * s, cz);
    else points.emplace_back(0, 0, 0);
  }
  return true;
}

}  // namespace

bool LoaderRoomForVertices(nxLoadContext& load, int64_t have, const char* kind, const char* name,
                           int64_t more, const char* what) {
  // Compares with the room left: a holder with 99990 vertices takes 10 more but not 11.
  if (more <= kLoaderMaxSectorVertices - have) return true;
  return load.Fail("%s with %lld vertices refused: %s '%s' has %lld and holds at most %d!\n", what,
                   static_cast<long long>(more), kind, name ? name : "",
                   static_cast<long long>(have), kLoaderMaxSectorVertices);
}

bool ParseCircle(nxLoadContext& load, nxPolygonSet* set, const char* data) {
  std::vector<nxVec3> points;
  const char* const kind = set->GetType().IsA(nxSector::Type()) ? "sector" : "thing";
  // The points are gathered in a list of their own first, so a refused statement leaves the set's
  // vertices as they were.
  if (!CirclePoints(load, data, set->GetNumVertices(), kind, nxNameObject::GetName(set), points))
    return false;
  for (const nxVec3& p : points) set->AddVertex(p);
  return true;
}

// The same for a template, with the same limit; only the holder named in the message differs.
bool ParseCircle(nxLoadContext& load, nxThingTemplate* thingTemplate, const char* data) {
  std::vector<nxVec3> points;
  if (!CirclePoints(load, data, thingTemplate->GetNumVertices(), "thing template",
                    nxNameObject::GetName(thingTemplate), points))
    return false;
  for (const nxVec3& p : points) thingTemplate->AddVertex(p);
  return true;
}

void ParseFogStatement(nxLoadContext& load, nxPolygonSet* set, const char* keyword,
                       const char* data) {
  float r, g, b, density;
  // The fog is set only when all four numbers were read; otherwise the set keeps what it had.
  if (load.CheckScan(ScanParams(data, "%f,%f,%f,%f", &r, &g, &b, &density), 4, keyword, data))
    set->SetFog(r, g, b, density);
}

nxTextureHandle* LoaderFindTexture(nxLoadContext& load, nxTextureList* textures,
                                   const nxStatement& s, const char* keyword) {
  char textureName[256];
  if (!load.CheckScan(ScanParams(s.data, "%s", textureName, sizeof(textureName)), 1, keyword,
                      s.data))
    return nullptr;
  // A missing list is treated like a missing name: the same message, and null.
  nxTextureHandle* const texture = textures ? textures->FindByName(textureName) : nullptr;
  if (!texture) load.Fail("Couldn't find texture named '%s'!\n", textureName);
  return texture;
}

// The return value says only whether the id belongs here, not whether the statement succeeded:
// true comes back after bad data too, and the error is known to the load alone.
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
    // The defaults are passed as they stand now, so a TEXNR or TEXLEN further down in the text
    // affects only the polygons after it.
    nxPolygon3D* const polygon =
        ParsePolygonStatement(load, s.name, defaults.world, s.data, defaults.textures,
                              defaults.texture, defaults.textureLength, set->GetSector(), set);
    set->AddPolygon(polygon);
    load.counters.polygons++;
    return true;
  }
  case kSetTexnr:
    // A failed lookup replaces the earlier default with null; the polygons that follow do not fall
    // back on the previous texture.
    defaults.texture = LoaderFindTexture(load, defaults.textures, s, keyword);
    return true;
  case kSetTexlen:
    load.CheckScan(ScanParams(s.data, "%f", &defaults.textureLength), 1, keyword, s.data);
    return true;
  case kSetLightx:
    // No light animations exist yet: the lookup finds none, which leaves no animation.
    return true;
  case kSetFog: ParseFogStatement(load, set, keyword, s.data); return true;
  // Only noted here; acting on it is left to whoever holds the defaults.
  case kSetBsp: defaults.bsp = true; return true;
  case kSetTrigger:
  case kSetActivate:
    LoaderObjectTrigger(load, set, s, s.id == kSetActivate, nxNamedObjVector::GetName(set));
    return true;
  }
  return false;
}
