/*
 * Measures distances to lines and polygons, compares planes and finds where lines cross planes.
 * The crossing functions solve for a parameter t along u->v and build the point from it; they
 * differ in whether they reject parallel lines, limit t to the segment or leave both to the
 * caller. Nothing is kept between calls.
 */
#include "geom/math3d.h"

#include <cmath>

void nxPlane3::Normalize() {
  const float n = sqrtf(a * a + b * b + c * c);
  // A zero normal has no direction to scale, so the plane is left as it is.
  if (n == 0) return;
  a /= n;
  b /= n;
  c /= n;
  // d is scaled with the normal so that the same points still satisfy the plane equation.
  d /= n;
}

void PointBetween(const nxVec3& a, const nxVec3& b, nxVec3& out, const float percent,
                  const float distance) {
  const nxVec3 d = b - a;
  if (percent == -1.0f) {
    const float n = d.Norm();
    if (n == 0) return;
    out = a + (distance / n) * d;
  } else out = a + (percent / 100.0f) * d;
}

static bool Close4(const nxPlane3& p, const nxPlane3& q) {
  return fabsf(p.a - q.a) < 0.001f && fabsf(p.b - q.b) < 0.001f && fabsf(p.c - q.c) < 0.001f &&
         fabsf(p.d - q.d) < 0.001f;
}

bool PlanesEqual(const nxPlane3& p1, const nxPlane3& p2) {
  if (Close4(p1, p2)) return true;
  // Works on copies, leaving the arguments alone. Scaling matches 0,0,2,4 with 0,0,1,2, but it
  // keeps the sign, so planes facing opposite ways stay different.
  nxPlane3 n1 = p1, n2 = p2;
  n1.Normalize();
  n2.Normalize();
  return Close4(n1, n2);
}

// |w - (w.e / e.e) e|^2: the squared distance of w from the line along e.
static float EdgeSqDist(const nxVec3& w, const nxVec3& e) {
  // e must not have zero length, since e * e is the divisor.
  const nxVec3 r = w - ((w * e) / (e * e)) * e;
  return r * r;
}

float SqDistPointLine(const nxVec3& p, const nxVec3& a, const nxVec3& b) {
  return EdgeSqDist(a - p, b - a);
}

float SqDistPointPolygon(const nxVec3& p, const nxVec3* v, const int count, const nxPlane3& plane,
                         const float planeSqDist) {
  const nxVec3 normal = plane.Normal();
  bool before = true, wrap = true;
  for (int i = 0; i < count - 1; i++) {
    const nxVec3 w = v[i] - p;
    if (i == 0) {
      // When this product and the next are both positive, p lies behind v[0] along both of its
      // edges, which makes that vertex the nearest point of a convex polygon.
      if (w * (v[count - 1] - v[0]) > 0) {
        if (w * (v[1] - v[0]) > 0) return w * w;
        before = false;
      } else wrap = false;
    } else {
      const nxVec3 ep = v[i - 1] - v[i];
      if (w * ep > 0) {
        if (w * (v[i + 1] - v[i]) > 0) return w * w;
        before = false;
      } else {
        // The cross product lies in the polygon's plane, at right angles to the edge. The result
        // is positive for a point outside the edge when the vertices run clockwise as seen from
        // the side the normal points to.
        if (!before && w * (normal % ep) > 0) return EdgeSqDist(w, ep);
        before = (w * (v[i + 1] - v[i]) > 0);
      }
    }
  }

  bool last = true;
  if (count < 2) {
    // A single point (or none) has no edges; its distance is that of the vertex.
    if (count == 1) {
      const nxVec3 w = v[0] - p;
      return w * w;
    }
    return 0;
  }
  const nxVec3 w = v[count - 1] - p;
  if (!before) {
    const nxVec3 ep = v[count - 2] - v[count - 1];
    last = (w * ep <= 0);
    if (last && w * (normal % ep) > 0) return EdgeSqDist(w, ep);
  }
  if (!wrap) {
    const nxVec3 e = v[0] - v[count - 1];
    wrap = (w * e <= 0);
    // The sign test is reversed because e runs forward along the closing edge, while ep runs
    // backward along its edge.
    if (wrap && w * (normal % e) < 0) return EdgeSqDist(w, e);
  }
  if (last || wrap) {
    // Zero counts as a known distance; only a negative value makes the plane be evaluated.
    if (planeSqDist >= 0) return planeSqDist;
    const float d = plane.Classify(p);
    return d * d;
  }
  return w * w;
}

void IntersectLinePlane(const nxVec3& u, const nxVec3& v, const nxVec3& normal,
                        const nxVec3& pointOnPlane, nxVec3& out) {
  const float den = normal * (v - u);
  if (den == 0) {
    out = v;
    return;
  }
  const float num = normal * (u - pointOnPlane);
  // Using u - v absorbs the minus sign of t = -num / den. With u at z = 3, v at z = 1 and the
  // plane z = 0, num / den is -1.5 and the point lands at z = 0, beyond v.
  out = u + (u - v) * (num / den);
}

bool IntersectSegmentPlane(const nxVec3& u, const nxVec3& v, const float a, const float b,
                           const float c, const float d, nxVec3& point, float& t) {
  const nxVec3 dir = v - u;
  const float den = a * dir.x + b * dir.y + c * dir.z;
  if (fabsf(den) < 1e-6f) return false;
  // The plane's value at u divided by its change along the segment: from z = 1 to z = -3 against z
  // = 0, den is -4 and t is 0.25.
  t = -(a * u.x + b * u.y + c * u.z + d) / den;
  if (t < -1e-6f || t > 1.000001f) return false;
  point = u + t * dir;
  return true;
}

bool IntersectSegmentPlane(const nxVec3& u, const nxVec3& v, const nxPlane3& plane, nxVec3& point,
                           float& t) {
  return IntersectSegmentPlane(u, v, plane.a, plane.b, plane.c, plane.d, point, t);
}

float IntersectSegmentPlaneZ(const float k, const nxVec3& u, const nxVec3& v, nxVec3& out) {
  const float t = (k - u.z) / (v.z - u.z);
  out = u + t * (v - u);
  // Set outright so that rounding in the interpolation cannot leave the point slightly off the
  // plane.
  out.z = k;
  return t;
}

float IntersectSegmentPlaneZ0(const nxVec3& u, const nxVec3& v, nxVec3& out) {
  const float t = u.z / (u.z - v.z);
  out = u + t * (v - u);
  out.z = 0;
  return t;
}

float IntersectSegmentPlaneXZ(const float k, const nxVec3& u, const nxVec3& v, nxVec3& out) {
  // Solves z + k*x = 0 along the segment. For k = 1, u = (1,0,1) and v = (-1,0,-3), this is 2 / 6,
  // a third of the way.
  const float t = (k * u.x + u.z) / (u.z - v.z + k * (u.x - v.x));
  out = u + t * (v - u);
  return t;
}

float IntersectSegmentPlaneYZ(const float k, const nxVec3& u, const nxVec3& v, nxVec3& out) {
  const float t = (k * u.y + u.z) / (u.z - v.z + k * (u.y - v.y));
  out = u + t * (v - u);
  return t;
}

bool PointAbovePlane3D(const nxVec3& a, const nxVec3& b, const nxVec3& c, const nxVec3& d) {
  // The product takes c before b, so the positive side is the one from which a, b, c run
  // clockwise. A point in the plane gives 0 and returns false.
  return (d - a) * ((c - a) % (b - a)) > 0;
}
