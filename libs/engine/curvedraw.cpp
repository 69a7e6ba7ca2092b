// Drawing a thing's curves: each tessellated for the distance of the thing's curve centre and
// its triangles handed to the 3D driver as FX polygons, lightmapped by vertex colour.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/curve.h"
#include "engine/globals.h"
#include "engine/lightmap.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/thing.h"
#include "geom/clipper.h"
#include "geom/math2d.h"
#include "system/iface/driver3d.h"
#include "system/iface/drivertexture.h"

namespace {

const float kNearLimit = 0.01f;

// The lightmap colour of the cell under patch parameters (s, t).
void LightmapColor(nxPolygonLightmap* lm, float s, float t, nxDrawVertexFX& v) {
  const int w = lm->GetWidth() - 2;
  const int column = std::max(0, static_cast<int>(std::lround(s * w - 0.49999f)));
  const int row = std::max(0, static_cast<int>(std::lround(t * w - 0.49999f)));
  const int at = (w + 2) * row + column;
  const uint8_t* const planes[3] = {lm->GetStaticMap(0), lm->GetStaticMap(1), lm->GetStaticMap(2)};
  float* const out[3] = {&v.r, &v.g, &v.b};
  for (int c = 0; c < 3; c++)
    *out[c] = planes[c] && at < lm->GetStaticMapSize(c) ? planes[c][at] * (1.0f / 256) : 0;
}

// The nearest corner of the mesh's box lies behind the near limit, by more than rounding could
// move a vertex of the mesh past it.
bool WhollyBehind(const nxPolygonMesh& mesh, const nxReversibleTransform& toCamera) {
  if (!mesh.bounded) return false;
  const nxVec3& lo = mesh.low;
  const nxVec3& hi = mesh.high;
  const nxVec3& o = toCamera.GetOrigin();
  float scale = 1;
  for (const float c : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, o.x, o.y, o.z})
    scale = std::max(scale, std::fabs(c));
  const float margin = 1e-4f * scale;
  for (int corner = 0; corner < 8; corner++) {
    const nxVec3 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
    if (toCamera.Other2This(p).z >= kNearLimit - margin) return false;
  }
  return true;
}

}  // namespace

void nxThing::DrawCurves(nxRenderView* view, const bool zTest) {
  if (curves.IsEmpty()) return;
  nxDriver3D* const g3d = view->GetDriver3D();
  // The FX triangles of a curve have no callback form: a callback view draws none.
  if (!g3d || view->GetCallback()) return;

  const nxVec3 centre = view->Other2This(transform.This2Other(GetCurveCenter()));
  const int res = CurveResolution(GetCurveScale(), centre.z);
  nxReversibleTransform toCamera = *view;
  toCamera /= transform;

  nxFrameScratch::Mesh& buf = view->GetScratch().mesh;
  nxClipper* const clipper = view->GetClipper();
  buf.GrowClipped(3 + (clipper ? clipper->GetNumVertices() : 0));
  const bool mirror = view->IsMirrored();

  for (nxCurve* curve : curves.Items()) {
    nxPolygonMesh* const mesh = curve->Tesselate(res);
    if (!mesh) continue;
    nxDriverTexture* const texture = curve->GetTextureHandle();
    if (!texture) {
      nxEnginePrintf(kMsgStdout, "Warning! Curve without texture!\n");
      continue;
    }
    // Every triangle with a corner behind the near limit is passed over: a patch wholly behind
    // the viewer (as the rest of the room is) needs none of its vertices in camera space.
    if (WhollyBehind(*mesh, toCamera)) continue;
    buf.Grow(mesh->numVertices);
    const nxEngineOptions& options = view->GetOptions();
    const float fov = static_cast<float>(options.FieldOfView);
    const float shiftX = options.FrameShiftX, shiftY = options.FrameShiftY;
    for (int i = 0; i < mesh->numVertices; i++) {
      const nxPolygonMesh::Vertex& mv = mesh->vertices[i];
      const nxVec3 p = toCamera.Other2This(nxVec3(mv.x, mv.y, mv.z));
      buf.camera[i] = p;
      if (p.z >= kNearLimit)
        buf.screen[i] = nxVec2(shiftX + fov * p.x / p.z, shiftY + fov * p.y / p.z);
    }

    nxDrawRecordFX& rec = buf.record;
    memset(&rec, 0, sizeof(rec));
    rec.texture = texture;
    texture->GetMeanColor(&rec.flatR, &rec.flatG, &rec.flatB);
    rec.invAspect = options.InvFieldOfView;
    nxPolygonLightmap* const lm = curve->GetLightmap();
    g3d->SetRenderState(kRenderZbufferTest, zTest ? 1 : 0);
    g3d->SetRenderState(kRenderPolygonMode, 1);
    g3d->StartPolygonFX(texture, lm ? kFxGouraud : 0);

    for (int i = 0; i < mesh->numTriangles; i++) {
      const nxPolygonMesh::Triangle& t = mesh->triangles[i];
      if (buf.camera[t.a].z < kNearLimit || buf.camera[t.b].z < kNearLimit ||
          buf.camera[t.c].z < kNearLimit)
        continue;
      nxVec2 corners[3];
      int order[3], count = 0;
      if (!ClipFrontTriangle(buf.screen.data(), t.a, t.b, t.c, mirror, clipper, corners,
                             buf.clipped.data(), order, count))
        continue;
      rec.numVertices = count;
      for (int k = 0; k < 3; k++) {
        const nxPolygonMesh::Vertex& mv = mesh->vertices[order[k]];
        nxDrawVertexFX& v = rec.vertices[k];
        v.invZ = 1 / buf.camera[order[k]].z;
        v.u = mv.u;
        v.v = mv.v;
        if (lm) LightmapColor(lm, mv.s, mv.t, v);
      }
      InterpolateFX(rec, buf.clipped.data(), count, corners, lm != nullptr);
      FillFogFX(view, rec);
      g3d->DrawPolygonFX(&rec);
    }
    g3d->FinishPolygonFX();
  }
}
