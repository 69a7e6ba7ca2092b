// The rasterizer's polygons: render states, the frame and palette, each polygon's planes and
// settings, and the choice of the path that draws its spans. The paths live beside this file, by
// span kind, each eight-pixel (AVX2) path beside its four-pixel or one-pixel twin:
//   drawspan.cpp     the general span: runs with exact perspective at their ends (runends.h),
//                    drawn by the copy (copyspan.h), fog (fogspan.h), Gouraud (gouraudrun.h) or
//                    per-pixel run
//   gouraudfill.cpp  Gouraud FX triangles, their rows worked out together
//   smallcopy.cpp    small FX triangles that copy texels
//   scan.h           the rows and columns of a polygon's pixels
//   rastermath.h     the fixed point and vectors they share; widemath.h, the AVX2 ones
#include "rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "scan.h"
#include "shadecount.h"
#include "span.h"
#include "system/iface/drawrecords.h"
#include "system/iface/driver3d.h"
#include "util/messagetype.h"
#include "widemath.h"

using namespace nx_raster;

namespace {

// A texture's mip level as the colour samples of an 8-bit frame read it.
nxShadeTexels ShadeTexelsOf(const nxRasterMip& mip) {
  nxShadeTexels texels;
  texels.rgb = mip.rgb.data();
  texels.width = texels.stride = mip.width;
  texels.height = mip.height;
  return texels;
}

}  // namespace

nxSoftRasterizer::nxSoftRasterizer(nxRasterHost* rasterHost)
    : host(rasterHost), textures(rasterHost) {
  ChooseBlocks();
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
  s.ChoosePaths(target.pixelBytes == 1);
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

bool nxSoftRasterizer::DepthPlane(const nxDrawRecord& record, Plane* iz) const {
  // Inverse depth over the frame, from the camera-space plane: a pixel at (x, row) looks
  // along (dx * invAspect, dy * invAspect, 1) with dx = x - w/2, dy = (h - 1 - row) - h/2.
  const double invAspect = record.invAspect;
  const double h1 = target.height - 1;
  const double w2 = target.width / 2, h2 = target.height / 2;
  const nxDrawPlane& pl = record.plane;
  double izDx = 0, izDy = 0, izCentre = 0;
  if (std::fabs(pl.d) < 0.01) {
    izCentre = 1.0 / std::max(double(record.z), double(kNear));
  } else {
    izDx = -pl.a * invAspect / pl.d;
    izDy = -pl.b * invAspect / pl.d;
    izCentre = -pl.c / pl.d;
  }
  iz->ax = izDx;
  iz->ay = -izDy;
  iz->a0 = -izDx * w2 + izDy * (h1 - h2) + izCentre;
  return Finite(iz->a0) && Finite(iz->ax) && Finite(iz->ay);
}

bool nxSoftRasterizer::PolygonFog(const nxDrawRecord& record, const float* xs, const float* ys,
                                  const int n, Plane* fog) const {
  int k = 1;
  if (!record.useFog || !BestTriangle(xs, ys, n, &k)) return false;
  FogPlanes(xs, ys, k, record.fog, fog);
  bool fogged = true;
  for (int c = 0; c < 4; ++c)
    if (!Finite(fog[c].a0) || !Finite(fog[c].ax) || !Finite(fog[c].ay)) fogged = false;
  return fogged;
}

int nxSoftRasterizer::PolygonLevel(const nxDrawRecord& record, const nxRasterTexture& texture,
                                   const double nearIz) const {
  if (!record.mipmap && mipmap <= 1) return 0;
  const nxMat3& m = *record.cameraToTextureMatrix;
  const double rowU =
      std::sqrt(double(m.m11) * m.m11 + double(m.m12) * m.m12 + double(m.m13) * m.m13);
  const double rowV =
      std::sqrt(double(m.m21) * m.m21 + double(m.m22) * m.m22 + double(m.m23) * m.m23);
  const double density = double(record.invAspect) / std::max(nearIz, 1e-12) *
                         std::max(rowU * texture.mip[0].width, rowV * texture.mip[0].height);
  return Level(density);
}

nxLitSurface* nxSoftRasterizer::PolygonTexels(const nxDrawRecord& record, nxRasterTexture& texture,
                                              const bool fogged, int* level, TexelSpace* space,
                                              Span& s) {
  const nxRasterPalette* rasterPalette = Palette();
  nxLitSurface* surface = nullptr;
  int surfaceLevel = *level;
  while (surfaceLevel > 0 && !record.polyTexture[surfaceLevel]) --surfaceLevel;
  if (record.polyTexture[surfaceLevel])
    surface = surfaces.Get(record.polyTexture[surfaceLevel], &texture, surfaceLevel,
                           target.pixelBytes, rasterPalette, lighting, frame);
  if (surface) {
    // Fogged texels of an 8-bit frame are blended in true colour: from the surface's own
    // colours rather than through the palette for each texel.
    if (fogged && rasterPalette) surfaces.ShowColours(*surface, *rasterPalette, frame);
    *level = surfaceLevel;
    space->scaleU = texture.mip[*level].width;
    space->scaleV = texture.mip[*level].height;
    space->offsetU = surface->minU;
    space->offsetV = surface->minV;
    s.clampUV = true;
    s.maxU = surface->exactWidth - 1.0 / 65536.0;
    s.maxV = surface->height - 1.0 / 65536.0;
    s.uMask = static_cast<uint32_t>(surface->width - 1);
    s.shift = surface->widthShift;
    s.SetTexels(*surface, target.pixelBytes == 1, transparency);
  } else {
    // Not lightmapped, or too large to light: the texture itself, tiled.
    const nxRasterTiled& tiled = textures.Tiled(texture, *level, rasterPalette);
    space->scaleU = tiled.width;
    space->scaleV = tiled.height;
    s.uMask = static_cast<uint32_t>(tiled.width - 1);
    s.vMask = static_cast<uint32_t>(tiled.height - 1);
    s.shift = tiled.widthShift;
    s.SetTexels(tiled, target.pixelBytes == 1, transparency);
  }
  return surface;
}

bool nxSoftRasterizer::TexelPlanes(const nxDrawRecord& record, const TexelSpace& space,
                                   Span& s) const {
  const nxMat3& m = *record.cameraToTextureMatrix;
  const nxVec3& vec = *record.cameraToTextureVector;
  const double invAspect = record.invAspect;
  const double h1 = target.height - 1;
  const double w2 = target.width / 2, h2 = target.height / 2;
  const Plane& iz = s.iz;
  const double scaleU = space.scaleU, scaleV = space.scaleV;
  // u / z = S * (m11 a + m12 b + m13) - (S * (M V).x + offset) / z, a and b the view ray.
  const double mvx = double(m.m11) * vec.x + double(m.m12) * vec.y + double(m.m13) * vec.z;
  const double mvy = double(m.m21) * vec.x + double(m.m22) * vec.y + double(m.m23) * vec.z;
  const double ku = scaleU * mvx + space.offsetU, kv = scaleV * mvy + space.offsetV;
  s.uz.ax = scaleU * m.m11 * invAspect - ku * iz.ax;
  s.uz.ay = -scaleU * m.m12 * invAspect - ku * iz.ay;
  s.uz.a0 = scaleU * (-m.m11 * invAspect * w2 + m.m12 * invAspect * (h1 - h2) + m.m13) - ku * iz.a0;
  s.vz.ax = scaleV * m.m21 * invAspect - kv * iz.ax;
  s.vz.ay = -scaleV * m.m22 * invAspect - kv * iz.ay;
  s.vz.a0 = scaleV * (-m.m21 * invAspect * w2 + m.m22 * invAspect * (h1 - h2) + m.m23) - kv * iz.a0;
  return Finite(s.uz.a0) && Finite(s.vz.a0) && Finite(s.uz.ax) && Finite(s.vz.ax) &&
         Finite(s.uz.ay) && Finite(s.vz.ay);
}

void nxSoftRasterizer::CountFoggedColours(const nxDrawRecord& record, const float* xs,
                                          const float* ys, const int n, const nxLitSurface* surface,
                                          const nxRasterTexture& texture, const int level) {
  nxShadeTexels sample;
  if (surface && !surface->rgb.empty()) {
    sample.rgb = surface->rgb.data();
    sample.width = surface->exactWidth;
    sample.height = surface->height;
    sample.stride = surface->width;
  } else {
    sample = ShadeTexelsOf(texture.mip[level]);
  }
  nxCountShadedColours(host->LitColours(), sample, n, xs, ys, nullptr, record.fog);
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

  Plane iz;
  if (!DepthPlane(*record, &iz)) return kEFail;
  Plane fog[4];
  const bool fogged = PolygonFog(*record, xs, ys, n, fog);
  const uint32_t alpha = transparency && record->alpha > 0
                             ? static_cast<uint32_t>(std::min(record->alpha, 100)) * 256 / 100
                             : 0;

  nxRasterTexture* texture = textures.Find(record->texture);
  if (!texture || !texturing || !record->cameraToTextureMatrix || !record->cameraToTextureVector)
    return FillFlat(xs, ys, n, iz, texture ? texture->mean : 0x808080, fogged ? fog : nullptr,
                    alpha);

  // Depth range over the vertices: the nearest picks the mipmap level, the spread the
  // spacing of exact perspective steps.
  double nearIz = 0, farIz = 1e30;
  for (int i = 0; i < n; ++i) {
    const double z = iz.At(xs[i], ys[i]);
    nearIz = std::max(nearIz, z);
    farIz = std::min(farIz, z);
  }
  int level = PolygonLevel(*record, *texture, nearIz);

  Span s;
  s.iz = iz;
  s.zTest = zTest;
  s.alpha = alpha;
  s.filter = filtering;
  s.textured = true;
  if (fogged) {
    s.SetFog(fog);
  }
  TexelSpace space;
  const nxLitSurface* const surface = PolygonTexels(*record, *texture, fogged, &level, &space, s);
  if (!TexelPlanes(*record, space, s)) return kEFail;

  switch (steps) {
  case 1: s.steps = 32; break;
  case 2: s.steps = 16; break;
  case 3: s.steps = 8; break;
  // Steep depth changes get exact coordinates more often.
  default: s.steps = nearIz > farIz * 4 ? 8 : 16; break;
  }
  s.fast = !s.fog && !s.alpha && !s.filter;
  // Few polygons are fogged, and their colours change with every step: each is sampled.
  if (fogged && Palette()) CountFoggedColours(*record, xs, ys, n, surface, *texture, level);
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
  if (rasterPalette && (s.gouraud || s.fog || s.fr != 256 || s.fg != 256 || s.fb != 256) &&
      nxShadeSampleDue(host->LitColours(), drawn, frame)) {
    nxShadeTexels sample;
    if (texture && texturing) sample = ShadeTexelsOf(texture->mip[0]);
    sample.flat = s.flat;
    float light[kDrawMaxVertices][3];
    for (int i = 0; i < n; ++i) {
      light[i][0] = s.gouraud ? v[i].r : s.fr / 256.0f;
      light[i][1] = s.gouraud ? v[i].g : s.fg / 256.0f;
      light[i][2] = s.gouraud ? v[i].b : s.fb / 256.0f;
    }
    nxCountShadedColours(host->LitColours(), sample, n, xs, ys, light,
                         record->useFog ? record->fog : nullptr);
  }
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
  host->Message(kMsgConsole, text);
}
