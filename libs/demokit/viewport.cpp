#include "demokit/viewport.h"

#include <cstdint>

#include "engine/camera.h"
#include "engine/world.h"
#include "geom/clipper.h"
#include "geom/polygon2d.h"

nxViewport::nxViewport(nxWorld* w, nxDriver3D* d)
    : driver(d), outline(new nxPolygon2D(10)), camera(new nxCamera()), world(w) {}

nxViewport::~nxViewport() {
  delete camera;
  delete outline;
  delete clipper;
}

void nxViewport::DropClipper() {
  delete clipper;
  clipper = nullptr;
}

void nxViewport::SetRectangle(const int x, const int y, const int width, const int height) {
  delete outline;
  outline = nullptr;
  if (width < 1 || height < 1) {
    box.MakeEmpty();
  } else {
    // In 64 bits: the far edge of a huge rectangle must not wrap around.
    box.Set(float(x), float(y), float(int64_t(x) + width - 1), float(int64_t(y) + height - 1));
  }
  DropClipper();
}

void nxViewport::AddViewVertex(const int x, const int y) {
  if (!outline) outline = new nxPolygon2D(10);
  outline->AddVertex(float(x), float(y));
  DropClipper();
}

void nxViewport::ClearView() {
  if (!outline) return;
  outline->MakeEmpty();
  DropClipper();
}

void nxViewport::SetSector(nxSector* sector) { camera->SetSector(sector); }

nxFrameStats nxViewport::Draw() {
  if (outline ? outline->GetNumVertices() < 3 : box.IsEmpty()) return nxFrameStats();
  if (!clipper) {
    if (outline) clipper = new PolygonClipper(outline, false, false);
    else clipper = new nxRectClipper(box.minx, box.miny, box.maxx, box.maxy);
  }
  return world->Draw(driver, camera, clipper);
}
