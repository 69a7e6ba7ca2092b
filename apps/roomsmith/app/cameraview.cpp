#include "roomsmith/app/cameraview.h"

#include <cmath>

#include "nxws/application.h"
#include "system/inputevent.h"

namespace {

// The draft views' colours with a black background.
const int kCameraPalette[] = {0, 11, 2, 13, 2, 15, 13, 5, 6, 0, 13, 8, 18, 0};

const int kPointerArrow = 0, kPointerDrag = 4;

}  // namespace

nx3DView::nx3DView(nxComponent* const parent)
    : nxComponent(parent), phi(0), theta(0), distance(4), position(0, 0, -10), edge_planes() {
  SetPalette(kCameraPalette, int(sizeof(kCameraPalette) / sizeof(kCameraPalette[0])));
  state |= NXS_SELECTABLE;
  drag_anchor[0] = drag_anchor[1] = drag_point[0] = drag_point[1] = 0;
  UpdateView();
  if (parent) SendCommand(parent, nxcmdDialogAttached, reinterpret_cast<intptr_t>(this));
}

nxVec3 nx3DView::ScreenToWorld(const int x, const int y, const float depth) const {
  return inverse_matrix * nxVec3(float(x - Width() / 2), float(Height() / 2 - y), depth) + position;
}

void nx3DView::UpdateView() {
  const double p = double(phi) * M_PI / 180, t = double(theta) * M_PI / 180;
  const float cp = float(std::cos(p)), sp = float(std::sin(p));
  const float ct = float(std::cos(t)), st = float(std::sin(t));
  view_matrix = nxMat3(cp, sp * st, -sp * ct, 0, ct, st, sp, -cp * st, cp * ct);
  inverse_matrix = view_matrix.GetInverse();

  const int w = Width(), h = Height();
  corners[0] = ScreenToWorld(0, 0, 0);
  corners[1] = ScreenToWorld(w - 1, 0, 0);
  corners[2] = ScreenToWorld(w - 1, h - 1, 0);
  corners[3] = ScreenToWorld(0, h - 1, 0);
  ViewBounds(corners, ScreenToWorld(w / 2, h / 2, 0), distance, edge_planes, range_min, range_max);
}

void nx3DView::SetAngles(float newPhi, float newTheta) {
  NormaliseViewAngles(newPhi, newTheta);
  phi = newPhi;
  theta = newTheta;
  UpdateView();
}

bool nx3DView::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  const int w = Width(), h = Height();
  const bool result = nxComponent::SetRect(xmin, ymin, xmax, ymax);
  if (w != Width() || h != Height()) UpdateView();
  return result;
}

void nx3DView::Draw() {
  Box(0, 0, Width(), Height(), 0);
  nxComponent::Draw();
}

bool nx3DView::HandleEvent(nxInputEvent& event) {
  const bool held = app && app->GetMouseCapture() == this;
  switch (event.Type) {
  case nxevButtonDown:
    if (event.Button == 1 && app) {
      app->CaptureMouse(this);
      drag_anchor[0] = drag_point[0] = event.X;
      drag_anchor[1] = drag_point[1] = event.Y;
    }
    break;
  case nxevMouseMove:
    if (!held) {
      SetMouseCursor(kPointerArrow);
      break;
    }
    SetMouseCursor(kPointerDrag);
    SetAngles(phi + float(event.X - drag_point[0]), theta + float(event.Y - drag_point[1]));
    drag_point[0] = event.X;
    drag_point[1] = event.Y;
    Invalidate();
    break;
  case nxevButtonUp:
    if (event.Button == 1) {
      if (held) app->CaptureMouse(nullptr);
      Invalidate();
    }
    break;
  case nxevBroadcast:
    if (event.Code == nxcmdRsRedraw || event.Code == nxcmdRsModelChanged) {
      Invalidate();
      return true;
    }
    break;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

nx3DViewWindow::nx3DViewWindow(nxComponent* const parent, const char* const title)
    : nxWindow(parent, title, 0, 2) {}
