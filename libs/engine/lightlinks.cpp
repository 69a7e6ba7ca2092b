// Sectors, things and portals are not part of the engine yet: no light walk reaches one.
#include "engine/lightlinks.h"

#include "engine/globals.h"

namespace nxLightLinks {

void CheckSectorFrustum(nxSector*, nxShineContext&) {}
void ShineThing(nxThing*, nxShineContext&) {}
void CheckPortalFrustum(nxPortal*, nxShineContext&) {}
void ReflectLight(nxPolygon3D*, nxShineContext&, float, float, float) {}
void UsePortalFilter(nxPolygon3D*) {}

bool IsThing(nxObject*, nxObject** sector) {
  *sector = nullptr;
  return false;
}

void GetSectorAmbient(nxSector*, int& r, int& g, int& b) {
  r = AmbientRed;
  g = AmbientGreen;
  b = AmbientBlue;
}

}  // namespace nxLightLinks
