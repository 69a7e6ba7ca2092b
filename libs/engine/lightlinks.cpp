#include "engine/lightlinks.h"

namespace nxLightLinks {

void MakePolygonDirty(nxPolygon3D*) {}

}  // namespace nxLightLinks
