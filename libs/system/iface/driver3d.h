// The 3D driver: the object the graphics plug-in makes; it hands out the other graphics interfaces.
#ifndef NX_SYSTEM_IFACE_DRIVER3D_H
#define NX_SYSTEM_IFACE_DRIVER3D_H

#include "system/iface/base.h"

class nxDriver2D;
class nxTextureManager;
class nxDriverTexture;
class nxIntRect;
class nxVec3;
struct nxDrawRecord;
struct nxDrawRecordFX;
struct nxFogRecord;

// {46197003-53F9-11D2-9C9A-00EA4EC10070}
constexpr nxIID IID_nxDriver3D = {
    0x46197003, 0x53F9, 0x11D2, {0x9C, 0x9A, 0x00, 0xEA, 0x4E, 0xC1, 0x00, 0x70}};
// The graphics plug-in's factory (an nxPluginFactory): {99B19706-6156-11D2-9C9A-10B74EC10203}
constexpr nxIID IID_nxGraphicsFactory = {
    0x99B19706, 0x6156, 0x11D2, {0x9C, 0x9A, 0x10, 0xB7, 0x4E, 0xC1, 0x02, 0x03}};

// Fog of a polygon set, handed to OpenFogObject.
struct nxFog {
  bool enabled;
  float red, green, blue;
  float density;
};
static_assert(offsetof(nxFog, red) == 4 && offsetof(nxFog, density) == 16 && sizeof(nxFog) == 20,
              "fog record layout");

// Fog modes of GetFogMode; any other non-zero mode uses the fog-object operations.
const int kFogNone = 0;
const int kFogEngine = 2;

// StartPolygonFX mode bit: the record's vertices carry colours.
const uint32_t kFxGouraud = 0x4000000;

// Render-state options.
const int kRenderZbufferTest = 1;
const int kRenderPolygonMode = 2;
const int kRenderTransparency = 7;
const int kRenderMipmap = 8;
const int kRenderTexture = 9;
const int kRenderFilter = 10;
const int kRenderLighting = 12;
const int kRenderInterlace = 13;
const int kRenderMmx = 14;
const int kRenderInterpolation = 15;
const int kRenderMaxpolygons = 16;
const int kRenderGouraud = 17;

// BeginDraw flags.
const int kDraw2D = 1;
const int kDraw3D = 2;
// Start from an empty depth buffer; start from a frame cleared to colour 0.
const int kDrawClearzbuffer = 16;
const int kDrawClearscreen = 32;

class nxDriver3D : public nxBase {
 public:
  // After the options are applied.
  virtual nxResult Initialize() = 0;
  // Negative when the window cannot be opened.
  virtual nxResult Open(const char* title) = 0;
  virtual nxResult Close() = 0;
  virtual nxResult BeginDraw(int flags) = 0;
  virtual nxResult FinishDraw() = 0;
  // Shows the changed rectangle, or the whole frame for null.
  virtual nxResult Print(const nxIntRect* area) = 0;
  virtual nxResult DrawPolygon(const nxDrawRecord* record) = 0;
  // A segment in camera space; the driver clips and projects it. fov is in pixels.
  virtual nxResult DrawLine(const nxVec3& v1, const nxVec3& v2, float fov, int color) = 0;
  // texture is null for flat colour; mode may hold kFxGouraud.
  virtual nxResult StartPolygonFX(nxDriverTexture* texture, uint32_t mode) = 0;
  virtual nxResult FinishPolygonFX() = 0;
  virtual nxResult DrawPolygonFX(const nxDrawRecordFX* record) = 0;
  virtual nxResult GetFogMode(int* mode) = 0;
  virtual nxResult OpenFogObject(uint32_t id, const nxFog* fog) = 0;
  virtual nxResult DrawFogPolygon(uint32_t id, const nxFogRecord* record, int fogType) = 0;
  virtual nxResult CloseFogObject(uint32_t id) = 0;
  // Negative when the driver refuses the value.
  virtual nxResult SetRenderState(int option, int32_t value) = 0;
  virtual nxResult GetRenderState(int option, int32_t* value) = 0;
  // Prints the texture cache.
  virtual nxResult DumpCache() = 0;
  virtual nxResult ClearCache() = 0;
  virtual nxResult GetWidth(int* width) = 0;
  virtual nxResult GetHeight(int* height) = 0;
  // 0 when lightmaps must have power-of-two sizes.
  virtual nxResult NeedsPO2Maps() = 0;
  // Largest lightmap width-to-height ratio.
  virtual nxResult GetMaximumAspectRatio(int* ratio) = 0;
  // The 32-bit z-buffer entry of a pixel (1/z with 24 fraction bits), or null; rows are
  // contiguous.
  virtual nxResult GetZBufPoint(int x, int y, uint32_t** entry) = 0;
  // The 2D driver is handed out without a reference.
  virtual nxResult GetDriver2D(nxDriver2D** driver) = 0;
  virtual nxResult GetTextureManager(nxTextureManager** manager) = 0;
};

#endif
