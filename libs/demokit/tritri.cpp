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

// Edge V0V1 (as ax, ay) against edge U0U1 in 2D; the bounds are inclusive.
bool EdgeEdge(const float ax, const float ay, const float V0[3], const float U0[3],
              const float U1[3], const int i0, const int i1) {
  const float bx = U0[i0] - U1[i0], by = U0[i1] - U1[i1];
  const float cx = V0[i0] - U0[i0], cy = V0[i1] - U0[i1];
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
    const float e = ax * cy - ay * cx;
    if (f > 0) return e >= 0 && e <= f;
    return e <= 0 && e >= f;
  }
  return false;
}

bool EdgeAgainstEdges(const float V0[3], const float V1[3], const float U0[3], const float U1[3],
                      const float U2[3], const int i0, const int i1) {
  const float ax = V1[i0] - V0[i0], ay = V1[i1] - V0[i1];
  return EdgeEdge(ax, ay, V0, U0, U1, i0, i1) || EdgeEdge(ax, ay, V0, U1, U2, i0, i1) ||
         EdgeEdge(ax, ay, V0, U2, U0, i0, i1);
}

// Edge function of p against the directed edge a b in 2D.
float Side(const float a[3], const float b[3], const float p[3], const int i0, const int i1) {
  return (b[i0] - a[i0]) * (p[i1] - a[i1]) - (b[i1] - a[i1]) * (p[i0] - a[i0]);
}

// p strictly inside U0 U1 U2 in 2D.
bool StrictlyInside(const float p[3], const float U0[3], const float U1[3], const float U2[3],
                    const int i0, const int i1) {
  const float d0 = Side(U0, U1, p, i0, i1), d1 = Side(U1, U2, p, i0, i1),
              d2 = Side(U2, U0, p, i0, i1);
  return d0 * d1 > 0 && d0 * d2 > 0;
}

// p inside U0 U1 U2 or on its outline in 2D.
bool InsideOrOn(const float p[3], const float U0[3], const float U1[3], const float U2[3],
                const int i0, const int i1) {
  const float d0 = Side(U0, U1, p, i0, i1), d1 = Side(U1, U2, p, i0, i1),
              d2 = Side(U2, U0, p, i0, i1);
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
bool Degenerate(const float* const T[3], float normal[3], const float*& a, const float*& b) {
  float e1[3], e2[3], e3[3];
  Sub(T[1], T[0], e1);
  Sub(T[2], T[0], e2);
  Sub(T[2], T[1], e3);
  Cross(e1, e2, normal);
  const float l1 = Dot(e1, e1), l2 = Dot(e2, e2), l3 = Dot(e3, e3);
  float longest = l1;
  a = T[0];
  b = T[1];
  if (l2 > longest) {
    longest = l2;
    b = T[2];
  }
  if (l3 > longest) {
    longest = l3;
    a = T[1];
    b = T[2];
  }
  const float n = std::sqrt(Dot(normal, normal));
  return !(n > 1e-5f * longest);
}

// Segment a b (or the point a = b) against the non-degenerate triangle T with normal n.
bool SegmentTriangle(const float a[3], const float b[3], const float* const T[3],
                     const float n[3]) {
  const float length = std::sqrt(Dot(n, n));
  float pa[3], pb[3];
  Sub(a, T[0], pa);
  Sub(b, T[0], pb);
  float da = Dot(n, pa) / length, db = Dot(n, pb) / length;
  if (std::fabs(da) < kTriTriPlaneTolerance) da = 0;
  if (std::fabs(db) < kTriTriPlaneTolerance) db = 0;
  if (da * db > 0) return false;
  int i0, i1;
  KeptAxes(n, i0, i1);
  if (da == 0 && db == 0) {
    if (InsideOrOn(a, T[0], T[1], T[2], i0, i1) || InsideOrOn(b, T[0], T[1], T[2], i0, i1))
      return true;
    return SegmentsMeet2D(a, b, T[0], T[1], i0, i1) || SegmentsMeet2D(a, b, T[1], T[2], i0, i1) ||
           SegmentsMeet2D(a, b, T[2], T[0], i0, i1);
  }
  float x[3];
  const float s = da == 0 ? 0.0f : db == 0 ? 1.0f : da / (da - db);
  for (int i = 0; i < 3; i++) x[i] = a[i] + (b[i] - a[i]) * s;
  return InsideOrOn(x, T[0], T[1], T[2], i0, i1);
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
void PlaneDistances(const float n[3], const float origin[3], const float* const C[3], float d[3]) {
  const float length = std::sqrt(Dot(n, n));
  for (int i = 0; i < 3; i++) {
    float offset[3];
    Sub(C[i], origin, offset);
    d[i] = Dot(n, offset) / length;
    if (std::fabs(d[i]) < kTriTriPlaneTolerance) d[i] = 0;
  }
}

}  // namespace

int CoplanarTriTri(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                   const float U0[3], const float U1[3], const float U2[3]) {
  int i0, i1;
  KeptAxes(N, i0, i1);
  if (EdgeAgainstEdges(V0, V1, U0, U1, U2, i0, i1) ||
      EdgeAgainstEdges(V1, V2, U0, U1, U2, i0, i1) || EdgeAgainstEdges(V2, V0, U0, U1, U2, i0, i1))
    return 1;
  // No edges meet: one triangle holds the other whole, or they are apart.
  if (StrictlyInside(V0, U0, U1, U2, i0, i1) || StrictlyInside(U0, V0, V1, V2, i0, i1)) return 1;
  return 0;
}

int TriTriIntersect(const float V0[3], const float V1[3], const float V2[3], const float U0[3],
                    const float U1[3], const float U2[3]) {
  const float* const V[3] = {V0, V1, V2};
  const float* const U[3] = {U0, U1, U2};
  float N1[3], N2[3];
  const float *va, *vb, *ua, *ub;
  const bool flatV = Degenerate(V, N1, va, vb);
  const bool flatU = Degenerate(U, N2, ua, ub);
  // Without a plane, the interval test has nothing to measure against.
  if (flatV && flatU)
    return SegmentDistanceSquared(va, vb, ua, ub) <= kTriTriPlaneTolerance * kTriTriPlaneTolerance
               ? 1
               : 0;
  if (flatV) return SegmentTriangle(va, vb, U, N2) ? 1 : 0;
  if (flatU) return SegmentTriangle(ua, ub, V, N1) ? 1 : 0;

  float dv[3], du[3];
  PlaneDistances(N2, U0, V, dv);
  if (dv[0] * dv[1] > 0 && dv[0] * dv[2] > 0) return 0;
  PlaneDistances(N1, V0, U, du);
  if (du[0] * du[1] > 0 && du[0] * du[2] > 0) return 0;

  float D[3];
  Cross(N1, N2, D);
  int axis = 0;
  float largest = std::fabs(D[0]);
  if (std::fabs(D[1]) > largest) {
    largest = std::fabs(D[1]);
    axis = 1;
  }
  if (std::fabs(D[2]) > largest) axis = 2;

  float vlo, vhi, ulo, uhi;
  if (!CrossingRange(V0[axis], V1[axis], V2[axis], dv[0], dv[1], dv[2], vlo, vhi) ||
      !CrossingRange(U0[axis], U1[axis], U2[axis], du[0], du[1], du[2], ulo, uhi))
    return CoplanarTriTri(N1, V0, V1, V2, U0, U1, U2);
  return vhi < ulo || uhi < vlo ? 0 : 1;
}
