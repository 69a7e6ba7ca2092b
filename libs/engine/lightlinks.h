// The lights' calls into the classes around them: polygons, sectors, things and portals. Each
// answers "nothing there" until its class is part of the engine; then it forwards the call.
#ifndef NX_ENGINE_LIGHTLINKS_H
#define NX_ENGINE_LIGHTLINKS_H

class nxLightPatch;
class nxPolygon3D;
class nxSector;
class nxThing;
struct nxShineContext;

namespace nxLightLinks {

// The polygon's lightmaps recompute their dynamic part before they are next used.
void MakePolygonDirty(nxPolygon3D* polygon);
// Takes the patch out of the polygon's list (the polygon becomes dirty).
void RemovePolygonPatch(nxPolygon3D* polygon, nxLightPatch* patch);
// One step of a light's walk: the sector's frustum check, and a thing's own lighting.
void CheckSectorFrustum(nxSector* sector, nxShineContext& context);
void ShineThing(nxThing* thing, nxShineContext& context);

}  // namespace nxLightLinks

#endif
