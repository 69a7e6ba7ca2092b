// The world's calls into the camera, the render view and the coverage buffer. Those classes are
// not part of the engine yet: nothing is drawn.
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxSector* GetCameraSector(nxCamera*) { return nullptr; }
void GetCameraTransform(nxCamera*, nxMat3& worldToCamera, nxVec3& origin) {
  worldToCamera = nxMat3();
  origin = nxVec3(0, 0, 0);
}
nxRenderView* NewRenderView(nxCamera*, nxClipper*, nxDriver3D*, nxDriver2D*, nxDrawFunc, void*) {
  return nullptr;
}
void DeleteRenderView(nxRenderView*) {}
void DrawSector(nxSector*, nxRenderView*) {}
nxCBuffer* NewCBuffer(int, int, int) { return nullptr; }
void DeleteCBuffer(nxCBuffer*) {}
void InitCBuffer(nxCBuffer*) {}
void InsertCBufferOutside(nxCBuffer*, const nxVec2*, int) {}

}  // namespace nxWorldLinks
