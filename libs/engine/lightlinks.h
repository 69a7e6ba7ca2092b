// The lights' calls into polygons. Polygons are not part of the engine yet; until they are,
// these answer "nothing there".
#ifndef NX_ENGINE_LIGHTLINKS_H
#define NX_ENGINE_LIGHTLINKS_H

class nxPolygon3D;

namespace nxLightLinks {

// The polygon's lightmaps recompute their dynamic part before they are next used.
void MakePolygonDirty(nxPolygon3D* polygon);

}  // namespace nxLightLinks

#endif
