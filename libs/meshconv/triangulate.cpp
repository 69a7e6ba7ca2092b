// Ear clipping on the polygon's plane: a corner whose triangle with its two neighbours turns the
// polygon's way and holds no other corner is cut off, until three corners are left.
#include "meshconv/triangulate.h"

#include <algorithm>
#include <cmath>

#include "meshconv/modelconverter.h"

namespace {

struct Flat {
  double x, y;
};

// Twice the signed area of the triangle a, b, c: positive when it runs counter-clockwise.
double Turn(const Flat& a, const Flat& b, const Flat& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SamePlace(const Flat& a, const Flat& b) { return a.x == b.x && a.y == b.y; }

void Fan(int order, std::vector<int>* triangles) {
  for (int k = 1; k + 1 < order; k++) triangles->insert(triangles->end(), {0, k, k + 1});
}

// The corners laid on the polygon's plane so that they run counter-clockwise; false for a
// polygon without area, which has no plane.
bool Flatten(const std::vector<std::array<double, 3>>& corners, std::vector<Flat>* flat,
             double* scale) {
  const size_t n = corners.size();
  // Newell's normal: the polygon's area vector, sound for concave polygons too.
  double normal[3] = {0, 0, 0};
  for (size_t i = 0; i < n; i++) {
    const auto& p = corners[i];
    const auto& q = corners[(i + 1) % n];
    normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
    normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
    normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  double extent = 0;
  for (int c = 0; c < 3; c++) {
    double low = corners[0][size_t(c)], high = low;
    for (const auto& p : corners) {
      low = std::min(low, p[size_t(c)]);
      high = std::max(high, p[size_t(c)]);
    }
    extent = std::max(extent, high - low);
  }
  const double length =
      std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (!(length > 1e-12 * extent * extent)) return false;
  for (double& v : normal) v /= length;
  // u lies in the plane, across the normal's smallest component; v = normal x u, so that
  // (u, v, normal) is right-handed and the polygon runs counter-clockwise in (u, v).
  int least = 0;
  for (int c = 1; c < 3; c++)
    if (std::fabs(normal[c]) < std::fabs(normal[least])) least = c;
  double axis[3] = {0, 0, 0};
  axis[least] = 1;
  double u[3] = {normal[1] * axis[2] - normal[2] * axis[1],
                 normal[2] * axis[0] - normal[0] * axis[2],
                 normal[0] * axis[1] - normal[1] * axis[0]};
  const double uLength = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (double& c : u) c /= uLength;
  const double v[3] = {normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
                       normal[0] * u[1] - normal[1] * u[0]};
  flat->resize(n);
  for (size_t i = 0; i < n; i++) {
    const auto& p = corners[i];
    (*flat)[i] = {p[0] * u[0] + p[1] * u[1] + p[2] * u[2], p[0] * v[0] + p[1] * v[1] + p[2] * v[2]};
  }
  *scale = extent;
  return true;
}

// True when every corner turns left or goes straight on.
bool IsConvex(const std::vector<Flat>& flat, double tolerance) {
  const size_t n = flat.size();
  for (size_t i = 0; i < n; i++) {
    const Flat& a = flat[(i + n - 1) % n];
    const Flat& b = flat[i];
    const Flat& c = flat[(i + 1) % n];
    const double turn = Turn(a, b, c);
    if (turn < -tolerance) return false;
    // Straight on is fine, straight back is a spike.
    if (turn <= tolerance && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0)
      return false;
  }
  return true;
}

// True when the outline at ring[k] goes back the way it came, or stands still.
bool IsSpike(const std::vector<Flat>& flat, const std::vector<int>& ring, size_t k,
             double tolerance) {
  const size_t m = ring.size();
  const Flat& a = flat[size_t(ring[(k + m - 1) % m])];
  const Flat& b = flat[size_t(ring[k])];
  const Flat& c = flat[size_t(ring[(k + 1) % m])];
  return std::fabs(Turn(a, b, c)) <= tolerance &&
         (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) <= 0;
}

// True when the corner at ring[k] with its neighbours makes a triangle that turns left and
// holds no other corner of the ring, on its edges either.
bool IsEar(const std::vector<Flat>& flat, const std::vector<int>& ring, size_t k,
           double tolerance) {
  const size_t m = ring.size();
  const Flat& a = flat[size_t(ring[(k + m - 1) % m])];
  const Flat& b = flat[size_t(ring[k])];
  const Flat& c = flat[size_t(ring[(k + 1) % m])];
  if (Turn(a, b, c) <= tolerance) return false;
  for (size_t j = 0; j < m; j++) {
    if (j == k || j == (k + 1) % m || j == (k + m - 1) % m) continue;
    const Flat& p = flat[size_t(ring[j])];
    // A corner repeated at a triangle's corner (a polygon touching itself) does not block it.
    if (SamePlace(p, a) || SamePlace(p, b) || SamePlace(p, c)) continue;
    if (Turn(a, b, p) >= -tolerance && Turn(b, c, p) >= -tolerance && Turn(c, a, p) >= -tolerance)
      return false;
  }
  return true;
}

}  // namespace

void nxTriangulatePolygon(const std::vector<std::array<double, 3>>& corners,
                          std::vector<int>* triangles) {
  const int order = int(corners.size());
  if (order < 3) return;
  std::vector<Flat> flat;
  double scale;
  if (order == 3 || !Flatten(corners, &flat, &scale)) {
    Fan(order, triangles);
    return;
  }
  const double tolerance = 1e-10 * scale * scale;
  if (IsConvex(flat, tolerance)) {
    Fan(order, triangles);
    return;
  }
  std::vector<int> ring(static_cast<size_t>(order));
  for (int i = 0; i < order; i++) ring[size_t(i)] = i;
  size_t at = 0;  // where the search for the next ear starts: near the last one cut
  while (ring.size() > 3) {
    const size_t m = ring.size();
    // A corner where the outline turns straight back (or repeats a corner) goes first: its
    // triangle has no area, and left in it could make a later ear reach across the polygon.
    size_t cut = m;
    for (size_t step = 0; step < m && cut == m; step++)
      if (IsSpike(flat, ring, (at + step) % m, tolerance)) cut = (at + step) % m;
    for (size_t step = 0; step < m && cut == m; step++)
      if (IsEar(flat, ring, (at + step) % m, tolerance)) cut = (at + step) % m;
    if (cut == m) {
      // No ear: the polygon crosses itself or is too thin for the arithmetic. The corner with
      // the widest left turn goes, so that every corner is still used once.
      cut = 0;
      double widest = -1;
      for (size_t k = 0; k < m; k++) {
        const double turn = Turn(flat[size_t(ring[(k + m - 1) % m])], flat[size_t(ring[k])],
                                 flat[size_t(ring[(k + 1) % m])]);
        if (turn > widest) {
          widest = turn;
          cut = k;
        }
      }
    }
    triangles->insert(triangles->end(), {ring[(cut + m - 1) % m], ring[cut], ring[(cut + 1) % m]});
    ring.erase(ring.begin() + std::ptrdiff_t(cut));
    at = cut == 0 ? 0 : cut - 1;
  }
  triangles->insert(triangles->end(), {ring[0], ring[1], ring[2]});
}

void nxTriangulateFace(const nxModelConverter& conv, int face, std::vector<int>* slots) {
  const int order = conv.faceOrder[face];
  std::vector<std::array<double, 3>> corners(size_t(std::max(order, 0)));
  for (int j = 0; j < order; j++) {
    const int p = conv.faceVertex[j][face];
    if (p < 0 || p >= conv.numPoints || size_t(p) >= conv.pointXYZ[0].size()) {
      Fan(order, slots);
      return;
    }
    for (int c = 0; c < 3; c++) corners[size_t(j)][size_t(c)] = conv.pointXYZ[c][size_t(p)];
  }
  nxTriangulatePolygon(corners, slots);
}
