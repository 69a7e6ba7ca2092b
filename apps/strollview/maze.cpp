#include "apps/strollview/maze.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "apps/strollview/strollview.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "geom/frustrum.h"
#include "util/dataobject.h"
#include "util/nameobject.h"

// ---------------------------------------------------------------------------------------------
// The sparse grid

nxSparseGrid3D::~nxSparseGrid3D() { Clear(); }

void nxSparseGrid3D::Clear() {
  // Node by node: freeing a list through its owners would recurse once a node.
  while (head) {
    XNode* const xn = head.get();
    while (xn->head) {
      YNode* const yn = xn->head.get();
      while (yn->head) yn->head = std::move(yn->head->next);
      xn->head = std::move(yn->next);
    }
    head = std::move(xn->next);
  }
}

nxSparseGrid3D::XNode* nxSparseGrid3D::FindX(const int32_t x) const {
  for (XNode* n = head.get(); n; n = n->next.get())
    if (n->x == x) return n;
  return nullptr;
}

nxSparseGrid3D::YNode* nxSparseGrid3D::FindY(const XNode* xnode, const int32_t y) {
  for (YNode* n = xnode ? xnode->head.get() : nullptr; n; n = n->next.get())
    if (n->y == y) return n;
  return nullptr;
}

nxSparseGrid3D::ZNode* nxSparseGrid3D::FindZ(const YNode* ynode, const int32_t z) {
  for (ZNode* n = ynode ? ynode->head.get() : nullptr; n; n = n->next.get())
    if (n->z == z) return n;
  return nullptr;
}

namespace {

// Puts a new node with that key at the head of a list and returns it.
template <typename Node, typename Key>
Node* Push(std::unique_ptr<Node>& head, const Key key) {
  std::unique_ptr<Node> node(new Node{key, {}, nullptr, {}});
  if (head) head->prev = node.get();
  node->next = std::move(head);
  head = std::move(node);
  return head.get();
}

// Takes the node out of its list and frees it.
template <typename Node>
void Unlink(std::unique_ptr<Node>& head, Node* node) {
  Node* const before = node->prev;
  std::unique_ptr<Node>& owner = before ? before->next : head;
  const std::unique_ptr<Node> taken = std::move(owner);
  owner = std::move(taken->next);
  if (owner) owner->prev = before;
}

}  // namespace

void* nxSparseGrid3D::Set(const int32_t x, const int32_t y, const int32_t z, void* value) {
  XNode* xn = FindX(x);
  if (!xn) xn = Push(head, x);
  YNode* yn = FindY(xn, y);
  if (!yn) yn = Push(xn->head, y);
  ZNode* zn = FindZ(yn, z);
  if (!zn) zn = Push(yn->head, z);
  zn->value = value;
  return value;
}

void* nxSparseGrid3D::Get(const int32_t x, const int32_t y, const int32_t z) const {
  const ZNode* const zn = FindZ(FindY(FindX(x), y), z);
  return zn ? zn->value : nullptr;
}

void nxSparseGrid3D::Delete(const int32_t x, const int32_t y, const int32_t z) {
  XNode* const xn = FindX(x);
  YNode* const yn = FindY(xn, y);
  ZNode* const zn = FindZ(yn, z);
  if (!zn) return;
  Unlink(yn->head, zn);
  if (yn->head) return;
  Unlink(xn->head, yn);
  if (xn->head) return;
  Unlink(head, xn);
}

// ---------------------------------------------------------------------------------------------
// Cells and walls

namespace {

// The six walls of cell (x, y, z), in the order they are built; X = 2x, Y = 2y, Z = 2z. The
// corner order gives the polygons their facing and the textures their orientation.
struct WallShape {
  const char* name;
  float corners[4][3];  // offsets from the cell centre
  float inward[3];
};
const WallShape kWalls[] = {
    {"n", {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {0, 0, -0.1f}},
    {"e", {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {-0.1f, 0, 0}},
    {"w", {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}, {0.1f, 0, 0}},
    {"s", {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, {0, 0, 0.1f}},
    {"f", {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, {0, 0.1f, 0}},
    {"c", {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {0, -0.1f, 0}},
};

int Random() { return StrollRandom(); }
float Unit() { return float(Random()) / 32767.0f; }
float Signed() { return float(Random()) / 16383.0f - 1; }

// The named wall of a built cell towards the other position.
nxPolygon3D* FacingPolygon(const nxMazeCell* cell, const int32_t ox, const int32_t oy,
                           const int32_t oz) {
  return cell->sector->GetPolygon(MazeFacingWall(cell->x, cell->y, cell->z, ox, oy, oz));
}

// Lights a cell in the middle of drawing a frame. A light's walk starts a new frame of the
// world's camera-vertex pool, which would hand the vertex arrays of the sectors still being
// drawn to the walk; instead the walk gets a camera space of its own in the running frame, and
// the drawing finds its own vertices again afterwards. The cell is lit with the world's
// settings and without its lightmap cache: its lightmaps are neither read from nor written to it.
class nxLightingAside {
 public:
  explicit nxLightingAside(nxWorld* world) : stamp(&world->GetFrameStamp()) {
    previous = stamp->NewStamp();
  }
  ~nxLightingAside() { stamp->SetStamp(previous); }
  nxLightingAside(const nxLightingAside&) = delete;
  nxLightingAside& operator=(const nxLightingAside&) = delete;

 private:
  nxFrameStamp* const stamp;
  uint32_t previous = 0;
};

}  // namespace

const char* MazeFacingWall(const int32_t x, const int32_t y, const int32_t z, const int32_t ox,
                           const int32_t oy, const int32_t oz) {
  if (ox != x) return ox > x ? "e" : "w";
  if (oy != y) return oy > y ? "c" : "f";
  return oz > z ? "n" : "s";
}

nxInfiniteMaze::nxInfiniteMaze() : grid(new nxSparseGrid3D()) {}

// The sectors keep data objects that point at the records; nothing reads them once the maze is
// gone, and the world deletes the data objects with the sectors.
nxInfiniteMaze::~nxInfiniteMaze() = default;

nxMazeCell* nxInfiniteMaze::GetCell(const int32_t x, const int32_t y, const int32_t z) const {
  void* const value = grid->Get(x, y, z);
  return value == Placeholder() ? nullptr : static_cast<nxMazeCell*>(value);
}

nxMazeCell* nxInfiniteMaze::CreateCell(nxWorld* into, const int32_t x, const int32_t y,
                                       const int32_t z) {
  if (nxMazeCell* const built = GetCell(x, y, z)) return built;
  world = into;
  nxSector* const sector = world->NewSector();
  char name[32];
  std::snprintf(name, sizeof(name), "r%d_%d_%d", int(x), int(y), int(z));
  nxNameObject::AddName(sector, name);
  const nxTextureList* const textures = world->GetTextures();
  nxTextureHandle* const inner = textures ? textures->FindByName("txt") : nullptr;
  nxTextureHandle* const side = textures ? textures->FindByName("txt2") : nullptr;

  const nxVec3 centre(2.0f * float(x), 2.0f * float(y), 2.0f * float(z));
  for (const WallShape& w : kWalls) {
    nxVec3 p[4];
    for (int i = 0; i < 4; i++)
      p[i] = centre + nxVec3(w.corners[i][0], w.corners[i][1], w.corners[i][2]);
    CreateWall(sector, w.name, inner, side, p[0], p[1], p[2], p[3],
               nxVec3(w.inward[0], w.inward[1], w.inward[2]));
  }

  // The draws come in this order: colour blue, green, red, the radius, then the centre z, y, x.
  const float b = Unit(), g = Unit(), r = Unit();
  const float radius = 1 + 3 * Unit();
  const float lz = centre.z + 0.9f * Signed();
  const float ly = centre.y + 0.9f * Signed();
  const float lx = centre.x + 0.9f * Signed();
  sector->AddLight(new nxStatLight(lx, ly, lz, radius, r, g, b, false));

  cells.push_back(std::make_unique<nxMazeCell>(nxMazeCell{x, y, z, sector}));
  nxMazeCell* const cell = cells.back().get();
  grid->Set(x, y, z, cell);
  sector->ObjAdd(new nxDataObject(cell));
  return cell;
}

void nxInfiniteMaze::CreateWall(nxSector* sector, const char* name, nxTextureHandle* inner,
                                nxTextureHandle* side, const nxVec3& p1, const nxVec3& p2,
                                const nxVec3& p3, const nxVec3& p4, const nxVec3& offset) {
  const nxVec3 c = (p1 + p2 + p3 + p4) / 4;
  // The wall's own axis keeps its place on the cell boundary; the other two shrink to 0.9.
  nxVec3 scale(0.9f, 0.9f, 0.9f);
  if (offset.x != 0) scale.x = 0;
  else if (offset.y != 0) scale.y = 0;
  else scale.z = 0;
  const auto shrink = [&](const nxVec3& p) {
    return nxVec3(c.x + scale.x * (p.x - c.x), c.y + scale.y * (p.y - c.y),
                  c.z + scale.z * (p.z - c.z));
  };
  const nxVec3 q[4] = {shrink(p1), shrink(p2), shrink(p3), shrink(p4)};

  const auto quad = [&](nxTextureHandle* texture, const char* polygonName, const nxVec3& a,
                        const nxVec3& b, const nxVec3& cc, const nxVec3& d) {
    nxPolygon3D* const polygon = sector->NewPolygon(texture);
    if (polygonName) nxNameObject::AddName(polygon, polygonName);
    for (const nxVec3* v : {&a, &b, &cc, &d}) polygon->AddVertexXYZ(v->x, v->y, v->z);
    polygon->SetTextureSpaceVectors(a, b, 1);
  };
  quad(inner, name, q[0], q[1], q[2], q[3]);
  for (int i = 0; i < 4; i++) {
    const nxVec3& from = q[(i + 1) % 4];
    const nxVec3& to = q[i];
    quad(side, nullptr, from, to, to + offset, from + offset);
  }
}

void nxInfiniteMaze::Connect(const int32_t x1, const int32_t y1, const int32_t z1, const int32_t x2,
                             const int32_t y2, const int32_t z2, const bool both) {
  const nxMazeCell* const one = GetCell(x1, y1, z1);
  const nxMazeCell* const two = GetCell(x2, y2, z2);
  if (!one || !two) return;
  if (nxPolygon3D* const wall = FacingPolygon(two, x1, y1, z1))
    wall->SetPortalToSector(one->sector);
  if (!both) return;
  if (nxPolygon3D* const wall = FacingPolygon(one, x2, y2, z2))
    wall->SetPortalToSector(two->sector);
}

void nxInfiniteMaze::AddExit(const int32_t fx, const int32_t fy, const int32_t fz, const int32_t tx,
                             const int32_t ty, const int32_t tz) {
  const nxMazeCell* const from = GetCell(fx, fy, fz);
  if (!from) return;
  nxPolygon3D* const wall = FacingPolygon(from, tx, ty, tz);
  if (!wall) return;
  // A placeholder over a built cell would lose its record and build the cell a second time.
  if (const nxMazeCell* const to = GetCell(tx, ty, tz)) {
    wall->SetPortalToSector(to->sector);
    return;
  }
  wall->SetPortal(new nxMazeCellBuilder(this, fx, fy, fz, tx, ty, tz));
  grid->Set(tx, ty, tz, Placeholder());
}

void nxInfiniteMaze::AddRandomExits(const int32_t x, const int32_t y, const int32_t z) {
  static const int32_t kNeighbours[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                            {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  int wanted = ((Random() >> 3) % 2) + 1;
  for (int attempts = 1000; wanted > 0 && attempts > 0; attempts--) {
    const int32_t* const d = kNeighbours[(Random() >> 3) % 6];
    const int32_t nx = x + d[0], ny = y + d[1], nz = z + d[2];
    if (grid->Get(nx, ny, nz)) continue;
    AddExit(x, y, z, nx, ny, nz);
    wanted--;
  }
}

void nxInfiniteMaze::BuildTarget(nxMazeCellBuilder* builder, nxDriver3D* g3d) {
  if (builder->GetSector() || !world) return;
  const nxMazeCell* const cell = CreateCell(world, builder->tx, builder->ty, builder->tz);
  if (const nxMazeCell* const source = GetCell(builder->sx, builder->sy, builder->sz))
    if (nxPolygon3D* const back = FacingPolygon(cell, source->x, source->y, source->z))
      back->SetPortalToSector(source->sector);
  builder->SetSector(cell->sector);
  AddRandomExits(cell->x, cell->y, cell->z);

  nxSector* const sector = cell->sector;
  {
    const nxLightingAside aside(world);
    sector->Prepare(world->options);
    sector->InitLightmaps(world->options, nullptr);
    sector->ShineLights(nullptr, world->options, nullptr);
    // Before the mipmaps are made from the lightmaps, so that every level shows this light.
    builder->ReplayPending();
    sector->CreateLightmapMipmaps(g3d, world->options);
    // Finished like the cells of the start: the lights of cells built later leave these
    // lightmaps as the driver has them.
    sector->CacheLightmaps(nullptr);
  }
  Strollview::AttachWorldColliders(sector);
}

nxSector* nxInfiniteMaze::BuildStart(nxWorld* into) {
  static const int32_t kCells[][3] = {{0, 0, 0},  {0, 0, 1},  {0, 0, 2}, {1, 0, 2},  {0, 1, 2},
                                      {1, 1, 2},  {0, 0, 3},  {0, 0, 4}, {-1, 0, 4}, {-2, 0, 4},
                                      {0, -1, 3}, {0, -2, 3}, {0, 1, 3}, {0, 2, 3}};
  static const int32_t kLinks[][6] = {
      {0, 0, 0, 0, 0, 1},  {0, 0, 1, 0, 0, 2},   {0, 0, 2, 0, 0, 3},  {0, 0, 2, 1, 0, 2},
      {0, 0, 2, 0, 1, 2},  {1, 1, 2, 0, 1, 2},   {1, 1, 2, 1, 0, 2},  {0, 0, 3, 0, 0, 4},
      {-1, 0, 4, 0, 0, 4}, {-2, 0, 4, -1, 0, 4}, {0, 0, 3, 0, -1, 3}, {0, -1, 3, 0, -2, 3},
      {0, 0, 3, 0, 1, 3},  {0, 1, 3, 0, 2, 3}};
  nxSector* start = nullptr;
  for (const auto& c : kCells) {
    nxSector* const sector = CreateCell(into, c[0], c[1], c[2])->sector;
    if (!start) start = sector;
  }
  for (const auto& l : kLinks) Connect(l[0], l[1], l[2], l[3], l[4], l[5], true);
  AddExit(-2, 0, 4, -2, 1, 4);
  return start;
}

// ---------------------------------------------------------------------------------------------
// The builder portal

nxMazeCellBuilder::nxMazeCellBuilder(nxInfiniteMaze* maze, const int32_t sx, const int32_t sy,
                                     const int32_t sz, const int32_t tx, const int32_t ty,
                                     const int32_t tz)
    : maze(maze), sx(sx), sy(sy), sz(sz), tx(tx), ty(ty), tz(tz) {}

nxMazeCellBuilder::~nxMazeCellBuilder() {
  while (pending) pending = std::move(pending->next);
}

nxSector* nxMazeCellBuilder::FollowSegment(nxReversibleTransform& transform, nxVec3& position,
                                           bool& mirror) {
  if (GetSector()) return nxPortal::FollowSegment(transform, position, mirror);
  // The whole move goes back to where it started, in the sector it started in.
  position = transform.GetOrigin();
  return nullptr;
}

bool nxMazeCellBuilder::Draw(nxPolygon2D* screen, nxPolygon3D* polygon, nxRenderView* view) {
  if (!GetSector() && maze) maze->BuildTarget(this, view->GetDriver3D());
  return nxPortal::Draw(screen, polygon, view);
}

void nxMazeCellBuilder::CheckFrustum(nxShineContext& context) {
  if (GetSector()) {
    nxPortal::CheckFrustum(context);
    return;
  }
  // A dynamic light comes again every time it is set up, and a callback walk (an overlay of
  // the frame) only reports: neither has anything to add to the cell's lightmaps.
  if (context.dynamic || context.callback) return;
  std::unique_ptr<nxPendingLightView> record(
      new nxPendingLightView{std::move(pending), context, nullptr});
  // The walk's own frustum and shadows end with the walk.
  if (context.frustum) record->frustum = std::make_unique<nxFrustrum>(*context.frustum);
  record->view.frustum = record->frustum.get();
  // The walk's progress pulse is gone too by the time the cell is built.
  record->view.pulse = nullptr;
  record->view.shadows = nxShadowList();
  record->view.shadows.CopyRelevant(context.shadows);
  pending = std::move(record);
}

void nxMazeCellBuilder::ReplayPending() {
  nxSector* const target = GetSector();
  if (!target) return;
  while (pending) {
    const std::unique_ptr<nxPendingLightView> record = std::move(pending);
    pending = std::move(record->next);
    const int depth = target->GetDrawDepth();
    target->SetDrawDepth(0);
    CheckFrustum(record->view);
    target->SetDrawDepth(depth);
  }
}

int nxMazeCellBuilder::CountPending() const {
  int count = 0;
  for (const nxPendingLightView* p = pending.get(); p; p = p->next.get()) count++;
  return count;
}
