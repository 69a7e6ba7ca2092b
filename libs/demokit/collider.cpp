/*
 * Turns polygon sets and sprite frames into triangle models with box trees, and tests two placed
 * models for contact. Both constructors count the triangles that pass their filter, size the model
 * for them, add them in a second pass and finish by building the tree. Collide derives two
 * transforms from the placements: one between the root boxes, updated at each step down the trees,
 * and a fixed one between the models, used on triangle corners. Results gather in the caller's
 * context, where touching collider pairs add up until CollideReset while triangle pairs start
 * afresh with each walk.
 */
#include "demokit/collider.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "demokit/tritri.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/portal.h"
#include "engine/sprite.h"
#include "engine/spritelod.h"
#include "util/nameobject.h"

namespace {

// Maps the first collider's model coordinates into the second's during a test.
struct ModelPlacement {
  // A corner c of the first model lies at rotation * c + translation in the second model.
  float rotation[3][3];
  float translation[3];
};

// out = a * b.
void Multiply(const float a[3][3], const float b[3][3], float out[3][3]) {
  // out must be a different array from a and b, because its elements are written while both are
  // still being read.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// out = a^T * b.
void MultiplyTransposed(const float a[3][3], const float b[3][3], float out[3][3]) {
  // For a rotation the transpose is the inverse, so this expresses b in the frame of a without
  // inverting a matrix.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      out[i][j] = a[0][i] * b[0][j] + a[1][i] * b[1][j] + a[2][i] * b[2][j];
}

// out must not overlap v: out[0] is written before v[0] is read for the next row.
void Apply(const float m[3][3], const float v[3], float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

void ApplyTransposed(const float m[3][3], const float v[3], float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
}

const nxCollisionPlacement kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

// Tests the triangles of two leaves and records them when they touch.
void TestLeaves(nxCollisionContext& context, const ModelPlacement& placeA, const nxCollisionBox& a,
                const nxCollisionBox& b) {
  const nxCollisionTriangle& ta = *a.triangle;
  const nxCollisionTriangle& tb = *b.triangle;
  float p[3], q[3], r[3];
  const float* const corners[3] = {ta.p, ta.q, ta.r};
  float* const moved[3] = {p, q, r};
  for (int c = 0; c < 3; c++) {
    // Corners are in model coordinates while the boxes of the walk are relative to their parents,
    // so the walk's own transform would not fit here. Only the first triangle is moved; the second
    // stays in its model's frame.
    Apply(placeA.rotation, corners[c], moved[c]);
    for (int i = 0; i < 3; i++) moved[c][i] += placeA.translation[i];
  }
  if (TriTriIntersect(p, q, r, tb.p, tb.q, tb.r))
    context.TrianglePairs.push_back({a.triangle, b.triangle});
}

// Walks the two trees from their roots on the context's stack.
void Walk(nxCollisionContext& context, std::vector<nxCollisionWalkItem>& walkStack,
          const nxCollisionModel& ma, const nxCollisionModel& mb, const ModelPlacement& placeA,
          const nxCollisionWalkItem& start) {
  // Each step replaces one pair by at most two one level deeper, so the stack never holds more
  // than one pair per level of the two trees together, plus two.
  const size_t needed = ma.GetDepth() + mb.GetDepth() + 2;
  // The stack grows before the loop and not inside it, so references to its slots stay valid while
  // children are written. With depths 3 and 2 it gets 7 slots, of which the walk fills at most 6.
  if (walkStack.size() < needed) walkStack.resize(needed);
  int top = 0;
  walkStack[top++] = start;
  while (top > 0) {
    // Checked before each pop, so the walk ends as soon as a leaf test has recorded a pair. This
    // relies on Collide emptying the list first.
    if (context.FirstContact && !context.TrianglePairs.empty()) break;
    // A copy, not a reference: the first child pushed below overwrites the slot this item came
    // from.
    const nxCollisionWalkItem item = walkStack[--top];
    const nxCollisionBox& a = *item.a;
    const nxCollisionBox& b = *item.b;
    // Disjoint boxes rule out every pair of triangles beneath them, so the whole branch is dropped
    // here.
    if (nxMeshCollider::ObbDisjoint(item.rotation, item.translation, a.halfSize, b.halfSize))
      continue;
    if (a.IsLeaf() && b.IsLeaf()) {
      TestLeaves(context, placeA, a, b);
      continue;
    }
    // The second child goes on the stack last, so it is visited first.
    if (b.IsLeaf() || (!a.IsLeaf() && a.halfSize[0] > b.halfSize[0])) {
      // A is split when B is a leaf or when A's half size along its first axis is larger; a tie
      // splits B. The frame of reference moves into the child of A, so B's placement is taken
      // through the inverse of the child's: subtract its centre, then apply its transpose.
      for (const nxCollisionBox* c : {a.first, a.second}) {
        nxCollisionWalkItem& next = walkStack[top++];
        next.a = c;
        next.b = item.b;
        MultiplyTransposed(c->rotation, item.rotation, next.rotation);
        const float offset[3] = {item.translation[0] - c->translation[0],
                                 item.translation[1] - c->translation[1],
                                 item.translation[2] - c->translation[2]};
        ApplyTransposed(c->rotation, offset, next.translation);
      }
    } else {
      // Here the frame stays that of A, so the child's placement in its parent is simply chained
      // behind the parent's placement in A.
      for (const nxCollisionBox* c : {b.first, b.second}) {
        nxCollisionWalkItem& next = walkStack[top++];
        next.a = item.a;
        next.b = c;
        Multiply(item.rotation, c->rotation, next.rotation);
        Apply(item.rotation, c->translation, next.translation);
        for (int i = 0; i < 3; i++) next.translation[i] += item.translation[i];
      }
    }
  }
}

// The root box of a collider placed in the common space.
void PlaceRoot(const nxCollisionBox& root, const nxCollisionPlacement& place, float rotation[3][3],
               float translation[3]) {
  // A point x of the root box lies at root.rotation * x + root.translation in the model. Applying
  // the placement to that gives the product of the matrices and the moved centre.
  Multiply(place.matrix, root.rotation, rotation);
  Apply(place.matrix, root.translation, translation);
  for (int i = 0; i < 3; i++) translation[i] += place.origin[i];
}

// A collider without a model is valid too, and a model whose build failed has no boxes, so each
// condition is needed before Collide reads element 0.
bool Usable(const nxMeshCollider* c) {
  return c && c->IsValid() && c->GetModel() && c->GetModel()->GetBoxes();
}

}  // namespace

nxMeshCollider::nxMeshCollider(nxPolygonSet* set) : kind(kPolygonSet), source(set) {
  if (!set) {
    valid = true;
    return;
  }
  // Polygons behind plain portals are open; mirrors and other space warps are solid.
  auto solid = [](const nxPolygon3D* p) {
    return p->GetPortal() == nullptr || p->GetPortal()->IsSpaceWarped();
  };
  // The model's capacity is fixed when it is made, hence a counting pass with the same filter as
  // the filling pass. Triangles skipped later for a bad index merely leave room unused.
  int count = 0;
  for (int i = 0; i < set->GetNumPolygons(); i++) {
    const nxPolygon3D* const p = set->GetPolygon(i);
    if (solid(p) && p->GetNumVertices() >= 3) count += p->GetNumVertices() - 2;
  }
  MakeModel(count);
  if (model) {
    const int vertices = set->GetNumVertices();
    const nxVec3* const world = set->GetWorldVertices();
    for (int i = 0; i < set->GetNumPolygons(); i++) {
      const nxPolygon3D* const p = set->GetPolygon(i);
      if (!solid(p) || p->GetNumVertices() < 3) continue;
      const int first = p->GetVertexIndex(0);
      // A quad 0, 1, 2, 3 gives the triangles (1, 2, 0) with id 0 and (2, 3, 0) with id 1. The ids
      // restart with each polygon, so they do not identify a triangle within the whole set.
      for (int j = 2; j < p->GetNumVertices(); j++) {
        const int a = p->GetVertexIndex(j - 1), b = p->GetVertexIndex(j);
        if (first < 0 || a < 0 || b < 0 || first >= vertices || a >= vertices || b >= vertices)
          continue;
        model->AddTriangle(j - 2, world[a], world[b], world[first]);
      }
    }
  }
  Finish();
}

nxMeshCollider::nxMeshCollider(nxSprite3D* sprite) : kind(kSprite), source(sprite) {
  nxSpriteTemplate* const tmpl = sprite ? sprite->GetTemplate() : nullptr;
  nxSpriteFrame* const frame = sprite ? sprite->GetCurrentFrame() : nullptr;
  const nxVec3* const vertices = frame ? sprite->GetSkeletonVertices(frame) : nullptr;
  // Non-null vertices imply a sprite and a frame, so both can be dereferenced below.
  if (!tmpl || !vertices) {
    valid = true;
    return;
  }
  // A frame may hold fewer vertices than the template names while the template is being built.
  const int n = std::min(tmpl->GetVertexCount(), frame->GetNumVertices());
  const nxTriangleList& triangles = tmpl->GetTriangles();
  auto inside = [n](const nxTriangle& t) {
    return t.a >= 0 && t.b >= 0 && t.c >= 0 && t.a < n && t.b < n && t.c < n;
  };
  int count = 0;
  for (int i = 0; i < triangles.GetCount(); i++)
    if (inside(triangles.Get(i))) count++;
  MakeModel(count);
  if (model) {
    for (int i = 0; i < triangles.GetCount(); i++) {
      const nxTriangle& t = triangles.Get(i);
      if (inside(t)) model->AddTriangle(i, vertices[t.a], vertices[t.b], vertices[t.c]);
    }
  }
  Finish();
}

nxMeshCollider::~nxMeshCollider() = default;

void nxMeshCollider::MakeModel(const int count) {
  if (count <= 0) return;
  model.reset(new (std::nothrow) nxCollisionModel(count));
  // The count is positive here, so a capacity of zero means the model got no room for its
  // triangles. Dropping it lets the constructors test the model pointer alone.
  if (model && model->GetTriangleCapacity() == 0) model.reset();
}

void nxMeshCollider::Finish() {
  if (model) model->BuildHierarchy();
  valid = true;
}

const char* nxMeshCollider::GetName() const {
  if (kind != kPolygonSet && kind != kSprite) return "UNKNOWN";
  return source ? nxNameObject::GetName(source) : nullptr;
}

int nxMeshCollider::Collide(nxCollisionContext& context, nxMeshCollider* a, nxMeshCollider* b,
                            const nxCollisionPlacement* placeA,
                            const nxCollisionPlacement* placeB) {
  if (!Usable(a) || !Usable(b)) return 0;
  const nxCollisionPlacement& pa = placeA ? *placeA : kIdentity;
  const nxCollisionPlacement& pb = placeB ? *placeB : kIdentity;
  const nxCollisionBox& rootA = a->model->GetBoxes()[0];
  const nxCollisionBox& rootB = b->model->GetBoxes()[0];

  float rotationA[3][3], translationA[3], rotationB[3][3], translationB[3];
  PlaceRoot(rootA, pa, rotationA, translationA);
  PlaceRoot(rootB, pb, rotationB, translationB);
  nxCollisionWalkItem start;
  start.a = &rootA;
  start.b = &rootB;
  // B's root relative to A's is A's inverse times B's placement. The transpose stands in for the
  // inverse, which is why a placement matrix must not scale or shear.
  MultiplyTransposed(rotationA, rotationB, start.rotation);
  const float between[3] = {translationB[0] - translationA[0], translationB[1] - translationA[1],
                            translationB[2] - translationA[2]};
  ApplyTransposed(rotationA, between, start.translation);

  ModelPlacement aInB;
  // This transform runs the opposite way, from A's model to B's. With unrotated placements at x =
  // 1 for A and x = 4 for B, the shift is -3, while B's origin seen from A is at +3.
  MultiplyTransposed(pb.matrix, pa.matrix, aInB.rotation);
  const float shift[3] = {pa.origin[0] - pb.origin[0], pa.origin[1] - pb.origin[1],
                          pa.origin[2] - pb.origin[2]};
  ApplyTransposed(pb.matrix, shift, aInB.translation);

  context.TrianglePairs.clear();
  // The stack is passed separately because it is private to the context and Walk is not a member
  // of its friend class.
  Walk(context, context.walkStack, *a->model, *b->model, aInB, start);
  if (context.TrianglePairs.empty()) return 0;
  // Each touching test adds an entry, even for a pair already listed. The entries are bare
  // pointers, so they can be used only while both colliders live.
  context.ColliderPairs.push_back({a, b});
  return 1;
}

void nxMeshCollider::CollideReset(nxCollisionContext& context) {
  context.ColliderPairs.clear();
  // Without the rewind, GetCollisionPair would skip as many pairs of the next series as it had
  // already delivered.
  context.pairCursor = 0;
}

nxMeshCollider* nxMeshCollider::FindCollision(const nxCollisionContext& context,
                                              const nxMeshCollider* collider,
                                              nxCollisionTriangle** other,
                                              nxCollisionTriangle** own) {
  if (other) *other = nullptr;
  if (own) *own = nullptr;
  for (int k = 0; k < context.ColliderPairCount(); k++) {
    const nxColliderPair& pair = context.ColliderPairs[k];
    const bool isFirst = pair.first == collider;
    if (!isFirst && pair.second != collider) continue;
    if (k < context.TrianglePairCount()) {
      const nxCollisionTrianglePair& t = context.TrianglePairs[k];
      if (other) *other = isFirst ? t.second : t.first;
      if (own) *own = isFirst ? t.first : t.second;
    }
    return isFirst ? pair.second : pair.first;
  }
  return nullptr;
}

bool nxMeshCollider::GetCollisionPair(nxCollisionContext& context, nxMeshCollider** first,
                                      nxMeshCollider** second) {
  if (context.pairCursor >= context.ColliderPairCount()) return false;
  const nxColliderPair& pair = context.ColliderPairs[context.pairCursor++];
  if (first) *first = pair.first;
  if (second) *second = pair.second;
  return true;
}

int nxMeshCollider::ObbDisjoint(const float rot[3][3], const float pos[3], const float a[3],
                                const float b[3]) {
  // The small addition absorbs rounding when edges are parallel and their cross product
  // vanishes.
  float absRot[3][3];
  // The addition only enlarges the projected box sizes, so rounding tends towards reporting an
  // overlap, which costs further tests but misses no contact.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) absRot[i][j] = std::fabs(rot[i][j]) + 0.000001f;
  // Along A's axis i the boxes are apart when the centre distance exceeds A's half size plus B's
  // box projected on that axis. For unrotated boxes with half sizes 1, a distance of 3 exceeds
  // about 2 and returns 1; a distance of exactly 2 does not.
  for (int i = 0; i < 3; i++)
    if (std::fabs(pos[i]) > a[i] + b[0] * absRot[i][0] + b[1] * absRot[i][1] + b[2] * absRot[i][2])
      return 1 + i;
  for (int k = 0; k < 3; k++) {
    // B's axis k is column k of rot, so t is the centre distance measured along it.
    const float t = pos[0] * rot[0][k] + pos[1] * rot[1][k] + pos[2] * rot[2][k];
    if (std::fabs(t) > b[k] + a[0] * absRot[0][k] + a[1] * absRot[1][k] + a[2] * absRot[2][k])
      return 4 + k;
  }
  static const int kOthers[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  for (int i = 0; i < 3; i++) {
    const int i1 = kOthers[i][0], i2 = kOthers[i][1];
    for (int j = 0; j < 3; j++) {
      const int j1 = kOthers[j][0], j2 = kOthers[j][1];
      // This is pos projected on the cross product of A's axis i and B's axis j. For i = 1 the
      // index order flips its sign, which fabs makes irrelevant. A separation at i = 2, j = 1
      // returns 14.
      const float t = pos[i2] * rot[i1][j] - pos[i1] * rot[i2][j];
      if (std::fabs(t) > a[i1] * absRot[i2][j] + a[i2] * absRot[i1][j] + b[j1] * absRot[i][j2] +
                             b[j2] * absRot[i][j1])
        return 7 + 3 * i + j;
    }
  }
  return 0;
}

// The body only settles ownership; the deletion happens when the member owned is destroyed
// afterwards. When the flag is set and owned already holds the collider, nothing needs to change.
nxColliderPointerObject::~nxColliderPointerObject() {
  if (!AutoDelete) {
    // Cleared since: the collider is no longer this object's to delete.
    (void)owned.release();
  } else if (!owned) {
    owned.reset(Collider);  // borrowed at first, then handed over by setting the flag
  }
}

void nxColliderPointerObject::SetCollider(nxObject* object,
                                          std::unique_ptr<nxMeshCollider> collider) {
  auto pointer = std::make_unique<nxColliderPointerObject>(std::move(collider));
  // The release happens only once there is an object to take over; otherwise the pointer object
  // dies at the end of this function and takes the collider with it.
  if (object) object->ObjAdd(pointer.release());  // which the object owns from then on
}

void nxColliderPointerObject::SetCollider(nxObject* object, nxMeshCollider* collider) {
  auto pointer = std::make_unique<nxColliderPointerObject>(collider);
  // Without an object only the pointer object is deleted: AutoDelete is false, so the borrowed
  // collider stays.
  if (object) object->ObjAdd(pointer.release());
}

nxMeshCollider* nxColliderPointerObject::GetCollider(const nxObject* object) {
  // The lookup by Type() is what the static_cast below relies on.
  nxObject* const found = object ? object->GetObj(Type()) : nullptr;
  return found ? static_cast<nxColliderPointerObject*>(found)->Collider : nullptr;
}
