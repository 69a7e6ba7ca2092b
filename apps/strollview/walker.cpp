// The walker's body: two boxes around the camera that are moved against the collision shapes of
// the sectors and things near it, sliding along walls, standing on floors and steps, and falling
// when nothing holds the legs; and its accelerated walking, turning and looking.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "apps/strollview/walker.h"

#include "apps/strollview/settings.h"
#include "apps/strollview/strollview.h"
#include "engine/camera.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/thing.h"
#include "engine/world.h"
#include "system/system.h"
#include "util/nameobject.h"

namespace {

// The keyboard look stops at this pitch: a quarter of 355/113.
const float kPitchLimit = 355.0f / 452.0f;
const int kTickMs = 100;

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

// A step past the limit is not taken; one that comes back towards it is (faceup and facedown
// leave the pitch beyond the limit).
void ApplyPitch(float& pitch, const float delta) {
  const float next = pitch + delta;
  if (std::fabs(next) <= kPitchLimit || std::fabs(next) < std::fabs(pitch)) pitch = next;
}

}  // namespace

nxVec3 WalkerReach(const nxMeshCollider* shape) {
  const nxCollisionModel* const model = shape->GetModel();
  if (!model || !model->GetBoxes()) return nxVec3(0, 0, 0);
  const float* const half = model->GetBoxes()[0].halfSize;
  return nxVec3(4.0f * half[0], 4.0f * half[1], 4.0f * half[2]);
}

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
  for (int i = 0; i < sector->GetNumPolygons() && count < kWalkerMaxCandidates; i++) {
    nxPolygon3D* const polygon = sector->GetPolygon(i);
    nxPortal* const portal = polygon->GetPortal();
    if (!portal || !portal->GetSector() || !polygon->GetPlane()) continue;
    if (polygon->GetPlane()->SquaredDistance(position) < limit) list[count++] = portal->GetSector();
  }
  return count;
}

void nxWalkerHits::AppendPairs() {
  for (int i = 0; i < collisions.TrianglePairCount() && count < kMaxHits; i++)
    pairs[count++] = collisions.TrianglePairs[i];
}

int nxWalkerHits::Collide(nxMeshCollider* shape, nxSector** candidates, const int candidateCount,
                          const nxCollisionPlacement& place) {
  count = 0;
  collisions.FirstContact = false;
  collisions.TrianglePairs.clear();
  nxMeshCollider::CollideReset(collisions);
  int found = 0;
  for (int i = candidateCount - 1; i >= 0; i--) found += ObjectTest(shape, candidates[i], place);
  return found;
}

int nxWalkerHits::ObjectTest(nxMeshCollider* walker, nxSector* sector,
                             const nxCollisionPlacement& place) {
  int found = 0;
  const auto test = [&](nxObject* object) {
    nxMeshCollider* const shape = nxColliderPointerObject::GetCollider(object);
    if (!shape) return false;
    const int hit = nxMeshCollider::Collide(collisions, walker, shape, &place, nullptr);
    AppendPairs();
    if (hit && collisions.FirstContact) return true;
    found += collisions.TrianglePairCount();
    return false;
  };
  if (test(sector)) return 1;
  for (nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing())
    if (test(thing)) return 1;
  return found;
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
  nxColliderPointerObject::SetCollider(sector, std::make_unique<nxMeshCollider>(sector));
  for (nxThing* thing = sector->GetFirstThing(); thing; thing = thing->GetNextThing())
    nxColliderPointerObject::SetCollider(thing, std::make_unique<nxMeshCollider>(thing));
}

nxWalker::~nxWalker() {
  // The colliders go before the boxes they were made from.
  body_collider.reset();
  legs_collider.reset();
}

bool nxWalker::CreateBodyColliders() {
  const nxStrollviewSettings& s = settings;
  bodyBox.reset(
      BodyBox("Player's Body", s.bodyWidth, s.bodyDepth, s.eyeOffset, s.eyeOffset + s.bodyHeight));
  legsBox.reset(BodyBox(nullptr, s.legsWidth, s.legsDepth, s.legsOffset, s.eyeOffset));
  body_collider = std::make_unique<nxMeshCollider>(bodyBox.get());
  legs_collider = std::make_unique<nxMeshCollider>(legsBox.get());
  return body_collider->GetModel() && legs_collider->GetModel();
}

void nxWalker::Move(nxCamera* camera, const int elapsedTime, const bool doGravity) {
  // Fixed steps from an accumulator, so that walking and gravity keep their speed whatever
  // the frame rate; the part of a step left over waits for the next frame.
  stepRemainder += elapsedTime > 0 ? elapsedTime : 0;
  const int steps = stepRemainder / kStepMs;
  stepRemainder -= steps * kStepMs;
  for (int i = 0; i < steps; i++) {
    if (!move3d) {
      camera->SetO2T(nxMat3());
      camera->RotateWorld(nxVec3(0, 1, 0), angle.y);
      if (!doGravity) camera->RotateThis(nxVec3(1, 0, 0), angle.x);
    }
    nxVec3 move = camera->GetT2O() * velocity;
    if (std::fabs(move.x) >= 1e-6f || std::fabs(move.y) >= 1e-6f || std::fabs(move.z) >= 1e-6f) {
      stopped = false;
      Collide(camera, move, doGravity);
    } else if (!stopped) {
      stopped = true;
      Collide(camera, move, doGravity);
    }
    if (doGravity && !move3d) camera->RotateThis(nxVec3(1, 0, 0), angle.x);
    angle += angle_velocity;
  }
}

void nxWalker::Collide(nxCamera* camera, nxVec3& move, const bool doGravity) {
  walker_pos = camera->GetOrigin();
  nxVec3 target = walker_pos + move;
  nxSector* candidates[kWalkerMaxCandidates];
  const bool walking = doGravity && !move3d;

  // The body slides along everything it touches.
  int count =
      WalkerCandidates(target, WalkerReach(body_collider.get()), camera->GetSector(), candidates);
  hits.Collide(body_collider.get(), candidates, count, PlacedAt(target));
  for (int i = 0; i < hits.Count(); i++) {
    const nxVec3 n = WalkerWorldNormal(hits.Get(i).second);
    if (n * move >= 0) move = n % (move % n);
  }

  // The legs find the floor.
  target = walker_pos + move;
  count =
      WalkerCandidates(target, WalkerReach(legs_collider.get()), camera->GetSector(), candidates);
  hits.Collide(legs_collider.get(), candidates, count, PlacedAt(target));
  if (hits.Count() == 0) {
    on_ground = false;
    if (walking) move.y -= 0.004f;
  } else {
    float highest = -1e10f;
    for (int i = 0; i < hits.Count(); i++) {
      const nxCollisionTriangle* const world = hits.Get(i).second;
      // A floor no steeper than about 45.6 degrees; anything steeper is a wall to the legs.
      if (WalkerWorldNormal(world) * nxVec3(0, -1, 0) < 0.7f) continue;
      const nxCollisionTriangle* const own = hits.Get(i).first;
      const nxVec3 a[3] = {Corner(own->p) + target, Corner(own->q) + target,
                           Corner(own->r) + target};
      const nxVec3 b[3] = {Corner(world->p), Corner(world->q), Corner(world->r)};
      nxVec3 segment[2];
      if (!WalkerTriangleSegment(a, b, segment)) continue;
      highest = std::max(highest, std::max(segment[0].y, segment[1].y));
    }
    const float v = target.y - highest + settings.legsOffset + 0.01f;
    if (std::fabs(v) < (settings.eyeOffset - settings.legsOffset) - 0.01f && highest != -1e10f) {
      target.y = highest - settings.legsOffset - 0.01f;
      if (move.y < 0) move.y = 0;
    }
    on_ground = true;
  }

  MoveCamera(camera, target - camera->GetOrigin());
  velocity = camera->GetO2T() * move;
  if (!doGravity) {
    const float y = velocity.y;
    const float decay = std::fabs(y) < 0.017f ? std::fabs(y) : 0.017f;
    velocity.y = y > 0 ? y - decay : y + decay;
  }
}

bool nxWalker::MoveCamera(nxCamera* camera, const nxVec3& move) {
  const nxVec3 origin = camera->GetOrigin();
  const nxMat3 o2t = camera->GetO2T();
  nxSector* const sector = camera->GetSector();
  const bool mirrored = camera->IsMirrored();
  camera->MoveWorld(move);
  if (camera->GetSector()) return true;
  // A move into a part of the world that does not exist (yet): stay where we were.
  camera->SetO2T(o2t);
  camera->SetOrigin(origin);
  camera->SetSector(sector);
  camera->SetMirrored(mirrored);
  return false;
}

void nxWalker::HeadingFromCamera(const nxCamera* camera) {
  // The walker's camera is the world's y rotation by the yaw, then its own x rotation by the
  // pitch: the yaw leaves the camera's x axis level, and the pitch tilts its z axis off the
  // level towards its y axis. A roll is dropped.
  const nxMat3& m = camera->GetT2O();
  angle.y = std::atan2(-m.m31, m.m11);
  angle.x = std::atan2(-m.m23, m.m22);
}

void nxWalker::Accelerate(nxAccelerated& state, float& v, const float value, const bool tick,
                          const float accelerate, const float maxSpeed, const float brake) {
  const int now = SystemGetTime();
  if (!state.started) {
    state.started = true;
    state.clock = now;
  }
  if (!tick) {
    const bool held = std::fabs(value) > 0.001f;
    if (held != state.ticking) {
      state.ticking = held;
      state.step = value * accelerate;
      state.clock = now - kTickMs;
    }
  }
  while (now - state.clock > kTickMs - 1) {
    if (state.ticking) {
      if (std::fabs(v) < maxSpeed) v += state.step;
    } else if (v > brake) {
      v -= brake;
    } else if (v < -brake) {
      v += brake;
    } else {
      v = 0;
    }
    state.clock += kTickMs;
  }
}

void nxWalker::Strafe(const float value, const bool tick) {
  Accelerate(strafeState, velocity.x, value, tick, settings.walkAccelerate, settings.walkMaxSpeed,
             settings.walkBrake);
}

void nxWalker::Step(const float value, const bool tick) {
  Accelerate(stepState, velocity.z, value, tick, settings.walkAccelerate, settings.walkMaxSpeed,
             settings.walkBrake);
}

void nxWalker::Rotate(const float value, const bool tick) {
  Accelerate(rotateState, angle_velocity.y, value, tick, settings.rotateAccelerate,
             settings.rotateMaxSpeed, settings.rotateBrake);
}

void nxWalker::Look(const float value, const bool tick) {
  if (!tick) lookSpeed = value * settings.lookAccelerate;
  ApplyPitch(angle.x, lookSpeed);
}

void nxWalker::Jump(const bool doGravity) {
  if (doGravity && on_ground) velocity.y = settings.jumpSpeed;
}
