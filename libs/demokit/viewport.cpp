/*
 * Turns a screen area and a camera into one draw call on the world. Draw takes its clipper from
 * the outline if there is one, else from the box, and keeps it for later frames. The methods that
 * change the area therefore discard the clipper.
 */
#include "demokit/viewport.h"

#include <cstdint>

#include "engine/camera.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "geom/polygon2d.h"

nxViewport::nxViewport(nxWorld* w, nxDriver3D* d)
    : driver(d),
      outline(std::make_unique<nxPolygon2D>(10)),
      ownCamera(std::make_unique<nxCamera>()),
      camera(ownCamera.get()),
      world(w) {
  ownCamera->SetWorld(w);
}

nxViewport::~nxViewport() = default;

void nxViewport::SetCamera(nxCamera* c) { camera = c ? c : ownCamera.get(); }

void nxViewport::DropClipper() { clipper.reset(); }

void nxViewport::SetRectangle(const int x, const int y, const int width, const int height) {
  outline.reset();
  if (width < 1 || height < 1) {
    box.MakeEmpty();
  } else {
    // In 64 bits: the far edge of a huge rectangle must not wrap around.
    box.Set(float(x), float(y), float(int64_t(x) + width - 1), float(int64_t(y) + height - 1));
  }
  DropClipper();
}

void nxViewport::AddViewVertex(const int x, const int y) {
  if (!outline) outline = std::make_unique<nxPolygon2D>(10);
  outline->AddVertex(float(x), float(y));
  DropClipper();
}

// An emptied outline still wins over the box, so Draw does nothing until three corners are added
// again. SetRectangle is the way back to a rectangle, and without an outline this changes nothing.
void nxViewport::ClearView() {
  if (!outline) return;
  outline->MakeEmpty();
  DropClipper();
}

void nxViewport::SetSector(nxSector* sector) { camera->SetSector(sector); }

nxFrameStats nxViewport::Draw() {
  if (outline ? outline->GetNumVertices() < 3 : box.IsEmpty()) return nxFrameStats();
  if (!clipper) {
    if (outline) clipper = std::make_unique<PolygonClipper>(outline.get(), false, false);
    else clipper = std::make_unique<nxRectClipper>(box.minx, box.miny, box.maxx, box.maxy);
  }
  return world->Draw(driver, camera, clipper.get());
}
