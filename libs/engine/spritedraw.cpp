// Drawing a sprite: its vertex lighting, the mesh at the current level of detail, and the
// textured triangles handed to the 3D driver as FX polygons.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "geom/clipper.h"
#include "geom/math2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"
#include "system/system.h"

namespace {

const float kNearLimit = 0.01f;

// Where a vertex lies: in front of the near limit or not, and against the view's rectangle.
// A triangle whose corners share a kBeyond bit lies wholly past that side; one none of whose
// corners has kOutside needs no clipping.
constexpr uint8_t kBehind = 1;
constexpr uint8_t kOutside = 2;
constexpr uint8_t kBeyondLeft = 4;
constexpr uint8_t kBeyondRight = 8;
constexpr uint8_t kBeyondBelow = 16;
constexpr uint8_t kBeyondAbove = 32;
constexpr uint8_t kBeyond = kBeyondLeft | kBeyondRight | kBeyondBelow | kBeyondAbove;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lighting

void nxSpriteFrame::ComputeNormals(const nxTriangleList& triangles, const nxVec3* positions,
                                   int count) {
  if (count > GetNumVertices()) count = GetNumVertices();
  nxTriangleVertexTable table;
  table.Build(triangles, positions, count);
  normals.assign(GetNumVertices(), nxVec3(0, 0, 0));
  for (int i = 0; i < count; i++) {
    nxVec3 sum(0, 0, 0);
    for (const int j : table.Get(i).neighbours) sum += positions[i] - positions[j];
    const float length = sum.Norm();
    normals[i] = length != 0 ? sum / length : sum;
  }
}

void nxSprite3D::ApplyPendingLighting(nxWorldFrame* worldFrame) {
  if (maxLights <= 0) return;
  if (!worldFrame) {
    UpdateLighting(nullptr, 0);
    return;
  }
  std::vector<nxLight*>& lights = worldFrame->scratch->nearbyLights;
  if (static_cast<int>(lights.size()) < maxLights) lights.resize(maxLights);
  const int count = worldFrame->GetNearbyLights(
      sectors.empty() ? nullptr : sectors[0], GetPosition(), lightFlags, lights.data(), maxLights);
  UpdateLighting(lights.data(), count);
}

void nxSprite3D::UpdateLighting(nxLight** lights, const int count) {
  maxLights = 0;
  nxSpriteFrame* const frame = GetCurrentFrame();
  if (!tmpl || !frame) return;
  int n = tmpl->GetVertexCount();
  if (n > frame->GetNumVertices()) n = frame->GetNumVertices();
  const nxVec3* const vertices = GetSkeletonVertices(frame);
  if (!frame->HasNormals()) frame->ComputeNormals(tmpl->GetTriangles(), vertices, n);
  if (colors.empty()) colors.assign(tmpl->GetVertexCount(), nxVec3(0, 0, 0));
  else ResetVertexColors();

  for (int l = 0; l < count; l++) {
    const nxLight* const light = lights[l];
    const float radius = light->GetRadius();
    if (!(radius > 0)) continue;
    const float s = 2 / radius;
    const nxVec3 color(light->GetRed(), light->GetGreen(), light->GetBlue());
    const nxVec3 lightAt = inverse * (light->GetCenter() - GetPosition());
    for (int i = 0; i < n; i++) {
      const nxVec3 toLight = lightAt - vertices[i];
      const float d = toLight.Norm();
      const float k = d < 1e-6f ? 1.0f : (frame->GetNormal(i) * toLight) / d;
      if (!(k > 0) || d >= radius) continue;
      colors[i] += k >= 1 ? 2.0f * color : (k * (radius - d) * s) * color;
    }
  }
  ClampVertexColors();
}

// ---------------------------------------------------------------------------------------------
// Level of detail

const nxTriangleList& nxSprite3D::BuildLodTriangles(const int kept) {
  nxTriangleList& out = lodTriangles;
  out.Reset();
  if (!tmpl) return out;
  const int* const map = tmpl->GetLodMap();
  const int n = tmpl->GetVertexCount();
  // Where each vertex ends up, once per call instead of a walk along the map per corner:
  // targets have smaller indices, so one pass in index order resolves every chain.
  std::vector<int>& at = lodResolved;
  if (static_cast<int>(at.size()) < n) at.resize(n);
  for (int i = 0; i < n; i++) {
    if (kept <= 0) at[i] = 0;
    else if (i < kept || !map) at[i] = i;
    else at[i] = map[i] >= 0 && map[i] < i ? at[map[i]] : i;
  }
  const nxTriangleList& all = tmpl->GetTriangles();
  for (int i = 0; i < all.GetCount(); i++) {
    const nxTriangle& t = all.Get(i);
    // A template built in code may name vertices it does not have (files are checked).
    if (t.a < 0 || t.a >= n || t.b < 0 || t.b >= n || t.c < 0 || t.c >= n) continue;
    const int a = at[t.a], b = at[t.b], c = at[t.c];
    if (a != b && b != c && a != c) out.AddTriangle(a, b, c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// The part of the mesh one draw uses at the view's level of detail: the first `used` vertices
// and the triangles among them. When reduced, the last kept vertex lies the fraction f of the
// way from the vertex it merges into (lodMap) to its own place.
struct DrawDetail {
  int used;
  const nxTriangleList* triangles;
  bool reduced;
  float f;
  const int* lodMap;
};

// The sprite's current frame as the view sees it.
struct FrameInView {
  const nxVec3* vertices;  // object space, as the skeleton (if any) poses them
  const nxVec2* texels;
  const nxVec3* colors;  // null without vertex colours
  nxMat3 toCamera;
  nxVec3 offset;  // the sprite's origin in camera space
};

// The view's outline: with boxed, the rectangle inside which a triangle needs no clipping; a
// clipper of another shape clips every triangle.
struct ViewOutline {
  nxClipper* clipper;
  nxBox2D inner;
  bool boxed;
};

DrawDetail ChooseDetail(nxSprite3D& sprite, const nxSpriteTemplate& tmpl, const float level) {
  const int n = tmpl.GetVertexCount();
  DrawDetail detail = {n, &tmpl.GetTriangles(), false, 0, tmpl.GetLodMap()};
  detail.reduced = detail.lodMap && level >= 0 && level < 1;
  if (detail.reduced) {
    const float x = level * (n + 1);
    detail.used = static_cast<int>(x);
    if (detail.used > n) detail.used = n;
    detail.f = x - detail.used;
    detail.triangles = &sprite.BuildLodTriangles(detail.used);
  }
  return detail;
}

// Where a vertex projected to s lies against the outline.
uint8_t PlaceAgainst(const nxVec2& s, const ViewOutline& outline) {
  const nxBox2D& inner = outline.inner;
  uint8_t at = 0;
  if (outline.boxed) {
    if (!(s.x > inner.minx && s.x < inner.maxx && s.y > inner.miny && s.y < inner.maxy))
      at = kOutside;
    if (s.x < inner.minx) at |= kBeyondLeft;
    if (s.x > inner.maxx) at |= kBeyondRight;
    if (s.y < inner.miny) at |= kBeyondBelow;
    if (s.y > inner.maxy) at |= kBeyondAbove;
  } else if (outline.clipper) {
    at = kOutside;  // an outline other than a rectangle: every triangle goes to the clipper
  }
  return at;
}

// Each vertex is transformed, projected and placed against the view once, into the mesh
// buffer; the triangles sharing it read the result.
void ProjectVertices(const FrameInView& frame, const DrawDetail& detail,
                     const nxEngineOptions& options, const ViewOutline& outline,
                     nxFrameScratch::Mesh& buf) {
  const float fov = static_cast<float>(options.FieldOfView);
  const float shiftX = options.FrameShiftX, shiftY = options.FrameShiftY;
  const int used = detail.used;
  const float f = detail.f;
  for (int i = 0; i < used; i++) {
    nxVec3 p = frame.toCamera * frame.vertices[i] + frame.offset;
    nxVec2 uv = frame.texels[i];
    if (detail.reduced && i == used - 1) {
      // The last kept vertex slides toward the vertex it merges into as the level drops.
      const int t = detail.lodMap[i];
      if (t >= 0 && t < i) {
        p = (1 - f) * buf.camera[t] + f * p;
        uv = nxVec2(f * uv.x + (1 - f) * frame.texels[t].x, f * uv.y + (1 - f) * frame.texels[t].y);
      }
    }
    buf.camera[i] = p;
    if (!(p.z >= kNearLimit)) {
      buf.where[i] = kBehind;
      continue;
    }
    const nxVec2 s(shiftX + fov * p.x / p.z, shiftY + fov * p.y / p.z);
    buf.screen[i] = s;
    nxDrawVertexFX& v = buf.fx[i];
    v.sx = s.x;
    v.sy = s.y;
    v.invZ = 1 / p.z;
    v.u = uv.x;
    v.v = uv.y;
    if (frame.colors) {
      v.r = frame.colors[i].x;
      v.g = frame.colors[i].y;
      v.b = frame.colors[i].z;
    } else {
      v.r = v.g = v.b = 0;
    }
    buf.where[i] = PlaceAgainst(s, outline);
  }
}

// The front-facing triangles of the projected mesh, each in the buffer's record (which holds
// the texture already) to the view's callback when it has one, else to the driver.
void DrawTriangles(nxRenderView* view, const DrawDetail& detail, const ViewOutline& outline,
                   const bool colored, nxDriver3D* const g3d, const nxDrawFunc callback,
                   nxFrameScratch::Mesh& buf) {
  nxDrawRecordFX& rec = buf.record;
  // Without fog volumes no triangle has fog to fill.
  const bool fogged = view->GetFirstFog() != nullptr;
  nxClipper* const clipper = outline.clipper;
  buf.GrowClipped(3 + (clipper ? clipper->GetNumVertices() : 0));
  const bool mirror = view->IsMirrored();
  const nxVec2* const screen = buf.screen.data();
  const nxDrawVertexFX* const fx = buf.fx.data();
  const uint8_t* const where = buf.where.data();
  // A corner the mesh does not have lies below 0 or from used on, so as unsigned at or above
  // used: one compare of the largest of the three tells.
  const unsigned used = static_cast<unsigned>(detail.used);
  const nxTriangleList& triangles = *detail.triangles;
  for (int i = 0; i < triangles.GetCount(); i++) {
    const nxTriangle& t = triangles.Get(i);
    const unsigned largest = std::max(
        {static_cast<unsigned>(t.a), static_cast<unsigned>(t.b), static_cast<unsigned>(t.c)});
    if (largest >= used) continue;
    const uint8_t any = where[t.a] | where[t.b] | where[t.c];
    if (any & kBehind) continue;
    if (any & kOutside) {
      if (where[t.a] & where[t.b] & where[t.c] & kBeyond) continue;
      // Crossing the view's edge, or a view that is not a rectangle: clipped, and the
      // attributes worked out at the clipped corners.
      nxVec2 corners[3];
      int order[3], count = 0;
      if (!ClipFrontTriangle(screen, t.a, t.b, t.c, mirror, clipper, corners, buf.clipped.data(),
                             order, count, outline.boxed ? &outline.inner : nullptr))
        continue;
      for (int k = 0; k < 3; k++) rec.vertices[k] = fx[order[k]];
      rec.numVertices = count;
      InterpolateFX(rec, buf.clipped.data(), count, corners, colored);
    } else {
      // Wholly inside the view: the corners go to the record as they are.
      const nxVec2 &sa = screen[t.a], &sb = screen[t.b], &sc = screen[t.c];
      const float area = DoubleArea2D(sa.x, sa.y, sb.x, sb.y, sc.x, sc.y);
      if (mirror ? !(area > 0) : !(area < 0)) continue;
      rec.vertices[0] = fx[mirror ? t.c : t.a];
      rec.vertices[1] = fx[t.b];
      rec.vertices[2] = fx[mirror ? t.a : t.c];
      rec.numVertices = 3;
    }
    if (callback) {
      callback(view, kCallbackSprite, &rec);
    } else {
      if (fogged) FillFogFX(view, rec);
      else rec.useFog = false;
      g3d->DrawPolygonFX(&rec);
    }
  }
}

}  // namespace

void nxSprite3D::Draw(nxRenderView* view) {
  if (drawCallback) drawCallback(this, view);
  if (!tmpl) return;
  nxTextureHandle* const texture = GetTextureInUse();
  if (!texture) {
    // Refused, and said once: a sprite drawn every frame would repeat it for ever.
    if (!reportedNoTexture) {
      nxEngineFail(kMsgFatalError, 0, false, "Error! Trying to draw a sprite with no texture!\n");
      reportedNoTexture = true;
    }
    return;
  }
  const int n = tmpl->GetVertexCount();
  nxFrameScratch::Mesh& buf = view->GetScratch().mesh;
  buf.Grow(n);
  ApplyPendingLighting(view->GetFrame());

  nxSpriteFrame* const frame = GetCurrentFrame();
  // Nothing to show: no action, an empty one, or a frame without the template's vertices.
  if (!frame || n <= 0 || frame->GetNumVertices() < n) return;
  const FrameInView seen = {
      GetSkeletonVertices(frame), frame->GetTexels(), HasVertexColors() ? colors.data() : nullptr,
      view->GetO2T() * orientation, view->GetO2T() * (GetPosition() - view->GetOrigin())};
  const nxEngineOptions& options = view->GetOptions();
  const DrawDetail detail = ChooseDetail(*this, *tmpl, options.EngineLodDetail);

  nxDriver3D* const g3d = view->GetDriver3D();
  const nxDrawFunc callback = view->GetCallback();
  if (!g3d && !callback) return;
  ViewOutline outline;
  outline.clipper = view->GetClipper();
  outline.boxed = InnerClipBox(outline.clipper, outline.inner);
  const bool colored = seen.colors != nullptr;
  ProjectVertices(seen, detail, options, outline, buf);

  nxDrawRecordFX& rec = buf.record;
  memset(&rec, 0, sizeof(rec));
  rec.invAspect = options.InvFieldOfView;
  nxDriverTexture* const driverTexture = texture->GetDriverHandle();
  rec.texture = driverTexture;
  if (driverTexture) driverTexture->GetMeanColor(&rec.flatR, &rec.flatG, &rec.flatB);
  if (g3d) {
    g3d->SetRenderState(kRenderZbufferTest, 1);
    g3d->SetRenderState(kRenderPolygonMode, 1);
    if (!callback) g3d->StartPolygonFX(driverTexture, drawMode | (colored ? kFxGouraud : 0));
  }
  DrawTriangles(view, detail, outline, colored, g3d, callback, buf);
  if (g3d && !callback) g3d->FinishPolygonFX();
}
