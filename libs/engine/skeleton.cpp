// Skeleton templates and the per-sprite states that pose a frame's vertices.
#include "engine/skeleton.h"

#include <cmath>
#include <memory>

#include "engine/globals.h"

namespace {

// Moves the corners outwards only, so min and max must already hold a point of the box or an
// inverted box that the first point replaces.
void Widen(const nxVec3& p, nxVec3& min, nxVec3& max) {
  min = nxVec3(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
  max = nxVec3(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Template side

// One sibling at a time, so that a long list does not nest its destructors.
nxSkeletonLimb::~nxSkeletonLimb() {
  while (children) children = std::move(children->next);
}

void nxSkeletonLimb::AddChild(nxSkeletonLimb* child) {
  if (!child) return;
  // The old list moves behind the child before the reset; otherwise the reset would delete the
  // siblings.
  child->next = std::move(children);
  children.reset(child);
}

void nxSkeletonLimb::ComputeBoundingBox(const nxVec3* frame, int count) {
  bool first = true;
  for (int j : vertices) {
    if (!frame || j < 0 || j >= count) continue;
    // The first usable vertex replaces the old box, so computing another frame does not add to the
    // previous one.
    if (first) boxMin = boxMax = frame[j];
    else Widen(frame[j], boxMin, boxMax);
    first = false;
  }
  for (nxSkeletonLimb* c = children.get(); c; c = c->next.get())
    c->ComputeBoundingBox(frame, count);
}

void nxSkeletonLimb::RemapVertices(const int* map, int count) {
  // The map needs count entries; an index outside that range stays as it is.
  for (int& j : vertices)
    if (j >= 0 && j < count) j = map[j];
  for (nxSkeletonLimb* c = children.get(); c; c = c->next.get()) c->RemapVertices(map, count);
}

bool nxSkeletonLimb::CheckVertices(int count) {
  bool good = true;
  std::vector<int> kept;
  for (int j : vertices) {
    if (j >= 0 && j < count) {
      kept.push_back(j);
      continue;
    }
    nxEnginePrintf(kMsgFatalError, "Skeleton limb names vertex %d of %d; it is left out!\n", j,
                   count);
    good = false;
  }
  vertices.swap(kept);
  // The recursive call stands before good, so the children are still cleaned after a bad index has
  // been found; the other order would skip them.
  for (nxSkeletonLimb* c = children.get(); c; c = c->next.get())
    good = c->CheckVertices(count) && good;
  return good;
}

// Limbs added as A, B, C are listed C, B, A, and putting each state at the head turns this back
// into A, B, C. The state keeps a plain pointer to its limb, so the template must outlive it.
void nxSkeletonLimb::FillState(nxSkeletonLimbState* state) const {
  state->limb = this;
  for (const nxSkeletonLimb* c = children.get(); c; c = c->next.get()) {
    // CreateState is virtual, so a connection below yields a connection state with its own
    // transform.
    std::unique_ptr<nxSkeletonLimbState> child(c->CreateState());
    // Each new child at the head: the state visits children in the reverse of the limbs.
    child->next = std::move(state->children);
    state->children = std::move(child);
  }
}

nxSkeletonLimbState* nxSkeletonLimb::CreateState() const {
  auto state = std::make_unique<nxSkeletonLimbState>();
  FillState(state.get());
  return state.release();
}

nxSkeletonLimbState* nxSkeletonConnection::CreateState() const {
  // The state starts with a copy of the transform; a later SetTransform on the template does not
  // reach it.
  auto state = std::make_unique<nxSkeletonConnectionState>(transform);
  FillState(state.get());
  return state.release();
}

nxSkeletonLimbState* nxSkeleton::CreateState() const {
  auto state = std::make_unique<nxSkeletonState>();
  FillState(state.get());
  return state.release();
}

// ---------------------------------------------------------------------------------------------
// State side

nxSkeletonLimbState::~nxSkeletonLimbState() {
  while (children) children = std::move(children->next);
}

void nxSkeletonLimbState::TransformOwn(const nxAffine& t, const nxVec3* source, nxVec3* destination,
                                       int count) const {
  // The children go first, so a vertex named by both this limb and a child ends up with this
  // limb's transform.
  for (nxSkeletonLimbState* c = children.get(); c; c = c->next.get())
    c->Transform(t, source, destination, count);
  if (!limb) return;
  const int* const indices = limb->GetVertices();
  for (int i = 0; i < limb->GetNumVertices(); i++) {
    const int j = indices[i];
    if (j >= 0 && j < count) destination[j] = t.Apply(source[j]);
  }
}

void nxSkeletonLimbState::Transform(const nxAffine& t, const nxVec3* source, nxVec3* destination,
                                    int count) const {
  TransformOwn(t, source, destination, count);
}

void nxSkeletonLimbState::BoundOwn(const nxAffine& t, nxVec3& min, nxVec3& max) const {
  // A limb without vertices is skipped, since its default box at the origin would stretch the
  // result.
  if (limb && limb->GetNumVertices() > 0) {
    nxVec3 lo, hi;
    limb->GetBoundingBox(lo, hi);
    // Each bit picks the low or high side of one axis: bits = 5 gives hi.x, lo.y, hi.z. All eight
    // corners are needed because a rotation can make any of them the outermost.
    for (int bits = 0; bits < 8; bits++)
      Widen(t.Apply(nxVec3(bits & 1 ? hi.x : lo.x, bits & 2 ? hi.y : lo.y, bits & 4 ? hi.z : lo.z)),
            min, max);
  }
  for (nxSkeletonLimbState* c = children.get(); c; c = c->next.get())
    c->ComputeBoundingBox(t, min, max);
}

void nxSkeletonLimbState::ComputeBoundingBox(const nxAffine& t, nxVec3& min, nxVec3& max) const {
  BoundOwn(t, min, max);
}

void nxSkeletonConnectionState::Transform(const nxAffine& t, const nxVec3* source,
                                          nxVec3* destination, int count) const {
  // The connection's own transform applies first, then the parent's. With identity matrices, an
  // origin of (1, 0, 0) and a parent offset of (5, 0, 0), the point (0, 0, 0) goes to (-1, 0, 0)
  // and then to (4, 0, 0).
  TransformOwn(t.After(nxAffine::FromTransform(transform)), source, destination, count);
}

void nxSkeletonConnectionState::ComputeBoundingBox(const nxAffine& t, nxVec3& min,
                                                   nxVec3& max) const {
  // Must compose in the same order as Transform, or the box would not follow the posed vertices.
  BoundOwn(t.After(nxAffine::FromTransform(transform)), min, max);
}

void nxSkeletonState::Pose(const nxAffine& root, const nxVec3* source, nxVec3* destination,
                           int count) const {
  // Limb vertices are overwritten by the walk that follows, which reads source again; source and
  // destination must therefore be separate arrays, or those vertices would be transformed twice.
  for (int j = 0; j < count; j++) destination[j] = root.Apply(source[j]);
  Transform(root, source, destination, count);
}

void nxSkeletonState::ComputeBoundingBox(const nxAffine& t, nxVec3& min, nxVec3& max) const {
  min = nxVec3(1e7f, 1e7f, 1e7f);
  max = nxVec3(-1e7f, -1e7f, -1e7f);
  // Only the root resets the box; the limb and connection states below just widen it, so their
  // boxes add up.
  BoundOwn(t, min, max);
}

namespace {

void CollectConnections(const nxSkeletonLimbState* state,
                        std::vector<nxSkeletonConnectionState*>& out) {
  for (nxSkeletonLimbState* c = state->GetFirstChild(); c; c = c->GetNext()) {
    // The type check is what makes the cast valid. The walk goes on below plain limbs too, so
    // connections nested under them are found, each parent before its children.
    if (c->GetType().IsA(nxSkeletonConnectionState::Type()))
      out.push_back(static_cast<nxSkeletonConnectionState*>(c));
    CollectConnections(c, out);
  }
}

}  // namespace

void nxSkeletonState::ListConnections(std::vector<nxSkeletonConnectionState*>& out) const {
  // The list is filled anew with pointers the state tree still owns; they last no longer than the
  // tree.
  out.clear();
  CollectConnections(this, out);
}
