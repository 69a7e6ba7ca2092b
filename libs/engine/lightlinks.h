// The lights' calls into the classes around them that are not part of the engine yet: sectors,
// things and portals. Each answers "nothing there" until its class exists; then it forwards the
// call.
#ifndef NX_ENGINE_LIGHTLINKS_H
#define NX_ENGINE_LIGHTLINKS_H

class nxObject;
class nxPolygon3D;
class nxPortal;
class nxSector;
class nxThing;
struct nxShineContext;

namespace nxLightLinks {

// One step of a light's walk: the sector's frustum check (nxSector::CheckFrustum), a thing's
// own lighting (nxThing::Shine), and the portal's (nxPortal::CheckFrustum).
void CheckSectorFrustum(nxSector* sector, nxShineContext& context);
void ShineThing(nxThing* thing, nxShineContext& context);
void CheckPortalFrustum(nxPortal* portal, nxShineContext& context);
// Pseudo-radiosity: the light re-enters the polygon's own sector through a temporary mirror
// portal in the polygon's plane, its colour replaced by (r, g, b).
void ReflectLight(nxPolygon3D* polygon, nxShineContext& context, float r, float g, float b);
// A portal polygon draws with its portal's filter texture.
void UsePortalFilter(nxPolygon3D* polygon);
// True when the object's class is exactly nxThing; sector then gets the thing's sector.
bool IsThing(nxObject* object, nxObject** sector);
// The sector's ambient colour (the world's ambient globals without a sector).
void GetSectorAmbient(nxSector* sector, int& r, int& g, int& b);

}  // namespace nxLightLinks

#endif
