/*
 * Holds a viewing cone as an apex, a ring of vertices relative to that apex and an optional back
 * plane, and cuts polygons to fit it. Intersect starts a new frustum from a polygon, trims it with
 * ClipToEdgePlane along this one's edges, then with ClipToPlane at the back plane. Both clips
 * rewrite the vertices of the object they are called on and empty it when nothing is left, so
 * Intersect tests for that as it goes.
 */
#include "geom/frustrum.h"

#include <algorithm>

#include "geom/growarray.h"
#include "geom/math3d.h"
#include "geom/transform.h"

namespace {
// Vertices the general plane clip can produce.
const int kMaxClipVertices = 100;
}  // namespace

nxFrustrum::nxFrustrum(const nxVec3& o, const nxVec3* v, const int n, const nxPlane3* plane)
    : origin(o),
      num_vertices(0),
      maxVertices(0),
      backplane(plane ? std::make_unique<nxPlane3>(*plane) : nullptr),
      wide(0),
      mirrored(0) {
  if (n > 0) {
    // With v null nothing is copied, yet n vertices are still counted; the caller must fill them
    // in before use.
    vertices = nxGrowArrayCopy(v, v ? n : 0, n);
    num_vertices = maxVertices = n;
  }
}

nxFrustrum::nxFrustrum(const nxFrustrum& copy)
    : origin(copy.origin),
      vertices(nxGrowArrayCopy(copy.vertices.get(), copy.num_vertices, copy.maxVertices)),
      num_vertices(copy.num_vertices),
      maxVertices(copy.maxVertices),
      backplane(copy.backplane ? std::make_unique<nxPlane3>(*copy.backplane) : nullptr),
      wide(copy.wide),
      mirrored(copy.mirrored) {}

nxFrustrum::~nxFrustrum() = default;

// n is the room added to the present capacity, not the new total.
void nxFrustrum::Grow(const int n) {
  nxGrowArrayMakeRoom(vertices, num_vertices, maxVertices, maxVertices + n);
}

void nxFrustrum::AddVertex(const nxVec3& v) {
  if (num_vertices >= maxVertices) Grow(10);
  vertices[num_vertices++] = v;
}

void nxFrustrum::ExtendVertices(const int n) {
  if (n > 0) Grow(n);
}

void nxFrustrum::SetBackPlane(const nxPlane3& plane) {
  backplane = std::make_unique<nxPlane3>(plane);
}

void nxFrustrum::RemoveBackPlane() { backplane.reset(); }

void nxFrustrum::MakeEmpty() {
  vertices.reset();
  RemoveBackPlane();
  num_vertices = maxVertices = 0;
  wide = mirrored = 0;
}

void nxFrustrum::MakeInfinite() {
  MakeEmpty();
  // Must follow MakeEmpty, which clears this flag.
  wide = 1;
}

void nxFrustrum::Transform(const nxTransform& t) {
  origin = t.Other2This(origin);
  // Only the matrix is applied: the vertices are offsets from the apex, and the apex has already
  // taken the translation.
  for (int i = 0; i < num_vertices; i++) vertices[i] = t.m_o2t * vertices[i];
  // The plane is relative to the apex, like the vertices: it turns with them and keeps D.
  if (backplane) backplane->SetNormal(t.m_o2t * backplane->Normal());
}

// p is relative to the apex, like the vertices. Points on an edge plane or on the back plane count
// as inside.
bool nxFrustrum::Contains(const nxVec3& p) const {
  if (backplane && backplane->Classify(p) > 0) return false;
  if (num_vertices == 0) return true;
  const nxVec3* prev = &vertices[num_vertices - 1];
  for (int i = 0; i < num_vertices; i++) {
    if (p * (vertices[i] % *prev) < 0) return false;
    prev = &vertices[i];
  }
  return true;
}

// Cuts the ring with the plane through the apex, a and b. The ring must be convex, so that the
// vertices on the other side from the last one form a single run f .. l.
void nxFrustrum::ClipToEdgePlane(const nxVec3& a, const nxVec3& b) {
  if (num_vertices < 1) return;
  // A cut adds at most one vertex. Growing comes before the array pointer v is taken below.
  if (num_vertices >= maxVertices - 3) Grow(3);

  const nxVec3 normal = mirrored ? b % a : a % b;
  const int last = num_vertices - 1;
  const bool lastOutside = normal * vertices[last] > 0;
  auto outside = [&](const int i) { return (normal * vertices[i] > 0); };

  int f = 0;
  while (f < last && outside(f) == lastOutside) f++;
  // All vertices lie on one side: either everything goes or nothing changes.
  if (f == last) {
    if (lastOutside) MakeEmpty();
    return;
  }
  // Needs no lower bound, because vertex f is on the other side and stops the search.
  int l = last - 1;
  while (outside(l) == lastOutside) l--;

  nxVec3 i1, i2;
  // i1 lies on the edge entering the run, i2 on the edge leaving it. If f is 0, the entering edge
  // starts at the last vertex.
  IntersectLinePlane(vertices[f == 0 ? last : f - 1], vertices[f], normal, a, i1);
  IntersectLinePlane(vertices[l], vertices[l + 1], normal, a, i2);

  const int run = l - f + 1;
  nxVec3* const v = vertices.get();
  if (lastOutside) {
    // The run f .. l is what stays inside.
    std::copy(v + f, v + l + 1, v);
    // i2 goes first to keep the ring's order: it follows l, and i1 leads back to f.
    vertices[run] = i2;
    vertices[run + 1] = i1;
    num_vertices = run + 2;
  } else {
    // The run f .. l is outside: two crossing points take its place.
    const int tail = num_vertices - (l + 1);
    const int newCount = num_vertices - run + 2;
    // The tail shifts to leave exactly two slots, and the copy direction keeps overlapping moves
    // intact. Cutting one corner off a square moves the tail up by one and gives 4 - 1 + 2 = 5
    // vertices.
    if (run > 2) std::copy(v + l + 1, v + num_vertices, v + f + 2);
    else if (run < 2) std::copy_backward(v + l + 1, v + num_vertices, v + f + 2 + tail);
    vertices[f] = i1;
    vertices[f + 1] = i2;
    num_vertices = newCount;
  }
}

// Keeps the side where Classify is not positive. False means the work buffer was too small and the
// vertices are unchanged; an emptied frustum still returns true.
bool nxFrustrum::ClipToPlane(const nxPlane3& plane) {
  int inside = 0;
  for (int i = 0; i < num_vertices; i++)
    if (plane.Classify(vertices[i]) <= 0) inside++;
  if (inside == 0) {
    MakeEmpty();
    return true;
  }
  if (inside == num_vertices) return true;

  nxVec3 work[kMaxClipVertices];
  int count = 0;
  auto emit = [&](const nxVec3& v) {
    if (count >= kMaxClipVertices) return false;
    work[count++] = v;
    return true;
  };
  const nxVec3* prev = &vertices[num_vertices - 1];
  bool prevIn = plane.Classify(*prev) <= 0;
  for (int i = 0; i < num_vertices; i++) {
    const nxVec3* cur = &vertices[i];
    const bool curIn = plane.Classify(*cur) <= 0;
    if (prevIn != curIn) {
      nxVec3 crossing;
      float t;
      // The crossing exists; should rounding say otherwise, the inside end stands in for it.
      if (!IntersectSegmentPlane(*prev, *cur, plane, crossing, t)) crossing = prevIn ? *prev : *cur;
      // The crossing goes in before the current vertex to keep the ring's order. A triangle with
      // one vertex outside becomes two kept vertices and two crossings.
      if (!emit(crossing)) return false;
    }
    if (curIn && !emit(*cur)) return false;
    prev = cur;
    prevIn = curIn;
  }

  // The old vertices need not be carried over, since the result is complete in work.
  if (maxVertices <= count) {
    maxVertices = count + 2;
    vertices = nxGrowArrayCopy<nxVec3>(nullptr, 0, maxVertices);
  }
  std::copy(work, work + count, vertices.get());
  num_vertices = count;
  return true;
}

// Returns a new frustum that the caller owns, or null when nothing is left. The polygon must be
// relative to this apex.
nxFrustrum* nxFrustrum::Intersect(const nxVec3* polygon, const int n) const {
  if (IsEmpty() || n <= 0) return nullptr;
  auto result = std::make_unique<nxFrustrum>(origin, polygon, n, nullptr);
  // Set before clipping, because ClipToEdgePlane reads it to choose the direction of its normal.
  result->mirrored = mirrored;
  if (wide && !backplane) return result.release();

  if (num_vertices > 0) {
    const nxVec3* prev = &vertices[num_vertices - 1];
    for (int i = 0; i < num_vertices; i++) {
      result->ClipToEdgePlane(*prev, vertices[i]);
      if (result->IsEmpty()) return nullptr;
      prev = &vertices[i];
    }
  }
  if (backplane) {
    // A refused clip is also answered with null.
    if (!result->ClipToPlane(*backplane) || result->IsEmpty()) return nullptr;
  }
  return result.release();
}
