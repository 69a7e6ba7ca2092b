// Spans of fogged texels with nothing else per pixel, eight pixels at a time where the processor
// has AVX2 (elsewhere, and for what these do not draw, the general runs of DrawSpan fog them one
// pixel at a time).
#ifndef NX_SOFT3D_RASTER_FOGSPAN_H
#define NX_SOFT3D_RASTER_FOGSPAN_H

#include "copyspan.h"
#include "runends.h"

namespace nx_raster {

#if NX_RASTER_WIDE
// A fogged run's inputs, as the fog kernels take them: where it draws (count pixels from dst and
// their depths), its first pixel's depth and texel coordinates with their steps, the fog sums there
// (colour 255 << 16, weight 256 << 16) and their steps, and its texels: from rgb, or where that is
// null from source through the palette.
template <class T>
struct FogRunInputs {
  T* dst;
  uint32_t* depth;
  int count;
  RunStart start;
  const int64_t* f;
  const int64_t* df;
  const uint32_t* rgb;
  const T* source;
  uint32_t uMask, vMask;
  int shift;
  const nxRasterPalette* palette;
};

// Fogged texels with nothing else per pixel (no lighting, scaling, see-through texels, blending or
// filtering), eight pixels at a time: the same sums, fog colours and blends lane by lane. Through
// the palette (8-bit frames) indices are gathered as four bytes from each texel on, which
// kIndexedSlack leaves room for. The fog
// sums must stay within 32 bits over the run. Draws the whole blocks of the run's pixels and
// returns how many it drew.
template <class T, bool ZTest>
__attribute__((target("avx2"), always_inline)) inline int FogBlocks(const FogRunInputs<T>& r) {
  T* const dst = r.dst;
  uint32_t* const depth = r.depth;
  const int count = r.count;
  const uint32_t z = r.start.z, dz = r.start.dz, u = r.start.u, du = r.start.du, v = r.start.v,
                 dv = r.start.dv;
  const int64_t* const f = r.f;
  const int64_t* const df = r.df;
  const uint32_t* const rgb = r.rgb;
  const T* const source = r.source;
  const uint32_t uMask = r.uMask, vMask = r.vMask;
  const int shift = r.shift;
  const nxRasterPalette* const palette = r.palette;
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

// The fog sums' offsets from a run's first pixel to each of sixteen lanes (lane times its step),
// and their steps over a block: the same for every run of a span.
struct FogLanes16 {
  U16 offsets[4];
  uint32_t steps[4];
};

// The lanes' offsets for steps df.
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline FogLanes16 FogLaneSteps(
    const int64_t* const df) {
  const U16 lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  FogLanes16 out;
  for (int c = 0; c < 4; ++c) {
    const uint32_t step = static_cast<uint32_t>(df[c]);
    out.offsets[c] = lane * step;
    out.steps[c] = step * 16;
  }
  return out;
}

// FogBlocks16's pixels, its lanes' fog offsets given (FogLaneSteps of df).
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), always_inline)) inline void FogRun16(
    const FogRunInputs<T>& r, const FogLanes16& fogLanes) {
  T* const dst = r.dst;
  uint32_t* const depth = r.depth;
  const int count = r.count;
  const uint32_t z = r.start.z, dz = r.start.dz, u = r.start.u, du = r.start.du, v = r.start.v,
                 dv = r.start.dv;
  const int64_t* const f = r.f;
  const int64_t* const df = r.df;
  const uint32_t* const rgb = r.rgb;
  const T* const source = r.source;
  const uint32_t uMask = r.uMask, vMask = r.vMask;
  const int shift = r.shift;
  const nxRasterPalette* const palette = r.palette;
  typedef uint32_t L16 __attribute__((vector_size(64)));
  typedef int32_t S16 __attribute__((vector_size(64)));
  typedef uint16_t H32 __attribute__((vector_size(64)));
  const auto clamp = [&](const S16 x, const int32_t hi)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    const S16 top = S16{} + hi;
    const S16 below = x < top ? x : top;
    return L16(below > S16{} ? below : S16{});
  };
  const L16 lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  L16 us = u + lane * du, vs = v + lane * dv, zs = z + lane * dz;
  L16 fs[4];
  for (int c = 0; c < 4; ++c) fs[c] = static_cast<uint32_t>(f[c]) + fogLanes.offsets[c];
  const uint32_t* const df16 = fogLanes.steps;
  const uint32_t du16 = du * 16, dv16 = dv * 16, dz16 = dz * 16;
  const L16 rbMask = L16{} + 0xFF00FFu;
  const int* const texels = reinterpret_cast<const int*>(rgb);
  const int* const entries =
      sizeof(T) == 1 ? reinterpret_cast<const int*>(palette->RgbTable()) : nullptr;
  const int* const inverse =
      sizeof(T) == 1 ? reinterpret_cast<const int*>(palette->Inverse()) : nullptr;
  // The fog colour's channels, red and blue in the halves of each lane and green in the lower.
  const auto fogChannels = [&](L16 * rb, L16 * g)
      __attribute__((target(NX_RASTER_WIDE16), always_inline)) {
    const L16 fog = (clamp(S16(fs[0]) >> 16, 255) << 16) | (clamp(S16(fs[1]) >> 16, 255) << 8) |
                    clamp(S16(fs[2]) >> 16, 255);
    *rb = fog & rbMask;
    *g = (fog >> 8) & rbMask;
  };
  bool oneColour = true;
  for (int c = 0; c < 3; ++c)
    oneColour = oneColour && (f[c] >> 16) == ((f[c] + (count - 1) * df[c]) >> 16);
  L16 runFogRB, runFogG;
  fogChannels(&runFogRB, &runFogG);
  for (int i = 0; i < count; i += 16) {
    const int rest = count - i;
    const __mmask16 live = rest >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << rest) - 1);
    __mmask16 pass = live;
    if constexpr (ZTest) {
      const __m512i behind = _mm512_maskz_loadu_epi32(live, depth + i);
      pass = _mm512_mask_cmpge_epu32_mask(live, __m512i(zs), behind);
    }
    const L16 at = (((vs >> 16) & vMask) << shift) | ((us >> 16) & uMask);
    L16 colour = {};
    if (texels && rest >= 16) {
      // A whole block: its texels, lying close together, are read without a gather.
      const uint32_t step = static_cast<uint32_t>(i);
      colour = L16(Texels16<uint32_t>(rgb, __m512i(us), __m512i(vs), u + step * du, du,
                                      v + step * dv, dv, uMask, vMask, shift));
    } else if (texels) {
      colour =
          L16(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, __m512i(at), texels, 4));
    } else if constexpr (sizeof(T) == 1) {
      const L16 index =
          L16(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, __m512i(at), source, 1)) &
          255;
      colour = L16(
          _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, __m512i(index), entries, 4));
    }
    // The fog's weight where it is above 0; elsewhere the texel stays as it is.
    const __mmask16 fogged = _mm512_cmpgt_epi32_mask(__m512i(fs[3]), _mm512_setzero_si512());
    const L16 weight = clamp(S16(fs[3]) >> 16, 256);
    L16 fogRB = runFogRB, fogG = runFogG;
    if (!oneColour) fogChannels(&fogRB, &fogG);
    const L16 weights = weight | (weight << 16), keep = 0x01000100u - weights;
    const L16 rb = L16((H32(colour & rbMask) * H32(keep) + H32(fogRB) * H32(weights)) >> 8);
    const L16 g = L16(H32((colour >> 8) & rbMask) * H32(keep) + H32(fogG) * H32(weights));
    const L16 blended = rb | (g & 0xFF00u);
    const L16 out = L16(_mm512_mask_blend_epi32(fogged, __m512i(colour), __m512i(blended)));
    _mm512_mask_storeu_epi32(depth + i, pass, __m512i(zs));
    if constexpr (sizeof(T) == 4) {
      _mm512_mask_storeu_epi32(dst + i, pass, __m512i(out));
    } else {
      // nxRasterPalette::Key, lane by lane.
      const L16 keys = ((out >> 9) & 0x7C00u) | ((out >> 6) & 0x3E0u) | ((out >> 3) & 0x1Fu);
      const __m512i found =
          _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), pass, __m512i(keys), inverse, 1);
      _mm_mask_storeu_epi8(dst + i, pass, _mm512_maskz_cvtepi32_epi8(0xFFFF, found));
    }
    us += du16;
    vs += dv16;
    zs += dz16;
    for (int c = 0; c < 4; ++c) fs[c] += df16[c];
  }
}

// FogBlocks sixteen pixels at a time, for processors with AVX-512, texels from rgb or (at 8 bits
// only) through the palette: the same sums, fog colours and blends lane by lane, and a run's last
// pixels in a block whose lanes beyond the run are masked off (nothing read or written there).
// Draws all count pixels.
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) void FogBlocks16(const FogRunInputs<T>& r) {
  FogRun16<T, ZTest>(r, FogLaneSteps(r.df));
}

// FogBlocks for a single run; sixteen pixels at a time, all of them, where the span's paths are
// sixteen lanes wide (AVX-512) and the texels need no palette or have one at 8 bits.
template <class T, bool ZTest>
__attribute__((target("avx2"), noinline)) int FogBlocksWide(const FogRunInputs<T>& r,
                                                            const bool sixteen) {
  if (sixteen && (r.rgb || sizeof(T) == 1)) {
    FogBlocks16<T, ZTest>(r);
    return r.count;
  }
  return FogBlocks<T, ZTest>(r);
}

// What a fogged span's runs take from it besides the texels: its fog planes (colour and weight)
// and their steps along the row, and where its texels' colours come from.
struct FogSpan {
  const Plane* planes[4];
  const int64_t* df;
  const uint32_t* rgb;  // null: through the palette
  const nxRasterPalette* palette;
};

// A run's pixels from i to length one at a time, as ShadeRun draws them: depth z, texel
// coordinates u and v and fog sums f at pixel i, and their steps.
template <class T, bool ZTest>
__attribute__((always_inline)) inline void FogPixels(const WideSpan& c, const FogSpan& fog,
                                                     T* const d, uint32_t* const zd, int i,
                                                     const int length, uint32_t z,
                                                     const uint32_t dz, uint32_t u,
                                                     const uint32_t ud, uint32_t v,
                                                     const uint32_t vd, int64_t* const f) {
  const T* const source = static_cast<const T*>(c.texels);
  const uint32_t* const rgb = fog.rgb;
  const nxRasterPalette& palette = *fog.palette;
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
    for (int ch = 0; ch < 4; ++ch) f[ch] += fog.df[ch];
  }
}

// In 32 bits the texels are the frame's colours: where the fog changes none of a run's pixels
// (fog sums f at its first), they are copied. Whether they were.
template <class T, bool ZTest>
__attribute__((always_inline)) inline bool CopiedUnfogged(const WideSpan& c, const FogSpan& fog,
                                                          T* const d, uint32_t* const zd,
                                                          const int length, const int64_t* f,
                                                          const RunStart& start) {
  const T* const source = static_cast<const T*>(c.texels);
  if (sizeof(T) != 4 || static_cast<const void*>(fog.rgb) != static_cast<const void*>(source) ||
      !FogLeavesAlone(f, fog.df, length))
    return false;
  CopyRun<T, ZTest, false>(d, zd, length, start,
                           CopySource<T>{source, nullptr, c.uMask, c.vMask, c.shift});
  return true;
}

// A fogged span's row: its four fog planes (colour and weight) along the row, in the lanes of a
// vector.
struct FogRow {
  Double4 a0, ax, down;

  __attribute__((target("avx2"), always_inline)) FogRow(const FogSpan& fog, const double y) {
    const Plane* const* const p = fog.planes;
    a0 = Double4{p[0]->a0, p[1]->a0, p[2]->a0, p[3]->a0};
    ax = Double4{p[0]->ax, p[1]->ax, p[2]->ax, p[3]->ax};
    down = Double4{p[0]->ay, p[1]->ay, p[2]->ay, p[3]->ay} * Splat4(y);
  }

  // The fog sums f at column x (StepFixed of the planes there: colour 255 << 16, weight 256 << 16).
  __attribute__((target("avx2"), always_inline)) void SumsAt(const int x, int64_t* const f) const {
    const Double4 scale = {255.0 * 65536.0, 255.0 * 65536.0, 255.0 * 65536.0, 256.0 * 65536.0};
    const Int4 sums = StepFixed4(((a0 + ax * Splat4(double(x))) + down) * scale);
    for (int c = 0; c < 4; ++c) f[c] = sums[c];
  }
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
  const FogRow row(fog, y);
  RunTable t;
  while (x < x1) {
    const int runs = FillRuns(c, y, x, x1, &t);
    for (int k = 0; k < runs; ++k) {
      const int length = std::min(c.steps, x1 - x);
      int64_t f[4];
      row.SumsAt(x, f);
      T* const d = dst + x;
      uint32_t* const zd = depth + x;
      uint32_t z = t.z[k], u = t.u[k], v = t.v[k];
      const uint32_t dz = t.dz[k], ud = t.du[k], vd = t.dv[k];
      if (CopiedUnfogged<T, ZTest>(c, fog, d, zd, length, f, RunStart{z, dz, u, ud, v, vd})) {
        x += length;
        continue;
      }
      int i = 0;
      if (FogSumsFit(f, df, length)) {
        i = FogBlocks<T, ZTest>(FogRunInputs<T>{d, zd, length, RunStart{z, dz, u, ud, v, vd}, f, df,
                                                rgb, source, c.uMask, c.vMask, c.shift, &palette});
        const uint32_t done = static_cast<uint32_t>(i);
        z += done * dz;
        u += done * ud;
        v += done * vd;
        for (int ch = 0; ch < 4; ++ch) f[ch] += i * df[ch];
      }
      FogPixels<T, ZTest>(c, fog, d, zd, i, length, z, dz, u, ud, v, vd, f);
      x += length;
    }
  }
}

// FogSpanWide for processors with AVX-512 where FogBlocks16 draws its runs (texels from rgb, or
// at 8 bits through the palette): the runs' ends eight at a time (FillRuns16) and each run's
// blocks drawn in the span's own loop, the fog's lane offsets worked out once for the span.
// Every pixel comes out as FogSpanWide draws it.
template <class T, bool ZTest>
__attribute__((target(NX_RASTER_WIDE16), noinline)) void FogSpan16(const WideSpan& c,
                                                                   const FogSpan& fog,
                                                                   const double y, int x,
                                                                   const int x1, T* const dst,
                                                                   uint32_t* const depth) {
  const T* const source = static_cast<const T*>(c.texels);
  const uint32_t* const rgb = fog.rgb;
  const int64_t* const df = fog.df;
  const FogRow row(fog, y);
  const FogLanes16 lanes = FogLaneSteps(df);
  RunTable t;
  while (x < x1) {
    const int runs = FillRuns16(c, y, x, x1, &t);
    for (int k = 0; k < runs; ++k) {
      const int length = std::min(c.steps, x1 - x);
      int64_t f[4];
      row.SumsAt(x, f);
      T* const d = dst + x;
      uint32_t* const zd = depth + x;
      const uint32_t z = t.z[k], u = t.u[k], v = t.v[k];
      const uint32_t dz = t.dz[k], ud = t.du[k], vd = t.dv[k];
      if (CopiedUnfogged<T, ZTest>(c, fog, d, zd, length, f, RunStart{z, dz, u, ud, v, vd})) {
        // Left as the texels are.
      } else if (FogSumsFit(f, df, length)) {
        FogRun16<T, ZTest>(FogRunInputs<T>{d, zd, length, RunStart{z, dz, u, ud, v, vd}, f, df, rgb,
                                           source, c.uMask, c.vMask, c.shift, fog.palette},
                           lanes);
      } else {
        FogPixels<T, ZTest>(c, fog, d, zd, 0, length, z, dz, u, ud, v, vd, f);
      }
      x += length;
    }
  }
}
#endif

}  // namespace nx_raster

#endif
