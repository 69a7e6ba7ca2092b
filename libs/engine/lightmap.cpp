/*
 * Builds, resizes, copies and stores light grids, each made of six byte planes in one block and a
 * linked list of per-light layers. Sizing comes first, through Alloc or through SetSize before a
 * cache read, since layers, copies and cache entries depend on the cell counts it sets. Widening
 * to powers of two changes the row length of planes and layers together but leaves the real size
 * alone. The cache keeps the static planes in one archive entry and the layers in a second one,
 * and a read checks both before it changes planes or layers. The 3D driver works through an
 * embedded interface object that forwards to the lightmap around it.
 */
#include "engine/lightmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/light.h"
#include "util/byteorder.h"
#include "util/helpers.h"
#include "util/ziparchive.h"

namespace {

// Four bytes without a terminating zero, so they are written with an explicit length.
const char kMainTag[4] = {'M', 'A', 'P', 'L'};
const char kLayerTag[4] = {'D', 'Y', 'N', 'L'};
const char* const kLayerSuffix = "_d";

// Cells of a map made for w by h texels: the texels over the cell size plus a border cell on
// each side.
int CellsAcross(int texels, int cell) { return cell > 0 ? texels / cell + 2 : 2; }

// Copied bytewise because a layer record can start at any offset: each one is 16 bytes plus one
// byte per cell long.
float ReadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return LittleEndianFloat(v);
}

int32_t ReadLong(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return LittleEndianLong(v);
}

// The result lets callers chain writes with && and stop at the first one that fails.
bool WriteFloat(nxZipArchive* zip, nxZipEntry* entry, float v) {
  const float le = LittleEndianFloat(v);
  return zip->Write(entry, &le, 4);
}

bool WriteLong(nxZipArchive* zip, nxZipEntry* entry, int32_t v) {
  const int32_t le = LittleEndianLong(v);
  return zip->Write(entry, &le, 4);
}

// Copies a grid oldW wide (size cells) into a wider one of newW by newH cells, row by row; the
// rest of the wider grid is zero.
void Relayout(const uint8_t* plane, size_t size, int oldW, int oldH, uint8_t* wider, int newW,
              int newH) {
  // A 3 by 2 grid moved into 4 by 4 has its rows copied from offsets 0 and 3 to offsets 0 and 4;
  // column 3 and rows 2 and 3 stay zero. The new grid must be at least as wide and as high as the
  // old one, which is not checked here.
  std::memset(wider, 0, static_cast<size_t>(newW) * newH);
  for (int row = 0; row < oldH; row++) {
    const size_t from = static_cast<size_t>(row) * oldW;
    // The source may hold fewer bytes than oldW * oldH; this test and the shortened last row keep
    // the copy inside it.
    if (from >= size) break;
    const size_t n = std::min<size_t>(oldW, size - from);
    std::memcpy(wider + static_cast<size_t>(row) * newW, plane + from, n);
  }
}

void Relayout(std::vector<uint8_t>& plane, int oldW, int oldH, int newW, int newH) {
  if (plane.empty()) return;
  std::vector<uint8_t> wider(static_cast<size_t>(newW) * newH);
  Relayout(plane.data(), plane.size(), oldW, oldH, wider.data(), newW, newH);
  plane.swap(wider);
}

}  // namespace

// A negative size gives an empty map. The light is only pointed to, not owned.
nxLightmapLayer::nxLightmapLayer(nxStatLight* l, int size)
    : light(l), map(size > 0 ? size : 0, 0) {}

// ---------------------------------------------------------------------------------------------
// The driver's interface

nxPolygonLightmap* nxPolygonLightmap::Interface::Owner() {
  // Steps back from the member's address to the lightmap that contains it, so it works only for an
  // Interface that is the iface member of a lightmap.
  return reinterpret_cast<nxPolygonLightmap*>(reinterpret_cast<char*>(this) -
                                              nxMemberOffset(&nxPolygonLightmap::iface));
}
nxResult nxPolygonLightmap::Interface::QueryInterface(const nxIID& iid, void** out) {
  return Owner()->QueryInterface(iid, out);
}
uint32_t nxPolygonLightmap::Interface::AddRef() { return static_cast<uint32_t>(Owner()->AddRef()); }
uint32_t nxPolygonLightmap::Interface::Release() {
  return static_cast<uint32_t>(Owner()->Release());
}
nxResult nxPolygonLightmap::Interface::GetMap(int channel, uint8_t** plane) {
  // The driver gets the real plane, or null while there are no planes. For a channel outside 0 to
  // 2, *plane is left as it was and the result is still kOk.
  if (channel >= 0 && channel < 3) *plane = Owner()->GetRealMap(channel);
  return kOk;
}
nxResult nxPolygonLightmap::Interface::GetWidth(int* w) {
  *w = Owner()->width;
  return kOk;
}
nxResult nxPolygonLightmap::Interface::GetHeight(int* h) {
  *h = Owner()->height;
  return kOk;
}
// The lit width as SetSize computed it; GetWidth may be larger after MakePowerOf2 and is the row
// length of the planes.
nxResult nxPolygonLightmap::Interface::GetRealWidth(int* w) {
  *w = Owner()->realWidth;
  return kOk;
}
nxResult nxPolygonLightmap::Interface::GetRealHeight(int* h) {
  *h = Owner()->realHeight;
  return kOk;
}
nxResult nxPolygonLightmap::Interface::GetInCache(bool* on) {
  *on = Owner()->inCache != 0;
  return kOk;
}
nxResult nxPolygonLightmap::Interface::GetDriverData(void** data) {
  *data = Owner()->driverData;
  return kOk;
}
nxResult nxPolygonLightmap::Interface::SetInCache(bool on) {
  Owner()->inCache = on ? 1 : 0;
  return kOk;
}
nxResult nxPolygonLightmap::Interface::SetDriverData(void* data) {
  Owner()->driverData = data;
  return kOk;
}

// ---------------------------------------------------------------------------------------------

nxPolygonLightmap::nxPolygonLightmap() = default;

nxPolygonLightmap::~nxPolygonLightmap() { DeleteLayers(); }

const nxInterfaceEntry* nxPolygonLightmap::GetInterfaceTable() const {
  static const nxInterfaceEntry table[] = {
      NX_INTERFACE_ENTRY(IID_nxLightmapInterface, nxPolygonLightmap, iface), NX_INTERFACE_END};
  return table;
}

nxResult nxPolygonLightmap::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

// One layer at a time, so that a long list does not nest its destructors.
void nxPolygonLightmap::DeleteLayers() {
  while (layers) layers = std::move(layers->next);
}

// The old head has to move into the new layer first; assigning layers before that would delete the
// whole list.
void nxPolygonLightmap::PushLayer(std::unique_ptr<nxLightmapLayer> layer) {
  layer->next = std::move(layers);
  layers = std::move(layer);
}

// For 64 by 32 texels and a cell of 16 this gives 6 by 4, so 24 cells, while texelSize is the
// area, 2048. The planes are not resized, so planeCells can differ from numCells until Alloc or a
// cache read brings them together.
void nxPolygonLightmap::SetSize(int w, int h, int cell) {
  texelSize = w * h;
  width = realWidth = CellsAcross(w, cell);
  height = realHeight = CellsAcross(h, cell);
  numCells = width * height;
}

void nxPolygonLightmap::NewPlanes(size_t n) {
  // A block of the right size is kept with its old bytes, so the caller has to fill it.
  if (planes && planeCells == n) return;
  planes.reset(n > 0 ? new uint8_t[6 * n] : nullptr);
  planeCells = n;
}

void nxPolygonLightmap::Alloc(int w, int h, int cell, int r, int g, int b) {
  SetSize(w, h, cell);
  // Only the low byte counts: 300 becomes 44.
  const uint8_t ambient[3] = {static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(g & 0xFF),
                              static_cast<uint8_t>(b & 0xFF)};
  NewPlanes(numCells > 0 ? numCells : 0);
  if (!planes) return;
  for (int c = 0; c < 3; c++) std::memset(StaticPlane(c), ambient[c], planeCells);
  // The three real planes follow one another in the block, so one call clears them all.
  std::memset(RealPlane(0), 0, 3 * planeCells);
}

void nxPolygonLightmap::CopyFrom(const nxPolygonLightmap& other) {
  // Without this test, copying a lightmap onto itself would delete its own layers before they were
  // read. Mean colour, driver data, cache flag and reference count are not copied.
  if (&other == this) return;
  texelSize = other.texelSize;
  numCells = other.numCells;
  width = other.width;
  height = other.height;
  realWidth = other.realWidth;
  realHeight = other.realHeight;
  if (other.planes) {
    // The other's planeCells is used instead of numCells, as the two may differ after SetSize.
    NewPlanes(other.planeCells);
    std::memcpy(planes.get(), other.planes.get(), 6 * planeCells);
  } else {
    planes.reset();
    planeCells = 0;
  }
  DeleteLayers();
  // Rebuilt back to front so that the copy keeps the other's order.
  std::vector<const nxLightmapLayer*> order;
  for (const nxLightmapLayer* l = other.layers.get(); l; l = l->next.get()) order.push_back(l);
  // Layers are pushed at the head, so A, B, C are added as C, B, A. The condition tests i before
  // decrementing it, which lets the unsigned index reach 0 and stop. A source layer of another
  // length is cut or filled up with zeros.
  for (size_t i = order.size(); i-- > 0;) {
    auto copy = std::make_unique<nxLightmapLayer>(order[i]->light, numCells);
    std::copy_n(order[i]->map.begin(), std::min<size_t>(order[i]->map.size(), copy->map.size()),
                copy->map.begin());
    PushLayer(std::move(copy));
  }
}

void nxPolygonLightmap::DownsampleFrom(int w, int h, int cell, const nxPolygonLightmap& other,
                                       int ow, int oh, int ocell) {
  // Starts from black, so a cell that finds no source below stays zero.
  Alloc(w, h, cell, 0, 0, 0);
  const int otherWidth = other.width, otherHeight = other.height;
  for (int c = 0; c < 3 && planes && other.planes; c++) {
    const uint8_t* const from = other.StaticPlane(c);
    uint8_t* const to = StaticPlane(c);
    // Cells are picked, not averaged. With 6 columns in the other map and 4 here, columns 0, 1, 2,
    // 3 take 0, 2, 4 and 5, the last one clamped from 6.
    for (int i = 0; i < height; i++)
      for (int j = 0; j < width; j++) {
        const size_t src = static_cast<size_t>(std::min(2 * i, otherHeight - 1)) * otherWidth +
                           std::min(2 * j, otherWidth - 1);
        if (src < other.planeCells) to[static_cast<size_t>(i) * width + j] = from[src];
      }
  }
  DeleteLayers();
  // Layers do not record their own dimensions, so their row length is worked out from ow, oh and
  // ocell.
  const int lw = CellsAcross(ow, ocell), lh = CellsAcross(oh, ocell);
  std::vector<const nxLightmapLayer*> order;
  for (const nxLightmapLayer* l = other.layers.get(); l; l = l->next.get()) order.push_back(l);
  for (size_t k = order.size(); k-- > 0;) {
    auto layer = std::make_unique<nxLightmapLayer>(order[k]->light, numCells);
    const std::vector<uint8_t>& from = order[k]->map;
    for (int i = 0; i < height; i++)
      for (int j = 0; j < width; j++) {
        const size_t src =
            static_cast<size_t>(std::min(2 * i, lh - 1)) * lw + std::min(2 * j, lw - 1);
        if (src < from.size()) layer->map[static_cast<size_t>(i) * width + j] = from[src];
      }
    PushLayer(std::move(layer));
  }
}

void nxPolygonLightmap::MakePowerOf2(bool flag, int maxAspect) {
  if (!flag) return;
  const int oldW = width, oldH = height;
  // The shorter side is doubled until the ratio fits. A 20 by 3 map with maxAspect 4 becomes 32 by
  // 4, whose ratio of 8 is too large, and so ends as 32 by 8.
  int w = NextPowerOf2(width), h = NextPowerOf2(height);
  // A negative ratio would never be met.
  if (maxAspect < 0) maxAspect = 0;
  while (w / h > maxAspect) h *= 2;
  while (h / w > maxAspect) w *= 2;
  if (w == oldW && h == oldH) return;
  // From here on width is the padded row length; realWidth and realHeight keep the size from
  // before the widening.
  width = w;
  height = h;
  numCells = w * h;
  if (planes) {
    const size_t n = static_cast<size_t>(w) * h;
    std::unique_ptr<uint8_t[]> wider(new uint8_t[6 * n]);
    // All six planes move, static and real. The source offsets still use the old planeCells, so it
    // may only change after this loop.
    for (int k = 0; k < 6; k++)
      Relayout(planes.get() + k * planeCells, planeCells, oldW, oldH, wider.get() + k * n, w, h);
    planes.swap(wider);
    planeCells = n;
  }
  for (nxLightmapLayer* l = layers.get(); l; l = l->next.get()) Relayout(l->map, oldW, oldH, w, h);
}

nxLightmapLayer* nxPolygonLightmap::FindLayer(const nxStatLight* light) const {
  for (nxLightmapLayer* l = layers.get(); l; l = l->next.get())
    if (l->light == light) return l;
  return nullptr;
}

// No search for an existing layer is made: a second call for the same light adds another, and
// FindLayer then returns the newer one. The list owns the layer returned.
nxLightmapLayer* nxPolygonLightmap::AddLayer(nxStatLight* light, int w, int h, int cell) {
  PushLayer(std::make_unique<nxLightmapLayer>(light, CellsAcross(w, cell) * CellsAcross(h, cell)));
  return layers.get();
}

void nxPolygonLightmap::RemoveFirstLayer(nxLightmapLayer* layer) {
  if (!layers || layers.get() != layer) return;
  // The rest of the list is taken out of the old head before that head is deleted, so the other
  // layers survive. A layer that is not the head is ignored by the test above.
  layers = std::move(layer->next);
}

// The sum is divided by numCells with the fraction dropped, so the padding counts too. A 6 by 4
// map filled with 100 has mean 100, but 2400 / 32 = 75 once widened to 8 by 4. Without planes the
// means are 0.
void nxPolygonLightmap::ComputeMeanColor() {
  int* const mean[3] = {&meanR, &meanG, &meanB};
  for (int c = 0; c < 3; c++) {
    *mean[c] = 0;
    const size_t n = std::min<size_t>(planes ? planeCells : 0, numCells > 0 ? numCells : 0);
    if (n == 0) continue;
    const uint8_t* const plane = StaticPlane(c);
    long sum = 0;
    for (size_t i = 0; i < n; i++) sum += plane[i];
    *mean[c] = static_cast<int>(sum / static_cast<long>(numCells));
  }
}

// The pointer leads into the shared block and dangles once that is replaced, as Alloc, CopyFrom,
// MakePowerOf2 and a cache read can do.
uint8_t* nxPolygonLightmap::GetStaticMap(int channel) {
  if (channel < 0 || channel > 2 || !planes) return nullptr;
  return StaticPlane(channel);
}

uint8_t* nxPolygonLightmap::GetRealMap(int channel) {
  if (channel < 0 || channel > 2 || !planes) return nullptr;
  return RealPlane(channel);
}

int nxPolygonLightmap::GetStaticMapSize(int channel) const {
  return channel < 0 || channel > 2 || !planes ? 0 : static_cast<int>(planeCells);
}

int nxPolygonLightmap::GetRealMapSize(int channel) const { return GetStaticMapSize(channel); }

// ---------------------------------------------------------------------------------------------
// Cache entries

bool nxPolygonLightmap::WriteCacheEntries(nxZipArchive* zip, const char* name,
                                          const nxVec3* vertices) const {
  if (!zip || !name) return false;
  // This count goes into the header and must equal what SetSize computes at the next read, so a
  // map whose cell count was raised by MakePowerOf2 would not be found again.
  const int n = numCells;
  // A map without planes is still written, as a header with a plane count of 0.
  const int stored = planes ? 3 : 0;
  nxZipEntry* const entry =
      zip->NewFile(name, kMainHeaderSize + static_cast<size_t>(stored) * n, true);
  if (!entry) return false;
  bool ok = zip->Rewrite(entry, kMainTag, 4);
  for (int v = 0; v < 2; v++) {
    const nxVec3 p = vertices ? vertices[v] : nxVec3(0, 0, 0);
    ok = ok && WriteFloat(zip, entry, p.x) && WriteFloat(zip, entry, p.y) &&
         WriteFloat(zip, entry, p.z);
  }
  ok = ok && WriteLong(zip, entry, n) && WriteLong(zip, entry, stored);
  for (int c = 0; c < stored; c++)
    ok = ok && zip->Write(entry, StaticPlane(c), std::min<size_t>(n, planeCells));
  if (!layers) return ok;

  int count = 0;
  for (const nxLightmapLayer* l = layers.get(); l; l = l->next.get()) count++;
  const std::string layerName = std::string(name) + kLayerSuffix;
  // The full size is given when the entry is created: two layers of 24 cells take 8 + 2 * (16 +
  // 24) = 88 bytes.
  nxZipEntry* const layerEntry = zip->NewFile(
      layerName.c_str(),
      kLayerHeaderSize + static_cast<size_t>(count) * (kLayerRecordSize + static_cast<size_t>(n)),
      true);
  if (!layerEntry) return false;
  ok = ok && zip->Rewrite(layerEntry, kLayerTag, 4) && WriteLong(zip, layerEntry, count);
  for (const nxLightmapLayer* l = layers.get(); l && ok; l = l->next.get()) {
    // A pointer means nothing in a later run, so a light is stored as centre and radius, which the
    // reader's finder turns back into a light.
    const nxVec3 c = l->light ? l->light->GetCenter() : nxVec3(0, 0, 0);
    const float radius = l->light ? l->light->GetRadius() : 0.0f;
    ok = WriteFloat(zip, layerEntry, c.x) && WriteFloat(zip, layerEntry, c.y) &&
         WriteFloat(zip, layerEntry, c.z) && WriteFloat(zip, layerEntry, radius);
    if (ok && !l->map.empty()) {
      // A layer shorter than the map (it never is) is padded so the record keeps its size.
      const size_t have = std::min<size_t>(n, l->map.size());
      ok = zip->Write(layerEntry, l->map.data(), have);
      if (ok && have < static_cast<size_t>(n)) {
        const std::vector<uint8_t> pad(n - have, 0);
        ok = zip->Write(layerEntry, pad.data(), pad.size());
      }
    }
  }
  return ok;
}

bool nxPolygonLightmap::ReadCacheEntries(nxZipArchive* zip, const char* name, const nxVec3* check,
                                         nxCacheLightFinder findLight, void* findData) {
  if (!zip || !name) return false;
  const size_t n = numCells > 0 ? static_cast<size_t>(numCells) : 0;
  size_t size = 0;
  char* const raw = zip->Read(name, &size);
  if (!raw) return false;
  // Takes ownership of the buffer, so each return below frees it.
  std::unique_ptr<char[]> mainData(raw);
  const uint8_t* const p = reinterpret_cast<const uint8_t*>(raw);
  // Everything this lightmap takes from the entry must be there: an entry written for a map of
  // another size, or cut short, is a miss and the map is lit anew.
  if (size < kMainHeaderSize + 3 * n) return false;
  // The tag fills bytes 0 to 3, the two vertices 4 to 27, the cell count 28 to 31 and the plane
  // count 32 to 35; the planes start at 36. With 24 cells the entry needs at least 36 + 72 = 108
  // bytes.
  float coords[6];
  for (int i = 0; i < 6; i++) coords[i] = ReadFloat(p + 4 + 4 * i);
  const int32_t storedCells = ReadLong(p + 28);
  if (storedCells < 0 || static_cast<size_t>(storedCells) != n) return false;
  if (check) {
    const float want[6] = {check[0].x, check[0].y, check[0].z, check[1].x, check[1].y, check[1].z};
    // Written as a negated <= so that a NaN coordinate also counts as a mismatch; with a plain >
    // it would pass.
    for (int i = 0; i < 6; i++)
      if (!(std::fabs(coords[i] - want[i]) <= 0.001f)) return false;
  }

  // The layer entry is checked whole before anything changes, so that a damaged one leaves the
  // map as it was.
  const std::string layerName = std::string(name) + kLayerSuffix;
  size_t layerSize = 0;
  char* const rawLayers = zip->Read(layerName.c_str(), &layerSize);
  std::unique_ptr<char[]> layerData(rawLayers);
  int32_t layerCount = 0;
  const uint8_t* const q = reinterpret_cast<const uint8_t*>(rawLayers);
  // A missing layer entry is not an error: the count stays 0 and the map is read without layers.
  if (rawLayers) {
    if (layerSize < kLayerHeaderSize) return false;
    layerCount = ReadLong(q + 4);
    // The product is formed in 64 bits so that a huge stored count cannot wrap to a small one, and
    // the subtraction cannot go below zero after the header test above.
    if (layerCount < 0 ||
        static_cast<uint64_t>(layerCount) * (kLayerRecordSize + n) > layerSize - kLayerHeaderSize)
      return false;
  }

  if (n == 0) {
    planes.reset();
    planeCells = 0;
  } else if (!planes || planeCells != n) {
    // Real planes of another size (the map was sized anew since) keep what fits.
    std::unique_ptr<uint8_t[]> old = std::move(planes);
    // Has to be read before planeCells changes, since it gives the plane offsets in the old block.
    const size_t oldCells = old ? planeCells : 0;
    planes.reset(new uint8_t[6 * n]);
    planeCells = n;
    // Only the real planes are cleared, because the static ones are overwritten from the entry
    // below.
    std::memset(RealPlane(0), 0, 3 * n);
    for (int c = 0; c < 3; c++)
      if (old) std::memcpy(RealPlane(c), old.get() + (3 + c) * oldCells, std::min(n, oldCells));
  }
  // Entry and block hold red, green and blue in the same order without gaps, so one copy fills all
  // three.
  if (planes) std::memcpy(StaticPlane(0), p + kMainHeaderSize, 3 * n);

  const uint8_t* record = q ? q + kLayerHeaderSize : nullptr;
  // The record advances in the loop header so that a layer skipped with continue is stepped over
  // as well.
  for (int32_t k = 0; k < layerCount; k++, record += kLayerRecordSize + n) {
    nxStatLight* const light = findLight
                                   ? findLight(findData, ReadFloat(record), ReadFloat(record + 4),
                                               ReadFloat(record + 8), ReadFloat(record + 12))
                                   : nullptr;
    // Without its light a layer could never be coloured; it is left out.
    if (!light) continue;
    auto layer = std::make_unique<nxLightmapLayer>(light, static_cast<int>(n));
    std::memcpy(layer->map.data(), record + kLayerRecordSize, n);
    // Stored layers A, B end up as B, A, in front of those the list already held.
    PushLayer(std::move(layer));
  }
  return true;
}
