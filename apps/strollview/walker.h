// The walker's collision search: the sectors near it, the test of a walker box against a sector
// and its things, and where two touching triangles meet.
#ifndef NX_APPS_STROLLVIEW_WALKER_H
#define NX_APPS_STROLLVIEW_WALKER_H

#include "geom/vector3.h"

class nxMeshCollider;
class nxSector;
struct nxCollisionPlacement;
struct nxCollisionTriangle;
struct nxCollisionTrianglePair;

// Room for the candidate sectors of one search.
const int WALKER_MAX_CANDIDATES = 20;

// The sector and those of its direct portal neighbours whose portal planes lie within the reach
// of the position; list needs WALKER_MAX_CANDIDATES entries. Returns the count.
int WalkerCandidates(const nxVec3& position, const nxVec3& reach, nxSector* sector,
                     nxSector** list);
// Collides the placed walker box with the sector and its things and appends the triangle pairs
// to the walker's hit list; the number of pairs (1 at the first hit with first contact on).
int WalkerObjectTest(nxMeshCollider* walker, nxSector* sector, const nxCollisionPlacement& place);
// Four times the half sizes of the root box of the shape's model: how far a search reaches.
nxVec3 WalkerReach(const nxMeshCollider* shape);
// Collides the placed shape with every candidate, the last first, into a fresh hit list; the
// sum of the pair counts.
int WalkerCollide(nxMeshCollider* shape, nxSector** candidates, int count,
                  const nxCollisionPlacement& place);
// The hit list of the last test.
int WalkerHitCount();
const nxCollisionTrianglePair& WalkerHit(int i);
// The normal of a world triangle, pointing away from the side the world is seen from.
nxVec3 WalkerWorldNormal(const nxCollisionTriangle* triangle);
// The segment where two triangles known to touch meet; false when no segment is found.
bool WalkerTriangleSegment(const nxVec3 a[3], const nxVec3 b[3], nxVec3 segment[2]);

#endif
