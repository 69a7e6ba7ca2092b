// The editor's orbiting view: turned with the mouse around a fixed eye, one degree per pixel
// dragged, keeping the same view planes and visible ranges as the draft views. An engine camera
// kept in step with the angles shows the polygon edges of every model in perspective, those of
// the current model over the others' and its selected polygons marked. Its window has a frame
// and no title bar.
#ifndef NX_ROOMSMITH_APP_CAMERAVIEW_H
#define NX_ROOMSMITH_APP_CAMERAVIEW_H

#include <memory>

#include "engine/camera.h"
#include "geom/matrix3.h"
#include "geom/vector3.h"
#include "nxws/window.h"
#include "roomsmith/app/draftview.h"

class nx3DView : public nxComponent {
 public:
  float phi;       // whole degrees, 0 <= phi < 360
  float theta;     // whole degrees, -180 < theta <= 180
  float distance;  // half the visible range around the eye on each axis
  nxMat3 view_matrix;
  nxMat3 inverse_matrix;
  nxVec3 position;  // the eye
  int drag_anchor[2];
  int drag_point[2];
  nxEdgePlane edge_planes[4];
  nxVec3 range_min, range_max;
  nxVec3 corners[4];
  std::unique_ptr<nxCamera> camera;  // made by the first SetRect

  explicit nx3DView(nxComponent* parent);

  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  using nxComponent::SetRect;

  void SetAngles(float phi, float theta);
  void UpdateView();
  nxVec3 ScreenToWorld(int x, int y, float depth) const;

 private:
  // The camera takes the view's orientation and the eye.
  void PlaceCamera();
  // Pixels per unit of depth: the system's frame height, else the view's.
  float FieldOfView() const;
  // The edge between two world points as seen by the camera, cut where it passes behind it.
  void Edge(nxVec3 a, nxVec3 b, float fov, int entry);
  void DrawModels();
};

class nx3DViewWindow : public nxWindow {
 public:
  nx3DViewWindow(nxComponent* parent, const char* title);
};

#endif
