/*
 * Implements the world polygon: its vertices, plane, shading, portal, ray tests, splitting and
 * driver interface. Vertices are indices into the arrays of the parent set, so most geometry needs
 * a parent. Plane, portal and shading are each reached through a plain pointer, with a second,
 * owning pointer beside it that is filled only when the polygon owns the object; the pieces of a
 * split borrow all three from their source. Shading is either a lightmap object, which makes its
 * mipmap levels on demand, or a Gouraud object with static and dynamic colours per vertex.
 */
#include "engine/polygon.h"

#include <cmath>
#include <cstring>

#include "engine/globals.h"
#include "engine/lightmap.h"
#include "engine/lightpatch.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/polyset.h"
#include "engine/texture.h"
#include "system/iface/drivertexture.h"
#include "system/system.h"

namespace {

// Caps a channel at 2, so 1.5 + 0.8 gives 2; there is no lower limit, and negative values pass
// through.
float ClampColor(float c) { return c > 2.0f ? 2.0f : c; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shading

nxLightmapShaded::nxLightmapShaded() = default;

// The lighting pass gives the lightmaps; they and the polygon textures go with this object.
nxLightmapShaded::~nxLightmapShaded() = default;

// Level 0 is a member; the others are made at the first request. A texture made late has missed
// the calls to SetOptions, Bind and MakeMipmapLightmaps, so it is given here what they would have
// set.
nxPolygonTexture* nxLightmapShaded::GetPolyTexture(int level) {
  const int k = Level(level);
  if (k == 0) return &base;
  std::unique_ptr<nxPolygonTexture>& made = mipmaps[k - 1];
  if (made) return made.get();
  made = std::make_unique<nxPolygonTexture>();
  made->SetOptions(&base.GetOptions());
  if (nxPolygon3D* const polygon = base.GetPolygon()) {  // bound
    made->SetPolygon(polygon);
    made->SetTextureHandle(base.GetTextureHandle());
    made->SetMipmapLevel(k);
    made->CreateBoundingTextureBox();
  }
  // The cell sizes are valid only once MakeMipmapLightmaps has stored them.
  if (mipmapped) {
    made->SetLightmapCellSize(mipmapCells[k - 1]);
    made->SetLightmap(GetLightmap(k));
  }
  return made.get();
}

// Makes nothing, unlike GetPolyTexture: a mipmap level nobody has asked for yet gives null, and
// callers skip it.
nxPolygonTexture* nxLightmapShaded::FindPolyTexture(int level) const {
  const int k = Level(level);
  return k == 0 ? const_cast<nxPolygonTexture*>(&base) : mipmaps[k - 1].get();
}

// A level above 0 gets its copy of the base map at the first request, provided MakeMipmapLightmaps
// has run and there is a base map; otherwise the result is null. A level texture that already
// exists is pointed at the new copy.
nxPolygonLightmap* nxLightmapShaded::GetLightmap(int level) const {
  const int k = Level(level);
  if (k > 0 && !lightmaps[k] && mipmapped && lightmaps[0]) {
    lightmaps[k] = std::make_unique<nxPolygonLightmap>();
    lightmaps[k]->CopyFrom(*lightmaps[0]);
    if (mipmaps[k - 1]) mipmaps[k - 1]->SetLightmap(lightmaps[k].get());
  }
  return lightmaps[k].get();
}

// Replaces level 0 only. Copies already made for the other levels keep the old content until
// MakeMipmapLightmaps drops them, and the base texture is not told of the new map here.
void nxLightmapShaded::SetBaseLightmap(std::unique_ptr<nxPolygonLightmap> lm) {
  lightmaps[0] = std::move(lm);
}

// Starts the shading over for a polygon and texture. All lightmaps go, and with mipmapped off
// GetLightmap makes no copies until MakeMipmapLightmaps runs again. Only the level textures that
// exist are updated.
void nxLightmapShaded::Bind(nxPolygon3D* polygon, nxTextureHandle* texture) {
  mipmapped = false;
  for (int level = 0; level < 4; level++) {
    lightmaps[level].reset();
    if (nxPolygonTexture* const t = FindPolyTexture(level)) {
      t->SetPolygon(polygon);
      t->SetTextureHandle(texture);
      t->SetMipmapLevel(level);
      t->SetLightmap(nullptr);
      t->CreateBoundingTextureBox();
    }
  }
}

void nxLightmapShaded::SetOptions(const nxEngineOptions* options) {
  for (int level = 0; level < 4; level++)
    if (nxPolygonTexture* const t = FindPolyTexture(level)) t->SetOptions(options);
}

// cells[0] to cells[2] belong to levels 1 to 3. The flag is set first because GetLightmap makes no
// copy without it. The sizes are kept for levels whose texture is made later, and those get their
// lightmap then.
void nxLightmapShaded::MakeMipmapLightmaps(const int cells[3]) {
  mipmapped = true;
  for (int level = 1; level < 4; level++) {
    lightmaps[level].reset();
    mipmapCells[level - 1] = cells[level - 1];
    if (nxPolygonTexture* const t = mipmaps[level - 1].get()) {
      t->SetLightmapCellSize(cells[level - 1]);
      t->SetLightmap(GetLightmap(level));  // a new copy of the base map
    }
  }
}

nxGouraudShaded::~nxGouraudShaded() = default;

void nxGouraudShaded::FreeColors() {
  colors.reset();
  static_colors.reset();
}

// The same count keeps all values. Another count discards them: the UV array is made anew, and
// both colour arrays too if either existed before, so the caller has to fill them again. A count
// of zero or less leaves no arrays.
void nxGouraudShaded::Setup(int n) {
  if (n == numVertices) return;
  const bool hadColors = colors || static_colors;
  Uv_coords.reset();
  FreeColors();
  numVertices = n;
  if (n <= 0) return;
  Uv_coords = std::make_unique<nxVec2[]>(n);
  if (hadColors) {
    colors = std::make_unique<nxVec3[]>(n);
    static_colors = std::make_unique<nxVec3[]>(n);
  }
}

void nxGouraudShaded::SetGouraud(bool on) {
  if (!on) {
    FreeColors();
    return;
  }
  // Turning Gouraud on twice keeps the colours already set.
  if (colors && static_colors) return;
  // A negative count means that Setup has not run, so the size of the arrays is unknown. Zero is a
  // valid count and simply gets no arrays.
  if (numVertices < 0) {
    nxEngineFail(kMsgInternalError, 0, true, "Setup was not called yet for nxGouraudShaded!\n");
    return;
  }
  FreeColors();
  if (numVertices == 0) return;
  colors = std::make_unique<nxVec3[]>(numVertices);
  static_colors = std::make_unique<nxVec3[]>(numVertices);
}

namespace {
// Reports a missing array or a bad index; true when the entry may be written.
bool CheckEntry(const char* op, const void* array, const char* arrayName, int i, int count) {
  if (!array) {
    nxEngineFail(kMsgInternalError, 0, true, "%s: %s is NULL!\n", op, arrayName);
    return false;
  }
  if (i < 0 || i >= count) {
    nxEngineFail(kMsgInternalError, 0, true, "%s: Index %d is out of bounds (>= %d)!\n", op, i,
                 count);
    return false;
  }
  return true;
}
}  // namespace

void nxGouraudShaded::SetUV(int i, float u, float v) {
  if (!CheckEntry("SetUV", Uv_coords.get(), "Uv_coords", i, numVertices)) return;
  Uv_coords[i].x = u;
  Uv_coords[i].y = v;
}

// Writes the static colour only; the dynamic one takes it over at ResetDynamicColor.
void nxGouraudShaded::SetColor(int i, float r, float g, float b) {
  if (!CheckEntry("SetColor", static_colors.get(), "static_colors", i, numVertices)) return;
  static_colors[i].Set(r, g, b);
}

void nxGouraudShaded::SetDynamicColor(int i, float r, float g, float b) {
  if (!CheckEntry("SetDynamicColor", colors.get(), "colors", i, numVertices)) return;
  colors[i].Set(r, g, b);
}

// Adds to each channel of the static colour and caps it separately, so a strong red does not dim
// the green or blue.
void nxGouraudShaded::AddColor(int i, float r, float g, float b) {
  if (!CheckEntry("AddColor", static_colors.get(), "static_colors", i, numVertices)) return;
  nxVec3& c = static_colors[i];
  c.Set(ClampColor(c.x + r), ClampColor(c.y + g), ClampColor(c.z + b));
}

void nxGouraudShaded::AddDynamicColor(int i, float r, float g, float b) {
  if (!CheckEntry("AddDynamicColor", colors.get(), "colors", i, numVertices)) return;
  nxVec3& c = colors[i];
  c.Set(ClampColor(c.x + r), ClampColor(c.y + g), ClampColor(c.z + b));
}

// Drops what dynamic lights added by starting again from the static colour. Both arrays must
// exist.
void nxGouraudShaded::ResetDynamicColor(int i) {
  if (!CheckEntry("ResetDynamicColor", static_colors.get(), "static_colors", i, numVertices))
    return;
  if (!CheckEntry("ResetDynamicColor", colors.get(), "colors", i, numVertices)) return;
  colors[i] = static_colors[i];
}

// ---------------------------------------------------------------------------------------------
// Construction

nxPolygon3D::nxPolygon3D(nxTextureHandle* t) {
  SetTextureType(kTextureTypeLightmap);
  if (t) SetTexture(t);
}

// Makes a piece of source for splitting. Plane, portal and shading are shared through plain
// pointers while ownership stays where it was, so their owner must outlive the piece. The vertex
// indices are not copied. base leads to the first polygon of the chain: if A is split into B and B
// into C, C's base is A, not B.
nxPolygon3D::nxPolygon3D(nxPolygon3D& source)
    : nxObject(),
      parent(source.parent),
      sector(source.sector),
      portal(source.portal),
      plane(source.plane),
      texture(source.texture),
      cosinusFactor(source.cosinusFactor),
      flatColor(source.flatColor),
      dirty(false),
      txt_info(source.txt_info),
      flags(source.flags),
      base(source.base ? source.base : &source) {
  if (const char* name = source.GetName()) nxNameObject::AddName(this, name);
  source.split = true;
}

nxPolygon3D::~nxPolygon3D() {
  // The patches dynamic lights put here go back to their world's pool; removing one marks the
  // polygon textures dirty, so this comes before the shading goes.
  while (lightPatches) {
    // The loop moves on because RemovePatch has the polygon take the patch out of its list.
    nxLightPatch* const patch = lightPatches;
    patch->RemovePatch();
    patch->GiveBack();
  }
}

// Steps back from the embedded member to the polygon around it by the member's offset. The type is
// checked first, since another kind of splittable polygon does not lie inside an nxPolygon3D.
nxPolygon3D* nxPolygon3D::FromSplittable(nxSplittablePolygon* s) {
  if (!s || s->GetType() != kSplittablePolygon3D) return nullptr;
  return reinterpret_cast<nxPolygon3D*>(reinterpret_cast<char*>(static_cast<Splittable*>(s)) -
                                        nxMemberOffset(&nxPolygon3D::splittable));
}

// There is no type to check here, so a non-null pointer must be the interface embedded in an
// nxPolygon3D.
nxPolygon3D* nxPolygon3D::FromInterface(nxPolygonInterface* i) {
  if (!i) return nullptr;
  return reinterpret_cast<nxPolygon3D*>(reinterpret_cast<char*>(static_cast<Interface*>(i)) -
                                        nxMemberOffset(&nxPolygon3D::polyInterface));
}

// ---------------------------------------------------------------------------------------------
// Vertices

bool nxPolygon3D::CheckIndex(int index) const {
  // Without a parent the count is 0 and every index is refused; with 8 vertices, 0 to 7 pass.
  const int count = parent ? parent->GetNumVertices() : 0;
  if (index < 0) {
    nxEngineFail(kMsgFatalError, 0, true, "Bad negative vertex index %d!\n", index);
    return false;
  }
  if (index >= count) {
    nxEngineFail(kMsgFatalError, 0, true, "Index number %d is too high for a polygon (max=%d)!\n",
                 index, count);
    return false;
  }
  return true;
}

// Returns the position within this polygon, or -1 for a bad index.
int nxPolygon3D::AddVertex(int index) {
  if (!CheckIndex(index)) return -1;
  vertices.AddIndex(index);
  return vertices.GetNumIndices() - 1;
}

// Returns the vertex's index in the set, not its position in this polygon as AddVertex does.
int nxPolygon3D::AddVertexXYZ(float x, float y, float z) {
  // Only a polygon of a set has vertices to share.
  if (!parent) return -1;
  const int index = parent->AddVertexSmart(x, y, z);
  AddVertex(index);
  return index;
}

int nxPolygon3D::AddVertexVector(const nxVec3& v) { return AddVertexXYZ(v.x, v.y, v.z); }

// These three return references into the parent's arrays: the polygon needs a parent, and a
// reference should not be held while vertices are added to the set.
nxVec3& nxPolygon3D::Vcam(int i) const { return parent->Vcam(vertices.GetIndex(i)); }
nxVec3& nxPolygon3D::Vobj(int i) const { return parent->Vobj(vertices.GetIndex(i)); }
nxVec3& nxPolygon3D::Vwor(int i) const { return parent->Vwor(vertices.GetIndex(i)); }

// ---------------------------------------------------------------------------------------------
// Plane and texture space

nxVec3 nxPolygon3D::ComputeNormal() const {
  // Newell's method: every edge contributes, so three vertices in a line do no harm. The square
  // (0,0), (1,0), (1,1), (0,1) at z = 0 sums to nz = -2 and gives the normal (0,0,-1).
  float nx = 0, ny = 0, nz = 0;
  const int n = GetNumVertices();
  for (int i = 0; i < n; i++) {
    const nxVec3& p = Vwor(i == 0 ? n - 1 : i - 1);
    const nxVec3& c = Vwor(i);
    nx += (c.y - p.y) * (c.z + p.z);
    ny += (c.z - p.z) * (c.x + p.x);
    nz += (c.x - p.x) * (c.y + p.y);
  }
  float length = sqrtf(nx * nx + ny * ny + nz * nz);
  // Keeps the division defined for a polygon without area, whose normal comes out near zero
  // instead of unit length.
  if (length < 1e-6f) length = 1e-6f;
  return nxVec3(nx / length, ny / length, nz / length);
}

void nxPolygon3D::ComputePlane() {
  if (!plane) return;
  const nxVec3 n = ComputeNormal();
  // Chosen so that vertex 0 lies on the plane: the normal (0,0,-1) and a vertex at z = 5 give d =
  // 5.
  const float d = GetNumVertices() > 0 ? -(n * Vobj(0)) : 0.0f;
  plane->SetObjectAndWorldPlane(nxPlane3(n, d));
}

// Gives the polygon a plane of its own before its texture space is set, so that a plane shared
// with other polygons is not changed. An earlier own plane is deleted, so nobody else may still be
// using it.
void nxPolygon3D::NewOwnedPlane() {
  ownedPlane = std::make_unique<nxPolyPlane>();
  plane = ownedPlane.get();
  ComputePlane();
}

void nxPolygon3D::SetTextureSpaceAxes(float ox, float oy, float oz, float x1, float y1, float z1,
                                      float l1, float x2, float y2, float z2, float l2) {
  NewOwnedPlane();
  plane->SetTextureSpaceAxes(ox, oy, oz, x1, y1, z1, l1, x2, y2, z2, l2);
}

void nxPolygon3D::SetTextureSpaceXYZ(float ox, float oy, float oz, float x1, float y1, float z1,
                                     float l) {
  NewOwnedPlane();
  plane->SetTextureSpaceNormal(ox, oy, oz, x1, y1, z1, l);
}

void nxPolygon3D::SetTextureSpaceVectors(const nxVec3& o, const nxVec3& p1, float l) {
  NewOwnedPlane();
  plane->SetTextureSpaceNormal(o, p1, l);
}

void nxPolygon3D::SetTextureSpace(const nxMat3& m, const nxVec3& v) {
  NewOwnedPlane();
  plane->SetTextureSpace(m, v);
}

void nxPolygon3D::SetPolyPlane(nxPolyPlane* p) {
  // The polygon's own plane given back to it stays its own.
  if (p != ownedPlane.get()) ownedPlane.reset();
  plane = p;
  // This writes into the given plane, also when it is shared, so the polygons sharing it should be
  // coplanar. A null plane is left alone.
  ComputePlane();
}

void nxPolygon3D::SetPolyPlane(nxPolygon3D* other) { SetPolyPlane(other->GetPlane()); }

// The plane is given a world vertex, so the set's world vertices must be up to date before this
// call.
void nxPolygon3D::ObjectToWorld(const nxReversibleTransform& objectToWorld) {
  if (plane && GetNumVertices() > 0) plane->ObjectToWorld(objectToWorld, Vwor(0));
  if (portal) portal->ObjectToWorld(objectToWorld);
}

nxPlane3* nxPolygon3D::GetPolyPlane() { return plane ? plane->GetWorldPlane() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Texture and shading

nxDriverTexture* nxPolygon3D::GetTextureHandle() const {
  return texture ? texture->GetDriverHandle() : nullptr;
}

// Asking for the present type keeps the shading and all it holds. A change starts with an empty
// object, and a type other than the two below leaves the polygon without shading. A split piece
// that changes type gets its own object and leaves the borrowed one untouched.
void nxPolygon3D::SetTextureType(int type) {
  if (txt_info && txt_info->GetTextureType() == type) return;
  ownedTxtInfo.reset();
  if (type == kTextureTypeLightmap) ownedTxtInfo = std::make_unique<nxLightmapShaded>();
  else if (type == kTextureTypeGouraud) ownedTxtInfo = std::make_unique<nxGouraudShaded>();
  txt_info = ownedTxtInfo.get();
}

nxGouraudShaded* nxPolygon3D::GetGouraudInfo() const {
  return GetTextureType() == kTextureTypeGouraud ? static_cast<nxGouraudShaded*>(txt_info)
                                                 : nullptr;
}

nxLightmapShaded* nxPolygon3D::GetLightmapInfo() const {
  return GetTextureType() == kTextureTypeLightmap ? static_cast<nxLightmapShaded*>(txt_info)
                                                  : nullptr;
}

nxPolygonLightmap* nxPolygon3D::GetLightmap() const {
  const nxLightmapShaded* const info = GetLightmapInfo();
  return info ? info->GetLightmap(0) : nullptr;
}

// Bind drops the lightmaps, so this has to come before they are handed over. Without lightmap
// shading it does nothing.
void nxPolygon3D::BindPolyTextures() {
  if (nxLightmapShaded* const info = GetLightmapInfo()) info->Bind(this, texture);
}

void nxPolygon3D::SetFlatColor(float r, float g, float b) {
  flatColor.Set(r, g, b);
  flags |= kPolyFlatcol;
}

// The polygon takes ownership of p. Its own portal passed in again is left in place, because reset
// would delete the very object it is meant to keep.
void nxPolygon3D::SetPortal(nxPortal* p) {
  if (p != ownedPortal.get()) ownedPortal.reset(p);
  portal = p;
}

// A portal that already leads to the target stays, along with its warp and alpha. Otherwise the
// old one goes, and a null target leaves the polygon without a portal.
void nxPolygon3D::SetPortalToSector(nxSector* target) {
  if (portal && portal->GetSector() == target) return;
  ownedPortal.reset();
  portal = nullptr;
  if (!target) return;
  ownedPortal = std::make_unique<nxPortal>();
  portal = ownedPortal.get();
  portal->DisableWarp();
  portal->SetSector(target);
}

void nxPolygon3D::SetWarpMatrix(const nxMat3& m, const nxVec3& before, const nxVec3& after) {
  if (portal) portal->SetWarpMatrix(m, before, after);
}

void nxPolygon3D::SetWarp(const nxTransform& t) {
  if (portal) portal->SetWarp(t);
}

// Alpha is stored in the portal: without one it reads as 0 and SetAlpha has no effect.
int nxPolygon3D::GetAlpha() const { return portal ? portal->GetAlpha() : 0; }

void nxPolygon3D::SetAlpha(int alpha) {
  if (portal) portal->SetAlpha(alpha);
}

// Either a portal with non-zero alpha or a transparent driver texture is enough; without both
// portal and texture the polygon counts as opaque.
bool nxPolygon3D::IsTransparent() const {
  if (portal && portal->GetAlpha() != 0) return true;
  nxDriverTexture* const handle = GetTextureHandle();
  bool transparent = false;
  if (handle) handle->GetTransparent(&transparent);
  return transparent;
}

// ---------------------------------------------------------------------------------------------
// Ray and segment tests

bool nxPolygon3D::IntersectRay(const nxVec3& start, const nxVec3& end) {
  if (!plane) return false;
  const float ds = plane->Classify(start);
  // Only a start on the plane or on its negative side can hit.
  if (ds > 0) return false;
  // Equal distances mean that the ray runs parallel to the plane.
  if (std::fabs(ds - plane->Classify(end)) < 1e-6f) return false;
  const nxVec3 dir = end - start;
  const int n = GetNumVertices();
  for (int i = 0; i < n; i++) {
    const nxVec3& p = Vwor(i == 0 ? n - 1 : i - 1);
    const nxVec3& c = Vwor(i);
    // The ray must pass on the same side of every edge, which suits convex polygons. From (0.5,
    // 0.5, 1) straight down, the edge (0,0,0) to (1,0,0) gives -0.5 and passes; from (0.5, -0.5,
    // 1) it gives 0.5 and the ray misses. Zero, a ray through the edge itself, still counts as a
    // hit.
    if (dir * ((start - p) % (start - c)) > 0) return false;
  }
  return true;
}

bool nxPolygon3D::IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                   float* pr) {
  // IntersectRay treats end as a direction only; the plane's own test then deals with the segment
  // and the point. A polygon without a plane has already been turned away here.
  if (!IntersectRay(start, end)) return false;
  return plane->IntersectSegment(start, end, point, pr);
}

// ---------------------------------------------------------------------------------------------
// Splittable polygon

nxPolygon3D* nxPolygon3D::Splittable::Owner() {
  return reinterpret_cast<nxPolygon3D*>(reinterpret_cast<char*>(this) -
                                        nxMemberOffset(&nxPolygon3D::splittable));
}

nxPlane3* nxPolygon3D::Splittable::GetPlane() { return Owner()->GetPolyPlane(); }

// The coefficients are compared one by one, so two planes in the same place that face opposite
// ways are not the same.
bool nxPolygon3D::Splittable::SamePlane(nxSplittablePolygon* other) {
  const nxPlane3* const a = GetPlane();
  const nxPlane3* const b = other->GetPlane();
  if (a == b) return true;
  if (!a || !b) return false;
  return std::fabs(a->a - b->a) < 0.001f && std::fabs(a->b - b->b) < 0.001f &&
         std::fabs(a->c - b->c) < 0.001f && std::fabs(a->d - b->d) < 0.001f;
}

int nxPolygon3D::Splittable::Classify(nxSplittablePolygon* other) {
  // A tree build classifies every polygon against every splitter above it: SamePlane's test and
  // the vertices are read here directly, without an accessor call per value.
  nxPolygon3D* const self = Owner();
  const nxPlane3* const own = self->GetPolyPlane();
  const nxPlane3* const p = other->GetPlane();
  if (own == p) return kPolySamePlane;
  if (own && p && std::fabs(own->a - p->a) < 0.001f && std::fabs(own->b - p->b) < 0.001f &&
      std::fabs(own->c - p->c) < 0.001f && std::fabs(own->d - p->d) < 0.001f)
    return kPolySamePlane;
  // From here on the other polygon must have a plane and this one a parent.
  const float a = p->a, b = p->b, c = p->c, d = p->d;
  const int* const index = self->vertices.GetIndices();
  const nxVec3* const world = self->parent->GetWorldVertices();
  const int count = self->vertices.GetNumIndices();
  int front = 0, back = 0;
  // Once both sides are seen the polygon is split, whatever its other vertices say.
  for (int i = 0; i < count && !(front && back); i++) {
    const nxVec3& v = world[index[i]];
    float distance = a * v.x + b * v.y + c * v.z + d;  // nxPlane3::Classify
    if (std::fabs(distance) < 1e-6f) distance = 0;
    // The positive side counts as back and the negative side as front. Distances 0 and -2 give
    // front, 0 and 3 give back, and -2 and 3 give a split; vertices on the plane do not count.
    if (distance > 0) back++;
    if (distance < 0) front++;
  }
  if (back == 0) return kPolyFront;
  return front > 0 ? kPolySplit : kPolyBack;
}

// Builds two new polygons and leaves this one's vertices as they are: front collects the negative
// side of the plane and back the positive side. Vertices closer than 0.001 count as on the plane
// and go to both. Walking the edges in order, with a crossing point added before the vertex that
// follows it, keeps the winding in both pieces.
void nxPolygon3D::Splittable::SplitWithPlane(nxSplittablePolygon** front,
                                             nxSplittablePolygon** back, float a, float b, float c,
                                             float d) {
  nxPolygon3D* const self = Owner();
  nxPolygon3D* const first = new nxPolygon3D(*self);
  nxPolygon3D* const second = new nxPolygon3D(*self);
  *front = first->GetSplittable();
  *back = second->GetSplittable();
  first->Reset();
  second->Reset();
  if (self->parent) {
    self->parent->AddPolygon(first);
    self->parent->AddPolygon(second);
  }
  const nxPlane3 plane(a, b, c, d);
  const int n = self->GetNumVertices();
  if (n == 0) return;
  // Copies: adding a point to the set may move its vertex array.
  nxVec3 p = self->Vwor(n - 1);
  float dp = plane.Classify(p);
  if (std::fabs(dp) < 0.001f) dp = 0;
  for (int i = 0; i < n; i++) {
    const nxVec3 cur = self->Vwor(i);
    float dc = plane.Classify(cur);
    if (std::fabs(dc) < 0.001f) dc = 0;
    // Only strictly opposite signs cross, so an edge that ends on the plane adds no second point
    // there.
    const bool crosses = (dc > 0 && dp < 0) || (dc < 0 && dp > 0);
    if (crosses) {
      const nxVec3 edge = cur - p;
      // The divisor is the difference of the two distances, which opposite signs keep away from
      // zero: -1 at p and 3 at cur give t = 1/4.
      const float t = -plane.Classify(p) / (a * edge.x + b * edge.y + c * edge.z);
      const nxVec3 x = p + t * edge;
      first->AddVertexVector(x);
      second->AddVertexVector(x);
    }
    if (dc > 0) {
      second->AddVertexVector(cur);
    } else if (dc < 0) {
      first->AddVertexVector(cur);
    } else {
      first->AddVertexVector(cur);
      second->AddVertexVector(cur);
    }
    p = cur;
    // Carries over the snapped distance, so a vertex on the plane counts as on it for both of its
    // edges.
    dp = dc;
  }
}

// ---------------------------------------------------------------------------------------------
// Driver-facing interface

const nxInterfaceEntry* nxPolygon3D::GetInterfaceTable() const {
  static const nxInterfaceEntry table[] = {
      NX_INTERFACE_ENTRY(IID_nxPolygonInterface, nxPolygon3D, polyInterface), NX_INTERFACE_END};
  return table;
}

nxResult nxPolygon3D::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

nxResult nxPolygon3D::Interface::QueryInterface(const nxIID& iid, void** out) {
  return FromInterface(this)->QueryInterface(iid, out);
}
// The embedded interface has no reference count of its own: AddRef and Release act on the polygon
// around it.
uint32_t nxPolygon3D::Interface::AddRef() {
  return static_cast<uint32_t>(FromInterface(this)->AddRef());
}
uint32_t nxPolygon3D::Interface::Release() {
  return static_cast<uint32_t>(FromInterface(this)->Release());
}

nxResult nxPolygon3D::Interface::GetName(const char** name) {
  *name = FromInterface(this)->GetName();
  return kOk;
}

// The caller receives a reference to the set and has to release it. A polygon without a parent
// gives null and still kOk.
nxResult nxPolygon3D::Interface::GetParent(nxPolygonSetInterface** out) {
  nxPolygonSet* const set = FromInterface(this)->parent;
  *out = set ? set->GetInterface() : nullptr;
  if (set) set->AddRef();
  return kOk;
}

nxResult nxPolygon3D::Interface::GetCameraVertex(int i, nxVec3* vertex) {
  const nxPolygon3D* const self = FromInterface(this);
  // With a bad index or no camera vertices the caller's vertex stays unchanged, and the result is
  // kOk all the same.
  if (i >= 0 && i < self->GetNumVertices() && self->parent && self->parent->GetCameraVertices())
    *vertex = self->Vcam(i);
  return kOk;
}

// May create the texture of the requested level. The caller gets a reference to release, or null
// with kOk when the polygon is not lightmapped.
nxResult nxPolygon3D::Interface::GetPolyTexture(int level, nxPolygonTextureInterface** out) {
  nxLightmapShaded* const info = FromInterface(this)->GetLightmapInfo();
  *out = nullptr;
  if (info) {
    nxPolygonTexture* const t = info->GetPolyTexture(level);
    t->AddRef();
    *out = t->GetInterface();
  }
  return kOk;
}

// The result is the answer itself, not a status: 1 when the mipmap flag is not set, 0 when it is.
nxResult nxPolygon3D::Interface::IsMipmapOff() {
  return FromInterface(this)->CheckFlags(kPolyMipmap) ? 0 : 1;
}

nxResult nxPolygon3D::Interface::GetAlpha(int* alpha) {
  *alpha = FromInterface(this)->GetAlpha();
  return kOk;
}

// Hands out the level 0 map with a reference added for the caller, or null with kOk when there is
// none.
nxResult nxPolygon3D::Interface::GetLightmap(nxLightmapInterface** lightmap) {
  nxPolygonLightmap* const lm = FromInterface(this)->GetLightmap();
  *lightmap = lm ? lm->GetInterface() : nullptr;
  if (lm) lm->AddRef();
  return kOk;
}
