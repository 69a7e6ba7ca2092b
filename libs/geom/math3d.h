#ifndef NX_GEOM_MATH3D_H
#define NX_GEOM_MATH3D_H

#include "geom/plane3.h"
#include "geom/vector3.h"

// percent == -1 exactly: out = a + distance along the direction a->b (nothing written when
// a == b); otherwise out = a + percent/100 of the way to b.
void PointBetween(const nxVec3& a, const nxVec3& b, nxVec3& out, float percent, float distance);

// Equal within 0.001 as given, or after both are scaled to unit normals.
bool PlanesEqual(const nxPlane3& p1, const nxPlane3& p2);

// Squared distance from p to the infinite line through a and b (a != b).
float SqDistPointLine(const nxVec3& p, const nxVec3& a, const nxVec3& b);

// Squared distance from p to a convex planar polygon. planeSqDist is the squared distance of
// p to the polygon's plane when the caller knows it, else negative.
float SqDistPointPolygon(const nxVec3& p, const nxVec3* vertices, int count, const nxPlane3& plane,
                         float planeSqDist);

// Line through u and v against the plane through pointOnPlane with the given normal; out = v
// when the line is parallel.
void IntersectLinePlane(const nxVec3& u, const nxVec3& v, const nxVec3& normal,
                        const nxVec3& pointOnPlane, nxVec3& out);

// Segment u->v against a plane: false when parallel (t untouched) or when the crossing lies
// outside the segment (t written, point not).
bool IntersectSegmentPlane(const nxVec3& u, const nxVec3& v, float a, float b, float c, float d,
                           nxVec3& point, float& t);
bool IntersectSegmentPlane(const nxVec3& u, const nxVec3& v, const nxPlane3& plane, nxVec3& point,
                           float& t);

// Segment u->v against fixed planes; each returns t of the point u + t*(v - u) and writes
// the point. The segment must not be parallel to the plane.
float IntersectSegmentPlaneZ(float k, const nxVec3& u, const nxVec3& v, nxVec3& out);  // z = k
float IntersectSegmentPlaneZ0(const nxVec3& u, const nxVec3& v, nxVec3& out);          // z = 0
float IntersectSegmentPlaneXZ(float k, const nxVec3& u, const nxVec3& v,
                              nxVec3& out);  // z + k*x = 0
float IntersectSegmentPlaneYZ(float k, const nxVec3& u, const nxVec3& v,
                              nxVec3& out);  // z + k*y = 0

// True when d lies on the positive side of ((c - a) x (b - a)).
bool PointAbovePlane3D(const nxVec3& a, const nxVec3& b, const nxVec3& c, const nxVec3& d);

#endif
