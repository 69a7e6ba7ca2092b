#include "engine/renderview.h"

#include "engine/world.h"

nxRenderView::nxRenderView() = default;

nxRenderView::nxRenderView(const nxCamera& camera) : nxCamera(camera) {}

nxRenderView::nxRenderView(const nxCamera& camera, nxClipper* v, nxDriver3D* driver,
                           nxDriver2D* driver2d)
    : nxCamera(camera), view(v), g3d(driver), g2d(driver2d) {}

nxRenderView::~nxRenderView() = default;

void nxRenderView::SetDriver3D(nxDriver3D* driver) {
  g3d = driver;
  g2d = nullptr;
  if (g3d) g3d->GetDriver2D(&g2d);
}

nxFrameScratch& nxRenderView::GetScratch() {
  if (world) return world->GetFrameScratch();
  if (!ownScratch) ownScratch = std::make_shared<nxFrameScratch>();
  return *ownScratch;
}

void nxRenderView::SetWorld(nxWorld* const w) {
  world = w;
  options = w ? &w->options : &kDefaultEngineOptions;
  frameStamp = w ? &w->GetFrameStamp() : nullptr;
}
