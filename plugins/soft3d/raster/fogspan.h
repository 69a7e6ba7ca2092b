// Spans of fogged texels with nothing else per pixel, eight pixels at a time where the processor
// has AVX2 (elsewhere, and for what these do not draw, the general runs of DrawSpan fog them one
// pixel at a time).
#ifndef NX_SOFT3D_RASTER_FOGSPAN_H
#define NX_SOFT3D_RASTER_FOGSPAN_H

#include "runends.h"

namespace nx_raster {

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

}  // namespace nx_raster

#endif
