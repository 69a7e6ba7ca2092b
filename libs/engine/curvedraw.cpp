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
    nxDriverTexture* const texture = curve->GetTextureHandle();
    if (!texture) {
      nxEnginePrintf(kMsgStdout, "Warning! Curve without texture!\n");
      continue;
    }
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
