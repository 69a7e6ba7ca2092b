// Ear clipping on the polygon's plane: a corner whose triangle with its two neighbours turns the
// polygon's way and holds no other corner is cut off, until three corners are left.
#include "meshconv/triangulate.h"

#include <algorithm>
#include <cmath>

#include "meshconv/model.h"

namespace {

struct Flat {
  double x, y;
};

// Twice the signed area of the triangle a, b, c: positive when it runs counter-clockwise.
double Turn(const Flat& a, const Flat& b, const Flat& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SamePlace(const Flat& a, const Flat& b) { return a.x == b.x && a.y == b.y; }

// How far from 0 a turn of a, b, c (or of two of them and a point within their reach) may be
// and still count as none: far above the rounding of coordinates measured across a polygon of
// the given reach, far below the turn of any corner a model means, and as small as the
// corners' own distances, so that a polygon of many short edges keeps its turns.
double Slack(const Flat& a, const Flat& b, const Flat& c, double reach) {
  const double span = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(c.x - b.x) +
                      std::fabs(c.y - b.y) + std::fabs(a.x - c.x) + std::fabs(a.y - c.y);
  return 1e-12 * reach * span;
}

void Fan(int order, std::vector<int>* triangles) {
  for (int k = 1; k + 1 < order; k++) triangles->insert(triangles->end(), {0, k, k + 1});
}

// The corners laid on the polygon's plane so that they run counter-clockwise; false for a
// polygon without area, which has no plane.
bool Flatten(const std::vector<std::array<double, 3>>& corners, std::vector<Flat>* flat,
             double* scale) {
  const size_t n = corners.size();
  // Measured from corner 0, so that a polygon far from the origin keeps its digits.
  std::vector<std::array<double, 3>> relative(n);
  for (size_t i = 0; i < n; i++)
    for (size_t c = 0; c < 3; c++) relative[i][c] = corners[i][c] - corners[0][c];
  // Newell's normal: the polygon's area vector, sound for concave polygons too.
  double normal[3] = {0, 0, 0};
  for (size_t i = 0; i < n; i++) {
    const auto& p = relative[i];
    const auto& q = relative[(i + 1) % n];
    normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
    normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
    normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
  double extent = 0;
  for (int c = 0; c < 3; c++) {
    double low = 0, high = 0;
    for (const auto& p : relative) {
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
    const auto& p = relative[i];
    (*flat)[i] = {p[0] * u[0] + p[1] * u[1] + p[2] * u[2], p[0] * v[0] + p[1] * v[1] + p[2] * v[2]};
  }
  *scale = extent;
  return true;
}

// True when every corner turns left or goes straight on.
bool IsConvex(const std::vector<Flat>& flat, double reach) {
  const size_t n = flat.size();
  for (size_t i = 0; i < n; i++) {
    const Flat& a = flat[(i + n - 1) % n];
    const Flat& b = flat[i];
    const Flat& c = flat[(i + 1) % n];
    const double turn = Turn(a, b, c), tolerance = Slack(a, b, c, reach);
    if (turn < -tolerance) return false;
    // Straight on is fine, straight back is a spike.
    if (turn <= tolerance && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0)
      return false;
  }
  return true;
}

// The corners still to be cut, as a ring, with the corners that turn right (or go straight
// on) filed in a grid of cells over the polygon: only such a corner can lie in an ear, and an
// ear is mostly small, so that it meets few cells.
class EarClipper {
 public:
  EarClipper(const std::vector<Flat>& flat, double reach)
      : flat(flat),
        reach(reach),
        prev(flat.size()),
        next(flat.size()),
        cellOf(flat.size()),
        placeInCell(flat.size()),
        placeInList(flat.size(), kNone) {
    const size_t n = flat.size();
    for (size_t i = 0; i < n; i++) {
      prev[i] = (i + n - 1) % n;
      next[i] = (i + 1) % n;
    }
    low = high = flat[0];
    for (const Flat& p : flat) {
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    side = std::max<size_t>(1, size_t(std::sqrt(double(n))));
    cells.resize(side * side);
    for (size_t i = 0; i < n; i++) Refile(i);
  }

  void Cut(std::vector<int>* triangles) {
    const size_t n = flat.size();
    std::vector<size_t> toCheck(n);  // corners that may have become spikes
    for (size_t i = 0; i < n; i++) toCheck[i] = n - 1 - i;
    size_t left = n, at = 0;
    while (left > 3) {
      size_t cut = kNone;
      // A corner where the outline turns straight back (or repeats a corner) goes first: its
      // triangle has no area, and left in it could make a later ear reach across the polygon.
      while (cut == kNone && !toCheck.empty()) {
        const size_t k = toCheck.back();
        toCheck.pop_back();
        if (next[k] != kNone && IsSpike(k)) cut = k;
      }
      for (size_t step = 0, k = at; step < left && cut == kNone; step++, k = next[k])
        if (IsEar(k)) cut = k;
      if (cut == kNone) {
        // No ear: the polygon crosses itself or is too thin for the arithmetic. The corner with
        // the widest left turn goes, so that every corner is still used once.
        double widest = 0;
        for (size_t step = 0, k = at; step < left; step++, k = next[k]) {
          const double turn = TurnAt(k);
          if (cut == kNone || turn > widest) {
            widest = turn;
            cut = k;
          }
        }
      }
      const size_t a = prev[cut], c = next[cut];
      triangles->insert(triangles->end(), {int(a), int(cut), int(c)});
      if (placeInList[cut] != kNone) Unfile(cut);
      next[a] = c;
      prev[c] = a;
      next[cut] = prev[cut] = kNone;
      left--;
      Refile(a);
      Refile(c);
      toCheck.push_back(c);
      toCheck.push_back(a);
      // The search goes on past the new edge: starting at its ends again would cut a fan round
      // one corner, of long thin triangles.
      at = next[c];
    }
    triangles->insert(triangles->end(), {int(prev[at]), int(at), int(next[at])});
  }

 private:
  static constexpr size_t kNone = ~size_t(0);

  double TurnAt(size_t k) const { return Turn(flat[prev[k]], flat[k], flat[next[k]]); }

  // True when the outline at corner k goes back the way it came, or stands still.
  bool IsSpike(size_t k) const {
    const Flat& a = flat[prev[k]];
    const Flat& b = flat[k];
    const Flat& c = flat[next[k]];
    return std::fabs(Turn(a, b, c)) <= Slack(a, b, c, reach) &&
           (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) <= 0;
  }

  // True when corner k with its neighbours makes a triangle that turns left and holds no other
  // corner of the ring, on its edges either.
  bool IsEar(size_t k) const {
    const Flat& a = flat[prev[k]];
    const Flat& b = flat[k];
    const Flat& c = flat[next[k]];
    const double tolerance = Slack(a, b, c, reach);
    if (Turn(a, b, c) <= tolerance) return false;
    auto blocks = [&](size_t j) {
      if (j == k || j == prev[k] || j == next[k]) return false;
      const Flat& p = flat[j];
      // A corner repeated at a triangle's corner (a polygon touching itself) does not block it.
      if (SamePlace(p, a) || SamePlace(p, b) || SamePlace(p, c)) return false;
      return Turn(a, b, p) >= -tolerance && Turn(b, c, p) >= -tolerance &&
             Turn(c, a, p) >= -tolerance;
    };
    const size_t x0 = Cell(std::min({a.x, b.x, c.x}), low.x, high.x);
    const size_t x1 = Cell(std::max({a.x, b.x, c.x}), low.x, high.x);
    const size_t y0 = Cell(std::min({a.y, b.y, c.y}), low.y, high.y);
    const size_t y1 = Cell(std::max({a.y, b.y, c.y}), low.y, high.y);
    // A wide ear looks at the few corners filed rather than at its many cells.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > list.size()) {
      for (const size_t j : list)
        if (blocks(j)) return false;
      return true;
    }
    for (size_t y = y0; y <= y1; y++)
      for (size_t x = x0; x <= x1; x++)
        for (const size_t j : cells[y * side + x])
          if (blocks(j)) return false;
    return true;
  }

  // The grid column (or row) of a coordinate between the polygon's least and greatest.
  size_t Cell(double v, double from, double to) const {
    if (!(to > from)) return 0;
    const double place = (v - from) / (to - from) * double(side);
    if (!(place > 0)) return 0;
    return std::min(side - 1, size_t(place));
  }

  // Files corner k while it turns right or goes straight on, and only then.
  void Refile(size_t k) {
    const bool right = TurnAt(k) <= Slack(flat[prev[k]], flat[k], flat[next[k]], reach);
    if (right == (placeInList[k] != kNone)) return;
    if (!right) {
      Unfile(k);
      return;
    }
    cellOf[k] = Cell(flat[k].y, low.y, high.y) * side + Cell(flat[k].x, low.x, high.x);
    placeInCell[k] = cells[cellOf[k]].size();
    cells[cellOf[k]].push_back(k);
    placeInList[k] = list.size();
    list.push_back(k);
  }

  void Unfile(size_t k) {
    std::vector<size_t>& cell = cells[cellOf[k]];
    cell[placeInCell[k]] = cell.back();
    placeInCell[cell.back()] = placeInCell[k];
    cell.pop_back();
    list[placeInList[k]] = list.back();
    placeInList[list.back()] = placeInList[k];
    list.pop_back();
    placeInList[k] = kNone;
  }

  const std::vector<Flat>& flat;
  const double reach;              // the polygon's extent
  std::vector<size_t> prev, next;  // kNone for a corner cut
  // The corners filed: each one's cell and place in it, and a list of them all.
  std::vector<size_t> cellOf, placeInCell, placeInList;
  std::vector<size_t> list;
  Flat low, high;
  size_t side;
  std::vector<std::vector<size_t>> cells;
};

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
  if (IsConvex(flat, scale)) {
    Fan(order, triangles);
    return;
  }
  EarClipper(flat, scale).Cut(triangles);
}

void nxTriangulateFace(const nxModel& model, int face, std::vector<int>* slots) {
  const int order = model.faceOrder[face];
  std::vector<std::array<double, 3>> corners(size_t(std::max(order, 0)));
  for (int j = 0; j < order; j++) {
    const int p = model.faceVertex[j][face];
    if (p < 0 || p >= model.numPoints || size_t(p) >= model.pointXYZ[0].size()) {
      Fan(order, slots);
      return;
    }
    for (int c = 0; c < 3; c++) corners[size_t(j)][size_t(c)] = model.pointXYZ[c][size_t(p)];
  }
  nxTriangulatePolygon(corners, slots);
}
