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

const char kMainTag[4] = {'M', 'A', 'P', 'L'};
const char kLayerTag[4] = {'D', 'Y', 'N', 'L'};
const char* const kLayerSuffix = "_d";

// Cells of a map made for w by h texels: the texels over the cell size plus a border cell on
// each side.
int CellsAcross(int texels, int cell) { return cell > 0 ? texels / cell + 2 : 2; }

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

bool WriteFloat(nxZipArchive* zip, nxZipEntry* entry, float v) {
  const float le = LittleEndianFloat(v);
  return zip->Write(entry, &le, 4);
}

bool WriteLong(nxZipArchive* zip, nxZipEntry* entry, int32_t v) {
  const int32_t le = LittleEndianLong(v);
  return zip->Write(entry, &le, 4);
}

// Copies a w-wide grid into a wider one, row by row; the rest of the new grid is zero.
void Relayout(std::vector<uint8_t>& plane, int oldW, int oldH, int newW, int newH) {
  if (plane.empty()) return;
  std::vector<uint8_t> wider(static_cast<size_t>(newW) * newH, 0);
  for (int row = 0; row < oldH; row++) {
    const size_t from = static_cast<size_t>(row) * oldW;
    if (from >= plane.size()) break;
    const size_t n = std::min<size_t>(oldW, plane.size() - from);
    std::memcpy(wider.data() + static_cast<size_t>(row) * newW, plane.data() + from, n);
  }
  plane.swap(wider);
}

}  // namespace

nxLightmapLayer::nxLightmapLayer(nxStatLight* l, int size)
    : light(l), map(size > 0 ? size : 0, 0) {}

// ---------------------------------------------------------------------------------------------
// The driver's interface

nxPolygonLightmap* nxPolygonLightmap::Interface::Owner() {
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
  if (channel >= 0 && channel < 3) *plane = Owner()->GetRealMap(channel);
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::GetWidth(int* w) {
  *w = Owner()->width;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::GetHeight(int* h) {
  *h = Owner()->height;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::GetRealWidth(int* w) {
  *w = Owner()->realWidth;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::GetRealHeight(int* h) {
  *h = Owner()->realHeight;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::GetInCache(bool* on) {
  *on = Owner()->inCache != 0;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::GetDriverData(void** data) {
  *data = Owner()->driverData;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::SetInCache(bool on) {
  Owner()->inCache = on ? 1 : 0;
  return NX_OK;
}
nxResult nxPolygonLightmap::Interface::SetDriverData(void* data) {
  Owner()->driverData = data;
  return NX_OK;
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

void nxPolygonLightmap::DeleteLayers() {
  while (layers) {
    nxLightmapLayer* const next = layers->next;
    delete layers;
    layers = next;
  }
}

void nxPolygonLightmap::SetSize(int w, int h, int cell) {
  texelSize = w * h;
  width = realWidth = CellsAcross(w, cell);
  height = realHeight = CellsAcross(h, cell);
  numCells = width * height;
}

void nxPolygonLightmap::Alloc(int w, int h, int cell, int r, int g, int b) {
  SetSize(w, h, cell);
  const uint8_t ambient[3] = {static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(g & 0xFF),
                              static_cast<uint8_t>(b & 0xFF)};
  for (int c = 0; c < 3; c++) {
    staticMap[c].assign(numCells, ambient[c]);
    realMap[c].assign(numCells, 0);
  }
}

void nxPolygonLightmap::CopyFrom(const nxPolygonLightmap& other) {
  if (&other == this) return;
  texelSize = other.texelSize;
  numCells = other.numCells;
  width = other.width;
  height = other.height;
  realWidth = other.realWidth;
  realHeight = other.realHeight;
  for (int c = 0; c < 3; c++) {
    staticMap[c] = other.staticMap[c];
    realMap[c] = other.realMap[c];
  }
  DeleteLayers();
  // Rebuilt back to front so that the copy keeps the other's order.
  std::vector<const nxLightmapLayer*> order;
  for (const nxLightmapLayer* l = other.layers; l; l = l->next) order.push_back(l);
  for (size_t i = order.size(); i-- > 0;) {
    nxLightmapLayer* const copy = new nxLightmapLayer(order[i]->light, numCells);
    std::copy_n(order[i]->map.begin(), std::min<size_t>(order[i]->map.size(), copy->map.size()),
                copy->map.begin());
    copy->next = layers;
    layers = copy;
  }
}

void nxPolygonLightmap::DownsampleFrom(int w, int h, int cell, const nxPolygonLightmap& other,
                                       int ow, int oh, int ocell) {
  Alloc(w, h, cell, 0, 0, 0);
  const int W = other.width, H = other.height;
  for (int c = 0; c < 3; c++) {
    const std::vector<uint8_t>& from = other.staticMap[c];
    if (from.empty()) continue;
    for (int i = 0; i < height; i++)
      for (int j = 0; j < width; j++) {
        const size_t src = static_cast<size_t>(std::min(2 * i, H - 1)) * W + std::min(2 * j, W - 1);
        if (src < from.size()) staticMap[c][static_cast<size_t>(i) * width + j] = from[src];
      }
  }
  DeleteLayers();
  const int lw = CellsAcross(ow, ocell), lh = CellsAcross(oh, ocell);
  std::vector<const nxLightmapLayer*> order;
  for (const nxLightmapLayer* l = other.layers; l; l = l->next) order.push_back(l);
  for (size_t k = order.size(); k-- > 0;) {
    nxLightmapLayer* const layer = new nxLightmapLayer(order[k]->light, numCells);
    const std::vector<uint8_t>& from = order[k]->map;
    for (int i = 0; i < height; i++)
      for (int j = 0; j < width; j++) {
        const size_t src =
            static_cast<size_t>(std::min(2 * i, lh - 1)) * lw + std::min(2 * j, lw - 1);
        if (src < from.size()) layer->map[static_cast<size_t>(i) * width + j] = from[src];
      }
    layer->next = layers;
    layers = layer;
  }
}

void nxPolygonLightmap::MakePowerOf2(bool flag, int maxAspect) {
  if (!flag) return;
  const int oldW = width, oldH = height;
  int w = NextPowerOf2(width), h = NextPowerOf2(height);
  // A negative ratio would never be met.
  if (maxAspect < 0) maxAspect = 0;
  while (w / h > maxAspect) h *= 2;
  while (h / w > maxAspect) w *= 2;
  if (w == oldW && h == oldH) return;
  width = w;
  height = h;
  numCells = w * h;
  for (int c = 0; c < 3; c++) {
    Relayout(staticMap[c], oldW, oldH, w, h);
    Relayout(realMap[c], oldW, oldH, w, h);
  }
  for (nxLightmapLayer* l = layers; l; l = l->next) Relayout(l->map, oldW, oldH, w, h);
}

nxLightmapLayer* nxPolygonLightmap::FindLayer(const nxStatLight* light) const {
  for (nxLightmapLayer* l = layers; l; l = l->next)
    if (l->light == light) return l;
  return nullptr;
}

nxLightmapLayer* nxPolygonLightmap::AddLayer(nxStatLight* light, int w, int h, int cell) {
  nxLightmapLayer* const layer =
      new nxLightmapLayer(light, CellsAcross(w, cell) * CellsAcross(h, cell));
  layer->next = layers;
  layers = layer;
  return layer;
}

void nxPolygonLightmap::RemoveFirstLayer(nxLightmapLayer* layer) {
  if (!layers || layers != layer) return;
  layers = layer->next;
  delete layer;
}

void nxPolygonLightmap::ComputeMeanColor() {
  int* const mean[3] = {&meanR, &meanG, &meanB};
  for (int c = 0; c < 3; c++) {
    *mean[c] = 0;
    const std::vector<uint8_t>& plane = staticMap[c];
    const size_t n = std::min<size_t>(plane.size(), numCells > 0 ? numCells : 0);
    if (n == 0) continue;
    long sum = 0;
    for (size_t i = 0; i < n; i++) sum += plane[i];
    *mean[c] = static_cast<int>(sum / static_cast<long>(numCells));
  }
}

uint8_t* nxPolygonLightmap::GetStaticMap(int channel) {
  if (channel < 0 || channel > 2 || staticMap[channel].empty()) return nullptr;
  return staticMap[channel].data();
}

uint8_t* nxPolygonLightmap::GetRealMap(int channel) {
  if (channel < 0 || channel > 2 || realMap[channel].empty()) return nullptr;
  return realMap[channel].data();
}

int nxPolygonLightmap::GetStaticMapSize(int channel) const {
  return channel < 0 || channel > 2 ? 0 : static_cast<int>(staticMap[channel].size());
}

int nxPolygonLightmap::GetRealMapSize(int channel) const {
  return channel < 0 || channel > 2 ? 0 : static_cast<int>(realMap[channel].size());
}

// ---------------------------------------------------------------------------------------------
// Cache entries

bool nxPolygonLightmap::WriteCacheEntries(nxZipArchive* zip, const char* name,
                                          const nxVec3* vertices) const {
  if (!zip || !name) return false;
  const int n = numCells;
  int planes = 0;
  for (int c = 0; c < 3; c++)
    if (!staticMap[c].empty()) planes++;
  nxZipEntry* const entry =
      zip->NewFile(name, kMainHeaderSize + static_cast<size_t>(planes) * n, true);
  if (!entry) return false;
  bool ok = zip->Rewrite(entry, kMainTag, 4);
  for (int v = 0; v < 2; v++) {
    const nxVec3 p = vertices ? vertices[v] : nxVec3(0, 0, 0);
    ok = ok && WriteFloat(zip, entry, p.x) && WriteFloat(zip, entry, p.y) &&
         WriteFloat(zip, entry, p.z);
  }
  ok = ok && WriteLong(zip, entry, n) && WriteLong(zip, entry, planes);
  for (int c = 0; c < 3; c++)
    if (!staticMap[c].empty())
      ok = ok && zip->Write(entry, staticMap[c].data(), std::min<size_t>(n, staticMap[c].size()));
  if (!layers) return ok;

  int count = 0;
  for (const nxLightmapLayer* l = layers; l; l = l->next) count++;
  const std::string layerName = std::string(name) + kLayerSuffix;
  nxZipEntry* const layerEntry = zip->NewFile(
      layerName.c_str(),
      kLayerHeaderSize + static_cast<size_t>(count) * (kLayerRecordSize + static_cast<size_t>(n)),
      true);
  if (!layerEntry) return false;
  ok = ok && zip->Rewrite(layerEntry, kLayerTag, 4) && WriteLong(zip, layerEntry, count);
  for (const nxLightmapLayer* l = layers; l && ok; l = l->next) {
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
  std::unique_ptr<char[]> mainData(raw);
  const uint8_t* const p = reinterpret_cast<const uint8_t*>(raw);
  // Everything this lightmap takes from the entry must be there: an entry written for a map of
  // another size, or cut short, is a miss and the map is lit anew.
  if (size < kMainHeaderSize + 3 * n) return false;
  float coords[6];
  for (int i = 0; i < 6; i++) coords[i] = ReadFloat(p + 4 + 4 * i);
  const int32_t storedCells = ReadLong(p + 28);
  if (storedCells < 0 || static_cast<size_t>(storedCells) != n) return false;
  if (check) {
    const float want[6] = {check[0].x, check[0].y, check[0].z, check[1].x, check[1].y, check[1].z};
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
  if (rawLayers) {
    if (layerSize < kLayerHeaderSize) return false;
    layerCount = ReadLong(q + 4);
    if (layerCount < 0 ||
        static_cast<uint64_t>(layerCount) * (kLayerRecordSize + n) > layerSize - kLayerHeaderSize)
      return false;
  }

  for (int c = 0; c < 3; c++)
    staticMap[c].assign(p + kMainHeaderSize + c * n, p + kMainHeaderSize + (c + 1) * n);

  const uint8_t* record = q ? q + kLayerHeaderSize : nullptr;
  for (int32_t k = 0; k < layerCount; k++, record += kLayerRecordSize + n) {
    nxStatLight* const light = findLight
                                   ? findLight(findData, ReadFloat(record), ReadFloat(record + 4),
                                               ReadFloat(record + 8), ReadFloat(record + 12))
                                   : nullptr;
    // Without its light a layer could never be coloured; it is left out.
    if (!light) continue;
    nxLightmapLayer* const layer = new nxLightmapLayer(light, static_cast<int>(n));
    std::memcpy(layer->map.data(), record + kLayerRecordSize, n);
    layer->next = layers;
    layers = layer;
  }
  return true;
}
