// The world's calls into the camera, the render view, sectors and the coverage buffer.
#include "engine/camera.h"
#include "engine/cbuffer.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/worldlinks.h"

namespace nxWorldLinks {

// The camera must not be null here or in GetCameraTransform; only NewRenderView accepts a missing
// one.
nxSector* GetCameraSector(nxCamera* camera) { return camera->GetSector(); }
void GetCameraTransform(nxCamera* camera, nxMat3& worldToCamera, nxVec3& origin) {
  worldToCamera = camera->GetO2T();
  origin = camera->GetOrigin();
}
nxRenderView* NewRenderView(nxCamera* camera, nxClipper* clipper, nxDriver3D* g3d,
                            nxDriver2D* g2d, nxDrawFunc callback, void* data) {
  // The camera is passed by reference, so a null one has to take the default constructor instead.
  // That constructor receives no arguments, which is why the clipper and 3D driver are set
  // separately below.
  nxRenderView* const view =
      camera ? new nxRenderView(*camera, clipper, g3d, g2d) : new nxRenderView();
  if (!camera) {
    view->SetClipper(clipper);
    view->SetDriver3D(g3d);
  }
  // Neither constructor is given the callback, so it is set here for both cases.
  view->SetCallback(callback, data);
  return view;
}
void DeleteRenderView(nxRenderView* view) { delete view; }
void DrawSector(nxSector* sector, nxRenderView* view) { sector->Draw(view); }
nxCBuffer* NewCBuffer(int startX, int endX, int lines) {
  return new nxCBuffer(startX, endX, lines);
}
void DeleteCBuffer(nxCBuffer* cbuffer) { delete cbuffer; }
void InitCBuffer(nxCBuffer* cbuffer) { cbuffer->Initialize(); }
// The final true selects the area outside the outline rather than the polygon itself.
void InsertCBufferOutside(nxCBuffer* cbuffer, const nxVec2* outline, int count) {
  cbuffer->InsertPolygon(outline, count, true);
}

}  // namespace nxWorldLinks
