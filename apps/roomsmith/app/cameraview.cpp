#include "roomsmith/app/cameraview.h"

#include <algorithm>
#include <cmath>

#include "nxws/application.h"
#include "nxws/wssystemdriver.h"
#include "roomsmith/app/editorapp.h"
#include "system/inputevent.h"

namespace {

// The draft views' colours with a black background.
const int kCameraPalette[] = {0, 11, 2, 13, 2, 15, 13, 5, 6, 0, 13, 8, 18, 0};

const int kPointerArrow = 0, kPointerDrag = 4;

// Palette entries of the edges: other models, the current model, its selected polygons.
const int kColInactive = 4, kColModel = 5, kColSelected = 6;

// Depth in front of the eye below which an edge is cut: nothing nearer can be projected.
const float kNearDepth = 0.01f;

// Cuts the segment to the box from (0, 0) to (maxX, maxY), both corners inside (the parametric
// form, so that an end far off the box moves along the segment); false when none of it is inside.
bool ClipToBox(double& x1, double& y1, double& x2, double& y2, const double maxX,
               const double maxY) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
    return false;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1, maxX - x1, y1, maxY - y1};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 += t0 * dx;
  y1 += t0 * dy;
  return true;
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
  ViewBounds(corners, ScreenToWorld(w / 2, h / 2, 0), distance, edge_planes, range_min, range_max);
  if (camera) PlaceCamera();
}

void nx3DView::PlaceCamera() {
  camera->SetT2O(inverse_matrix);
  camera->SetO2T(view_matrix);
  camera->SetOrigin(position);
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
  if (!camera) camera.reset(new nxCamera());
  PlaceCamera();
  return result;
}

float nx3DView::FieldOfView() const {
  const int frame = app && app->system ? app->system->FrameHeight : 0;
  return float(frame > 0 ? frame : Height());
}

void nx3DView::Edge(nxVec3 a, nxVec3 b, const float fov, const int entry) {
  a = camera->Other2This(a);
  b = camera->Other2This(b);
  if (a.z < kNearDepth && b.z < kNearDepth) return;
  // The part behind the near depth goes; the rest projects like any point in front.
  if (a.z < kNearDepth) a = b + (a - b) * ((b.z - kNearDepth) / (b.z - a.z));
  else if (b.z < kNearDepth) b = a + (b - a) * ((a.z - kNearDepth) / (a.z - b.z));
  const double cx = Width() / 2, cy = Height() / 2;
  double x1 = cx + fov * a.x / a.z, y1 = cy - fov * a.y / a.z;
  double x2 = cx + fov * b.x / b.z, y2 = cy - fov * b.y / b.z;
  // An edge seen from close by reaches far off the view: it is cut to the view in doubles before
  // the line (which rounds its ends to whole pixels) takes it.
  if (!ClipToBox(x1, y1, x2, y2, Width() - 1, Height() - 1)) return;
  Line(float(x1), float(y1), float(x2), float(y2), entry);
}

void nx3DView::DrawModels() {
  nxEditorApp* const editor = static_cast<nxEditorApp*>(app);
  if (!editor || !camera) return;
  const float fov = FieldOfView();
  const nxEditorDocument& document = editor->document;
  const nxEditorModel* const current = document.GetCurrentModel();
  // The other models first, so that the current one stays on top where edges meet.
  for (const bool currentPass : {false, true})
    for (int m = 0; m < document.ModelCount(); m++) {
      const nxEditorModel* const model = document.GetModel(m);
      if ((model == current) != currentPass) continue;
      const int n = model->VertexCount();
      for (int p = 0; p < model->PolygonCount(); p++) {
        const nxEditorPolygon* const polygon = model->GetPolygon(p);
        const int entry = !currentPass        ? kColInactive
                          : polygon->selected ? kColSelected
                                              : kColModel;
        const int corners = polygon->IndexCount();
        for (int k = 0; k < corners; k++) {
          const int from = polygon->Index((k + corners - 1) % corners), to = polygon->Index(k);
          if (from < 0 || from >= n || to < 0 || to >= n) continue;
          Edge(model->GetVertex(from).Position(), model->GetVertex(to).Position(), fov, entry);
        }
      }
    }
}

void nx3DView::Draw() {
  Box(0, 0, Width(), Height(), 0);
  DrawModels();
  nxComponent::Draw();
}

bool nx3DView::HandleEvent(nxInputEvent& event) {
  const bool held = app && app->GetMouseCapture() == this;
  switch (event.Type) {
  case kEvButtonDown:
    if (event.button == 1 && app) {
      app->CaptureMouse(this);
      drag_anchor[0] = drag_point[0] = event.x;
      drag_anchor[1] = drag_point[1] = event.y;
    }
    break;
  case kEvMouseMove:
    if (!held) {
      SetMouseCursor(kPointerArrow);
      break;
    }
    SetMouseCursor(kPointerDrag);
    SetAngles(phi + float(event.x - drag_point[0]), theta + float(event.y - drag_point[1]));
    drag_point[0] = event.x;
    drag_point[1] = event.y;
    Invalidate();
    break;
  case kEvButtonUp:
    if (event.button == 1) {
      if (held) app->CaptureMouse(nullptr);
      Invalidate();
    }
    break;
  case kEvBroadcast:
    if (event.code == nxcmdRsRedraw || event.code == nxcmdRsModelChanged) {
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
