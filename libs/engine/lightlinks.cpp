// Things are not part of the engine yet: sectors have none.
#include "engine/lightlinks.h"

namespace nxLightLinks {

void InitThingLightmaps(nxSector*, bool) {}
void CacheThingLightmaps(nxSector*) {}
void CreateThingLightmapMipmaps(nxSector*, nxDriver3D*) {}
void AddThingShadows(nxSector*, nxShineContext&) {}
void ShineThings(nxSector*, nxShineContext&) {}
void ShineThing(nxThing*, nxShineContext&) {}

bool IsThing(nxObject*, nxObject** sector) {
  *sector = nullptr;
  return false;
}

}  // namespace nxLightLinks
