// The light grid of one polygon or curved surface at one mipmap level: red, green and blue byte
// planes of one cell per LightmapCellSize texels plus a border, kept twice (the static result of
// the lighting pass, and the real map the 3D driver reads, static plus dynamic light). Static
// lights with the dynamic flag keep their share in per-light layers. The static planes and the
// layers are stored in the world's archive as lightmap cache entries.
#ifndef NX_ENGINE_LIGHTMAP_H
#define NX_ENGINE_LIGHTMAP_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geom/vector3.h"
#include "system/iface/lightmapiface.h"

class nxObject;
class nxPolygon3D;
class nxStatLight;
struct nxLightmapCache;
class nxZipArchive;

// One dynamic static light's intensity at each cell of a lightmap (128 = the light's colour).
class nxLightmapLayer {
 public:
  // size zeroed bytes.
  nxLightmapLayer(nxStatLight* light, int size);
  virtual ~nxLightmapLayer() = default;

  std::unique_ptr<nxLightmapLayer> next;  // the rest of the list
  nxStatLight* light;
  std::vector<uint8_t> map;
};

// How a cache reader finds the light of a stored layer by its centre and radius.
typedef nxStatLight* (*nxCacheLightFinder)(void* data, float x, float y, float z, float radius);

class nxPolygonLightmap {
 public:
  // Byte layout of the cache entries; all numbers little-endian.
  static const int kMainHeaderSize = 36;   // "MAPL", 6 floats, cell count, plane count
  static const int kLayerHeaderSize = 8;   // "DYNL", layer count
  static const int kLayerRecordSize = 16;  // centre x, y, z and radius, before the layer's cells

  nxPolygonLightmap();
  nxPolygonLightmap(const nxPolygonLightmap&) = delete;
  nxPolygonLightmap& operator=(const nxPolygonLightmap&) = delete;
  virtual ~nxPolygonLightmap();
  virtual const nxInterfaceEntry* GetInterfaceTable() const;
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  // Only count: the owner deletes the lightmap.
  virtual int AddRef() { return ++refCount; }
  virtual int Release() { return --refCount; }

  // Sized for a texture area of w by h texels with the given cell; the static planes are filled
  // with the ambient colour (low byte of each value), the real planes are zero.
  void Alloc(int w, int h, int cell, int r, int g, int b);
  // The same size fields without touching the planes.
  void SetSize(int w, int h, int cell);
  // Sizes, planes and layers become copies of the other's.
  void CopyFrom(const nxPolygonLightmap& other);
  // A half-resolution map: each cell takes the static colour of the other's cell at twice its
  // column and row (the last column and row where that falls beyond the other map).
  void DownsampleFrom(int w, int h, int cell, const nxPolygonLightmap& other, int ow, int oh,
                      int ocell);
  // With the flag, widens the planes and layers to power-of-two sizes whose aspect ratio does not
  // exceed maxAspect; the new cells are zero. Real width and height keep the lit area.
  void MakePowerOf2(bool flag, int maxAspect);

  nxLightmapLayer* GetFirstLayer() const { return layers.get(); }
  nxLightmapLayer* FindLayer(const nxStatLight* light) const;
  // A new zeroed layer at the head of the list.
  nxLightmapLayer* AddLayer(nxStatLight* light, int w, int h, int cell);
  // Removes and deletes the head of the list (which must be the given layer).
  void RemoveFirstLayer(nxLightmapLayer* layer);

  // Integer means of the static planes.
  void ComputeMeanColor();
  void GetMeanColor(int& r, int& g, int& b) const {
    r = meanR;
    g = meanG;
    b = meanB;
  }

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetRealWidth() const { return realWidth; }
  int GetRealHeight() const { return realHeight; }
  int GetCellCount() const { return numCells; }
  int GetTexelSize() const { return texelSize; }
  // Channel 0, 1, 2: red, green, blue; null when that plane is missing.
  uint8_t* GetStaticMap(int channel);
  uint8_t* GetRealMap(int channel);
  int GetStaticMapSize(int channel) const;
  int GetRealMapSize(int channel) const;
  void* GetDriverData() const { return driverData; }
  void SetDriverData(void* data) { driverData = data; }
  bool GetInCache() const { return inCache != 0; }
  void SetInCache(bool on) { inCache = on ? 1 : 0; }
  nxLightmapInterface* GetInterface() { return &iface; }

  // The cache entry name of lightmap index of the owner (a sector, a thing or a curve's owner):
  // "LM_<owner>_<index><suffix>", or "LM_<sector>_<thing>_<index><suffix>" for a thing.
  static void CacheEntryName(char* buffer, size_t size, nxObject* owner, int index,
                             const char* suffix);
  // Reads the lightmap from the world's cache; false (and the planes unchanged) when the entry is
  // missing, short, stored for another cell count or for another polygon position.
  bool ReadFromCache(int w, int h, int cell, nxObject* owner, nxPolygon3D* polygon, int index,
                     const nxLightmapCache& cache);
  // Queues the cache entries in the world's archive (flushed by the lighting pass).
  void WriteToCache(nxObject* owner, nxPolygon3D* polygon, int index, const nxLightmapCache& cache);

  // The entries themselves. check: the polygon's first two vertices in its set's coordinates,
  // or null for no position test. A stored layer whose light cannot be found is dropped.
  [[nodiscard]] bool ReadCacheEntries(nxZipArchive* zip, const char* name, const nxVec3* check,
                                      nxCacheLightFinder findLight, void* findData);
  // vertices: the first two vertices written into the entry, or null (zeros are written).
  [[nodiscard]] bool WriteCacheEntries(nxZipArchive* zip, const char* name,
                                       const nxVec3* vertices) const;

 private:
  class Interface : public nxLightmapInterface {
   public:
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult GetMap(int channel, uint8_t** plane) override;
    nxResult GetWidth(int* w) override;
    nxResult GetHeight(int* h) override;
    nxResult GetRealWidth(int* w) override;
    nxResult GetRealHeight(int* h) override;
    nxResult GetInCache(bool* on) override;
    nxResult GetDriverData(void** data) override;
    nxResult SetInCache(bool on) override;
    nxResult SetDriverData(void* data) override;

   private:
    nxPolygonLightmap* Owner();
  };
  friend class Interface;

  void DeleteLayers();
  // Puts the layer at the head of the list.
  void PushLayer(std::unique_ptr<nxLightmapLayer> layer);
  // Room for six planes of n cells each, their contents undefined; the old block goes.
  void NewPlanes(size_t n);
  uint8_t* StaticPlane(int channel) const { return planes.get() + channel * planeCells; }
  uint8_t* RealPlane(int channel) const { return planes.get() + (3 + channel) * planeCells; }

  // The static red, green and blue planes, then the real ones, in one block (a polygon has four
  // maps, and six small blocks each made the heap grow by far more than the cells); null before
  // the first Alloc.
  std::unique_ptr<uint8_t[]> planes;
  size_t planeCells = 0;
  std::unique_ptr<nxLightmapLayer> layers;
  int texelSize = 0;
  int numCells = 0;
  int width = 0, height = 0;
  int realWidth = 0, realHeight = 0;
  void* driverData = nullptr;
  uint8_t inCache = 0;
  int meanR = 0, meanG = 0, meanB = 0;
  int refCount = 0;
  Interface iface;
};

#endif
