// The general span: the row's runs with exact perspective at their ends, drawn by the copy, fog,
// Gouraud or per-pixel run that the polygon's settings call for.
#include "rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "copyspan.h"
#include "fogspan.h"
#include "gouraudrun.h"
#include "span.h"

using namespace nx_raster;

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
  if constexpr (Textured && !Gouraud && Fogged && sizeof(T) == 4) {
    // A run the fog leaves alone copies its texels, the frame's colours in 32 bits.
    if (rgb && static_cast<const void*>(rgb) == static_cast<const void*>(source) && !hidden &&
        !filter && !alpha && !scaled && FogLeavesAlone(st.f, st.df, len)) {
      const RunStart start = {st.z, st.dz, st.u, st.du, st.v, st.dv};
      const CopySource<T> from = {source, nullptr, s.uMask, s.vMask, shift};
      if (depthTest) CopyRun<T, true, false>(d, zd, len, start, from);
      else CopyRun<T, false, false>(d, zd, len, start, from);
      return;
    }
  }
#if NX_RASTER_WIDE
  if constexpr (Textured && !Gouraud && Fogged) {
    if (len >= 8 && (rgb || sizeof(T) == 1) && !hidden && !filter && !alpha && !scaled &&
        FogSumsFit(st.f, st.df, len) && s.lanes >= 8) {
      const FogRunInputs<T> run = {
          d,     zd,    len,   RunStart{st.z, st.dz, st.u, st.du, st.v, st.dv},
          st.f,  st.df, rgb,   source,
          uMask, vMask, shift, &palette};
      const bool sixteen = s.lanes >= 16;
      i = depthTest ? FogBlocksWide<T, true>(run, sixteen) : FogBlocksWide<T, false>(run, sixteen);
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
  const GouraudRunInputs<T> run = {
      dst + x0,
      depth + x0,
      len,
      RunStart{zA, static_cast<uint32_t>(dz), static_cast<uint32_t>(u0), static_cast<uint32_t>(su),
               static_cast<uint32_t>(v0), static_cast<uint32_t>(sv)},
      c,
      s.dc,
      s.rgb,
      s.uMask,
      s.vMask,
      s.shift,
      rasterPalette};
  if (s.zTest) GouraudRun<T, true>(run);
  else GouraudRun<T, false>(run);
  return true;
}

__attribute__((always_inline)) inline bool nxSoftRasterizer::AnchorRow(const Span& s,
                                                                       const double y, const int x0,
                                                                       const int x1,
                                                                       RunStart* start) {
  const double iz0 = s.iz.At(0, y);
  if (!s.EvenDepth(iz0, target.width)) return false;
  int64_t u0, v0;
  int32_t su, sv;
  s.Anchor(y, Reciprocal(iz0), x0, &u0, &v0, &su, &sv);
  // On a lit surface, whose first and last texels lie on the polygon's outline, rounding may take
  // the ends a little outside: they are moved in by that little.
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
  if (s.clampUV && !(fit(&u0, su, s.maxU) && fit(&v0, sv, s.maxV))) return false;
  start->u = static_cast<uint32_t>(u0);
  start->v = static_cast<uint32_t>(v0);
  start->du = static_cast<uint32_t>(su);
  start->dv = static_cast<uint32_t>(sv);
  return true;
}

#if NX_RASTER_WIDE
template <class T>
__attribute__((always_inline)) inline void nxSoftRasterizer::CopyShortSpan(
    const Span& s, const double y, const int x0, const int x1, T* const dst,
    uint32_t* const depth) const {
  // RunEnds' values, its two ends side by side in the lanes of one vector: the same sums in the
  // same order, one division for both reciprocals and one for both steps. A run of one pixel uses
  // none of its steps, whatever they are.
  const int len = x1 - x0;
  const RunDivider divide(len);
  const Double2 at = {double(x0), double(x1)};
  const auto plane = [&](const Plane& p) { return Double2{p.a0, p.a0} + p.ax * at + p.ay * y; };
  const Double2 iz = plane(s.iz);
  const Double2 inv = 1.0 / (iz < 1e-12 ? Double2{1e-12, 1e-12} : iz);
  Double2 us = plane(s.uz) * inv, vs = plane(s.vz) * inv;
  if (s.clampUV) {
    const double maxU = s.maxU, maxV = s.maxV;
    us = us < 0.0 ? Double2{0, 0} : (maxU < us ? Double2{maxU, maxU} : us);
    vs = vs < 0.0 ? Double2{0, 0} : (maxV < vs ? Double2{maxV, maxV} : vs);
  }
  const Double2 rise = {us[1] - us[0], vs[1] - vs[0]};
  const Double2 step = divide.inverse != 0 ? rise * divide.inverse : rise / double(len);
  const uint32_t zA = DepthFixed(iz[0]);
  const uint32_t dz = static_cast<uint32_t>(
      divide.Quotient(static_cast<int64_t>(DepthFixed(iz[1])) - static_cast<int64_t>(zA)));
  const uint32_t u = WrapFixed(us[0]), v = WrapFixed(vs[0]);
  const uint32_t du = static_cast<uint32_t>(StepFixed(step[0], 65536.0));
  const uint32_t dv = static_cast<uint32_t>(StepFixed(step[1], 65536.0));
  const T* const source = static_cast<const T*>(s.frameTexels);
  if (s.zTest)
    CopyPart16<T, true>(dst + x0, depth + x0, len, zA, dz, u, du, v, dv, source, s.uMask, s.vMask,
                        s.shift);
  else
    CopyPart16<T, false>(dst + x0, depth + x0, len, zA, dz, u, du, v, dv, source, s.uMask, s.vMask,
                         s.shift);
}

template <class T>
__attribute__((always_inline)) inline bool nxSoftRasterizer::WidePath(const Span& s, const double y,
                                                                      const int x0, const int x1,
                                                                      T* const dst,
                                                                      uint32_t* const depth) const {
  // A short span of copied texels in one run (the rows of a wall seen at a slant, a few pixels
  // each): its two ends one at a time and its pixels in one block, where the run tables and
  // blocks below would cost more than the pixels. The span's length is the row's own.
  if (s.copyShort && x1 - x0 <= std::min(s.steps, 16)) {
    CopyShortSpan<T>(s, y, x0, x1, dst, depth);
    return true;
  }
  const WideSpan c = {&s.iz,   &s.uz,         &s.vz,   s.clampUV, s.maxU, s.maxV,
                      s.steps, s.frameTexels, s.uMask, s.vMask,   s.shift};
  // Copied texels eight pixels at a time, their runs' ends four at a time.
  if (s.copyWide) {
    if (s.lanes >= 16) {
      if (s.zTest) CopySpan16<T, true>(c, y, x0, x1, dst, depth);
      else CopySpan16<T, false>(c, y, x0, x1, dst, depth);
    } else if (s.zTest) {
      CopySpanWide<T, true>(c, y, x0, x1, dst, depth);
    } else {
      CopySpanWide<T, false>(c, y, x0, x1, dst, depth);
    }
    return true;
  }
  // Fogged texels with nothing else per pixel, the same way.
  if (s.fogWide) {
    const FogSpan fog = {{&s.fogR, &s.fogG, &s.fogB, &s.fogI}, s.df, s.rgb, &palette};
    if (s.lanes >= 16 && (s.rgb || sizeof(T) == 1)) {
      if (s.zTest) FogSpan16<T, true>(c, fog, y, x0, x1, dst, depth);
      else FogSpan16<T, false>(c, fog, y, x0, x1, dst, depth);
    } else if (s.zTest) {
      FogSpanWide<T, true>(c, fog, y, x0, x1, dst, depth);
    } else {
      FogSpanWide<T, false>(c, fog, y, x0, x1, dst, depth);
    }
    return true;
  }
  return false;
}
#endif

template <class T>
__attribute__((always_inline)) inline void nxSoftRasterizer::DrawRun(const Span& s, const int row,
                                                                     const int x, const int len,
                                                                     T* const d, uint32_t* const zd,
                                                                     const RunStart& start) const {
  if (s.runPath == Span::RunPath::kCopy || s.runPath == Span::RunPath::kCopyHidden) {
    const CopySource<T> from = {static_cast<const T*>(s.frameTexels), s.hidden, s.uMask, s.vMask,
                                s.shift};
    const bool hidden = s.runPath == Span::RunPath::kCopyHidden;
    if (s.zTest) {
      if (hidden) CopyRun<T, true, true>(d, zd, len, start, from);
      else CopyRun<T, true, false>(d, zd, len, start, from);
    } else {
      if (hidden) CopyRun<T, false, true>(d, zd, len, start, from);
      else CopyRun<T, false, false>(d, zd, len, start, from);
    }
    return;
  }
  // Everything else per pixel: modulation, portal alpha, fog and filtering.
  const double y = row;
  Steps st;
  st.z = start.z;
  st.dz = start.dz;
  st.u = start.u;
  st.du = start.du;
  st.v = start.v;
  st.dv = start.dv;
  if (s.gouraud) {
    const Plane* const colourPlanes[3] = {&s.cr, &s.cg, &s.cb};
    for (int c = 0; c < 3; ++c) {
      st.c[c] = StepFixed(colourPlanes[c]->At(x, y), 256.0 * 65536.0);
      st.dc[c] = s.dc[c];
    }
  }
  if (s.fog) {
    const Plane* const fogPlanes[4] = {&s.fogR, &s.fogG, &s.fogB, &s.fogI};
    for (int c = 0; c < 4; ++c) {
      st.f[c] = StepFixed(fogPlanes[c]->At(x, y), (c == 3 ? 256.0 : 255.0) * 65536.0);
      st.df[c] = s.df[c];
    }
  }
  if (s.runPath == Span::RunPath::kGouraud) {
    const nxRasterPalette* rasterPalette = sizeof(T) == 1 ? &palette : nullptr;
    const GouraudRunInputs<T> run = {
        d,       zd,      len,          RunStart{st.z, st.dz, st.u, st.du, st.v, st.dv},
        st.c,    st.dc,   s.rgb,        s.uMask,
        s.vMask, s.shift, rasterPalette};
    if (s.zTest) GouraudRun<T, true>(run);
    else GouraudRun<T, false>(run);
    return;
  }
  switch (s.shadeKind) {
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
  // The paths were chosen with the polygon (Span::ChoosePaths); what is left to choose here
  // depends on the row's depth. A textured Gouraud row of even depth is one run.
  if (s.gouraudRun && EvenDepthSpan<T>(s, y, x0, x1, dst, depth)) return;
  // Along a row of even depth (a face-on or level surface, an FX polygon of one depth) texels
  // follow the pixels linearly: the span is one run whose texel coordinates at column x are those
  // of column 0 plus x steps, so that a pixel comes out the same however the polygon was cut. A
  // lit surface's coordinates that would step outside it take the ordinary runs.
  RunStart anchor = {0, 0, 0, 0, 0, 0};
  const bool anchored = s.textured && AnchorRow(s, y, x0, x1, &anchor);
#if NX_RASTER_WIDE
  if (!anchored && WidePath<T>(s, y, x0, x1, dst, depth)) return;
#endif
  RunEnds ends(s.iz, s.uz, s.vz, y, x0, s.textured && !anchored, s.clampUV, s.maxU, s.maxV);
  if (anchored) {
    ends.u = anchor.u;
    ends.v = anchor.v;
    ends.du = anchor.du;
    ends.dv = anchor.dv;
  }
  const RunDivider full(s.steps);
  for (int x = x0; x < x1;) {
    const int len = anchored ? x1 - x : std::min(s.steps, x1 - x);
    const int xb = x + len;
    ends.End(xb, len == 1 && xb == x1, len == s.steps ? full : RunDivider(len));
    DrawRun<T>(s, row, x, len, dst + x, depth + x,
               RunStart{ends.zA, ends.dz, ends.u, ends.du, ends.v, ends.dv});
    x = xb;
    ends.Next();
  }
}

template bool nxSoftRasterizer::EvenDepthSpan<uint8_t>(const Span&, double, int, int, uint8_t*,
                                                       uint32_t*);
template bool nxSoftRasterizer::EvenDepthSpan<uint32_t>(const Span&, double, int, int, uint32_t*,
                                                        uint32_t*);
template void nxSoftRasterizer::DrawSpan<uint8_t>(const Span&, int, int, int);
template void nxSoftRasterizer::DrawSpan<uint32_t>(const Span&, int, int, int);
