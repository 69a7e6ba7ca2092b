#include "roomsmith/app/cameraview.h"

#include <cmath>

#include "nxws/application.h"
#include "system/inputevent.h"

namespace {

// The draft views' colours with a black background.
const int kCameraPalette[] = {0, 11, 2, 13, 2, 15, 13, 5, 6, 0, 13, 8, 18, 0};

const int kPointerArrow = 0, kPointerDrag = 4;

float Axis(const nxVec3& v, const int j) { return j == 0 ? v.x : j == 1 ? v.y : v.z; }
void SetAxis(nxVec3& v, const int j, const float value) {
  if (j == 0) v.x = value;
  else if (j == 1) v.y = value;
  else v.z = value;
}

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
  range_min = nxVec3(999999, 999999, 999999);
  range_max = nxVec3(-999999, -999999, -999999);
  for (int i = 0; i < 4; i++) {
    const nxVec3& c = corners[i];
    const nxVec3 n = corners[(i + 1) % 4] - c;
    nxEdgePlane& plane = edge_planes[i];
    plane.nx = n.x;
    plane.ny = n.y;
    plane.nz = n.z;
    plane.d = -(double(n.x) * c.x + double(n.y) * c.y + double(n.z) * c.z);
    for (int k = 0; k < 3; k++) {
      const double nk = Axis(n, k);
      if (std::fabs(nk) <= 1e-6) continue;
      const float v = float(-plane.d / nk);
      if (v < Axis(range_min, k)) SetAxis(range_min, k, v);
      if (v > Axis(range_max, k)) SetAxis(range_max, k, v);
    }
  }
  const nxVec3 centre = ScreenToWorld(w / 2, h / 2, 0);
  for (int k = 0; k < 3; k++) {
    if (Axis(centre, k) - distance > Axis(range_min, k))
      SetAxis(range_min, k, Axis(centre, k) - distance);
    if (Axis(centre, k) + distance < Axis(range_max, k))
      SetAxis(range_max, k, Axis(centre, k) + distance);
  }
}

void nx3DView::SetAngles(float newPhi, float newTheta) {
  newPhi = std::rint(std::fmod(newPhi, 360.0f));
  if (newPhi < 0) newPhi += 360;
  newTheta = std::rint(std::fmod(newTheta, 360.0f));
  if (newTheta > 180) newTheta -= 360;
  if (newTheta <= -180) newTheta += 360;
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
