/*
 * Supplies the collision tests with input geometry, rigid placements and slow reference answers.
 * The soup and box builders return plain triangles, which MakeTriangleSet can turn into polygons.
 * Placements hold a rotation matrix applied to column vectors, plus an origin. AbsoluteBoxes and
 * BruteForcePairs read a collision model and recompute, by direct means, the frames of its box
 * tree and the triangle pairs that meet.
 */
#include "collide_helpers.h"

#include <cmath>
#include <random>

#include "demokit/tritri.h"
#include "engine/polygon.h"

// The cases are tried from the rarest to the commonest, so an index that fits several takes the
// first: 76 fits both the 11 and the 7 rule and becomes a point, 34 fits both 7 and 5 and becomes
// collinear.
std::vector<nxTestTriangle> RandomSoup(const unsigned seed, const int n, const float extent) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> position(-extent / 2, extent / 2), offset(-1, 1),
      along(-1.5f, 1.5f);
  std::vector<nxTestTriangle> soup;
  for (int i = 0; i < n; i++) {
    const nxVec3 c(position(rng), position(rng), position(rng));
    nxTestTriangle t;
    if (i % 13 == 12) {
      // The first index to get here is 12, so the soup already holds triangles and the modulus is
      // not zero. The copy may itself be degenerate.
      t = soup[rng() % soup.size()];
    } else if (i % 11 == 10) {
      t = {c, c, c};
    } else if (i % 7 == 6) {
      const nxVec3 d(offset(rng), offset(rng), offset(rng));
      // Both other corners are c plus a multiple of the same d; as the multiples take either sign,
      // c may be an end or lie between them.
      t = {c, c + along(rng) * d, c + along(rng) * d};
    } else if (i % 5 == 4) {
      // z is exactly 0 rather than near it, which makes these triangles coplanar with one another.
      t = {nxVec3(c.x + offset(rng), c.y + offset(rng), 0),
           nxVec3(c.x + offset(rng), c.y + offset(rng), 0),
           nxVec3(c.x + offset(rng), c.y + offset(rng), 0)};
    } else {
      for (nxVec3& v : t) v = c + nxVec3(offset(rng), offset(rng), offset(rng));
    }
    soup.push_back(t);
  }
  return soup;
}

std::unique_ptr<nxPolygonSet> MakeTriangleSet(const std::vector<nxTestTriangle>& triangles) {
  auto set = std::make_unique<nxPolygonSet>();
  for (const nxTestTriangle& t : triangles) {
    nxPolygon3D* const p = set->NewPolygon(nullptr);
    for (const nxVec3& v : t) p->AddVertex(set->AddVertex(v));
  }
  return set;
}

std::vector<nxTestTriangle> BoxTriangles(const nxVec3& c, const nxVec3& h) {
  // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is at +x, -y,
  // +z.
  auto corner = [&](int i) {
    return nxVec3(c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y),
                  c.z + (i & 4 ? h.z : -h.z));
  };
  // The corners of each face, around it.
  static const int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<nxTestTriangle> out;
  for (const auto& f : kFaces) {
    // Each face is cut along the diagonal from its first to its third corner. With positive half
    // sizes both halves wind so that their normals point out of the box.
    out.push_back({corner(f[0]), corner(f[1]), corner(f[2])});
    out.push_back({corner(f[0]), corner(f[2]), corner(f[3])});
  }
  return out;
}

// Rodrigues' formula; the axis may have any length but zero. A quarter turn about z has c = 0, s =
// 1, k = 1 and gives the rows (0,-1,0), (1,0,0), (0,0,1), which take x to y.
nxCollisionPlacement MakePlacement(const nxVec3& axis, const float angle, const nxVec3& origin) {
  const nxVec3 u = axis.Unit();
  const float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  const nxCollisionPlacement p = {
      {{c + u.x * u.x * k, u.x * u.y * k - u.z * s, u.x * u.z * k + u.y * s},
       {u.y * u.x * k + u.z * s, c + u.y * u.y * k, u.y * u.z * k - u.x * s},
       {u.z * u.x * k - u.y * s, u.z * u.y * k + u.x * s, c + u.z * u.z * k}},
      {origin.x, origin.y, origin.z}};
  return p;
}

// The state seeds a fresh generator and is then raised by one, so repeated calls give a repeatable
// series of different placements. Normally distributed components favour no direction for the
// axis.
nxCollisionPlacement RandomPlacement(unsigned& state, const float spread) {
  std::mt19937 rng(state++);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> angle(0, 6.2831853f), where(-spread, spread);
  nxVec3 axis(normal(rng), normal(rng), normal(rng));
  // A nearly zero axis has no dependable direction to normalise, so z stands in.
  if (axis.Norm() < 1e-3f) axis = nxVec3(0, 0, 1);
  const float a = angle(rng);
  return MakePlacement(axis, a, nxVec3(where(rng), where(rng), where(rng)));
}

std::vector<nxAbsoluteBox> AbsoluteBoxes(const nxCollisionModel& model) {
  std::vector<nxAbsoluteBox> out;
  const nxCollisionBox* const root = model.GetBoxes();
  if (!root) return out;
  nxAbsoluteBox first{root, {}, {}};
  for (int i = 0; i < 3; i++) {
    first.centre[i] = root->translation[i];
    for (int j = 0; j < 3; j++) first.rotation[i][j] = root->rotation[i][j];
  }
  out.push_back(first);
  // The output doubles as the queue: children are appended while the loop walks it, which gives
  // level order and ends after the last leaf.
  for (size_t k = 0; k < out.size(); k++) {
    // A copy, not a reference, since push_back below may move the vector's storage while the
    // parent is still needed.
    const nxAbsoluteBox parent = out[k];
    if (parent.box->IsLeaf()) continue;
    for (const nxCollisionBox* child : {parent.box->first, parent.box->second}) {
      nxAbsoluteBox b{child, {}, {}};
      for (int i = 0; i < 3; i++) {
        b.centre[i] = parent.centre[i];
        for (int j = 0; j < 3; j++) {
          // A child's frame is relative to its parent: its centre is turned by the parent's
          // rotation and added to the parent's centre, and its rotation is multiplied on the left
          // by the parent's.
          b.centre[i] += parent.rotation[i][j] * child->translation[j];
          b.rotation[i][j] = 0;
          for (int m = 0; m < 3; m++)
            b.rotation[i][j] += parent.rotation[i][m] * child->rotation[m][j];
        }
      }
      out.push_back(b);
    }
  }
  return out;
}

namespace {

// The triangle's corners pulled towards its centroid by the fraction.
void Shrunk(const nxCollisionTriangle& t, const float fraction, float out[3][3]) {
  // A fraction of 0 keeps the corners exactly and 1 collapses them to the centroid; values between
  // drop pairs that barely touch.
  for (int i = 0; i < 3; i++) {
    const float mean = (t.p[i] + t.q[i] + t.r[i]) / 3;
    out[0][i] = t.p[i] + (mean - t.p[i]) * fraction;
    out[1][i] = t.q[i] + (mean - t.q[i]) * fraction;
    out[2][i] = t.r[i] + (mean - t.r[i]) * fraction;
  }
}

}  // namespace

std::vector<std::pair<int, int>> BruteForcePairs(const nxCollisionModel& a,
                                                 const nxCollisionModel& b,
                                                 const nxCollisionPlacement& pa,
                                                 const nxCollisionPlacement& pb,
                                                 const float shrink) {
  // The same model-to-model transform as a test computes, in the same order of operations.
  float m[3][3], shift[3], t[3];
  // The transpose of b's rotation times a's, since a rotation's transpose is its inverse: out of
  // a's frame, then into b's.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      m[i][j] = pb.matrix[0][i] * pa.matrix[0][j] + pb.matrix[1][i] * pa.matrix[1][j] +
                pb.matrix[2][i] * pa.matrix[2][j];
  // The offset is taken in world axes and then turned into b's. With neither model rotated, a at
  // (5,0,0) and b at (3,0,0) give t = (2,0,0).
  for (int i = 0; i < 3; i++) shift[i] = pa.origin[i] - pb.origin[i];
  for (int i = 0; i < 3; i++)
    t[i] = pb.matrix[0][i] * shift[0] + pb.matrix[1][i] * shift[1] + pb.matrix[2][i] * shift[2];

  std::vector<std::pair<int, int>> pairs;
  // Tests each triangle of a against each of b, so the cost is the product of the counts; pairs
  // come out ordered by a's index, then b's.
  for (int i = 0; i < a.GetTriangleCount(); i++) {
    float corners[3][3], moved[3][3];
    Shrunk(a.GetTriangles()[i], shrink, corners);
    for (int c = 0; c < 3; c++)
      for (int r = 0; r < 3; r++)
        moved[c][r] =
            m[r][0] * corners[c][0] + m[r][1] * corners[c][1] + m[r][2] * corners[c][2] + t[r];
    for (int j = 0; j < b.GetTriangleCount(); j++) {
      float other[3][3];
      Shrunk(b.GetTriangles()[j], shrink, other);
      if (TriTriIntersect(moved[0], moved[1], moved[2], other[0], other[1], other[2]))
        pairs.emplace_back(i, j);
    }
  }
  return pairs;
}
