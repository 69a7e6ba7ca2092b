/*
 * Computes the box of texels a polygon covers at one mipmap level and tracks which cells of it are
 * dirty, handing both to the 3D driver. CreateBoundingTextureBox derives the box from the
 * polygon's world vertices, its plane and the texture size, so these and the mipmap level must be
 * set first. CreateDirtyMatrix then sizes its grid from the resulting width and height, and has to
 * run again when they change. The interface methods hold no state: each finds the enclosing
 * texture object and reads or forwards to it.
 */
#include "engine/polytext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/globals.h"
#include "engine/lightmap.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/texture.h"

namespace {
// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The argument must already be within
// int range, which the callers ensure by clamping.
int Nearest(float x) { return static_cast<int>(lroundf(x)); }

// Texel coordinates are kept where their 16.16 fixed-point offsets and the box's size still fit
// in an int; a texture space that puts a polygon further out is held at the edge of that range.
const int kMaxTexelCoordinate = (1 << 15) - 1;
// Being a power of two itself, this also caps the rounded-up width at 16384, so the largest size
// is (16384 + 6) * 16384 = 268533760, which fits in an int.
const int kMaxTexelExtent = 1 << 14;

int TexelCoordinate(float x) {
  if (!(x > -kMaxTexelCoordinate)) return -kMaxTexelCoordinate;  // NaN too
  if (x > kMaxTexelCoordinate) return kMaxTexelCoordinate;
  return Nearest(x);
}
}  // namespace

// Steps back from the embedded interface member to the object around it. This is valid only for an
// instance that is the iface member of an nxPolygonTexture; a free-standing one would yield a wild
// pointer.
nxPolygonTexture* nxPolygonTextureInterfaceImpl::Owner() {
  return reinterpret_cast<nxPolygonTexture*>(reinterpret_cast<char*>(this) -
                                             nxMemberOffset(&nxPolygonTexture::iface));
}

nxResult nxPolygonTextureInterfaceImpl::QueryInterface(const nxIID& iid, void** out) {
  return Owner()->QueryInterface(iid, out);
}
uint32_t nxPolygonTextureInterfaceImpl::AddRef() {
  return static_cast<uint32_t>(Owner()->AddRef());
}
uint32_t nxPolygonTextureInterfaceImpl::Release() {
  return static_cast<uint32_t>(Owner()->Release());
}
nxResult nxPolygonTextureInterfaceImpl::GetDriverTexture(nxDriverTexture** texture) {
  // The handle comes from the polygon, not from this object's own textureHandle, and no reference
  // is added for the caller.
  nxPolygonTexture* const o = Owner();
  *texture = o->polygon ? o->polygon->GetTextureHandle() : nullptr;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetTexelOffsetU(float* offset) {
  *offset = Owner()->offsetU;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetTexelOffsetV(float* offset) {
  *offset = Owner()->offsetV;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetWidth(int* width) {
  *width = Owner()->width;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetHeight(int* height) {
  *height = Owner()->height;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetMipmapLevel(int* level) {
  *level = Owner()->mipmapLevel;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetWidthShift(int* shift) {
  *shift = Owner()->shiftU;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetSize(int* size) {
  *size = Owner()->size;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetDriverData(void** data) {
  *data = Owner()->driverData;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::SetDriverData(void* data) {
  // Only the pointer is stored; a previous value is overwritten without being released.
  Owner()->driverData = data;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetSize2(int* size) {
  *size = Owner()->size;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetLightmapCellSize(int* size) {
  *size = Owner()->cellSize;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetLightmapCellShift(int* shift) {
  *shift = Owner()->cellShift;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetTexelMinU(int* u) {
  *u = Owner()->iminU;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetTexelMinV(int* v) {
  *v = Owner()->iminV;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetTextureBox(float* minU, float* minV, float* maxU,
                                                      float* maxV) {
  Owner()->GetTextureBox(*minU, *minV, *maxU, *maxV);
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetExactWidth(int* width) {
  *width = Owner()->exactWidth;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetPolygon(nxPolygonInterface** polygon) {
  nxPolygon3D* const p = Owner()->polygon;
  *polygon = p ? p->GetInterface() : nullptr;
  // The caller receives a counted reference and has to release it; a null result carries none.
  if (p) p->AddRef();
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::RecalculateDynamicLights(bool* changed) {
  *changed = Owner()->RecalculateDynamicLights();
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::CreateDirtyMatrix() {
  Owner()->CreateDirtyMatrix();
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::MarkAllDirty() {
  Owner()->MarkAllDirty();
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::TestAndCleanCell(int column, int row, bool* wasDirty) {
  *wasDirty = Owner()->TestAndCleanCell(column, row);
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetLightmap(nxLightmapInterface** lightmap) {
  nxPolygonLightmap* const lm = Owner()->lightmap;
  *lightmap = lm ? lm->GetInterface() : nullptr;
  // Counted for the caller in the same way as the polygon above.
  if (lm) lm->AddRef();
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetDirtyCount(int* count) {
  *count = Owner()->dirtyCount;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetDirtyCellSize(int* size) {
  *size = Owner()->options->EngineSubTextureSize;
  return kOk;
}
nxResult nxPolygonTextureInterfaceImpl::GetDirtyTracking(bool* tracking) {
  *tracking = Owner()->options->EngineDynLightCache;
  return kOk;
}

nxPolygonTexture::nxPolygonTexture() = default;

// Frees the dirty matrix only. The polygon, texture handle, lightmap and driver data are plain
// pointers that this object does not own.
nxPolygonTexture::~nxPolygonTexture() = default;

const nxInterfaceEntry* nxPolygonTexture::GetInterfaceTable() const {
  static const nxInterfaceEntry table[] = {
      NX_INTERFACE_ENTRY(IID_nxPolygonTextureInterface, nxPolygonTexture, iface), NX_INTERFACE_END};
  return table;
}

nxResult nxPolygonTexture::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

int nxPolygonTexture::LightmapCellSizeFor(int cell) {
  // Accepts exact powers of two only: 16 matches at shift 4, while 12, 1 and 128 all fall through
  // to 2.
  for (int shift = 1; shift <= 6; shift++)
    if (cell == 1 << shift) return cell;
  return 2;
}

void nxPolygonTexture::SetLightmapCellSize(int cell) {
  cellSize = LightmapCellSizeFor(cell);
  // Starting at 1 suffices because the smallest cell size is 2; a size of 16 ends with shift 4,
  // keeping 1 << cellShift equal to cellSize.
  cellShift = 1;
  while ((1 << cellShift) < cellSize) cellShift++;
}

void nxPolygonTexture::CreateBoundingTextureBox() {
  // Without a polygon or plane the previous box stays as it was.
  if (!polygon || !polygon->GetPlane()) return;
  const nxPolyPlane* const plane = polygon->GetPlane();
  const nxMat3& m = plane->GetWorldToTextureMatrix();
  const nxVec3& origin = plane->GetWorldToTextureVector();
  float minU = 1e9f, minV = 1e9f, maxU = -1e9f, maxV = -1e9f;
  for (int i = 0; i < polygon->GetNumVertices(); i++) {
    const nxVec3 t = m * (polygon->Vwor(i) - origin);
    if (t.x < minU) minU = t.x;
    if (t.x > maxU) maxU = t.x;
    if (t.y < minV) minV = t.y;
    if (t.y > maxV) maxV = t.y;
  }
  // With no texture handle both sizes stay 0, which collapses the integer box: width 1, height 0,
  // size 6. The float box is still filled in.
  int tw = 0, th = 0;
  if (textureHandle) {
    tw = textureHandle->GetImageWidth() >> mipmapLevel;
    th = textureHandle->GetImageHeight() >> mipmapLevel;
    // Small textures shift down to 0 at high levels, for example 64 >> 7, so a side is held at one
    // texel.
    if (tw < 1) tw = 1;
    if (th < 1) th = 1;
  }
  // With no vertices the search limits of 1e9 and -1e9 would otherwise remain as the box.
  if (polygon->GetNumVertices() == 0) minU = minV = maxU = maxV = 0;
  iminU = TexelCoordinate(minU * tw);
  iminV = TexelCoordinate(minV * th);
  // The extent is limited relative to the already clamped minimum, so the box keeps its origin and
  // loses its far side.
  imaxU = std::min(TexelCoordinate(tw * maxU), iminU + kMaxTexelExtent);
  imaxV = std::min(TexelCoordinate(th * maxV), iminV + kMaxTexelExtent);
  height = imaxV - iminV;
  exactWidth = imaxU - iminU;
  width = 1;
  shiftU = 0;
  andU = 0;
  // Rounds the width up to a power of two, with shiftU as its logarithm and andU as its mask.
  // Texels 10 to 75 give exactWidth 65, hence width 128, shiftU 7 and andU 127.
  while (width < exactWidth) {
    width *= 2;
    shiftU++;
    andU = andU * 2 + 1;
  }
  // Clamped before the conversion to 16.16: 32767 * 65536 = 2147418112 still fits in an int.
  // Unlike iminU, the offset keeps its fraction.
  offsetU = std::clamp(minU * tw, float(-kMaxTexelCoordinate), float(kMaxTexelCoordinate));
  offsetV = std::clamp(minV * th, float(-kMaxTexelCoordinate), float(kMaxTexelCoordinate));
  fdu = Nearest(offsetU * 65536);
  fdv = Nearest(offsetV * 65536);
  fminU = minU;
  fminV = minV;
  fmaxU = maxU;
  fmaxV = maxV;
  // The height counts six extra rows: height 20 and width 128 give 26 * 128 = 3328.
  size = (height + 6) * width;
}

// These are texture-space values as computed from the vertices, neither scaled by the texture size
// nor clamped.
void nxPolygonTexture::GetTextureBox(float& minU, float& minV, float& maxU, float& maxV) const {
  minU = fminU;
  minV = fminV;
  maxU = fmaxU;
  maxV = fmaxV;
}

void nxPolygonTexture::CreateDirtyMatrix() {
  const int subSize = options->EngineSubTextureSize;
  if (subSize <= 0) return;
  // The extra cell covers a partial remainder: width 128 with cells of 64 gives 3 columns, height
  // 50 gives 1 row.
  const int columns = width / subSize + 1;
  const int rows = height / subSize + 1;
  // Returning here preserves the existing dirty flags; only a change of dimensions makes
  // everything dirty again.
  if (dirtyMatrix && columns == dirtyW && rows == dirtyH) return;
  dirtyW = columns;
  dirtyH = rows;
  dirtySize = columns * rows;
  dirtyMatrix.reset(new uint8_t[dirtySize]);
  MarkAllDirty();
}

void nxPolygonTexture::MarkAllDirty() {
  if (!dirtyMatrix) return;
  std::memset(dirtyMatrix.get(), 1, dirtySize);
  // dirtyCount must equal the number of non-zero cells, so it changes together with the matrix
  // here and in TestAndCleanCell.
  dirtyCount = dirtySize;
}

bool nxPolygonTexture::TestAndCleanCell(int column, int row) {
  // A cell outside the grid, or a missing matrix, reads as clean and changes nothing.
  if (!dirtyMatrix || column < 0 || row < 0 || column >= dirtyW || row >= dirtyH) return false;
  uint8_t& cell = dirtyMatrix[row * dirtyW + column];
  if (!cell) return false;
  cell = 0;
  dirtyCount--;
  return true;
}
