#include "engine/portal.h"

#include <memory>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/polyplane.h"
#include "engine/renderview.h"
#include "engine/screenpoly.h"
#include "engine/sector.h"
#include "geom/clipper.h"
#include "geom/polygon2d.h"
#include "system/iface/driver3d.h"

void nxPortal::SetFilter(const float r, const float g, const float b) {
  filterR = r;
  filterG = g;
  filterB = b;
  filterTexture = nullptr;
}

void nxPortal::GetFilter(float& r, float& g, float& b) const {
  r = filterR;
  g = filterG;
  b = filterB;
}

void nxPortal::SetWarp(const nxTransform& t) {
  warp = true;
  const nxMat3& m = t.GetO2T();
  objectWarp = nxReversibleTransform(m, m.GetAdjugateInverse(), t.GetOrigin());
  mirror = m.Determinant() < 0;
  worldWarp = objectWarp;
}

void nxPortal::SetWarpMatrix(const nxMat3& m, const nxVec3& a, const nxVec3& b) {
  warp = true;
  const nxMat3 forward = m.GetAdjugateInverse();
  objectWarp = nxReversibleTransform(forward, m, b - m * a);
  mirror = forward.Determinant() < 0;
  worldWarp = objectWarp;
}

void nxPortal::ObjectToWorld(const nxReversibleTransform& t) {
  if (isStatic) {
    worldWarp = objectWarp * t;
  } else {
    // T maps p to M (p - v); its inverse maps q to M^-1 (q + M v).
    const nxReversibleTransform inverse(t.GetT2O(), t.GetO2T(), -(t.GetO2T() * t.GetOrigin()));
    worldWarp = inverse * objectWarp * t;
  }
}

void nxPortal::WarpSpace(nxReversibleTransform& transform, bool& mirrorFlag) const {
  transform /= worldWarp;
  if (mirror) mirrorFlag = !mirrorFlag;
}

bool nxPortal::Draw(nxPolygon2D* screen, nxPolygon3D* polygon, nxRenderView* view) {
  if (!target || target->GetDrawDepth() > kMaxDrawDepth) return false;
  if (nxFrameStats* const stats = view->GetStats()) stats->portalsDrawn++;
  if (screen->GetNumVertices() == 0) return false;

  PolygonClipper clipper(screen, view->IsMirrored(), true);
  nxRenderView inner(*view);
  inner.SetClipper(&clipper);
  inner.SetPortalPolygon(polygon);
  const nxPlane3& p = polygon->GetPlane()->CameraPlane();
  inner.SetClipPlane(nxPlane3(-p.a, -p.b, -p.c, -p.d));
  inner.UseClipPlane(view->IsClipPlaneUsed() || clip);
  inner.SetAddedFogInfo(false);

  nxFrameStamp* const stamp = view->GetFrameStamp();
  uint32_t previous = 0;
  if (warp) {
    inner /= worldWarp;
    if (mirror) inner.SetMirrored(!inner.IsMirrored());
    // Vertices already in camera space for the unwarped camera must be transformed again.
    if (stamp) previous = stamp->NewStamp();
  }
  target->Draw(&inner);
  if (warp && stamp) stamp->SetStamp(previous);
  return true;
}

namespace {

// How far past the portal plane a beam restarts, so that it does not meet the portal again.
const float kBeamNudge = 0.001f;

}  // namespace

nxPolygon3D* nxPortal::HitBeam(const nxVec3& start, const nxVec3& end) {
  if (!target) return nullptr;
  if (!warp) return target->HitBeam(start, end);
  // The beam leaves the warp's far side from where it entered, nudged past the portal plane.
  const nxVec3 d = end - start;
  const float length = d.Norm();
  nxVec3 from = start;
  if (length > kBeamNudge) from = start + d * (kBeamNudge / length);
  return target->HitBeam(worldWarp.Other2This(from), worldWarp.Other2This(end));
}

nxPolygon3D* nxPortal::IntersectSphere(const nxVec3& centre, const float radius, float* distance) {
  if (!target) return nullptr;
  return target->IntersectSphere(warp ? worldWarp.Other2This(centre) : centre, radius, distance);
}

nxSector* nxPortal::FollowSegment(nxReversibleTransform& transform, nxVec3& position,
                                  bool& mirrorFlag) {
  if (warp) {
    WarpSpace(transform, mirrorFlag);
    position = worldWarp.Other2This(position);
  }
  return target ? target->FollowSegment(transform, position, mirrorFlag) : nullptr;
}

// nxPortal::CheckFrustum is with the light walk in shinesector.cpp.

void nxPortal::DrawPortalPolygon(nxPolygonSet* set, nxPolygon3D* polygon, nxPolygon2D* screen,
                                 nxRenderView* view, nxPolyPlane* plane) {
  nxDriver3D* const g3d = view->GetDriver3D();
  nxSector* const sector = set->GetSector();
  const bool fogged = sector && sector->HasFog();
  bool seeThrough = false;
  int32_t state = 0;
  if (g3d && g3d->GetRenderState(kRenderTransparency, &state) == kOk && state != 0)
    seeThrough = polygon->IsTransparent();
  // Drawing the target moves the plane's camera-space copy on; the polygon is drawn over it
  // with the plane as it was.
  const std::unique_ptr<nxPolyPlane> copy(seeThrough || fogged ? new nxPolyPlane(*plane) : nullptr);
  const bool drawn = polygon->GetPortal()->Draw(screen, polygon, view);
  if (!view->GetCallback()) {
    if (!drawn) {
      DrawFilled(*screen, view, polygon, plane, false);
    } else {
      if (seeThrough) DrawFilled(*screen, view, polygon, copy.get(), false);
      if (fogged)
        DrawFog(*screen, g3d, polygon, copy.get(), view->IsMirrored(), sector->GetID(), 1,
                view->GetOptions(), view->GetScratch().fog);
    }
  }
}
