// Runs of Gouraud-shaded texels (seen through, nothing blended, filtered or fogged): one run at a
// time four pixels at once, and the plain rows of a triangle eight pixels at once where the
// processor has AVX2, sixteen where it has AVX-512.
#ifndef NX_SOFT3D_RASTER_GOURAUDRUN_H
#define NX_SOFT3D_RASTER_GOURAUDRUN_H

#include "widemath.h"

namespace nx_raster {

// A Gouraud run's inputs: where it draws (count pixels from dst and their depths), its first
// pixel's depth and texel coordinates with their steps, its colour factor sums there (1 << 24 for
// 1) and their steps, and its texels (rgb) with the palette of an 8-bit frame.
template <class T>
struct GouraudRunInputs {
  T* dst;
  uint32_t* depth;
  int count;
  RunStart start;
  const int64_t* c;
  const int64_t* dc;
  const uint32_t* rgb;
  uint32_t uMask, vMask;
  int shift;
  const nxRasterPalette* palette;
};

// The common Gouraud run: texels seen through, nothing blended, filtered or fogged. The same
// sums and products as the general run, without its per-pixel choices; four pixels at a time
// when the colour sums fit in 32 bits. Kept out of line: inside the span's loop its sums would
// not all fit in registers.
template <class T, bool ZTest>
__attribute__((noinline)) void GouraudRun(const GouraudRunInputs<T>& run) {
  T* const dst = run.dst;
  uint32_t* const depth = run.depth;
  const int count = run.count;
  uint32_t z = run.start.z, u = run.start.u, v = run.start.v;
  const uint32_t dz = run.start.dz, du = run.start.du, dv = run.start.dv;
  const int64_t* const c = run.c;
  const int64_t* const dc = run.dc;
  const uint32_t* const rgb = run.rgb;
  const uint32_t uMask = run.uMask, vMask = run.vMask;
  const int shift = run.shift;
  const nxRasterPalette* const palette = run.palette;
  // The palette's table read once: byte stores could alias it.
  const uint8_t* const inverse = sizeof(T) == 1 ? palette->Inverse() : nullptr;
  // Captures the table only where it is read: wider pixels store the colour as it is.
  const auto put = [=](const uint32_t colour) {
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

// Blocks of eight 8-bit pixels waiting for their palette entries: their keys
// (nxRasterPalette::Key), where they go, and the bytes there to keep (0xFF each).
struct PendingPalette {
  static constexpr int kSize = 64;
  uint16_t keys[kSize][8];
  uint8_t* dst[kSize];
  uint64_t keep[kSize];
  int count = 0;

  // Looks the entries up, one load each (on the processors tried, faster than a gather), and
  // stores them.
  void Drain(const uint8_t* const inverse) {
    for (int n = 0; n < count; ++n) {
      const uint16_t* const key = keys[n];
      const auto entry = [&](const int lane) __attribute__((always_inline)) {
        return uint64_t(inverse[key[lane]]) << (8 * lane);
      };
      const uint64_t out = ((entry(0) | entry(1)) | (entry(2) | entry(3))) |
                           ((entry(4) | entry(5)) | (entry(6) | entry(7)));
      uint8_t* const to = dst[n];
      uint64_t old;
      std::memcpy(&old, to, sizeof(old));
      const uint64_t merged = out ^ ((out ^ old) & keep[n]);
      std::memcpy(to, &merged, sizeof(merged));
    }
    count = 0;
  }
};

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
  // The last texel with seven more after it in the texture (below 0 in a texture of fewer).
  const int64_t lastStart = int64_t(k.vRowMask | k.uMask) + 1 - 8;
  // At 8 bits the palette entries are looked up in a second pass over the blocks, one load each:
  // on the processors tried, a gather of them takes twice as long, and its wait on the texels and
  // products stalls the blocks after it.
  PendingPalette pending;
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
      // Texels within eight of the first one's are loaded together and moved to their lanes,
      // as in PlainRows16; others are gathered.
      const uint32_t first = at[0];
      const U8 apart = at - Splat8(first);
      const __m256i near =
          _mm256_cmpeq_epi32(_mm256_min_epu32(__m256i(apart), __m256i(Splat8(7))), __m256i(apart));
      U8 t;
      if (int64_t(first) <= lastStart &&
          _mm256_movemask_epi8(_mm256_or_si256(near, __m256i(dead))) == -1) {
        t = U8(_mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + first)), __m256i(apart)));
      } else {
        t = U8(_mm256_i32gather_epi32(texels, __m256i(at), 4));
      }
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
        if (whole) {
          std::memcpy(depth + i, &stored, sizeof(stored));
          // Keys fit 16 bits: packed in lane order.
          const __m256i packed =
              _mm256_permute4x64_epi64(_mm256_packus_epi32(__m256i(keys), __m256i(keys)), 0x08);
          const int n = pending.count;
          _mm_storeu_si128(reinterpret_cast<__m128i*>(pending.keys[n]),
                           _mm256_castsi256_si128(packed));
          pending.dst[n] = dst + i;
          pending.keep[n] = FirstBytes(fail);
          if (++pending.count == PendingPalette::kSize) pending.Drain(k.inverse);
        } else {
          const uint64_t out = FirstBytes(U8(
              _mm256_i32gather_epi32(reinterpret_cast<const int*>(k.inverse), __m256i(keys), 1)));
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
  if constexpr (sizeof(T) == 1) pending.Drain(k.inverse);
}

// FillGouraud's blocks sixteen pixels wide, for processors with AVX-512: the same sums and
// products lane by lane as PlainRowsWide. Lanes beyond a row are masked off: nothing is read
// there, and nothing is written there but the bytes an 8-bit block keeps as they were.
template <class T, bool ZTest>
struct Plain16 {
  typedef uint32_t L16 __attribute__((vector_size(64)));
  typedef uint16_t H32 __attribute__((vector_size(64)));
  typedef uint16_t H16 __attribute__((vector_size(32)));
  L16 lane, rLanes, gLanes, bLanes, uMask, vRowMask;
  uint32_t r16, g16, b16;
  int vShift;
  const int* texels;
  const uint8_t* inverse;
  // The last texel with fifteen more after it in the texture (below 0 in a texture of fewer).
  int64_t lastStart;
  PendingPalette pending;

  __attribute__((target(NX_RASTER_WIDE16), always_inline)) explicit Plain16(const PlainRows& k)
      : lane(L16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
        vShift(k.vShift),
        texels(reinterpret_cast<const int*>(k.texels)),
        inverse(k.inverse),
        lastStart(int64_t(k.vRowMask | k.uMask) + 1 - 16) {
    // Each lane's offset from the first pixel's sums: the steps times the lane, wrapping.
    const WideSteps& w = *k.steps;
    const uint32_t dr = w.r[1], dg = w.g[1], db = w.b[1];
    rLanes = lane * dr;
    gLanes = lane * dg;
    bLanes = lane * db;
    r16 = dr * 16;
    g16 = dg * 16;
    b16 = db * 16;
    uMask = L16{} + k.uMask;
    vRowMask = L16{} + k.vRowMask;
  }

  // One row of one run: its first pixel's values and steps, where it draws, and the pixels from
  // its first to the frame's right edge.
  __attribute__((target(NX_RASTER_WIDE16), always_inline)) void Row(
      T* const dst, uint32_t* const depth, const int len, const int room, const uint32_t z,
      const uint32_t dz, const uint32_t u, const uint32_t du, const uint32_t v, const uint32_t dv,
      const uint32_t rs, const uint32_t gs, const uint32_t bs) {
    L16 zs = L16{} + z, us = u + lane * du, vs = v + lane * dv, r = rs + rLanes, g = gs + gLanes,
        b = bs + bLanes;
    if (dz != 0) zs += lane * dz;
    const uint32_t z16 = dz * 16, u16 = du * 16, v16 = dv * 16;
    for (int i = 0; i < len; i += 16) {
      const int rest = len - i;
      const __mmask16 live = rest >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << rest) - 1);
      const L16 at = ((vs >> vShift) & vRowMask) | ((us >> 16) & uMask);
      // Texels within sixteen of the first one's (a row of a texture not much smaller on the
      // screen than it is, within one row of texels) are loaded together and moved to their
      // lanes; others are gathered.
      const uint32_t first = at[0];
      const L16 apart = at - first;
      L16 t;
      if (int64_t(first) <= lastStart &&
          _mm512_mask_cmpgt_epu32_mask(live, __m512i(apart), __m512i(L16{} + 15)) == 0) {
        t = L16(_mm512_maskz_permutexvar_epi32(live, __m512i(apart),
                                               _mm512_loadu_si512(texels + first)));
      } else {
        t = L16(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, __m512i(at), texels, 4));
      }
      const L16 rb = L16(H32(t & 0xFF00FF) * H32((b >> 16) | (r & 0xFFFF0000u)));
      const L16 gg = L16(H32((t >> 8) & 255) * H32(g >> 16));
      const L16 behind = L16(_mm512_maskz_loadu_epi32(live, depth + i));
      const __mmask16 pass =
          ZTest ? _mm512_mask_cmpge_epu32_mask(live, __m512i(zs), __m512i(behind)) : live;
      _mm512_mask_storeu_epi32(depth + i, pass, __m512i(zs));
      if constexpr (sizeof(T) == 4) {
        const L16 colour = L16(H32(rb) >> 8) | (gg & 0xFF00);
        _mm512_mask_storeu_epi32(dst + i, pass, __m512i(colour));
      } else {
        const L16 top = L16(H32(rb) >> 11);
        const L16 keys = ((top >> 6) & 0x7C00) | ((gg >> 6) & 0x3E0) | (top & 0x1F);
        // To the second pass eight lanes at a time, as many as the row reaches, where the
        // frame's memory holds their bytes; at the frame's edge, one at a time here.
        const int halves = rest > 8 ? 2 : 1;
        if (i + 8 * halves <= room) {
          if (pending.count + 2 > PendingPalette::kSize) pending.Drain(inverse);
          const int n = pending.count;
          const H16 packed = __builtin_convertvector(keys, H16);
          std::memcpy(pending.keys[n], &packed, sizeof(packed));
          const __m128i keep = _mm_movm_epi8(static_cast<__mmask16>(~pass));
          std::memcpy(pending.keep + n, &keep, sizeof(keep));
          pending.dst[n] = dst + i;
          pending.dst[n + 1] = dst + i + 8;
          pending.count += halves;
        } else {
          for (int l = 0; l < 16; ++l)
            if ((pass >> l) & 1) dst[i + l] = inverse[keys[l]];
        }
      }
      zs += z16;
      us += u16;
      vs += v16;
      r += r16;
      g += g16;
      b += b16;
    }
  }

  __attribute__((target(NX_RASTER_WIDE16), always_inline)) void Finish() {
    if constexpr (sizeof(T) == 1) pending.Drain(inverse);
  }
};

template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) void PlainRows16(const PlainRows& k,
                                                                     const PlainRow* const rows,
                                                                     const int count) {
  Plain16<T, ZTest> draw(k);
  for (int row = 0; row < count; ++row) {
    const PlainRow& p = rows[row];
    draw.Row(static_cast<T*>(p.dst), p.depth, p.len, p.room, p.z, p.dz, p.u, p.du, p.v, p.dv, p.r,
             p.g, p.b);
  }
  draw.Finish();
}

// Runs of single-run rows as the wide set-up hands them over, eight to a group: each group's
// rows (row, x0, x1) and their runs' first values and steps, in lanes. The lanes set in a
// group's mask are drawn as PlainRows16 draws them.
struct RunGroup {
  int row[8], x0[8], x1[8];
};
struct RunGroupValues {
  uint32_t z[8], dz[8], u[8], du[8], v[8], dv[8], c[3][8];
};

template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) void PlainRuns16(
    const PlainRows& k, T* const pixels, uint32_t* const depths, const int width,
    const RunGroup* const groups, const RunGroupValues* const values, const int* const masks,
    const int count) {
  Plain16<T, ZTest> draw(k);
  for (int g = 0; g < count; ++g) {
    const RunGroup& r = groups[g];
    const RunGroupValues& run = values[g];
    for (unsigned lanes = static_cast<unsigned>(masks[g]); lanes != 0; lanes &= lanes - 1) {
      const int l = __builtin_ctz(lanes);
      const int x0 = r.x0[l], len = r.x1[l] - x0;
      const size_t first = static_cast<size_t>(r.row[l]) * width + x0;
      // A lone pixel has no depth step.
      draw.Row(pixels + first, depths + first, len, width - x0, run.z[l], len == 1 ? 0 : run.dz[l],
               run.u[l], run.du[l], run.v[l], run.dv[l], run.c[0][l], run.c[1][l], run.c[2][l]);
    }
  }
  draw.Finish();
}
#endif

}  // namespace nx_raster

#endif
