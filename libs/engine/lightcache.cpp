// Which cache entries a lightmap is stored under, and how it finds them in the world's archive.
#include <cstdio>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightlinks.h"
#include "engine/lightmap.h"
#include "engine/polygon.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "util/nameobject.h"

namespace {

// Objects without a name all come out as ".", so the result can go straight into a "%s". Two
// unnamed owners with the same index then get the same entry name, which is what the warning is
// about.
const char* NameForCache(const nxObject* object) {
  const char* const name = object ? nxNameObject::GetName(object) : nullptr;
  if (name) return name;
  nxEnginePrintf(kMsgWarning, "Lighting cache is used while some objects don't have names!\n");
  return ".";
}

// The first two vertices of the polygon in its set's own coordinates.
bool FirstVertices(nxPolygon3D* polygon, nxVec3 out[2]) {
  // On false, out is left untouched, so a caller must not read it.
  if (!polygon || !polygon->GetParent() || polygon->GetNumVertices() < 2) return false;
  out[0] = polygon->Vobj(0);
  out[1] = polygon->Vobj(1);
  return true;
}

struct LightLookup {
  const nxNamedObjVector* sectors;
  nxPolygon3D* polygon;
};

// ReadCacheEntries calls this once for each stored layer and hands back the LightLookup as data. A
// null result makes it drop that layer.
nxStatLight* FindCachedLight(void* data, float x, float y, float z, float radius) {
  const LightLookup* const lookup = static_cast<const LightLookup*>(data);
  nxStatLight* const light =
      lookup->sectors ? nxSector::FindLightIn(*lookup->sectors, x, y, z, radius) : nullptr;
  // The polygon is registered only with a light whose class is exactly nxStatLight; another light
  // is still returned and keeps its layer.
  if (light && lookup->polygon && light->GetType() == nxStatLight::Type())
    light->AddPolygon(lookup->polygon);
  return light;
}

}  // namespace

void nxPolygonLightmap::CacheEntryName(char* buffer, size_t size, nxObject* owner, int index,
                                       const char* suffix) {
  if (!buffer || size == 0) return;
  if (!suffix) suffix = "";
  const char* const ownerName = NameForCache(owner);
  nxObject* sector = nullptr;
  // IsThing fills in sector before the name is built. For index 3, a thing "lamp" in sector "hall"
  // gives "LM_hall_lamp_3", and the sector itself gives "LM_hall_3". A name longer than the buffer
  // is cut.
  if (nx_light_links::IsThing(owner, &sector))
    snprintf(buffer, size, "LM_%s_%s_%d%s", NameForCache(sector), ownerName, index, suffix);
  else snprintf(buffer, size, "LM_%s_%d%s", ownerName, index, suffix);
}

bool nxPolygonLightmap::ReadFromCache(int w, int h, int cell, nxObject* owner, nxPolygon3D* polygon,
                                      int index, const nxLightmapCache& cache) {
  // The size is set even when the read then fails, because the stored cell count is compared with
  // the one computed here.
  SetSize(w, h, cell);
  nxZipArchive* const zip = cache.archive;
  if (!zip) return false;
  char name[128];
  CacheEntryName(name, sizeof(name), owner, index, "");
  nxVec3 vertices[2];
  const bool check = FirstVertices(polygon, vertices);
  // Only a null polygon skips the position test; one that cannot supply two vertices is a miss.
  if (polygon && !check) return false;
  LightLookup lookup{cache.sectors, polygon};
  return ReadCacheEntries(zip, name, check ? vertices : nullptr, FindCachedLight, &lookup);
}

void nxPolygonLightmap::WriteToCache(nxObject* owner, nxPolygon3D* polygon, int index,
                                     const nxLightmapCache& cache) {
  nxZipArchive* const zip = cache.archive;
  if (!zip) return;
  char name[128];
  CacheEntryName(name, sizeof(name), owner, index, "");
  nxVec3 vertices[2];
  if (!WriteCacheEntries(zip, name, FirstVertices(polygon, vertices) ? vertices : nullptr))
    nxEnginePrintf(kMsgWarning, "Lightmap cache entry '%s' not written: lit again next time\n",
                   name);
}
