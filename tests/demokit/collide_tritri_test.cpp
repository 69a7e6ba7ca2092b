// The two primitive tests of a collision query: oriented boxes against each other by separating
// axes, and triangle against triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "collide_helpers.h"
#include "demokit/collider.h"
#include "demokit/tritri.h"

namespace {

// ---- Box separation ----

// The first separating axis (1 .. 15) by projecting the eight corners of both boxes on every
// candidate axis, with the margin by which it separates and the smallest margin by which the
// earlier axes overlap; 0 when none separates.
struct Separation {
  int axis = 0;
  float gap = 0;
  float overlap = 1e30f;
};

Separation ReferenceSeparation(const float rot[3][3], const float pos[3], const float a[3],
                               const float b[3]) {
  nxVec3 ca[8], cb[8];
  for (int i = 0; i < 8; i++) {
    const float s[3] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
    ca[i] = nxVec3(s[0] * a[0], s[1] * a[1], s[2] * a[2]);
    nxVec3 p(pos[0], pos[1], pos[2]);
    for (int k = 0; k < 3; k++) p += s[k] * b[k] * nxVec3(rot[0][k], rot[1][k], rot[2][k]);
    cb[i] = p;
  }
  nxVec3 axes[15];
  for (int i = 0; i < 3; i++) {
    axes[i] = nxVec3(i == 0, i == 1, i == 2);
    axes[3 + i] = nxVec3(rot[0][i], rot[1][i], rot[2][i]);
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) axes[6 + 3 * i + j] = axes[i] % axes[3 + j];
  Separation s;
  for (int k = 0; k < 15; k++) {
    if (axes[k].Norm() < 1e-3f) continue;
    const nxVec3 l = axes[k].Unit();
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int i = 0; i < 8; i++) {
      lo[0] = std::fmin(lo[0], ca[i] * l);
      hi[0] = std::fmax(hi[0], ca[i] * l);
      lo[1] = std::fmin(lo[1], cb[i] * l);
      hi[1] = std::fmax(hi[1], cb[i] * l);
    }
    const float gap = std::fmax(lo[1] - hi[0], lo[0] - hi[1]);
    if (gap > 0) {
      s.axis = k + 1;
      s.gap = gap;
      return s;
    }
    s.overlap = std::fmin(s.overlap, -gap);
  }
  return s;
}

TEST(CollideBoxTest, EachSeparatingAxisIsFoundFirst) {
  // Long thin boxes at random, so that edge against edge is common; each axis number gets a
  // case that separates clearly on it and overlaps clearly on every earlier axis.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> size(0.05f, 2.0f), where(-3, 3);
  unsigned state = 100;
  int found[16] = {};
  int complete = 0;
  for (int tries = 0; tries < 400000 && complete < 16; tries++) {
    const nxCollisionPlacement p = RandomPlacement(state, 0);
    const float a[3] = {size(rng), size(rng), size(rng)}, b[3] = {size(rng), size(rng), size(rng)};
    const float pos[3] = {where(rng), where(rng), where(rng)};
    const Separation s = ReferenceSeparation(p.matrix, pos, a, b);
    if (found[s.axis] >= 3) continue;
    if (s.axis != 0 && s.gap < 1e-2f) continue;
    if (s.overlap < 1e-2f) continue;
    if (++found[s.axis] == 3) complete++;
    EXPECT_EQ(s.axis, nxMeshCollider::ObbDisjoint(p.matrix, pos, a, b)) << "try " << tries;
  }
  for (int k = 0; k <= 15; k++) EXPECT_EQ(3, found[k]) << "no case for axis " << k;
}

TEST(CollideBoxTest, TouchingFacesAreNotSeparated) {
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float unit[3] = {0.5f, 0.5f, 0.5f};
  const struct {
    float pos[3];
    int expected;
  } cases[] = {
      {{1, 0, 0}, 0},      {{0, -1, 0}, 0},     {{0, 0, 1}, 0},       {{1, 1, 1}, 0},
      {{1.001f, 0, 0}, 1}, {{0, 1.001f, 0}, 2}, {{0, 0, -1.001f}, 3}, {{0.5f, 0.2f, 0}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, nxMeshCollider::ObbDisjoint(identity, c.pos, unit, unit))
        << c.pos[0] << " " << c.pos[1] << " " << c.pos[2];
  // B turned 45 degrees about z, its face just short of A's corner: only B's first axis
  // separates.
  const float s = std::sqrt(0.5f);
  const float turned[3][3] = {{s, -s, 0}, {s, s, 0}, {0, 0, 1}};
  const float facing[3] = {1.25f * s, 1.25f * s, 0};
  EXPECT_EQ(4, nxMeshCollider::ObbDisjoint(turned, facing, unit, unit));
}

// ---- Triangle against triangle ----

using Tri = nxTestTriangle;

bool Intersect(const Tri& v, const Tri& u) {
  const float vCorners[3][3] = {
      {v[0].x, v[0].y, v[0].z}, {v[1].x, v[1].y, v[1].z}, {v[2].x, v[2].y, v[2].z}};
  const float uCorners[3][3] = {
      {u[0].x, u[0].y, u[0].z}, {u[1].x, u[1].y, u[1].z}, {u[2].x, u[2].y, u[2].z}};
  return TriTriIntersect(vCorners[0], vCorners[1], vCorners[2], uCorners[0], uCorners[1],
                         uCorners[2]) != 0;
}

nxVec3 V3(float x, float y, float z) { return nxVec3(x, y, z); }

TEST(CollideTriangleTest, CasesInEveryOrder) {
  const Tri ground{V3(0, 0, 0), V3(4, 0, 0), V3(0, 4, 0)};
  const struct {
    const char* what;
    Tri v, u;
    bool expected;
  } cases[] = {
      {"crossing", ground, {V3(1, 1, -1), V3(1, 1, 1), V3(2, 0.5f, 1)}, true},
      {"apart", ground, {V3(1, 1, 0.5f), V3(1, 1, 1), V3(2, 0.5f, 1)}, false},
      {"crossing the plane outside", ground, {V3(5, 5, -1), V3(5, 5, 1), V3(6, 5, 0)}, false},
      {"touching edge", ground, {V3(0, 0, 0), V3(4, 0, 0), V3(2, 0, 3)}, true},
      {"edge across edge", ground, {V3(2, -1, 0), V3(2, 1, 0), V3(2, 0, 2)}, true},
      {"vertex on face", ground, {V3(1, 1, 0), V3(1, 1, 2), V3(2, 2, 2)}, true},
      {"vertex just above face", ground, {V3(1, 1, 0.01f), V3(1, 1, 2), V3(2, 2, 2)}, false},
      {"coplanar overlapping", ground, {V3(1, 1, 0), V3(5, 1, 0), V3(1, 5, 0)}, true},
      {"coplanar contained",
       ground,
       {V3(0.5f, 0.5f, 0), V3(1.5f, 0.5f, 0), V3(0.5f, 1.5f, 0)},
       true},
      {"coplanar disjoint", ground, {V3(3, 3, 0), V3(5, 3, 0), V3(3, 5, 0)}, false},
      {"coplanar shared edge", ground, {V3(4, 0, 0), V3(0, 4, 0), V3(4, 4, 0)}, true},
      {"coplanar corner to corner", ground, {V3(4, 0, 0), V3(6, 0, 0), V3(6, 2, 0)}, true},
      {"coplanar and identical", ground, ground, true},
      {"parallel planes", ground, {V3(0, 0, 0.5f), V3(4, 0, 0.5f), V3(0, 4, 0.5f)}, false},
      {"parallel within tolerance",
       ground,
       {V3(0, 0, 0.0005f), V3(4, 0, 0.0005f), V3(0, 4, 0.0005f)},
       true},
      // Small triangles far apart: the tolerance is a distance, not a multiple of their area.
      {"small, parallel and apart",
       {V3(0, 0, 0), V3(0.01f, 0, 0), V3(0, 0.01f, 0)},
       {V3(0, 0, 2), V3(0.01f, 0, 2), V3(0, 0.01f, 2)},
       false},
      // Collinear corners: the triangle is the segment it spans.
      {"segment through the face", ground, {V3(1, 1, -1), V3(1, 1, 0), V3(1, 1, 1)}, true},
      {"segment over the face, crossing outside",
       ground,
       {V3(0.2f, 0.2f, -1), V3(2.6f, 2.6f, 0), V3(5, 5, 1)},
       false},
      {"segment lying in the face", ground, {V3(-1, 1, 0), V3(0.5f, 1, 0), V3(2, 1, 0)}, true},
      {"segment in the plane beside the face",
       ground,
       {V3(3, 3, 0), V3(4, 4, 0), V3(5, 5, 0)},
       false},
      {"point on the face", ground, {V3(1, 1, 0), V3(1, 1, 0), V3(1, 1, 0)}, true},
      {"point above the face", ground, {V3(1, 1, 1), V3(1, 1, 1), V3(1, 1, 1)}, false},
      {"crossing segments",
       {V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)},
       {V3(1, -1, 0), V3(1, 0, 0), V3(1, 1, 0)},
       true},
      {"skew segments",
       {V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)},
       {V3(1, -1, 1), V3(1, 0, 1), V3(1, 1, 1)},
       false},
      // A segment along the axis the coplanar test would drop.
      {"segments along y meeting end to end",
       {V3(0, 0, 0), V3(0, 1, 0), V3(0, 2, 0)},
       {V3(0, 2, 0), V3(0, 3, 0), V3(0, 4, 0)},
       true},
  };
  for (const auto& c : cases) {
    // Both orders, every rotation of the corners: the verdict may not change.
    for (int shift = 0; shift < 3; shift++) {
      const Tri v{c.v[shift], c.v[(shift + 1) % 3], c.v[(shift + 2) % 3]};
      const Tri u{c.u[(shift + 1) % 3], c.u[(shift + 2) % 3], c.u[shift]};
      EXPECT_EQ(c.expected, Intersect(v, u)) << c.what << ", rotation " << shift;
      EXPECT_EQ(c.expected, Intersect(u, v)) << c.what << ", swapped, rotation " << shift;
    }
  }
}

}  // namespace
