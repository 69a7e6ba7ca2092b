// Ear clipping on the polygon's plane: a corner whose triangle with its two neighbours turns the
// polygon's way and holds no other corner is cut off, until three corners are left.
#include "meshconv/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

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

// True when every corner turns left or goes straight on. A corner repeated at once stands for
// one: the turn is measured from the corner before it to the next one at another place, so that
// a zero-length edge hides no corner that turns the wrong way.
bool IsConvex(const std::vector<Flat>& flat, double reach) {
  const size_t n = flat.size();
  std::vector<size_t> ring;  // the corners, each run of equal ones as its first
  ring.reserve(n);
  for (size_t i = 0; i < n; i++)
    if (ring.empty() || !SamePlace(flat[i], flat[ring.back()])) ring.push_back(i);
  while (ring.size() > 1 && SamePlace(flat[ring.back()], flat[ring.front()])) ring.pop_back();
  const size_t m = ring.size();
  for (size_t i = 0; i < m; i++) {
    const Flat& a = flat[ring[(i + m - 1) % m]];
    const Flat& b = flat[ring[i]];
    const Flat& c = flat[ring[(i + 1) % m]];
    const double turn = Turn(a, b, c), tolerance = Slack(a, b, c, reach);
    if (turn < -tolerance) return false;
    // Straight on is fine, straight back is a spike.
    if (turn <= tolerance && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0)
      return false;
  }
  return true;
}

// The corners that turn right (or go straight on), found by place. The tree halves the corners
// by x and by y in turn and is built once over all of them; a corner counts in it while it is
// filed. A triangle looks only into the parts whose box it meets and that hold a filed corner,
// so that a long thin triangle, or one over a row of corners cut already, costs little.
class CornerTree {
 public:
  explicit CornerTree(const std::vector<Flat>& flat)
      : flat(flat),
        order(flat.size()),
        place(flat.size()),
        filed(flat.size(), 0),
        box(flat.size()) {
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    Build(0, order.size(), 0);
    for (size_t i = 0; i < order.size(); i++) place[order[i]] = i;
  }

  // Counts corner k in (delta 1) or out (delta -1).
  void File(size_t k, int delta) {
    size_t lo = 0, hi = order.size();
    const size_t at = place[k];
    for (;;) {
      const size_t mid = lo + (hi - lo) / 2;
      filed[mid] += delta;
      if (at == mid) return;
      if (at < mid) hi = mid;
      else lo = mid + 1;
    }
  }

  // True when blocks(j) holds for a corner j filed whose place the triangle a, b, c (turning
  // left) may hold: within the tolerance of each of its edges' lines.
  template <typename Blocks>
  bool Any(const Flat& a, const Flat& b, const Flat& c, double tolerance, const Blocks& blocks,
           const std::vector<bool>& isFiled) const {
    const Flat* const edge[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    // Rounding in the turns of a box's corners is far below the tolerance: twice it is sure.
    const double outside = -2 * tolerance;
    size_t stack[2 * 64][2];
    size_t top = 0;
    stack[top][0] = 0;
    stack[top][1] = order.size();
    top++;
    while (top > 0) {
      top--;
      const size_t lo = stack[top][0], hi = stack[top][1];
      if (lo >= hi) continue;
      const size_t mid = lo + (hi - lo) / 2;
      if (filed[mid] == 0) continue;
      const Box& r = box[mid];
      bool away = false;
      for (const auto& e : edge) {
        // The turn is linear in the place: its largest value over the box is at a corner.
        const double dx = e[1]->x - e[0]->x, dy = e[1]->y - e[0]->y;
        const double x = dy > 0 ? r.low.x : r.high.x, y = dx > 0 ? r.high.y : r.low.y;
        if (dx * (y - e[0]->y) - dy * (x - e[0]->x) < outside) {
          away = true;
          break;
        }
      }
      if (away) continue;
      const size_t j = order[mid];
      if (isFiled[j] && blocks(j)) return true;
      stack[top][0] = lo;
      stack[top][1] = mid;
      top++;
      stack[top][0] = mid + 1;
      stack[top][1] = hi;
      top++;
    }
    return false;
  }

 private:
  struct Box {
    Flat low, high;
  };

  void Build(size_t lo, size_t hi, int axis) {
    if (lo >= hi) return;
    const size_t mid = lo + (hi - lo) / 2;
    // Ties go by the other coordinate and the corner's number, so that the tree is the same on
    // every machine.
    std::nth_element(order.begin() + long(lo), order.begin() + long(mid), order.begin() + long(hi),
                     [&](size_t i, size_t j) {
                       const Flat& p = flat[i];
                       const Flat& q = flat[j];
                       if (axis == 0) {
                         if (p.x != q.x) return p.x < q.x;
                         if (p.y != q.y) return p.y < q.y;
                       } else {
                         if (p.y != q.y) return p.y < q.y;
                         if (p.x != q.x) return p.x < q.x;
                       }
                       return i < j;
                     });
    Build(lo, mid, 1 - axis);
    Build(mid + 1, hi, 1 - axis);
    Box& b = box[mid];
    b.low = b.high = flat[order[mid]];
    auto take = [&](const Box& c) {
      b.low = {std::min(b.low.x, c.low.x), std::min(b.low.y, c.low.y)};
      b.high = {std::max(b.high.x, c.high.x), std::max(b.high.y, c.high.y)};
    };
    // Each half's node stands at its own middle.
    if (lo < mid) take(box[lo + (mid - lo) / 2]);
    if (mid + 1 < hi) take(box[mid + 1 + (hi - mid - 1) / 2]);
  }

  const std::vector<Flat>& flat;
  std::vector<size_t> order;  // the corners in the tree's order: node mid of [lo, hi) at mid
  std::vector<size_t> place;  // where each corner stands in order
  std::vector<int> filed;     // corners filed below each node, the node's own included
  std::vector<Box> box;       // the box round the corners below each node
};

// The corners still to be cut, as a ring, with the corners that turn right (or go straight
// on) filed by place: only such a corner can lie in an ear. The corners that are ears are kept
// in a set by number: the ring keeps the corners' order, so that the first ear met going round
// from a corner is the set's first number from it on.
class EarClipper {
 public:
  EarClipper(const std::vector<Flat>& flat, double reach)
      : flat(flat),
        reach(reach),
        prev(flat.size()),
        next(flat.size()),
        isFiled(flat.size(), false),
        tree(flat),
        keepEars(flat.size() > kWalkedCorners) {
    const size_t n = flat.size();
    for (size_t i = 0; i < n; i++) {
      prev[i] = (i + n - 1) % n;
      next[i] = (i + 1) % n;
    }
    for (size_t i = 0; i < n; i++) Refile(i);
    if (keepEars)
      for (size_t i = 0; i < n; i++)
        if (IsEar(i)) ears.insert(i);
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
      // The first ear from the search's place on, as the walk round the ring below would meet
      // it. In a polygon that does not cross itself a corner's being an ear changes only when
      // its neighbours do; one that stopped being one all the same is dropped here. (In one that
      // crosses itself a corner can also become an ear, which only the walk finds: a small
      // polygon is cut by the walk alone.)
      while (cut == kNone && !ears.empty()) {
        auto first = ears.lower_bound(at);
        if (first == ears.end()) first = ears.begin();
        if (IsEar(*first)) cut = *first;
        else ears.erase(first);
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
      if (isFiled[cut]) Unfile(cut);
      ears.erase(cut);
      next[a] = c;
      prev[c] = a;
      next[cut] = prev[cut] = kNone;
      left--;
      Refile(a);
      Refile(c);
      if (keepEars) {
        for (const size_t k : {a, c}) {
          if (IsEar(k)) ears.insert(k);
          else ears.erase(k);
        }
      }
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
  // Below this many corners the walk round the ring finds every ear by itself, quickly enough.
  static constexpr size_t kWalkedCorners = 64;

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
    return !tree.Any(a, b, c, tolerance, blocks, isFiled);
  }

  // Files corner k while it turns right or goes straight on, and only then.
  void Refile(size_t k) {
    const bool right = TurnAt(k) <= Slack(flat[prev[k]], flat[k], flat[next[k]], reach);
    if (right == isFiled[k]) return;
    if (!right) {
      Unfile(k);
      return;
    }
    isFiled[k] = true;
    tree.File(k, 1);
  }

  void Unfile(size_t k) {
    isFiled[k] = false;
    tree.File(k, -1);
  }

  const std::vector<Flat>& flat;
  const double reach;              // the polygon's extent
  std::vector<size_t> prev, next;  // kNone for a corner cut
  std::vector<bool> isFiled;
  CornerTree tree;
  const bool keepEars;
  std::set<size_t> ears;  // with keepEars, the corners of the ring that are ears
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

namespace {

// The corners of face f whose places the cut depends on: those of a face of four or more corners,
// each as the bits of its x, y and z (a corner outside the points as all ones, like NaN). Each is
// handed to take(bits) in order.
template <typename Take>
void EachPlace(const nxModel& model, int f, const Take& take) {
  const int order = model.faceOrder[f];
  if (order < 4) return;
  for (int j = 0; j < order; j++) {
    const int p = model.faceVertex[j][f];
    const bool inside = p >= 0 && p < model.numPoints && size_t(p) < model.pointXYZ[0].size();
    for (int c = 0; c < 3; c++) {
      uint32_t bits = ~uint32_t(0);
      if (inside) memcpy(&bits, &model.pointXYZ[c][size_t(p)], sizeof bits);
      take(bits);
    }
  }
}

}  // namespace

bool nxModelCut::Fits(const nxModel& model) const {
  const size_t faces = size_t(std::max(model.numFaces, 0));
  if (start.size() != faces + 1 || model.faceStart.size() < faces + 1 ||
      memcmp(start.data(), model.faceStart.data(), start.size() * sizeof(int)) != 0)
    return false;
  size_t at = 0;
  bool same = true;
  for (size_t f = 0; f < faces && same; f++)
    EachPlace(model, int(f), [&](uint32_t bits) {
      same = same && at < places.size() && places[at] == bits;
      at++;
    });
  return same && at == places.size();
}

void nxModelCut::Make(const nxModel& model) {
  const int faces = std::max(model.numFaces, 0);
  start.assign(model.faceStart.begin(), model.faceStart.begin() + faces + 1);
  places.clear();
  triangles.first.assign(size_t(faces) + 1, 0);
  triangles.slots.clear();
  triangles.slots.reserve(size_t(std::max(start.back() - start.front(), 0)) * 3);
  for (int f = 0; f < faces; f++) {
    triangles.first[size_t(f)] = triangles.slots.size();
    if (model.faceOrder[f] == 3) {
      triangles.slots.insert(triangles.slots.end(), {0, 1, 2});
      continue;
    }
    EachPlace(model, f, [&](uint32_t bits) { places.push_back(bits); });
    nxTriangulateFace(model, f, &triangles.slots);
  }
  triangles.first[size_t(faces)] = triangles.slots.size();
}

const nxModelTriangles& nxTriangulateModel(const nxModel& model) {
  if (!model.cut) model.cut.reset(new nxModelCut);
  if (!model.cut->Fits(model)) model.cut->Make(model);
  return model.cut->triangles;
}
