/*
 * Sets up what the frames of a world share and the view that draws them. A light lookup gathers
 * the lights whose radius covers a point into one reused list and copies the chosen ones to the
 * caller's array. A view borrows its clipper, drivers and frame as plain pointers. It draws
 * through the frame's scratch space once it has a frame, and until then through one it makes on
 * first request.
 */
#include "engine/renderview.h"

#include <cstdlib>

#include "engine/cbuffer.h"
#include "engine/light.h"
#include "engine/sector.h"

nxWorldFrame::nxWorldFrame() : scratch(new nxFrameScratch()) {}

nxWorldFrame::~nxWorldFrame() = default;

void nxWorldFrame::AddHalo(nxLightHalo* halo) {
  if (halo) halos.PushBack(std::unique_ptr<nxLightHalo>(halo));
}

bool nxWorldFrame::HasHalo(nxLight* light) const {
  for (const nxLightHalo* const halo : halos.Items())
    if (halo->light == light) return true;
  return false;
}

int nxWorldFrame::GetNearbyLights(nxSector* sector, const nxVec3& pos, int flags, nxLight** lights,
                                  int max) {
  using Candidate = NearbyLight;
  std::vector<Candidate>& found = nearbyFound;
  found.clear();

  auto consider = [&](nxLight* light) {
    if (!light || light->GetSector() != sector) return;
    const nxVec3 d = light->GetCenter() - pos;
    const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
    if (sq < light->GetSquaredRadius()) found.push_back({light, sq});
  };
  if (flags & 4) {
    for (nxDynLight* dl = firstDynLight; dl; dl = dl->GetNext()) consider(dl);
  }
  if ((flags & 2) && sector) {
    for (int i = 0; i < sector->GetNumLights(); i++) consider(sector->GetLight(i));
  }

  if (max < 0) max = 0;
  const int count = static_cast<int>(found.size());
  // Sorted only when some must be left out; otherwise the lights come back as found, dynamic ones
  // before the sector's own. With squared distances 9, 1 and 4 and max 2, the lights at 1 and 4
  // are returned.
  if (count > max) {
    qsort(found.data(), found.size(), sizeof(Candidate), [](const void* a, const void* b) {
      const float da = static_cast<const Candidate*>(a)->sqDistance;
      const float db = static_cast<const Candidate*>(b)->sqDistance;
      return da < db ? -1 : (da > db ? 1 : 0);
    });
  }
  const int n = count < max ? count : max;
  for (int i = 0; i < n; i++) lights[i] = found[i].light;
  return n;
}

nxRenderView::nxRenderView() = default;

nxRenderView::nxRenderView(const nxCamera& camera) : nxCamera(camera) {}

nxRenderView::nxRenderView(const nxCamera& camera, nxClipper* v, nxDriver3D* driver,
                           nxDriver2D* driver2d)
    : nxCamera(camera), view(v), g3d(driver), g2d(driver2d) {}

nxRenderView::~nxRenderView() = default;

void nxRenderView::SetDriver3D(nxDriver3D* driver) {
  g3d = driver;
  // Cleared first, so that a null 3D driver does not leave the previous 2D driver in place.
  g2d = nullptr;
  if (g3d) g3d->GetDriver2D(&g2d);
}

nxFrameScratch& nxRenderView::GetScratch() {
  if (frame) return *frame->scratch;
  if (!ownScratch) ownScratch = std::make_shared<nxFrameScratch>();
  return *ownScratch;
}
