#include "rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors that have them draw Gouraud rows eight pixels at a time with AVX2, chosen when the
// program runs.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NX_RASTER_WIDE 1
#else
#define NX_RASTER_WIDE 0
#endif

#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "system/iface/drawrecords.h"
#include "system/iface/driver3d.h"

namespace {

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
int CeilInt(const double v) {
  const int i = static_cast<int>(v);
  return i < v ? i + 1 : i;
}
int FloorInt(const double v) {
  const int i = static_cast<int>(v);
  return i > v ? i - 1 : i;
}

uint32_t DepthFixed(const double iz) {
  const double v = iz * kRasterDepthScale;
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// 16.16 fixed point that wraps at 2^16 whole units (tiled textures mask it further).
uint32_t WrapFixed(double v) {
  v = v == v ? std::clamp(v, -1e12, 1e12) : 0.0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v * 65536.0)));
}

int32_t StepFixed(const double d, const double scale) {
  const double v = d * scale;
  // Selects rather than branches: this runs for every channel of every run.
  double bounded = v > -2.0e9 ? v : -2.0e9;
  bounded = bounded < 2.0e9 ? bounded : 2.0e9;
  return v == v ? static_cast<int32_t>(bounded) : 0;
}

int ChannelByte(const double v) {
  return v > 0 ? static_cast<int>(std::min(v, 1.0) * 255.0 + 0.5) : 0;
}

bool Finite(const double v) { return std::isfinite(v); }

// A colour factor in 8.8 from its 16.16 form, at most 2.
uint32_t Factor(const int64_t v) {
  return v <= 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(v >> 16, 512));
}

// Whether fog sums f stepping by df stay within 32 bits over a run of len pixels, as the wide
// blocks keep them.
bool FogSumsFit(const int64_t* const f, const int64_t* const df, const int len) {
  for (int c = 0; c < 4; ++c) {
    const int64_t last = f[c] + (len - 1) * df[c];
    if (std::min(f[c], last) < std::numeric_limits<int32_t>::min() ||
        std::max(f[c], last) > std::numeric_limits<int32_t>::max())
      return false;
  }
  return true;
}

// A colour seen through the fog of sums f (colour 255 << 16, weight 256 << 16).
uint32_t ThroughFog(const uint32_t colour, const int64_t* const f) {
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
void FogPlanes(const float* xs, const float* ys, const int k, const nxDrawFog* f, Plane* planes) {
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

// Values strictly between these convert to 32 bits as they are; StepFixed bounds its values
// within the second.
const double kInt32Range = 2147483648.0;
const double kStepRange = 2.0e9;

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
Uint4 Lanes(const uint32_t start, const uint32_t step) {
  return Uint4{start, start + step, start + 2 * step, start + 3 * step};
}

#if NX_RASTER_WIDE
// Set when a rasterizer is made: whether the processor has AVX2, unless NX_RASTER_NARROW in the
// environment ("1") asks for the four-pixel paths, so that the two can be compared.
bool wideBlocks = false;

inline bool HasWide() { return wideBlocks; }

// Eight 32-bit lanes, for the blocks drawn eight pixels at a time.
typedef uint32_t U8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));

// x in each of the eight lanes.
__attribute__((target("avx2"), always_inline)) inline U8 Splat8(const uint32_t x) {
  return U8{x, x, x, x, x, x, x, x};
}

// The first byte of each lane, lane 0 lowest: eight 8-bit pixels.
__attribute__((target("avx2"), always_inline)) inline uint64_t FirstBytes(const U8 x) {
  // Each lane's first byte to the lowest four bytes of its half, then the halves together.
  const __m256i firstBytes =
      _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1,
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(__m256i(x), firstBytes),
                                                     _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(packed)));
}

// One block of eight pixels copied as CopyRun copies them, without see-through texels: texel
// coordinates us, vs and depths zs lane by lane, the texels gathered (at 8 bits four bytes from
// each texel on, which kIndexedSlack leaves room for).
template <class T, bool ZTest>
__attribute__((target("avx2"), always_inline)) inline void CopyBlock8(
    T* const dst, uint32_t* const depth, const U8 us, const U8 vs, const U8 zs,
    const int* const texels, const U8 uMasks, const U8 vMasks, const int shift) {
  const U8 at = (((vs >> 16) & vMasks) << shift) | ((us >> 16) & uMasks);
  const U8 texel = U8(_mm256_i32gather_epi32(texels, __m256i(at), sizeof(T)));
  if constexpr (sizeof(T) == 1) {
    const uint64_t out = FirstBytes(texel);
    if constexpr (ZTest) {
      U8 behind;
      uint64_t old;
      std::memcpy(&behind, depth, sizeof(behind));
      std::memcpy(&old, dst, sizeof(old));
      const U8 pass = U8(zs >= behind);
      const U8 stored = (zs & pass) | (behind & ~pass);
      const uint64_t merged = old ^ ((old ^ out) & FirstBytes(pass));
      std::memcpy(depth, &stored, sizeof(stored));
      std::memcpy(dst, &merged, sizeof(merged));
    } else {
      std::memcpy(depth, &zs, sizeof(zs));
      std::memcpy(dst, &out, sizeof(out));
    }
  } else if constexpr (ZTest) {
    U8 behind, old;
    std::memcpy(&behind, depth, sizeof(behind));
    std::memcpy(&old, dst, sizeof(old));
    const U8 pass = U8(zs >= behind);
    const U8 stored = (zs & pass) | (behind & ~pass);
    const U8 colour = (texel & pass) | (old & ~pass);
    std::memcpy(depth, &stored, sizeof(stored));
    std::memcpy(dst, &colour, sizeof(colour));
  } else {
    std::memcpy(depth, &zs, sizeof(zs));
    std::memcpy(dst, &texel, sizeof(texel));
  }
}

// CopyRun's blocks eight pixels wide, without see-through texels: the same sums lane by lane.
// Draws the whole blocks of count pixels and returns how many it drew; z, u and v step past them.
template <class T, bool ZTest>
__attribute__((target("avx2"), noinline)) int CopyBlocksWide(
    T* const dst, uint32_t* const depth, const int count, uint32_t* const z, const uint32_t dz,
    uint32_t* const u, const uint32_t du, uint32_t* const v, const uint32_t dv,
    const T* const source, const uint32_t uMask, const uint32_t vMask, const int shift) {
  const U8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  U8 us = Splat8(*u) + lane * Splat8(du), vs = Splat8(*v) + lane * Splat8(dv),
     zs = Splat8(*z) + lane * Splat8(dz);
  const U8 du8 = Splat8(du * 8), dv8 = Splat8(dv * 8), dz8 = Splat8(dz * 8);
  const U8 uMasks = Splat8(uMask), vMasks = Splat8(vMask);
  const int* const texels = reinterpret_cast<const int*>(source);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    CopyBlock8<T, ZTest>(dst + i, depth + i, us, vs, zs, texels, uMasks, vMasks, shift);
    us += du8;
    vs += dv8;
    zs += dz8;
  }
  *u = us[0];
  *v = vs[0];
  *z = zs[0];
  return i;
}
#endif

#if NX_RASTER_WIDE
// Fogged texels with nothing else per pixel (no lighting, scaling, see-through texels, blending or
// filtering), eight pixels at a time: the same sums, fog colours and blends lane by lane. Texels
// come from rgb, or when that is null from source through the palette (8-bit frames: indices
// gathered as four bytes from each texel on, which kIndexedSlack leaves room for). The fog
// sums f (colour 255 << 16, weight 256 << 16) must stay within 32 bits over the run. Draws the
// whole blocks of count pixels and returns how many it drew.
template <class T, bool ZTest>
__attribute__((target("avx2"), always_inline)) inline int FogBlocks(
    T* const dst, uint32_t* const depth, const int count, const uint32_t z, const uint32_t dz,
    const uint32_t u, const uint32_t du, const uint32_t v, const uint32_t dv, const int64_t* f,
    const int64_t* df, const uint32_t* const rgb, const T* const source, const uint32_t uMask,
    const uint32_t vMask, const int shift, const nxRasterPalette* const palette) {
  const auto clamp = [&](const I8 x, const int32_t hi)
      __attribute__((target("avx2"), always_inline)) {
    const I8 top = I8(Splat8(static_cast<uint32_t>(hi)));
    const I8 below = x < top ? x : top;
    return U8(below > I8{} ? below : I8{});
  };
  const U8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  U8 us = Splat8(u) + lane * Splat8(du), vs = Splat8(v) + lane * Splat8(dv),
     zs = Splat8(z) + lane * Splat8(dz);
  U8 fs[4], df8[4];
  for (int c = 0; c < 4; ++c) {
    const uint32_t step = static_cast<uint32_t>(df[c]);
    fs[c] = Splat8(static_cast<uint32_t>(f[c])) + lane * Splat8(step);
    df8[c] = Splat8(step * 8);
  }
  const U8 du8 = Splat8(du * 8), dv8 = Splat8(dv * 8), dz8 = Splat8(dz * 8);
  const U8 uMasks = Splat8(uMask), vMasks = Splat8(vMask), rbMask = Splat8(0xFF00FF),
           gMask = Splat8(0xFF00);
  const int* const texels = reinterpret_cast<const int*>(rgb);
  const int* const indices = reinterpret_cast<const int*>(source);
  const int* const entries =
      sizeof(T) == 1 ? reinterpret_cast<const int*>(palette->RgbTable()) : nullptr;
  const int* const inverse =
      sizeof(T) == 1 ? reinterpret_cast<const int*>(palette->Inverse()) : nullptr;
  // Products of bytes and weights of at most 256 in 16-bit lanes: each channel's blend, at most
  // 255 * 256, fits its lane, and the lanes' halves give the channels the 32-bit sums give.
  typedef uint16_t W16 __attribute__((vector_size(32)));
  const auto mul16 = [&](const U8 a, const U8 b) __attribute__((target("avx2"), always_inline)) {
    return W16(a) * W16(b);
  };
  // The fog colour's channels, red and blue in the halves of each lane and green in the lower,
  // from the sums.
  const auto fogChannels = [&](U8 * rb, U8 * g) __attribute__((target("avx2"), always_inline)) {
    const U8 fog = (clamp(I8(fs[0]) >> 16, 255) << 16) | (clamp(I8(fs[1]) >> 16, 255) << 8) |
                   clamp(I8(fs[2]) >> 16, 255);
    *rb = fog & rbMask;
    *g = (fog >> 8) & rbMask;
  };
  // Mostly one fog colour over the whole run (its sums' whole parts the same at both ends, and
  // so all along): then it is worked out once.
  bool oneColour = true;
  for (int c = 0; c < 3; ++c)
    oneColour = oneColour && (f[c] >> 16) == ((f[c] + (count - 1) * df[c]) >> 16);
  U8 runFogRB, runFogG;
  fogChannels(&runFogRB, &runFogG);
  const auto blocks = [&](const auto sameColour) __attribute__((target("avx2"), always_inline)) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      U8 pass = ~U8{}, behind = zs;
      if constexpr (ZTest) {
        std::memcpy(&behind, depth + i, sizeof(behind));
        pass = U8(zs >= behind);
      }
      const U8 at = (((vs >> 16) & vMasks) << shift) | ((us >> 16) & uMasks);
      U8 colour;
      if (texels) {
        colour = U8(_mm256_i32gather_epi32(texels, __m256i(at), 4));
      } else if constexpr (sizeof(T) == 1) {
        const U8 index = U8(_mm256_i32gather_epi32(indices, __m256i(at), 1)) & Splat8(255);
        colour = U8(_mm256_i32gather_epi32(entries, __m256i(index), 4));
      } else {
        for (int k = 0; k < 8; ++k) colour[k] = palette->Rgb(static_cast<uint8_t>(source[at[k]]));
      }
      // The fog's weight where it is above 0; elsewhere the texel stays as it is.
      const U8 fogged = U8(I8(fs[3]) > I8{});
      const U8 weight = clamp(I8(fs[3]) >> 16, 256);
      U8 fogRB = runFogRB, fogG = runFogG;
      if constexpr (!sameColour()) fogChannels(&fogRB, &fogG);
      const U8 weights = weight | (weight << 16), keep = Splat8(0x01000100) - weights;
      const U8 rb = U8((mul16(colour & rbMask, keep) + mul16(fogRB, weights)) >> 8);
      const U8 g = U8(mul16((colour >> 8) & rbMask, keep) + mul16(fogG, weights));
      const U8 blended = rb | (g & gMask);
      const U8 out = (blended & fogged) | (colour & ~fogged);
      const U8 stored = (zs & pass) | (behind & ~pass);
      std::memcpy(depth + i, &stored, sizeof(stored));
      if constexpr (sizeof(T) == 4) {
        U8 pixels = out;
        if constexpr (ZTest) {
          U8 old;
          std::memcpy(&old, dst + i, sizeof(old));
          pixels = (out & pass) | (old & ~pass);
        }
        std::memcpy(dst + i, &pixels, sizeof(pixels));
      } else {
        // nxRasterPalette::Key, lane by lane.
        const U8 keys = ((out >> 9) & Splat8(0x7C00)) | ((out >> 6) & Splat8(0x3E0)) |
                        ((out >> 3) & Splat8(0x1F));
        uint64_t pixels = FirstBytes(U8(_mm256_i32gather_epi32(inverse, __m256i(keys), 1)));
        if constexpr (ZTest) {
          uint64_t old;
          std::memcpy(&old, dst + i, sizeof(old));
          pixels = old ^ ((old ^ pixels) & FirstBytes(pass));
        }
        std::memcpy(dst + i, &pixels, sizeof(pixels));
      }
      us += du8;
      vs += dv8;
      zs += dz8;
      for (int c = 0; c < 4; ++c) fs[c] += df8[c];
    }
    return i;
  };
  return oneColour ? blocks(std::true_type()) : blocks(std::false_type());
}

// FogBlocks for a single run.
template <class T, bool ZTest>
__attribute__((target("avx2"), noinline)) int FogBlocksWide(
    T* const dst, uint32_t* const depth, const int count, const uint32_t z, const uint32_t dz,
    const uint32_t u, const uint32_t du, const uint32_t v, const uint32_t dv, const int64_t* f,
    const int64_t* df, const uint32_t* const rgb, const T* const source, const uint32_t uMask,
    const uint32_t vMask, const int shift, const nxRasterPalette* const palette) {
  return FogBlocks<T, ZTest>(dst, depth, count, z, dz, u, du, v, dv, f, df, rgb, source, uMask,
                             vMask, shift, palette);
}
#endif

// Texels copied as they are, with depth. Without see-through texels four pixels at a time: the
// same sums as one at a time, their texel addresses worked out together.
template <class T, bool ZTest, bool Hidden>
void CopyRun(T* dst, uint32_t* depth, const int count, uint32_t z, const uint32_t dz, uint32_t u,
             const uint32_t du, uint32_t v, const uint32_t dv, const T* source,
             const uint8_t* hidden, const uint32_t uMask, const uint32_t vMask, const int shift) {
  int i = 0;
  if constexpr (!Hidden && !ZTest && sizeof(T) == 4) {
    // A run along one texel row (a level view of an upright surface): the row is found once
    // and each pixel only steps across it (eight-pixel blocks gather faster where they are).
    if (dv == 0 && count >= 4 && !HasWide()) {
      const T* const line = source + (((v >> 16) & vMask) << shift);
      // The depths four at a time, stepped as a vector (often all one: a level row).
      Uint4 zs = Lanes(z, dz);
      const uint32_t dz4 = 4 * dz;
      for (; i + 4 <= count; i += 4) {
        std::memcpy(depth + i, &zs, sizeof(zs));
        dst[i] = line[(u >> 16) & uMask];
        dst[i + 1] = line[((u + du) >> 16) & uMask];
        dst[i + 2] = line[((u + 2 * du) >> 16) & uMask];
        dst[i + 3] = line[((u + 3 * du) >> 16) & uMask];
        u += 4 * du;
        zs += dz4;
      }
      z = zs[0];
    }
  }
  if constexpr (!Hidden) {
#if NX_RASTER_WIDE
    if (count - i >= 8 && HasWide())
      i += CopyBlocksWide<T, ZTest>(dst + i, depth + i, count - i, &z, dz, &u, du, &v, dv, source,
                                    uMask, vMask, shift);
#endif
    if (count - i >= 4) {
      Uint4 us = Lanes(u, du), vs = Lanes(v, dv), zs = Lanes(z, dz);
      const uint32_t du4 = du * 4, dv4 = dv * 4, dz4 = dz * 4;
      const Uint4 uMasks = {uMask, uMask, uMask, uMask}, vMasks = {vMask, vMask, vMask, vMask};
      for (; i + 4 <= count; i += 4) {
        const Uint4 at = (((vs >> 16) & vMasks) << shift) | ((us >> 16) & uMasks);
        Uint4 pass = ~Uint4{};
        if constexpr (ZTest) {
          Uint4 behind;
          std::memcpy(&behind, depth + i, sizeof(behind));
          pass = Bits<Uint4>(zs >= behind);
          const Uint4 stored = (zs & pass) | (behind & ~pass);
          std::memcpy(depth + i, &stored, sizeof(stored));
        } else {
          std::memcpy(depth + i, &zs, sizeof(zs));
        }
        if constexpr (sizeof(T) == 4) {
          Uint4 colour = {source[at[0]], source[at[1]], source[at[2]], source[at[3]]};
          if constexpr (ZTest) {
            Uint4 old;
            std::memcpy(&old, dst + i, sizeof(old));
            colour = (colour & pass) | (old & ~pass);
          }
          std::memcpy(dst + i, &colour, sizeof(colour));
        } else {
          const T texels[4] = {source[at[0]], source[at[1]], source[at[2]], source[at[3]]};
          for (int k = 0; k < 4; ++k)
            if (!ZTest || pass[k]) dst[i + k] = texels[k];
        }
        us += du4;
        vs += dv4;
        zs += dz4;
      }
      u = us[0];
      v = vs[0];
      z = zs[0];
    }
  }
  for (; i < count; ++i) {
    if (!ZTest || z >= depth[i]) {
      const uint32_t at = (((v >> 16) & vMask) << shift) | ((u >> 16) & uMask);
      if (!Hidden || !hidden[at]) {
        dst[i] = source[at];
        depth[i] = z;
      }
    }
    z += dz;
    u += du;
    v += dv;
  }
}

// A texel coordinate in 16.16 fixed point without wrapping (tiled textures wrap it later).
int64_t AnchorFixed(double v) {
  v = v == v ? std::clamp(v, -1e12, 1e12) : 0.0;
  return static_cast<int64_t>(v * 65536.0);
}

// Factor() of four sums at once.
Int4 Factors(const Uint4 sums) {
  const Int4 zero = {0, 0, 0, 0}, most = {512, 512, 512, 512};
  Int4 f = Bits<Int4>(sums) >> 16;
  f = f < zero ? zero : f;
  return f > most ? most : f;
}

// The common Gouraud run: texels seen through, nothing blended, filtered or fogged. The same
// sums and products as the general run, without its per-pixel choices; four pixels at a time
// when the colour sums fit in 32 bits. Kept out of line: inside the span's loop its sums would
// not all fit in registers.
template <class T, bool ZTest>
__attribute__((noinline)) void GouraudRun(T* dst, uint32_t* depth, const int count, uint32_t z,
                                          const uint32_t dz, uint32_t u, const uint32_t du,
                                          uint32_t v, const uint32_t dv, const int64_t* c,
                                          const int64_t* dc, const uint32_t* rgb,
                                          const uint32_t uMask, const uint32_t vMask,
                                          const int shift, const nxRasterPalette* palette) {
  // The palette's table read once: byte stores could alias it.
  const uint8_t* const inverse = sizeof(T) == 1 ? palette->Inverse() : nullptr;
  const auto put = [inverse](const uint32_t colour) {
    if constexpr (sizeof(T) == 1) return inverse[nxRasterPalette::Key(colour)];
    else return colour;
  };
  const auto texel = [&](const uint32_t su, const uint32_t sv) {
    return rgb[(((sv >> 16) & vMask) << shift) | ((su >> 16) & uMask)];
  };
  // Sums between 0 and 1 << 24 at both ends stay there in between: their factors need no
  // bounds and their products fit a byte.
  bool narrow = true, plain = true;
  for (int k = 0; k < 3; ++k) {
    const int64_t last = c[k] + dc[k] * (count - 1);
    narrow = narrow && std::abs(c[k]) < kNarrowSum && std::abs(last) < kNarrowSum;
    plain = plain && std::min(c[k], last) >= 0 && std::max(c[k], last) <= int64_t(1) << 24;
  }
  if (!narrow) {
    int64_t r = c[0], g = c[1], b = c[2];
    for (int i = 0; i < count; ++i) {
      if (!ZTest || z >= depth[i]) {
        dst[i] = static_cast<T>(put(nxRasterScale(texel(u, v), Factor(r), Factor(g), Factor(b))));
        depth[i] = z;
      }
      z += dz;
      u += du;
      v += dv;
      r += dc[0];
      g += dc[1];
      b += dc[2];
    }
    return;
  }
  // The sums wrap like unsigned values; no lane reaches beyond the run's last pixel.
  Uint4 r = Lanes(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(dc[0]));
  Uint4 g = Lanes(static_cast<uint32_t>(c[1]), static_cast<uint32_t>(dc[1]));
  Uint4 b = Lanes(static_cast<uint32_t>(c[2]), static_cast<uint32_t>(dc[2]));
  Uint4 zs = Lanes(z, dz);
  Uint4 us = Lanes(u, du), vs = Lanes(v, dv);
  const uint32_t dr4 = static_cast<uint32_t>(dc[0]) * 4, dg4 = static_cast<uint32_t>(dc[1]) * 4,
                 db4 = static_cast<uint32_t>(dc[2]) * 4, dz4 = dz * 4;
  const Uint4 byte = {255, 255, 255, 255};
  const Uint4 uMasks = {uMask, uMask, uMask, uMask}, vMasks = {vMask, vMask, vMask, vMask};
  // Channel bytes times factors that fit 16 bits, as 16-bit products: a and f below 2^16 in
  // each 32-bit lane whose product does too.
  const auto mul16 = [](const Uint4 a, const Uint4 f) {
    return Bits<Uint4>(Bits<U16x8>(a) * Bits<U16x8>(f));
  };
  // Four pixels from i on.
  const auto block = [&](const int i, const auto inRange) {
    const Uint4 at = (((vs >> 16) & vMasks) << shift) | ((us >> 16) & uMasks);
    const Uint4 t = {rgb[at[0]], rgb[at[1]], rgb[at[2]], rgb[at[3]]};
    Uint4 colour;
    if (inRange) {
      // Factors of at most 256 (1 << 24 >> 16): every product fits 16 bits, and red and blue
      // share one multiply.
      const Uint4 rb =
          mul16(t & Uint4{0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF},
                (b >> 16) | (r & Uint4{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}));
      const Uint4 gg = mul16((t >> 8) & byte, g >> 16);
      colour = Bits<Uint4>(Bits<U16x8>(rb) >> 8) | (gg & Uint4{0xFF00, 0xFF00, 0xFF00, 0xFF00});
    } else {
      // Factors up to 512: the product of the factor's upper bits fits 16 bits, its lowest bit
      // adds the byte once more.
      const auto scale = [&](const Uint4 channel, const Uint4 sums) {
        const Uint4 f = Bits<Uint4>(Factors(sums));
        const Uint4 product = (mul16(channel, f >> 1) << 1) + (channel & -(f & 1));
        const Uint4 scaled = product >> 8;
        return scaled > byte ? byte : scaled;
      };
      colour = (scale((t >> 16) & byte, r) << 16) | (scale((t >> 8) & byte, g) << 8) |
               scale(t & byte, b);
    }
    Uint4 behind;
    std::memcpy(&behind, depth + i, sizeof(behind));
    const Uint4 pass = ZTest ? Bits<Uint4>(zs >= behind) : ~Uint4{};
    const Uint4 stored = (zs & pass) | (behind & ~pass);
    if constexpr (sizeof(T) == 4) {
      Uint4 old;
      std::memcpy(&old, dst + i, sizeof(old));
      const Uint4 out = (colour & pass) | (old & ~pass);
      std::memcpy(dst + i, &out, sizeof(out));
    } else {
      const Uint4 keys = nxRasterPalette::Key(colour);
      const uint8_t out[4] = {inverse[keys[0]], inverse[keys[1]], inverse[keys[2]],
                              inverse[keys[3]]};
      if (pass[0] & pass[1] & pass[2] & pass[3]) {
        std::memcpy(dst + i, out, sizeof(out));
      } else {
        if (pass[0]) dst[i] = out[0];
        if (pass[1]) dst[i + 1] = out[1];
        if (pass[2]) dst[i + 2] = out[2];
        if (pass[3]) dst[i + 3] = out[3];
      }
    }
    std::memcpy(depth + i, &stored, sizeof(stored));
  };
  const auto blocks = [&](const auto inRange) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      block(i, inRange);
      us += 4 * du;
      vs += 4 * dv;
      zs += dz4;
      r += dr4;
      g += dg4;
      b += db4;
    }
    // The last pixels one at a time from the first lane, whose narrow sums are the same values
    // as the general run's.
    uint32_t su = us[0], sv = vs[0], sz = zs[0], sr = r[0], sg = g[0], sb = b[0];
    const auto factor = [](const uint32_t sum) { return Factor(static_cast<int32_t>(sum)); };
    for (; i < count; ++i) {
      if (!ZTest || sz >= depth[i]) {
        dst[i] =
            static_cast<T>(put(nxRasterScale(texel(su, sv), factor(sr), factor(sg), factor(sb))));
        depth[i] = sz;
      }
      su += du;
      sv += dv;
      sz += dz;
      sr += static_cast<uint32_t>(dc[0]);
      sg += static_cast<uint32_t>(dc[1]);
      sb += static_cast<uint32_t>(dc[2]);
    }
  };
  if (plain) blocks(std::true_type());
  else blocks(std::false_type());
}

// GouraudRun's products of texels t and factor sums r, g and b between 0 and 1 << 24: factors of
// at most 256 (1 << 24 >> 16), so that every product fits 16 bits and red and blue share one
// multiply, red's in the upper half of rb and blue's in the lower.
inline void PlainPairs(const Uint4 t, const Uint4 r, const Uint4 g, const Uint4 b, Uint4* rb,
                       Uint4* gg) {
  const auto mul16 = [](const Uint4 a, const Uint4 f) {
    return Bits<Uint4>(Bits<U16x8>(a) * Bits<U16x8>(f));
  };
  *rb = mul16(t & Uint4{0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF},
              (b >> 16) | (r & Uint4{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}));
  *gg = mul16((t >> 8) & Uint4{255, 255, 255, 255}, g >> 16);
}

// The colours of those products.
inline Uint4 PlainProducts(const Uint4 t, const Uint4 r, const Uint4 g, const Uint4 b) {
  Uint4 rb, gg;
  PlainPairs(t, r, g, b, &rb, &gg);
  return Bits<Uint4>(Bits<U16x8>(rb) >> 8) | (gg & Uint4{0xFF00, 0xFF00, 0xFF00, 0xFF00});
}

inline Uint4 Splat(const uint32_t v) { return Uint4{v, v, v, v}; }

// The palette entries of four keys (nxRasterPalette::Key), the first in the lowest byte.
inline uint32_t PaletteBytes(const Uint4 keys, const uint8_t* const inverse) {
#if defined(__SSE2__)
  // Keys fit 16 bits: each is taken out of the vector in one instruction.
  const __m128i k = reinterpret_cast<const __m128i&>(keys);
  const uint32_t b0 = inverse[_mm_extract_epi16(k, 0)], b1 = inverse[_mm_extract_epi16(k, 2)],
                 b2 = inverse[_mm_extract_epi16(k, 4)], b3 = inverse[_mm_extract_epi16(k, 6)];
#else
  const uint32_t b0 = inverse[keys[0]], b1 = inverse[keys[1]], b2 = inverse[keys[2]],
                 b3 = inverse[keys[3]];
#endif
  return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

// The palette keys (nxRasterPalette::Key) of what PlainProducts gives, from the products
// without the colours: each channel's top five bits.
inline Uint4 PlainKeys(const Uint4 t, const Uint4 r, const Uint4 g, const Uint4 b) {
  Uint4 rb, gg;
  PlainPairs(t, r, g, b, &rb, &gg);
  // Red and blue 5-bit in each half, green's product shifted to its place.
  const Uint4 top = Bits<Uint4>(Bits<U16x8>(rb) >> 11);
  return ((top >> 6) & Uint4{0x7C00, 0x7C00, 0x7C00, 0x7C00}) |
         ((gg >> 6) & Uint4{0x3E0, 0x3E0, 0x3E0, 0x3E0}) | (top & Uint4{0x1F, 0x1F, 0x1F, 0x1F});
}

// Whether no lane of a mask is set.
inline bool NoneSet(const Uint4 mask) {
#if defined(__SSE2__)
  return _mm_movemask_ps(reinterpret_cast<const __m128&>(mask)) == 0;
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) == 0;
#endif
}

// A mask's lanes as bytes (0 or 0xFF), the first lane in the lowest byte.
inline uint32_t ByteMask(const Uint4 mask) {
#if defined(__SSE2__)
  const __m128i m = reinterpret_cast<const __m128i&>(mask);
  const __m128i words = _mm_packs_epi32(m, m);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packs_epi16(words, words)));
#else
  return (mask[0] & 0xFF) | (mask[1] & 0xFF00) | (mask[2] & 0xFF0000) | (mask[3] & 0xFF000000u);
#endif
}

// The colour lanes of eight pixels of a Gouraud triangle's rows: each factor sum's offsets from
// the first pixel's and its steps over eight pixels, the same in every row.
struct WideSteps {
  uint32_t r[8], g[8], b[8];
  uint32_t r8, g8, b8;
  void Set(const int64_t* dc) {
    for (uint32_t k = 0; k < 8; ++k) {
      r[k] = static_cast<uint32_t>(dc[0]) * k;
      g[k] = static_cast<uint32_t>(dc[1]) * k;
      b[k] = static_cast<uint32_t>(dc[2]) * k;
    }
    r8 = static_cast<uint32_t>(dc[0]) * 8;
    g8 = static_cast<uint32_t>(dc[1]) * 8;
    b8 = static_cast<uint32_t>(dc[2]) * 8;
  }
};

// A run of a Gouraud row with factor sums within 0..1 << 24 (PlainProducts' case): its first
// pixel's values, its steps, and where it draws.
struct PlainRow {
  void* dst;
  uint32_t* depth;
  int len;
  int room;  // pixels from the run's first to the frame's right edge
  uint32_t z, dz, u, du, v, dv, r, g, b;
};

// What the plain rows of one triangle share.
struct PlainRows {
  const WideSteps* steps;
  const uint32_t* texels;
  uint32_t uMask, vRowMask;  // vRowMask: the v mask shifted to its place in a texel's offset
  int vShift;                // 16 less the texture's width shift
  const uint8_t* inverse;    // the palette's table at 8 bits, read four bytes at a time
};

#if NX_RASTER_WIDE

// FillGouraud's blocks eight pixels wide: the same sums and products lane by lane.
template <class T, bool ZTest>
__attribute__((target("avx2"), noinline)) void PlainRowsWide(const PlainRows& k,
                                                             const PlainRow* const rows,
                                                             const int count) {
  typedef uint16_t W16 __attribute__((vector_size(32)));
  const auto mul16 = [&](const U8 a, const U8 f) __attribute__((target("avx2"), always_inline)) {
    return U8(W16(a) * W16(f));
  };
  const U8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  const WideSteps& w = *k.steps;
  const auto load = [&](const uint32_t* lanes) __attribute__((target("avx2"), always_inline)) {
    U8 v;
    std::memcpy(&v, lanes, sizeof(v));
    return v;
  };
  const U8 rLanes = load(w.r), gLanes = load(w.g), bLanes = load(w.b);
  const U8 r8 = Splat8(w.r8), g8 = Splat8(w.g8), b8 = Splat8(w.b8);
  const U8 uMask = Splat8(k.uMask), vRowMask = Splat8(k.vRowMask), sign = Splat8(0x80000000u);
  const int vShift = k.vShift;
  const int* const texels = reinterpret_cast<const int*>(k.texels);
  for (int row = 0; row < count; ++row) {
    const PlainRow& p = rows[row];
    T* const dst = static_cast<T*>(p.dst);
    uint32_t* const depth = p.depth;
    U8 zs = Splat8(p.z), us = Splat8(p.u) + lane * Splat8(p.du),
       vs = Splat8(p.v) + lane * Splat8(p.dv), r = Splat8(p.r) + rLanes, g = Splat8(p.g) + gLanes,
       b = Splat8(p.b) + bLanes;
    if (p.dz != 0) zs += lane * Splat8(p.dz);
    const U8 z8 = Splat8(p.dz * 8), u8 = Splat8(p.du * 8), v8 = Splat8(p.dv * 8);
    for (int i = 0; i < p.len; i += 8) {
      const int rest = p.len - i;
      // Lanes beyond the row keep what they had; where the frame's memory ends before the block
      // does, they are not touched at all.
      const U8 dead = U8(I8(lane) >= I8(Splat8(static_cast<uint32_t>(rest))));
      const bool whole = i + 8 <= p.room;
      const U8 at = ((vs >> vShift) & vRowMask) | ((us >> 16) & uMask);
      const U8 t = U8(_mm256_i32gather_epi32(texels, __m256i(at), 4));
      const U8 rb = mul16(t & Splat8(0xFF00FF), (b >> 16) | (r & Splat8(0xFFFF0000u)));
      const U8 gg = mul16((t >> 8) & Splat8(255), g >> 16);
      U8 behind;
      if (whole) std::memcpy(&behind, depth + i, sizeof(behind));
      else
        behind = U8(_mm256_maskload_epi32(reinterpret_cast<const int*>(depth + i), __m256i(~dead)));
      const U8 fail = (ZTest ? U8(I8(behind ^ sign) > I8(zs ^ sign)) : U8{}) | dead;
      const U8 stored = zs ^ ((zs ^ behind) & fail);
      if constexpr (sizeof(T) == 4) {
        const U8 colour = U8(W16(rb) >> 8) | (gg & Splat8(0xFF00));
        if (whole) {
          U8 old;
          std::memcpy(&old, dst + i, sizeof(old));
          const U8 out = colour ^ ((colour ^ old) & fail);
          std::memcpy(dst + i, &out, sizeof(out));
          std::memcpy(depth + i, &stored, sizeof(stored));
        } else {
          const __m256i live = __m256i(~fail);
          _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), live, __m256i(colour));
          _mm256_maskstore_epi32(reinterpret_cast<int*>(depth + i), live, __m256i(zs));
        }
      } else {
        const U8 top = U8(W16(rb) >> 11);
        const U8 keys =
            ((top >> 6) & Splat8(0x7C00)) | ((gg >> 6) & Splat8(0x3E0)) | (top & Splat8(0x1F));
        const U8 entries =
            U8(_mm256_i32gather_epi32(reinterpret_cast<const int*>(k.inverse), __m256i(keys), 1));
        const uint64_t out = FirstBytes(entries);
        if (whole) {
          uint64_t old;
          std::memcpy(&old, dst + i, sizeof(old));
          const uint64_t merged = out ^ ((out ^ old) & FirstBytes(fail));
          std::memcpy(dst + i, &merged, sizeof(merged));
          std::memcpy(depth + i, &stored, sizeof(stored));
        } else {
          for (int k = 0; k < 8; ++k) {
            if (fail[k]) continue;
            dst[i + k] = static_cast<T>(out >> (8 * k));
            depth[i + k] = zs[k];
          }
        }
      }
      zs += z8;
      us += u8;
      vs += v8;
      r += r8;
      g += g8;
      b += b8;
    }
  }
}
#endif

#if NX_RASTER_WIDE
// The planes a Gouraud triangle's rows are worked out from.
struct TrianglePlanes {
  Plane iz, uz, vz, cr, cg, cb;
};

// Four rows of one run each: row and columns [x0, x1), at most 16 pixels.
struct FourRows {
  int row[4], x0[4], x1[4];
};

// Their runs' fixed-point values at the first pixel, and steps.
struct FourRuns {
  uint32_t z[4], dz[4], u[4], du[4], v[4], dv[4], c[3][4];
};

// The runs of four rows of one run each, one row in each lane of the vectors: each lane the same
// operations as DrawSpan's on its run (Plane::At at both ends, 1 / depth, the texel coordinates
// and their steps, divided by the length, which gives what DrawSpan's quotients give; the depth
// step a quotient of whole numbers, exact as doubles; the colour factors at the first pixel).
// DepthFixed, WrapFixed and StepFixed are conversions where no value reaches their bounds: the
// lanes where one does (worked out again one at a time) are cleared in the mask returned.
__attribute__((target("avx2"), noinline)) int FourSingleRuns(const TrianglePlanes& p,
                                                             const FourRows& r, FourRuns* out) {
  typedef double D4 __attribute__((vector_size(32)));
  const auto splat = [&](const double x) __attribute__((target("avx2"), always_inline)) {
    return D4{x, x, x, x};
  };
  const D4 y = {double(r.row[0]), double(r.row[1]), double(r.row[2]), double(r.row[3])};
  const D4 x0 = {double(r.x0[0]), double(r.x0[1]), double(r.x0[2]), double(r.x0[3])};
  const D4 x1 = {double(r.x1[0]), double(r.x1[1]), double(r.x1[2]), double(r.x1[3])};
  const D4 len = x1 - x0;
  const auto at = [&](const Plane& q, const D4 x) __attribute__((target("avx2"), always_inline)) {
    return (splat(q.a0) + splat(q.ax) * x) + splat(q.ay) * y;
  };
  const D4 izA = at(p.iz, x0), izB = at(p.iz, x1);
  const D4 lowest = splat(1e-12);
  const D4 invA = splat(1.0) / (izA < lowest ? lowest : izA);
  const D4 invB = splat(1.0) / (izB < lowest ? lowest : izB);
  const D4 uA = at(p.uz, x0) * invA, vA = at(p.vz, x0) * invA;
  const D4 du = (at(p.uz, x1) * invB - uA) / len, dv = (at(p.vz, x1) * invB - vA) / len;
  const D4 zA = izA * splat(double(kRasterDepthScale)), zB = izB * splat(double(kRasterDepthScale));
  const D4 fu = uA * splat(65536.0), fv = vA * splat(65536.0);
  const D4 fdu = du * splat(65536.0), fdv = dv * splat(65536.0);
  // Lanes strictly within the bounds (none for a NaN).
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const auto within = [&](const D4 v, const double limit)
      __attribute__((target("avx2"), always_inline)) {
    return _mm256_cmp_pd(_mm256_and_pd(__m256d(v), magnitude), __m256d(splat(limit)), _CMP_LT_OQ);
  };
  const auto positive = [&](const D4 v) __attribute__((target("avx2"), always_inline)) {
    return _mm256_and_pd(_mm256_cmp_pd(__m256d(v), _mm256_setzero_pd(), _CMP_GT_OQ),
                         within(v, kInt32Range));
  };
  const __m256d ok =
      _mm256_and_pd(_mm256_and_pd(_mm256_and_pd(positive(zA), positive(zB)),
                                  _mm256_and_pd(within(fu, kInt32Range), within(fv, kInt32Range))),
                    _mm256_and_pd(within(fdu, kStepRange), within(fdv, kStepRange)));
  const auto whole = [&](const D4 v, uint32_t* to) __attribute__((target("avx2"), always_inline)) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_cvttpd_epi32(__m256d(v)));
  };
  const auto truncated = [&](const D4 v) __attribute__((target("avx2"), always_inline)) {
    return D4(_mm256_round_pd(__m256d(v), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  };
  whole(zA, out->z);
  whole((truncated(zB) - truncated(zA)) / len, out->dz);
  whole(fu, out->u);
  whole(fv, out->v);
  whole(fdu, out->du);
  whole(fdv, out->dv);
  // StepFixed of the colour factors, NaN to 0.
  const Plane* const colours[3] = {&p.cr, &p.cg, &p.cb};
  for (int c = 0; c < 3; ++c) {
    const D4 f = at(*colours[c], x0) * splat(256.0 * 65536.0);
    D4 bounded = f > splat(-2.0e9) ? f : splat(-2.0e9);
    bounded = bounded < splat(2.0e9) ? bounded : splat(2.0e9);
    whole(f == f ? bounded : splat(0.0), out->c[c]);
  }
  return _mm256_movemask_pd(ok);
}
#endif

// a / n truncated toward zero, as C++ divides, for |a| < 2^32 and 1 <= n <= 16, by a division of
// doubles: both are exact there, and a quotient's fraction is 0 or between 1/16 and 15/16, far
// beyond the division's rounding.
int64_t ShortQuotient(const int64_t a, const int n) {
  return static_cast<int64_t>(double(a) / double(n));
}

typedef float Float4 __attribute__((vector_size(16)));

// Whether the three heights lie farther than kEdgeSlack from every whole number, and every
// coordinate within 2^22 of 0: the heights' distances from the whole numbers below them, exact
// in float there.
inline bool ClearOfRows(const float* xs, const float* ys) {
  static_assert(kEdgeSlack == 1.0 / 1024, "the slack and its float bounds");
  const Float4 y = {ys[0], ys[1], ys[2], ys[2]};
  const Float4 whole = __builtin_convertvector(__builtin_convertvector(y, Int4), Float4);
  const Float4 below = whole - Bits<Float4>(Bits<Int4>(whole > y) & Bits<Int4>(Float4{1, 1, 1, 1}));
  const Float4 fraction = y - below;
  const Float4 x = {xs[0], xs[1], xs[2], xs[2]};
  const Int4 clear = (y > -4194304.0f) & (y < 4194304.0f) & (x > -4194304.0f) & (x < 4194304.0f) &
                     (fraction > 1.0f / 1024) & (fraction < 1 - 1.0f / 1024);
  return (clear[0] & clear[1] & clear[2]) != 0;
}

// Whether every row of the triangle is shorter than `most` pixels: no row is more than a pixel
// longer than the triangle is wide.
bool SmallTriangle(const float* xs, const int most) {
  const float lo = std::min({xs[0], xs[1], xs[2]}), hi = std::max({xs[0], xs[1], xs[2]});
  return hi - lo <= static_cast<float>(most - 2);
}

}  // namespace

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

  void SetSteps() {
    const Plane* const colourPlanes[3] = {&cr, &cg, &cb};
    const Plane* const fogPlanes[4] = {&fogR, &fogG, &fogB, &fogI};
    for (int c = 0; c < 3; ++c)
      dc[c] = gouraud ? StepFixed(colourPlanes[c]->ax, 256.0 * 65536.0) : 0;
    for (int c = 0; c < 4; ++c)
      df[c] = fog ? StepFixed(fogPlanes[c]->ax, (c == 3 ? 256.0 : 255.0) * 65536.0) : 0;
  }
  // Whether a row whose depth at column 0 is iz0 keeps one depth, to 1/65536, across a frame
  // of the width.
  bool EvenDepth(const double iz0, const int width) const {
    return std::fabs(iz.ax) * width <= std::fabs(iz0) * kEvenDepth;
  }
  // Along a row of even depth (1 / depth inv): the texel coordinates at column x0 in 16.16
  // fixed point, unwrapped, and their steps per column.
  void Anchor(const double y, const double inv, const int x0, int64_t* u0, int64_t* v0, int32_t* su,
              int32_t* sv) const {
    *su = StepFixed(uz.ax * inv, 65536.0);
    *sv = StepFixed(vz.ax * inv, 65536.0);
    *u0 = AnchorFixed(uz.At(0, y) * inv) + int64_t(x0) * *su;
    *v0 = AnchorFixed(vz.At(0, y) * inv) + int64_t(x0) * *sv;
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

nxSoftRasterizer::nxSoftRasterizer(nxRasterHost* rasterHost)
    : host(rasterHost), textures(rasterHost) {
#if NX_RASTER_WIDE
  __builtin_cpu_init();
  const char* const narrow = std::getenv("NX_RASTER_NARROW");
  wideBlocks = __builtin_cpu_supports("avx2") && !(narrow && std::strcmp(narrow, "1") == 0);
#endif
}

void nxSoftRasterizer::SetState(const int option, const int32_t value) {
  switch (option) {
  case kRenderZbufferTest: zTest = value != 0; break;
  case kRenderTransparency: transparency = value != 0; break;
  case kRenderMipmap: mipmap = std::clamp(value, 0, 4); break;
  case kRenderTexture: texturing = value != 0; break;
  case kRenderFilter: filtering = value != 0; break;
  case kRenderLighting: lighting = value != 0; break;
  case kRenderInterlace: interlace = value != 0; break;
  case kRenderInterpolation: steps = std::clamp(value, 0, 3); break;
  case kRenderMaxpolygons: maxPolygons = std::max(value, 0); break;
  case kRenderGouraud: gouraud = value != 0; break;
  default: break;
  }
}

void nxSoftRasterizer::BeginFrame() {
  ++frame;
  drawn = 0;
}

bool nxSoftRasterizer::Sync() {
  // The frame is asked again only when it may have changed.
  const uint64_t version = host->TargetVersion();
  if (version == 0 || version != targetVersion) {
    targetVersion = 0;
    if (!host->Target(&target) || !target.Valid()) return false;
    targetVersion = version;
  }
  if (target.pixelBytes != 1) return true;
  surfaces.CountColours(host->LitColours());
  // The palette is compared with the one the tables were built for only when it may have
  // changed, and whenever the frame was taken anew.
  const uint64_t colours = host->PaletteVersion();
  if (colours == 0 || colours != paletteVersion || targetVersion == 0 ||
      targetVersion != paletteTarget) {
    paletteVersion = 0;
    if (palette.Update(host->Palette())) {
      // Everything kept as palette indices belongs to the old palette.
      surfaces.Clear();
      textures.DropFrameCopies();
    }
    if (!palette.Ready()) return false;
    paletteVersion = colours;
    paletteTarget = targetVersion;
  }
  return true;
}

bool nxSoftRasterizer::Admit() {
  if (maxPolygons > 0 && drawn >= maxPolygons) return false;
  ++drawn;
  return true;
}

int nxSoftRasterizer::LevelOfSquare(const double square) const {
  // sqrt rounds correctly, so its result reaches 2, 4 or 8 exactly when the square reaches 4, 16
  // or 64 (squares of powers of two).
  if (mipmap != 0) return Level(0);
  if (!(square >= 4.0)) return 0;
  if (square < 16.0) return 1;
  return square < 64.0 ? 2 : 3;
}

int nxSoftRasterizer::Level(const double density) const {
  switch (mipmap) {
  case 1: return 0;
  case 2: return 1;
  case 3: return 2;
  case 4: return 3;
  default: break;
  }
  // One level per doubling of texels per pixel (a NaN density stays at level 0).
  if (!(density >= 2.0)) return 0;
  if (density < 4.0) return 1;
  return density < 8.0 ? 2 : 3;
}

template <class F>
void nxSoftRasterizer::Scan(const float* xs, const float* ys, const int n, const bool shareEdges,
                            F&& span) const {
  // Pixel centres sit on whole coordinates. A polygon covers the centres on its outline, as a
  // view clips what it shows to the centres of its first and last columns and rows. Polygons
  // that share edges instead give a centre on a shared edge to the one to its right, or above a
  // level edge (below it on the screen the engine sees, whose y runs upward: a grid of cells
  // from 0 gives each cell the centres from its lower left corner on, in either direction);
  // so neighbours draw it once between them. The clip rectangle's last column and first row
  // have no neighbour beyond them: there a centre on an edge belongs to the polygon to its left
  // or below, and a polygon reaching from 0 to width - 1 still covers the last column as well
  // as the first.
  double minY = kFar, maxY = -kFar;
  for (int i = 0; i < n; ++i) {
    minY = std::min(minY, double(ys[i]));
    maxY = std::max(maxY, double(ys[i]));
  }
  minY = std::clamp(minY, -kFar, kFar);
  maxY = std::clamp(maxY, -kFar, kFar);
  const int lastRow = target.clipY1 - 1, lastColumn = target.clipX1 - 1;
  const int firstRow = target.clipY0;
  int r0 = shareEdges ? std::max(firstRow, FloorInt(minY + kEdgeSlack) + 1)
                      : std::max(firstRow, CeilInt(minY - kEdgeSlack));
  if (shareEdges && firstRow <= lastRow && minY - kEdgeSlack <= firstRow &&
      firstRow < maxY - kEdgeSlack)
    r0 = firstRow;
  const int r1 = std::min(lastRow, FloorInt(maxY + kEdgeSlack)) + 1;
  // Each edge from its upper end, worked out once per polygon: neighbours walk a shared edge in
  // opposite directions, and taking it from the same end in both gives them the same crossing
  // to the bit. Its ends are exact, so edges meeting at a vertex cross its row at one place.
  struct Edge {
    double xa, ya, xb, yb, slope, lo, hi;
  };
  Edge edges[kDrawMaxVertices];
  int count = 0;
  for (int c = 0, p = n - 1; c < n; p = c++) {
    int a = p, b = c;
    if (ys[a] > ys[b]) std::swap(a, b);
    const double ya = ys[a], yb = ys[b];
    if (ya == yb) continue;
    edges[count++] =
        Edge{xs[a],          ya, xs[b], yb, (double(xs[b]) - xs[a]) / (yb - ya), ya - kEdgeSlack,
             yb + kEdgeSlack};
  }
  // The row's span from the leftmost and rightmost crossings (left > right: none).
  const auto spanOf = [&](const int row, double left, double right) {
    if (left > right) return;
    left = std::clamp(left, -kFar, kFar);
    right = std::clamp(right, -kFar, kFar);
    const int x0 = std::max(target.clipX0, CeilInt(left - kEdgeSlack));
    int x1 = shareEdges ? std::min(lastColumn, CeilInt(right - kEdgeSlack))
                        : std::min(lastColumn, FloorInt(right + kEdgeSlack)) + 1;
    if (shareEdges && left + kEdgeSlack < lastColumn && lastColumn <= right + kEdgeSlack)
      x1 = lastColumn + 1;
    if (x0 < x1) span(row, x0, x1);
  };
  const auto scanRow = [&](const int row) {
    if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) return;
    double left = kFar, right = -kFar;
    const double y = row;
    for (int e = 0; e < count; ++e) {
      const Edge& edge = edges[e];
      if (y < edge.lo || y > edge.hi) continue;
      const double x = y <= edge.ya   ? edge.xa
                       : y >= edge.yb ? edge.xb
                                      : edge.xa + (y - edge.ya) * edge.slope;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    spanOf(row, left, right);
  };
  if (n > kQuickCorners) {
    for (int row = r0; row < r1; ++row) scanRow(row);
    return;
  }
  // A row farther than the slack from every corner's height crosses an edge only strictly
  // between its ends, where the loop above interpolates, and the edges it crosses change only
  // at a corner's height. Between corners' heights, rows that cross two edges (all of them, but
  // for an outline that turns up and down more than once) take those two alone: the smaller
  // and larger of their crossings are what the loop finds, once within kFar. A row within the
  // slack of a corner takes the loop.
  for (int row = r0; row < r1;) {
    const double y = row;
    int next = r1;
    bool nearCorner = false;
    for (int i = 0; i < n; ++i) {
      const double c = ys[i];
      if (c < y - kEdgeSlack) continue;
      if (c <= y + kEdgeSlack) {
        nearCorner = true;
        break;
      }
      // The first row at or past the corner, or the row within the slack of it.
      const double first = c - std::floor(c) <= kEdgeSlack ? std::floor(c) : std::ceil(c);
      next = static_cast<int>(std::min(first, double(next)));
    }
    if (nearCorner) {
      scanRow(row++);
      continue;
    }
    next = std::max(next, row + 1);  // past the row already; kept so whatever the rounding
    int crossing[2] = {0, 0}, crossings = 0;
    for (int e = 0; e < count; ++e)
      if (edges[e].ya < y && y < edges[e].yb && crossings++ < 2) crossing[crossings - 1] = e;
    if (crossings != 2) {
      for (; row < next; ++row) scanRow(row);
      continue;
    }
    const Edge& a = edges[crossing[0]];
    const Edge& b = edges[crossing[1]];
    for (; row < next; ++row) {
      if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) continue;
      const double at = row, xa = a.xa + (at - a.ya) * a.slope, xb = b.xa + (at - b.ya) * b.slope;
      spanOf(row, std::min(xa, xb), std::max(xa, xb));
    }
  }
}

template <class T, bool Textured, bool Gouraud, bool Fogged>
void nxSoftRasterizer::ShadeRun(const Span& s, const int row, const int x, const int len, T* d,
                                uint32_t* zd, Steps st) const {
  // The span's settings in locals: the pixel stores below could otherwise alias them, and every
  // one would be read again for each pixel.
  const T* const source = static_cast<const T*>(s.frameTexels);
  const uint32_t* const rgb = s.rgb;
  const uint8_t* const hidden = s.hidden;
  const bool depthTest = s.zTest, filter = s.filter, clampUV = s.clampUV;
  const uint32_t uMask = s.uMask, vMask = s.vMask, flat = s.flat, alpha = s.alpha;
  const int shift = s.shift;
  const uint32_t fr = s.fr, fg = s.fg, fb = s.fb;
  const bool scaled = fr != 256 || fg != 256 || fb != 256;
  const uint32_t maxU = filter && clampUV ? static_cast<uint32_t>(s.maxU * 65536.0) : 0;
  const uint32_t maxV = filter && clampUV ? static_cast<uint32_t>(s.maxV * 65536.0) : 0;
  int i = 0;
#if NX_RASTER_WIDE
  if constexpr (Textured && !Gouraud && Fogged) {
    if (len >= 8 && (rgb || sizeof(T) == 1) && !hidden && !filter && !alpha && !scaled &&
        FogSumsFit(st.f, st.df, len) && HasWide()) {
      i = depthTest
              ? FogBlocksWide<T, true>(d, zd, len, st.z, st.dz, st.u, st.du, st.v, st.dv, st.f,
                                       st.df, rgb, source, uMask, vMask, shift, &palette)
              : FogBlocksWide<T, false>(d, zd, len, st.z, st.dz, st.u, st.du, st.v, st.dv, st.f,
                                        st.df, rgb, source, uMask, vMask, shift, &palette);
      const uint32_t done = static_cast<uint32_t>(i);
      st.z += done * st.dz;
      st.u += done * st.du;
      st.v += done * st.dv;
      for (int c = 0; c < 4; ++c) st.f[c] += i * st.df[c];
    }
  }
#endif
  for (; i < len; ++i) {
    if (!depthTest || st.z >= zd[i]) {
      uint32_t colour = flat;
      bool draw = true;
      if constexpr (Textured) {
        uint32_t su = st.u, sv = st.v;
        if (filter) {
          // An ordered 2x2 pattern of half-texel offsets blends neighbouring texels across
          // pixels.
          su += ((x + i + row) & 1) ? 0x8000u : 0u;
          sv += (row & 1) ? 0x8000u : 0u;
          if (clampUV) {
            su = std::min<uint32_t>(su, maxU);
            sv = std::min<uint32_t>(sv, maxV);
          }
        }
        const uint32_t at = (((sv >> 16) & vMask) << shift) | ((su >> 16) & uMask);
        if (hidden && hidden[at]) draw = false;
        else if (rgb) colour = rgb[at];
        else colour = palette.Rgb(static_cast<uint8_t>(source[at]));
      }
      if (draw) {
        if constexpr (Gouraud) {
          colour = nxRasterScale(colour, Factor(st.c[0]), Factor(st.c[1]), Factor(st.c[2]));
        } else {
          if (scaled) colour = nxRasterScale(colour, fr, fg, fb);
        }
        if (alpha) {
          const uint32_t behind = sizeof(T) == 1 ? palette.Rgb(static_cast<uint8_t>(d[i]))
                                                 : static_cast<uint32_t>(d[i]);
          colour = nxRasterBlend(colour, behind, alpha);
        }
        if constexpr (Fogged) colour = ThroughFog(colour, st.f);
        d[i] = sizeof(T) == 1 ? static_cast<T>(palette.Index(colour)) : static_cast<T>(colour);
        zd[i] = st.z;
      }
    }
    st.z += st.dz;
    if constexpr (Textured) {
      st.u += st.du;
      st.v += st.dv;
    }
    if constexpr (Gouraud) {
      for (int c = 0; c < 3; ++c) st.c[c] += st.dc[c];
    }
    if constexpr (Fogged) {
      for (int c = 0; c < 4; ++c) st.f[c] += st.df[c];
    }
  }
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

template <class T>
bool nxSoftRasterizer::EvenDepthSpan(const Span& s, const double y, const int x0, const int x1,
                                     T* const dst, uint32_t* const depth) {
  // The anchored single run of DrawSpan below, value for value, without its general set-up.
  const double iz0 = s.iz.At(0, y);
  if (!s.EvenDepth(iz0, target.width)) return false;
  int64_t u0, v0;
  int32_t su, sv;
  s.Anchor(y, Reciprocal(iz0), x0, &u0, &v0, &su, &sv);
  const int len = x1 - x0;
  const uint32_t zA = DepthFixed(s.iz.At(x0, y)), zB = DepthFixed(s.iz.At(x1, y));
  // Mostly no depth step at all: the division is left out then.
  const int64_t rise = static_cast<int64_t>(zB) - static_cast<int64_t>(zA);
  const int64_t dz = rise == 0 ? 0 : rise / len;
  const int64_t c[3] = {StepFixed(s.cr.At(x0, y), 256.0 * 65536.0),
                        StepFixed(s.cg.At(x0, y), 256.0 * 65536.0),
                        StepFixed(s.cb.At(x0, y), 256.0 * 65536.0)};
  const nxRasterPalette* rasterPalette = sizeof(T) == 1 ? &palette : nullptr;
  if (s.zTest)
    GouraudRun<T, true>(dst + x0, depth + x0, len, zA, static_cast<uint32_t>(dz),
                        static_cast<uint32_t>(u0), static_cast<uint32_t>(su),
                        static_cast<uint32_t>(v0), static_cast<uint32_t>(sv), c, s.dc, s.rgb,
                        s.uMask, s.vMask, s.shift, rasterPalette);
  else
    GouraudRun<T, false>(dst + x0, depth + x0, len, zA, static_cast<uint32_t>(dz),
                         static_cast<uint32_t>(u0), static_cast<uint32_t>(su),
                         static_cast<uint32_t>(v0), static_cast<uint32_t>(sv), c, s.dc, s.rgb,
                         s.uMask, s.vMask, s.shift, rasterPalette);
  return true;
}

template <class T, bool ZTest>
void nxSoftRasterizer::FillGouraud(const float* xs, const float* ys, const Span& s) {
  T* const pixels = reinterpret_cast<T*>(target.pixels);
  uint32_t* const depths = target.depth;
  const int width = target.width;
  const uint32_t* const rgb = s.rgb;
  const uint32_t uMask = s.uMask, vMask = s.vMask;
  const int shift = s.shift;
  const nxRasterPalette* const lookup = sizeof(T) == 1 ? &palette : nullptr;
  const uint8_t* const inverse = sizeof(T) == 1 ? palette.Inverse() : nullptr;
  const Plane iz = s.iz, uz = s.uz, vz = s.vz, cr = s.cr, cg = s.cg, cb = s.cb;
  const int64_t dc[3] = {s.dc[0], s.dc[1], s.dc[2]};
  // The colour sums' lanes and their steps over four pixels, the same in every row.
  const Uint4 rLanes = Lanes(0, static_cast<uint32_t>(dc[0]));
  const Uint4 gLanes = Lanes(0, static_cast<uint32_t>(dc[1]));
  const Uint4 bLanes = Lanes(0, static_cast<uint32_t>(dc[2]));
  const Uint4 r4 = Splat(static_cast<uint32_t>(dc[0]) * 4),
              g4 = Splat(static_cast<uint32_t>(dc[1]) * 4),
              b4 = Splat(static_cast<uint32_t>(dc[2]) * 4);
  const Uint4 uMasks = Splat(uMask), vRowMasks = Splat(vMask << shift);
  // What depends on a row's depth alone, kept from the last row: mostly the triangle's one
  // depth. Of a triangle whose depth does not change along its rows (level, ax 0), the row's
  // depth at its ends is its depth at column 0.
  const bool level = iz.ax == 0;
  const Double2 uv0 = {uz.a0, vz.a0}, uvX = {uz.ax, vz.ax}, uvY = {uz.ay, vz.ay};
  const Double2 rg0 = {cr.a0, cg.a0}, rgX = {cr.ax, cg.ax}, rgY = {cr.ay, cg.ay};
#if NX_RASTER_WIDE
  // Plain rows gathered a few at a time, drawn together with what they share loaded once: rows
  // of one triangle never overlap, so they may be drawn in any order.
  const bool wide = HasWide();
  WideSteps wideSteps;
  wideSteps.Set(dc);
  const PlainRows shared = {&wideSteps, rgb, uMask, vMask << shift, 16 - shift, inverse};
  PlainRow batch[32];
  const int batchSize = 32;
  int batched = 0;
  const auto flush = [&] {
    if (batched > 0) PlainRowsWide<T, ZTest>(shared, batch, batched);
    batched = 0;
  };
  // Whether a run's factor sums lie within 0..1 << 24 at both ends, and so all along it.
  const auto plainRun = [&](const int64_t* c, const int len) __attribute__((always_inline)) {
    const int64_t span = len - 1;
    const uint64_t most = uint64_t(1) << 24;
    return (static_cast<uint64_t>(c[0]) <= most) &
           (static_cast<uint64_t>(c[0] + dc[0] * span) <= most) &
           (static_cast<uint64_t>(c[1]) <= most) &
           (static_cast<uint64_t>(c[1] + dc[1] * span) <= most) &
           (static_cast<uint64_t>(c[2]) <= most) &
           (static_cast<uint64_t>(c[2] + dc[2] * span) <= most);
  };
  // A run's colour factor sums at its first pixel (StepFixed of the planes there), red and green
  // side by side in the lanes of a vector.
  const auto factorsAt = [&](const int x, const double y) __attribute__((always_inline)) {
    const double column = x;
    Double2 factors = ((rg0 + rgX * Double2{column, column}) + rgY * y) *
                      Double2{256.0 * 65536.0, 256.0 * 65536.0};
    const Double2 lowest = {-2.0e9, -2.0e9}, highest = {2.0e9, 2.0e9};
    Double2 bounded = factors > lowest ? factors : lowest;
    bounded = bounded < highest ? bounded : highest;
    factors = factors == factors ? bounded : Double2{0.0, 0.0};
    return factors;
  };
  // One run of a row: batched when its factors are plain.
  const auto emit = [&](const int row, const int x, const int len, const uint32_t z,
                        const uint32_t dz, const uint32_t u, const uint32_t du, const uint32_t v,
                        const uint32_t dv, const int64_t* c) __attribute__((always_inline)) {
    const size_t first = static_cast<size_t>(row) * width + x;
    T* const dst = pixels + first;
    uint32_t* const depth = depths + first;
    if (plainRun(c, len)) {
      batch[batched++] = PlainRow{dst,
                                  depth,
                                  len,
                                  width - x,
                                  z,
                                  dz,
                                  u,
                                  du,
                                  v,
                                  dv,
                                  static_cast<uint32_t>(c[0]),
                                  static_cast<uint32_t>(c[1]),
                                  static_cast<uint32_t>(c[2])};
      if (batched == batchSize) flush();
    } else {
      GouraudRun<T, ZTest>(dst, depth, len, z, dz, u, du, v, dv, c, dc, rgb, uMask, vMask, shift,
                           lookup);
    }
  };
  const auto run = [&](const int row, const int x, const int len, const uint32_t z,
                       const uint32_t dz, const uint32_t u, const uint32_t du, const uint32_t v,
                       const uint32_t dv) __attribute__((always_inline)) {
    const double y = row;
    const Double2 factors = factorsAt(x, y);
    const int64_t c[3] = {static_cast<int32_t>(factors[0]), static_cast<int32_t>(factors[1]),
                          StepFixed(cb.At(x, y), 256.0 * 65536.0)};
    emit(row, x, len, z, dz, u, du, v, dv, c);
  };
  // A row whose depth changes along it: DrawSpan's runs of s.steps pixels with exact
  // perspective at their ends, value for value, the plain ones batched with the other rows.
  const int steps = s.steps;
  const RunDivider full(steps);
  const auto runsOfRow = [&](const int row, const int x0, const int x1)
      __attribute__((always_inline)) {
    const double y = row;
    double izA = iz.At(x0, y);
    uint32_t zA = DepthFixed(izA);
    double invA = 1.0 / std::max(izA, 1e-12);
    double uA = uz.At(x0, y) * invA, vA = vz.At(x0, y) * invA;
    uint32_t u = WrapFixed(uA), v = WrapFixed(vA), du = 0, dv = 0;
    for (int x = x0; x < x1;) {
      const int runLength = std::min(steps, x1 - x);
      const RunDivider divide = runLength == steps ? full : RunDivider(runLength);
      const int xb = x + runLength;
      // A row's last run of one pixel uses no step and hands nothing on.
      const bool lone = runLength == 1 && xb == x1;
      const double izB = lone ? izA : iz.At(xb, y);
      const uint32_t zB = lone ? zA : DepthFixed(izB);
      const uint32_t dz = static_cast<uint32_t>(
          divide.Quotient(static_cast<int64_t>(zB) - static_cast<int64_t>(zA)));
      double uB = 0, vB = 0;
      uint32_t uNext = 0, vNext = 0;
      if (!lone) {
        const double invB = izB == izA ? invA : 1.0 / std::max(izB, 1e-12);
        invA = invB;
        uB = uz.At(xb, y) * invB;
        vB = vz.At(xb, y) * invB;
        uNext = WrapFixed(uB);
        vNext = WrapFixed(vB);
        du = static_cast<uint32_t>(StepFixed(divide.Quotient(uB - uA), 65536.0));
        dv = static_cast<uint32_t>(StepFixed(divide.Quotient(vB - vA), 65536.0));
      }
      run(row, x, runLength, zA, dz, u, du, v, dv);
      x = xb;
      izA = izB;
      zA = zB;
      uA = uB;
      vA = vB;
      u = uNext;
      v = vNext;
    }
  };
  // Rows of one run (nearly every row of a small triangle) are worked out four at a time.
  const TrianglePlanes planes = {iz, uz, vz, cr, cg, cb};
  FourRows four;
  int queued = 0;
  const auto drawQueued = [&] {
    if (queued == 0) return;
    for (int k = queued; k < 4; ++k) {
      four.row[k] = four.row[0];
      four.x0[k] = four.x0[0];
      four.x1[k] = four.x1[0];
    }
    FourRuns runs;
    const int sound = FourSingleRuns(planes, four, &runs);
    for (int k = 0; k < queued; ++k) {
      const int row = four.row[k], x0 = four.x0[k], len = four.x1[k] - x0;
      if ((sound >> k) & 1) {
        const int64_t c[3] = {static_cast<int32_t>(runs.c[0][k]),
                              static_cast<int32_t>(runs.c[1][k]),
                              static_cast<int32_t>(runs.c[2][k])};
        // A lone pixel has no depth step.
        emit(row, x0, len, runs.z[k], len == 1 ? 0 : runs.dz[k], runs.u[k], runs.du[k], runs.v[k],
             runs.dv[k], c);
      } else {
        runsOfRow(row, x0, four.x1[k]);
      }
    }
    queued = 0;
  };
  const auto perspectiveRow = [&](const int row, const int x0, const int x1)
      __attribute__((always_inline)) {
    if (x1 - x0 > steps || steps > 16) {
      runsOfRow(row, x0, x1);
      return;
    }
    four.row[queued] = row;
    four.x0[queued] = x0;
    four.x1[queued] = x1;
    if (++queued == 4) drawQueued();
  };
#endif
  double rowDepth = std::numeric_limits<double>::quiet_NaN(), inv = 0;
  int32_t su = 0, sv = 0;
  uint32_t levelZ = 0;
  Uint4 uLanes = {}, vLanes = {}, u4 = {}, v4 = {};
  ScanTriangle(
      xs, ys, [&](const int row, const int x0, const int x1) __attribute__((always_inline)) {
        if (target.depthRows) target.depthRows->Prepare(row, 0, width, false);
        const double y = row;
        const double iz0 = iz.At(0, y);
        if (!(iz0 == rowDepth)) {
          if (!s.EvenDepth(iz0, width)) {
#if NX_RASTER_WIDE
            if (wide) {
              perspectiveRow(row, x0, x1);
              return;
            }
#endif
            DrawSpan<T>(s, row, x0, x1);
            return;
          }
          inv = Reciprocal(iz0);
          su = StepFixed(uz.ax * inv, 65536.0);
          sv = StepFixed(vz.ax * inv, 65536.0);
          uLanes = Lanes(0, static_cast<uint32_t>(su));
          vLanes = Lanes(0, static_cast<uint32_t>(sv));
          u4 = Splat(static_cast<uint32_t>(su) * 4);
          v4 = Splat(static_cast<uint32_t>(sv) * 4);
          levelZ = DepthFixed(iz0);
          rowDepth = iz0;
        }
        // Texel coordinates at column 0 and colour factors at x0 two to a vector: each lane the
        // same operations as Plane::At and AnchorFixed or StepFixed on one of them.
        Double2 anchor = ((uv0 + uvX * Double2{0.0, 0.0}) + uvY * y) * Double2{inv, inv};
        {
          const Double2 lowest = {-1e12, -1e12}, highest = {1e12, 1e12};
          Double2 bounded = anchor < lowest ? lowest : anchor;
          bounded = highest < bounded ? highest : bounded;
          anchor = (anchor == anchor ? bounded : Double2{0.0, 0.0}) * Double2{65536.0, 65536.0};
        }
        const int64_t u0 = static_cast<int64_t>(anchor[0]) + int64_t(x0) * su;
        const int64_t v0 = static_cast<int64_t>(anchor[1]) + int64_t(x0) * sv;
        const double column = x0;
        Double2 factors = ((rg0 + rgX * Double2{column, column}) + rgY * y) *
                          Double2{256.0 * 65536.0, 256.0 * 65536.0};
        {
          const Double2 lowest = {-2.0e9, -2.0e9}, highest = {2.0e9, 2.0e9};
          Double2 bounded = factors > lowest ? factors : lowest;
          bounded = bounded < highest ? bounded : highest;
          factors = factors == factors ? bounded : Double2{0.0, 0.0};
        }
        const int len = x1 - x0;
        uint32_t zA = levelZ, dz = 0;
        if (!level) {
          zA = DepthFixed(iz.At(x0, y));
          const int64_t rise =
              static_cast<int64_t>(DepthFixed(iz.At(x1, y))) - static_cast<int64_t>(zA);
          dz = static_cast<uint32_t>(rise == 0 ? 0 : rise / len);
        }
        const int64_t c[3] = {static_cast<int32_t>(factors[0]), static_cast<int32_t>(factors[1]),
                              StepFixed(cb.At(x0, y), 256.0 * 65536.0)};
        const size_t first = static_cast<size_t>(row) * width + x0;
        T* const dst = pixels + first;
        uint32_t* const depth = depths + first;
        const int64_t span = len - 1;
        const uint64_t most = uint64_t(1) << 24;
        const bool plain = (static_cast<uint64_t>(c[0]) <= most) &
                           (static_cast<uint64_t>(c[0] + dc[0] * span) <= most) &
                           (static_cast<uint64_t>(c[1]) <= most) &
                           (static_cast<uint64_t>(c[1] + dc[1] * span) <= most) &
                           (static_cast<uint64_t>(c[2]) <= most) &
                           (static_cast<uint64_t>(c[2] + dc[2] * span) <= most);
        if (!plain) {
          GouraudRun<T, ZTest>(dst, depth, len, zA, dz, static_cast<uint32_t>(u0),
                               static_cast<uint32_t>(su), static_cast<uint32_t>(v0),
                               static_cast<uint32_t>(sv), c, dc, rgb, uMask, vMask, shift, lookup);
          return;
        }
#if NX_RASTER_WIDE
        if (wide) {
          batch[batched++] = PlainRow{dst,
                                      depth,
                                      len,
                                      width - x0,
                                      zA,
                                      dz,
                                      static_cast<uint32_t>(u0),
                                      static_cast<uint32_t>(su),
                                      static_cast<uint32_t>(v0),
                                      static_cast<uint32_t>(sv),
                                      static_cast<uint32_t>(c[0]),
                                      static_cast<uint32_t>(c[1]),
                                      static_cast<uint32_t>(c[2])};
          if (batched == batchSize) flush();
          return;
        }
#endif
        // Everything the pixels need in locals: byte stores could alias what the lambda captures.
        const Uint4 rStep = r4, gStep = g4, bStep = b4, uStep = u4, vStep = v4;
        const Uint4 uBits = uMasks, vBits = vRowMasks;
        const uint32_t* const texels = rgb;
        const uint8_t* const table = inverse;
        const int vShift = 16 - shift;
        Uint4 r = Splat(static_cast<uint32_t>(c[0])) + rLanes;
        Uint4 g = Splat(static_cast<uint32_t>(c[1])) + gLanes;
        Uint4 b = Splat(static_cast<uint32_t>(c[2])) + bLanes;
        Uint4 us = Splat(static_cast<uint32_t>(u0)) + uLanes;
        Uint4 vs = Splat(static_cast<uint32_t>(v0)) + vLanes;
        Uint4 zs = Lanes(zA, dz);
        const Uint4 z4 = Splat(dz * 4);
        const Uint4 sign = Splat(0x80000000u);
        // Four pixels from i on; the lanes of dead are left as they are.
        const auto block = [&](const int i, const Uint4 dead) __attribute__((always_inline)) {
          // The row's texel offset, ((v >> 16) & vMask) << shift, in two steps.
          const Uint4 at = ((vs >> vShift) & vBits) | ((us >> 16) & uBits);
          const Uint4 t = {texels[at[0]], texels[at[1]], texels[at[2]], texels[at[3]]};
          Uint4 behind;
          std::memcpy(&behind, depth + i, sizeof(behind));
          // Unsigned depths compared as signed ones, their top bits flipped.
          const Uint4 fail =
              (ZTest ? Bits<Uint4>(Bits<Int4>(behind ^ sign) > Bits<Int4>(zs ^ sign)) : Uint4{}) |
              dead;
          const Uint4 stored = zs ^ ((zs ^ behind) & fail);
          if constexpr (sizeof(T) == 4) {
            const Uint4 colour = PlainProducts(t, r, g, b);
            Uint4 old;
            std::memcpy(&old, dst + i, sizeof(old));
            const Uint4 out = colour ^ ((colour ^ old) & fail);
            std::memcpy(dst + i, &out, sizeof(out));
          } else {
            const uint32_t out = PaletteBytes(PlainKeys(t, r, g, b), table);
            if (NoneSet(fail)) {
              std::memcpy(dst + i, &out, sizeof(out));
            } else {
              uint32_t old;
              std::memcpy(&old, dst + i, sizeof(old));
              const uint32_t mask = ByteMask(fail);
              const uint32_t merged = out ^ ((out ^ old) & mask);
              std::memcpy(dst + i, &merged, sizeof(merged));
            }
          }
          std::memcpy(depth + i, &stored, sizeof(stored));
        };
        int i = 0;
        for (; i + 4 < len; i += 4) {
          block(i, Uint4{});
          us += uStep;
          vs += vStep;
          zs += z4;
          r += rStep;
          g += gStep;
          b += bStep;
        }
        // The last one to four pixels: a block whose lanes beyond the run keep what they had,
        // unless the row's memory ends before the block does.
        const int rest = len - i;
        if (x0 + i + 4 <= width) {
          block(i, Bits<Uint4>(Int4{0, 1, 2, 3} >= Int4{rest, rest, rest, rest}));
        } else {
          const Uint4 at = ((vs >> vShift) & vBits) | ((us >> 16) & uBits);
          const Uint4 t = {texels[at[0]], texels[at[1]], texels[at[2]], texels[at[3]]};
          const Uint4 colour = PlainProducts(t, r, g, b);
          for (int k = 0; k < rest; ++k) {
            if (!ZTest || zs[k] >= depth[i + k]) {
              if constexpr (sizeof(T) == 4) dst[i + k] = colour[k];
              else dst[i + k] = table[nxRasterPalette::Key(colour[k])];
              depth[i + k] = zs[k];
            }
          }
        }
      });
#if NX_RASTER_WIDE
  drawQueued();
  flush();
#endif
}

double nxSoftRasterizer::Reciprocal(const double iz) {
  // Rows of one depth (an FX polygon facing the viewer) share it.
  if (iz != reciprocalOf) {
    reciprocalOf = iz;
    reciprocal = 1.0 / std::max(iz, 1e-12);
  }
  return reciprocal;
}

#if NX_RASTER_WIDE
// What the runs of a textured span take from it.
struct WideSpan {
  const Plane* iz;
  const Plane* uz;
  const Plane* vz;
  bool clampUV;
  double maxU, maxV;
  int steps;  // pixels in a run: 8, 16 or 32
  const void* texels;
  uint32_t uMask, vMask;
  int shift;
};

// Up to kRunsAtOnce runs of a span: each run's fixed-point values at its first pixel and steps.
const int kRunsAtOnce = 32;
struct RunTable {
  alignas(32) uint32_t z[kRunsAtOnce + 8], dz[kRunsAtOnce + 8];
  alignas(32) uint32_t u[kRunsAtOnce + 8], du[kRunsAtOnce + 8];
  alignas(32) uint32_t v[kRunsAtOnce + 8], dv[kRunsAtOnce + 8];
};

typedef double Double4 __attribute__((vector_size(32)));
typedef int64_t Long4 __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline Double4 Splat4(const double x) {
  return Double4{x, x, x, x};
}

// Whole numbers in [-2^31, 2^31) to 32 bits.
__attribute__((target("avx2"), always_inline)) inline Int4 Whole4(const Double4 w) {
  return Int4(_mm256_cvttpd_epi32(__m256d(w)));
}

// StepFixed of four values already scaled.
__attribute__((target("avx2"), always_inline)) inline Int4 StepFixed4(const Double4 scaled) {
  Double4 bounded = scaled > Splat4(-2.0e9) ? scaled : Splat4(-2.0e9);
  bounded = bounded < Splat4(2.0e9) ? bounded : Splat4(2.0e9);
  return Whole4(scaled == scaled ? bounded : Splat4(0));
}

// The lanes of from shifted down by one, the first of to coming in at the top.
__attribute__((target("avx2"), always_inline)) inline Double4 Following(const Double4 from,
                                                                        const Double4 to) {
  return Double4(_mm256_permute4x64_pd(_mm256_blend_pd(__m256d(from), __m256d(to), 1), 0x39));
}

// The runs from x on (at most kRunsAtOnce of them, up to x1) in t, and how many they are: the
// values DrawSpan works out at each run's ends, by the same operations lane by lane, four ends
// at a time. A last run of one pixel uses none of its steps, whatever they are.
__attribute__((target("avx2"), always_inline)) inline int FillRuns(const WideSpan& c,
                                                                   const double y, const int x,
                                                                   const int x1, RunTable* t) {
  const int steps = c.steps;
  const int runs = std::min(kRunsAtOnce, (x1 - x + steps - 1) / steps);
  const Double4 zero = Splat4(0);
  const Double4 steps4 = Splat4(double(steps)), end = Splat4(double(x1));
  const Double4 izY = Splat4(c.iz->ay * y), uY = Splat4(c.uz->ay * y), vY = Splat4(c.vz->ay * y);
  // Coordinates clamped within a surface this small (or not a number) convert to 32 bits as they
  // are, and so do their steps, which stay within StepFixed's bounds.
  const bool small = c.clampUV && c.maxU < 30000.0 && c.maxV < 30000.0;
  // Coordinates elsewhere, kept for working out again one at a time those too far out for the
  // conversion in vectors.
  alignas(32) double us[kRunsAtOnce + 8], vs[kRunsAtOnce + 8];
  bool far = false;
  // The depth (DepthFixed as a whole number, exact in a double) and coordinates at ends j to
  // j + 3, at x + j * steps and x1 at most, their fixed-point values in t.
  struct Ends {
    Double4 z, u, v;
  };
  const auto endsAt = [&](const int j) __attribute__((target("avx2"), always_inline)) {
    const Double4 from = Splat4(double(x + j * steps)) + Double4{0, 1, 2, 3} * steps4;
    const Double4 at = Double4(_mm256_min_pd(__m256d(from), __m256d(end)));
    // Plane::At, 1 / depth and the coordinates' clamps, as DrawSpan has them (std::max and
    // std::clamp keep a value that is not a number, as these do).
    const Double4 iz = Splat4(c.iz->a0) + Splat4(c.iz->ax) * at + izY;
    const Double4 inv = Splat4(1.0) / Double4(_mm256_max_pd(__m256d(Splat4(1e-12)), __m256d(iz)));
    Ends e;
    e.u = (Splat4(c.uz->a0) + Splat4(c.uz->ax) * at + uY) * inv;
    e.v = (Splat4(c.vz->a0) + Splat4(c.vz->ax) * at + vY) * inv;
    if (c.clampUV) {
      e.u = Double4(
          _mm256_max_pd(__m256d(zero), _mm256_min_pd(__m256d(Splat4(c.maxU)), __m256d(e.u))));
      e.v = Double4(
          _mm256_max_pd(__m256d(zero), _mm256_min_pd(__m256d(Splat4(c.maxV)), __m256d(e.v))));
    }
    const __m256d down = _mm256_round_pd(__m256d(iz * Splat4(double(kRasterDepthScale))),
                                         _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    e.z = Double4(_mm256_min_pd(_mm256_max_pd(down, __m256d(zero)), __m256d(Splat4(4294967295.0))));
    const Int4 depth =
        Whole4(e.z - Splat4(2147483648.0)) ^ Int4 { INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN };
    std::memcpy(t->z + j, &depth, sizeof(depth));
    if (small) {
      const Int4 u = Whole4((e.u == e.u ? e.u : zero) * Splat4(65536.0));
      const Int4 v = Whole4((e.v == e.v ? e.v : zero) * Splat4(65536.0));
      std::memcpy(t->u + j, &u, sizeof(u));
      std::memcpy(t->v + j, &v, sizeof(v));
      return e;
    }
    std::memcpy(us + j, &e.u, sizeof(e.u));
    std::memcpy(vs + j, &e.v, sizeof(e.v));
    // WrapFixed through the double whose low bits are the truncated value's, for values within
    // 2^51.
    const auto wrap = [&](Double4 w, uint32_t * out)
        __attribute__((target("avx2"), always_inline)) {
      w = w == w ? w : zero;
      w = w < Splat4(-1e12) ? Splat4(-1e12) : (Splat4(1e12) < w ? Splat4(1e12) : w);
      const Double4 whole = Double4(
          _mm256_round_pd(__m256d(w * Splat4(65536.0)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
      const Long4 magnitude = Long4(whole) & Long4{INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
      far |= _mm256_movemask_pd(__m256d(Double4(magnitude) >= Splat4(2251799813685248.0))) != 0;
      const Long4 bits = Long4(whole + Splat4(6755399441055744.0));
      for (int k = 0; k < 4; ++k) out[k] = static_cast<uint32_t>(bits[k]);
    };
    wrap(e.u, t->u + j);
    wrap(e.v, t->v + j);
    return e;
  };
  // Each run's steps from its ends, the next four ends' first lane rotated in: RunDivider's
  // quotients, a product by 1 / length where that is exact and otherwise the quotient, either
  // the exact ratio rounded once, so a quotient throughout where a length is not a power of two.
  // The depth step is the integers' quotient, truncated. Only the last run may be shorter.
  const int last = std::min(steps, x1 - x - (runs - 1) * steps);
  const bool divides = (last & (last - 1)) != 0;
  const Double4 full = Splat4(1.0 / steps);
  Ends a = endsAt(0);
  for (int k = 0; k < runs; k += 4) {
    const Ends b = k + 4 <= runs ? endsAt(k + 4) : a;
    Double4 length = steps4, perPixel = full;
    if (k + 4 > runs - 1 && last != steps) {
      const Long4 shorter = Double4{0, 1, 2, 3} == Splat4(double(runs - 1 - k));
      length = shorter ? Splat4(double(last)) : steps4;
      perPixel = shorter ? Splat4(1.0 / last) : full;
    }
    const bool quotient = divides && k + 4 >= runs;
    const auto step = [&](const Double4 from, const Double4 to)
        __attribute__((target("avx2"), always_inline)) {
      const Double4 rise = Following(from, to) - from;
      return quotient ? rise / length : rise * perPixel;
    };
    const Int4 dz = Whole4(
        Double4(_mm256_round_pd(__m256d(step(a.z, b.z)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    std::memcpy(t->dz + k, &dz, sizeof(dz));
    for (int uv = 0; uv < 2; ++uv) {
      // StepFixed; coordinates within a small surface step by less than its bounds.
      const Double4 scaled = (uv ? step(a.v, b.v) : step(a.u, b.u)) * Splat4(65536.0);
      const Int4 fixedStep = small ? Whole4(scaled == scaled ? scaled : zero) : StepFixed4(scaled);
      std::memcpy((uv ? t->dv : t->du) + k, &fixedStep, sizeof(fixedStep));
    }
    a = b;
  }
  if (far) {
    for (int j = 0; j <= runs; ++j) {
      t->u[j] = WrapFixed(us[j]);
      t->v[j] = WrapFixed(vs[j]);
    }
  }
  return runs;
}

// The first count pixels (fewer than eight) of a block as CopyBlock8 draws them.
template <class T, bool ZTest>
__attribute__((target("avx2"), always_inline)) inline void CopyBlockPart(
    T* const dst, uint32_t* const depth, const int count, const U8 us, const U8 vs, const U8 zs,
    const int* const texels, const U8 uMasks, const U8 vMasks, const int shift) {
  const __m256i inside = __m256i(I8{0, 1, 2, 3, 4, 5, 6, 7} < I8(Splat8(uint32_t(count))));
  const U8 at = (((vs >> 16) & vMasks) << shift) | ((us >> 16) & uMasks);
  const U8 texel = U8(
      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), texels, __m256i(at), inside, sizeof(T)));
  U8 pass = ~U8{}, stored = zs;
  if constexpr (ZTest) {
    const U8 behind = U8(_mm256_maskload_epi32(reinterpret_cast<const int*>(depth), inside));
    pass = U8(zs >= behind);
    stored = (zs & pass) | (behind & ~pass);
  }
  _mm256_maskstore_epi32(reinterpret_cast<int*>(depth), inside, __m256i(stored));
  if constexpr (sizeof(T) == 1) {
    const uint64_t out = FirstBytes(texel), passed = FirstBytes(pass);
    for (int i = 0; i < count; ++i)
      if (!ZTest || ((passed >> (8 * i)) & 1)) dst[i] = static_cast<T>(out >> (8 * i));
  } else {
    U8 colour = texel;
    if constexpr (ZTest) {
      const U8 old = U8(_mm256_maskload_epi32(reinterpret_cast<const int*>(dst), inside));
      colour = (texel & pass) | (old & ~pass);
    }
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), inside, __m256i(colour));
  }
}

// A span of copied texels without see-through texels (Span::fast): its runs eight pixels at a
// time, every pixel as DrawSpan's runs draw it.
template <class T, bool ZTest>
__attribute__((target("avx2"), noinline)) void CopySpanWide(const WideSpan& c, const double y,
                                                            int x, const int x1, T* const dst,
                                                            uint32_t* const depth) {
  const U8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  const U8 uMasks = Splat8(c.uMask), vMasks = Splat8(c.vMask);
  const int* const texels = reinterpret_cast<const int*>(c.texels);
  RunTable t;
  while (x < x1) {
    const int runs = FillRuns(c, y, x, x1, &t);
    for (int k = 0; k < runs; ++k) {
      const int length = std::min(c.steps, x1 - x);
      U8 us = Splat8(t.u[k]) + lane * Splat8(t.du[k]), vs = Splat8(t.v[k]) + lane * Splat8(t.dv[k]),
         zs = Splat8(t.z[k]) + lane * Splat8(t.dz[k]);
      const U8 du8 = Splat8(t.du[k] * 8), dv8 = Splat8(t.dv[k] * 8), dz8 = Splat8(t.dz[k] * 8);
      int i = 0;
      for (; i + 8 <= length; i += 8) {
        CopyBlock8<T, ZTest>(dst + x + i, depth + x + i, us, vs, zs, texels, uMasks, vMasks,
                             c.shift);
        us += du8;
        vs += dv8;
        zs += dz8;
      }
      if (i < length)
        CopyBlockPart<T, ZTest>(dst + x + i, depth + x + i, length - i, us, vs, zs, texels, uMasks,
                                vMasks, c.shift);
      x += length;
    }
  }
}

// What a fogged span's runs take from it besides the texels: its fog planes (colour and weight)
// and their steps along the row, and where its texels' colours come from.
struct FogSpan {
  const Plane* planes[4];
  const int64_t* df;
  const uint32_t* rgb;  // null: through the palette
  const nxRasterPalette* palette;
};

// A span of fogged texels with nothing else per pixel (FogBlocks' case, not anchored): its runs'
// ends as FillRuns gives them, each run's fog sums at its first pixel (StepFixed of the planes
// there, the four planes in the lanes of a vector), and its pixels as ShadeRun draws them, eight
// at a time where the run's sums fit 32 bits.
template <class T, bool ZTest>
__attribute__((target("avx2"), noinline)) void FogSpanWide(const WideSpan& c, const FogSpan& fog,
                                                           const double y, int x, const int x1,
                                                           T* const dst, uint32_t* const depth) {
  const T* const source = static_cast<const T*>(c.texels);
  const uint32_t* const rgb = fog.rgb;
  const nxRasterPalette& palette = *fog.palette;
  const int64_t* const df = fog.df;
  const Plane* const* const p = fog.planes;
  const Double4 a0 = {p[0]->a0, p[1]->a0, p[2]->a0, p[3]->a0};
  const Double4 ax = {p[0]->ax, p[1]->ax, p[2]->ax, p[3]->ax};
  const Double4 down = Double4{p[0]->ay, p[1]->ay, p[2]->ay, p[3]->ay} * Splat4(y);
  const Double4 scale = {255.0 * 65536.0, 255.0 * 65536.0, 255.0 * 65536.0, 256.0 * 65536.0};
  RunTable t;
  while (x < x1) {
    const int runs = FillRuns(c, y, x, x1, &t);
    for (int k = 0; k < runs; ++k) {
      const int length = std::min(c.steps, x1 - x);
      const Int4 sums = StepFixed4(((a0 + ax * Splat4(double(x))) + down) * scale);
      int64_t f[4] = {sums[0], sums[1], sums[2], sums[3]};
      T* const d = dst + x;
      uint32_t* const zd = depth + x;
      uint32_t z = t.z[k], u = t.u[k], v = t.v[k];
      const uint32_t dz = t.dz[k], ud = t.du[k], vd = t.dv[k];
      int i = 0;
      if (FogSumsFit(f, df, length)) {
        i = FogBlocks<T, ZTest>(d, zd, length, z, dz, u, ud, v, vd, f, df, rgb, source, c.uMask,
                                c.vMask, c.shift, &palette);
        const uint32_t done = static_cast<uint32_t>(i);
        z += done * dz;
        u += done * ud;
        v += done * vd;
        for (int ch = 0; ch < 4; ++ch) f[ch] += i * df[ch];
      }
      // The rest one at a time, as ShadeRun draws them.
      for (; i < length; ++i) {
        if (!ZTest || z >= zd[i]) {
          const uint32_t at = (((v >> 16) & c.vMask) << c.shift) | ((u >> 16) & c.uMask);
          const uint32_t colour =
              ThroughFog(rgb ? rgb[at] : palette.Rgb(static_cast<uint8_t>(source[at])), f);
          d[i] = sizeof(T) == 1 ? static_cast<T>(palette.Index(colour)) : static_cast<T>(colour);
          zd[i] = z;
        }
        z += dz;
        u += ud;
        v += vd;
        for (int ch = 0; ch < 4; ++ch) f[ch] += df[ch];
      }
      x += length;
    }
  }
}
#endif

template <class T>
void nxSoftRasterizer::DrawSpan(const Span& s, const int row, const int x0, const int x1) {
  T* const dst = reinterpret_cast<T*>(target.pixels) + static_cast<size_t>(row) * target.width;
  uint32_t* const depth = target.depth + static_cast<size_t>(row) * target.width;
  // The next row's pixels, most likely drawn next, are fetched while this one is drawn: short
  // spans a row apart are too scattered for the processor to foresee.
  if (row + 1 < target.height && x1 - x0 <= kFetchAhead) {
    for (int x = x0; x < x1 + 16; x += 16) {
      __builtin_prefetch(dst + target.width + std::min(x, x1 - 1), 1);
      __builtin_prefetch(depth + target.width + std::min(x, x1 - 1), 1);
    }
  }
  const double y = row;
  if (s.gouraudRun && EvenDepthSpan<T>(s, y, x0, x1, dst, depth)) return;
  const bool textured = s.textured, clampUV = s.clampUV;
  const double maxU = s.maxU, maxV = s.maxV;
  uint32_t u = 0, v = 0;
  const Plane* const colourPlanes[3] = {&s.cr, &s.cg, &s.cb};
  const Plane* const fogPlanes[4] = {&s.fogR, &s.fogG, &s.fogB, &s.fogI};
  // Along a row of even depth (a face-on or level surface, an FX polygon of one depth) texels
  // follow the pixels linearly: the span is one run whose texel coordinates at column x are
  // those of column 0 plus x steps, so that a pixel comes out the same however the polygon was
  // cut. A lit surface's coordinates that would step outside it take the ordinary runs.
  bool anchored = false;
  uint32_t du = 0, dv = 0;
  if (textured) {
    const double iz0 = s.iz.At(0, y);
    if (s.EvenDepth(iz0, target.width)) {
      int64_t u0, v0;
      int32_t su, sv;
      s.Anchor(y, Reciprocal(iz0), x0, &u0, &v0, &su, &sv);
      // On a lit surface, whose first and last texels lie on the polygon's outline, rounding
      // may take the ends a little outside: they are moved in by that little.
      const auto fit = [span = int64_t(x1 - 1 - x0)](int64_t* start, const int32_t step,
                                                     const double most) {
        const int64_t top = static_cast<int64_t>(most * 65536.0);
        const int64_t lo = std::min(*start, *start + span * step);
        const int64_t hi = std::max(*start, *start + span * step);
        if (lo < 0 && lo >= -kEdgeTexels && hi - lo <= top) *start -= lo;
        if (hi > top && hi <= top + kEdgeTexels && lo - (hi - top) >= 0) *start -= hi - top;
        return std::min(*start, *start + span * step) >= 0 &&
               std::max(*start, *start + span * step) <= top;
      };
      anchored = !clampUV || (fit(&u0, su, maxU) && fit(&v0, sv, maxV));
      if (anchored) {
        u = static_cast<uint32_t>(u0);
        v = static_cast<uint32_t>(v0);
        du = static_cast<uint32_t>(su);
        dv = static_cast<uint32_t>(sv);
      }
    }
  }
#if NX_RASTER_WIDE
  // Copied texels eight pixels at a time, their runs' ends four at a time.
  if (s.fast && textured && !anchored && !s.hidden &&
      (s.steps == 8 || s.steps == 16 || s.steps == 32) && HasWide()) {
    const WideSpan c = {&s.iz,   &s.uz,         &s.vz,   clampUV, maxU,   maxV,
                        s.steps, s.frameTexels, s.uMask, s.vMask, s.shift};
    if (s.zTest) CopySpanWide<T, true>(c, y, x0, x1, dst, depth);
    else CopySpanWide<T, false>(c, y, x0, x1, dst, depth);
    return;
  }
  // Fogged texels with nothing else per pixel, the same way.
  if (s.fog && textured && !anchored && !s.gouraud && !s.hidden && !s.filter && !s.alpha &&
      s.fr == 256 && s.fg == 256 && s.fb == 256 && (s.rgb || sizeof(T) == 1) &&
      (s.steps == 8 || s.steps == 16 || s.steps == 32) && HasWide()) {
    const WideSpan c = {&s.iz,   &s.uz,         &s.vz,   clampUV, maxU,   maxV,
                        s.steps, s.frameTexels, s.uMask, s.vMask, s.shift};
    const FogSpan fog = {{&s.fogR, &s.fogG, &s.fogB, &s.fogI}, s.df, s.rgb, &palette};
    if (s.zTest) FogSpanWide<T, true>(c, fog, y, x0, x1, dst, depth);
    else FogSpanWide<T, false>(c, fog, y, x0, x1, dst, depth);
    return;
  }
#endif
  // Each run's start comes from the end of the one before: the same values, worked out once.
  double izA = s.iz.At(x0, y), uA = 0, vA = 0;
  uint32_t zA = DepthFixed(izA);
  // 1 / depth at the run's start; the end of a run of even depth often has the same depth
  // to the bit, and then the same reciprocal.
  double invA = 0;
  if (textured && !anchored) {
    const double inv = invA = 1.0 / std::max(izA, 1e-12);
    uA = s.uz.At(x0, y) * inv;
    vA = s.vz.At(x0, y) * inv;
    if (clampUV) {
      uA = std::clamp(uA, 0.0, maxU);
      vA = std::clamp(vA, 0.0, maxV);
    }
    u = WrapFixed(uA);
    v = WrapFixed(vA);
  }
  const RunDivider full(s.steps);
  for (int x = x0; x < x1;) {
    const int len = anchored ? x1 - x : std::min(s.steps, x1 - x);
    const RunDivider divide = len == s.steps ? full : RunDivider(len);
    const int xb = x + len;
    // A span's last run of one pixel (the rows of the smallest triangles) uses no step and
    // hands nothing on: its far end is not worked out.
    const bool lone = len == 1 && xb == x1;
    const double izB = lone ? izA : s.iz.At(xb, y);
    const uint32_t zB = lone ? zA : DepthFixed(izB);
    // Steps wrap modulo 2^32 like the sums they are added to.
    const uint32_t dz =
        static_cast<uint32_t>(divide.Quotient(static_cast<int64_t>(zB) - static_cast<int64_t>(zA)));
    double uB = 0, vB = 0;
    uint32_t uNext = 0, vNext = 0;
    if (textured && !anchored && !lone) {
      const double inv = izB == izA ? invA : 1.0 / std::max(izB, 1e-12);
      invA = inv;
      uB = s.uz.At(xb, y) * inv;
      vB = s.vz.At(xb, y) * inv;
      if (clampUV) {
        uB = std::clamp(uB, 0.0, maxU);
        vB = std::clamp(vB, 0.0, maxV);
      }
      uNext = WrapFixed(uB);
      vNext = WrapFixed(vB);
      du = static_cast<uint32_t>(StepFixed(divide.Quotient(uB - uA), 65536.0));
      dv = static_cast<uint32_t>(StepFixed(divide.Quotient(vB - vA), 65536.0));
    }
    T* const d = dst + x;
    uint32_t* const zd = depth + x;
    if (s.fast) {
      const T* source = static_cast<const T*>(s.frameTexels);
      if (s.zTest) {
        if (s.hidden)
          CopyRun<T, true, true>(d, zd, len, zA, dz, u, du, v, dv, source, s.hidden, s.uMask,
                                 s.vMask, s.shift);
        else
          CopyRun<T, true, false>(d, zd, len, zA, dz, u, du, v, dv, source, nullptr, s.uMask,
                                  s.vMask, s.shift);
      } else {
        if (s.hidden)
          CopyRun<T, false, true>(d, zd, len, zA, dz, u, du, v, dv, source, s.hidden, s.uMask,
                                  s.vMask, s.shift);
        else
          CopyRun<T, false, false>(d, zd, len, zA, dz, u, du, v, dv, source, nullptr, s.uMask,
                                   s.vMask, s.shift);
      }
    } else {
      // Everything else per pixel: modulation, portal alpha, fog and filtering.
      Steps st;
      st.z = zA;
      st.dz = dz;
      st.u = u;
      st.du = du;
      st.v = v;
      st.dv = dv;
      if (s.gouraud) {
        for (int c = 0; c < 3; ++c) {
          st.c[c] = StepFixed(colourPlanes[c]->At(x, y), 256.0 * 65536.0);
          st.dc[c] = s.dc[c];
        }
      }
      if (s.fog) {
        for (int c = 0; c < 4; ++c) {
          st.f[c] = StepFixed(fogPlanes[c]->At(x, y), (c == 3 ? 256.0 : 255.0) * 65536.0);
          st.df[c] = s.df[c];
        }
      }
      const int kind = (textured ? 4 : 0) | (s.gouraud ? 2 : 0) | (s.fog ? 1 : 0);
      if (kind == 6 && s.rgb && !s.hidden && !s.alpha && !s.filter) {
        const nxRasterPalette* rasterPalette = sizeof(T) == 1 ? &palette : nullptr;
        if (s.zTest)
          GouraudRun<T, true>(d, zd, len, st.z, st.dz, st.u, st.du, st.v, st.dv, st.c, st.dc, s.rgb,
                              s.uMask, s.vMask, s.shift, rasterPalette);
        else
          GouraudRun<T, false>(d, zd, len, st.z, st.dz, st.u, st.du, st.v, st.dv, st.c, st.dc,
                               s.rgb, s.uMask, s.vMask, s.shift, rasterPalette);
      } else switch (kind) {
        case 0: ShadeRun<T, false, false, false>(s, row, x, len, d, zd, st); break;
        case 1: ShadeRun<T, false, false, true>(s, row, x, len, d, zd, st); break;
        case 2: ShadeRun<T, false, true, false>(s, row, x, len, d, zd, st); break;
        case 3: ShadeRun<T, false, true, true>(s, row, x, len, d, zd, st); break;
        case 4: ShadeRun<T, true, false, false>(s, row, x, len, d, zd, st); break;
        case 5: ShadeRun<T, true, false, true>(s, row, x, len, d, zd, st); break;
        case 6: ShadeRun<T, true, true, false>(s, row, x, len, d, zd, st); break;
        default: ShadeRun<T, true, true, true>(s, row, x, len, d, zd, st); break;
        }
    }
    x = xb;
    izA = izB;
    zA = zB;
    uA = uB;
    vA = vB;
    u = uNext;
    v = vNext;
  }
}

template <class F>
inline __attribute__((always_inline)) void nxSoftRasterizer::ScanTriangle(const float* xs,
                                                                          const float* ys,
                                                                          F&& span) const {
  // Scan's rows and columns for a triangle sharing its edges, value for value. Rows of a pixel
  // or two mispredict most branches, so the edges are taken without any.
  const double minY = std::clamp(double(std::min({ys[0], ys[1], ys[2]})), -kFar, kFar);
  const double maxY = std::clamp(double(std::max({ys[0], ys[1], ys[2]})), -kFar, kFar);
  const int lastRow = target.clipY1 - 1, lastColumn = target.clipX1 - 1;
  const int firstRow = target.clipY0, firstColumn = target.clipX0;
  int r0 = std::max(firstRow, FloorInt(minY + kEdgeSlack) + 1);
  if (firstRow <= lastRow && minY - kEdgeSlack <= firstRow && firstRow < maxY - kEdgeSlack)
    r0 = firstRow;
  const int r1 = std::min(lastRow, FloorInt(maxY + kEdgeSlack)) + 1;
  // Each row's ends from the crossings of its edges with the row (within kFar), as Scan
  // finds them.
  const auto spanOf = [&](const int row, const double left, const double right)
      __attribute__((always_inline)) {
    const int x0 = std::max(firstColumn, CeilInt(left - kEdgeSlack));
    int x1 = std::min(lastColumn, CeilInt(right - kEdgeSlack));
    // A right end within the slack of the last column ends the row at the last column (its
    // end less twice the slack lies beyond the column before): only such rows need the test.
    if (x1 == lastColumn && left + kEdgeSlack < lastColumn && lastColumn <= right + kEdgeSlack)
      x1 = lastColumn + 1;
    if (x0 < x1) span(row, x0, x1);
  };
  // Corners whose heights lie farther than the slack from every row (nearly always): a row then
  // crosses an edge only strictly between its ends, where Scan interpolates, and so crosses the
  // edge from the top corner to the bottom one and one other, the upper short edge above the
  // middle corner and the lower one below it. The same crossings, without testing each edge;
  // they lie between the corners, well within kFar.
  if (ClearOfRows(xs, ys)) {
    // The corners from the top down.
    int t = 0, m = 1, b = 2;
    if (ys[m] < ys[t]) std::swap(t, m);
    if (ys[b] < ys[m]) std::swap(m, b);
    if (ys[m] < ys[t]) std::swap(t, m);
    struct Line {
      double xa, ya, slope;
      double At(const double y) const { return xa + (y - ya) * slope; }
    };
    const auto line = [&](const int a, const int c) {
      const double xa = xs[a], ya = ys[a];
      return Line{xa, ya, (double(xs[c]) - xa) / (double(ys[c]) - ya)};
    };
    const Line along = line(t, b), upper = line(t, m), lower = line(m, b);
    const int middle = std::min(r1, std::max(r0, CeilInt(ys[m])));
    for (int row = r0; row < middle; ++row) {
      if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) continue;
      const double y = row, a = along.At(y), c = upper.At(y);
      spanOf(row, std::min(a, c), std::max(a, c));
    }
    for (int row = middle; row < r1; ++row) {
      if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) continue;
      const double y = row, a = along.At(y), c = lower.At(y);
      spanOf(row, std::min(a, c), std::max(a, c));
    }
    return;
  }
  // Scan's edges, from their upper ends; a level edge crosses no row.
  double xa[3], ya[3], xb[3], yb[3], slope[3], lo[3], hi[3];
  for (int c = 0, p = 2; c < 3; p = c++) {
    int a = p, b = c;
    if (ys[a] > ys[b]) std::swap(a, b);
    xa[c] = xs[a];
    ya[c] = ys[a];
    xb[c] = xs[b];
    yb[c] = ys[b];
    const bool level = ya[c] == yb[c];
    slope[c] = level ? 0.0 : (xb[c] - xa[c]) / (yb[c] - ya[c]);
    lo[c] = level ? 2 * kFar : ya[c] - kEdgeSlack;
    hi[c] = level ? -2 * kFar : yb[c] + kEdgeSlack;
  }
  for (int row = r0; row < r1; ++row) {
    if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) continue;
    const double y = row;
    double left = kFar, right = -kFar;
    for (int e = 0; e < 3; ++e) {
      const bool crosses = y >= lo[e] && y <= hi[e];
      const double x = y <= ya[e] ? xa[e] : y >= yb[e] ? xb[e] : xa[e] + (y - ya[e]) * slope[e];
      left = crosses && x < left ? x : left;
      right = crosses && x > right ? x : right;
    }
    if (left > right) continue;
    spanOf(row, std::clamp(left, -kFar, kFar), std::clamp(right, -kFar, kFar));
  }
}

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

// Inlined in DrawPolygonFX, which has worked out the triangle's area on the screen already.
inline __attribute__((always_inline)) nxResult nxSoftRasterizer::DrawSmallCopy(
    const nxDrawRecordFX* record, const float* xs, const float* ys) {
  // DrawPolygonFX's choice of level for the triangle (k = 1).
  const nxDrawVertexFX* v = record->vertices;
  nxRasterTexture* texture = FindInRun(record->texture);
  if (!texture) return kEFail;
  const nxRasterMip& top = texture->mip[0];
  const double texArea = std::fabs((double(v[1].u) - v[0].u) * (double(v[2].v) - v[0].v) -
                                   (double(v[2].u) - v[0].u) * (double(v[1].v) - v[0].v)) *
                         top.width * top.height;
  const double screenArea = std::fabs((double(xs[1]) - xs[0]) * (double(ys[2]) - ys[0]) -
                                      (double(xs[2]) - xs[0]) * (double(ys[1]) - ys[0]));
  const int level = LevelOfSquare(texArea / screenArea);
  const nxRasterTiled& tiled = textures.Tiled(*texture, level, Palette());
  const auto byDepth = [&](auto pixel, auto hidden) {
    using T = decltype(pixel);
    if (zTest) FillSmallCopy<T, true, hidden()>(record, xs, ys, tiled);
    else FillSmallCopy<T, false, hidden()>(record, xs, ys, tiled);
  };
  const auto byHidden = [&](auto pixel) {
    if (!tiled.hidden.empty() && transparency) byDepth(pixel, std::true_type());
    else byDepth(pixel, std::false_type());
  };
  if (target.pixelBytes == 1) byHidden(uint8_t());
  else byHidden(uint32_t());
  return kOk;
}

void nxSoftRasterizer::Fill(const float* xs, const float* ys, const int n, Span& s) {
  s.SetSteps();
  const auto spans = [&](auto pixel) {
    using T = decltype(pixel);
    T* const pixels = reinterpret_cast<T*>(target.pixels);
    const int width = target.width;
    const auto span = [&](const int row, const int x0, const int x1) {
      // Textured Gouraud rows of even depth (the whole of an FX polygon facing the viewer) go
      // straight to their run, without DrawSpan's general set-up.
      if (target.depthRows) target.depthRows->Prepare(row, x0, x1, !s.zTest && !s.hidden);
      const size_t first = static_cast<size_t>(row) * width;
      if (!s.gouraudRun || !EvenDepthSpan<T>(s, row, x0, x1, pixels + first, target.depth + first))
        DrawSpan<T>(s, row, x0, x1);
    };
    if (n == 3 && s.shareEdges && s.gouraudRun && s.shift <= 16) {
      if (s.zTest) FillGouraud<T, true>(xs, ys, s);
      else FillGouraud<T, false>(xs, ys, s);
    } else if (n == 3 && s.shareEdges) ScanTriangle(xs, ys, span);
    else Scan(xs, ys, n, s.shareEdges, span);
  };
  if (target.pixelBytes == 1) spans(uint8_t());
  else spans(uint32_t());
}

nxResult nxSoftRasterizer::FillFlat(const float* xs, const float* ys, const int n, const Plane& iz,
                                    const uint32_t colour, const Plane* fog, const uint32_t alpha) {
  Span s;
  s.iz = iz;
  s.flat = colour;
  s.zTest = zTest;
  s.alpha = alpha;
  if (fog) {
    s.SetFog(fog);
  }
  // Nothing but depth, colour and fog, all linear on the frame: one run per row.
  s.steps = kWholeRow;
  Fill(xs, ys, n, s);
  return kOk;
}

nxResult nxSoftRasterizer::DrawPolygon(const nxDrawRecord* record) {
  if (!record) return kEFail;
  const int n = record->numVertices;
  if (n < 0 || n > kDrawMaxVertices) return kEFail;
  if (n < 3) return kOk;
  const double invAspect = record->invAspect;
  if (!Finite(invAspect) || invAspect <= 0) return kEFail;
  if (!Sync()) return kEFail;
  const double h1 = target.height - 1;
  float xs[kDrawMaxVertices], ys[kDrawMaxVertices];
  for (int i = 0; i < n; ++i) {
    if (!Finite(record->vertices[i].sx) || !Finite(record->vertices[i].sy)) return kEFail;
    xs[i] = record->vertices[i].sx;
    ys[i] = static_cast<float>(h1 - record->vertices[i].sy);
  }
  if (!Admit()) return kOk;

  // Inverse depth over the frame, from the camera-space plane: a pixel at (x, row) looks
  // along (dx * invAspect, dy * invAspect, 1) with dx = x - w/2, dy = (h - 1 - row) - h/2.
  const double w2 = target.width / 2, h2 = target.height / 2;
  const nxDrawPlane& pl = record->plane;
  double izDx = 0, izDy = 0, izCentre = 0;
  if (std::fabs(pl.d) < 0.01) {
    izCentre = 1.0 / std::max(double(record->z), double(kNear));
  } else {
    izDx = -pl.a * invAspect / pl.d;
    izDy = -pl.b * invAspect / pl.d;
    izCentre = -pl.c / pl.d;
  }
  Plane iz;
  iz.ax = izDx;
  iz.ay = -izDy;
  iz.a0 = -izDx * w2 + izDy * (h1 - h2) + izCentre;
  if (!Finite(iz.a0) || !Finite(iz.ax) || !Finite(iz.ay)) return kEFail;

  Plane fog[4];
  bool fogged = false;
  int k = 1;
  if (record->useFog && BestTriangle(xs, ys, n, &k)) {
    FogPlanes(xs, ys, k, record->fog, fog);
    fogged = true;
    for (const Plane& p : fog)
      if (!Finite(p.a0) || !Finite(p.ax) || !Finite(p.ay)) fogged = false;
  }
  const uint32_t alpha = transparency && record->alpha > 0
                             ? static_cast<uint32_t>(std::min(record->alpha, 100)) * 256 / 100
                             : 0;

  nxRasterTexture* texture = textures.Find(record->texture);
  if (!texture || !texturing || !record->cameraToTextureMatrix || !record->cameraToTextureVector)
    return FillFlat(xs, ys, n, iz, texture ? texture->mean : 0x808080, fogged ? fog : nullptr,
                    alpha);

  const nxMat3& m = *record->cameraToTextureMatrix;
  const nxVec3& vec = *record->cameraToTextureVector;
  // Depth range over the vertices: the nearest picks the mipmap level, the spread the
  // spacing of exact perspective steps.
  double nearIz = 0, farIz = 1e30;
  for (int i = 0; i < n; ++i) {
    const double z = iz.At(xs[i], ys[i]);
    nearIz = std::max(nearIz, z);
    farIz = std::min(farIz, z);
  }
  int level = 0;
  if (record->mipmap || mipmap > 1) {
    const double rowU =
        std::sqrt(double(m.m11) * m.m11 + double(m.m12) * m.m12 + double(m.m13) * m.m13);
    const double rowV =
        std::sqrt(double(m.m21) * m.m21 + double(m.m22) * m.m22 + double(m.m23) * m.m23);
    const double density = invAspect / std::max(nearIz, 1e-12) *
                           std::max(rowU * texture->mip[0].width, rowV * texture->mip[0].height);
    level = Level(density);
  }

  Span s;
  s.iz = iz;
  s.zTest = zTest;
  s.alpha = alpha;
  s.filter = filtering;
  s.textured = true;
  if (fogged) {
    s.SetFog(fog);
  }
  const nxRasterPalette* rasterPalette = Palette();
  nxLitSurface* surface = nullptr;
  int surfaceLevel = level;
  while (surfaceLevel > 0 && !record->polyTexture[surfaceLevel]) --surfaceLevel;
  if (record->polyTexture[surfaceLevel])
    surface = surfaces.Get(record->polyTexture[surfaceLevel], texture, surfaceLevel,
                           target.pixelBytes, rasterPalette, lighting, frame);
  double scaleU, scaleV, offsetU = 0, offsetV = 0;
  if (surface) {
    level = surfaceLevel;
    scaleU = texture->mip[level].width;
    scaleV = texture->mip[level].height;
    offsetU = surface->minU;
    offsetV = surface->minV;
    s.clampUV = true;
    s.maxU = surface->exactWidth - 1.0 / 65536.0;
    s.maxV = surface->height - 1.0 / 65536.0;
    s.uMask = static_cast<uint32_t>(surface->width - 1);
    s.shift = surface->widthShift;
    s.SetTexels(*surface, target.pixelBytes == 1, transparency);
  } else {
    // Not lightmapped, or too large to light: the texture itself, tiled.
    const nxRasterTiled& tiled = textures.Tiled(*texture, level, rasterPalette);
    scaleU = tiled.width;
    scaleV = tiled.height;
    s.uMask = static_cast<uint32_t>(tiled.width - 1);
    s.vMask = static_cast<uint32_t>(tiled.height - 1);
    s.shift = tiled.widthShift;
    s.SetTexels(tiled, target.pixelBytes == 1, transparency);
  }
  // u / z = S * (m11 a + m12 b + m13) - (S * (M V).x + offset) / z, a and b the view ray.
  const double mvx = double(m.m11) * vec.x + double(m.m12) * vec.y + double(m.m13) * vec.z;
  const double mvy = double(m.m21) * vec.x + double(m.m22) * vec.y + double(m.m23) * vec.z;
  const double ku = scaleU * mvx + offsetU, kv = scaleV * mvy + offsetV;
  s.uz.ax = scaleU * m.m11 * invAspect - ku * iz.ax;
  s.uz.ay = -scaleU * m.m12 * invAspect - ku * iz.ay;
  s.uz.a0 = scaleU * (-m.m11 * invAspect * w2 + m.m12 * invAspect * (h1 - h2) + m.m13) - ku * iz.a0;
  s.vz.ax = scaleV * m.m21 * invAspect - kv * iz.ax;
  s.vz.ay = -scaleV * m.m22 * invAspect - kv * iz.ay;
  s.vz.a0 = scaleV * (-m.m21 * invAspect * w2 + m.m22 * invAspect * (h1 - h2) + m.m23) - kv * iz.a0;
  if (!Finite(s.uz.a0) || !Finite(s.vz.a0) || !Finite(s.uz.ax) || !Finite(s.vz.ax) ||
      !Finite(s.uz.ay) || !Finite(s.vz.ay))
    return kEFail;

  switch (steps) {
  case 1: s.steps = 32; break;
  case 2: s.steps = 16; break;
  case 3: s.steps = 8; break;
  // Steep depth changes get exact coordinates more often.
  default: s.steps = nearIz > farIz * 4 ? 8 : 16; break;
  }
  s.fast = !s.fog && !s.alpha && !s.filter;
  Fill(xs, ys, n, s);
  return kOk;
}

nxResult nxSoftRasterizer::StartPolygonFX(nxDriverTexture*, const uint32_t mode) {
  fxMode = mode;
  inRun = true;
  runTextureKey = nullptr;
  runTexture = nullptr;
  return kOk;
}

nxResult nxSoftRasterizer::FinishPolygonFX() {
  fxMode = 0;
  inRun = false;
  runTextureKey = nullptr;
  runTexture = nullptr;
  return kOk;
}

nxRasterTexture* nxSoftRasterizer::FindInRun(nxDriverTexture* texture) {
  // A run's polygons mostly share one texture, which does not change while they are drawn.
  if (!inRun) return textures.Find(texture);
  if (texture != runTextureKey || !runTexture) {
    runTexture = textures.Find(texture);
    runTextureKey = texture;
  }
  return runTexture;
}

nxResult nxSoftRasterizer::DrawPolygonFX(const nxDrawRecordFX* record) {
  if (!record) return kEFail;
  const int n = record->numVertices;
  if (n < 0 || n > kDrawMaxVertices) return kEFail;
  if (n < 3) return kOk;
  if (!Sync()) return kEFail;
  const double h1 = target.height - 1;
  float xs[kDrawMaxVertices], ys[kDrawMaxVertices];
  const nxDrawVertexFX* v = record->vertices;
  // Every value checked without a branch each, eight at once: records are nearly always sound.
  // A float is an infinity or not a number when its exponent bits are all set.
  static_assert(sizeof(nxDrawVertexFX) == 8 * sizeof(float), "a vertex is eight floats");
  const Uint4 exponent = {0x7F800000u, 0x7F800000u, 0x7F800000u, 0x7F800000u};
  Uint4 unsound = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    Uint4 low, high;
    std::memcpy(&low, &v[i], sizeof(low));
    std::memcpy(&high, reinterpret_cast<const char*>(&v[i]) + sizeof(low), sizeof(high));
    unsound |=
        Bits<Uint4>((low & exponent) == exponent) | Bits<Uint4>((high & exponent) == exponent);
    xs[i] = v[i].sx;
    ys[i] = static_cast<float>(h1 - v[i].sy);
  }
  if (unsound[0] | unsound[1] | unsound[2] | unsound[3]) return kEFail;
  int k = 1;
  if (!BestTriangle(xs, ys, n, &k)) return kOk;
  if (!Admit()) return kOk;
  // The triangles of distant meshes, a few pixels each, copying texels.
  if (n == 3 && texturing && !((fxMode & kFxGouraud) && lighting) && !record->useFog &&
      !filtering && SmallTriangle(xs, kFXRun) && DrawSmallCopy(record, xs, ys) == kOk)
    return kOk;

  Span s;
  s.zTest = zTest;
  s.steps = kFXRun;
  s.shareEdges = true;
  s.iz = Gradient(xs, ys, k, v[0].invZ, v[k].invZ, v[k + 1].invZ);
  nxRasterTexture* texture = textures.Find(record->texture);
  const nxRasterPalette* rasterPalette = Palette();
  if (texture && texturing) {
    // Texels per pixel over the triangle pick the mipmap level.
    const nxRasterMip& top = texture->mip[0];
    const double texArea = std::fabs((double(v[k].u) - v[0].u) * (double(v[k + 1].v) - v[0].v) -
                                     (double(v[k + 1].u) - v[0].u) * (double(v[k].v) - v[0].v)) *
                           top.width * top.height;
    const double screenArea = std::fabs((double(xs[k]) - xs[0]) * (double(ys[k + 1]) - ys[0]) -
                                        (double(xs[k + 1]) - xs[0]) * (double(ys[k]) - ys[0]));
    const int level = Level(std::sqrt(texArea / screenArea));
    const nxRasterTiled& tiled = textures.Tiled(*texture, level, rasterPalette);
    s.textured = true;
    s.uMask = static_cast<uint32_t>(tiled.width - 1);
    s.vMask = static_cast<uint32_t>(tiled.height - 1);
    s.shift = tiled.widthShift;
    s.SetTexels(tiled, target.pixelBytes == 1, transparency);
    s.uz = Gradient(xs, ys, k, double(v[0].u) * tiled.width * v[0].invZ,
                    double(v[k].u) * tiled.width * v[k].invZ,
                    double(v[k + 1].u) * tiled.width * v[k + 1].invZ);
    s.vz = Gradient(xs, ys, k, double(v[0].v) * tiled.height * v[0].invZ,
                    double(v[k].v) * tiled.height * v[k].invZ,
                    double(v[k + 1].v) * tiled.height * v[k + 1].invZ);
  } else {
    s.flat = nxRasterPack(ChannelByte(record->flatR), ChannelByte(record->flatG),
                          ChannelByte(record->flatB));
  }
  if ((fxMode & kFxGouraud) && lighting) {
    if (gouraud) {
      s.gouraud = true;
      s.cr = Gradient(xs, ys, k, v[0].r, v[k].r, v[k + 1].r);
      s.cg = Gradient(xs, ys, k, v[0].g, v[k].g, v[k + 1].g);
      s.cb = Gradient(xs, ys, k, v[0].b, v[k].b, v[k + 1].b);
    } else {
      // Flat shading: the polygon's mean colour.
      double r = 0, g = 0, b = 0;
      for (int i = 0; i < n; ++i) {
        r += v[i].r;
        g += v[i].g;
        b += v[i].b;
      }
      const auto factor = [n](const double c) {
        return static_cast<uint32_t>(std::clamp(c / n, 0.0, 2.0) * 256.0);
      };
      s.fr = factor(r);
      s.fg = factor(g);
      s.fb = factor(b);
    }
  }
  if (record->useFog) {
    Plane fog[4];
    FogPlanes(xs, ys, k, record->fog, fog);
    s.SetFog(fog);
  }
  s.filter = filtering && s.textured;
  if (!s.textured) s.steps = kWholeRow;
  s.fast =
      s.textured && !s.gouraud && s.fr == 256 && s.fg == 256 && s.fb == 256 && !s.fog && !s.filter;
  s.gouraudRun = s.textured && s.gouraud && !s.fog && s.rgb && !s.hidden && !s.filter;
  Fill(xs, ys, n, s);
  return kOk;
}

void nxSoftRasterizer::ClearCache() {
  runTextureKey = nullptr;
  runTexture = nullptr;
  surfaces.Clear();
  textures.Clear();
}

void nxSoftRasterizer::DumpCache() {
  char text[200];
  std::snprintf(text, sizeof(text),
                "Lit surfaces: %d (%lu KB), sub-squares lit since start: %lu; textures sampled: %d "
                "(%lu KB).\n",
                surfaces.Count(), static_cast<unsigned long>(surfaces.Bytes() / 1024),
                static_cast<unsigned long>(surfaces.Refreshed()), textures.Count(),
                static_cast<unsigned long>(textures.Bytes() / 1024));
  host->Message(5, text);
}
