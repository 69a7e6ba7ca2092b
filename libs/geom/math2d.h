#ifndef NX_GEOM_MATH2D_H
#define NX_GEOM_MATH2D_H

#include <cmath>

#include "geom/box2d.h"
#include "geom/vector2.h"

// Point against a convex polygon whose vertices run clockwise with y up, after a test
// against its bounding box: -1 outside, 0 on the line of the first edge it lies on, 1 inside.
int PointInPolygon2D(const nxVec2& point, const nxVec2* vertices, int count, const nxBox2D& box);

// Segment p1->p2 against segment q1->q2. t (the parameter on p1->p2) is written whenever
// the two are not parallel; the point only when they meet.
bool IntersectSegments2D(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                         nxVec2& point, float& t);
// Infinite lines through p1, p2 and q1, q2.
bool IntersectLines2D(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                      nxVec2& point);
// Segment p1->p2 against the infinite line through q1, q2.
bool IntersectSegmentLine2D(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                            nxVec2& point, float& t);

// Twice the signed area of the triangle, snapped to 0 below 1e-6. Inline: meshes ask it of
// every triangle they draw.
inline float DoubleArea2D(const float x1, const float y1, const float x2, const float y2,
                          const float x3, const float y3) {
  const float a = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
  return std::fabs(a) < 1e-6f ? 0.0f : a;
}
bool DoubleAreaPositive2D(float x1, float y1, float x2, float y2, float x3, float y3);
bool DoubleAreaNegative2D(float x1, float y1, float x2, float y2, float x3, float y3);

// -1, 0 or 1 by the exact comparison of the two cross terms of the turn p0 -> p1 -> p2.
int WhichSide2D(const nxVec2& p0, const nxVec2& p1, const nxVec2& p2);

#endif
