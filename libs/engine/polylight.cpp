// The polygon's side of lighting: lightmaps made, read from and written to the cache, a light's
// frustum clipped to the polygon and added to its lightmap, vertex colours or light patches, and
// the light handed on through portals or reflected back into the sector.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightmap.h"
#include "engine/lightpatch.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/polyset.h"
#include "engine/pools.h"
#include "engine/polytext.h"
#include "engine/portal.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "geom/math3d.h"
#include "geom/transform.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"
#include "system/iface/texturemanager.h"
#include "system/system.h"

namespace {

// Polygon textures of this many texels or more get no lightmap.
const int kMaxLightmapTexels = 999999;

// Polygons with at most this many vertices are lit from a copy on the stack: the walk of a
// moving dynamic light runs every frame.
const int kFewVertices = 32;

// Pseudo-radiosity: the light goes back into the polygon's own sector through a mirror in the
// polygon's plane, its colour filtered by (r, g, b).
void ReflectLight(nxPolygon3D* polygon, nxShineContext& context, float r, float g, float b) {
  nxSector* const sector = polygon->GetSector();
  if (!sector || !polygon->GetPlane()) return;
  nxPortal mirror;
  mirror.SetSector(sector);
  mirror.SetAlpha(10);
  mirror.SetFilter(r, g, b);
  mirror.SetWarp(GetReflection(polygon->GetPlane()->WorldPlane()));
  mirror.CheckFrustum(context);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lightmaps

void nxPolygon3D::CreateLightmaps(const nxEngineOptions& options) {
  if (base || GetTextureType() == kTextureTypeGouraud || (flags & kPolyFlatcol)) return;
  nxLightmapShaded* const info = GetLightmapInfo();
  if (!info) {
    nxEngineFail(kMsgInternalError, 0, true, "No txt_info in polygon!\n");
    return;
  }
  BindPolyTextures();  // also deletes the lightmaps made before
  info->SetOptions(&options);
  if (portal) portal->SetFilterTexture(GetTextureHandle());

  nxPolygonTexture* const tex = info->GetPolyTexture(0);
  if (!(flags & kPolyLighting)) return;
  if (static_cast<long long>(tex->GetExactWidth()) * tex->GetHeight() > kMaxLightmapTexels) return;
  int r = options.AmbientRed, g = options.AmbientGreen, b = options.AmbientBlue;
  if (sector) sector->GetAmbient(r, g, b);
  auto made = std::make_unique<nxPolygonLightmap>();
  nxPolygonLightmap* const lm = made.get();
  lm->Alloc(tex->GetWidth(), tex->GetHeight(), options.LightmapCellSize, r, g, b);
  info->SetBaseLightmap(std::move(made));
  tex->SetLightmapCellSize(options.LightmapCellSize);
  tex->SetLightmap(lm);
}

void nxPolygon3D::InitLightMaps(const nxLightmapCache& cache, nxObject* owner, bool useCache,
                                int index) {
  nxLightmapShaded* const info = GetLightmapInfo();
  if (base || !info || !info->GetLightmap(0)) return;
  if (!useCache || !cache.options || cache.options->ForceRecalc || !cache.enabled) {
    info->SetLightmapUpToDate(false);
    return;
  }
  // A lightmap the cache cannot give (missing, damaged, or stored for another size or position
  // of the polygon) is lit in this pass and written back.
  nxPolygonTexture* const tex = info->GetPolyTexture(0);
  info->SetLightmapUpToDate(info->GetLightmap(0)->ReadFromCache(tex->GetWidth(), tex->GetHeight(),
                                                                cache.options->LightmapCellSize,
                                                                owner, this, index, cache));
}

void nxPolygon3D::CacheLightMaps(const nxLightmapCache& cache, nxObject* owner, int index) {
  nxLightmapShaded* const info = GetLightmapInfo();
  if (base || !info || !info->GetLightmap(0)) return;
  nxPolygonLightmap* const lm = info->GetLightmap(0);
  if (!info->IsLightmapUpToDate()) {
    info->SetLightmapUpToDate(true);
    if (cache.options && cache.enabled) lm->WriteToCache(owner, this, index, cache);
  }
  lm->ComputeMeanColor();
}

void nxPolygon3D::CreateMipmapLightmaps(nxDriver3D* g3d, const nxEngineOptions& options) {
  nxLightmapShaded* const info = GetLightmapInfo();
  if (base || !info || !info->GetLightmap(0)) return;
  nxPolygonLightmap* const lm0 = info->GetLightmap(0);

  // The levels share the base map's cells: it is widened once here and copied already widened.
  const bool po2 = g3d && g3d->NeedsPO2Maps() == 0;
  int ratio = 0;
  if (g3d) g3d->GetMaximumAspectRatio(&ratio);
  lm0->MakePowerOf2(po2, ratio);

  bool nice = false;
  nxTextureManager* txtmgr = nullptr;
  if (g3d && g3d->GetTextureManager(&txtmgr) >= 0 && txtmgr) txtmgr->GetLightmapNice(&nice);
  int cells[3];
  const int size = options.LightmapCellSize;
  int cell = nice ? size : size / 2;
  for (int level = 1; level < 4; level++) {
    // The texture's rule: anything but 2 to 64 becomes 2, and halving goes on from there.
    cells[level - 1] = nxPolygonTexture::LightmapCellSizeFor(cell);
    cell = cells[level - 1] / 2;
  }
  info->MakeMipmapLightmaps(cells);
}

// ---------------------------------------------------------------------------------------------
// Shining

void nxPolygon3D::CalculateLighting(nxShineContext& context) {
  if (base || !plane || !context.frustum || !context.light) return;
  const int n = GetNumVertices();
  if (n < 3) return;
  nxVec3 few[kFewVertices];
  std::vector<nxVec3> many;
  if (n > kFewVertices) many.resize(n);
  nxVec3* const outline = n > kFewVertices ? many.data() : few;

  const nxPlane3& wp = plane->WorldPlane();
  const nxVec3& o = context.frustum->GetOrigin();
  const float side = wp.a * o.x + wp.b * o.y + wp.c * o.z + wp.d;
  if (side > 0) return;
  const float dist = std::fabs(side);
  if (dist < 1e-6f || dist >= context.light->GetRadius()) return;

  for (int i = 0; i < n; i++) outline[i] = Vcam(context.mirror ? n - 1 - i : i);
  const std::unique_ptr<nxFrustrum> lit(context.frustum->Intersect(outline, n));
  if (!lit) return;
  const nxPlane3 fromLight(-wp.a, -wp.b, -wp.c, -side);
  // The distance test walks the clipped outline's edges and needs the plane whose normal goes
  // with their order: the polygon's own, turned over when the outline runs reversed.
  const nxPlane3 winding = context.mirror ? fromLight : nxPlane3(wp.a, wp.b, wp.c, side);
  if (lit->GetNumVertices() < 3 ||
      SqDistPointPolygon(nxVec3(0, 0, 0), lit->GetVertices(), lit->GetNumVertices(), winding,
                         dist * dist) >= context.light->GetSquaredRadius())
    return;

  nxShineContext narrowed = context;
  narrowed.frustum = lit.get();
  if (MarkRelevantShadows(narrowed, fromLight)) {
    ApplyLight(narrowed);
    if (portal) {
      portal->CheckFrustum(narrowed);
    } else if (!narrowed.dynamic && narrowed.options->RadiosityOn) {
      float r = 0, g = 0, b = 0;
      nxDriverTexture* const dt = GetTextureHandle();
      if (dt) dt->GetMeanColor(&r, &g, &b);
      ReflectLight(this, narrowed, r * 0.25f, g * 0.25f, b * 0.25f);
    }
  }
}

bool nxPolygon3D::MarkRelevantShadows(nxShineContext& context, const nxPlane3& fromLight) {
  const nxFrustrum* const lit = context.frustum;
  for (nxShadowFrustum* s = context.shadows.GetFirst(); s; s = s->next) {
    if (s->GetBackPlane() && PlanesEqual(*s->GetBackPlane(), fromLight)) {
      s->relevant = 0;
      continue;
    }
    s->relevant = 1;
    bool shadowInLight = false;
    for (int i = 0; i < s->GetNumVertices() && !shadowInLight; i++)
      shadowInLight = lit->Contains(s->GetVertex(i));
    if (shadowInLight) continue;
    int inside = 0;
    for (int i = 0; i < lit->GetNumVertices(); i++)
      if (s->Contains(lit->GetVertex(i))) inside++;
    if (inside == 0) s->relevant = 0;
    else if (inside == lit->GetNumVertices()) return false;
  }
  return true;
}

void nxPolygon3D::ApplyLight(nxShineContext& context) {
  if (base) return;
  if (context.callback) {
    context.callback(&context, 1, this);
    return;
  }
  if (context.dynamic) {
    if (!context.light->GetType().IsA(nxDynLight::Type()) || !context.world.patchPool) return;
    nxDynLight* const light = static_cast<nxDynLight*>(context.light);
    nxLightPatch* const patch = context.world.patchPool->Alloc();
    if (!patch) return;
    AddLightPatch(patch);
    light->LinkPatch(patch);
    const nxFrustrum* const lit = context.frustum;
    const int n = lit->GetNumVertices();
    patch->SetVertexCount(n);
    // Patches keep their outline relative to the light's centre, wherever the walk's apex is.
    const nxVec3 shift = lit->GetOrigin() - light->GetCenter();
    for (int i = 0; i < n; i++)
      patch->GetVertex(i) = lit->GetVertex(context.mirror ? n - 1 - i : i) + shift;
    patch->GetShadows().CopyRelevant(context.shadows);
    return;
  }
  if (GetTextureType() == kTextureTypeGouraud || (flags & kPolyFlatcol)) {
    UpdateVertexLighting(context.light, nxVec3(context.r, context.g, context.b), false,
                         context.firstVisit != 0, *context.options);
    return;
  }
  if (context.skipLightmaps) return;
  nxLightmapShaded* const info = GetLightmapInfo();
  if (info && !info->IsLightmapUpToDate()) info->GetPolyTexture(0)->ShineLightmap(context);
}

float nxPolygon3D::GetLightingCosinusFactor(const nxEngineOptions& options) const {
  return cosinusFactor == -1.0f ? options.CosinusFactor : cosinusFactor;
}

void nxPolygon3D::UpdateVertexLighting(nxLight* light, const nxVec3& color, bool dynamic,
                                       bool reset, const nxEngineOptions& options) {
  nxGouraudShaded* const info = GetGouraudInfo();
  if (!info) return;
  nxVec3 k(0, 0, 0);
  if (light) k = color / light->GetRadius();
  const float cosFactor = GetLightingCosinusFactor(options);
  const nxVec3 normal = plane ? plane->WorldPlane().Normal() : nxVec3(0, 0, 0);
  const int n = GetNumVertices();
  for (int i = 0; i < n; i++) {
    if (reset) {
      if (dynamic) info->ResetDynamicColor(i);
      else info->SetColor(i, 0, 0, 0);
    }
    float dist, cosine;
    if (!light || !light->Incidence(Vwor(i), normal, cosFactor, dist, cosine)) continue;
    const nxVec3 add = cosine * (light->GetRadius() - dist) * k;
    if (!dynamic) info->AddColor(i, add.x, add.y, add.z);
    info->AddDynamicColor(i, add.x, add.y, add.z);
  }
}

// ---------------------------------------------------------------------------------------------
// Light patches

void nxPolygon3D::AddLightPatch(nxLightPatch* patch) {
  patch->nextPoly = lightPatches;
  patch->prevPoly = nullptr;
  if (lightPatches) lightPatches->prevPoly = patch;
  lightPatches = patch;
  patch->polygon = this;
  MakeDirty();
}

void nxPolygon3D::RemoveLightPatch(nxLightPatch* patch) {
  if (patch->nextPoly) patch->nextPoly->prevPoly = patch->prevPoly;
  if (patch->prevPoly) patch->prevPoly->nextPoly = patch->nextPoly;
  else if (lightPatches == patch) lightPatches = patch->nextPoly;
  patch->nextPoly = patch->prevPoly = nullptr;
  patch->polygon = nullptr;
  MakeDirty();
}

void nxPolygon3D::MakeDirty() {
  if (base) return;
  dirty = true;
  nxLightmapShaded* const info = GetLightmapInfo();
  if (info)
    for (int level = 0; level < 4; level++)  // a level made later starts dirty
      if (nxPolygonTexture* const t = info->FindPolyTexture(level)) t->MakeDirtyDynamicLights();
}

// ---------------------------------------------------------------------------------------------
// Frustum clipping

void nxPolygon3D::ClipToEdgePlane(nxVec3* vertices, int& count, const nxVec3& a, const nxVec3& b,
                                  bool mirror) {
  if (count <= 0) return;
  const nxVec3 normal = mirror ? b % a : a % b;
  // For a convex outline the result has at most one vertex more; anything beyond (a concave
  // outline) is cut off rather than written past the caller's array.
  std::vector<nxVec3> result;
  result.reserve(count + 1);
  for (int i = 0; i < count; i++) {
    const nxVec3& p = vertices[i];
    const nxVec3& q = vertices[i + 1 < count ? i + 1 : 0];
    const float dp = normal * p, dq = normal * q;
    if (dp <= 0) result.push_back(p);
    if ((dp <= 0) != (dq <= 0)) result.push_back(p + (dp / (dp - dq)) * (q - p));
  }
  const int n =
      static_cast<int>(result.size()) < count + 1 ? static_cast<int>(result.size()) : count + 1;
  for (int i = 0; i < n; i++) vertices[i] = result[i];
  count = n;
}

bool nxPolygon3D::ClipToFrustum(const nxVec3* frustum, int n, bool mirror, nxVec3*& out,
                                int& count) const {
  out = nullptr;
  count = 0;
  const int m = GetNumVertices();
  if (m <= 0 || n < 0) return false;
  nxVec3* const vertices = new nxVec3[m + n + 1];
  for (int i = 0; i < m; i++) vertices[i] = Vcam(mirror ? m - 1 - i : i);
  int c = m;
  if (frustum)
    for (int i = 0; i < n && c > 2; i++)
      ClipToEdgePlane(vertices, c, frustum[i == 0 ? n - 1 : i - 1], frustum[i], mirror);
  if (c <= 2) {
    delete[] vertices;
    return false;
  }
  out = vertices;
  count = c;
  return true;
}

bool nxPolygon3D::ClipToLight(const nxVec3& point, const nxVec3* frustum, int n, bool mirror,
                              nxVec3*& out, int& count) const {
  out = nullptr;
  count = 0;
  if (!plane) return false;
  const float side = plane->WorldPlane().Classify(point);
  if (side > 0 || -side < 1e-6f) return false;
  return ClipToFrustum(frustum, n, mirror, out, count);
}
