// The texture-space rectangle a lightmapped polygon covers at one mipmap level, in the integer
// texels the 3D driver works in, with the lightmap that modulates it there and the dirty cells
// of the driver's cached lit texture. The driver reads it through nxPolygonTextureInterface.
#ifndef NX_ENGINE_POLYTEXT_H
#define NX_ENGINE_POLYTEXT_H

#include <cstdint>
#include <memory>

#include "engine/engineoptions.h"
#include "system/iface/polytextureiface.h"

class nxLightPatch;
class nxPolygon3D;
class nxPolygonLightmap;
class nxPolygonTexture;
class nxTextureHandle;
struct nxShineContext;

class nxPolygonTextureInterfaceImpl : public nxPolygonTextureInterface {
 public:
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  nxResult GetDriverTexture(nxDriverTexture** texture) override;
  nxResult GetTexelOffsetU(float* offset) override;
  nxResult GetTexelOffsetV(float* offset) override;
  nxResult GetWidth(int* width) override;
  nxResult GetHeight(int* height) override;
  nxResult GetMipmapLevel(int* level) override;
  nxResult GetWidthShift(int* shift) override;
  nxResult GetSize(int* size) override;
  nxResult GetDriverData(void** data) override;
  nxResult SetDriverData(void* data) override;
  nxResult GetSize2(int* size) override;
  nxResult GetLightmapCellSize(int* size) override;
  nxResult GetLightmapCellShift(int* shift) override;
  nxResult GetTexelMinU(int* u) override;
  nxResult GetTexelMinV(int* v) override;
  nxResult GetTextureBox(float* minU, float* minV, float* maxU, float* maxV) override;
  nxResult GetExactWidth(int* width) override;
  nxResult GetPolygon(nxPolygonInterface** polygon) override;
  nxResult RecalculateDynamicLights(bool* changed) override;
  nxResult CreateDirtyMatrix() override;
  nxResult MarkAllDirty() override;
  nxResult TestAndCleanCell(int column, int row, bool* wasDirty) override;
  nxResult GetLightmap(nxLightmapInterface** lightmap) override;
  nxResult GetDirtyCount(int* count) override;
  nxResult GetDirtyCellSize(int* size) override;
  nxResult GetDirtyTracking(bool* tracking) override;

 private:
  nxPolygonTexture* Owner();
};

class nxPolygonTexture {
 public:
  nxPolygonTexture();
  nxPolygonTexture(const nxPolygonTexture&) = delete;
  nxPolygonTexture& operator=(const nxPolygonTexture&) = delete;
  virtual ~nxPolygonTexture();
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  // Only count: the polygon's shading owns the object.
  virtual int AddRef() { return ++refCount; }
  virtual int Release() { return --refCount; }
  virtual const nxInterfaceEntry* GetInterfaceTable() const;

  // 2, 4, 8, 16, 32 or 64; any other value stores 2.
  void SetLightmapCellSize(int cell);
  // The cell size SetLightmapCellSize keeps: a power of two from 2 to 64, else 2.
  static int LightmapCellSizeFor(int cell);
  // The integer and float boxes the polygon's world vertices cover in texture space at this
  // level, the power-of-two width and the size reported to the driver.
  void CreateBoundingTextureBox();
  // Adds one static light to the level-0 lightmap (polytextlight.cpp).
  void ShineLightmap(nxShineContext& context);
  void MakeDirtyDynamicLights() { dirtyFlag = 1; }
  // Recomputes the lightmap's lit planes when dirty; false when nothing was to be done.
  bool RecalculateDynamicLights();
  // One byte per sub-square of EngineSubTextureSize texels; a matrix of the same dimensions is
  // kept.
  void CreateDirtyMatrix();
  void MarkAllDirty();
  // Whether the cell was dirty; a dirty cell is cleaned.
  bool TestAndCleanCell(int column, int row);

  nxPolygonTextureInterface* GetInterface() { return &iface; }
  // The settings of the polygon's world: the dirty-cell size and tracking switch the driver asks
  // for and dynamic light's cosinus factor. The defaults until the polygon's lightmaps are made.
  void SetOptions(const nxEngineOptions* o) { options = o ? o : &kDefaultEngineOptions; }
  const nxEngineOptions& GetOptions() const { return *options; }
  nxPolygon3D* GetPolygon() const { return polygon; }
  void SetPolygon(nxPolygon3D* p) { polygon = p; }
  nxTextureHandle* GetTextureHandle() const { return textureHandle; }
  void SetTextureHandle(nxTextureHandle* t) { textureHandle = t; }
  int GetMipmapLevel() const { return mipmapLevel; }
  void SetMipmapLevel(int level) { mipmapLevel = level; }
  nxPolygonLightmap* GetLightmap() const { return lightmap; }
  void SetLightmap(nxPolygonLightmap* lm) { lightmap = lm; }
  void* GetDriverData() const { return driverData; }
  void SetDriverData(void* d) { driverData = d; }

  int GetTexelMinU() const { return iminU; }
  int GetTexelMinV() const { return iminV; }
  int GetTexelMaxU() const { return imaxU; }
  int GetTexelMaxV() const { return imaxV; }
  int GetWidth() const { return width; }
  int GetWidthShift() const { return shiftU; }
  int GetWidthMask() const { return andU; }
  int GetHeight() const { return height; }
  int GetExactWidth() const { return exactWidth; }
  int GetSize() const { return size; }
  int GetFixedOffsetU() const { return fdu; }
  int GetFixedOffsetV() const { return fdv; }
  float GetTexelOffsetU() const { return offsetU; }
  float GetTexelOffsetV() const { return offsetV; }
  int GetLightmapCellSize() const { return cellSize; }
  int GetLightmapCellShift() const { return cellShift; }
  bool IsDirty() const { return dirtyFlag != 0; }
  void GetTextureBox(float& minU, float& minV, float& maxU, float& maxV) const;
  int GetDirtyCount() const { return dirtyCount; }
  int GetCleanCount() const { return dirtySize - dirtyCount; }
  int GetDirtyColumns() const { return dirtyW; }
  int GetDirtyRows() const { return dirtyH; }

 private:
  friend class nxPolygonTextureInterfaceImpl;
  // Adds a dynamic light's patch to the real planes.
  void AddPatch(const nxLightPatch& patch, uint8_t* const real[3]);
  void* driverData = nullptr;
  std::unique_ptr<uint8_t[]> dirtyMatrix;
  int dirtyW = 0, dirtyH = 0, dirtySize = 0, dirtyCount = 0;
  nxPolygon3D* polygon = nullptr;
  const nxEngineOptions* options = &kDefaultEngineOptions;
  nxTextureHandle* textureHandle = nullptr;
  int iminU = 0, iminV = 0, imaxU = 0, imaxV = 0;
  int shiftU = 0, andU = 0;
  int width = 0, height = 0, exactWidth = 0;
  int size = 0;
  int fdu = 0, fdv = 0;
  float offsetU = 0, offsetV = 0;
  nxPolygonLightmap* lightmap = nullptr;
  int mipmapLevel = 0;
  int cellSize = 16, cellShift = 4;
  uint8_t dirtyFlag = 1;
  float fminU = 0, fminV = 0, fmaxU = 0, fmaxV = 0;
  int refCount = 0;
  nxPolygonTextureInterfaceImpl iface;
};

#endif
