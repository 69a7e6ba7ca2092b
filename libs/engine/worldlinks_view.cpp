// The world's calls into the camera, the render view and the coverage buffer. Sectors and the
// coverage buffer are not part of the engine yet: nothing is drawn.
#include "engine/camera.h"
#include "engine/renderview.h"
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxSector* GetCameraSector(nxCamera* camera) { return camera->GetSector(); }
void GetCameraTransform(nxCamera* camera, nxMat3& worldToCamera, nxVec3& origin) {
  worldToCamera = camera->GetO2T();
  origin = camera->GetOrigin();
}
nxRenderView* NewRenderView(nxCamera* camera, nxClipper* clipper, nxDriver3D* g3d,
                            nxDriver2D* g2d, nxDrawFunc callback, void* data) {
  nxRenderView* const view =
      camera ? new nxRenderView(*camera, clipper, g3d, g2d) : new nxRenderView();
  if (!camera) {
    view->SetClipper(clipper);
    view->SetDriver3D(g3d);
  }
  view->SetCallback(callback, data);
  return view;
}
void DeleteRenderView(nxRenderView* view) { delete view; }
void DrawSector(nxSector*, nxRenderView*) {}
nxCBuffer* NewCBuffer(int, int, int) { return nullptr; }
void DeleteCBuffer(nxCBuffer*) {}
void InitCBuffer(nxCBuffer*) {}
void InsertCBufferOutside(nxCBuffer*, const nxVec2*, int) {}

}  // namespace nxWorldLinks
