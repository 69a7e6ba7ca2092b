// The world's calls into sectors. Lights and things of sectors answer "nothing there" until
// their classes join the engine.
#include "engine/sector.h"
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxSector* NewSector(int ambientR, int ambientG, int ambientB) {
  nxSector* const sector = new nxSector;
  sector->SetAmbient(ambientR, ambientG, ambientB);
  return sector;
}
nxObject* SectorObject(nxSector* sector) { return sector; }
nxSector* ObjectSector(nxObject* object) {
  return object && object->GetType().IsA(nxSector::Type()) ? static_cast<nxSector*>(object)
                                                           : nullptr;
}
void PrepareSector(nxSector*) {}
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
nxStatLight* FindSectorLight(nxSector*, float, float, float, float) { return nullptr; }
int GetSectorLightCount(nxSector*) { return 0; }
nxLight* GetSectorLight(nxSector*, int) { return nullptr; }

}  // namespace nxWorldLinks
