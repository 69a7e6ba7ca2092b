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
  // The colour factor sums' steps along a row (Span::dc).
  double dc[3];
};

// Rows of one run each, four or eight: row and columns [x0, x1), at most 16 pixels
// (RunGroup); their runs' fixed-point values at the first pixel, and steps (RunGroupValues).

// What SingleRuns does differently at each width: the conversions and comparisons of its
// vectors of doubles, four lanes with AVX2 (FourLanes) or eight with AVX-512 (EightLanes).
// Vectors pass by reference: the template that uses them is compiled for either processor.
struct FourLanes {
  typedef double Doubles __attribute__((vector_size(32)));
  typedef int32_t Ints __attribute__((vector_size(16)));
  // Lanes strictly within limit of 0, as bits (none for a NaN).
  __attribute__((target("avx2"))) static int Within(const Doubles& v, const double limit) {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    return _mm256_movemask_pd(
        _mm256_cmp_pd(_mm256_and_pd(__m256d(v), magnitude), _mm256_set1_pd(limit), _CMP_LT_OQ));
  }
  // Lanes above 0, as bits.
  __attribute__((target("avx2"))) static int Above(const Doubles& v) {
    return _mm256_movemask_pd(_mm256_cmp_pd(__m256d(v), _mm256_setzero_pd(), _CMP_GT_OQ));
  }
  // Whole numbers in 32 bits.
  __attribute__((target("avx2"))) static void Whole(const Doubles& v, uint32_t* to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_cvttpd_epi32(__m256d(v)));
  }
  // Truncated toward 0.
  __attribute__((target("avx2"))) static void Truncate(Doubles& v) {
    v = Doubles(_mm256_round_pd(__m256d(v), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  }
};

struct EightLanes {
  typedef double Doubles __attribute__((vector_size(64)));
  typedef int32_t Ints __attribute__((vector_size(32)));
  __attribute__((target(NX_RASTER_WIDE16))) static int Within(const Doubles& v,
                                                              const double limit) {
    return _mm512_cmp_pd_mask(_mm512_abs_pd(__m512d(v)), _mm512_set1_pd(limit), _CMP_LT_OQ);
  }
  __attribute__((target(NX_RASTER_WIDE16))) static int Above(const Doubles& v) {
    return _mm512_cmp_pd_mask(__m512d(v), _mm512_setzero_pd(), _CMP_GT_OQ);
  }
  __attribute__((target(NX_RASTER_WIDE16))) static void Whole(const Doubles& v, uint32_t* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm512_maskz_cvttpd_epi32(0xFF, __m512d(v)));
  }
  __attribute__((target(NX_RASTER_WIDE16))) static void Truncate(Doubles& v) {
    v = Doubles(
        _mm512_maskz_roundscale_pd(0xFF, __m512d(v), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  }
};

// The runs of four or eight rows of one run each, one row in each lane of the vectors: each lane
// the same operations as DrawSpan's on its run (Plane::At at both ends, 1 / depth, the texel
// coordinates and their steps, divided by the length, which gives what DrawSpan's quotients give;
// the depth step a quotient of whole numbers, exact as doubles; the colour factors at the first
// pixel). DepthFixed, WrapFixed and StepFixed are conversions where no value reaches their
// bounds: the lanes where one does (worked out again one at a time) are cleared in the mask
// returned. Inlined, with what it calls, into FourSingleRuns or EightSingleRuns, which give the
// processor's instructions.
// In plain, the lanes whose colour factor sums lie within 0..1 << 24 at both ends of the run
// (GouraudRows::PlainRun; those of lanes not in the mask returned mean nothing).
template <class W>
inline int SingleRuns(const TrianglePlanes& p, const RunGroup& r, RunGroupValues* out, int* plain) {
  typedef typename W::Doubles D;
  typedef typename W::Ints I;
  // Nothing here returns a vector, which the compiler would pass as the baseline processor does.
  const auto load = [](const int* from, D& to) {
    I v;
    std::memcpy(&v, from, sizeof(v));
    to = __builtin_convertvector(v, D);
  };
  D y, x0, x1;
  load(r.row, y);
  load(r.x0, x0);
  load(r.x1, x1);
  const D len = x1 - x0;
  // x - D{} is x in every lane, a zero's sign kept.
  const auto at = [&](const Plane& q, const D& x, D& to) {
    to = ((q.a0 - D{}) + (q.ax - D{}) * x) + (q.ay - D{}) * y;
  };
  D izA, izB, uzA, uzB, vzA, vzB;
  at(p.iz, x0, izA);
  at(p.iz, x1, izB);
  at(p.uz, x0, uzA);
  at(p.uz, x1, uzB);
  at(p.vz, x0, vzA);
  at(p.vz, x1, vzB);
  const D lowest = 1e-12 - D{};
  const D invA = 1.0 / (izA < lowest ? lowest : izA);
  const D invB = 1.0 / (izB < lowest ? lowest : izB);
  const D uA = uzA * invA, vA = vzA * invA;
  const D du = (uzB * invB - uA) / len, dv = (vzB * invB - vA) / len;
  const D zA = izA * double(kRasterDepthScale), zB = izB * double(kRasterDepthScale);
  const D fu = uA * 65536.0, fv = vA * 65536.0;
  const D fdu = du * 65536.0, fdv = dv * 65536.0;
  // Lanes strictly within the bounds (none for a NaN).
  const int ok = (W::Above(zA) & W::Within(zA, kInt32Range)) &
                 (W::Above(zB) & W::Within(zB, kInt32Range)) & W::Within(fu, kInt32Range) &
                 W::Within(fv, kInt32Range) & W::Within(fdu, kStepRange) &
                 W::Within(fdv, kStepRange);
  W::Whole(zA, out->z);
  D truncatedA = zA, truncatedB = zB;
  W::Truncate(truncatedA);
  W::Truncate(truncatedB);
  W::Whole((truncatedB - truncatedA) / len, out->dz);
  W::Whole(fu, out->u);
  W::Whole(fv, out->v);
  W::Whole(fdu, out->du);
  W::Whole(fdv, out->dv);
  // StepFixed of the colour factors, NaN to 0.
  const Plane* const colours[3] = {&p.cr, &p.cg, &p.cb};
  for (int c = 0; c < 3; ++c) {
    D f;
    at(*colours[c], x0, f);
    f *= 256.0 * 65536.0;
    Bound(f, kStepRange);
    W::Whole(f, out->c[c]);
  }
  // The sums and their last values are whole numbers well within 53 bits: exact as doubles.
  // Between 0 and 1 << 24 is within 1 << 23 (and a half) of 1 << 23.
  const D span = len - 1.0;
  const double middle = 1 << 23, reach = (1 << 23) + 0.5;
  int inRange = -1;
  for (int c = 0; c < 3; ++c) {
    I whole;
    std::memcpy(&whole, out->c[c], sizeof(whole));
    const D first = __builtin_convertvector(whole, D);
    const D last = first + (p.dc[c] - D{}) * span;
    inRange &= W::Within(first - middle, reach) & W::Within(last - middle, reach);
  }
  *plain = inRange;
  return ok;
}

// SingleRuns over groups of rows, their masks in sound: groups are worked out one after another
// without waiting on what is drawn, so that their long chains of divisions overlap.
__attribute__((target("avx2"), flatten, noinline)) void FourSingleRuns(const TrianglePlanes& p,
                                                                       const RunGroup* r,
                                                                       const int groups,
                                                                       RunGroupValues* out,
                                                                       int* sound, int* plain) {
  for (int g = 0; g < groups; ++g) sound[g] = SingleRuns<FourLanes>(p, r[g], out + g, plain + g);
}

// FourSingleRuns eight runs at a time where the processor has AVX-512 (products and sums rounded
// apart all the same: the plug-in is built without fusing them).
__attribute__((target(NX_RASTER_WIDE16), flatten, noinline)) void EightSingleRuns(
    const TrianglePlanes& p, const RunGroup* r, const int groups, RunGroupValues* out, int* sound,
    int* plain) {
  for (int g = 0; g < groups; ++g) sound[g] = SingleRuns<EightLanes>(p, r[g], out + g, plain + g);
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

// What a triangle's rows hand to the batch drawers and vector steps compiled apart, kept out of
// GouraudRows: those calls are handed these buffers alone, not the rows' own values.
struct GouraudQueues {
  WideSteps wideSteps;
  PlainRows shared;
  static constexpr int kBatchSize = 32;
  PlainRow batch[kBatchSize];
  TrianglePlanes planes;
  // Rows of one run waiting, in groups of four or eight.
  static constexpr int kGroups = 8;
  RunGroup four[kGroups];
  FourEvenRows even;
};

}  // namespace
#endif

// A Gouraud FX triangle's rows as FillGouraud draws them: what does not change from row to row,
// worked out when it is made; what depends on a row's depth alone, kept from the last row; and on
// processors with wide blocks, the rows waiting to be worked out or drawn together.
template <class T, bool ZTest>
class nxSoftRasterizer::GouraudRows {
 public:
#if NX_RASTER_WIDE
  GouraudRows(nxSoftRasterizer& rasterizer, const Span& span, GouraudQueues& queues);
#else
  GouraudRows(nxSoftRasterizer& rasterizer, const Span& span);
#endif
  // One row of the triangle: pixels x0 <= x < x1.
  void Row(int row, int x0, int x1);
  // Draws what still waits.
  void Finish();

 private:
  // Whether a run's factor sums lie within 0..1 << 24 at both ends, and so all along it.
  bool PlainRun(const int64_t* c, int len) const;
  // A run's colour factor sums at its first pixel (StepFixed of the planes there), red and green
  // side by side in the lanes of a vector.
  Double2 FactorsAt(int x, double y) const;
  // A row's texel coordinates and colour factor sums at x0, along a row of even depth (1 /
  // depth inv, texel steps su and sv).
  void RowStart(int row, int x0, double inv, int32_t su, int32_t sv, int64_t* u0, int64_t* v0,
                int64_t* c) const;
  // The pixels of a plain run (PlainRun) four at a time, for processors without wide blocks.
  void FourPixelRun(T* dst, uint32_t* depth, int x0, int len, uint32_t zA, uint32_t dz, int64_t u0,
                    int64_t v0, const int64_t* c) const;
#if NX_RASTER_WIDE
  // One run of a row: batched when its factors are plain.
  void Emit(int row, int x, int len, uint32_t z, uint32_t dz, uint32_t u, uint32_t du, uint32_t v,
            uint32_t dv, const int64_t* c);
  // Emit with the colour factors at the run's first pixel.
  void Run(int row, int x, int len, uint32_t z, uint32_t dz, uint32_t u, uint32_t du, uint32_t v,
           uint32_t dv);
  // A row whose depth changes along it: DrawSpan's runs of s.steps pixels with exact
  // perspective at their ends, value for value, the plain ones batched with the other rows.
  void RunsOfRow(int row, int x0, int x1);
  // The same row's runs, queued to be worked out four or eight at a time as rows of one run.
  void PerspectiveRow(int row, int x0, int x1);
  // DrawQueued and DrawEven, called from several places, stay out of line so that Row stays
  // small.
  void DrawQueued();
  // A row of even depth in a triangle whose depth does not change along its rows, queued.
  void EvenRow(int row, int x0, int x1);
  void DrawEven();
  void Flush();
#endif

  nxSoftRasterizer& rasterizer;
  const Span& s;
  T* const pixels;
  uint32_t* const depths;
  const int width;
  const uint32_t* const rgb;
  const uint32_t uMask, vMask;
  const int shift;
  const nxRasterPalette* const lookup;
  const uint8_t* const inverse;
  const Plane iz, uz, vz, cr, cg, cb;
  const int64_t dc[3];
  // The colour sums' lanes and their steps over four pixels, the same in every row.
  const Uint4 rLanes, gLanes, bLanes, r4, g4, b4;
  const Uint4 uMasks, vRowMasks;
  // Of a triangle whose depth does not change along its rows (level, ax 0), the row's depth at
  // its ends is its depth at column 0.
  const bool level;
  const Double2 uv0, uvX, uvY, rg0, rgX, rgY;
  // What depends on a row's depth alone, kept from the last row: mostly the triangle's one
  // depth.
  double rowDepth = std::numeric_limits<double>::quiet_NaN(), inv = 0;
  int32_t su = 0, sv = 0;
  uint32_t levelZ = 0;
  Uint4 uLanes = {}, vLanes = {}, u4 = {}, v4 = {};
#if NX_RASTER_WIDE
  // Plain rows gathered a few at a time (q.batch), drawn together with what they share loaded
  // once: rows of one triangle never overlap, so they may be drawn in any order.
  const bool wide, sixteen;
  GouraudQueues& q;
  int batched = 0;
  const int steps;
  const RunDivider full;
  // Rows of one run (nearly every row of a small triangle) are worked out four or eight at a
  // time (q.four), a few groups together.
  int queued = 0;
  const int queueSize, laneShift;
  // Rows of even depth in a triangle whose depth does not change along its rows (an FX polygon
  // facing the viewer) have their first pixels' values worked out four at a time (q.even).
  int evenQueued = 0;
#endif
};

template <class T, bool ZTest>
#if NX_RASTER_WIDE
nxSoftRasterizer::GouraudRows<T, ZTest>::GouraudRows(nxSoftRasterizer& r, const Span& span,
                                                     GouraudQueues& queues)
#else
nxSoftRasterizer::GouraudRows<T, ZTest>::GouraudRows(nxSoftRasterizer& r, const Span& span)
#endif
    : rasterizer(r),
      s(span),
      pixels(reinterpret_cast<T*>(r.target.pixels)),
      depths(r.target.depth),
      width(r.target.width),
      rgb(span.rgb),
      uMask(span.uMask),
      vMask(span.vMask),
      shift(span.shift),
      lookup(sizeof(T) == 1 ? &r.palette : nullptr),
      inverse(sizeof(T) == 1 ? r.palette.Inverse() : nullptr),
      iz(span.iz),
      uz(span.uz),
      vz(span.vz),
      cr(span.cr),
      cg(span.cg),
      cb(span.cb),
      dc{span.dc[0], span.dc[1], span.dc[2]},
      rLanes(Lanes(0, static_cast<uint32_t>(dc[0]))),
      gLanes(Lanes(0, static_cast<uint32_t>(dc[1]))),
      bLanes(Lanes(0, static_cast<uint32_t>(dc[2]))),
      r4(Splat(static_cast<uint32_t>(dc[0]) * 4)),
      g4(Splat(static_cast<uint32_t>(dc[1]) * 4)),
      b4(Splat(static_cast<uint32_t>(dc[2]) * 4)),
      uMasks(Splat(uMask)),
      vRowMasks(Splat(vMask << shift)),
      level(iz.ax == 0),
      uv0{uz.a0, vz.a0},
      uvX{uz.ax, vz.ax},
      uvY{uz.ay, vz.ay},
      rg0{cr.a0, cg.a0},
      rgX{cr.ax, cg.ax},
      rgY{cr.ay, cg.ay}
#if NX_RASTER_WIDE
      ,
      wide(span.lanes >= 8),
      sixteen(span.lanes >= 16),
      q(queues),
      steps(span.steps),
      full(span.steps),
      queueSize(sixteen ? 8 : 4),
      laneShift(sixteen ? 3 : 2)
#endif
{
#if NX_RASTER_WIDE
  q.wideSteps.Set(span.dc);
  q.shared = PlainRows{&q.wideSteps, rgb, uMask, vMask << shift, 16 - shift, inverse};
  q.planes = TrianglePlanes{
      iz, uz, vz, cr, cg, cb, {double(span.dc[0]), double(span.dc[1]), double(span.dc[2])}};
#endif
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline bool nxSoftRasterizer::GouraudRows<T, ZTest>::PlainRun(
    const int64_t* c, const int len) const {
  const int64_t span = len - 1;
  const uint64_t most = uint64_t(1) << 24;
  return (static_cast<uint64_t>(c[0]) <= most) &
         (static_cast<uint64_t>(c[0] + dc[0] * span) <= most) &
         (static_cast<uint64_t>(c[1]) <= most) &
         (static_cast<uint64_t>(c[1] + dc[1] * span) <= most) &
         (static_cast<uint64_t>(c[2]) <= most) &
         (static_cast<uint64_t>(c[2] + dc[2] * span) <= most);
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline Double2 nxSoftRasterizer::GouraudRows<T, ZTest>::FactorsAt(
    const int x, const double y) const {
  const double column = x;
  Double2 factors =
      ((rg0 + rgX * Double2{column, column}) + rgY * y) * Double2{256.0 * 65536.0, 256.0 * 65536.0};
  Bound(factors, kStepRange);
  return factors;
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::RowStart(
    const int row, const int x0, const double inv, const int32_t su, const int32_t sv, int64_t* u0,
    int64_t* v0, int64_t* c) const {
  // The texel coordinates at column 0 two to a vector, each lane the same operations as
  // Plane::At and AnchorFixed on one of them.
  const double y = row;
  Double2 anchor = ((uv0 + uvX * Double2{0.0, 0.0}) + uvY * y) * Double2{inv, inv};
  Bound(anchor, kTexelRange);
  anchor *= Double2{65536.0, 65536.0};
  *u0 = static_cast<int64_t>(anchor[0]) + int64_t(x0) * su;
  *v0 = static_cast<int64_t>(anchor[1]) + int64_t(x0) * sv;
  const Double2 factors = FactorsAt(x0, y);
  c[0] = static_cast<int32_t>(factors[0]);
  c[1] = static_cast<int32_t>(factors[1]);
  c[2] = StepFixed(cb.At(x0, y), 256.0 * 65536.0);
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::Row(
    const int row, const int x0, const int x1) {
  nxRasterTarget& target = rasterizer.target;
  if (target.depthRows) target.depthRows->Prepare(row, 0, width, false);
  const double y = row;
  const double iz0 = iz.At(0, y);
  if (!(iz0 == rowDepth)) {
    if (!s.EvenDepth(iz0, width)) {
#if NX_RASTER_WIDE
      if (wide) {
        PerspectiveRow(row, x0, x1);
        return;
      }
#endif
      rasterizer.DrawSpan<T>(s, row, x0, x1);
      return;
    }
    inv = rasterizer.Reciprocal(iz0);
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
    EvenRow(row, x0, x1);
    return;
  }
#endif
  int64_t u0, v0, c[3];
  RowStart(row, x0, inv, su, sv, &u0, &v0, c);
  const int len = x1 - x0;
  uint32_t zA = levelZ, dz = 0;
  if (!level) {
    zA = DepthFixed(iz.At(x0, y));
    const int64_t rise = static_cast<int64_t>(DepthFixed(iz.At(x1, y))) - static_cast<int64_t>(zA);
    dz = static_cast<uint32_t>(rise == 0 ? 0 : rise / len);
  }
#if NX_RASTER_WIDE
  if (wide) {
    Emit(row, x0, len, zA, dz, static_cast<uint32_t>(u0), static_cast<uint32_t>(su),
         static_cast<uint32_t>(v0), static_cast<uint32_t>(sv), c);
    return;
  }
#endif
  const size_t first = static_cast<size_t>(row) * width + x0;
  T* const dst = pixels + first;
  uint32_t* const depth = depths + first;
  if (!PlainRun(c, len)) {
    GouraudRun<T, ZTest>(
        GouraudRunInputs<T>{dst, depth, len,
                            RunStart{zA, dz, static_cast<uint32_t>(u0), static_cast<uint32_t>(su),
                                     static_cast<uint32_t>(v0), static_cast<uint32_t>(sv)},
                            c, s.dc, rgb, uMask, vMask, shift, lookup});
    return;
  }
  FourPixelRun(dst, depth, x0, len, zA, dz, u0, v0, c);
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::FourPixelRun(
    T* const dst, uint32_t* const depth, const int x0, const int len, const uint32_t zA,
    const uint32_t dz, const int64_t u0, const int64_t v0, const int64_t* const c) const {
  // Everything the pixels need in locals: byte stores could alias the members.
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
        (ZTest ? Bits<Uint4>(Bits<Int4>(behind ^ sign) > Bits<Int4>(zs ^ sign)) : Uint4{}) | dead;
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
  // The last one to four pixels: a block whose lanes beyond the run keep what they had, unless
  // the row's memory ends before the block does.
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
}

#if NX_RASTER_WIDE
template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::Flush() {
  if (batched == 0) return;
  if (sixteen) PlainRows16<T, ZTest>(q.shared, q.batch, batched);
  else PlainRowsWide<T, ZTest>(q.shared, q.batch, batched);
  batched = 0;
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::Emit(
    const int row, const int x, const int len, const uint32_t z, const uint32_t dz,
    const uint32_t u, const uint32_t du, const uint32_t v, const uint32_t dv, const int64_t* c) {
  const size_t first = static_cast<size_t>(row) * width + x;
  T* const dst = pixels + first;
  uint32_t* const depth = depths + first;
  if (PlainRun(c, len)) {
    q.batch[batched++] = PlainRow{dst,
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
    if (batched == GouraudQueues::kBatchSize) Flush();
  } else {
    GouraudRun<T, ZTest>(GouraudRunInputs<T>{dst, depth, len, RunStart{z, dz, u, du, v, dv}, c,
                                             s.dc, rgb, uMask, vMask, shift, lookup});
  }
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::Run(
    const int row, const int x, const int len, const uint32_t z, const uint32_t dz,
    const uint32_t u, const uint32_t du, const uint32_t v, const uint32_t dv) {
  const double y = row;
  const Double2 factors = FactorsAt(x, y);
  const int64_t c[3] = {static_cast<int32_t>(factors[0]), static_cast<int32_t>(factors[1]),
                        StepFixed(cb.At(x, y), 256.0 * 65536.0)};
  Emit(row, x, len, z, dz, u, du, v, dv, c);
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::RunsOfRow(
    const int row, const int x0, const int x1) {
  RunEnds ends(s.iz, s.uz, s.vz, row, x0, true, false, 0, 0);
  for (int x = x0; x < x1;) {
    const int runLength = std::min(steps, x1 - x);
    const int xb = x + runLength;
    ends.End(xb, runLength == 1 && xb == x1, runLength == steps ? full : RunDivider(runLength));
    Run(row, x, runLength, ends.zA, ends.dz, ends.u, ends.du, ends.v, ends.dv);
    x = xb;
    ends.Next();
  }
}

template <class T, bool ZTest>
__attribute__((noinline)) void nxSoftRasterizer::GouraudRows<T, ZTest>::DrawQueued() {
  if (queued == 0) return;
  const int lanes = queueSize;
  const int groups = (queued + lanes - 1) / lanes;
  RunGroup& last = q.four[groups - 1];
  for (int k = queued - (groups - 1) * lanes; k < lanes; ++k) {
    last.row[k] = last.row[0];
    last.x0[k] = last.x0[0];
    last.x1[k] = last.x1[0];
  }
  RunGroupValues runs[GouraudQueues::kGroups];
  int sound[GouraudQueues::kGroups], plain[GouraudQueues::kGroups];
  if (sixteen) EightSingleRuns(q.planes, q.four, groups, runs, sound, plain);
  else FourSingleRuns(q.planes, q.four, groups, runs, sound, plain);
  for (int g = 0; g < groups; ++g) {
    const RunGroup& four = q.four[g];
    const RunGroupValues& run = runs[g];
    const int count = std::min(lanes, queued - g * lanes);
    // With AVX-512 the plain runs are drawn straight from the groups, below.
    const int straight = sixteen ? sound[g] & plain[g] & ((1 << count) - 1) : 0;
    plain[g] = straight;
    for (int k = 0; k < count; ++k) {
      if ((straight >> k) & 1) continue;
      const int row = four.row[k], x0 = four.x0[k], len = four.x1[k] - x0;
      if ((sound[g] >> k) & 1) {
        const int64_t c[3] = {static_cast<int32_t>(run.c[0][k]), static_cast<int32_t>(run.c[1][k]),
                              static_cast<int32_t>(run.c[2][k])};
        // A lone pixel has no depth step.
        Emit(row, x0, len, run.z[k], len == 1 ? 0 : run.dz[k], run.u[k], run.du[k], run.v[k],
             run.dv[k], c);
      } else {
        RunsOfRow(row, x0, four.x1[k]);
      }
    }
  }
  if (sixteen) PlainRuns16<T, ZTest>(q.shared, pixels, depths, width, q.four, runs, plain, groups);
  queued = 0;
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::PerspectiveRow(
    const int row, const int x0, const int x1) {
  if (steps > 16) {
    RunsOfRow(row, x0, x1);
    return;
  }
  // A row's runs, from its first pixel on, are worked out apart as rows of one run: a run's
  // start is its own, and its ends' values are those the run before it hands on.
  for (int x = x0; x < x1; x += steps) {
    RunGroup& four = q.four[queued >> laneShift];
    const int k = queued & (queueSize - 1);
    four.row[k] = row;
    four.x0[k] = x;
    four.x1[k] = std::min(x + steps, x1);
    if (++queued == queueSize * GouraudQueues::kGroups) DrawQueued();
  }
}

template <class T, bool ZTest>
__attribute__((noinline)) void nxSoftRasterizer::GouraudRows<T, ZTest>::DrawEven() {
  if (evenQueued == 0) return;
  FourEvenRows& even = q.even;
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
  const int sound = EvenRowStarts(q.planes, even, &starts);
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
      RowStart(row, x0, even.inv[k], even.su[k], even.sv[k], &u0, &v0, c);
      u = static_cast<uint32_t>(u0);
      v = static_cast<uint32_t>(v0);
    }
    Emit(row, x0, even.x1[k] - x0, even.z[k], 0, u, static_cast<uint32_t>(even.su[k]), v,
         static_cast<uint32_t>(even.sv[k]), c);
  }
  evenQueued = 0;
}

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::EvenRow(
    const int row, const int x0, const int x1) {
  FourEvenRows& even = q.even;
  even.row[evenQueued] = row;
  even.x0[evenQueued] = x0;
  even.x1[evenQueued] = x1;
  even.inv[evenQueued] = inv;
  even.su[evenQueued] = su;
  even.sv[evenQueued] = sv;
  even.z[evenQueued] = levelZ;
  if (++evenQueued == 4) DrawEven();
}
#endif

template <class T, bool ZTest>
__attribute__((always_inline)) inline void nxSoftRasterizer::GouraudRows<T, ZTest>::Finish() {
#if NX_RASTER_WIDE
  DrawQueued();
  DrawEven();
  Flush();
#endif
}

template <class T, bool ZTest>
void nxSoftRasterizer::FillGouraud(const float* xs, const float* ys, const Span& s) {
#if NX_RASTER_WIDE
  GouraudQueues queues;
  GouraudRows<T, ZTest> rows(*this, s, queues);
#else
  GouraudRows<T, ZTest> rows(*this, s);
#endif
  ScanTriangle(
      xs, ys, [&](const int row, const int x0, const int x1) __attribute__((always_inline)) {
        rows.Row(row, x0, x1);
      });
  rows.Finish();
}

template void nxSoftRasterizer::FillGouraud<uint8_t, true>(const float*, const float*, const Span&);
template void nxSoftRasterizer::FillGouraud<uint8_t, false>(const float*, const float*,
                                                            const Span&);
template void nxSoftRasterizer::FillGouraud<uint32_t, true>(const float*, const float*,
                                                            const Span&);
template void nxSoftRasterizer::FillGouraud<uint32_t, false>(const float*, const float*,
                                                             const Span&);
