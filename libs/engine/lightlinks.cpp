// The lights' calls into things: the things' steps of the lighting pass, their shadows and their
// lighting on a light's walk through a sector.
#include "engine/lightlinks.h"

#include <cstring>
#include <vector>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "engine/thing.h"

namespace {

// The earlier thing of the list with the same name, or null.
nxThing* EarlierNamesake(nxSector* sector, nxThing* thing) {
  // The walk stops at the thing itself, so the first of several namesakes gets null and only the
  // later ones find an earlier thing. An unnamed thing has no namesake.
  const char* const name = thing->GetName();
  if (!name) return nullptr;
  for (nxThing* t = sector->GetFirstThing(); t && t != thing; t = t->GetNextThing())
    if (t->GetName() && strcmp(t->GetName(), name) == 0) return t;
  return nullptr;
}

}  // namespace

// The list and the frustums in it are allocated here and belong to the caller; AddThingShadows
// moves the frustums out and deletes the list.
nxShadowList* nxPolygonSet::GetShadows(const nxFrustrum& frustum) {
  nxShadowList* const list = new nxShadowList();
  const nxVec3& apex = frustum.GetOrigin();
  for (nxPolygon3D* p : polygons.Items()) {
    if (p->IsSplit() || !p->GetPlane() || p->GetNumVertices() < 3) continue;
    const nxPlane3& plane = p->GetPlane()->WorldPlane();
    const float side = plane.Classify(apex);
    // Polygons whose plane has the apex on its positive side cast no shadow here.
    if (side > 0) continue;
    nxShadowFrustum* const shadow = new nxShadowFrustum(apex);
    // Vertices are stored relative to the apex, so the back plane must be too: its constant term
    // becomes the plane's value at the apex. For the plane z - 5 = 0 and an apex at z = 2, side is
    // -3 and the back plane is (0, 0, -1, 3), which is zero at relative z = 3, again world z = 5.
    for (int i = 0; i < p->GetNumVertices(); i++) shadow->AddVertex(p->Vwor(i) - apex);
    // As the light sees the plane: the far side, where the shadow falls, is inside.
    shadow->SetBackPlane(nxPlane3(-plane.a, -plane.b, -plane.c, -side));
    shadow->polygon = p;
    list->Prepend(shadow);
  }
  return list;
}

namespace nx_light_links {

void InitThingLightmaps(nxSector* sector, const nxEngineOptions& options,
                        const nxLightmapCache& cache) {
  for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing()) {
    // Entry names are built from sector name, thing name and index, so namesakes in one sector
    // would overwrite and read each other's lightmaps.
    const bool unique = !EarlierNamesake(sector, t);
    if (!unique && t->UsesLightmapCache()) {
      const char* const sectorName = sector->GetName();
      nxEnginePrintf(kMsgWarning,
                     "WARNING: two things named '%s' in sector '%s'; the second one does not use "
                     "the lightmap cache!\n",
                     t->GetName(), sectorName ? sectorName : "");
    }
    // Set before InitLightmaps so that the thing already has the decision when it runs. This also
    // turns the cache back on for a thing that has no earlier namesake.
    t->SetUsesLightmapCache(unique);
    t->InitLightmaps(options, cache);
  }
}

void CacheThingLightmaps(nxSector* sector, const nxLightmapCache& cache) {
  for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing()) t->CacheLightmaps(cache);
}

void CreateThingLightmapMipmaps(nxSector* sector, nxDriver3D* g3d, const nxEngineOptions& options) {
  for (nxThing* t = sector->GetFirstThing(); t; t = t->GetNextThing())
    t->CreateLightmapMipmaps(g3d, options);
}

void AddThingShadows(nxSector* sector, nxShineContext& context) {
  if (!context.frustum) return;
  for (nxThing* t : sector->ThingsInFrustum(context)) {
    nxShadowList* const list = t->GetShadows(*context.frustum);
    // Each frustum is unlinked before it joins the context's list, so the temporary list is empty
    // when it is deleted.
    while (nxShadowFrustum* const shadow = list->GetFirst()) {
      list->Remove(shadow);
      context.shadows.Append(shadow);
    }
    delete list;
  }
}

void ShineThings(nxSector* sector, nxShineContext& context) {
  for (nxThing* t : sector->ThingsInFrustum(context)) t->Shine(context);
}

void ShineThing(nxThing* thing, nxShineContext& context) { thing->Shine(context); }

bool IsThing(nxObject* object, nxObject** sector) {
  *sector = nullptr;
  // The exact class match is what permits the cast below. The sector handed back can still be
  // null, which NameForCache turns into ".".
  if (!object || object->GetType() != nxThing::Type()) return false;
  *sector = static_cast<nxThing*>(object)->GetSector();
  return true;
}

}  // namespace nx_light_links
