// Triangle against triangle: the interval-overlap test on the line where the two planes meet,
// with a 2D test for triangles in one plane.
#ifndef NX_DEMOKIT_TRITRI_H
#define NX_DEMOKIT_TRITRI_H

// Distance (in model units) within which a corner counts as lying on the other triangle's plane.
constexpr float kTriTriPlaneTolerance = 0.001f;

// 1 when triangle V0 V1 V2 and triangle U0 U1 U2 touch or cross, else 0. Touching edges, a corner
// on a face and coplanar overlap all count. A triangle whose corners are collinear or coincide
// is tested as the segment (or point) it is.
int TriTriIntersect(const float V0[3], const float V1[3], const float V2[3], const float U0[3],
                    const float U1[3], const float U2[3]);

// Both triangles in the plane of normal N: 1 when an edge of one meets an edge of the other, or
// the first corner of one lies strictly inside the other.
int CoplanarTriTri(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                   const float U0[3], const float U1[3], const float U2[3]);

#endif
