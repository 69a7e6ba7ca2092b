#include "loader/portalstmt.h"

#include <string>
#include <unordered_map>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "geom/transform.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

namespace {

// The WARP tables of a POLYGON and of a room's PORTAL body.
enum { kMatrix = 7, kV = 8, kW = 9, kMirror = 11, kStatic = 12 };
const nxTokenEntry kPolygonWarpTable[] = {{kMatrix, "MATRIX"}, {kV, "V"},           {kW, "W"},
                                          {kMirror, "MIRROR"}, {kStatic, "STATIC"}, {0, nullptr}};
enum { kRoomMatrix = 1, kRoomV = 2, kRoomW = 3, kRoomMirror = 4, kRoomStatic = 5 };
const nxTokenEntry kRoomWarpTable[] = {{kRoomMatrix, "MATRIX"}, {kRoomV, "V"},
                                       {kRoomW, "W"},           {kRoomMirror, "MIRROR"},
                                       {kRoomStatic, "STATIC"}, {0, nullptr}};

// Placeholders made and not yet resolved, each with the name of the sector it stands for: the
// name is kept here rather than hung on the placeholder as a name object, which would cost
// three more allocations per portal. A hash map, so that resolving the portals of a large
// world stays linear.
std::unordered_map<nxSector*, std::string>& Placeholders() {
  static std::unordered_map<nxSector*, std::string> map;
  return map;
}

bool IsPlaceholder(nxSector* sector) { return sector && Placeholders().count(sector) != 0; }

void DeletePlaceholder(nxSector* sector) {
  Placeholders().erase(sector);
  delete sector;
}

void ResolvePolygon(nxWorld* world, nxPolygonSet* set, nxPolygon3D* polygon) {
  nxPortal* const portal = polygon->GetPortal();
  if (!portal) return;
  nxSector* const placeholder = portal->GetSector();
  if (!placeholder) return;
  const auto found = Placeholders().find(placeholder);
  if (found == Placeholders().end()) return;
  const std::string& name = found->second;
  nxSector* const target = static_cast<nxSector*>(world->sectors.FindByNameBackward(name.c_str()));
  portal->SetSector(target);
  if (!target) {
    const char* const setName = nxNameObject::GetName(set);
    const char* const polygonName = polygon->GetName();
    nxEnginePrintf(NX_MSG_ERROR, "Sector '%s' not found for portal in polygon '%s/%s'!\n",
                   name.c_str(), setName ? setName : "", polygonName ? polygonName : "");
    LoaderFatal();
  }
  DeletePlaceholder(placeholder);
}

}  // namespace

void LoaderSetPortal(nxPolygon3D* polygon, const char* targetName) {
  // A second portal on the polygon replaces the first, placeholder and all.
  if (nxPortal* const old = polygon->GetPortal())
    if (IsPlaceholder(old->GetSector())) DeletePlaceholder(old->GetSector());
  nxSector* const placeholder = new nxSector();
  Placeholders().emplace(placeholder, targetName ? targetName : "");
  polygon->SetPortalToSector(placeholder);
  LoaderCounters.portals++;
}

void ParseWarpBody(char* data, nxWarpSpec& warp, bool roomForm) {
  warp.warp = true;
  if (roomForm) warp.isStatic = false;
  const nxTokenEntry* const table = roomForm ? kRoomWarpTable : kPolygonWarpTable;
  // Unmatched keywords end the body without a message.
  nxStatementReader reader(data, table, nullptr);
  nxStatement s;
  while (reader.Next(s)) {
    const char* const keyword = LoaderKeyword(table, s.id);
    const int id = roomForm          ? s.id
                   : s.id == kMatrix ? kRoomMatrix
                   : s.id == kV      ? kRoomV
                   : s.id == kW      ? kRoomW
                   : s.id == kMirror ? kRoomMirror
                                     : kRoomStatic;
    switch (id) {
    case kRoomMatrix:
      if (!LoaderNeedData(s)) break;
      ParseMatrix(s.data, warp.matrix);
      warp.mirror = false;
      break;
    case kRoomV:
      if (!LoaderNeedData(s)) break;
      if (LoaderCheckScan(
              ScanParams(s.data, "%f,%f,%f", &warp.before.x, &warp.before.y, &warp.before.z), 3,
              keyword, s.data))
        warp.after = warp.before;
      warp.mirror = false;
      break;
    case kRoomW:
      if (!LoaderNeedData(s)) break;
      LoaderCheckScan(ScanParams(s.data, "%f,%f,%f", &warp.after.x, &warp.after.y, &warp.after.z),
                      3, keyword, s.data);
      warp.mirror = false;
      break;
    case kRoomMirror: warp.mirror = true; break;
    case kRoomStatic: warp.isStatic = true; break;
    }
  }
}

void LoaderApplyWarp(nxPolygon3D* polygon, const nxWarpSpec& warp) {
  nxPortal* const portal = polygon->GetPortal();
  if (!portal || !warp.warp) return;
  if (warp.mirror) {
    nxPlane3* const plane = polygon->GetPolyPlane();
    if (plane) portal->SetWarp(GetReflection(*plane));
  } else {
    portal->SetWarpMatrix(warp.matrix, warp.before, warp.after);
  }
  portal->SetStatic(warp.isStatic);
}

void LoaderSetPortalAlpha(nxPolygon3D* polygon, int alpha) {
  if (polygon->GetPortal()) polygon->GetPortal()->SetAlpha(alpha);
}

void LoaderSetPortalClip(nxPolygon3D* polygon) {
  if (polygon->GetPortal()) polygon->GetPortal()->SetClip(true);
}

void LoaderResolvePortals(nxWorld* world) {
  for (int i = world->sectors.Length() - 1; i >= 0; i--) {
    nxSector* const sector = static_cast<nxSector*>(world->sectors.GetObject(i));
    for (int p = 0; p < sector->GetNumPolygons(); p++)
      ResolvePolygon(world, sector, sector->GetPolygon(p));
    for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing())
      for (int p = 0; p < t->GetNumPolygons(); p++) ResolvePolygon(world, t, t->GetPolygon(p));
  }
}
