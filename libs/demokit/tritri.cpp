#include "demokit/tritri.h"

#include <cmath>
#include <utility>

namespace {

void Sub(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The two coordinates kept when a plane of normal n is projected on a coordinate plane: the
// axis of n's largest component is dropped.
void KeptAxes(const float n[3], int& i0, int& i1) {
  const float a0 = std::fabs(n[0]), a1 = std::fabs(n[1]), a2 = std::fabs(n[2]);
  if (a0 > a1) {
    if (a0 > a2) {
      i0 = 1;
      i1 = 2;
    } else {
      i0 = 0;
      i1 = 1;
    }
  } else if (a2 > a1) {
    i0 = 0;
    i1 = 1;
  } else {
    i0 = 0;
    i1 = 2;
  }
}

// Edge v0v1 (as ax, ay) against edge u0u1 in 2D; the bounds are inclusive.
bool EdgeEdge(const float ax, const float ay, const float v0[3], const float u0[3],
              const float u1[3], const int i0, const int i1) {
  const float bx = u0[i0] - u1[i0], by = u0[i1] - u1[i1];
  const float cx = v0[i0] - u0[i0], cy = v0[i1] - u0[i1];
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
    const float e = ax * cy - ay * cx;
    if (f > 0) return e >= 0 && e <= f;
    return e <= 0 && e >= f;
  }
  return false;
}

bool EdgeAgainstEdges(const float v0[3], const float v1[3], const float u0[3], const float u1[3],
                      const float u2[3], const int i0, const int i1) {
  const float ax = v1[i0] - v0[i0], ay = v1[i1] - v0[i1];
  return EdgeEdge(ax, ay, v0, u0, u1, i0, i1) || EdgeEdge(ax, ay, v0, u1, u2, i0, i1) ||
         EdgeEdge(ax, ay, v0, u2, u0, i0, i1);
}

// Edge function of p against the directed edge a b in 2D.
float Side(const float a[3], const float b[3], const float p[3], const int i0, const int i1) {
  return (b[i0] - a[i0]) * (p[i1] - a[i1]) - (b[i1] - a[i1]) * (p[i0] - a[i0]);
}

// p strictly inside u0 u1 u2 in 2D.
bool StrictlyInside(const float p[3], const float u0[3], const float u1[3], const float u2[3],
                    const int i0, const int i1) {
  const float d0 = Side(u0, u1, p, i0, i1), d1 = Side(u1, u2, p, i0, i1),
              d2 = Side(u2, u0, p, i0, i1);
  return d0 * d1 > 0 && d0 * d2 > 0;
}

// p inside u0 u1 u2 or on its outline in 2D.
bool InsideOrOn(const float p[3], const float u0[3], const float u1[3], const float u2[3],
                const int i0, const int i1) {
  const float d0 = Side(u0, u1, p, i0, i1), d1 = Side(u1, u2, p, i0, i1),
              d2 = Side(u2, u0, p, i0, i1);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// Segment a b (possibly a point) meets segment c d (a proper segment) in 2D, ends included.
bool SegmentsMeet2D(const float a[3], const float b[3], const float c[3], const float d[3],
                    const int i0, const int i1) {
  const float o1 = Side(a, b, c, i0, i1), o2 = Side(a, b, d, i0, i1);
  const float o3 = Side(c, d, a, i0, i1), o4 = Side(c, d, b, i0, i1);
  if (o3 == 0 && o4 == 0) {
    // On one line: the ranges must overlap on both coordinates.
    for (const int i : {i0, i1})
      if (std::fmax(a[i], b[i]) < std::fmin(c[i], d[i]) ||
          std::fmax(c[i], d[i]) < std::fmin(a[i], b[i]))
        return false;
    return true;
  }
  return o1 * o2 <= 0 && o3 * o4 <= 0;
}

// A triangle whose corners are collinear or coincide, within rounding: its normal is tiny
// against its longest edge. Delivers the normal and the longest edge's ends.
bool Degenerate(const float* const tri[3], float normal[3], const float*& a, const float*& b) {
  float e1[3], e2[3], e3[3];
  Sub(tri[1], tri[0], e1);
  Sub(tri[2], tri[0], e2);
  Sub(tri[2], tri[1], e3);
  Cross(e1, e2, normal);
  const float l1 = Dot(e1, e1), l2 = Dot(e2, e2), l3 = Dot(e3, e3);
  float longest = l1;
  a = tri[0];
  b = tri[1];
  if (l2 > longest) {
    longest = l2;
    b = tri[2];
  }
  if (l3 > longest) {
    longest = l3;
    a = tri[1];
    b = tri[2];
  }
  const float n = std::sqrt(Dot(normal, normal));
  return !(n > 1e-5f * longest);
}

// Segment a b (or the point a = b) against the non-degenerate triangle tri with normal n.
bool SegmentTriangle(const float a[3], const float b[3], const float* const tri[3],
                     const float n[3]) {
  const float length = std::sqrt(Dot(n, n));
  float pa[3], pb[3];
  Sub(a, tri[0], pa);
  Sub(b, tri[0], pb);
  float da = Dot(n, pa) / length, db = Dot(n, pb) / length;
  if (std::fabs(da) < kTriTriPlaneTolerance) da = 0;
  if (std::fabs(db) < kTriTriPlaneTolerance) db = 0;
  if (da * db > 0) return false;
  int i0, i1;
  KeptAxes(n, i0, i1);
  if (da == 0 && db == 0) {
    if (InsideOrOn(a, tri[0], tri[1], tri[2], i0, i1) ||
        InsideOrOn(b, tri[0], tri[1], tri[2], i0, i1))
      return true;
    return SegmentsMeet2D(a, b, tri[0], tri[1], i0, i1) ||
           SegmentsMeet2D(a, b, tri[1], tri[2], i0, i1) ||
           SegmentsMeet2D(a, b, tri[2], tri[0], i0, i1);
  }
  float x[3];
  const float s = da == 0 ? 0.0f : db == 0 ? 1.0f : da / (da - db);
  for (int i = 0; i < 3; i++) x[i] = a[i] + (b[i] - a[i]) * s;
  return InsideOrOn(x, tri[0], tri[1], tri[2], i0, i1);
}

float Clamp01(const float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; }

// Squared distance between segments p1 q1 and p2 q2, either of which may be a point.
float SegmentDistanceSquared(const float p1[3], const float q1[3], const float p2[3],
                             const float q2[3]) {
  float d1[3], d2[3], r[3];
  Sub(q1, p1, d1);
  Sub(q2, p2, d2);
  Sub(p1, p2, r);
  const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  const float tiny = 1e-30f;
  float s = 0, t = 0;
  if (a <= tiny && e <= tiny) {
    // Two points.
  } else if (a <= tiny) {
    t = Clamp01(f / e);
  } else {
    const float c = Dot(d1, r);
    if (e <= tiny) {
      s = Clamp01(-c / a);
    } else {
      const float bb = Dot(d1, d2);
      const float denominator = a * e - bb * bb;
      s = denominator > 0 ? Clamp01((bb * f - c * e) / denominator) : 0.0f;
      t = (bb * s + f) / e;
      if (t < 0) {
        t = 0;
        s = Clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = Clamp01((bb - c) / a);
      }
    }
  }
  float gap[3];
  for (int i = 0; i < 3; i++) gap[i] = (p1[i] + d1[i] * s) - (p2[i] + d2[i] * t);
  return Dot(gap, gap);
}

// Ends of the range in which a triangle (corners projected to p0 p1 p2, signed distances d0 d1
// d2 from the other plane) crosses the other plane. False when all three distances are 0.
bool CrossingRange(const float p0, const float p1, const float p2, const float d0, const float d1,
                   const float d2, float& lo, float& hi) {
  // The corner alone on its side is the apex of the two crossing edges.
  auto crossing = [&lo, &hi](const float apex, const float b, const float c, const float dApex,
                             const float db, const float dc) {
    lo = apex + (b - apex) * dApex / (dApex - db);
    hi = apex + (c - apex) * dApex / (dApex - dc);
  };
  if (d0 * d1 > 0) {
    crossing(p2, p0, p1, d2, d0, d1);
  } else if (d0 * d2 > 0) {
    crossing(p1, p0, p2, d1, d0, d2);
  } else if (d1 * d2 > 0 || d0 != 0) {
    crossing(p0, p1, p2, d0, d1, d2);
  } else if (d1 != 0) {
    crossing(p1, p0, p2, d1, d0, d2);
  } else if (d2 != 0) {
    crossing(p2, p0, p1, d2, d0, d1);
  } else {
    return false;
  }
  if (lo > hi) std::swap(lo, hi);
  return true;
}

// Signed distances (in model units) of three corners from the plane through origin with normal
// n; those within the tolerance count as 0.
void PlaneDistances(const float n[3], const float origin[3], const float* const corners[3],
                    float d[3]) {
  const float length = std::sqrt(Dot(n, n));
  for (int i = 0; i < 3; i++) {
    float offset[3];
    Sub(corners[i], origin, offset);
    d[i] = Dot(n, offset) / length;
    if (std::fabs(d[i]) < kTriTriPlaneTolerance) d[i] = 0;
  }
}

}  // namespace

int CoplanarTriTri(const float normal[3], const float v0[3], const float v1[3], const float v2[3],
                   const float u0[3], const float u1[3], const float u2[3]) {
  int i0, i1;
  KeptAxes(normal, i0, i1);
  if (EdgeAgainstEdges(v0, v1, u0, u1, u2, i0, i1) ||
      EdgeAgainstEdges(v1, v2, u0, u1, u2, i0, i1) || EdgeAgainstEdges(v2, v0, u0, u1, u2, i0, i1))
    return 1;
  // No edges meet: one triangle holds the other whole, or they are apart.
  if (StrictlyInside(v0, u0, u1, u2, i0, i1) || StrictlyInside(u0, v0, v1, v2, i0, i1)) return 1;
  return 0;
}

int TriTriIntersect(const float v0[3], const float v1[3], const float v2[3], const float u0[3],
                    const float u1[3], const float u2[3]) {
  const float* const v[3] = {v0, v1, v2};
  const float* const u[3] = {u0, u1, u2};
  float n1[3], n2[3];
  const float *va, *vb, *ua, *ub;
  const bool flatV = Degenerate(v, n1, va, vb);
  const bool flatU = Degenerate(u, n2, ua, ub);
  // Without a plane, the interval test has nothing to measure against.
  if (flatV && flatU)
    return SegmentDistanceSquared(va, vb, ua, ub) <= kTriTriPlaneTolerance * kTriTriPlaneTolerance
               ? 1
               : 0;
  if (flatV) return SegmentTriangle(va, vb, u, n2) ? 1 : 0;
  if (flatU) return SegmentTriangle(ua, ub, v, n1) ? 1 : 0;

  float dv[3], du[3];
  PlaneDistances(n2, u0, v, dv);
  if (dv[0] * dv[1] > 0 && dv[0] * dv[2] > 0) return 0;
  PlaneDistances(n1, v0, u, du);
  if (du[0] * du[1] > 0 && du[0] * du[2] > 0) return 0;

  float dir[3];
  Cross(n1, n2, dir);
  int axis = 0;
  float largest = std::fabs(dir[0]);
  if (std::fabs(dir[1]) > largest) {
    largest = std::fabs(dir[1]);
    axis = 1;
  }
  if (std::fabs(dir[2]) > largest) axis = 2;

  float vlo, vhi, ulo, uhi;
  if (!CrossingRange(v0[axis], v1[axis], v2[axis], dv[0], dv[1], dv[2], vlo, vhi) ||
      !CrossingRange(u0[axis], u1[axis], u2[axis], du[0], du[1], du[2], ulo, uhi))
    return CoplanarTriTri(n1, v0, v1, v2, u0, u1, u2);
  return vhi < ulo || uhi < vlo ? 0 : 1;
}
