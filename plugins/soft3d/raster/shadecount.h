// Samples of the colours that fogged and Gouraud-shaded polygons show in an 8-bit frame. Those
// colours are made per pixel and never pass through a lit surface, where the palette learns the
// colours it must hold; a few samples per polygon, weighted by its area, teach it them too (the
// walls of a foggy room, the shading ramp of a lit mesh) at no cost per pixel. The many small
// triangles of meshes are sampled in full only while a frame shows colours not seen before (a new
// room's surfaces lit, new samples); otherwise a sixteenth of them, another sixteenth each frame.
#ifndef NX_SOFT3D_RASTER_SHADECOUNT_H
#define NX_SOFT3D_RASTER_SHADECOUNT_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "system/iface/drawrecords.h"
#include "target.h"

const uint32_t kShadeSampleEvery = 16;

// Whether the polygon-th polygon of a frame is sampled into counts.
inline bool nxShadeSampleDue(const nxRasterLitColours* counts, const uint32_t polygon,
                             const uint32_t frame) {
  return counts && (counts->fresh || ((polygon + frame) & (kShadeSampleEvery - 1)) == 0);
}

// Texels to sample: width x height of them in rows of stride, or a single flat colour.
struct nxShadeTexels {
  const uint32_t* rgb = nullptr;
  int width = 0, height = 0, stride = 0;
  uint32_t flat = 0xFFFFFF;
};

// Counts the colours at each vertex and at the middle of a polygon of n screen vertices: a grid
// of texels times the vertex's light (red, green and blue factors per vertex, 1 unchanged; null
// for none), seen through its fog (null for none). Each sample counts for its share of the
// polygon's pixels.
inline void nxCountShadedColours(nxRasterLitColours* counts, const nxShadeTexels& texels,
                                 const int n, const float* xs, const float* ys,
                                 const float (*light)[3], const nxDrawFog* fog) {
  if (!counts || n < 3) return;
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const int j = i + 1 == n ? 0 : i + 1;
    area += double(xs[i]) * ys[j] - double(xs[j]) * ys[i];
  }
  area = std::fabs(area) / 2;
  const bool grid = texels.rgb && texels.width > 0 && texels.height > 0;
  const int side = grid ? 4 : 1, points = n + 1;
  // Big polygons weigh as much as their pixels; a sliver still counts once per sample.
  const double each = area / (points * side * side);
  if (!(each >= 0)) return;
  const uint32_t weight = static_cast<uint32_t>(std::clamp(each, 1.0, 65536.0));
  for (int p = 0; p < points; ++p) {
    // The last point is the mean of the vertices.
    const int first = p < n ? p : 0, last = p < n ? p + 1 : n;
    const float share = 1.0f / static_cast<float>(last - first);
    float l[3] = {0, 0, 0}, f[4] = {0, 0, 0, 0};
    for (int i = first; i < last; ++i) {
      for (int c = 0; c < 3; ++c) l[c] += (light ? light[i][c] : 1.0f) * share;
      if (fog) {
        f[0] += fog[i].r * share;
        f[1] += fog[i].g * share;
        f[2] += fog[i].b * share;
        f[3] += fog[i].intensity * share;
      }
    }
    const auto factor = [](const float v) {
      return static_cast<uint32_t>(std::clamp(v, 0.0f, 2.0f) * 256.0f);
    };
    const auto byte = [](const float v) {
      return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    const uint32_t fogColour = nxRasterPack(byte(f[0]), byte(f[1]), byte(f[2]));
    const uint32_t fogWeight = static_cast<uint32_t>(std::clamp(f[3], 0.0f, 1.0f) * 256.0f);
    for (int gy = 0; gy < side; ++gy)
      for (int gx = 0; gx < side; ++gx) {
        uint32_t colour = texels.flat;
        if (grid) {
          const int x = (2 * gx + 1) * texels.width / (2 * side);
          const int y = (2 * gy + 1) * texels.height / (2 * side);
          colour = texels.rgb[static_cast<size_t>(y) * texels.stride + x];
        }
        if (light) colour = nxRasterScale(colour, factor(l[0]), factor(l[1]), factor(l[2]));
        if (fog && fogWeight) colour = nxRasterBlend(colour, fogColour, fogWeight);
        counts->Add(nxRasterPalette::Key(colour), weight);
      }
  }
}

#endif
