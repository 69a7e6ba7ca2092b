// The world's calls into sectors. Sectors are not part of the engine yet: the world has none.
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxSector* NewSector(int, int, int) { return nullptr; }
nxObject* SectorObject(nxSector*) { return nullptr; }
nxSector* ObjectSector(nxObject*) { return nullptr; }
void PrepareSector(nxSector*) {}
void InitSectorLightmaps(nxSector*, bool) {}
void ShineSectorLights(nxSector*, nxProgressPulse*) {}
void CacheSectorLightmaps(nxSector*) {}
void CreateSectorLightmapMipmaps(nxSector*, nxDriver3D*) {}
nxThing* FindSectorThing(nxSector*, const char*) { return nullptr; }
nxStatLight* FindSectorLight(nxSector*, float, float, float, float) { return nullptr; }
int GetSectorLightCount(nxSector*) { return 0; }
nxLight* GetSectorLight(nxSector*, int) { return nullptr; }

}  // namespace nxWorldLinks
