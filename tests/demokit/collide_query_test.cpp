// Collision queries between placed colliders: the tree walk against brute force on random soups,
// colliders of polygon sets with portals and of sprites, the result lists of a collision context and the pointer object
// that ties a collider to its engine object.
#include "demokit/collider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "collide_helpers.h"
#include "engine/polygon.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/sprite.h"
#include "engine/spritelod.h"
#include "geom/matrix3.h"
#include "util/nameobject.h"

namespace {

// Each test collides in a fresh context: first contact on, no pairs.
class CollideQueryTest : public ::testing::Test {
 protected:
  nxCollisionContext collisions;
};

// A collider over the triangles, which keeps its polygon set alive.
struct Shape {
  std::unique_ptr<nxPolygonSet> set;
  std::unique_ptr<nxMeshCollider> collider;
  explicit Shape(const std::vector<nxTestTriangle>& triangles)
      : set(MakeTriangleSet(triangles)), collider(std::make_unique<nxMeshCollider>(set.get())) {}
  int Index(const nxCollisionTriangle* t) const {
    return static_cast<int>(t - collider->GetModel()->GetTriangles());
  }
};

std::set<std::pair<int, int>> TreePairs(const nxCollisionContext& collisions, const Shape& a,
                                        const Shape& b) {
  std::set<std::pair<int, int>> pairs;
  for (int k = 0; k < collisions.TrianglePairCount(); k++)
    pairs.emplace(a.Index(collisions.TrianglePairs[k].first),
                  b.Index(collisions.TrianglePairs[k].second));
  return pairs;
}

TEST_F(CollideQueryTest, TreeAgreesWithBruteForceOnRandomSoups) {
  const struct {
    unsigned seedA, seedB;
    int countA, countB;
    float extent;
  } cases[] = {
      {21, 22, 600, 400, 10}, {23, 24, 2000, 120, 12}, {25, 26, 40, 40, 6}, {27, 28, 8, 8, 4}};
  unsigned state = 1;
  int touching = 0, apart = 0;
  for (const auto& c : cases) {
    const Shape a(RandomSoup(c.seedA, c.countA, c.extent));
    const Shape b(RandomSoup(c.seedB, c.countB, c.extent));
    for (int placement = 0; placement < 6; placement++) {
      const std::string what = "soups " + std::to_string(c.seedA) + "/" + std::to_string(c.seedB) +
                               ", placement " + std::to_string(placement);
      const nxCollisionPlacement pa = RandomPlacement(state, 1);
      const nxCollisionPlacement pb = RandomPlacement(state, c.extent / 2);
      const auto brute = BruteForcePairs(*a.collider->GetModel(), *b.collider->GetModel(), pa, pb);
      const std::set<std::pair<int, int>> all(brute.begin(), brute.end());

      collisions.FirstContact = false;
      const int verdict =
          nxMeshCollider::Collide(collisions, a.collider.get(), b.collider.get(), &pa, &pb);
      const std::set<std::pair<int, int>> found = TreePairs(collisions, a, b);
      EXPECT_EQ(found.size(), static_cast<size_t>(collisions.TrianglePairCount())) << what;
      for (const auto& p : found)
        EXPECT_TRUE(all.count(p)) << what << ": " << p.first << "/" << p.second
                                  << " is no pair of the brute force";
      for (const auto& p :
           BruteForcePairs(*a.collider->GetModel(), *b.collider->GetModel(), pa, pb, 0.01f))
        EXPECT_TRUE(found.count(p)) << what << ": missed " << p.first << "/" << p.second;
      EXPECT_EQ(!found.empty(), verdict == 1) << what;
      EXPECT_EQ(verdict,
                nxMeshCollider::Collide(collisions, b.collider.get(), a.collider.get(), &pb, &pa))
          << what << ", swapped";

      collisions.FirstContact = true;
      EXPECT_EQ(!all.empty(), nxMeshCollider::Collide(collisions, a.collider.get(),
                                                      b.collider.get(), &pa, &pb) == 1)
          << what << ", first contact";
      EXPECT_EQ(all.empty() ? 0 : 1, collisions.TrianglePairCount()) << what;
      (all.empty() ? apart : touching)++;
    }
  }
  // The placements cover both outcomes.
  EXPECT_GT(touching, 0);
  EXPECT_GT(apart, 0);
}

// A chain whose every split cuts off one triangle: the walk reaches the deepest leaf.
TEST_F(CollideQueryTest, DeepChainIsWalkedToItsDeepestLeaf) {
  std::vector<nxTestTriangle> chain;
  float x = 1;
  for (int i = 0; i < 12; i++, x *= 2)
    chain.push_back({nxVec3(x, 0, 0), nxVec3(1.1f * x, 0, 0), nxVec3(x, 0.1f * x, 0)});
  const Shape deep(chain);
  ASSERT_EQ(11, deep.collider->GetModel()->GetDepth());
  const Shape probe(std::vector<nxTestTriangle>{
      {nxVec3(0, 0.02f, -1), nxVec3(0, 0.02f, 1), nxVec3(0.03f, 0.03f, 1)}});
  collisions.FirstContact = false;
  for (const float at : {1.02f, 2048 * 1.02f}) {
    const nxCollisionPlacement p = MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(at, 0, 0));
    ASSERT_EQ(1, nxMeshCollider::Collide(collisions, probe.collider.get(), deep.collider.get(), &p,
                                         nullptr))
        << at;
    ASSERT_EQ(1, collisions.TrianglePairCount());
    EXPECT_EQ(at < 2 ? 0 : 11, deep.Index(collisions.TrianglePairs[0].second));
  }
}

// A room of six quads facing in: left, right, floor, ceiling, low z, high z, within -2 .. 2.
struct Room {
  nxPolygonSet set;
  nxSector beyond;
  nxPolygon3D* walls[6] = {};
  Room() {
    static const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    int v[8];
    for (int i = 0; i < 8; i++)
      v[i] = set.AddVertex(i & 1 ? 2.0f : -2.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 2.0f : -2.0f);
    for (int w = 0; w < 6; w++) {
      walls[w] = set.NewPolygon(nullptr);
      for (const int corner : kFaces[w]) walls[w]->AddVertex(v[corner]);
    }
    nxNameObject::AddName(&set, "hall");
  }
};

TEST_F(CollideQueryTest, PolygonSetColliderTakesSolidPolygonsAndMirrors) {
  Room room;
  // The left wall is an open portal, the right wall a mirror.
  room.walls[0]->SetPortalToSector(&room.beyond);
  room.walls[1]->SetPortalToSector(&room.beyond);
  room.walls[1]->SetWarpMatrix(nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, 1), nxVec3(2, 0, 0),
                               nxVec3(2, 0, 0));
  ASSERT_TRUE(room.walls[1]->GetPortal()->IsSpaceWarped());
  // Polygons of fewer than three vertices add nothing and take no room from the others.
  nxPolygon3D* const line = room.set.NewPolygon(nullptr);
  line->AddVertex(0);
  line->AddVertex(1);
  room.set.NewPolygon(nullptr)->AddVertex(2);
  room.set.NewPolygon(nullptr);
  // A pentagon on the floor: three triangles of a fan around its first vertex.
  nxPolygon3D* const pentagon = room.set.NewPolygon(nullptr);
  const nxVec3 corners[5] = {nxVec3(0, -2, 0), nxVec3(1, -2, 0.5f), nxVec3(0.5f, -2, 1.5f),
                             nxVec3(-0.5f, -2, 1.5f), nxVec3(-1, -2, 0.5f)};
  for (const nxVec3& c : corners) pentagon->AddVertex(room.set.AddVertex(c));

  nxMeshCollider collider(&room.set);
  EXPECT_TRUE(collider.IsValid());
  EXPECT_EQ(nxMeshCollider::kPolygonSet, collider.GetKind());
  EXPECT_STREQ("hall", collider.GetName());
  const nxCollisionModel* const model = collider.GetModel();
  ASSERT_NE(nullptr, model);
  EXPECT_EQ(13, model->GetTriangleCapacity());
  ASSERT_EQ(13, model->GetTriangleCount());
  // The pentagon's fan comes last: (v[j - 1], v[j], v[0]) with the id j - 2.
  for (int j = 2; j < 5; j++) {
    const nxCollisionTriangle& t = model->GetTriangles()[10 + j - 2];
    EXPECT_EQ(j - 2, t.id);
    EXPECT_EQ(corners[j - 1].x, t.p[0]);
    EXPECT_EQ(corners[j].z, t.q[2]);
    EXPECT_EQ(corners[0].x, t.r[0]);
  }

  // A probe box half a unit across, placed in the room.
  const Shape probe(BoxTriangles(nxVec3(0, 0, 0), nxVec3(0.25f, 0.25f, 0.25f)));
  const struct {
    const char* what;
    nxCollisionPlacement place;
    int expected;
  } cases[] = {
      {"in the middle", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(0, 0, 0)), 0},
      {"through the open portal", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(-2, 0, 0)), 0},
      {"through the mirror", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(2, 0, 0)), 1},
      {"flush with the ceiling", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(0, 1.75f, 0)), 1},
      {"short of the ceiling", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(0, 1.7f, 0)), 0},
      {"turned into the far wall", MakePlacement(nxVec3(1, 1, 0), 0.8f, nxVec3(0, 0, 1.8f)), 1},
      {"turned, clear of the far wall", MakePlacement(nxVec3(1, 1, 0), 0.8f, nxVec3(0, 0, 1.4f)),
       0},
      {"turned into the floor", MakePlacement(nxVec3(0, 1, 0), 0.3f, nxVec3(0, -1.85f, 0.8f)), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, nxMeshCollider::Collide(collisions, probe.collider.get(), &collider,
                                                  &c.place, nullptr))
        << c.what;
    EXPECT_EQ(c.expected, nxMeshCollider::Collide(collisions, &collider, probe.collider.get(),
                                                  nullptr, &c.place))
        << c.what << ", swapped";
  }
}

TEST_F(CollideQueryTest, SetOfPlainPortalsNeverTouches) {
  Room room;
  for (nxPolygon3D* w : room.walls) w->SetPortalToSector(&room.beyond);
  nxMeshCollider portals(&room.set);
  EXPECT_TRUE(portals.IsValid());
  EXPECT_EQ(nullptr, portals.GetModel());
  const Shape probe(BoxTriangles(nxVec3(0, 2, 0), nxVec3(1, 1, 1)));
  EXPECT_EQ(0,
            nxMeshCollider::Collide(collisions, probe.collider.get(), &portals, nullptr, nullptr));
  EXPECT_EQ(0,
            nxMeshCollider::Collide(collisions, &portals, probe.collider.get(), nullptr, nullptr));
  EXPECT_EQ(0, collisions.ColliderPairCount());

  nxMeshCollider none(static_cast<nxPolygonSet*>(nullptr));
  EXPECT_TRUE(none.IsValid());
  EXPECT_EQ(nullptr, none.GetName());
  EXPECT_EQ(0, nxMeshCollider::Collide(collisions, &none, probe.collider.get(), nullptr, nullptr));
}

TEST_F(CollideQueryTest, TouchingShapes) {
  const nxTestTriangle t{nxVec3(0, 0, 0), nxVec3(1, 0, 0), nxVec3(0, 1, 0)};
  const Shape one(std::vector<nxTestTriangle>{t}), same(std::vector<nxTestTriangle>{t});
  EXPECT_EQ(1, nxMeshCollider::Collide(collisions, one.collider.get(), same.collider.get(), nullptr,
                                       nullptr));

  // Unit boxes side by side, faces touching exactly; then just apart.
  const Shape left(BoxTriangles(nxVec3(0, 0, 0), nxVec3(0.5f, 0.5f, 0.5f)));
  const Shape right(BoxTriangles(nxVec3(0, 0, 0), nxVec3(0.5f, 0.5f, 0.5f)));
  const nxCollisionPlacement touching = MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(1, 0, 0));
  const nxCollisionPlacement apart = MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(1.01f, 0, 0));
  EXPECT_EQ(1, nxMeshCollider::Collide(collisions, left.collider.get(), right.collider.get(),
                                       nullptr, &touching));
  EXPECT_EQ(0, nxMeshCollider::Collide(collisions, left.collider.get(), right.collider.get(),
                                       nullptr, &apart));
  // A null placement is the identity.
  const nxCollisionPlacement identity = MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(0, 0, 0));
  EXPECT_EQ(1, nxMeshCollider::Collide(collisions, left.collider.get(), right.collider.get(),
                                       &identity, &touching));
}

TEST_F(CollideQueryTest, FirstContactStopsAtOnePair) {
  const Shape a(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  const Shape b(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  const nxCollisionPlacement p = MakePlacement(nxVec3(1, 2, 3), 0.4f, nxVec3(0.7f, 0.2f, 0));
  EXPECT_EQ(1,
            nxMeshCollider::Collide(collisions, a.collider.get(), b.collider.get(), nullptr, &p));
  EXPECT_EQ(1, collisions.TrianglePairCount());
  collisions.FirstContact = false;
  EXPECT_EQ(1,
            nxMeshCollider::Collide(collisions, a.collider.get(), b.collider.get(), nullptr, &p));
  EXPECT_GT(collisions.TrianglePairCount(), 4);
  // Far apart: the list of the last test is emptied.
  const nxCollisionPlacement far = MakePlacement(nxVec3(1, 0, 0), 0, nxVec3(10, 0, 0));
  EXPECT_EQ(0,
            nxMeshCollider::Collide(collisions, a.collider.get(), b.collider.get(), nullptr, &far));
  EXPECT_EQ(0, collisions.TrianglePairCount());
}

TEST_F(CollideQueryTest, ColliderPairsGrowAndAreReadBack) {
  const Shape a(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  const Shape b(BoxTriangles(nxVec3(0.5f, 0, 0), nxVec3(1, 1, 1)));
  const Shape c(BoxTriangles(nxVec3(1.5f, 0, 0), nxVec3(1, 1, 1)));
  nxMeshCollider* first = nullptr;
  nxMeshCollider* second = nullptr;
  EXPECT_FALSE(nxMeshCollider::GetCollisionPair(collisions, &first, &second));

  // More contacts in one series than the first allocation holds.
  const int contacts = 2500;
  for (int i = 0; i < contacts; i++) {
    nxMeshCollider* const x = i % 2 ? b.collider.get() : a.collider.get();
    nxMeshCollider* const y = i % 2 ? c.collider.get() : b.collider.get();
    ASSERT_EQ(1, nxMeshCollider::Collide(collisions, x, y, nullptr, nullptr));
  }
  ASSERT_EQ(contacts, collisions.ColliderPairCount());
  for (int i = 0; i < contacts; i++) {
    ASSERT_TRUE(nxMeshCollider::GetCollisionPair(collisions, &first, &second));
    EXPECT_EQ(i % 2 ? b.collider.get() : a.collider.get(), first);
    EXPECT_EQ(i % 2 ? c.collider.get() : b.collider.get(), second);
  }
  EXPECT_FALSE(nxMeshCollider::GetCollisionPair(collisions, &first, &second));

  // The triangles come from the last test's list at the pair's position: position 0 holds a
  // triangle of b (first of the last test) and one of c.
  nxCollisionTriangle* other = nullptr;
  nxCollisionTriangle* own = nullptr;
  EXPECT_EQ(b.collider.get(),
            nxMeshCollider::FindCollision(collisions, a.collider.get(), &other, &own));
  EXPECT_EQ(collisions.TrianglePairs[0].second, other);
  EXPECT_EQ(collisions.TrianglePairs[0].first, own);
  EXPECT_EQ(a.collider.get(),
            nxMeshCollider::FindCollision(collisions, b.collider.get(), &other, &own));
  EXPECT_EQ(collisions.TrianglePairs[0].first, other);
  EXPECT_EQ(collisions.TrianglePairs[0].second, own);
  // c first appears at position 1, beyond the last test's single pair.
  EXPECT_EQ(b.collider.get(),
            nxMeshCollider::FindCollision(collisions, c.collider.get(), &other, &own));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(nullptr, own);
  const Shape stranger(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  EXPECT_EQ(nullptr,
            nxMeshCollider::FindCollision(collisions, stranger.collider.get(), &other, &own));
  EXPECT_EQ(nullptr, nxMeshCollider::FindCollision(collisions, stranger.collider.get()));

  nxMeshCollider::CollideReset(collisions);
  EXPECT_EQ(0, collisions.ColliderPairCount());
  EXPECT_FALSE(nxMeshCollider::GetCollisionPair(collisions, &first, &second));
  EXPECT_EQ(nullptr, nxMeshCollider::FindCollision(collisions, a.collider.get()));
}

// Two searches in turn, one stopping at first contact and one thorough (as the walker's and a
// ghost's in one frame): each context keeps its own switch, pairs, series and cursor.
TEST_F(CollideQueryTest, ContextsUsedInTurnKeepTheirOwnResults) {
  const Shape a(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  const Shape b(BoxTriangles(nxVec3(0.5f, 0, 0), nxVec3(1, 1, 1)));
  const Shape c(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  const Shape d(BoxTriangles(nxVec3(0, 0.7f, 0.3f), nxVec3(1, 1, 1)));
  nxCollisionContext thorough;
  thorough.FirstContact = false;

  ASSERT_EQ(
      1, nxMeshCollider::Collide(collisions, a.collider.get(), b.collider.get(), nullptr, nullptr));
  const std::set<std::pair<int, int>> firstPairs = TreePairs(collisions, a, b);
  ASSERT_EQ(1u, firstPairs.size());
  ASSERT_EQ(
      1, nxMeshCollider::Collide(thorough, c.collider.get(), d.collider.get(), nullptr, nullptr));
  EXPECT_GT(thorough.TrianglePairCount(), 4);
  // A test that misses in the thorough context leaves the other context's last pairs alone.
  const nxCollisionPlacement far = MakePlacement(nxVec3(1, 0, 0), 0, nxVec3(10, 0, 0));
  EXPECT_EQ(0,
            nxMeshCollider::Collide(thorough, c.collider.get(), d.collider.get(), nullptr, &far));

  EXPECT_TRUE(collisions.FirstContact);
  EXPECT_EQ(firstPairs, TreePairs(collisions, a, b));
  EXPECT_EQ(1, collisions.ColliderPairCount());
  EXPECT_EQ(1, thorough.ColliderPairCount());
  EXPECT_EQ(nullptr, nxMeshCollider::FindCollision(collisions, c.collider.get()));
  EXPECT_EQ(nullptr, nxMeshCollider::FindCollision(thorough, a.collider.get()));
  EXPECT_EQ(b.collider.get(), nxMeshCollider::FindCollision(collisions, a.collider.get()));
  EXPECT_EQ(d.collider.get(), nxMeshCollider::FindCollision(thorough, c.collider.get()));

  // The cursors advance apart.
  nxMeshCollider* first = nullptr;
  nxMeshCollider* second = nullptr;
  ASSERT_TRUE(nxMeshCollider::GetCollisionPair(collisions, &first, &second));
  EXPECT_EQ(a.collider.get(), first);
  EXPECT_EQ(b.collider.get(), second);
  ASSERT_TRUE(nxMeshCollider::GetCollisionPair(thorough, &first, &second));
  EXPECT_EQ(c.collider.get(), first);
  EXPECT_EQ(d.collider.get(), second);
  EXPECT_FALSE(nxMeshCollider::GetCollisionPair(collisions, &first, &second));
  EXPECT_FALSE(nxMeshCollider::GetCollisionPair(thorough, &first, &second));

  // Resetting one series leaves the other's.
  nxMeshCollider::CollideReset(thorough);
  EXPECT_EQ(0, thorough.ColliderPairCount());
  EXPECT_EQ(b.collider.get(), nxMeshCollider::FindCollision(collisions, a.collider.get()));
}

TEST_F(CollideQueryTest, PointerObjectTiesColliderToItsObject) {
  EXPECT_STREQ("nxColliderPointerObject", nxColliderPointerObject::ClassName);
  Room room;
  EXPECT_EQ(nullptr, nxColliderPointerObject::GetCollider(&room.set));
  EXPECT_EQ(nullptr, nxColliderPointerObject::GetCollider(nullptr));
  // Owned: the leak checker sees it go with the set.
  auto* const owned = new nxMeshCollider(&room.set);
  nxColliderPointerObject::SetCollider(&room.set, std::unique_ptr<nxMeshCollider>(owned));
  EXPECT_EQ(owned, nxColliderPointerObject::GetCollider(&room.set));
  nxObject* const child = room.set.GetObj(nxColliderPointerObject::Type());
  ASSERT_NE(nullptr, child);
  EXPECT_STREQ("nxColliderPointerObject", child->GetClassName());

  // Borrowed: it outlives its pointer object.
  nxMeshCollider borrowed(&room.set);
  {
    nxPolygonSet thing;
    nxColliderPointerObject::SetCollider(&thing, &borrowed);
    EXPECT_EQ(&borrowed, nxColliderPointerObject::GetCollider(&thing));
  }
  EXPECT_TRUE(borrowed.IsValid());

  // Given to no object: an owned collider is not lost (the leak checker sees it), a borrowed one
  // is left alone.
  nxColliderPointerObject::SetCollider(nullptr, std::make_unique<nxMeshCollider>(&room.set));
  nxColliderPointerObject::SetCollider(nullptr, &borrowed);
  EXPECT_TRUE(borrowed.IsValid());
}

// A collider that says when it goes.
struct CountedCollider : nxMeshCollider {
  CountedCollider(nxPolygonSet* set, int* gone) : nxMeshCollider(set), gone(gone) {}
  ~CountedCollider() override { ++*gone; }
  int* gone;
};

TEST_F(CollideQueryTest, PointerObjectDeletesItsColliderAsAutoDeleteStandsWhenItGoes) {
  // Whoever clears the flag takes the collider over; whoever sets it hands the collider over.
  struct Case {
    bool handedOver;  // made with the owning constructor
    bool autoDelete;  // the flag as it stands when the object goes
    bool deleted;
  };
  const Case cases[] = {
      {true, true, true}, {true, false, false}, {false, false, false}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "handed over " << c.handedOver << ", AutoDelete " << c.autoDelete);
    Room room;
    int gone = 0;
    auto collider = std::make_unique<CountedCollider>(&room.set, &gone);
    CountedCollider* const raw = collider.get();
    auto pointer = c.handedOver ? std::make_unique<nxColliderPointerObject>(std::move(collider))
                                : std::make_unique<nxColliderPointerObject>(raw);
    EXPECT_EQ(c.handedOver, pointer->AutoDelete);
    EXPECT_EQ(raw, pointer->Collider);
    pointer->AutoDelete = c.autoDelete;
    if (c.autoDelete) (void)collider.release();  // the pointer object's now, whoever made it
    pointer.reset();
    EXPECT_EQ(c.deleted ? 1 : 0, gone);
    if (!c.deleted) {
      EXPECT_TRUE(raw->IsValid());
      if (!collider) collider.reset(raw);  // taken over: the test's again, to delete
    }
  }
}

}  // namespace

namespace {

// A template whose frames are boxes of half size 0.5, the first around the origin and the second
// moved by one along x, in one action; the last triangle has a corner past the vertices.
struct BoxSprite {
  nxSpriteTemplate tmpl;
  std::unique_ptr<nxSprite3D> sprite;

  BoxSprite() {
    tmpl.SetVertexCount(8);
    nxSpriteAction* const action = tmpl.AddAction();
    action->SetName("still");
    for (const float shift : {0.0f, 1.0f}) {
      nxSpriteFrame* const frame = tmpl.AddFrame();
      for (int i = 0; i < 8; i++)
        frame->SetVertex(i, (i & 1 ? 0.5f : -0.5f) + shift, i & 2 ? 0.5f : -0.5f,
                         i & 4 ? 0.5f : -0.5f);
      action->AddFrame(frame, 100);
    }
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) {
      tmpl.GetTriangles().AddTriangle(f[0], f[1], f[2]);
      tmpl.GetTriangles().AddTriangle(f[0], f[2], f[3]);
    }
    tmpl.GetTriangles().AddTriangle(0, 1, 8);
    sprite.reset(tmpl.NewSprite(0));
    nxNameObject::AddName(sprite.get(), "crate");
  }
};

}  // namespace

TEST_F(CollideQueryTest, SpriteColliderTakesTheCurrentFrame) {
  BoxSprite box;
  nxMeshCollider collider(box.sprite.get());
  EXPECT_TRUE(collider.IsValid());
  EXPECT_EQ(nxMeshCollider::kSprite, collider.GetKind());
  EXPECT_STREQ("crate", collider.GetName());
  ASSERT_NE(nullptr, collider.GetModel());
  // The triangle reaching past the frame's vertices is left out; ids are template indices.
  ASSERT_EQ(12, collider.GetModel()->GetTriangleCount());
  EXPECT_EQ(11, collider.GetModel()->GetTriangles()[11].id);

  // A wall box from x = 0.65 to 1.65.
  Shape wall(BoxTriangles(nxVec3(1.15f, 0, 0), nxVec3(0.5f, 0.5f, 0.5f)));
  const struct {
    const char* what;
    nxCollisionPlacement place;
    int touch;
  } cases[] = {
      {"where it stands", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(0, 0, 0)), 0},
      {"moved into the wall", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(0.3f, 0, 0)), 1},
      {"moved away", MakePlacement(nxVec3(0, 0, 1), 0, nxVec3(-2, 0, 0)), 0},
      // Turned by 45 degrees its edge reaches x = 0.707, into the wall.
      {"turned about z", MakePlacement(nxVec3(0, 0, 1), 0.785398f, nxVec3(0, 0, 0)), 1},
      {"turned about x", MakePlacement(nxVec3(1, 0, 0), 0.785398f, nxVec3(0, 0, 0)), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.touch, nxMeshCollider::Collide(collisions, &collider, wall.collider.get(), &c.place,
                                               nullptr))
        << c.what;
    EXPECT_EQ(c.touch, nxMeshCollider::Collide(collisions, wall.collider.get(), &collider, nullptr,
                                               &c.place))
        << c.what;
  }

  // The second frame stands one unit further along x: built there, it reaches the wall.
  box.sprite->SetFrame(1);
  nxMeshCollider moved(box.sprite.get());
  EXPECT_EQ(1, nxMeshCollider::Collide(collisions, &moved, wall.collider.get(), nullptr, nullptr));
  // The first collider keeps the shape it was built with.
  EXPECT_EQ(0,
            nxMeshCollider::Collide(collisions, &collider, wall.collider.get(), nullptr, nullptr));
}

TEST_F(CollideQueryTest, SpriteWithNothingToShowHasNoModel) {
  nxSpriteTemplate empty;
  std::unique_ptr<nxSprite3D> sprite(empty.NewSprite(0));
  nxMeshCollider collider(sprite.get());
  EXPECT_TRUE(collider.IsValid());
  EXPECT_EQ(nullptr, collider.GetModel());
  Shape wall(BoxTriangles(nxVec3(0, 0, 0), nxVec3(1, 1, 1)));
  EXPECT_EQ(0,
            nxMeshCollider::Collide(collisions, &collider, wall.collider.get(), nullptr, nullptr));
  nxMeshCollider none(static_cast<nxSprite3D*>(nullptr));
  EXPECT_EQ(nullptr, none.GetModel());
}
