// The world's calls into sectors. Things of sectors answer "nothing there" until their class
// joins the engine.
#include "engine/light.h"
#include "engine/sector.h"
#include "engine/worldlinks.h"

namespace nxWorldLinks {

// The caller receives a newly allocated sector with its ambient colour already set.
nxSector* NewSector(int ambientR, int ambientG, int ambientB) {
  nxSector* const sector = new nxSector;
  sector->SetAmbient(ambientR, ambientG, ambientB);
  return sector;
}
nxObject* SectorObject(nxSector* sector) { return sector; }
// The type is tested at run time before the static_cast, so an object of another class gives null
// instead of a wrongly typed pointer. A null object is caught first, before GetType is called on
// it.
nxSector* ObjectSector(nxObject* object) {
  return object && object->GetType().IsA(nxSector::Type()) ? static_cast<nxSector*>(object)
                                                           : nullptr;
}
void PrepareSector(nxSector* sector) {
  if (sector) sector->Prepare();
}
void InitSectorLightmaps(nxSector* sector, bool useCache) {
  if (sector) sector->InitLightmaps(useCache);
}
void ShineSectorLights(nxSector* sector, nxProgressPulse* pulse) {
  if (sector) sector->ShineLights(pulse);
}
void CacheSectorLightmaps(nxSector* sector) {
  if (sector) sector->CacheLightmaps();
}
void CreateSectorLightmapMipmaps(nxSector* sector, nxDriver3D* g3d) {
  if (sector) sector->CreateLightmapMipmaps(g3d);
}
nxThing* FindSectorThing(nxSector*, const char*) { return nullptr; }
nxStatLight* FindSectorLight(nxSector* sector, float x, float y, float z, float radius) {
  return sector ? sector->FindLight(x, y, z, radius) : nullptr;
}
int GetSectorLightCount(nxSector* sector) { return sector ? sector->GetNumLights() : 0; }
// Unlike the calls above, this needs a real sector. A loop bounded by GetSectorLightCount meets
// that rule, since a null sector counts 0 lights and the body never runs.
nxLight* GetSectorLight(nxSector* sector, int i) { return sector->GetLight(i); }

}  // namespace nxWorldLinks
