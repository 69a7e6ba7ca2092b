/*
 * Holds a set of polygons and curves over shared vertex arrays, answers segment and cross-section
 * queries on them, and draws them through a view. Vertices live in parallel object and world
 * arrays, and polygons refer to them by index. Drawing first brings the vertices into camera
 * space, with arrays cached per frame stamp, then clips and projects a polygon to a screen
 * polygon, and finally fills it or hands it to its portal. With a stack, visibility is settled in
 * a first pass and the drawing follows in a second. A BSP tree may be built over the polygons,
 * which can add vertices and polygons to the set.
 */
#include "engine/polyset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/boxpoly.h"
#include "engine/bsptree.h"
#include "engine/cbuffer.h"
#include "engine/curve.h"
#include "engine/framestamp.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/pools.h"
#include "engine/portal.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/thing.h"
#include "geom/clipper.h"
#include "geom/polygon2d.h"
#include "util/nameobject.h"

struct nxPolygonSet::VertexGrid {
  struct Key {
    int64_t x, y, z;
    bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct Hash {
    // The products are taken unsigned, so negative cells and overflow wrap in a defined way.
    size_t operator()(const Key& k) const {
      return static_cast<size_t>(static_cast<uint64_t>(k.x) * 73856093u ^
                                 static_cast<uint64_t>(k.y) * 19349663u ^
                                 static_cast<uint64_t>(k.z) * 83492791u);
    }
  };
  // Cells are 1/64 unit wide, far wider than the merge distance: a vertex that merges with a
  // point lies in the point's cell or the next one on each axis.
  static int64_t Cell(const double v) {
    // Rounding down keeps cells equally wide across zero: 0.5 gives cell 32 and -0.01 gives cell
    // -1. The limits below keep the cast within int64_t, since converting a larger double is
    // undefined.
    const double c = std::floor(v * 64);
    if (!(c > -9e18)) return c != c ? 0 : -9000000000000000000LL;  // NaN: never merges anyway
    return c < 9e18 ? static_cast<int64_t>(c) : 9000000000000000000LL;
  }
  void Add(const nxVec3& v, const int index) {
    cells[Key{Cell(v.x), Cell(v.y), Cell(v.z)}].push_back(index);
  }
  // The first vertex within 1e-6 on every axis, as the search through all of them finds it.
  int Find(const std::vector<nxVec3>& vertices, const float x, const float y, const float z) const {
    // Twice the merge distance, so that rounding in the float comparison below cannot accept a
    // vertex from a cell that was not searched. For x = 0.5 the range runs from cell 31 to cell
    // 32.
    const double margin = 2e-6;
    const int64_t x0 = Cell(x - margin), x1 = Cell(x + margin);
    const int64_t y0 = Cell(y - margin), y1 = Cell(y + margin);
    const int64_t z0 = Cell(z - margin), z1 = Cell(z + margin);
    int best = -1;
    // At most two cells per axis are visited, eight in all. The loops leave after the last cell
    // has been handled, so a range of a single cell still gets its one pass.
    for (int64_t cx = x0;; cx++) {
      for (int64_t cy = y0;; cy++) {
        for (int64_t cz = z0;; cz++) {
          const auto it = cells.find(Key{cx, cy, cz});
          // Indices go in ascending, so the first match of a cell is its earliest.
          if (it != cells.end())
            for (const int i : it->second) {
              // An earlier vertex is already known from another cell, and the indices here only
              // grow, so the rest of this cell cannot improve on it.
              if (best >= 0 && i >= best) break;
              const nxVec3& v = vertices[i];
              if (std::fabs(v.x - x) < 1e-6f && std::fabs(v.y - y) < 1e-6f &&
                  std::fabs(v.z - z) < 1e-6f) {
                best = i;
                break;
              }
            }
          if (cz == z1) break;
        }
        if (cy == y1) break;
      }
      if (cx == x1) break;
    }
    return best;
  }

  std::unordered_map<Key, std::vector<int>, Hash> cells;
};

nxPolygonSet::nxPolygonSet() = default;

// The arrays take room for 10 vertices and 6 polygons with their first: a set that never holds
// any (the reader's stand-ins for sectors not read yet) costs nothing more.
const size_t kFirstVertexRoom = 10;
const size_t kFirstPolygonRoom = 6;

nxPolygonSet::~nxPolygonSet() {
  // The tree goes first: its nodes list the polygons.
  bspTree.reset();
  polygons.Clear();
  curves.Clear();
}

// Steps back from the embedded member to the set around it by the member's offset. The pointer
// must come from a set's own container; the inner cast first moves it from the base to the whole
// Container.
nxPolygonSet* nxPolygonSet::FromContainer(nxPolygonContainer* c) {
  return reinterpret_cast<nxPolygonSet*>(reinterpret_cast<char*>(static_cast<Container*>(c)) -
                                         nxMemberOffset(&nxPolygonSet::container));
}

nxPolygonSet* nxPolygonSet::FromInterface(nxPolygonSetInterface* i) {
  return reinterpret_cast<nxPolygonSet*>(reinterpret_cast<char*>(static_cast<SetInterface*>(i)) -
                                         nxMemberOffset(&nxPolygonSet::setInterface));
}

// Object and world arrays grow together, so one index serves both. The world position starts as a
// copy of the object one. An active grid is told at once, or the next search would miss this
// vertex.
int nxPolygonSet::AddVertex(float x, float y, float z) {
  if (objectVertices.capacity() == 0) {
    objectVertices.reserve(kFirstVertexRoom);
    worldVertices.reserve(kFirstVertexRoom);
  }
  objectVertices.emplace_back(x, y, z);
  worldVertices.emplace_back(x, y, z);
  const int index = GetNumVertices() - 1;
  if (vertexGrid) vertexGrid->Add(objectVertices.back(), index);
  return index;
}

// Returns the lowest index whose vertex lies within 1e-6 on each axis, or adds a new vertex. Grid
// and linear search must agree on that choice, so that the grid changes the speed and not the
// resulting indices.
int nxPolygonSet::AddVertexSmart(float x, float y, float z) {
  if (vertexGrid) {
    const int found = vertexGrid->Find(objectVertices, x, y, z);
    return found >= 0 ? found : AddVertex(x, y, z);
  }
  for (int i = 0; i < GetNumVertices(); i++) {
    const nxVec3& v = objectVertices[i];
    if (std::fabs(v.x - x) < 1e-6f && std::fabs(v.y - y) < 1e-6f && std::fabs(v.z - z) < 1e-6f)
      return i;
  }
  return AddVertex(x, y, z);
}

nxPolygon3D* nxPolygonSet::NewPolygon(nxTextureHandle* texture) {
  auto made = std::make_unique<nxPolygon3D>(texture);
  nxPolygon3D* const p = made.get();
  p->SetSector(sector);
  AddPolygon(made.release());
  return p;
}

// Takes ownership of the polygon, which must not be deleted elsewhere afterwards.
void nxPolygonSet::AddPolygon(nxPolygon3D* polygon) {
  if (polygons.Capacity() == 0) polygons.Reserve(kFirstPolygonRoom);
  polygons.PushBack(std::unique_ptr<nxPolygon3D>(polygon));
  polygon->SetParent(this);
}

nxPolygon3D* nxPolygonSet::GetPolygon(const char* name) const {
  for (nxPolygon3D* p : polygons.Items()) {
    const char* const n = p->GetName();
    if (n && name && std::strcmp(n, name) == 0) return p;
  }
  return nullptr;
}

void nxPolygonSet::AddCurve(nxCurve* curve) {
  if (!curve) return;
  // The type test must come before the static_cast, which checks nothing itself; in a set that is
  // not a thing the curve gets no parent here.
  if (GetType().IsA(nxThing::Type())) curve->SetParentThing(static_cast<nxThing*>(this));
  curves.PushBack(std::unique_ptr<nxCurve>(curve));
}

nxCurve* nxPolygonSet::GetCurve(const char* name) const {
  if (!name) return nullptr;
  for (nxCurve* c : curves.Items()) {
    const char* const n = nxNameObject::GetName(c);
    if (n && std::strcmp(n, name) == 0) return c;
  }
  return nullptr;
}

void nxPolygonSet::Container::AddPolygon(nxSplittablePolygon* polygon) {
  // A splittable polygon of another kind gives null here and is not added.
  if (nxPolygon3D* const p = nxPolygon3D::FromSplittable(polygon))
    FromContainer(this)->AddPolygon(p);
}
int nxPolygonSet::Container::GetCount() { return FromContainer(this)->GetNumPolygons(); }
nxSplittablePolygon* nxPolygonSet::Container::GetPolygon(int i) {
  return FromContainer(this)->GetPolygon(i)->GetSplittable();
}

// ---------------------------------------------------------------------------------------------
// Camera space

void nxPolygonSet::TransformToCamera(const nxReversibleTransform& view, nxFrameStamp* stamp) {
  // Writes a camera-space copy of the world vertices, so these must be up to date first. With a
  // frame stamp the array comes from its pool; without one the set uses a vector of its own.
  const int n = GetNumVertices();
  nxVec3* out;
  if (stamp != cache.frameStamp) {
    // The chain's arrays belong to the other stamp's pool, which hands them out again.
    cache.frameStamp = stamp;
    cache.chain = nullptr;
    cache.current = nullptr;
  }
  if (cache.frameStamp) {
    // This has to be tested before lastStamp is overwritten below. Once a new frame has begun, the
    // chained arrays may already serve another set, so the chain is dropped and not followed.
    nxFrameStamp& fs = *cache.frameStamp;
    // Arrays of earlier frames went back to the pool with the frame.
    if (fs.IsOlderThanFrame(cache.lastStamp)) cache.chain = nullptr;
    cache.lastStamp = fs.GetStamp();
    cache.current = nullptr;
    // A frame can hold several stamps, so the chain may have an array for this one already;
    // reusing it avoids taking another from the pool.
    for (nxCameraVertexArray* a = cache.chain; a; a = a->chainNext)
      if (a->stamp == cache.lastStamp) {
        cache.current = a;
        break;
      }
    if (!cache.current) {
      nxCameraVertexArray* const a = fs.TakeArray();
      a->stamp = cache.lastStamp;
      a->chainNext = cache.chain;
      cache.chain = a;
      cache.current = a;
    }
    cache.current->SetCount(n);
    out = cache.current->GetVertices();
  } else {
    ownCameraVertices.resize(n);
    out = ownCameraVertices.data();
  }
  const nxMat3& m = view.m_o2t;
  const nxVec3& o = view.v_o2t;
  for (int i = 0; i < n; i++) out[i] = m * (worldVertices[i] - o);
  cameraVertices = out;
}

nxVec3* nxPolygonSet::GetCameraVertices() const {
  if (!cameraVertices) return nullptr;
  const int n = GetNumVertices();
  // Stale vertices are reported as null. The set's own vector only has to be large enough, while a
  // pooled array must also belong to the current frame, because the pool may have handed it out
  // again.
  if (!cache.frameStamp) return ownCameraVertices.size() >= size_t(n) ? cameraVertices : nullptr;
  const nxFrameStamp& fs = *cache.frameStamp;
  const nxCameraVertexArray* const current = cache.current;
  if (!current || !fs.IsOfThisFrame(cache.lastStamp) || !fs.IsOfThisFrame(current->stamp) ||
      current->GetCount() < n)
    return nullptr;
  return cameraVertices;
}

void nxPolygonSet::RefreshCamera(const nxReversibleTransform& view, nxFrameStamp* stamp) {
  // The work is skipped only if the current array carries the present stamp and exactly the
  // present vertex count, so adding a vertex forces a new transform. Without a stamp there is
  // nothing to compare, and the vertices are transformed on each call.
  if (stamp && stamp == cache.frameStamp && cache.current && cameraVertices &&
      !cache.frameStamp->IsOlderThanFrame(cache.lastStamp) &&
      cache.current->stamp == cache.frameStamp->GetStamp() &&
      cache.current->GetCount() == GetNumVertices())
    return;
  TransformToCamera(view, stamp);
}

void nxPolygonSet::GetZRange(float& zmin, float& zmax) const {
  zmin = zmax = 0;
  if (!cameraVertices || GetNumVertices() == 0) return;
  zmin = zmax = cameraVertices[0].z;
  for (int i = 1; i < GetNumVertices(); i++) {
    if (cameraVertices[i].z < zmin) zmin = cameraVertices[i].z;
    if (cameraVertices[i].z > zmax) zmax = cameraVertices[i].z;
  }
}

void nxPolygonSet::CrossSection(float z, nxPolygon2D& out) const {
  out.MakeEmpty();
  if (!cameraVertices) return;
  std::vector<nxVec2> points;
  for (const nxPolygon3D* poly : polygons.Items()) {
    const int n = poly->GetNumVertices();
    for (int i = 0; i < n; i++) {
      // Edges run from the previous vertex to the current one, and vertex 0 pairs with the last to
      // close the outline.
      const nxVec3& p = cameraVertices[poly->GetVertexIndex(i == 0 ? n - 1 : i - 1)];
      const nxVec3& c = cameraVertices[poly->GetVertexIndex(i)];
      // An edge almost level in z has no single crossing, and dividing by its z difference would
      // blow up.
      if (std::fabs(c.z - p.z) < 0.00001f) continue;
      // A positive product means both ends lie on the same side. An end exactly on z gives 0 and
      // counts as a crossing.
      if ((p.z - z) * (c.z - z) > 0) continue;
      // An edge from z 2 to z 6 cut at z 3 gives t = 0.25, a quarter of the way along.
      const float t = (z - p.z) / (c.z - p.z);
      points.emplace_back(p.x + t * (c.x - p.x), p.y + t * (c.y - p.y));
    }
  }
  // The spare entry keeps the array from being empty when no edge crosses z.
  std::vector<int> hull(points.size() + 1);
  const int count = ConvexHull2D(points.data(), static_cast<int>(points.size()), hull.data());
  for (int i = 0; i < count; i++) out.AddVertex(points[hull[i]]);
}

// Writes the indices of the hull's corners to hull, counter-clockwise with y pointing up, and
// returns their number. For the unit square the sorted order is (0,1), (0,0), (1,1), (1,0). The
// lower chain drops (1,1) and ends as (0,1), (0,0), (1,0); the upper chain adds (1,1) and returns
// to (0,1), which is not counted, leaving 4 corners.
int ConvexHull2D(const nxVec2* points, int n, int* hull) {
  if (n <= 0) return 0;
  std::vector<int> order(n);
  for (int i = 0; i < n; i++) order[i] = i;
  // By x ascending, equal x by y descending.
  std::sort(order.begin(), order.end(), [points](int a, int b) {
    return points[a].x < points[b].x || (points[a].x == points[b].x && points[a].y > points[b].y);
  });
  // Twice the signed area of the triangle o, a, b: positive for a left turn, zero for points in
  // line. Popping at <= 0 thus also removes points in the middle of an edge.
  auto turn = [points](int o, int a, int b) {
    return (points[a].x - points[o].x) * (points[b].y - points[o].y) -
           (points[a].y - points[o].y) * (points[b].x - points[o].x);
  };
  // Lower chain left to right, then upper chain right to left, each keeping left turns only;
  // the upper chain starts at the lower chain's last point, so that both chains meet there.
  std::vector<int> chain;
  for (int i = 0; i < n; i++) {
    while (chain.size() >= 2 && turn(chain[chain.size() - 2], chain.back(), order[i]) <= 0)
      chain.pop_back();
    chain.push_back(order[i]);
  }
  const size_t lower = chain.size();
  for (int i = n - 2; i >= 0; i--) {
    // The bound stops the upper chain from removing points of the finished lower one.
    while (chain.size() > lower && turn(chain[chain.size() - 2], chain.back(), order[i]) <= 0)
      chain.pop_back();
    chain.push_back(order[i]);
  }
  // The last point is the first one again.
  int count = static_cast<int>(chain.size()) - (n > 1 ? 1 : 0);
  for (int i = 0; i < count; i++) hull[i] = chain[i];
  return count;
}

// Positions and texels are parallel arrays, so the returned index is valid in both.
int nxPolygonSet::AddCurveVertex(const nxVec3& position, const nxVec2& texel) {
  curveVertices.push_back(position);
  curveTexels.push_back(texel);
  return GetNumCurveVertices() - 1;
}

void nxPolygonSet::Prepare(const nxEngineOptions& options) {
  for (nxPolygon3D* const p : polygons.Items()) p->CreateLightmaps(options);
}

// ---------------------------------------------------------------------------------------------
// Queries

void nxPolygonSet::UseBsp() {
  // The old tree is deleted before the new one is built, because building can split polygons that
  // its nodes list.
  bspTree.reset();
  bspTree.reset(BuildTree(kBspMinimizeSplits));
}

nxPolygonBspTree* nxPolygonSet::BuildTree(const int mode) {
  // Splitting adds parts to the polygon array while the tree is built.
  std::vector<nxSplittablePolygon*> own;
  // A polygon that has been split is left out, so a rebuild does not use it alongside its parts.
  // The separate list also stays valid when the set's own array grows.
  for (nxPolygon3D* p : polygons.Items())
    if (!p->IsSplit()) own.push_back(p->GetSplittable());
  // Recorded by the first build only, so it keeps the vertex count from before any splitting, even
  // after later rebuilds.
  if (unsplitVertices < 0) unsplitVertices = GetNumVertices();
  // Nothing else moves the object vertices while the tree is built, so the grid stays true.
  UseVertexGrid(true);
  nxPolygonBspTree* const tree =
      new nxPolygonBspTree(&container, own.data(), static_cast<int>(own.size()), mode);
  UseVertexGrid(false);
  return tree;
}

// Switching on always starts a new grid and enters the vertices from index 0 upwards, which gives
// Find the ascending order it relies on.
void nxPolygonSet::UseVertexGrid(const bool on) {
  vertexGrid.reset();
  if (!on) return;
  vertexGrid.reset(new VertexGrid);
  for (int i = 0; i < GetNumVertices(); i++) vertexGrid->Add(objectVertices[i], i);
}

namespace {

struct SegmentQuery {
  nxVec3 start, end;
  nxVec3* point;
  float* pr;
};

// Returns the first polygon of the list that the segment hits, or null. The result must be an
// nxPolygon3D pointer turned into void*, because the caller casts it straight back to that type.
void* TestSegment(void*, nxSplittablePolygon** list, int count, void* data) {
  SegmentQuery* const q = static_cast<SegmentQuery*>(data);
  for (int i = 0; i < count; i++) {
    nxPolygon3D* const p = nxPolygon3D::FromSplittable(list[i]);
    if (p && p->IntersectSegment(q->start, q->end, *q->point, q->pr)) return p;
  }
  return nullptr;
}

}  // namespace

nxPolygon3D* nxPolygonSet::IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                            float* pr) {
  // The tree is walked from the segment's start. Without a tree the first hit in array order is
  // returned, which need not be the one nearest to start.
  if (bspTree) {
    SegmentQuery query{start, end, &point, pr};
    return static_cast<nxPolygon3D*>(bspTree->Front2Back(start, TestSegment, &query));
  }
  for (nxPolygon3D* p : polygons.Items())
    if (p->IntersectSegment(start, end, point, pr)) return p;
  return nullptr;
}

void nxPolygonSet::CreateBoundingBox() {
  boundingBox.clear();
  const int n = GetNumVertices();
  if (n == 0) return;
  nxVec3 lo = objectVertices[0], hi = objectVertices[0];
  for (int i = 1; i < n; i++) {
    const nxVec3& v = objectVertices[i];
    lo.Set(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
    hi.Set(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
  }
  // The bits of corner select the high end of x, y and z: corner 5 is 101 in binary and gives high
  // x, low y, high z. Corners that coincide with existing vertices reuse them, so a flat set lists
  // the same index more than once.
  for (int corner = 0; corner < 8; corner++)
    boundingBox.push_back(AddVertexSmart(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                         corner & 4 ? hi.z : lo.z));
}

void nxPolygonSet::SetFog(float r, float g, float b, float density) {
  fog.enabled = true;
  fog.red = r;
  fog.green = g;
  fog.blue = b;
  fog.density = density;
}

// ---------------------------------------------------------------------------------------------
// Drawing

// Screen polygons come from the current world's pool; a set drawn without a world makes its
// own. A portal drawn from DrawPolygon recurses into another set's drawing while the screen
// polygon is still the clipper, so one shared polygon would not do.
nxPolygon2D* nxPolygonSet::TakeScreenPolygon(nxPolygon2DPool* pool) {
  return pool ? pool->Alloc() : nxPolygon2DFactory::Instance()->Create();
}

// Needs the same pool that TakeScreenPolygon was given, since that decides between returning the
// polygon to the pool and deleting it.
void nxPolygonSet::GiveBackScreenPolygon(nxPolygon2DPool* pool, nxPolygon2D* polygon) {
  if (pool) pool->Free(polygon);
  else delete polygon;
}

// Runs plane clipping, projection and clipping against the view's 2D clipper in turn and stops at
// the first that leaves nothing. The order is fixed, as the projection reads the vertices and
// count the first step produced. The scratch vertices belong to the view, so they hold just one
// polygon at a time; the lasting result is in screen.
bool nxPolygonSet::ProjectToScreen(nxPolygon3D* p, nxRenderView* view, nxPolygon2D& screen,
                                   const bool front, const bool mirror) {
  nxVec3* const clipped = view->GetScratch().clipVertices;
  int n;
  return p->ClipPolyPlane(view->IsClipPlaneUsed() ? &view->GetClipPlane() : nullptr,
                          view->GetOrigin(), clipped, n, front) &&
         p->DoPerspective(*view, clipped, n, screen, mirror, view->GetOptions()) &&
         (!view->GetClipper() || screen.ClipAgainst(view->GetClipper()));
}

void nxPolygonSet::DrawPolygons(nxPolygon3D** list, int count, nxRenderView* view, bool zTest) {
  for (int i = 0; i < count; i++) {
    nxPolygon3D* const p = list[i];
    nxPolygonSet* const set = p->GetParent();
    if (!set || p->IsSplit() || !p->GetPlane()) continue;
    // Half of a closed mesh faces away: no screen polygon or camera space is needed to see it.
    if (p->TurnedAway(view->GetOrigin(), true)) continue;
    nxPolygon2D* const screen = TakeScreenPolygon(view->GetScreenPool());
    // The list may mix polygons of several sets, so the parent is refreshed for each one; this
    // costs little when its vertices are already current.
    set->RefreshCamera(*view, view->GetFrameStamp());
    if (ProjectToScreen(p, view, *screen, true, view->IsMirrored())) {
      // Vcam(0) supplies the camera-space point on the plane, so this must follow RefreshCamera.
      p->GetPlane()->WorldToCamera(*view, p->Vcam(0));
      DrawPolygon(p, screen, view, zTest, p->GetPlane());
    }
    GiveBackScreenPolygon(view->GetScreenPool(), screen);
  }
}

bool nxPolygonSet::DrawWithCBuffer(nxSplittablePolygon** list, int count, nxRenderView* view,
                                   nxPolygon2DStack* stack) {
  // Collects visible polygons on the stack without drawing them; DrawStack does that later.
  // Returns true as soon as the c-buffer is full, leaving the rest of the list unvisited.
  nxPolygon2DPool* const pool = view->GetScreenPool();
  nxCBuffer* const cbuffer = view->GetCBuffer();
  nxFrameStats* const stats = view->GetStats();
  const bool drawPortals = view->GetOptions().DrawPortals;
  for (int i = 0; i < count; i++) {
    nxPolygon3D* const p = nxPolygon3D::FromSplittable(list[i]);
    if (!p) {
      // A sprite's box face only tells whether its sprite is still to be seen.
      if (nxObjectBoxPolygon* const box = nxObjectBoxPolygon::FromSplittable(list[i]))
        box->TestVisible(view);
      continue;
    }
    nxPolygonSet* const set = p->GetParent();
    nxPolygon2D* screen = nullptr;
    bool visible = false;
    if (set && !p->IsSplit() && p->GetPlane()) {
      screen = TakeScreenPolygon(pool);
      set->RefreshCamera(*view, view->GetFrameStamp());
      if (ProjectToScreen(p, view, *screen, true, view->IsMirrored())) {
        const nxVec2* const v = screen->GetVertices();
        const int m = screen->GetNumVertices();
        // A portal is tested but not inserted, so it does not use up the area through which the
        // polygons behind it must still be seen.
        if (!cbuffer) visible = true;
        else if (drawPortals && p->GetPortal()) visible = cbuffer->TestPolygon(v, m);
        else visible = cbuffer->InsertPolygon(v, m);
      }
    }
    // A successful push hands the screen polygon over to the stack until DrawStack returns it;
    // otherwise it goes back here.
    if (visible && stack->Push(p, screen)) {
      if (stats) stats->cbufferAccepted++;
      if (cbuffer && cbuffer->IsFull()) return true;
    } else {
      if (screen) GiveBackScreenPolygon(pool, screen);
      if (stats) stats->cbufferRejected++;
    }
  }
  return false;
}

void nxPolygonSet::DrawStack(nxPolygon2DStack* stack, nxRenderView* view) {
  nxPolygon3D* p;
  nxPolygon2D* screen;
  while (stack->Pop(p, screen)) {
    if (nxPolygonSet* const set = p->GetParent()) {
      // Drawing a portal popped earlier can move this set on to another camera, so its vertices
      // are checked again. The plane holds a single camera-space version and is recomputed right
      // before use.
      set->RefreshCamera(*view, view->GetFrameStamp());
      p->GetPlane()->WorldToCamera(*view, p->Vcam(0));
      DrawPolygon(p, screen, view, false, p->GetPlane());
    }
    GiveBackScreenPolygon(view->GetScreenPool(), screen);
  }
}

void nxPolygonSet::DrawPolygon(nxPolygon3D* polygon, nxPolygon2D* polygon2d, nxRenderView* view,
                               bool zTest, nxPolyPlane* plane) {
  // The plane must already be in camera space for this view, as the fog and the drawing steps
  // below read it that way. A callback is told of the polygon before portals are handled.
  if (nxDrawFunc callback = view->GetCallback()) {
    callback(view, kCallbackPolygon, polygon);
    callback(view, kCallbackPolygon2D, polygon2d);
  }
  if (nxFogVolume* const top = view->GetFirstFog()) top->exitPlane = plane->CameraPlane();
  if (nxFrameStats* const stats = view->GetStats()) stats->polygonsDrawn++;
  if (polygon->GetPortal() && view->GetOptions().DrawPortals) {
    nxPortal::DrawPortalPolygon(this, polygon, polygon2d, view, plane);
    return;
  }
  // With a callback set, ordinary polygons are reported and not filled, while portals above are
  // still followed.
  if (view->GetCallback()) return;
  DrawFilled(*polygon2d, view, polygon, plane, zTest);
}

// ---------------------------------------------------------------------------------------------
// Interface

const nxInterfaceEntry* nxPolygonSet::GetInterfaceTable() const {
  static const nxInterfaceEntry table[] = {
      NX_INTERFACE_ENTRY(IID_nxPolygonSetInterface, nxPolygonSet, setInterface), NX_INTERFACE_END};
  return table;
}

nxResult nxPolygonSet::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

// The embedded interface forwards queries and reference counts to the set around it, so both share
// one count and one lifetime.
nxResult nxPolygonSet::SetInterface::QueryInterface(const nxIID& iid, void** out) {
  return FromInterface(this)->QueryInterface(iid, out);
}
uint32_t nxPolygonSet::SetInterface::AddRef() {
  return static_cast<uint32_t>(FromInterface(this)->AddRef());
}
uint32_t nxPolygonSet::SetInterface::Release() {
  return static_cast<uint32_t>(FromInterface(this)->Release());
}
// The caller receives the pointer GetName returned, not a copy made here, and name itself must not
// be null.
nxResult nxPolygonSet::SetInterface::GetName(const char** name) {
  *name = FromInterface(this)->GetName();
  return kOk;
}
