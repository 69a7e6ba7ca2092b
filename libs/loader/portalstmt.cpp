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
#include "loader/loadcontext.h"
#include "loader/stmtreader.h"
#include "loader/worldfile.h"
#include "util/nameobject.h"

// A sector that stands for the one a portal names until the WORLD statement ends: it carries
// only that name.
class nxPlaceholderSector : public nxSector {
 public:
  explicit nxPlaceholderSector(const char* name) : target(name ? name : "") {}
  ~nxPlaceholderSector() override;
  const std::string& Target() const { return target; }

  // A room's polygon whose portal waits here for the sector of the name to be read, in the
  // list of the load that made it.
  nxPolygon3D* waitingPolygon = nullptr;
  std::unordered_map<std::string, nxPlaceholderSector*>* waitingIn = nullptr;
  nxPlaceholderSector* nextWaiting = nullptr;  // for the same name

 private:
  std::string target;
};

namespace {

// The WARP tables of a POLYGON and of a room's PORTAL body.
enum { kMatrix = 7, kV = 8, kW = 9, kMirror = 11, kStatic = 12 };
const nxTokenEntry kPolygonWarpTable[] = {{kMatrix, "MATRIX"}, {kV, "V"},           {kW, "W"},
                                          {kMirror, "MIRROR"}, {kStatic, "STATIC"}, {0, nullptr}};
enum { kRoomMatrix = 1, kRoomV = 2, kRoomW = 3, kRoomMirror = 4, kRoomStatic = 5 };
const nxTokenEntry kRoomWarpTable[] = {{kRoomMatrix, "MATRIX"}, {kRoomV, "V"},
                                       {kRoomW, "W"},           {kRoomMirror, "MIRROR"},
                                       {kRoomStatic, "STATIC"}, {0, nullptr}};

nxPlaceholderSector* AsPlaceholder(nxSector* sector) {
  return dynamic_cast<nxPlaceholderSector*>(sector);
}

// The room portals' placeholders wait in their load by the name they wait for. A room's walls
// live as long as the world, so the portal is found through its polygon when the sector of the
// name is read, and the placeholder goes then: a line of rooms each joined to the next holds
// one at a time.
void StartWaiting(nxLoadContext& load, nxPlaceholderSector* placeholder, nxPolygon3D* polygon) {
  placeholder->waitingPolygon = polygon;
  placeholder->waitingIn = &load.waiting;
  nxPlaceholderSector*& first = load.waiting[placeholder->Target()];
  placeholder->nextWaiting = first;
  first = placeholder;
}

void StopWaiting(nxPlaceholderSector* placeholder) {
  if (!placeholder->waitingPolygon || !placeholder->waitingIn) return;
  std::unordered_map<std::string, nxPlaceholderSector*>& waiting = *placeholder->waitingIn;
  const auto found = waiting.find(placeholder->Target());
  if (found != waiting.end()) {
    for (nxPlaceholderSector** link = &found->second; *link; link = &(*link)->nextWaiting)
      if (*link == placeholder) {
        *link = placeholder->nextWaiting;
        break;
      }
    if (!found->second) waiting.erase(found);
  }
  placeholder->waitingPolygon = nullptr;
  placeholder->waitingIn = nullptr;
  placeholder->nextWaiting = nullptr;
}

void ResolvePolygon(nxLoadContext& load, nxWorld* world, nxPolygonSet* set, nxPolygon3D* polygon) {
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
    load.Fail("Sector '%s' not found for portal in polygon '%s/%s'!\n", name.c_str(),
              setName ? setName : "", polygonName ? polygonName : "");
  }
  delete placeholder;
}

}  // namespace

nxPlaceholderSector::~nxPlaceholderSector() { StopWaiting(this); }

void LoaderSetPortal(nxLoadContext& load, nxPolygon3D* polygon, const char* targetName,
                     nxWorld* world) {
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
    if (world) StartWaiting(load, placeholder, polygon);
    else load.unlistedPlaceholders++;
    target = placeholder;
  }
  polygon->SetPortalToSector(target);
  delete oldPlaceholder;
  load.counters.portals++;
}

void LoaderSectorRead(nxLoadContext& load, nxSector* sector) {
  const char* const name = sector ? sector->GetName() : nullptr;
  if (!name || load.waiting.empty()) return;
  const auto found = load.waiting.find(name);
  if (found == load.waiting.end()) return;
  nxPlaceholderSector* placeholder = found->second;
  load.waiting.erase(found);
  while (placeholder) {
    nxPlaceholderSector* const next = placeholder->nextWaiting;
    nxPortal* const portal = placeholder->waitingPolygon->GetPortal();
    if (portal && portal->GetSector() == placeholder) portal->SetSector(sector);
    placeholder->waitingPolygon = nullptr;  // no longer listed
    placeholder->waitingIn = nullptr;
    placeholder->nextWaiting = nullptr;
    delete placeholder;
    placeholder = next;
  }
}

void ParseWarpBody(nxLoadContext& load, char* data, nxWarpSpec& warp, bool roomForm) {
  warp.warp = true;
  if (roomForm) warp.isStatic = false;
  const nxTokenEntry* const table = roomForm ? kRoomWarpTable : kPolygonWarpTable;
  // Unmatched keywords end the body without a message.
  nxStatementReader reader(load, data, table, nullptr);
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
      if (!load.NeedData(s)) break;
      ParseMatrix(load, s.data, warp.matrix);
      warp.mirror = false;
      break;
    case kRoomV:
      if (!load.NeedData(s)) break;
      if (load.CheckScan(
              ScanParams(s.data, "%f,%f,%f", &warp.before.x, &warp.before.y, &warp.before.z), 3,
              keyword, s.data))
        warp.after = warp.before;
      warp.mirror = false;
      break;
    case kRoomW:
      if (!load.NeedData(s)) break;
      load.CheckScan(ScanParams(s.data, "%f,%f,%f", &warp.after.x, &warp.after.y, &warp.after.z), 3,
                     keyword, s.data);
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

void LoaderResolvePortals(nxLoadContext& load, nxWorld* world) {
  // Placeholders of sector polygons wait in no list; room portals still waiting for a name
  // that no sector took are in the list.
  if (load.unlistedPlaceholders > 0 || !load.waiting.empty()) {
    for (int i = world->sectors.Length() - 1; i >= 0; i--) {
      nxSector* const sector = static_cast<nxSector*>(world->sectors.GetObject(i));
      for (int p = 0; p < sector->GetNumPolygons(); p++)
        ResolvePolygon(load, world, sector, sector->GetPolygon(p));
      for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing())
        for (int p = 0; p < t->GetNumPolygons(); p++)
          ResolvePolygon(load, world, t, t->GetPolygon(p));
    }
  }
  load.unlistedPlaceholders = 0;
  // Whatever still waits belongs to no sector of the world: it is forgotten with the statement.
  LoaderEndWaiting(load);
}

void LoaderEndWaiting(nxLoadContext& load) {
  for (auto& entry : load.waiting)
    for (nxPlaceholderSector* p = entry.second; p;) {
      nxPlaceholderSector* const next = p->nextWaiting;
      p->waitingPolygon = nullptr;
      p->waitingIn = nullptr;
      p->nextWaiting = nullptr;
      p = next;
    }
  load.waiting.clear();
}
