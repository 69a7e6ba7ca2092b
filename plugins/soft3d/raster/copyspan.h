// Spans of texels copied as they are, with depth (no lighting, fog or blending per pixel): eight
// pixels at a time where the processor has AVX2, else four at a time; the long runs along rows of
// even depth sixteen at a time where it has AVX-512.
#ifndef NX_SOFT3D_RASTER_COPYSPAN_H
#define NX_SOFT3D_RASTER_COPYSPAN_H

#include "runends.h"

namespace nx_raster {

#if NX_RASTER_WIDE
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

// Sixteen 32-bit lanes, for the blocks drawn sixteen pixels at a time.
typedef uint32_t U16 __attribute__((vector_size(64)));

// The first eight lanes of x.
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline __m256i Low8Lanes(const __m512i x) {
  typedef long long Quads __attribute__((vector_size(64)));
  const Quads q = Quads(x);
  return __m256i{q[0], q[1], q[2], q[3]};
}

// The first count pixels (1 to 16) of a block of sixteen, texel offsets at and depths zs lane by
// lane: the lanes past count are masked off (their texels are not read: beyond a lit surface's
// last row there may be none), and up to eight pixels take half the lanes (a gather costs by its
// lanes, used or not).
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline void CopyLanes16(
    T* const dst, uint32_t* const depth, const int count, const __m512i at, const __m512i zs,
    const T* const source) {
  if (count <= 8) {
    const __mmask8 inside = static_cast<__mmask8>(_bzhi_u32(0xFF, static_cast<uint32_t>(count)));
    const __m256i near = Low8Lanes(zs);
    const __m256i texels = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), inside,
                                                        Low8Lanes(at), source, sizeof(T));
    __mmask8 pass = inside;
    if constexpr (ZTest)
      pass = _mm256_mask_cmpge_epu32_mask(inside, near, _mm256_maskz_loadu_epi32(inside, depth));
    _mm256_mask_storeu_epi32(depth, pass, near);
    if constexpr (sizeof(T) == 1)
      _mm_mask_storeu_epi8(dst, pass, _mm256_maskz_cvtepi32_epi8(0xFF, texels));
    else _mm256_mask_storeu_epi32(dst, pass, texels);
    return;
  }
  const __mmask16 inside = static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<uint32_t>(count)));
  const __m512i texels =
      _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, at, source, sizeof(T));
  __mmask16 pass = inside;
  if constexpr (ZTest)
    pass = _mm512_mask_cmpge_epu32_mask(inside, zs, _mm512_maskz_loadu_epi32(inside, depth));
  _mm512_mask_storeu_epi32(depth, pass, zs);
  if constexpr (sizeof(T) == 1)
    _mm_mask_storeu_epi8(dst, pass, _mm512_maskz_cvtepi32_epi8(0xFFFF, texels));
  else _mm512_mask_storeu_epi32(dst, pass, texels);
}

// The first count pixels (1 to 16) of a run as CopyRun draws them, in one block: for a short run,
// where the run tables of the eight-pixel path would cost more than its pixels.
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) void CopyPart16(
    T* const dst, uint32_t* const depth, const int count, const uint32_t z, const uint32_t dz,
    const uint32_t u, const uint32_t du, const uint32_t v, const uint32_t dv, const T* const source,
    const uint32_t uMask, const uint32_t vMask, const int shift) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const auto lanes = [&](const uint32_t start, const uint32_t step)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return U16(_mm512_add_epi32(_mm512_set1_epi32(int(start)),
                                _mm512_mullo_epi32(lane, _mm512_set1_epi32(int(step)))));
  };
  const U16 us = lanes(u, du), vs = lanes(v, dv);
  const __m512i at = __m512i((((vs >> 16) & vMask) << shift) | ((us >> 16) & uMask));
  CopyLanes16<T, ZTest>(dst, depth, count, at, __m512i(lanes(z, dz)), source);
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
#endif

#if NX_RASTER_WIDE
// The sixteen texels of a block at texel coordinates us and vs (lane 0's u and v also as
// scalars, the lanes du and dv apart): where they all lie in two neighbouring texel rows and
// within 64 bytes of each (a texture seen near or face on), the one or two row pieces loaded and
// the texels picked from them by a permute; elsewhere gathered. At 8 bits the texels are the
// result's first sixteen bytes, at 32 bits its sixteen lanes.
template <class T>
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline __m512i Texels16(
    const T* const source, const __m512i us, const __m512i vs, const uint32_t u, const uint32_t du,
    const uint32_t v, const uint32_t dv, const uint32_t uMask, const uint32_t vMask,
    const int shift) {
  constexpr uint32_t kColumns = 64 / sizeof(T);
  constexpr int kColumnBits = sizeof(T) == 1 ? 6 : 4;
  const U16 cols = (U16(us) >> 16) & uMask, rows = (U16(vs) >> 16) & vMask;
  // The lanes step evenly, so that the first and last hold the least and most column and row,
  // unless a coordinate wraps within the block: the lanes' own test below catches that.
  const uint32_t ca = (u >> 16) & uMask, cb = ((u + 15 * du) >> 16) & uMask;
  const uint32_t ra = (v >> 16) & vMask, rb = ((v + 15 * dv) >> 16) & vMask;
  const uint32_t c0 = std::min(ca, cb), cw = std::max(ca, cb) - c0;
  const uint32_t r0 = std::min(ra, rb), rw = std::max(ra, rb) - r0;
  if (cw < kColumns && rw <= 1) {
    const U16 col = cols - c0, row = rows - r0;
    const __mmask16 inside = _mm512_cmple_epu32_mask(__m512i(col), _mm512_set1_epi32(int(cw))) &
                             _mm512_cmple_epu32_mask(__m512i(row), _mm512_set1_epi32(int(rw)));
    if (inside == 0xFFFF) {
      // Only the columns the lanes use are read: past them may lie the end of the texels.
      const T* const first = source + (static_cast<size_t>(r0) << shift) + c0;
      const T* const second = source + (static_cast<size_t>(r0 + rw) << shift) + c0;
      const __m512i place = __m512i((row << kColumnBits) | col);
      if constexpr (sizeof(T) == 1) {
        const __mmask64 used = _bzhi_u64(~0ull, cw + 1);
        const __m512i a = _mm512_maskz_loadu_epi8(used, first);
        const __m512i b = rw ? _mm512_maskz_loadu_epi8(used, second) : a;
        return _mm512_permutex2var_epi8(
            a, _mm512_castsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, place)), b);
      } else {
        const __mmask16 used = static_cast<__mmask16>(_bzhi_u32(0xFFFF, cw + 1));
        const __m512i a = _mm512_maskz_loadu_epi32(used, first);
        const __m512i b = rw ? _mm512_maskz_loadu_epi32(used, second) : a;
        return _mm512_permutex2var_epi32(a, place, b);
      }
    }
  }
  const __m512i at = __m512i((rows << shift) | cols);
  const __m512i gathered =
      _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, at, source, sizeof(T));
  if constexpr (sizeof(T) == 1)
    return _mm512_castsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, gathered));
  else return gathered;
}

// Texels16 for a block within one texel row (dv 0: an upright surface seen level, as most walls
// are): the same texels, without the second row's bounds and load.
template <class T>
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline __m512i RowTexels16(
    const T* const line, const __m512i us, const uint32_t u, const uint32_t du,
    const uint32_t uMask) {
  constexpr uint32_t kColumns = 64 / sizeof(T);
  const U16 cols = (U16(us) >> 16) & uMask;
  const uint32_t ca = (u >> 16) & uMask, cb = ((u + 15 * du) >> 16) & uMask;
  const uint32_t c0 = std::min(ca, cb), cw = std::max(ca, cb) - c0;
  if (cw < kColumns) {
    const U16 col = cols - c0;
    if (_mm512_cmple_epu32_mask(__m512i(col), _mm512_set1_epi32(int(cw))) == 0xFFFF) {
      if constexpr (sizeof(T) == 1) {
        const __m512i a = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, cw + 1), line + c0);
        return _mm512_maskz_permutexvar_epi8(
            ~0ull, _mm512_castsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, __m512i(col))), a);
      } else {
        const __m512i a =
            _mm512_maskz_loadu_epi32(static_cast<__mmask16>(_bzhi_u32(0xFFFF, cw + 1)), line + c0);
        return _mm512_maskz_permutexvar_epi32(0xFFFF, __m512i(col), a);
      }
    }
  }
  const __m512i gathered =
      _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, __m512i(cols), line, sizeof(T));
  if constexpr (sizeof(T) == 1)
    return _mm512_castsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, gathered));
  else return gathered;
}

// The first sixteen bytes of x.
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline __m128i Low16Bytes(
    const __m512i x) {
  typedef long long Quads __attribute__((vector_size(64)));
  const Quads q = Quads(x);
  return __m128i{q[0], q[1]};
}

// Sixteen pixels as CopyBlock8 draws eight: texels from Texels16, depths zs.
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline void CopyBlock16(
    T* const dst, uint32_t* const depth, const __m512i zs, const __m512i texels) {
  if constexpr (ZTest) {
    const __mmask16 pass = _mm512_cmpge_epu32_mask(zs, _mm512_loadu_si512(depth));
    _mm512_mask_storeu_epi32(depth, pass, zs);
    if constexpr (sizeof(T) == 1) _mm_mask_storeu_epi8(dst, pass, Low16Bytes(texels));
    else _mm512_mask_storeu_epi32(dst, pass, texels);
  } else {
    _mm512_storeu_si512(depth, zs);
    if constexpr (sizeof(T) == 1)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), Low16Bytes(texels));
    else _mm512_storeu_si512(dst, texels);
  }
}

// A run's whole blocks of sixteen pixels from its start (texel coordinates u, v and depth z
// there, stepped by du, dv and dz): drawn as CopyRun draws them; along one texel row mostly the
// last few pixels too. Returns how many pixels it drew; u, v and z step past them.
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) int CopyBlocks16(
    T* const dst, uint32_t* const depth, const int count, uint32_t* const z, const uint32_t dz,
    uint32_t* const u, const uint32_t du, uint32_t* const v, const uint32_t dv,
    const T* const source, const uint32_t uMask, const uint32_t vMask, const int shift) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const auto lanes = [&](const uint32_t start, const uint32_t step)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return _mm512_add_epi32(_mm512_set1_epi32(int(start)),
                            _mm512_mullo_epi32(lane, _mm512_set1_epi32(int(step))));
  };
  __m512i us = lanes(*u, du), vs = lanes(*v, dv), zs = lanes(*z, dz);
  const __m512i du16 = _mm512_set1_epi32(int(du * 16)), dv16 = _mm512_set1_epi32(int(dv * 16)),
                dz16 = _mm512_set1_epi32(int(dz * 16));
  uint32_t su = *u, sv = *v;
  int i = 0;
  if (dv == 0) {
    const T* const line = source + (static_cast<size_t>((sv >> 16) & vMask) << shift);
    for (; i + 16 <= count; i += 16) {
      CopyBlock16<T, ZTest>(dst + i, depth + i, zs, RowTexels16<T>(line, us, su, du, uMask));
      us = _mm512_add_epi32(us, du16);
      zs = _mm512_add_epi32(zs, dz16);
      su += 16 * du;
    }
    // The last few pixels the same way, their lanes alone, where their texels lie close
    // together in the row (nearly always): no gather, and no eight- or four-pixel steps.
    const int rest = count - i;
    if (rest > 0) {
      constexpr uint32_t kColumns = 64 / sizeof(T);
      const __mmask16 inside = static_cast<__mmask16>(_bzhi_u32(0xFFFF, uint32_t(rest)));
      const uint32_t ca = (su >> 16) & uMask, cb = ((su + (rest - 1) * du) >> 16) & uMask;
      const uint32_t c0 = std::min(ca, cb), cw = std::max(ca, cb) - c0;
      const U16 col = ((U16(us) >> 16) & uMask) - c0;
      if (cw < kColumns && _mm512_mask_cmple_epu32_mask(inside, __m512i(col),
                                                        _mm512_set1_epi32(int(cw))) == inside) {
        __m512i texels;
        if constexpr (sizeof(T) == 1)
          texels = _mm512_maskz_permutexvar_epi8(
              ~0ull, _mm512_castsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, __m512i(col))),
              _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, cw + 1), line + c0));
        else
          texels = _mm512_maskz_permutexvar_epi32(
              0xFFFF, __m512i(col),
              _mm512_maskz_loadu_epi32(static_cast<__mmask16>(_bzhi_u32(0xFFFF, cw + 1)),
                                       line + c0));
        __mmask16 pass = inside;
        if constexpr (ZTest)
          pass =
              _mm512_mask_cmpge_epu32_mask(inside, zs, _mm512_maskz_loadu_epi32(inside, depth + i));
        _mm512_mask_storeu_epi32(depth + i, pass, zs);
        if constexpr (sizeof(T) == 1) _mm_mask_storeu_epi8(dst + i, pass, Low16Bytes(texels));
        else _mm512_mask_storeu_epi32(dst + i, pass, texels);
        *u = su + static_cast<uint32_t>(rest) * du;
        *v = sv;
        *z += static_cast<uint32_t>(count) * dz;
        return count;
      }
    }
  }
  for (; i + 16 <= count; i += 16) {
    CopyBlock16<T, ZTest>(dst + i, depth + i, zs,
                          Texels16<T>(source, us, vs, su, du, sv, dv, uMask, vMask, shift));
    us = _mm512_add_epi32(us, du16);
    vs = _mm512_add_epi32(vs, dv16);
    zs = _mm512_add_epi32(zs, dz16);
    su += 16 * du;
    sv += 16 * dv;
  }
  *u = su;
  *v = sv;
  *z += static_cast<uint32_t>(i) * dz;
  return i;
}

// CopySpanWide for processors with AVX-512: the runs' ends eight at a time (FillRuns16) and the
// pixels sixteen at a time, a run of sixteen in one block, of thirty-two in two, two runs of
// eight side by side in one. Every lane takes its own run's values, so every pixel comes out as
// CopySpanWide draws it.
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) void CopySpan16(const WideSpan& c,
                                                                    const double y, int x,
                                                                    const int x1, T* const dst,
                                                                    uint32_t* const depth) {
  const T* const source = static_cast<const T*>(c.texels);
  const uint32_t uMask = c.uMask, vMask = c.vMask;
  const int shift = c.shift;
  const auto offsets = [&](const U16 us, const U16 vs)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    return __m512i((((vs >> 16) & vMask) << shift) | ((us >> 16) & uMask));
  };
  // Sixteen pixels from x on, or the count (below sixteen) that are left.
  const auto draw = [&](const int at, const int count, const U16 us, const U16 vs, const U16 zs)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    if (count >= 16) {
      const __m512i texels = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF,
                                                         offsets(us, vs), source, sizeof(T));
      CopyBlock16<T, ZTest>(dst + at, depth + at, __m512i(zs),
                            sizeof(T) == 1
                                ? _mm512_castsi128_si512(_mm512_maskz_cvtepi32_epi8(0xFFFF, texels))
                                : texels);
    } else {
      CopyLanes16<T, ZTest>(dst + at, depth + at, count, offsets(us, vs), __m512i(zs), source);
    }
  };
  RunTable t;
  if (c.steps == 8) {
    // Lanes 0 to 7 take run k's values, 8 to 15 run k + 1's (or run k's again past the last).
    const U16 lane = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
    const __m512i pair = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    while (x < x1) {
      const int runs = FillRuns16(c, y, x, x1, &t);
      for (int k = 0; k < runs; k += 2) {
        const __m512i which = k + 1 < runs ? pair : _mm512_setzero_si512();
        const auto spread = [&](const uint32_t* const from)
            __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
          // Runs k and k + 1 alone: the table may end right after them.
          return U16(_mm512_maskz_permutexvar_epi32(
              0xFFFF, which,
              _mm512_castsi128_si512(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k)))));
        };
        const U16 us = spread(t.u) + lane * spread(t.du), vs = spread(t.v) + lane * spread(t.dv),
                  zs = spread(t.z) + lane * spread(t.dz);
        const int count = std::min(16, x1 - x);
        draw(x, count, us, vs, zs);
        x += count;
      }
    }
    return;
  }
  const U16 lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  while (x < x1) {
    const int runs = FillRuns16(c, y, x, x1, &t);
    for (int k = 0; k < runs; ++k) {
      const int length = std::min(c.steps, x1 - x);
      const uint32_t du = t.du[k], dv = t.dv[k], dz = t.dz[k];
      U16 us = t.u[k] + lane * du, vs = t.v[k] + lane * dv, zs = t.z[k] + lane * dz;
      if (length == 16) {
        // A run of one block: its texels, lying close together, are read without a gather.
        CopyBlock16<T, ZTest>(dst + x, depth + x, __m512i(zs),
                              Texels16<T>(source, __m512i(us), __m512i(vs), t.u[k], du, t.v[k], dv,
                                          uMask, vMask, shift));
        x += length;
        continue;
      }
      for (int i = 0; i < length; i += 16) {
        draw(x + i, length - i, us, vs, zs);
        us += du * 16;
        vs += dv * 16;
        zs += dz * 16;
      }
      x += length;
    }
  }
}
#endif

// Where a run copies its texels from: the texels in the frame's format, their see-through mask
// (or null), and how a texel's offset is made from its coordinates.
template <class T>
struct CopySource {
  const T* texels;
  const uint8_t* hidden;
  uint32_t uMask, vMask;
  int shift;
};

// Texels copied as they are, with depth. Without see-through texels four pixels at a time: the
// same sums as one at a time, their texel addresses worked out together.
template <class T, bool ZTest, bool Hidden>
void CopyRun(T* dst, uint32_t* depth, const int count, const RunStart& start,
             const CopySource<T>& from) {
  uint32_t z = start.z, u = start.u, v = start.v;
  const uint32_t dz = start.dz, du = start.du, dv = start.dv;
  const T* const source = from.texels;
  const uint8_t* const hidden = from.hidden;
  const uint32_t uMask = from.uMask, vMask = from.vMask;
  const int shift = from.shift;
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
    if (count - i >= 16 && HasWide16())
      i += CopyBlocks16<T, ZTest>(dst + i, depth + i, count - i, &z, dz, &u, du, &v, dv, source,
                                  uMask, vMask, shift);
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

}  // namespace nx_raster

#endif
