#ifndef NX_TESTS_GEOM_REFERENCE_H
#define NX_TESTS_GEOM_REFERENCE_H

// Double-precision reference clipping of convex 2D polygons, for checking the float clippers.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geom/vector2.h"

namespace ref {

struct P {
  double x, y;
};
using Poly = std::vector<P>;

inline double Cross(const P& o, const P& a, const P& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Signed area, negative for clockwise outlines (y up).
inline double Area(const Poly& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const P& u = p[i];
    const P& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// Keeps the part of subject on the inner side of every edge of a clockwise convex outline.
inline Poly Clip(Poly subject, const Poly& outline) {
  for (size_t i = 0; i < outline.size() && !subject.empty(); i++) {
    const P& a = outline[i];
    const P& b = outline[(i + 1) % outline.size()];
    auto inside = [&](const P& p) { return Cross(a, b, p) < 0; };
    Poly out;
    for (size_t j = 0; j < subject.size(); j++) {
      const P& s = subject[(j + subject.size() - 1) % subject.size()];
      const P& e = subject[j];
      const double cs = Cross(a, b, s), ce = Cross(a, b, e);
      if (inside(e)) {
        if (!inside(s))
          out.push_back({s.x + (e.x - s.x) * cs / (cs - ce), s.y + (e.y - s.y) * cs / (cs - ce)});
        out.push_back(e);
      } else if (inside(s))
        out.push_back({s.x + (e.x - s.x) * cs / (cs - ce), s.y + (e.y - s.y) * cs / (cs - ce)});
    }
    subject = out;
  }
  return subject;
}

// Signed distance-like test: > 0 strictly inside a clockwise convex polygon, scaled by edge
// lengths.
inline double InsideMargin(const Poly& p, const P& q) {
  double m = 1e300;
  for (size_t i = 0; i < p.size(); i++) {
    const P& a = p[i];
    const P& b = p[(i + 1) % p.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0) continue;
    m = std::min(m, -Cross(a, b, q) / len);
  }
  return m;
}

// A random convex polygon, clockwise with y up: points on an ellipse at decreasing angles.
inline Poly RandomConvex(std::mt19937& rng, const double cx, const double cy, const double r,
                         const int maxCorners) {
  std::uniform_int_distribution<int> corners(3, maxCorners);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586), stretch(0.4, 1.0);
  const int n = corners(rng);
  std::vector<double> angles;
  for (int i = 0; i < n; i++) angles.push_back(angle(rng));
  std::sort(angles.begin(), angles.end(), std::greater<double>());
  const double sx = r * stretch(rng), sy = r * stretch(rng);
  Poly p;
  for (const double a : angles) {
    const P q{cx + sx * std::cos(a), cy + sy * std::sin(a)};
    if (!p.empty() && std::hypot(q.x - p.back().x, q.y - p.back().y) < 0.05) continue;
    p.push_back(q);
  }
  return p;
}

inline std::vector<nxVec2> ToVec(const Poly& p) {
  std::vector<nxVec2> v;
  for (const P& q : p) v.push_back(nxVec2(static_cast<float>(q.x), static_cast<float>(q.y)));
  return v;
}

inline Poly FromVec(const nxVec2* v, const int n) {
  Poly p;
  for (int i = 0; i < n; i++) p.push_back({v[i].x, v[i].y});
  return p;
}

}  // namespace ref

#endif
