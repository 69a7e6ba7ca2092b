// Portals as the reader makes them: first pointing at placeholder sectors that carry only the
// target's name, resolved by name; a room's portal as soon as the sector it names is read, any
// other once the whole WORLD statement is read.
#ifndef NX_LOADER_PORTALSTMT_H
#define NX_LOADER_PORTALSTMT_H

#include "geom/matrix3.h"
#include "geom/vector3.h"

class nxLoadContext;
class nxPolygon3D;
class nxSector;
class nxWorld;

// A WARP body as read: applied to the portal at the end of its statement.
struct nxWarpSpec {
  bool warp = false;
  bool mirror = false;
  bool isStatic = false;
  nxMat3 matrix;
  nxVec3 before;
  nxVec3 after;
};

// A new portal of the polygon towards a placeholder sector of that name; portal counter + 1.
// Given the world the polygon's sector is read into, a sector of that name the world already
// holds becomes the target at once.
void LoaderSetPortal(nxLoadContext& load, nxPolygon3D* polygon, const char* targetName,
                     nxWorld* world = nullptr);
// A sector just added to the world: the portals that were given the world and wait for a sector
// of its name point at it now, and their placeholders go.
void LoaderSectorRead(nxLoadContext& load, nxSector* sector);
// The WARP keyword of a POLYGON or a room's PORTAL body: MATRIX, V, W, kMirror, STATIC. The
// room form clears the static flag first.
void ParseWarpBody(nxLoadContext& load, char* data, nxWarpSpec& warp, bool roomForm);
// Mirror: the reflection about the polygon's plane; else the matrix and vectors. The static
// flag is copied either way. Nothing without a portal.
void LoaderApplyWarp(nxPolygon3D* polygon, const nxWarpSpec& warp);
void LoaderSetPortalAlpha(nxPolygon3D* polygon, int alpha);
void LoaderSetPortalClip(nxPolygon3D* polygon);
// Points every portal of the world's sectors still at a placeholder at the sector it names,
// from the last sector to the first; deletes the placeholders.
void LoaderResolvePortals(nxLoadContext& load, nxWorld* world);
// At the end of a load: the placeholders still waiting in it are forgotten (they stay their
// polygons' targets).
void LoaderEndWaiting(nxLoadContext& load);

#endif
