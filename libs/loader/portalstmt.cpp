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

// A sector that stands for the one a portal names until the WORLD statement ends: it carries
// only that name. Counted, so that a world whose portals all found their sectors while it was
// read is not walked again.
class nxPlaceholderSector : public nxSector {
 public:
  explicit nxPlaceholderSector(const char* name) : target(name ? name : "") { live++; }
  ~nxPlaceholderSector() override;
  const std::string& Target() const { return target; }
  static int Live() { return live; }

  // A room's polygon whose portal waits here for the sector of the name to be read.
  nxPolygon3D* waitingPolygon = nullptr;
  nxPlaceholderSector* nextWaiting = nullptr;  // for the same name

 private:
  std::string target;
  static int live;
};

int nxPlaceholderSector::live = 0;

nxPlaceholderSector* AsPlaceholder(nxSector* sector) {
  return dynamic_cast<nxPlaceholderSector*>(sector);
}

// The room portals' placeholders by the name they wait for. A room's walls live as long as the
// world, so the portal is found through its polygon when the sector of the name is read, and
// the placeholder goes then: a line of rooms each joined to the next holds one at a time.
std::unordered_map<std::string, nxPlaceholderSector*>& Waiting() {
  static std::unordered_map<std::string, nxPlaceholderSector*> waiting;
  return waiting;
}

void StartWaiting(nxPlaceholderSector* placeholder, nxPolygon3D* polygon) {
  placeholder->waitingPolygon = polygon;
  nxPlaceholderSector*& first = Waiting()[placeholder->Target()];
  placeholder->nextWaiting = first;
  first = placeholder;
}

void StopWaiting(nxPlaceholderSector* placeholder) {
  if (!placeholder->waitingPolygon) return;
  const auto found = Waiting().find(placeholder->Target());
  if (found != Waiting().end()) {
    for (nxPlaceholderSector** link = &found->second; *link; link = &(*link)->nextWaiting)
      if (*link == placeholder) {
        *link = placeholder->nextWaiting;
        break;
      }
    if (!found->second) Waiting().erase(found);
  }
  placeholder->waitingPolygon = nullptr;
  placeholder->nextWaiting = nullptr;
}

nxPlaceholderSector::~nxPlaceholderSector() {
  StopWaiting(this);
  live--;
}

void ResolvePolygon(nxWorld* world, nxPolygonSet* set, nxPolygon3D* polygon) {
  nxPortal* const portal = polygon->GetPortal();
  if (!portal) return;
  nxPlaceholderSector* const placeholder = AsPlaceholder(portal->GetSector());
  if (!placeholder) return;
  const std::string& name = placeholder->Target();
  nxSector* const target = static_cast<nxSector*>(world->sectors.FindByNameBackward(name.c_str()));
  portal->SetSector(target);
  if (!target) {
    const char* const setName = nxNameObject::GetName(set);
    const char* const polygonName = polygon->GetName();
    LoaderError("Sector '%s' not found for portal in polygon '%s/%s'!\n", name.c_str(),
                setName ? setName : "", polygonName ? polygonName : "");
    LoaderFatal();
  }
  delete placeholder;
}

}  // namespace

void LoaderSetPortal(nxPolygon3D* polygon, const char* targetName, nxWorld* world) {
  // A second portal on the polygon replaces the first, placeholder and all.
  nxPortal* const old = polygon->GetPortal();
  nxPlaceholderSector* const oldPlaceholder = old ? AsPlaceholder(old->GetSector()) : nullptr;
  // A sector the world already holds is the one the end of the statement would find: a name is
  // never read twice.
  nxSector* target = world && targetName
                         ? static_cast<nxSector*>(world->sectors.FindByNameBackward(targetName))
                         : nullptr;
  if (!target) {
    nxPlaceholderSector* const placeholder = new nxPlaceholderSector(targetName);
    if (world) StartWaiting(placeholder, polygon);
    target = placeholder;
  }
  polygon->SetPortalToSector(target);
  delete oldPlaceholder;
  loaderCounters.portals++;
}

void LoaderSectorRead(nxSector* sector) {
  const char* const name = sector ? sector->GetName() : nullptr;
  if (!name || Waiting().empty()) return;
  const auto found = Waiting().find(name);
  if (found == Waiting().end()) return;
  nxPlaceholderSector* placeholder = found->second;
  Waiting().erase(found);
  while (placeholder) {
    nxPlaceholderSector* const next = placeholder->nextWaiting;
    nxPortal* const portal = placeholder->waitingPolygon->GetPortal();
    if (portal && portal->GetSector() == placeholder) portal->SetSector(sector);
    placeholder->waitingPolygon = nullptr;  // no longer listed
    placeholder->nextWaiting = nullptr;
    delete placeholder;
    placeholder = next;
  }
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
  if (nxPlaceholderSector::Live() > 0) {
    for (int i = world->sectors.Length() - 1; i >= 0; i--) {
      nxSector* const sector = static_cast<nxSector*>(world->sectors.GetObject(i));
      for (int p = 0; p < sector->GetNumPolygons(); p++)
        ResolvePolygon(world, sector, sector->GetPolygon(p));
      for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing())
        for (int p = 0; p < t->GetNumPolygons(); p++) ResolvePolygon(world, t, t->GetPolygon(p));
    }
  }
  // Whatever still waits belongs to no sector of the world: it is forgotten with the statement.
  for (auto& entry : Waiting())
    for (nxPlaceholderSector* p = entry.second; p;) {
      nxPlaceholderSector* const next = p->nextWaiting;
      p->waitingPolygon = nullptr;
      p->nextWaiting = nullptr;
      p = next;
    }
  Waiting().clear();
}
