// Triangle against triangle: the interval-overlap test on the line where the two planes meet,
// with a 2D test for triangles in one plane.
#ifndef NX_DEMOKIT_TRITRI_H
#define NX_DEMOKIT_TRITRI_H

// Distance (in model units) within which a corner counts as lying on the other triangle's plane.
constexpr float kTriTriPlaneTolerance = 0.001f;

// 1 when triangle v0 v1 v2 and triangle u0 u1 u2 touch or cross, else 0. Touching edges, a corner
// on a face and coplanar overlap all count. A triangle whose corners are collinear or coincide
// is tested as the segment (or point) it is.
int TriTriIntersect(const float v0[3], const float v1[3], const float v2[3], const float u0[3],
                    const float u1[3], const float u2[3]);

// Both triangles in the plane of the given normal: 1 when an edge of one meets an edge of the other, or
// the first corner of one lies strictly inside the other.
int CoplanarTriTri(const float normal[3], const float v0[3], const float v1[3], const float v2[3],
                   const float u0[3], const float u1[3], const float u2[3]);

#endif
