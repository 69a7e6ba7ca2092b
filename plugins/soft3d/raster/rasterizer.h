// The software driver's 3D rasterizer: lightmapped polygons through their lit surfaces,
// flat, Gouraud and textured FX polygons, per-vertex fog, the depth buffer and the render
// states that change how any of it is drawn.
#ifndef NX_SOFT3D_RASTER_RASTERIZER_H
#define NX_SOFT3D_RASTER_RASTERIZER_H

#include <cstdint>

#include "surface.h"
#include "system/iface/base.h"
#include "target.h"
#include "texcache.h"

namespace nx_raster {
struct RunStart;
}
struct nxDrawRecord;
struct nxDrawRecordFX;
class nxDriverTexture;

class nxSoftRasterizer {
 public:
  explicit nxSoftRasterizer(nxRasterHost* host);

  // Render states as the driver accepted them (options 1 to 17).
  void SetState(int option, int32_t value);
  // A new frame: counts for the polygon limit and the interlaced rows start again.
  void BeginFrame();

  nxResult DrawPolygon(const nxDrawRecord* record);
  nxResult StartPolygonFX(nxDriverTexture* texture, uint32_t mode);
  nxResult FinishPolygonFX();
  nxResult DrawPolygonFX(const nxDrawRecordFX* record);

  void ClearCache();
  void DumpCache();

  // Takes the frame and palette as they are now; false without a frame.
  bool Sync();
  const nxRasterTarget& Target() const { return target; }
  // Null in true colour.
  const nxRasterPalette* Palette() const { return target.pixelBytes == 1 ? &palette : nullptr; }
  uint32_t FrameNumber() const { return frame; }

  struct Plane {  // a value over the frame: at + ax * x + ay * row
    double a0 = 0, ax = 0, ay = 0;
    double At(const double x, const double y) const { return a0 + ax * x + ay * y; }
  };

 private:
  struct Span;
  // Calls span(row, x0, x1) for each row of the convex polygon (frame coordinates) inside
  // the clip rectangle with the pixels x0 <= x < x1 whose centres lie inside it or on its
  // outline; with shareEdges, of those on its outline only the ones a neighbour sharing the
  // edge does not draw.
  template <class F>
  void Scan(const float* xs, const float* ys, int n, bool shareEdges, F&& span) const;
  // Scan for a triangle sharing its edges (an FX triangle), without its loops over the edges.
  template <class F>
  void ScanTriangle(const float* xs, const float* ys, F&& span) const;
  int Level(double density) const;
  // Level of the density's square.
  int LevelOfSquare(double square) const;
  bool Admit();
  // Draws the spans of the polygon in the frame's pixel format.
  void Fill(const float* xs, const float* ys, int n, Span& s);
  nxResult FillFlat(const float* xs, const float* ys, int n, const Plane& iz, uint32_t colour,
                    const Plane* fog, uint32_t alpha);
  // DrawPolygon's stages. The inverse depth over the frame from the record's plane; false
  // where it is not finite.
  bool DepthPlane(const nxDrawRecord& record, Plane* iz) const;
  // The four fog planes (colour and weight) of a fogged record; false for none.
  bool PolygonFog(const nxDrawRecord& record, const float* xs, const float* ys, int n,
                  Plane* fog) const;
  // The mipmap level for the record's texture at its nearest inverse depth.
  int PolygonLevel(const nxDrawRecord& record, const nxRasterTexture& texture, double nearIz) const;
  // Texel scale and offset of the texels a polygon is drawn from.
  struct TexelSpace {
    double scaleU = 0, scaleV = 0, offsetU = 0, offsetV = 0;
  };
  // The span's texels: the record's lit surface at the level (or the nearest coarser level
  // that has one, which becomes *level) or else the texture tiled. The surface, or null.
  nxLitSurface* PolygonTexels(const nxDrawRecord& record, nxRasterTexture& texture, bool fogged,
                              int* level, TexelSpace* space, Span& s);
  // The span's texel coordinates over depth (its uz and vz planes); false where not finite.
  bool TexelPlanes(const nxDrawRecord& record, const TexelSpace& space, Span& s) const;
  // An 8-bit frame's samples of the colours a fogged polygon shows.
  void CountFoggedColours(const nxDrawRecord& record, const float* xs, const float* ys, int n,
                          const nxLitSurface* surface, const nxRasterTexture& texture, int level);
  // Fixed-point values at a run's first pixel and their steps.
  struct Steps {
    uint32_t z = 0, dz = 0, u = 0, du = 0, v = 0, dv = 0;
    int64_t c[3] = {0, 0, 0}, dc[3] = {0, 0, 0};        // colour factors, 1 = 1 << 24
    int64_t f[4] = {0, 0, 0, 0}, df[4] = {0, 0, 0, 0};  // fog colour (255 << 16) and weight
  };
  template <class T>
  void DrawSpan(const Span& s, int row, int x0, int x1);
  // A textured row of even depth: its texel coordinates at x0 and their steps along the row, or
  // false where they would step outside a lit surface.
  bool AnchorRow(const Span& s, double y, int x0, int x1, nx_raster::RunStart* start);
  // The wide path the polygon's span takes, if any (true when it drew the span).
  template <class T>
  bool WidePath(const Span& s, double y, int x0, int x1, T* dst, uint32_t* depth) const;
  // A span of copied texels in one short run, in one sixteen-pixel block.
  template <class T>
  void CopyShortSpan(const Span& s, double y, int x0, int x1, T* dst, uint32_t* depth) const;
  // One of a span's runs, its first pixel at d, by the polygon's run path.
  template <class T>
  void DrawRun(const Span& s, int row, int x, int len, T* d, uint32_t* zd,
               const nx_raster::RunStart& start) const;
  // A small FX triangle that copies texels (no lighting, fog or filtering): drawn as Fill
  // draws it, without its general set-up.
  template <class T, bool ZTest, bool Hidden>
  void FillSmallCopy(const nxDrawRecordFX* record, const float* xs, const float* ys,
                     const nxRasterTiled& tiled);
  nxResult DrawSmallCopy(const nxDrawRecordFX* record, const float* xs, const float* ys);
  // A Gouraud span over a row of even depth; false (nothing drawn) for any other row.
  template <class T>
  bool EvenDepthSpan(const Span& s, double y, int x0, int x1, T* dst, uint32_t* depth);
  // A Gouraud FX triangle (Span::gouraudRun): its rows of even depth drawn as EvenDepthSpan
  // draws them, with what does not change from row to row worked out once.
  template <class T, bool ZTest>
  void FillGouraud(const float* xs, const float* ys, const Span& s);
  template <class T, bool ZTest>
  class GouraudRows;
  // 1 / iz, iz at least 1e-12.
  double Reciprocal(double iz);
  template <class T, bool Textured, bool Gouraud, bool Fogged>
  void ShadeRun(const Span& s, int row, int x, int len, T* d, uint32_t* zd, Steps st) const;

  nxRasterHost* host;
  nxRasterTarget target;
  uint64_t targetVersion = 0;  // the host's TargetVersion when target was taken
  // The host's PaletteVersion, and the TargetVersion, when the palette was last compared.
  uint64_t paletteVersion = 0, paletteTarget = 0;
  nxRasterPalette palette;
  nxRasterTextureCache textures;
  nxLitSurfaceCache surfaces;
  uint32_t frame = 1;
  int drawn = 0;
  // Render states.
  bool zTest = true, transparency = true, texturing = true, filtering = false;
  bool lighting = true, interlace = false, gouraud = true;
  int mipmap = 0, steps = 0, maxPolygons = 0;
  // The FX run.
  uint32_t fxMode = 0;
  // The texture the run's polygons last named and the cache's entry for it, kept from one
  // polygon to the next while the run lasts.
  bool inRun = false;
  nxDriverTexture* runTextureKey = nullptr;
  nxRasterTexture* runTexture = nullptr;
  nxRasterTexture* FindInRun(nxDriverTexture* texture);
  // The last row depth a span divided by, and its reciprocal.
  double reciprocalOf = 0, reciprocal = 1e12;
};

#endif
