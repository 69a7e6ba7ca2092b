// The walker's body: two boxes around the camera that are moved against the collision shapes of
// the sectors and things near it, sliding along walls, standing on floors and steps, and falling
// when nothing holds the legs.
#include <algorithm>
#include <cmath>
#include <utility>

#include "apps/strollview/strollview.h"
#include "apps/strollview/walker.h"
#include "demokit/collider.h"
#include "demokit/viewport.h"
#include "engine/camera.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "util/nameobject.h"

namespace {

// The pairs of one walker test; pairs beyond the list are dropped.
const int kMaxHits = 1000;
nxCollisionTrianglePair hits[kMaxHits];
int hitCount = 0;

nxVec3 Corner(const float p[3]) { return nxVec3(p[0], p[1], p[2]); }

// A box of the walker in camera coordinates, the eye at the origin.
nxPolygonSet* BodyBox(const char* name, float width, float depth, float bottom, float top) {
  nxPolygonSet* const set = new nxPolygonSet();
  if (name) nxNameObject::AddName(set, name);
  const float w = 0.5f * width, d = 0.5f * depth;
  const float corners[8][3] = {{-w, bottom, -d}, {-w, bottom, d}, {-w, top, d}, {-w, top, -d},
                               {w, bottom, -d},  {w, bottom, d},  {w, top, d},  {w, top, -d}};
  for (const auto& c : corners) set->AddVertex(c[0], c[1], c[2]);
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {3, 2, 6, 7}, {1, 5, 6, 2}, {0, 4, 7, 3}};
  for (const auto& f : faces) {
    nxPolygon3D* const polygon = set->NewPolygon(nullptr);
    for (int v : f) polygon->AddVertex(v);
  }
  return set;
}

// The walker's placement: no turn, the eye at the point.
nxCollisionPlacement PlacedAt(const nxVec3& point) {
  nxCollisionPlacement place = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {point.x, point.y, point.z}};
  return place;
}

void AppendPairs() {
  for (int i = 0; i < nxMeshCollider::TrianglePairCount && hitCount < kMaxHits; i++)
    hits[hitCount++] = nxMeshCollider::TrianglePairs[i];
}

int CollideCandidates(nxMeshCollider* walker, nxSector** candidates, int count,
                      const nxVec3& target) {
  return WalkerCollide(walker, candidates, count, PlacedAt(target));
}

}  // namespace

nxVec3 WalkerReach(const nxMeshCollider* shape) {
  const nxCollisionModel* const model = shape->GetModel();
  if (!model || !model->GetBoxes()) return nxVec3(0, 0, 0);
  const float* const half = model->GetBoxes()[0].halfSize;
  return nxVec3(4.0f * half[0], 4.0f * half[1], 4.0f * half[2]);
}

int WalkerCollide(nxMeshCollider* shape, nxSector** candidates, const int count,
                  const nxCollisionPlacement& place) {
  hitCount = 0;
  nxMeshCollider::FirstContact = false;
  nxMeshCollider::TrianglePairCount = 0;
  nxMeshCollider::CollideReset();
  int pairs = 0;
  for (int i = count - 1; i >= 0; i--) pairs += WalkerObjectTest(shape, candidates[i], place);
  return pairs;
}

int WalkerHitCount() { return hitCount; }

const nxCollisionTrianglePair& WalkerHit(const int i) { return hits[i]; }

nxVec3 WalkerWorldNormal(const nxCollisionTriangle* triangle) {
  const nxVec3 p = Corner(triangle->p), q = Corner(triangle->q), r = Corner(triangle->r);
  nxVec3 n = (r - q) % (q - p);
  const float length = n.Norm();
  return length > 0 ? n / length : n;
}

int WalkerCandidates(const nxVec3& position, const nxVec3& reach, nxSector* sector,
                     nxSector** list) {
  list[0] = sector;
  int count = 1;
  const float limit = reach.x * reach.x + reach.y * reach.y + reach.z * reach.z;
  for (int i = 0; i < sector->GetNumPolygons() && count < WALKER_MAX_CANDIDATES; i++) {
    nxPolygon3D* const polygon = sector->GetPolygon(i);
    nxPortal* const portal = polygon->GetPortal();
    if (!portal || !portal->GetSector() || !polygon->GetPlane()) continue;
    if (polygon->GetPlane()->SquaredDistance(position) < limit) list[count++] = portal->GetSector();
  }
  return count;
}

int WalkerObjectTest(nxMeshCollider* walker, nxSector* sector, const nxCollisionPlacement& place) {
  int pairs = 0;
  const auto test = [&](nxObject* object) {
    nxMeshCollider* const shape = nxColliderPointerObject::GetCollider(object);
    if (!shape) return false;
    const int hit = nxMeshCollider::Collide(walker, shape, &place, nullptr);
    AppendPairs();
    if (hit && nxMeshCollider::FirstContact) return true;
    pairs += nxMeshCollider::TrianglePairCount;
    return false;
  };
  if (test(sector)) return 1;
  for (nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing())
    if (test(thing)) return 1;
  return pairs;
}

bool WalkerTriangleSegment(const nxVec3 a[3], const nxVec3 b[3], nxVec3 segment[2]) {
  const nxVec3 ea[3] = {a[1] - a[0], a[2] - a[1], a[0] - a[2]};
  const nxVec3 eb[3] = {b[1] - b[0], b[2] - b[1], b[0] - b[2]};
  const nxVec3 na = ea[0] % ea[1], nb = eb[0] % eb[1];
  const nxVec3 line = na % nb;
  int k = 0;
  if (std::fabs(line.y) > std::fabs(line.x)) k = 1;
  if (std::fabs(line.z) > std::fabs(k == 0 ? line.x : line.y)) k = 2;

  nxVec3 points[4];
  float keys[4];
  int found = 0;
  // The points where the edges of one triangle cross the other's plane, at most two of each.
  const auto cross = [&](const nxVec3* v, const nxVec3* e, const nxVec3& n, const nxVec3& on) {
    int taken = 0;
    for (int i = 0; i < 3; i++) {
      const float numerator = -(n * v[i] - n * on);
      const float denominator = n * e[i];
      float t;
      if (std::fabs(denominator) < 1e-5f) t = std::fabs(numerator) < 1e-5f ? 0.0f : 15.0f;
      else t = numerator / denominator;
      if (t < 0 || t > 1 || taken >= 2) continue;
      points[found] = v[i] + e[i] * t;
      keys[found] = k == 0 ? points[found].x : k == 1 ? points[found].y : points[found].z;
      found++;
      taken++;
    }
  };
  cross(a, ea, nb, b[0]);
  cross(b, eb, na, a[0]);
  if (found < 4) return false;
  for (int i = 0; i < 3; i++)
    for (int j = i + 1; j < 4; j++)
      if (keys[j] < keys[i]) {
        std::swap(keys[i], keys[j]);
        std::swap(points[i], points[j]);
      }
  segment[0] = points[1];
  segment[1] = points[2];
  return true;
}

void Strollview::CreateWorldColliders(nxWorld* world, nxCamera*) {
  for (int i = 0; i < world->sectors.Length(); i++) {
    nxSector* const sector = static_cast<nxSector*>(world->sectors.GetObject(i));
    AttachWorldColliders(sector);
  }
}

void Strollview::AttachWorldColliders(nxSector* sector) {
  nxColliderPointerObject::SetCollider(sector, new nxMeshCollider(sector), true);
  for (nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing())
    nxColliderPointerObject::SetCollider(thing, new nxMeshCollider(thing), true);
}

void Strollview::CreateBodyColliders() {
  body_box = BodyBox("Player's Body", cfg_body_width, cfg_body_depth, cfg_eye_offset,
                     cfg_eye_offset + cfg_body_height);
  legs_box = BodyBox(nullptr, cfg_legs_width, cfg_legs_depth, cfg_legs_offset, cfg_eye_offset);
  body_collider = new nxMeshCollider(body_box);
  legs_collider = new nxMeshCollider(legs_box);
  // A box without triangles (zero sizes) would never touch anything: walk without collision.
  if (!body_collider->GetModel() || !legs_collider->GetModel()) colldet = false;
}

void Strollview::CollideWalker(nxVec3& move) {
  nxCamera* const camera = view->GetCamera();
  walker_pos = camera->GetOrigin();
  nxVec3 target = walker_pos + move;
  nxSector* candidates[WALKER_MAX_CANDIDATES];
  const bool walking = do_gravity && !StrollviewMove3D;

  // The body slides along everything it touches.
  int count = WalkerCandidates(target, WalkerReach(body_collider), camera->GetSector(), candidates);
  CollideCandidates(body_collider, candidates, count, target);
  for (int i = 0; i < hitCount; i++) {
    const nxVec3 n = WalkerWorldNormal(hits[i].second);
    if (n * move >= 0) move = n % (move % n);
  }

  // The legs find the floor.
  target = walker_pos + move;
  count = WalkerCandidates(target, WalkerReach(legs_collider), camera->GetSector(), candidates);
  CollideCandidates(legs_collider, candidates, count, target);
  if (hitCount == 0) {
    on_ground = false;
    if (walking) move.y -= 0.004f;
  } else {
    float highest = -1e10f;
    for (int i = 0; i < hitCount; i++) {
      const nxCollisionTriangle* const world = hits[i].second;
      // A floor no steeper than about 45.6 degrees; anything steeper is a wall to the legs.
      if (WalkerWorldNormal(world) * nxVec3(0, -1, 0) < 0.7f) continue;
      const nxCollisionTriangle* const own = hits[i].first;
      const nxVec3 a[3] = {Corner(own->p) + target, Corner(own->q) + target,
                           Corner(own->r) + target};
      const nxVec3 b[3] = {Corner(world->p), Corner(world->q), Corner(world->r)};
      nxVec3 segment[2];
      if (!WalkerTriangleSegment(a, b, segment)) continue;
      highest = std::max(highest, std::max(segment[0].y, segment[1].y));
    }
    const float v = target.y - highest + cfg_legs_offset + 0.01f;
    if (std::fabs(v) < (cfg_eye_offset - cfg_legs_offset) - 0.01f && highest != -1e10f) {
      target.y = highest - cfg_legs_offset - 0.01f;
      if (move.y < 0) move.y = 0;
    }
    on_ground = true;
  }

  MoveCamera(target - camera->GetOrigin());
  velocity = camera->GetO2T() * move;
  if (!do_gravity) {
    const float y = velocity.y;
    const float decay = std::fabs(y) < 0.017f ? std::fabs(y) : 0.017f;
    velocity.y = y > 0 ? y - decay : y + decay;
  }
}
