// Small FX triangles that copy texels (no lighting, fog or filtering): drawn as Fill draws them,
// without its general set-up.
#include "rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "scan.h"
#include "span.h"

using namespace nx_raster;

template <class T, bool ZTest, bool Hidden>
void nxSoftRasterizer::FillSmallCopy(const nxDrawRecordFX* record, const float* xs, const float* ys,
                                     const nxRasterTiled& tiled) {
  // DrawPolygonFX's planes for the triangle (k = 1), less what copying texels does not use, and
  // in each row DrawSpan's single run of a span of at most 16 pixels (the FX triangles' run
  // length), value for value.
  const nxDrawVertexFX* v = record->vertices;
  const Plane iz = Gradient(xs, ys, 1, v[0].invZ, v[1].invZ, v[2].invZ);
  // The planes of u / z and v / z in texels side by side, u and v in the lanes of vectors:
  // Gradient's sums lane by lane.
  const Double2 size = {double(tiled.width), double(tiled.height)};
  const auto texel = [&](const nxDrawVertexFX& c) {
    return Double2{double(c.u), double(c.v)} * size * double(c.invZ);
  };
  const double dx1 = double(xs[1]) - xs[0], dy1 = double(ys[1]) - ys[0];
  const double dx2 = double(xs[2]) - xs[0], dy2 = double(ys[2]) - ys[0];
  const double det = dx1 * dy2 - dx2 * dy1;
  const Double2 t0 = texel(v[0]), d1 = texel(v[1]) - t0, d2 = texel(v[2]) - t0;
  const Double2 uvAx = (d1 * dy2 - d2 * dy1) / det, uvAy = (d2 * dx1 - d1 * dx2) / det;
  const Double2 uvAt0 = t0 - uvAx * double(xs[0]) - uvAy * double(ys[0]);
  Plane uz, vz;
  uz.a0 = uvAt0[0];
  uz.ax = uvAx[0];
  uz.ay = uvAy[0];
  vz.a0 = uvAt0[1];
  vz.ax = uvAx[1];
  vz.ay = uvAy[1];
  const int width = target.width;
  T* const pixels = reinterpret_cast<T*>(target.pixels);
  uint32_t* const depths = target.depth;
  const T* const source = sizeof(T) == 1 ? reinterpret_cast<const T*>(tiled.indexed.data())
                                         : reinterpret_cast<const T*>(tiled.rgb.data());
  const uint8_t* const hidden = Hidden ? tiled.hidden.data() : nullptr;
  const uint32_t uMask = static_cast<uint32_t>(tiled.width - 1);
  const uint32_t vMask = static_cast<uint32_t>(tiled.height - 1);
  const int shift = tiled.widthShift;
  // Whether any row can be of even depth: a row's depth at column 0 runs monotonically with
  // the row, and is largest at the clip rectangle's first or last.
  const bool evenRows =
      std::fabs(iz.ax) * width <=
      std::max(std::fabs(iz.At(0, target.clipY0)), std::fabs(iz.At(0, target.clipY1 - 1))) *
          kEvenDepth;
  nxDepthRows* const depthRows = target.depthRows;
  constexpr int kDepthBlock = 64;
  constexpr int kBatch = 8;
  struct Row {
    int row, x0, len;
  };
  struct Run {
    uint32_t u, v, du, dv, z, dz;
  };
  Row rows[kBatch];
  int count = 0;
  const auto flush = [&]() __attribute__((always_inline)) {
    Run runs[kBatch];
    for (int k = 0; k < count; ++k) {
      const int row = rows[k].row, x0 = rows[k].x0, len = rows[k].len, x1 = x0 + len;
      const double y = row;
      // The row's two ends side by side in the lanes of a vector: each lane the same
      // operations, in the same order, as Plane::At and DrawSpan's arithmetic on one of them.
      const Double2 ends = {double(x0), double(x1)};
      const Double2 izs = (iz.a0 + iz.ax * ends) + iz.ay * y;
      Run& r = runs[k];
      const Double2 depths = izs * double(kRasterDepthScale);
      const auto depthSteps = [&](const uint32_t zB) {
        r.dz = static_cast<uint32_t>(
            ShortQuotient(static_cast<int64_t>(zB) - static_cast<int64_t>(r.z), len));
      };
      if (!evenRows || std::fabs(iz.ax) * width > std::fabs(iz.At(0, y)) * kEvenDepth) {
        // The texel coordinates at both ends, u and v in the lanes of a vector.
        const Double2 lowest = {1e-12, 1e-12};
        const Double2 inv = 1.0 / (izs < lowest ? lowest : izs);
        const Double2 down = uvAy * y;
        const Double2 starts = ((uvAt0 + uvAx * ends[0]) + down) * inv[0];
        const Double2 perPixel =
            (((uvAt0 + uvAx * ends[1]) + down) * inv[1] - starts) / double(len);
        // DepthFixed, WrapFixed and StepFixed, converted together where no value reaches their
        // bounds.
        const Double2 fixedStarts = starts * 65536.0, fixedSteps = perPixel * 65536.0;
        if (Both(Inside(depths, 0, kInt32Range) & Within(fixedStarts, kInt32Range) &
                 Within(fixedSteps, kStepRange))) {
          const Int2 z = __builtin_convertvector(depths, Int2);
          const Int2 first = __builtin_convertvector(fixedStarts, Int2);
          const Int2 step = __builtin_convertvector(fixedSteps, Int2);
          r.z = static_cast<uint32_t>(z[0]);
          depthSteps(static_cast<uint32_t>(z[1]));
          std::memcpy(&r.u, &first, sizeof(first));  // u and v
          std::memcpy(&r.du, &step, sizeof(step));   // du and dv
        } else {
          r.z = DepthFixed(izs[0]);
          depthSteps(DepthFixed(izs[1]));
          r.u = WrapFixed(starts[0]);
          r.v = WrapFixed(starts[1]);
          r.du = static_cast<uint32_t>(StepFixed(perPixel[0], 65536.0));
          r.dv = static_cast<uint32_t>(StepFixed(perPixel[1], 65536.0));
        }
      } else {
        // A row of even depth: its texels are anchored at column 0.
        r.z = DepthFixed(izs[0]);
        depthSteps(DepthFixed(izs[1]));
        const double inv = Reciprocal(iz.At(0, y));
        const int32_t su = StepFixed(uz.ax * inv, 65536.0), sv = StepFixed(vz.ax * inv, 65536.0);
        r.u = static_cast<uint32_t>(AnchorFixed(uz.At(0, y) * inv) + int64_t(x0) * su);
        r.v = static_cast<uint32_t>(AnchorFixed(vz.At(0, y) * inv) + int64_t(x0) * sv);
        r.du = static_cast<uint32_t>(su);
        r.dv = static_cast<uint32_t>(sv);
      }
    }
    for (int k = 0; k < count; ++k) {
      const size_t first = static_cast<size_t>(rows[k].row) * width + rows[k].x0;
      T* const dst = pixels + first;
      uint32_t* const depth = depths + first;
      const int len = rows[k].len;
      uint32_t z = runs[k].z, u = runs[k].u, v = runs[k].v;
      const uint32_t dz = runs[k].dz, du = runs[k].du, dv = runs[k].dv;
      for (int i = 0; i < len; ++i) {
        const uint32_t at = (((v >> 16) & vMask) << shift) | ((u >> 16) & uMask);
        const uint32_t behind = depth[i];
        const bool pass = (!ZTest || z >= behind) && (!Hidden || !hidden[at]);
        const T texel = source[at], old = dst[i];
        dst[i] = pass ? texel : old;
        depth[i] = pass ? z : behind;
        z += dz;
        u += du;
        v += dv;
      }
    }
    count = 0;
  };
  ScanTriangle(
      xs, ys, [&](const int row, const int x0, const int x1) __attribute__((always_inline)) {
        // The rows of small triangles grow a few columns at a time: their depths are prepared
        // a block of columns at once, which clears only what of it an earlier frame left.
        if (depthRows)
          depthRows->Prepare(row, x0 & -kDepthBlock,
                             std::min(width, (x1 + kDepthBlock - 1) & -kDepthBlock), false);
        rows[count++] = Row{row, x0, x1 - x0};
        if (count == kBatch) flush();
      });
  if (count) flush();
}

template void nxSoftRasterizer::FillSmallCopy<uint8_t, true, true>(const nxDrawRecordFX*,
                                                                   const float*, const float*,
                                                                   const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint8_t, true, false>(const nxDrawRecordFX*,
                                                                    const float*, const float*,
                                                                    const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint8_t, false, true>(const nxDrawRecordFX*,
                                                                    const float*, const float*,
                                                                    const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint8_t, false, false>(const nxDrawRecordFX*,
                                                                     const float*, const float*,
                                                                     const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint32_t, true, true>(const nxDrawRecordFX*,
                                                                    const float*, const float*,
                                                                    const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint32_t, true, false>(const nxDrawRecordFX*,
                                                                     const float*, const float*,
                                                                     const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint32_t, false, true>(const nxDrawRecordFX*,
                                                                     const float*, const float*,
                                                                     const nxRasterTiled&);
template void nxSoftRasterizer::FillSmallCopy<uint32_t, false, false>(const nxDrawRecordFX*,
                                                                      const float*, const float*,
                                                                      const nxRasterTiled&);
