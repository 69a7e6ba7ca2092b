// The software 3D driver: the object the plug-in makes. It owns the 2D driver and the
// texture manager and hands them out.
#ifndef NX_SOFT3D_SOFTDRIVER3D_H
#define NX_SOFT3D_SOFTDRIVER3D_H

#include "classid.h"
#include "halo.h"
#include "options.h"
#include "raster/host.h"
#include "raster/rasterizer.h"
#include "softdriver2d.h"
#include "system/iface/driver3d.h"
#include "texture.h"

class nxSystemInterface;

class nxSoftDriver3D final : public nxDriver3D {
 public:
  // The driver starts without references; QueryInterface hands out the first. system may
  // be null (no configuration, no messages, no window callbacks).
  explicit nxSoftDriver3D(nxSystemInterface* system);

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  // Every interface of the driver counts here; the last Release deletes it.
  uint32_t Release() override;
  nxResult Initialize() override;
  nxResult Open(const char* title) override;
  nxResult Close() override;
  nxResult BeginDraw(int flags) override;
  nxResult FinishDraw() override;
  nxResult Print(const nxIntRect* area) override;
  nxResult DrawPolygon(const nxDrawRecord* record) override;
  nxResult DrawLine(const nxVec3& v1, const nxVec3& v2, float fov, int color) override;
  nxResult StartPolygonFX(nxDriverTexture* texture, uint32_t mode) override;
  nxResult FinishPolygonFX() override;
  nxResult DrawPolygonFX(const nxDrawRecordFX* record) override;
  nxResult GetFogMode(int* mode) override;
  nxResult OpenFogObject(uint32_t id, const nxFog* fog) override;
  nxResult DrawFogPolygon(uint32_t id, const nxFogRecord* record, int fogType) override;
  nxResult CloseFogObject(uint32_t id) override;
  nxResult SetRenderState(int option, int32_t value) override;
  nxResult GetRenderState(int option, int32_t* value) override;
  nxResult DumpCache() override;
  nxResult ClearCache() override;
  nxResult GetWidth(int* width) override;
  nxResult GetHeight(int* height) override;
  nxResult NeedsPO2Maps() override;
  nxResult GetMaximumAspectRatio(int* ratio) override;
  nxResult GetZBufPoint(int x, int y, uint32_t** entry) override;
  // Both are handed out without a reference: they live as long as the driver.
  nxResult GetDriver2D(nxDriver2D** driver) override;
  nxResult GetTextureManager(nxTextureManager** manager) override;

  nxSoftDriver2D& Driver2D() { return driver2d; }
  nxSoftTextureManager& Textures() { return textures; }

 private:
  static const int kRenderStates = 32;

  ~nxSoftDriver3D();
  static bool OptionChanged(void* context, int id, const nxOptionValue& value);
  bool ValidState(int option, int32_t value) const;

  uint32_t refs = 0;
  nxSystemInterface* system;
  nxSoftTextureManager textures;
  nxSoftDriver2D driver2d;
  nxSoftOptions options;
  int32_t states[kRenderStates] = {};
  bool known[kRenderStates] = {};
  nxSoftRasterHost rasterHost;
  nxSoftRasterizer raster;
  nxSoftHaloRenderer halos;
};

#endif
