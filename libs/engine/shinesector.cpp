// The sectors' and portals' part of lighting: the steps of the world's lighting pass for each
// sector, and the walk of a light frustum through sectors and portals.
#include <memory>

#include "engine/framestamp.h"
#include "engine/globals.h"
#include "engine/light.h"
#include "engine/lightlinks.h"
#include "engine/polygon.h"
#include "engine/portal.h"
#include "engine/progress.h"
#include "engine/sector.h"
#include "engine/shine.h"
#include "system/iface/drivertexture.h"

// ---------------------------------------------------------------------------------------------
// The lighting pass

void nxSector::InitLightmaps(const nxEngineOptions& options, const nxLightmapCache& cache) {
  for (int i = 0; i < GetNumPolygons(); i++) GetPolygon(i)->InitLightMaps(cache, this, true, i);
  nx_light_links::InitThingLightmaps(this, options, cache);
}

void nxSector::ShineLights(const nxLightingWorld& world, const nxEngineOptions& options,
                           nxProgressPulse* pulse) {
  for (int i = 0; i < GetNumLights(); i++) {
    if (pulse) pulse->Step();
    GetLight(i)->Shine(world, options, pulse);
  }
}

void nxSector::CacheLightmaps(const nxLightmapCache& cache) {
  for (int i = 0; i < GetNumPolygons(); i++) GetPolygon(i)->CacheLightMaps(cache, this, i);
  nx_light_links::CacheThingLightmaps(this, cache);
}

void nxSector::CreateLightmapMipmaps(nxDriver3D* g3d, const nxEngineOptions& options) {
  for (int i = 0; i < GetNumPolygons(); i++) GetPolygon(i)->CreateMipmapLightmaps(g3d, options);
  nx_light_links::CreateThingLightmapMipmaps(this, g3d, options);
}

// ---------------------------------------------------------------------------------------------
// The walk

void nxSector::CheckFrustum(nxShineContext& context) {
  if (!context.frustum || GetDrawDepth() > context.options->ReflectLimit) return;
  SetDrawDepth(GetDrawDepth() + 1);
  if (context.pulse) context.pulse->Work();

  // The polygons read the sector's vertices relative to the frustum's apex.
  TransformToCamera(nxReversibleTransform(nxMat3(), nxMat3(), context.frustum->GetOrigin()),
                    context.world.frameStamp);
  const int pass = context.options->LightingPass;
  if (lightingPass != pass) {
    lightingPass = pass;
    context.firstVisit = 1;
  } else {
    context.firstVisit = 0;
  }

  nxShadowFrustum* const mark = context.shadows.GetLast();
  if (context.light && context.light->CheckFlags(kLightStatic))
    nx_light_links::AddThingShadows(this, context);

  // A polygon that hands the light on may bring the walk back into this sector with another
  // apex; its vertices are put back for the next polygon.
  nxVec3* const vertices = cameraVertices;
  nxCameraVertexArray* const current = cache.current;
  for (int i = 0; i < GetNumPolygons(); i++) {
    GetPolygon(i)->CalculateLighting(context);
    cameraVertices = vertices;
    cache.current = current;
  }
  nx_light_links::ShineThings(this, context);

  context.shadows.DeleteAfter(mark);
  SetDrawDepth(GetDrawDepth() - 1);
}

void nxPortal::CheckFrustum(nxShineContext& context) {
  if (!target || target->GetDrawDepth() > context.options->ReflectLimit) return;
  nxShineContext next = context;
  next.shadows = nxShadowList();
  const std::unique_ptr<nxFrustrum> frustum(context.frustum ? new nxFrustrum(*context.frustum)
                                                            : nullptr);
  next.frustum = frustum.get();

  nxFrameStamp* const stamp = context.world.frameStamp;
  uint32_t previous = 0;
  if (warp) {
    // The target's vertices are placed anew for the warped apex.
    if (stamp) previous = stamp->NewStamp();
    if (frustum) frustum->Transform(worldWarp);
    if (mirror) next.mirror = context.mirror ? 0 : 1;
    if (frustum) frustum->SetMirrored(next.mirror != 0);
    for (const nxShadowFrustum* s = context.shadows.GetFirst(); s; s = s->next)
      if (s->relevant) {
        nxShadowFrustum* const copy = new nxShadowFrustum(*s);
        copy->Transform(worldWarp);
        next.shadows.Append(copy);
      }
    if (alpha) {
      float r = filterR, g = filterG, b = filterB;
      if (filterTexture) filterTexture->GetMeanColor(&r, &g, &b);
      next.r *= r;
      next.g *= g;
      next.b *= b;
      if (next.r < 1e-6f && next.g < 1e-6f && next.b < 1e-6f) {
        // The light is absorbed.
        next.shadows.DeleteAll();
        if (stamp) stamp->SetStamp(previous);
        return;
      }
    }
  } else {
    next.shadows.CopyRelevant(context.shadows);
  }

  target->CheckFrustum(next);

  if (warp && stamp) stamp->SetStamp(previous);
  next.shadows.DeleteAll();
}
