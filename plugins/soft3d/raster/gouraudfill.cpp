// Gouraud FX triangles (Span::gouraudRun): their rows worked out together, what does not change
// from row to row once, and drawn by GouraudRun or, batched, eight pixels at a time.
#include "rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "gouraudrun.h"
#include "runends.h"
#include "scan.h"
#include "span.h"

using namespace nx_raster;

#if NX_RASTER_WIDE
namespace {

// The planes a Gouraud triangle's rows are worked out from.
struct TrianglePlanes {
  Plane iz, uz, vz, cr, cg, cb;
};

// Rows of one run each, four or eight: row and columns [x0, x1), at most 16 pixels.
struct FourRows {
  int row[8], x0[8], x1[8];
};

// Their runs' fixed-point values at the first pixel, and steps.
struct FourRuns {
  uint32_t z[8], dz[8], u[8], du[8], v[8], dv[8], c[3][8];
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
    D4 f = at(*colours[c], x0) * splat(256.0 * 65536.0);
    Bound(f, kStepRange);
    whole(f, out->c[c]);
  }
  return _mm256_movemask_pd(ok);
}

// FourSingleRuns eight rows at a time, for processors with AVX-512: each lane the same
// operations, products and sums rounded apart as everywhere else (not fused, which the
// instruction set would allow).
__attribute__((target(NX_RASTER_WIDE16), optimize("fp-contract=off"), noinline)) int
EightSingleRuns(const TrianglePlanes& p, const FourRows& r, FourRuns* out) {
  typedef double D8 __attribute__((vector_size(64)));
  typedef int32_t I8x __attribute__((vector_size(32)));
  const auto splat = [&](const double x) __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return D8(_mm512_set1_pd(x));
  };
  const auto load = [&](const int* from) __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    I8x v;
    std::memcpy(&v, from, sizeof(v));
    return __builtin_convertvector(v, D8);
  };
  const D8 y = load(r.row), x0 = load(r.x0), x1 = load(r.x1);
  const D8 len = x1 - x0;
  const auto at = [&](const Plane& q, const D8 x)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return (splat(q.a0) + splat(q.ax) * x) + splat(q.ay) * y;
  };
  const D8 izA = at(p.iz, x0), izB = at(p.iz, x1);
  const D8 lowest = splat(1e-12);
  const D8 invA = splat(1.0) / (izA < lowest ? lowest : izA);
  const D8 invB = splat(1.0) / (izB < lowest ? lowest : izB);
  const D8 uA = at(p.uz, x0) * invA, vA = at(p.vz, x0) * invA;
  const D8 du = (at(p.uz, x1) * invB - uA) / len, dv = (at(p.vz, x1) * invB - vA) / len;
  const D8 zA = izA * splat(double(kRasterDepthScale)), zB = izB * splat(double(kRasterDepthScale));
  const D8 fu = uA * splat(65536.0), fv = vA * splat(65536.0);
  const D8 fdu = du * splat(65536.0), fdv = dv * splat(65536.0);
  // Lanes strictly within the bounds (none for a NaN).
  const auto within = [&](const D8 v, const double limit)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return _mm512_cmp_pd_mask(_mm512_abs_pd(__m512d(v)), __m512d(splat(limit)), _CMP_LT_OQ);
  };
  const auto positive = [&](const D8 v) __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return __mmask8(_mm512_cmp_pd_mask(__m512d(v), _mm512_setzero_pd(), _CMP_GT_OQ) &
                    within(v, kInt32Range));
  };
  const __mmask8 ok = positive(zA) & positive(zB) & within(fu, kInt32Range) &
                      within(fv, kInt32Range) & within(fdu, kStepRange) & within(fdv, kStepRange);
  const auto whole = [&](const D8 v, uint32_t* to)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm512_maskz_cvttpd_epi32(0xFF, __m512d(v)));
  };
  const auto truncated = [&](const D8 v) __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return D8(_mm512_maskz_roundscale_pd(0xFF, __m512d(v), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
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
    D8 f = at(*colours[c], x0) * splat(256.0 * 65536.0);
    Bound(f, kStepRange);
    whole(f, out->c[c]);
  }
  return ok;
}

// Four rows of even depth in a triangle whose depth does not change along its rows: row and
// columns [x0, x1), 1 / depth and the texel steps along the row, and the row's depth.
struct FourEvenRows {
  int row[4], x0[4], x1[4];
  double inv[4];
  int32_t su[4], sv[4];
  uint32_t z[4];
};

// Their texel coordinates and colour factor sums at the first pixel.
struct FourEvenRuns {
  uint32_t u[4], v[4], c[3][4];
};

// The first pixels' values of four rows of even depth, one row in each lane: each lane the same
// operations as FillGouraud's row by row (the texel coordinates at column 0 bounded and in fixed
// point, then stepped to x0; the colour factors as StepFixed gives them). Lanes whose texel
// coordinates reach beyond 32 bits, where the row's conversion to 64 bits is needed, are cleared
// in the mask returned.
__attribute__((target("avx2"), noinline)) int EvenRowStarts(const TrianglePlanes& p,
                                                            const FourEvenRows& r,
                                                            FourEvenRuns* out) {
  typedef double D4 __attribute__((vector_size(32)));
  const auto splat = [&](const double x) __attribute__((target("avx2"), always_inline)) {
    return D4{x, x, x, x};
  };
  const D4 y = {double(r.row[0]), double(r.row[1]), double(r.row[2]), double(r.row[3])};
  const D4 x0 = {double(r.x0[0]), double(r.x0[1]), double(r.x0[2]), double(r.x0[3])};
  const D4 inv = {r.inv[0], r.inv[1], r.inv[2], r.inv[3]};
  const auto at = [&](const Plane& q, const D4 x) __attribute__((target("avx2"), always_inline)) {
    return (splat(q.a0) + splat(q.ax) * x) + splat(q.ay) * y;
  };
  const auto anchor = [&](const Plane& q) __attribute__((target("avx2"), always_inline)) {
    D4 a = at(q, splat(0.0)) * inv;
    Bound(a, kTexelRange);
    return a * splat(65536.0);
  };
  const D4 au = anchor(p.uz), av = anchor(p.vz);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
  const auto within = [&](const D4 v) __attribute__((target("avx2"), always_inline)) {
    return _mm256_cmp_pd(_mm256_and_pd(__m256d(v), magnitude), __m256d(splat(kInt32Range)),
                         _CMP_LT_OQ);
  };
  const __m256d ok = _mm256_and_pd(within(au), within(av));
  // Whole numbers within 32 bits: their low 32 bits are those of the 64-bit conversion, and the
  // steps to x0 wrap as the 64-bit sums' low bits do.
  const __m128i x0s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.x0));
  const __m128i us =
      _mm_add_epi32(_mm256_cvttpd_epi32(__m256d(au)),
                    _mm_mullo_epi32(x0s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.su))));
  const __m128i vs =
      _mm_add_epi32(_mm256_cvttpd_epi32(__m256d(av)),
                    _mm_mullo_epi32(x0s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.sv))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out->u), us);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out->v), vs);
  // StepFixed of the colour factors, NaN to 0.
  const Plane* const colours[3] = {&p.cr, &p.cg, &p.cb};
  for (int c = 0; c < 3; ++c) {
    D4 f = at(*colours[c], x0) * splat(256.0 * 65536.0);
    Bound(f, kStepRange);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->c[c]), _mm256_cvttpd_epi32(__m256d(f)));
  }
  return _mm256_movemask_pd(ok);
}

}  // namespace
#endif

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
    Bound(factors, kStepRange);
    return factors;
  };
  // A row's texel coordinates and colour factor sums at x0, along a row of even depth (1 /
  // depth inv, texel steps su and sv): the texel coordinates at column 0 two to a vector, each
  // lane the same operations as Plane::At and AnchorFixed on one of them.
  const auto rowStart = [&](const int row, const int x0, const double inv, const int32_t su,
                            const int32_t sv, int64_t* u0, int64_t* v0, int64_t* c)
      __attribute__((always_inline)) {
    const double y = row;
    Double2 anchor = ((uv0 + uvX * Double2{0.0, 0.0}) + uvY * y) * Double2{inv, inv};
    Bound(anchor, kTexelRange);
    anchor *= Double2{65536.0, 65536.0};
    *u0 = static_cast<int64_t>(anchor[0]) + int64_t(x0) * su;
    *v0 = static_cast<int64_t>(anchor[1]) + int64_t(x0) * sv;
    const Double2 factors = factorsAt(x0, y);
    c[0] = static_cast<int32_t>(factors[0]);
    c[1] = static_cast<int32_t>(factors[1]);
    c[2] = StepFixed(cb.At(x0, y), 256.0 * 65536.0);
  };
#if NX_RASTER_WIDE
  // Plain rows gathered a few at a time, drawn together with what they share loaded once: rows
  // of one triangle never overlap, so they may be drawn in any order.
  const bool wide = HasWide(), sixteen = HasWide16();
  WideSteps wideSteps;
  wideSteps.Set(dc);
  const PlainRows shared = {&wideSteps, rgb, uMask, vMask << shift, 16 - shift, inverse};
  PlainRow batch[32];
  const int batchSize = 32;
  int batched = 0;
  const auto flush = [&] {
    if (batched == 0) return;
    if (sixteen) PlainRows16<T, ZTest>(shared, batch, batched);
    else PlainRowsWide<T, ZTest>(shared, batch, batched);
    batched = 0;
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
    RunEnds ends(iz, uz, vz, row, x0, true, false, 0, 0);
    for (int x = x0; x < x1;) {
      const int runLength = std::min(steps, x1 - x);
      const int xb = x + runLength;
      ends.End(xb, runLength == 1 && xb == x1, runLength == steps ? full : RunDivider(runLength));
      run(row, x, runLength, ends.zA, ends.dz, ends.u, ends.du, ends.v, ends.dv);
      x = xb;
      ends.Next();
    }
  };
  // Rows of one run (nearly every row of a small triangle) are worked out four or eight at a time.
  const TrianglePlanes planes = {iz, uz, vz, cr, cg, cb};
  FourRows four;
  int queued = 0;
  const int queueSize = sixteen ? 8 : 4;
  const auto drawQueued = [&] {
    if (queued == 0) return;
    for (int k = queued; k < queueSize; ++k) {
      four.row[k] = four.row[0];
      four.x0[k] = four.x0[0];
      four.x1[k] = four.x1[0];
    }
    FourRuns runs;
    const int sound =
        sixteen ? EightSingleRuns(planes, four, &runs) : FourSingleRuns(planes, four, &runs);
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
  // Rows of even depth in a triangle whose depth does not change along its rows (an FX
  // polygon facing the viewer) have their first pixels' values worked out four at a time.
  FourEvenRows even;
  int evenQueued = 0;
  const auto drawEven = [&] {
    if (evenQueued == 0) return;
    for (int k = evenQueued; k < 4; ++k) {
      even.row[k] = even.row[0];
      even.x0[k] = even.x0[0];
      even.x1[k] = even.x1[0];
      even.inv[k] = even.inv[0];
      even.su[k] = even.su[0];
      even.sv[k] = even.sv[0];
      even.z[k] = even.z[0];
    }
    FourEvenRuns starts;
    const int sound = EvenRowStarts(planes, even, &starts);
    for (int k = 0; k < evenQueued; ++k) {
      const int row = even.row[k], x0 = even.x0[k];
      int64_t c[3];
      uint32_t u, v;
      if ((sound >> k) & 1) {
        for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<int32_t>(starts.c[ch][k]);
        u = starts.u[k];
        v = starts.v[k];
      } else {
        int64_t u0, v0;
        rowStart(row, x0, even.inv[k], even.su[k], even.sv[k], &u0, &v0, c);
        u = static_cast<uint32_t>(u0);
        v = static_cast<uint32_t>(v0);
      }
      emit(row, x0, even.x1[k] - x0, even.z[k], 0, u, static_cast<uint32_t>(even.su[k]), v,
           static_cast<uint32_t>(even.sv[k]), c);
    }
    evenQueued = 0;
  };
  const auto perspectiveRow = [&](const int row, const int x0, const int x1)
      __attribute__((always_inline)) {
    if (steps > 16) {
      runsOfRow(row, x0, x1);
      return;
    }
    // A row's runs, from its first pixel on, are worked out apart as rows of one run: a run's
    // start is its own, and its ends' values are those the run before it hands on.
    for (int x = x0; x < x1; x += steps) {
      four.row[queued] = row;
      four.x0[queued] = x;
      four.x1[queued] = std::min(x + steps, x1);
      if (++queued == queueSize) drawQueued();
    }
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
#if NX_RASTER_WIDE
        if (wide && level) {
          even.row[evenQueued] = row;
          even.x0[evenQueued] = x0;
          even.x1[evenQueued] = x1;
          even.inv[evenQueued] = inv;
          even.su[evenQueued] = su;
          even.sv[evenQueued] = sv;
          even.z[evenQueued] = levelZ;
          if (++evenQueued == 4) drawEven();
          return;
        }
#endif
        int64_t u0, v0, c[3];
        rowStart(row, x0, inv, su, sv, &u0, &v0, c);
        const int len = x1 - x0;
        uint32_t zA = levelZ, dz = 0;
        if (!level) {
          zA = DepthFixed(iz.At(x0, y));
          const int64_t rise =
              static_cast<int64_t>(DepthFixed(iz.At(x1, y))) - static_cast<int64_t>(zA);
          dz = static_cast<uint32_t>(rise == 0 ? 0 : rise / len);
        }
        const size_t first = static_cast<size_t>(row) * width + x0;
        T* const dst = pixels + first;
        uint32_t* const depth = depths + first;
        if (!plainRun(c, len)) {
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
  drawEven();
  flush();
#endif
}

template void nxSoftRasterizer::FillGouraud<uint8_t, true>(const float*, const float*, const Span&);
template void nxSoftRasterizer::FillGouraud<uint8_t, false>(const float*, const float*,
                                                            const Span&);
template void nxSoftRasterizer::FillGouraud<uint32_t, true>(const float*, const float*,
                                                            const Span&);
template void nxSoftRasterizer::FillGouraud<uint32_t, false>(const float*, const float*,
                                                             const Span&);
