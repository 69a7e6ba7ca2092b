// What one polygon's spans need, worked out once per polygon, shared by the rasterizer's span
// paths.
#ifndef NX_SOFT3D_RASTER_SPAN_H
#define NX_SOFT3D_RASTER_SPAN_H

#include "widemath.h"

// Everything one polygon's spans need; made once per polygon.
struct nxSoftRasterizer::Span {
  Plane iz;
  bool textured = false;
  Plane uz, vz;  // texel coordinates times 1/z
  bool clampUV = false;
  double maxU = 0, maxV = 0;
  const uint32_t* rgb = nullptr;      // source texels in RGB, or null (then through the palette)
  const void* frameTexels = nullptr;  // source texels in the frame's format
  const uint8_t* hidden = nullptr;
  uint32_t uMask = 0xFFFFFFFFu, vMask = 0xFFFFFFFFu;
  int shift = 0;
  uint32_t flat = 0xFFFFFF;
  bool gouraud = false;
  Plane cr, cg, cb;  // colour factors, 1 = unchanged
  uint32_t fr = 256, fg = 256, fb = 256;
  bool fog = false;
  Plane fogR, fogG, fogB, fogI;
  uint32_t alpha = 0;  // weight of what is behind, 0..256
  bool filter = false;
  bool zTest = true;
  bool fast = false;
  // Textured Gouraud with nothing else per pixel (no fog, see-through texels, blending or
  // filtering): rows of even depth go straight to GouraudRun.
  bool gouraudRun = false;
  int steps = 16;
  // Drawn among neighbours sharing its edges (the triangles of a mesh): pixels on an edge are
  // left to one of the two.
  bool shareEdges = false;

  // Colour and fog steps along a row, the same in every row.
  int64_t dc[3] = {0, 0, 0}, df[4] = {0, 0, 0, 0};

  // The paths the spans take, chosen by ChoosePaths once the polygon is set up. Rows whose
  // texels are not anchored (which depends on the row's depth) take a wide path when there is
  // one: copyShort for spans short enough (also the row's own), else copyWide or fogWide.
  bool copyShort = false, copyWide = false, fogWide = false;
  // The pixels the wide paths draw at a time (0, 8 or 16), chosen with the paths: every width
  // check of the polygon's spans and runs reads it.
  int lanes = 0;
  // How the general runs are drawn.
  enum class RunPath : uint8_t {
    kCopy,        // CopyRun (fast)
    kCopyHidden,  // CopyRun with see-through texels
    kGouraud,     // GouraudRun: textured Gouraud with nothing else per pixel
    kShade,       // ShadeRun, of shadeKind
  };
  RunPath runPath = RunPath::kShade;
  int shadeKind = 0;  // textured 4, Gouraud 2, fogged 1

  void SetSteps() {
    const Plane* const colourPlanes[3] = {&cr, &cg, &cb};
    const Plane* const fogPlanes[4] = {&fogR, &fogG, &fogB, &fogI};
    for (int c = 0; c < 3; ++c)
      dc[c] = gouraud ? nx_raster::StepFixed(colourPlanes[c]->ax, 256.0 * 65536.0) : 0;
    for (int c = 0; c < 4; ++c)
      df[c] = fog ? nx_raster::StepFixed(fogPlanes[c]->ax, (c == 3 ? 256.0 : 255.0) * 65536.0) : 0;
  }
  void ChoosePaths(const bool indexedFrame) {
    const bool wholeRuns = steps == 8 || steps == 16 || steps == 32;
    const bool copy = fast && textured && !hidden;
    lanes = nx_raster::WideLanes();
    copyShort = copy && lanes >= 16;
    copyWide = copy && wholeRuns && lanes >= 8;
    fogWide = fog && textured && !gouraud && !hidden && !filter && !alpha && fr == 256 &&
              fg == 256 && fb == 256 && (rgb || indexedFrame) && wholeRuns && lanes >= 8;
    shadeKind = (textured ? 4 : 0) | (gouraud ? 2 : 0) | (fog ? 1 : 0);
    if (fast) runPath = hidden ? RunPath::kCopyHidden : RunPath::kCopy;
    else if (shadeKind == 6 && rgb && !hidden && !alpha && !filter) runPath = RunPath::kGouraud;
    else runPath = RunPath::kShade;
  }
  // Whether a row whose depth at column 0 is iz0 keeps one depth, to 1/65536, across a frame
  // of the width.
  bool EvenDepth(const double iz0, const int width) const {
    return std::fabs(iz.ax) * width <= std::fabs(iz0) * nx_raster::kEvenDepth;
  }
  // Along a row of even depth (1 / depth inv): the texel coordinates at column x0 in 16.16
  // fixed point, unwrapped, and their steps per column.
  void Anchor(const double y, const double inv, const int x0, int64_t* u0, int64_t* v0, int32_t* su,
              int32_t* sv) const {
    *su = nx_raster::StepFixed(uz.ax * inv, 65536.0);
    *sv = nx_raster::StepFixed(vz.ax * inv, 65536.0);
    *u0 = nx_raster::AnchorFixed(uz.At(0, y) * inv) + int64_t(x0) * *su;
    *v0 = nx_raster::AnchorFixed(vz.At(0, y) * inv) + int64_t(x0) * *sv;
  }
  void SetFog(const Plane* planes) {
    fog = true;
    fogR = planes[0];
    fogG = planes[1];
    fogB = planes[2];
    fogI = planes[3];
  }
  // The texels of a tiled texture or a lit surface: in RGB (null when there are none), in the
  // frame's format, and their see-through mask while transparency is on.
  template <class Source>
  void SetTexels(const Source& source, const bool indexedFrame, const bool transparency) {
    rgb = source.rgb.empty() ? nullptr : source.rgb.data();
    frameTexels = indexedFrame ? static_cast<const void*>(source.indexed.data())
                               : static_cast<const void*>(source.rgb.data());
    hidden = source.hidden.empty() || !transparency ? nullptr : source.hidden.data();
  }
};

inline double nxSoftRasterizer::Reciprocal(const double iz) {
  // Rows of one depth (an FX polygon facing the viewer) share it.
  if (iz != reciprocalOf) {
    reciprocalOf = iz;
    reciprocal = 1.0 / std::max(iz, 1e-12);
  }
  return reciprocal;
}

#endif
