// Polygons, sectors and things are not part of the engine yet: no light reaches any.
#include "engine/lightlinks.h"

namespace nxLightLinks {

void MakePolygonDirty(nxPolygon3D*) {}
void RemovePolygonPatch(nxPolygon3D*, nxLightPatch*) {}
void CheckSectorFrustum(nxSector*, nxShineContext&) {}
void ShineThing(nxThing*, nxShineContext&) {}

}  // namespace nxLightLinks
