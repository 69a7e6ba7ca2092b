// Where a row's runs start and end: texel coordinates and depth at exact perspective at each
// run's ends, and the fixed-point steps between them. One run after another (RunEnds), and for
// the eight-pixel paths the ends of up to kRunsAtOnce runs four at a time (FillRuns), by the same
// operations lane by lane.
#ifndef NX_SOFT3D_RASTER_RUNENDS_H
#define NX_SOFT3D_RASTER_RUNENDS_H

#include "widemath.h"

namespace nx_raster {

// A row's runs one after another: the depth and texel coordinates at exact perspective at each
// run's ends and the fixed-point steps between them. A run's end is the next one's start, worked
// out once; the end of a run of even depth often has the depth of its start to the bit, and then
// its reciprocal too. Without texel coordinates (untextured, or anchored by the caller), the
// depth alone, and u, v, du and dv stay as the caller sets them.
struct RunEnds {
  RunEnds(const nxSoftRasterizer::Plane& depthPlane, const nxSoftRasterizer::Plane& uPlane,
          const nxSoftRasterizer::Plane& vPlane, const double row, const int x0,
          const bool coordinates, const bool clamped, const double mostU, const double mostV)
      : iz(depthPlane),
        uz(uPlane),
        vz(vPlane),
        y(row),
        textured(coordinates),
        clampUV(clamped),
        maxU(mostU),
        maxV(mostV),
        izA(depthPlane.At(x0, row)),
        zA(DepthFixed(izA)) {
    if (textured) {
      invA = 1.0 / std::max(izA, 1e-12);
      CoordinatesAt(x0, invA, &uA, &vA);
      u = WrapFixed(uA);
      v = WrapFixed(vA);
    }
  }
  // The texel coordinates at column x, whose 1 / depth is inv; within a lit surface when clampUV.
  void CoordinatesAt(const int x, const double inv, double* const atU, double* const atV) const {
    *atU = uz.At(x, y) * inv;
    *atV = vz.At(x, y) * inv;
    if (clampUV) {
      *atU = std::clamp(*atU, 0.0, maxU);
      *atV = std::clamp(*atV, 0.0, maxV);
    }
  }
  // The run from the current start to column xb: its far end and steps. A row's last run of one
  // pixel (lone; the rows of the smallest triangles) uses no step and hands nothing on: its far
  // end is not worked out.
  void End(const int xb, const bool lone, const RunDivider& divide) {
    izB = lone ? izA : iz.At(xb, y);
    zB = lone ? zA : DepthFixed(izB);
    // Steps wrap modulo 2^32 like the sums they are added to.
    dz =
        static_cast<uint32_t>(divide.Quotient(static_cast<int64_t>(zB) - static_cast<int64_t>(zA)));
    uB = vB = 0;
    uNext = vNext = 0;
    if (textured && !lone) {
      const double inv = izB == izA ? invA : 1.0 / std::max(izB, 1e-12);
      invA = inv;
      CoordinatesAt(xb, inv, &uB, &vB);
      uNext = WrapFixed(uB);
      vNext = WrapFixed(vB);
      du = static_cast<uint32_t>(StepFixed(divide.Quotient(uB - uA), 65536.0));
      dv = static_cast<uint32_t>(StepFixed(divide.Quotient(vB - vA), 65536.0));
    }
  }
  // The run's end becomes the next run's start.
  void Next() {
    izA = izB;
    zA = zB;
    uA = uB;
    vA = vB;
    u = uNext;
    v = vNext;
  }

  const nxSoftRasterizer::Plane& iz;
  const nxSoftRasterizer::Plane& uz;
  const nxSoftRasterizer::Plane& vz;
  const double y;
  const bool textured, clampUV;
  const double maxU, maxV;
  // At the run's start: depth, 1 / depth and coordinates, and their fixed-point values.
  double izA, invA = 0, uA = 0, vA = 0;
  uint32_t zA, u = 0, v = 0;
  // The run's steps.
  uint32_t dz = 0, du = 0, dv = 0;
  // At its end.
  double izB = 0, uB = 0, vB = 0;
  uint32_t zB = 0, uNext = 0, vNext = 0;
};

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
      Bound(w, kTexelRange);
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

// FillRuns eight ends at a time, for processors with AVX-512: the same operations lane by lane
// (no product fused with a sum), and so the same values in t.
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline int FillRuns16(
    const WideSpan& c, const double y, const int x, const int x1, RunTable* t) {
  const int steps = c.steps;
  const int runs = std::min(kRunsAtOnce, (x1 - x + steps - 1) / steps);
  const Double8 zero = Splat8d(0), lanes = {0, 1, 2, 3, 4, 5, 6, 7};
  const Double8 steps8 = Splat8d(double(steps)), end = Splat8d(double(x1));
  const Double8 row = Splat8d(y);
  const Double8 izY = Splat8d(c.iz->ay) * row, uY = Splat8d(c.uz->ay) * row,
                vY = Splat8d(c.vz->ay) * row;
  const bool small = c.clampUV && c.maxU < 30000.0 && c.maxV < 30000.0;
  alignas(64) double us[kRunsAtOnce + 8], vs[kRunsAtOnce + 8];
  bool far = false;
  struct Ends {
    Double8 z, u, v;
  };
  const auto endsAt = [&](const int j) __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    const Double8 from = Splat8d(double(x + j * steps)) + lanes * steps8;
    const Double8 at = Double8(_mm512_maskz_min_pd(0xFF, __m512d(from), __m512d(end)));
    const Double8 iz = Splat8d(c.iz->a0) + Splat8d(c.iz->ax) * at + izY;
    const Double8 inv =
        Splat8d(1.0) / Double8(_mm512_maskz_max_pd(0xFF, __m512d(Splat8d(1e-12)), __m512d(iz)));
    Ends e;
    e.u = (Splat8d(c.uz->a0) + Splat8d(c.uz->ax) * at + uY) * inv;
    e.v = (Splat8d(c.vz->a0) + Splat8d(c.vz->ax) * at + vY) * inv;
    if (c.clampUV) {
      e.u = Double8(_mm512_maskz_max_pd(
          0xFF, __m512d(zero), _mm512_maskz_min_pd(0xFF, __m512d(Splat8d(c.maxU)), __m512d(e.u))));
      e.v = Double8(_mm512_maskz_max_pd(
          0xFF, __m512d(zero), _mm512_maskz_min_pd(0xFF, __m512d(Splat8d(c.maxV)), __m512d(e.v))));
    }
    const __m512d down =
        _mm512_maskz_roundscale_pd(0xFF, __m512d(iz * Splat8d(double(kRasterDepthScale))),
                                   _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    e.z = Double8(_mm512_maskz_min_pd(0xFF, _mm512_maskz_max_pd(0xFF, down, __m512d(zero)),
                                      __m512d(Splat8d(4294967295.0))));
    const __m256i depth =
        _mm256_xor_si256(Whole8(e.z - Splat8d(2147483648.0)), _mm256_set1_epi32(INT32_MIN));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t->z + j), depth);
    if (small) {
      const __m256i u = Whole8((e.u == e.u ? e.u : zero) * Splat8d(65536.0));
      const __m256i v = Whole8((e.v == e.v ? e.v : zero) * Splat8d(65536.0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(t->u + j), u);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(t->v + j), v);
      return e;
    }
    std::memcpy(us + j, &e.u, sizeof(e.u));
    std::memcpy(vs + j, &e.v, sizeof(e.v));
    const auto wrap = [&](Double8 w, uint32_t * out)
        __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
      Bound(w, kTexelRange);
      const Double8 whole = Double8(_mm512_maskz_roundscale_pd(
          0xFF, __m512d(w * Splat8d(65536.0)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
      const Long8 magnitude = Long8(whole) & INT64_MAX;
      far |= _mm512_cmp_pd_mask(__m512d(Double8(magnitude)), __m512d(Splat8d(2251799813685248.0)),
                                _CMP_GE_OQ) != 0;
      const Long8 bits = Long8(whole + Splat8d(6755399441055744.0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          _mm512_maskz_cvtepi64_epi32(0xFF, __m512i(bits)));
    };
    wrap(e.u, t->u + j);
    wrap(e.v, t->v + j);
    return e;
  };
  const int last = std::min(steps, x1 - x - (runs - 1) * steps);
  const bool divides = (last & (last - 1)) != 0;
  const Double8 full = Splat8d(1.0 / steps);
  Ends a = endsAt(0);
  for (int k = 0; k < runs; k += 8) {
    const Ends b = k + 8 <= runs ? endsAt(k + 8) : a;
    Double8 length = steps8, perPixel = full;
    if (k + 8 > runs - 1 && last != steps) {
      const Long8 shorter = lanes == Splat8d(double(runs - 1 - k));
      length = shorter ? Splat8d(double(last)) : steps8;
      perPixel = shorter ? Splat8d(1.0 / last) : full;
    }
    const bool quotient = divides && k + 8 >= runs;
    const auto step = [&](const Double8 from, const Double8 to)
        __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
      const Double8 rise = Following8(from, to) - from;
      return quotient ? rise / length : rise * perPixel;
    };
    const __m256i dz = Whole8(Double8(_mm512_maskz_roundscale_pd(
        0xFF, __m512d(step(a.z, b.z)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t->dz + k), dz);
    for (int uv = 0; uv < 2; ++uv) {
      Double8 scaled = (uv ? step(a.v, b.v) : step(a.u, b.u)) * Splat8d(65536.0);
      if (small) scaled = scaled == scaled ? scaled : zero;
      else Bound(scaled, kStepRange);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>((uv ? t->dv : t->du) + k), Whole8(scaled));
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
#endif

}  // namespace nx_raster

#endif
