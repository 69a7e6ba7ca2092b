// Drawing a sprite: its vertex lighting, the mesh at the current level of detail, and the
// textured triangles handed to the 3D driver as FX polygons.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/globals.h"
#include "engine/light.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "geom/math2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"
#include "system/system.h"

namespace {

const float kNearLimit = 0.01f;

// Shared by every sprite and only ever grown, so drawing allocates nothing once warmed up.
struct SpriteBuffers {
  std::vector<nxVec3> camera;
  std::vector<nxVec2> texels;
  std::vector<nxVec2> screen;
  std::vector<uint8_t> visible;
  std::vector<nxVec2> clipped;
  std::vector<int> resolved;  // per vertex, for the reduced triangle list
  std::vector<nxLight*> lights;
  nxTriangleList lodTriangles;
  nxDrawRecordFX record;

  void Grow(const int n) {
    if (static_cast<int>(camera.size()) >= n) return;
    camera.resize(n);
    texels.resize(n);
    screen.resize(n);
    visible.resize(n);
  }
};

SpriteBuffers& Buffers() {
  static SpriteBuffers buffers;
  return buffers;
}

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

void nxSprite3D::ApplyPendingLighting() {
  if (maxLights <= 0) return;
  std::vector<nxLight*>& lights = Buffers().lights;
  if (static_cast<int>(lights.size()) < maxLights) lights.resize(maxLights);
  const int count = CurrentWorld ? CurrentWorld->GetNearbyLights(
                                       sectors.empty() ? nullptr : sectors[0], GetPosition(),
                                       lightFlags, lights.data(), maxLights)
                                 : 0;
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
    const nxVec3 P = inverse * (light->GetCenter() - GetPosition());
    for (int i = 0; i < n; i++) {
      const nxVec3 D = P - vertices[i];
      const float d = D.Norm();
      const float k = d < 1e-6f ? 1.0f : (frame->GetNormal(i) * D) / d;
      if (!(k > 0) || d >= radius) continue;
      colors[i] += k >= 1 ? 2.0f * color : (k * (radius - d) * s) * color;
    }
  }
  ClampVertexColors();
}

// ---------------------------------------------------------------------------------------------
// Level of detail

const nxTriangleList& nxSprite3D::BuildLodTriangles(const int kept) {
  SpriteBuffers& buf = Buffers();
  nxTriangleList& out = buf.lodTriangles;
  out.Reset();
  if (!tmpl) return out;
  const int* const map = tmpl->GetLodMap();
  const int n = tmpl->GetVertexCount();
  // Where each vertex ends up, once per call instead of a walk along the map per corner:
  // targets have smaller indices, so one pass in index order resolves every chain.
  std::vector<int>& at = buf.resolved;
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

void nxSprite3D::Draw(nxRenderView* view) {
  if (drawCallback) drawCallback(this, view);
  if (!tmpl) return;
  nxTextureHandle* const texture = GetTextureInUse();
  if (!texture) {
    // Refused, and said once: a sprite drawn every frame would repeat it for ever.
    if (!reportedNoTexture) {
      nxEnginePrintf(NX_MSG_ERROR, "Error! Trying to draw a sprite with no texture!\n");
      if (FatalErrorHandler) FatalErrorHandler(0, false);
      reportedNoTexture = true;
    }
    return;
  }
  const int n = tmpl->GetVertexCount();
  SpriteBuffers& buf = Buffers();
  buf.Grow(n);
  ApplyPendingLighting();

  nxSpriteFrame* const frame = GetCurrentFrame();
  // Nothing to show: no action, an empty one, or a frame without the template's vertices.
  if (!frame || n <= 0 || frame->GetNumVertices() < n) return;
  const nxVec3* const vertices = GetSkeletonVertices(frame);
  const nxVec2* const texels = frame->GetTexels();
  const nxMat3 toCamera = view->GetO2T() * orientation;
  const nxVec3 offset = view->GetO2T() * (GetPosition() - view->GetOrigin());

  const nxEngineOptions& options = CurrentOptions();
  const float fov = static_cast<float>(options.FieldOfView);
  const float shiftX = options.FrameShiftX, shiftY = options.FrameShiftY;
  const int* const lodMap = tmpl->GetLodMap();
  const float level = options.EngineLodDetail;
  int used = n;
  float f = 0;
  const nxTriangleList* triangles = &tmpl->GetTriangles();
  const bool reduced = lodMap && level >= 0 && level < 1;
  if (reduced) {
    const float x = level * (n + 1);
    used = static_cast<int>(x);
    if (used > n) used = n;
    f = x - used;
    triangles = &BuildLodTriangles(used);
  }

  for (int i = 0; i < used; i++) {
    nxVec3 p = toCamera * vertices[i] + offset;
    nxVec2 uv = texels[i];
    if (reduced && i == used - 1) {
      // The last kept vertex slides toward the vertex it merges into as the level drops.
      const int t = lodMap[i];
      if (t >= 0 && t < i) {
        p = (1 - f) * buf.camera[t] + f * p;
        uv = nxVec2(f * uv.x + (1 - f) * texels[t].x, f * uv.y + (1 - f) * texels[t].y);
      }
    }
    buf.camera[i] = p;
    buf.texels[i] = uv;
    buf.visible[i] = p.z >= kNearLimit;
    if (buf.visible[i]) buf.screen[i] = nxVec2(shiftX + fov * p.x / p.z, shiftY + fov * p.y / p.z);
  }

  nxDriver3D* const g3d = view->GetDriver3D();
  const nxDrawFunc callback = view->GetCallback();
  if (!g3d && !callback) return;
  nxDrawRecordFX& rec = buf.record;
  memset(&rec, 0, sizeof(rec));
  rec.invAspect = options.InvFieldOfView;
  nxDriverTexture* const driverTexture = texture->GetDriverHandle();
  rec.texture = driverTexture;
  if (driverTexture) driverTexture->GetMeanColor(&rec.flatR, &rec.flatG, &rec.flatB);
  const bool colored = HasVertexColors();
  if (g3d) {
    g3d->SetRenderState(NX_RENDER_ZBUFFER_TEST, 1);
    g3d->SetRenderState(NX_RENDER_POLYGON_MODE, 1);
    if (!callback) g3d->StartPolygonFX(driverTexture, drawMode | (colored ? NX_FX_GOURAUD : 0));
  }

  nxClipper* const clipper = view->GetClipper();
  nxBox2D inner;
  const bool boxed = InnerClipBox(clipper, inner);
  const size_t room = 3 + (clipper ? clipper->GetNumVertices() : 0);
  if (buf.clipped.size() < room) buf.clipped.resize(room);
  const bool mirror = view->IsMirrored();
  for (int i = 0; i < triangles->GetCount(); i++) {
    const nxTriangle& t = triangles->Get(i);
    if (t.a < 0 || t.a >= used || t.b < 0 || t.b >= used || t.c < 0 || t.c >= used) continue;
    if (!buf.visible[t.a] || !buf.visible[t.b] || !buf.visible[t.c]) continue;
    nxVec2 corners[3];
    int order[3], count = 0;
    if (!ClipFrontTriangle(buf.screen.data(), t.a, t.b, t.c, mirror, clipper, corners,
                           buf.clipped.data(), order, count, boxed ? &inner : nullptr))
      continue;
    for (int k = 0; k < 3; k++) {
      nxDrawVertexFX& v = rec.vertices[k];
      const int j = order[k];
      v.invZ = 1 / buf.camera[j].z;
      v.u = buf.texels[j].x;
      v.v = buf.texels[j].y;
      if (colored) {
        v.r = colors[j].x;
        v.g = colors[j].y;
        v.b = colors[j].z;
      }
    }
    rec.numVertices = count;
    InterpolateFX(rec, buf.clipped.data(), count, corners, colored);
    if (callback) {
      callback(view, NX_CALLBACK_SPRITE, &rec);
    } else {
      FillFogFX(view, rec);
      g3d->DrawPolygonFX(&rec);
    }
  }
  if (g3d && !callback) g3d->FinishPolygonFX();
}
