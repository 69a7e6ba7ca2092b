/*
 * Answers 2D questions about sides and crossings with cross products. The three intersection
 * functions share one solver for the line parameters and differ only in which parameters they then
 * hold to the 0..1 range.
 */
#include "geom/math2d.h"

#include <cmath>

int PointInPolygon2D(const nxVec2& point, const nxVec2* vertices, const int count,
                     const nxBox2D& box) {
  if (point.x < box.minx || point.x > box.maxx || point.y < box.miny || point.y > box.maxy)
    return -1;
  if (count <= 0) return 1;
  // Starting from the last vertex makes the closing edge the first one tested.
  const nxVec2* s = &vertices[count - 1];
  for (int i = 0; i < count; i++) {
    const nxVec2* e = &vertices[i];
    const float a = (e->x - s->x) * (s->y - point.y);
    const float b = (e->y - s->y) * (s->x - point.x);
    if (a < b) return -1;
    if (a == b) return 0;
    s = e;
  }
  return 1;
}

// Shared core of the three intersections: false when (nearly) parallel.
static bool Parameters(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                       nxVec2& d1, float& t, float& s) {
  // Solves p1 + t*d1 = q1 + s*d2, with den as the cross product of the directions. For
  // (0,0)->(4,0) against (1,-1)->(1,1), den is 8, t is 0.25 and s is 0.5.
  d1 = p2 - p1;
  const nxVec2 d2 = q2 - q1;
  const float den = d1.x * d2.y - d1.y * d2.x;
  if (fabsf(den) < 0.001f) return false;
  const nxVec2 a = p1 - q1;
  t = (a.y * d2.x - a.x * d2.y) / den;
  s = (a.y * d1.x - a.x * d1.y) / den;
  return true;
}

// The small margin lets segments that meet exactly at an end still count when rounding pushes a
// parameter just past 0 or 1.
static bool OutOfRange(const float v) { return v < -1e-6f || v > 1.000001f; }

bool IntersectSegments2D(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                         nxVec2& point, float& t) {
  nxVec2 d1;
  float s;
  if (!Parameters(p1, p2, q1, q2, d1, t, s)) return false;
  if (OutOfRange(t) || OutOfRange(s)) return false;
  point = p1 + t * d1;
  return true;
}

bool IntersectLines2D(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                      nxVec2& point) {
  nxVec2 d1;
  float t, s;
  if (!Parameters(p1, p2, q1, q2, d1, t, s)) return false;
  point = p1 + t * d1;
  return true;
}

bool IntersectSegmentLine2D(const nxVec2& p1, const nxVec2& p2, const nxVec2& q1, const nxVec2& q2,
                            nxVec2& point, float& t) {
  nxVec2 d1;
  float s;
  if (!Parameters(p1, p2, q1, q2, d1, t, s)) return false;
  // Only t is limited; s may take any value because the second line has no ends.
  if (OutOfRange(t)) return false;
  point = p1 + t * d1;
  return true;
}

bool DoubleAreaPositive2D(const float x1, const float y1, const float x2, const float y2,
                          const float x3, const float y3) {
  // Slivers that DoubleArea2D snaps to 0 are neither positive here nor negative in the counterpart
  // below.
  return DoubleArea2D(x1, y1, x2, y2, x3, y3) > 0;
}

bool DoubleAreaNegative2D(const float x1, const float y1, const float x2, const float y2,
                          const float x3, const float y3) {
  return DoubleArea2D(x1, y1, x2, y2, x3, y3) < 0;
}

// A left turn with y up gives -1: (0,0), (1,0), (1,1) has c = 1 and d = 0. DoubleArea2D is
// positive for the same turn, so the signs are opposite.
int WhichSide2D(const nxVec2& p0, const nxVec2& p1, const nxVec2& p2) {
  const float c = (p1.x - p0.x) * (p2.y - p1.y);
  const float d = (p2.x - p1.x) * (p1.y - p0.y);
  if (c > d) return -1;
  if (c < d) return 1;
  return 0;
}
