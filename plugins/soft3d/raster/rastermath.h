// The fixed-point and vector arithmetic that the rasterizer's span paths share: conversions of
// depths, texel coordinates and colour factors to the fixed point the runs step in, the planes of
// a polygon's values over the frame, and the small vector helpers of the four-pixel paths.
#ifndef NX_SOFT3D_RASTER_RASTERMATH_H
#define NX_SOFT3D_RASTER_RASTERMATH_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "rasterizer.h"
#include "system/iface/drawrecords.h"
#include "target.h"

namespace nx_raster {

// Nearest camera depth that is projected.
const float kNear = 0.01f;
// Coordinates beyond this are treated as this far: records reach at most a few million pixels
// out (the engine's far square), and the arithmetic below stays exact enough there.
const double kFar = 1e9;
// How far outside a polygon's outline a pixel centre may lie and still be covered: the engine's
// clipping leaves a few float steps of noise on coordinates that stand for a whole pixel
// (1.9e-6 for 0), which must not cost the frame's first or last column.
constexpr double kEdgeSlack = 1.0 / 1024;
// Runs without texture need no exact perspective steps inside a row.
const int kWholeRow = 1 << 16;
// How far (in 1 / 65536 texels) the ends of a run over a lit surface may fall outside it and be
// moved in.
const int64_t kEdgeTexels = 1024;
// Polygons of up to this many corners have their rows' crossings looked for once between
// corners' heights.
const int kQuickCorners = 16;
// Pixels of an FX polygon's row between exact perspective steps.
const int kFXRun = 16;
// Spans up to this long fetch the next row's pixels ahead.
const int kFetchAhead = 128;
// Depth that changes along a row by no more than this share of itself leaves the texel
// coordinates off by a few thousandths of a texel at most when they are stepped linearly.
const double kEvenDepth = 1.0 / 65536;

typedef nxSoftRasterizer::Plane Plane;
typedef double Double2 __attribute__((vector_size(16)));
typedef int32_t Int2 __attribute__((vector_size(8)));
typedef int64_t Long2 __attribute__((vector_size(16)));

// The nearest whole numbers at or above and at or below v, for v within kFar (a little over):
// the truncation moved by one where it went the wrong way, as int all along.
inline int CeilInt(const double v) {
  const int i = static_cast<int>(v);
  return i < v ? i + 1 : i;
}
inline int FloorInt(const double v) {
  const int i = static_cast<int>(v);
  return i > v ? i - 1 : i;
}

// Texel coordinates are bounded within this before they go to fixed point, and steps within
// the second: values beyond them are treated as that far.
const double kTexelRange = 1e12;
const double kStepRange = 2.0e9;

// v bounded within [-limit, limit], a NaN as 0: the bound every conversion to fixed point puts on
// its values, for one double or each lane of a vector of them. Selects rather than branches: it
// runs for every channel of every run. In place, so that vectors wider than the baseline's pass
// by reference into the wide paths that use it.
template <class V>
__attribute__((always_inline)) inline void Bound(V& v, const double limit) {
  const V lowest = V{} - limit, highest = V{} + limit;
  V bounded = v > lowest ? v : lowest;
  bounded = bounded < highest ? bounded : highest;
  v = v == v ? bounded : V{};
}

inline uint32_t DepthFixed(const double iz) {
  const double v = iz * kRasterDepthScale;
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// 16.16 fixed point that wraps at 2^16 whole units (tiled textures mask it further).
inline uint32_t WrapFixed(double v) {
  Bound(v, kTexelRange);
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v * 65536.0)));
}

inline int32_t StepFixed(const double d, const double scale) {
  double v = d * scale;
  Bound(v, kStepRange);
  return static_cast<int32_t>(v);
}

inline int ChannelByte(const double v) {
  return v > 0 ? static_cast<int>(std::min(v, 1.0) * 255.0 + 0.5) : 0;
}

inline bool Finite(const double v) { return std::isfinite(v); }

// A colour factor in 8.8 from its 16.16 form, at most 2.
inline uint32_t Factor(const int64_t v) {
  return v <= 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(v >> 16, 512));
}

// Whether fog sums f stepping by df stay within 32 bits over a run of len pixels, as the wide
// blocks keep them.
inline bool FogSumsFit(const int64_t* const f, const int64_t* const df, const int len) {
  for (int c = 0; c < 4; ++c) {
    const int64_t last = f[c] + (len - 1) * df[c];
    if (std::min(f[c], last) < std::numeric_limits<int32_t>::min() ||
        std::max(f[c], last) > std::numeric_limits<int32_t>::max())
      return false;
  }
  return true;
}

// A run's fixed-point depth and texel coordinates at its first pixel, and their steps.
struct RunStart {
  uint32_t z, dz, u, du, v, dv;
};

// Whether the fog of sums f, stepped by df over len pixels, leaves every one of them as it is:
// its weight (ThroughFog's) stays below 1 all along, as before the distance where fog begins.
inline bool FogLeavesAlone(const int64_t* const f, const int64_t* const df, const int len) {
  return std::max(f[3], f[3] + (len - 1) * df[3]) < (int64_t(1) << 16);
}

// A colour seen through the fog of sums f (colour 255 << 16, weight 256 << 16).
inline uint32_t ThroughFog(const uint32_t colour, const int64_t* const f) {
  if (f[3] <= 0) return colour;
  const uint32_t weight = static_cast<uint32_t>(std::min<int64_t>(f[3] >> 16, 256));
  const uint32_t fog = nxRasterPack(static_cast<int>(std::clamp<int64_t>(f[0] >> 16, 0, 255)),
                                    static_cast<int>(std::clamp<int64_t>(f[1] >> 16, 0, 255)),
                                    static_cast<int>(std::clamp<int64_t>(f[2] >> 16, 0, 255)));
  return nxRasterBlend(colour, fog, weight);
}

// The fan triangle (0, k, k + 1) of largest area, whose vertices give the gradients of every
// attribute of a planar polygon; false when the polygon has no area.
inline bool BestTriangle(const float* xs, const float* ys, const int n, int* k) {
  if (n == 3) {
    *k = 1;
    return std::fabs((double(xs[1]) - xs[0]) * (double(ys[2]) - ys[0]) -
                     (double(xs[2]) - xs[0]) * (double(ys[1]) - ys[0])) > 1e-9;
  }
  double best = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const double area = std::fabs((double(xs[i]) - xs[0]) * (double(ys[i + 1]) - ys[0]) -
                                  (double(xs[i + 1]) - xs[0]) * (double(ys[i]) - ys[0]));
    if (area > best) {
      best = area;
      *k = i;
    }
  }
  return best > 1e-9;
}

// Inlined where it is used, so that the planes of one polygon share their edge differences and
// their divisions overlap.
inline __attribute__((always_inline)) Plane Gradient(const float* xs, const float* ys, const int k,
                                                     const double a0, const double a1,
                                                     const double a2) {
  const double dx1 = double(xs[k]) - xs[0], dy1 = double(ys[k]) - ys[0];
  const double dx2 = double(xs[k + 1]) - xs[0], dy2 = double(ys[k + 1]) - ys[0];
  const double det = dx1 * dy2 - dx2 * dy1;
  // The two gradients in the lanes of one vector, each lane the scalar sums:
  // ax = ((a1 - a0) * dy2 - (a2 - a0) * dy1) / det, ay = ((a2 - a0) * dx1 - (a1 - a0) * dx2) / det.
  const double d1 = a1 - a0, d2 = a2 - a0;
  const Double2 g = (Double2{d1, d2} * Double2{dy2, dx1} - Double2{d2, d1} * Double2{dy1, dx2}) /
                    Double2{det, det};
  Plane p;
  p.ax = g[0];
  p.ay = g[1];
  p.a0 = a0 - p.ax * xs[0] - p.ay * ys[0];
  return p;
}

// The fog colour and weight over the frame, from the fan triangle (0, k, k + 1).
inline void FogPlanes(const float* xs, const float* ys, const int k, const nxDrawFog* f,
                      Plane* planes) {
  planes[0] = Gradient(xs, ys, k, f[0].r, f[k].r, f[k + 1].r);
  planes[1] = Gradient(xs, ys, k, f[0].g, f[k].g, f[k + 1].g);
  planes[2] = Gradient(xs, ys, k, f[0].b, f[k].b, f[k + 1].b);
  planes[3] = Gradient(xs, ys, k, f[0].intensity, f[k].intensity, f[k + 1].intensity);
}

typedef int32_t Int4 __attribute__((vector_size(16)));
typedef uint32_t Uint4 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));

// Colour factor sums that stay within this over a run are added in 32 bits.
const int64_t kNarrowSum = int64_t(1) << 30;

// The same bits as another vector type.
template <class To, class From>
To Bits(const From from) {
  static_assert(sizeof(To) == sizeof(From), "vectors of one size");
  To to;
  std::memcpy(&to, &from, sizeof(to));
  return to;
}

// Values strictly within this of 0 convert to 32 bits as they are.
const double kInt32Range = 2147483648.0;

// All ones in the lanes strictly between lo and hi (none for a NaN).
inline Long2 Inside(const Double2 v, const double lo, const double hi) {
  return (v > lo) & (v < hi);
}
// All ones in the lanes strictly within limit of 0 (none for a NaN): the magnitudes, the sign
// bits cleared, below it.
inline Long2 Within(const Double2 v, const double limit) {
  const Long2 magnitude = Bits<Long2>(v) & Long2{INT64_MAX, INT64_MAX};
  return Bits<Double2>(magnitude) < limit;
}
inline bool Both(const Long2 mask) {
  return (mask & __builtin_shufflevector(mask, mask, 1, 0))[0] != 0;
}

// Four values from start, a step apart (wrapping like the sums they start).
inline Uint4 Lanes(const uint32_t start, const uint32_t step) {
  return Uint4{start, start + step, start + 2 * step, start + 3 * step};
}

inline Uint4 Splat(const uint32_t v) { return Uint4{v, v, v, v}; }

// A texel coordinate in 16.16 fixed point without wrapping (tiled textures wrap it later).
inline int64_t AnchorFixed(double v) {
  Bound(v, kTexelRange);
  return static_cast<int64_t>(v * 65536.0);
}

// Factor() of four sums at once.
inline Int4 Factors(const Uint4 sums) {
  const Int4 zero = {0, 0, 0, 0}, most = {512, 512, 512, 512};
  Int4 f = Bits<Int4>(sums) >> 16;
  f = f < zero ? zero : f;
  return f > most ? most : f;
}

// a / n truncated toward zero, as C++ divides, for |a| < 2^32 and 1 <= n <= 16, by a division of
// doubles: both are exact there, and a quotient's fraction is 0 or between 1/16 and 15/16, far
// beyond the division's rounding.
inline int64_t ShortQuotient(const int64_t a, const int n) {
  return static_cast<int64_t>(double(a) / double(n));
}

typedef float Float4 __attribute__((vector_size(16)));

// Whether every coordinate of the three corners lies within 2^22 of 0, where a row's crossings
// with the edges between them stay well within kFar.
inline bool WithinReach(const float* xs, const float* ys) {
  const Float4 y = {ys[0], ys[1], ys[2], ys[2]};
  const Float4 x = {xs[0], xs[1], xs[2], xs[2]};
  const Int4 inside = (y > -4194304.0f) & (y < 4194304.0f) & (x > -4194304.0f) & (x < 4194304.0f);
  return (inside[0] & inside[1] & inside[2]) != 0;
}

// The rows within kEdgeSlack of the three heights, each within 2^22 of 0, or `none` where no row
// is (at most one is: the slack is below half a row). The heights' distances from the whole
// numbers below them are exact in float there.
inline Int4 RowsNear(const float* ys, const int none) {
  static_assert(kEdgeSlack == 1.0 / 1024, "the slack and its float bounds");
  const Float4 y = {ys[0], ys[1], ys[2], ys[2]};
  const Int4 truncated = __builtin_convertvector(y, Int4);
  const Int4 below = truncated + (__builtin_convertvector(truncated, Float4) > y);
  const Float4 fraction = y - __builtin_convertvector(below, Float4);
  const Int4 onBelow = fraction <= 1.0f / 1024, onAbove = fraction >= 1 - 1.0f / 1024;
  return (below & onBelow) | ((below + 1) & onAbove) |
         (Int4{none, none, none, none} & ~(onBelow | onAbove));
}

// Whether every row of the triangle is shorter than `most` pixels: no row is more than a pixel
// longer than the triangle is wide.
inline bool SmallTriangle(const float* xs, const int most) {
  const float lo = std::min({xs[0], xs[1], xs[2]}), hi = std::max({xs[0], xs[1], xs[2]});
  return hi - lo <= static_cast<float>(most - 2);
}

// a / len and d / len for a run's length: runs are mostly of the span's full length, a power
// of two, whose integer quotients come from constant divisors; a run of even depth has no
// depth step to divide.
struct RunDivider {
  int len;
  double inverse;  // 1 / len when that is exact (a power of two), else 0
  explicit RunDivider(const int n) : len(n), inverse(Inverse(n)) {}
  static double Inverse(const int n) {
    // The short runs' from a table, without a division.
    static const double kShort[17] = {0, 1, 0.5, 0, 0.25, 0, 0, 0,     0.125,
                                      0, 0, 0,   0, 0,    0, 0, 0.0625};
    if (n >= 0 && n <= 16) return kShort[n];
    return n > 0 && (n & (n - 1)) == 0 ? 1.0 / n : 0.0;
  }
  // Short runs (the rows of small triangles) divide by constants too, through a table of cases
  // the compiler turns into multiplications: the same quotients.
  int64_t Quotient(const int64_t a) const {
    if (a == 0) return 0;
    // A list of cases clang-format reflows differently each time it runs.
    // clang-format off
    switch (len) {
#define NX_RUN_QUOTIENT(n) \
  case n: return a / n;
      NX_RUN_QUOTIENT(1) NX_RUN_QUOTIENT(2) NX_RUN_QUOTIENT(3) NX_RUN_QUOTIENT(4)
      NX_RUN_QUOTIENT(5) NX_RUN_QUOTIENT(6) NX_RUN_QUOTIENT(7) NX_RUN_QUOTIENT(8)
      NX_RUN_QUOTIENT(9) NX_RUN_QUOTIENT(10) NX_RUN_QUOTIENT(11) NX_RUN_QUOTIENT(12)
      NX_RUN_QUOTIENT(13) NX_RUN_QUOTIENT(14) NX_RUN_QUOTIENT(15) NX_RUN_QUOTIENT(16)
      NX_RUN_QUOTIENT(32)
#undef NX_RUN_QUOTIENT
      default: return a / len;
    }
    // clang-format on
  }
  double Quotient(const double d) const { return inverse != 0 ? d * inverse : d / len; }
};

}  // namespace nx_raster

#endif
