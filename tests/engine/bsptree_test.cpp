/*
 * Checks a BSP tree of convex polygons by what it yields: the order of its walks, its shape and
 * the splitter it picks. A soup makes and owns the polygons, including the parts the tree asks for
 * through SplitWithPlane, while nodes and walk results hold plain pointers, so a soup has to
 * outlive their use. Order is judged without a reference tree: Walk records the polygons as they
 * are visited, and CheckOrder casts rays and compares hit distances with places in that list. The
 * splitter choice is tested apart, on polygons that answer from a table. The negative side of a
 * plane is its front, the positive side its back.
 */
#include "engine/bsptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/splittable.h"
#include "geom/plane3.h"

namespace {

class Soup;

// A convex polygon given by its vertices; parts made by splitting go to the soup that made it.
class Poly final : public nxSplittablePolygon {
 public:
  // Needs at least one vertex, since the plane is laid through v[0]. The vertex order decides
  // which way the plane faces: counterclockwise as seen from the positive side.
  Poly(Soup* soup, int source, std::vector<nxVec3> vertices)
      : soup(soup), source(source), v(std::move(vertices)) {
    // Newell's sum over all edges gives a normal twice the polygon's area long, and no single
    // short or collinear pair of edges can spoil it. For the square from (-1, -1) to (1, 1) the z
    // terms are 4 + 0 + 4 + 0 = 8, twice the area 4, so the normal is +z.
    nxVec3 n(0, 0, 0);
    for (size_t i = 0; i < v.size(); i++) {
      const nxVec3& a = v[i];
      const nxVec3& b = v[(i + 1) % v.size()];
      n.x += (a.y - b.y) * (a.z + b.z);
      n.y += (a.z - b.z) * (a.x + b.x);
      n.z += (a.x - b.x) * (a.y + b.y);
    }
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A polygon without area keeps the zero normal instead of dividing by zero; its plane then
    // classifies every point as 0.
    if (len > 0) n = n / len;
    plane = nxPlane3(n, -(n.x * v[0].x + n.y * v[0].y + n.z * v[0].z));
  }

  nxPlane3* GetPlane() override { return &plane; }
  int Classify(nxSplittablePolygon* other) override {
    // Planes that agree within SamePlane's bounds skip the vertex test, so parts that carry a
    // copied plane match their siblings whatever rounding their new vertices have.
    if (SamePlane(other)) return kPolySamePlane;
    const nxPlane3* p = other->GetPlane();
    int front = 0, back = 0;
    for (const nxVec3& x : v) {
      const float d = p->Classify(x);
      if (d < -kTolerance) front++;
      if (d > kTolerance) back++;
    }
    // No vertex beyond the tolerance on either side also counts as the same plane. This catches a
    // coplanar polygon facing the other way, which SamePlane rejects because its coefficients have
    // opposite signs.
    if (back == 0) return front == 0 ? kPolySamePlane : kPolyFront;
    return front > 0 ? kPolySplit : kPolyBack;
  }
  // Defined after Soup, because it calls Make and Soup is only declared at this point.
  void SplitWithPlane(nxSplittablePolygon** front, nxSplittablePolygon** back, float a, float b,
                      float c, float d) override;
  bool SamePlane(nxSplittablePolygon* other) override {
    const nxPlane3* p = other->GetPlane();
    return std::fabs(p->a - plane.a) < 1e-3f && std::fabs(p->b - plane.b) < 1e-3f &&
           std::fabs(p->c - plane.c) < 1e-3f && std::fabs(p->d - plane.d) < 1e-3f;
  }
  int GetType() override { return kSplittablePolygon3D; }

  // The ray parameter where eye + t dir meets the polygon's inside (shrunk by margin, or grown
  // by a negative margin), or a negative value.
  float Hit(const nxVec3& eye, const nxVec3& dir, float margin) const {
    // The plane equation solved along the ray. From (0, 0, -5) in direction +z to a square at z =
    // 0 facing +z, denom is 1 and the eye's value is -5, so t = 5. A ray nearly parallel to the
    // plane, or a plane at or behind the eye, gives -1.
    const nxVec3 n = plane.Normal();
    const float denom = n * dir;
    if (std::fabs(denom) < 1e-6f) return -1;
    const float t = -plane.Classify(eye) / denom;
    if (t <= 0) return -1;
    const nxVec3 p = eye + dir * t;
    for (size_t i = 0; i < v.size(); i++) {
      const nxVec3 e = v[(i + 1) % v.size()] - v[i];
      // Relies on the vertices running counterclockwise around the normal; whoever flips the plane
      // must reverse the vertices too, or every inside point would be rejected.
      const nxVec3 inward = n % e;  // the inside is on the same side for every edge
      const float len = inward.Norm();
      // Splitting can leave neighbouring vertices almost on top of each other; such an edge has no
      // usable direction and would divide by nearly zero.
      if (len < 1e-9f) continue;
      if (((p - v[i]) * inward) / len < margin) return -1;
    }
    return t;
  }

  // Distance within which a vertex counts as lying in a plane. Classify and SplitWithPlane must
  // use the same bound: a polygon reported as split then has a vertex clearly on each side, so
  // neither part comes out empty.
  static constexpr float kTolerance = 1e-4f;
  Soup* soup;
  int source;  // index of the original polygon
  std::vector<nxVec3> v;
  nxPlane3 plane;
};

// Owner of originals and split parts alike. Parts stay until the soup is destroyed, even after the
// tree has dropped them.
class Soup {
 public:
  Poly* Make(int source, std::vector<nxVec3> vertices) {
    all.push_back(std::make_unique<Poly>(this, source, std::move(vertices)));
    return all.back().get();
  }
  size_t Size() const { return all.size(); }
  // Held by pointer so that a polygon's address survives growth of the vector. SplitWithPlane
  // calls Make from inside a polygon of this very soup, and trees keep the addresses.
  std::vector<std::unique_ptr<Poly>> all;
};

void Poly::SplitWithPlane(nxSplittablePolygon** front, nxSplittablePolygon** back, float a, float b,
                          float c, float d) {
  const nxPlane3 p(a, b, c, d);
  std::vector<nxVec3> frontPart, backPart;
  for (size_t i = 0; i < v.size(); i++) {
    const nxVec3& cur = v[i];
    const nxVec3& next = v[(i + 1) % v.size()];
    const float dCur = p.Classify(cur), dNext = p.Classify(next);
    // A vertex within the tolerance goes into both parts, so they share that corner and no
    // crossing has to be computed next to it.
    if (dCur <= kTolerance) frontPart.push_back(cur);
    if (dCur >= -kTolerance) backPart.push_back(cur);
    if ((dCur < -kTolerance && dNext > kTolerance) || (dCur > kTolerance && dNext < -kTolerance)) {
      // Linear interpolation by the signed distances: with dCur = -1 and dNext = 3 the factor is
      // -1 / -4 = 0.25, a quarter of the way to next. Pushing the point after cur and before next
      // keeps both parts in the original winding.
      const nxVec3 x = cur + (next - cur) * (dCur / (dCur - dNext));
      frontPart.push_back(x);
      backPart.push_back(x);
    }
  }
  *front = soup->Make(source, frontPart);
  *back = soup->Make(source, backPart);
  // Parts share the original plane exactly, as a split polygon's parts do.
  static_cast<Poly*>(*front)->plane = plane;
  // Replaces the plane the constructor worked out from the rounded vertices, which for a thin part
  // could be far off.
  static_cast<Poly*>(*back)->plane = plane;
}

// Returns the polygons in visiting order, those of one node one after another. The callback hands
// back null each time to keep the walk going, so the walk itself must also end with null.
std::vector<Poly*> Walk(nxPolygonBspTree& tree, const nxVec3& eye, bool backToFront) {
  std::vector<Poly*> order;
  auto collect = [](void*, nxSplittablePolygon** p, int n, void* data) -> void* {
    auto* out = static_cast<std::vector<Poly*>*>(data);
    for (int i = 0; i < n; i++) out->push_back(static_cast<Poly*>(p[i]));
    return nullptr;
  };
  if (backToFront) EXPECT_EQ(nullptr, tree.Back2Front(eye, collect, &order));
  else EXPECT_EQ(nullptr, tree.Front2Back(eye, collect, &order));
  return order;
}

// Casts rays from the eye: along each, the polygons hit must come in the walk's order (farthest
// first for back to front), and every original polygon hit must be represented by a part.
void CheckOrder(const std::vector<Poly*>& order, const std::vector<Poly*>& originals,
                const nxVec3& eye, bool backToFront, std::mt19937& rng, const std::string& what) {
  // Three independent normal values give a direction spread evenly over the sphere. The assertions
  // below leave only this function; a calling test carries on.
  std::normal_distribution<float> g;
  for (int ray = 0; ray < 150; ray++) {
    nxVec3 dir(g(rng), g(rng), g(rng));
    dir = dir / dir.Norm();
    struct HitAt {
      int index;
      float t;
    };
    std::vector<HitAt> hits;
    std::vector<bool> sourceHit(originals.size(), false);
    for (size_t i = 0; i < order.size(); i++) {
      // Order is tested on slightly shrunk polygons, so rays grazing an edge don't count. Presence
      // is tested on slightly grown ones, so a ray through the seam between two parts still finds
      // one of them.
      const float t = order[i]->Hit(eye, dir, 1e-3f);
      if (t > 0) hits.push_back({static_cast<int>(i), t});
      // Sources serve as indices into originals, so originals[s] must be the polygon made with
      // source s.
      if (order[i]->Hit(eye, dir, -1e-3f) > 0) sourceHit[order[i]->source] = true;
    }
    for (size_t a = 0; a < hits.size(); a++)
      for (size_t b = 0; b < hits.size(); b++) {
        // Hits closer together than 1e-3 have no dependable order, as where two triangles
        // intersect, and are left out.
        if (hits[a].t >= hits[b].t - 1e-3f) continue;
        // a is nearer than b.
        if (backToFront) {
          ASSERT_GT(hits[a].index, hits[b].index) << what << " ray " << ray;
        } else {
          ASSERT_LT(hits[a].index, hits[b].index) << what << " ray " << ray;
        }
      }
    for (size_t s = 0; s < originals.size(); s++) {
      // The original is shrunk by 1e-2, ten times the other margins, so that a hit well inside it
      // must also meet one of its parts. Splitting leaves the original's own vertices unchanged,
      // which makes it usable as the reference.
      if (originals[s]->Hit(eye, dir, 1e-2f) > 0) {
        ASSERT_TRUE(sourceHit[s]) << what << " lost polygon " << s << " ray " << ray;
      }
    }
  }
}

std::vector<Poly*> RandomTriangles(Soup& soup, std::mt19937& rng, int count, int firstSource) {
  // Corners lie up to 6 from the centre on each axis while centres spread over only 20, so the
  // triangles overlap heavily and force many splits.
  std::uniform_real_distribution<float> pos(-10, 10), off(-6, 6);
  std::vector<Poly*> out;
  for (int i = 0; i < count; i++) {
    const nxVec3 c(pos(rng), pos(rng), pos(rng));
    std::vector<nxVec3> v;
    for (int k = 0; k < 3; k++) v.push_back(c + nxVec3(off(rng), off(rng), off(rng)));
    out.push_back(soup.Make(firstSource + i, v));
  }
  return out;
}

std::vector<nxSplittablePolygon*> Splittables(const std::vector<Poly*>& p) {
  return std::vector<nxSplittablePolygon*>(p.begin(), p.end());
}

// The tree's shape: per node its polygons and which children it has.
std::string Shape(const nxPolygonBspNode* node) {
  // Written from addresses, so two strings compare only while the same polygons are alive. Besides
  // the children it records the order within a node and the first-added index, so a leftover in
  // either shows up as a difference.
  if (!node) return "-";
  std::string s = "(";
  for (int i = 0; i < node->GetCount(); i++)
    s += std::to_string(reinterpret_cast<uintptr_t>(node->GetPolygons()[i]) % 100003) + " ";
  s += "a" + std::to_string(node->GetFirstAdded()) + " ";
  return s + Shape(node->GetFront()) + " " + Shape(node->GetBack()) + ")";
}

TEST(PolygonBspTreeTest, PaintersOrderOnRandomSoupsInEveryMode) {
  // SplitterChoice expects no candidate for mode 0, yet the tree built here must still walk in the
  // right order.
  for (int mode = 0; mode <= 7; mode++) {  // 0 and 7 are unknown modes
    for (unsigned seed = 1; seed <= 4; seed++) {
      // Modes stay below 10, so each pair of seed and mode gets its own number: seed 1 with mode 7
      // gives 17, seed 2 with mode 0 gives 20.
      std::mt19937 rng(seed * 10 + mode);
      std::srand(seed);
      Soup soup;
      const std::vector<Poly*> originals = RandomTriangles(soup, rng, 30, 0);
      auto list = Splittables(originals);
      nxPolygonBspTree tree(&soup, list.data(), static_cast<int>(list.size()), mode);
      EXPECT_EQ(&soup, tree.GetContainer());
      std::uniform_real_distribution<float> pos(-15, 15);
      for (int e = 0; e < 3; e++) {
        const nxVec3 eye(pos(rng), pos(rng), pos(rng));
        const std::string what = "mode " + std::to_string(mode) + " seed " + std::to_string(seed);
        CheckOrder(Walk(tree, eye, true), originals, eye, true, rng, what + " back to front");
        CheckOrder(Walk(tree, eye, false), originals, eye, false, rng, what + " front to back");
      }
    }
  }
}

TEST(PolygonBspTreeTest, AddThenRemoveAddedRestoresTheTree) {
  for (unsigned seed = 1; seed <= 6; seed++) {
    std::mt19937 rng(seed);
    std::srand(seed);
    Soup soup;
    std::vector<Poly*> originals = RandomTriangles(soup, rng, 25, 0);
    auto list = Splittables(originals);
    nxPolygonBspTree tree(&soup, list.data(), static_cast<int>(list.size()), kBspMinimizeSplits);
    const std::string before = Shape(tree.GetRoot());
    // The second round adds to the tree the first one restored, so damage that leaves the shape
    // alone can still surface.
    for (int frame = 0; frame < 2; frame++) {
      // The six faces of a box, as a moving object adds them for one frame.
      std::uniform_real_distribution<float> pos(-8, 8), size(1, 5);
      const nxVec3 lo(pos(rng), pos(rng), pos(rng));
      const nxVec3 hi = lo + nxVec3(size(rng), size(rng), size(rng));
      // The bits of the corner number choose the high end per axis: corner 5, binary 101, is
      // (hi.x, lo.y, hi.z). The faces below are wound so that their normals point out of the box.
      auto corner = [&](int i) {
        return nxVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
      };
      const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                               {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
      std::vector<Poly*> all = originals;
      std::vector<nxSplittablePolygon*> box;
      for (const auto& f : faces) {
        // Sources continue from the 25 triangles, 25 to 30, matching each face's place in all as
        // CheckOrder requires.
        Poly* p = soup.Make(static_cast<int>(all.size()),
                            {corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3])});
        all.push_back(p);
        box.push_back(p);
      }
      // Mode 1 in the first round and 5 in the second.
      tree.Add(box.data(), 6, 1 + frame * 4);
      EXPECT_NE(before, Shape(tree.GetRoot()));
      const nxVec3 eye(pos(rng), pos(rng), pos(rng));
      CheckOrder(Walk(tree, eye, true), all, eye, true, rng, "after Add");
      tree.RemoveAdded();
      EXPECT_EQ(before, Shape(tree.GetRoot())) << "seed " << seed << " frame " << frame;
      for (Poly* p : Walk(tree, eye, true)) EXPECT_LT(p->source, 25);
    }
  }
}

TEST(PolygonBspTreeTest, AddToAnEmptyTree) {
  Soup soup;
  // Even without polygons the tree has a root node, so GetRoot can be followed straight away.
  nxPolygonBspTree tree(nullptr, nullptr, 0, kBspMinimizeSplits);
  EXPECT_EQ(0, tree.GetRoot()->GetCount());
  EXPECT_TRUE(Walk(tree, nxVec3(0, 0, 0), true).empty());
  Poly* a = soup.Make(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Poly* b = soup.Make(1, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
  nxSplittablePolygon* list[] = {a, b};
  tree.Add(list, 2, kBspMinimizeSplits);
  EXPECT_EQ(2u, Walk(tree, nxVec3(0, 0, 5), true).size());
  tree.RemoveAdded();
  // No polygons, a first-added index of -1 and no children: the added nodes are gone and the mark
  // is reset.
  EXPECT_EQ("(a-1 - -)", Shape(tree.GetRoot()));
}

// Three parallel squares: A at z = 0 facing +z, B in front of it (z = -1), C behind (z = 1).
struct ThreeSquares {
  Soup soup;
  Poly* a;
  Poly* b;
  Poly* c;
  ThreeSquares() {
    auto square = [&](int source, float z) {
      return soup.Make(source, {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}});
    };
    a = square(0, 0);
    b = square(1, -1);
    c = square(2, 1);
  }
};

TEST(PolygonBspTreeTest, WalkOrderAroundANode) {
  ThreeSquares s;
  ASSERT_LT(s.a->plane.Classify(nxVec3(0, 0, -1)), 0);  // B is on A's front side
  nxSplittablePolygon* list[] = {s.a, s.b, s.c};
  nxPolygonBspTree tree(nullptr, list, 3, kBspMinimizeSplits);
  // None of the squares cuts another, so all three candidates tie and the first in the list
  // becomes the root; B and C are then its front and back child.
  ASSERT_EQ(s.a, tree.GetRoot()->GetPolygons()[0]);
  struct Case {
    float z;
    std::vector<Poly*> backToFront;
  };
  // The side away from the eye is drawn first. At z = 0.5 the eye is on A's back side together
  // with C, so B comes first, then A, then C.
  const Case cases[] = {
      {0, {s.c, s.a, s.b}},   // on A's plane: the back child first
      {-5, {s.c, s.a, s.b}},  // in front of everything
      {-0.5f, {s.c, s.a, s.b}}, {0.5f, {s.b, s.a, s.c}}, {5, {s.b, s.a, s.c}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.backToFront, Walk(tree, nxVec3(0, 0, c.z), true)) << c.z;
    // Front to back must be the exact reverse, also for an eye lying in the plane.
    const std::vector<Poly*> reversed(c.backToFront.rbegin(), c.backToFront.rend());
    EXPECT_EQ(reversed, Walk(tree, nxVec3(0, 0, c.z), false)) << c.z;
  }
}

TEST(PolygonBspTreeTest, ACallbackResultStopsTheWalk) {
  ThreeSquares s;
  nxSplittablePolygon* list[] = {s.a, s.b, s.c};
  nxPolygonBspTree tree(&s.soup, list, 3, kBspMinimizeSplits);
  struct Seen {
    int calls = 0;
    void* container = nullptr;
  } seen;
  auto first = [](void* container, nxSplittablePolygon** p, int, void* data) -> void* {
    auto* s = static_cast<Seen*>(data);
    s->calls++;
    s->container = container;
    return p[0];
  };
  // The eye is on B's side, so B is the first polygon going forwards and C the first going
  // backwards. The walk has to return the callback's pointer unchanged.
  EXPECT_EQ(s.b, tree.Front2Back(nxVec3(0, 0, -5), first, &seen));
  EXPECT_EQ(1, seen.calls);
  EXPECT_EQ(&s.soup, seen.container);
  EXPECT_EQ(s.c, tree.Back2Front(nxVec3(0, 0, -5), first, &seen));
  // The counter runs on from the first walk: one call for each.
  EXPECT_EQ(2, seen.calls);
}

TEST(PolygonBspTreeTest, CoplanarPolygonsShareOneNode) {
  Soup soup;
  std::vector<nxSplittablePolygon*> list;
  for (int i = 0; i < 5; i++) {
    const float x = i * 3.0f;
    list.push_back(soup.Make(i, {{x, 0, 2}, {x + 1, 0, 2}, {x + 1, 1, 2}, {x, 1, 2}}));
  }
  // The same five polygons serve all six modes, which works because coplanar polygons are never
  // split or altered.
  for (int mode = 1; mode <= 6; mode++) {
    nxPolygonBspTree tree(nullptr, list.data(), 5, mode);
    const nxPolygonBspNode* root = tree.GetRoot();
    EXPECT_EQ(5, root->GetCount()) << mode;
    EXPECT_EQ(nullptr, root->GetFront());
    EXPECT_EQ(nullptr, root->GetBack());
  }
  EXPECT_EQ(5u, soup.Size());  // nothing was split
}

TEST(PolygonBspTreeTest, ConvexRoomBuildsAChainWithoutSplits) {
  Soup soup;
  // A box room seen from inside: every wall's visible (negative) side faces the inside.
  const nxVec3 lo(-2, -1, -3), hi(2, 1, 3);
  auto corner = [&](int i) {
    return nxVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  };
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<nxSplittablePolygon*> walls;
  for (const auto& f : faces) {
    Poly* p = soup.Make(0, {corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3])});
    if (p->plane.Classify(nxVec3(0, 0, 0)) > 0) {
      // Turns the wall to face the other way. The wall at z = -3 starts with normal +z and gives 3
      // for the origin; flipped it gives -3. The vertices are reversed along with it so that
      // winding and normal still agree.
      p->plane = nxPlane3(-p->plane.a, -p->plane.b, -p->plane.c, -p->plane.d);
      std::reverse(p->v.begin(), p->v.end());
    }
    walls.push_back(p);
  }
  for (nxSplittablePolygon* w : walls) ASSERT_LT(w->GetPlane()->Classify(nxVec3(0, 0, 0)), 0);
  nxPolygonBspTree tree(nullptr, walls.data(), 6, kBspMinimizeSplits);
  int depth = 0;
  // Seen from any wall, the others lie on its front or touch its plane, so each node has only a
  // front child and one wall: six levels, no split.
  for (const nxPolygonBspNode* n = tree.GetRoot(); n; n = n->GetFront()) {
    EXPECT_EQ(1, n->GetCount());
    EXPECT_EQ(nullptr, n->GetBack());
    depth++;
  }
  EXPECT_EQ(6, depth);
  EXPECT_EQ(6u, soup.Size());
}

// Every polygon below the node lies on the side of the node's plane its subtree stands for;
// returns the number of polygons in the subtree.
int CheckSides(const nxPolygonBspNode* node, std::vector<nxSplittablePolygon*>& seen) {
  if (!node) return 0;
  // Reads the first polygon unconditionally, so the tree must not contain an empty node.
  nxSplittablePolygon* const splitter = node->GetPolygons()[0];
  std::vector<nxSplittablePolygon*> below[2];
  const nxPolygonBspNode* children[2] = {node->GetFront(), node->GetBack()};
  int total = node->GetCount();
  for (int side = 0; side < 2; side++) {
    total += CheckSides(children[side], below[side]);
    // The lists are passed upwards, so a polygon is checked against every ancestor and not just
    // its parent. Lying in the splitter's plane or across it is a failure too: the one belongs in
    // the node itself, the other should have been split.
    for (nxSplittablePolygon* p : below[side]) {
      const int c = p->Classify(splitter);
      EXPECT_TRUE(c == (side == 0 ? kPolyFront : kPolyBack)) << "class " << c;
    }
    seen.insert(seen.end(), below[side].begin(), below[side].end());
  }
  seen.insert(seen.end(), node->GetPolygons(), node->GetPolygons() + node->GetCount());
  return total;
}

// The tree's shape by the polygons' sources and sizes, comparable between two soups.
std::string SourceShape(const nxPolygonBspNode* node) {
  if (!node) return "-";
  std::string s = "(";
  for (int i = 0; i < node->GetCount(); i++) {
    const Poly* p = static_cast<const Poly*>(node->GetPolygons()[i]);
    // Source and vertex count stand in for the address, which differs from one soup to the next.
    s += std::to_string(p->source) + ":" + std::to_string(p->v.size()) + " ";
  }
  return s + SourceShape(node->GetFront()) + " " + SourceShape(node->GetBack()) + ")";
}

TEST(PolygonBspTreeTest, LargeSetsBuildValidReproducibleTrees) {
  // Beyond the size where the exhaustive modes weigh every candidate against every polygon.
  for (int mode : {kBspMinimizeSplits, kBspMostOnSplitter, kBspBalanced}) {
    std::string shapes[2];
    for (int build = 0; build < 2; build++) {
      // The same seed for both builds gives identical triangles at different addresses. std::srand
      // is not called between them, so a choice that hung on addresses or on std::rand would tend
      // to show as differing shapes.
      std::mt19937 rng(99);
      Soup soup;
      std::vector<Poly*> originals;
      std::uniform_real_distribution<float> pos(-40, 40), off(-2, 2);
      for (int i = 0; i < 600; i++) {
        const nxVec3 c(pos(rng), pos(rng), pos(rng));
        std::vector<nxVec3> v;
        for (int k = 0; k < 3; k++) v.push_back(c + nxVec3(off(rng), off(rng), off(rng)));
        originals.push_back(soup.Make(i, v));
      }
      auto list = Splittables(originals);
      nxPolygonBspTree tree(&soup, list.data(), static_cast<int>(list.size()), mode);
      std::vector<nxSplittablePolygon*> seen;
      const int total = CheckSides(tree.GetRoot(), seen);
      // Every original polygon is in the tree, itself or through all the parts it was split
      // into.
      std::vector<int> pieces(originals.size(), 0);
      // Counts whole polygons and parts alike; zero means a polygon was lost during the build.
      for (nxSplittablePolygon* p : seen) pieces[static_cast<Poly*>(p)->source]++;
      for (size_t i = 0; i < originals.size(); i++) EXPECT_GT(pieces[i], 0) << "polygon " << i;
      EXPECT_EQ(static_cast<int>(seen.size()), total);
      const nxVec3 eye(pos(rng), pos(rng), pos(rng));
      CheckOrder(Walk(tree, eye, true), originals, eye, true, rng,
                 "large set, mode " + std::to_string(mode));
      shapes[build] = SourceShape(tree.GetRoot());
    }
    EXPECT_EQ(shapes[0], shapes[1]) << "mode " << mode;
  }
}

// Polygons whose classification is read from a table, to pin down the splitter choice.
class TablePoly final : public nxSplittablePolygon {
 public:
  // Only good for SelectSplitter: the plane is never set and SplitWithPlane leaves its outputs
  // untouched, so a tree can't be built from these.
  TablePoly(const std::vector<std::vector<int>>* t, const std::vector<TablePoly>* all, int i)
      : table(t), all(all), index(i) {}
  nxPlane3* GetPlane() override { return &plane; }
  int Classify(nxSplittablePolygon* other) override {
    return (*table)[index][static_cast<TablePoly*>(other)->index];
  }
  void SplitWithPlane(nxSplittablePolygon**, nxSplittablePolygon**, float, float, float,
                      float) override {}
  bool SamePlane(nxSplittablePolygon* other) override { return Classify(other) == 0; }
  int GetType() override { return kSplittablePolygon3D; }
  const std::vector<std::vector<int>>* table;
  const std::vector<TablePoly>* all;
  int index;
  nxPlane3 plane;
};

int Select(const std::vector<std::vector<int>>& table, int mode) {
  std::vector<TablePoly> polys;
  polys.reserve(table.size());
  for (size_t i = 0; i < table.size(); i++) polys.emplace_back(&table, &polys, static_cast<int>(i));
  std::vector<nxSplittablePolygon*> list;
  for (TablePoly& p : polys) list.push_back(&p);
  return nxPolygonBspTree::SelectSplitter(list.data(), static_cast<int>(list.size()), mode);
}

TEST(PolygonBspTreeTest, SplitterChoice) {
  // table[p][c]: how polygon p lies against candidate c (0 same plane, 1 front, 2 back, 3 split).
  struct Case {
    const char* what;
    int mode;
    std::vector<std::vector<int>> table;
    int expected;
  };
  // Read a candidate's score down its column. In the first case the columns hold 2, 1, 2 and 0
  // splits, so candidate 3 wins. In the coplanar case candidate 1 counts polygons 2 and 3, while
  // candidate 2 counts only 3. Balance is the difference between front and back counts: in the
  // fourth case column 0 has two front and one back, column 1 has one of each plus a split, and 1
  // wins although 3 scores the same.
  const Case cases[] = {
      {"fewest splits, first of equals",
       1,
       {{0, 3, 1, 1}, {3, 0, 3, 1}, {1, 1, 0, 1}, {3, 1, 3, 0}},
       3},
      {"fewest splits, tie goes to the earlier", 1, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}, 0},
      {"most coplanar counts later polygons only",
       2,
       {{0, 1, 1, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
       1},
      {"balance wins over splits",
       5,  // 0: balance 1, no split; 1: balance 0, one split
       {{0, 1, 1, 3}, {2, 0, 2, 1}, {1, 2, 0, 2}, {1, 3, 1, 0}},
       1},
      {"equal balance: fewer splits",
       5,  // 0: balance 0, one split; 1: balance 0, none
       {{0, 1, 1, 1}, {3, 0, 1, 1}, {1, 2, 0, 1}, {2, 0, 1, 0}},
       1},
      {"equal balance and splits: the earlier", 5, {{0, 1, 1}, {2, 0, 2}, {1, 1, 0}}, 0},
      {"unknown mode", 9, {{0}}, -1},
      {"unknown mode zero", 0, {{0}}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Select(c.table, c.mode)) << c.what;
  EXPECT_EQ(-1, nxPolygonBspTree::SelectSplitter(nullptr, 0, 1));
  // The random modes pick some index of the list.
  const std::vector<std::vector<int>> any = {{0, 1, 2}, {1, 0, 3}, {2, 3, 0}};
  // The pick itself is not fixed, so only its range is checked, over repeated draws.
  for (int mode : {3, 4, 6})
    for (int i = 0; i < 20; i++) {
      const int got = Select(any, mode);
      EXPECT_TRUE(got >= 0 && got < 3) << mode;
    }
}

}  // namespace
