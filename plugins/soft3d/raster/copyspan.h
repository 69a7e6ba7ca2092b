// Spans of texels copied as they are, with depth (no lighting, fog or blending per pixel): eight
// pixels at a time where the processor has AVX2, else four at a time.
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

}  // namespace nx_raster

#endif
