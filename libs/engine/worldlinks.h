// The calls the world makes into the engine classes built around it (sectors, lights, sprites,
// libraries, the camera and render view, the coverage buffer, progress meters).
//
// nxWorld keeps its own logic (ordering, fading, sorting, caching) and reaches those classes
// only through these functions, so world.cpp needs no class definitions but its own. Each group
// lives in its own worldlinks_*.cpp next to the code of the class it calls; a group whose class
// is not part of the engine yet answers "nothing there" (null, 0, no-op).
#ifndef NX_ENGINE_WORLDLINKS_H
#define NX_ENGINE_WORLDLINKS_H

#include "geom/matrix3.h"
#include "geom/vector2.h"
#include "geom/vector3.h"

class nxCamera;
class nxCBuffer;
class nxClipper;
class nxDriver2D;
class nxDriver3D;
class nxDynLight;
class nxLight;
class nxLightPatch;
class nxObject;
class nxProgressMeter;
class nxProgressPulse;
class nxRenderView;
class nxSector;
class nxSprite3D;
class nxSpriteTemplate;
class nxStatLight;
class nxThing;
class nxThingTemplate;

typedef void (*nxDrawFunc)(nxRenderView* view, int kind, void* object);

namespace nxWorldLinks {

// Sectors (worldlinks_sector.cpp).
nxSector* NewSector(int ambientR, int ambientG, int ambientB);
nxObject* SectorObject(nxSector* sector);  // the sector as the vector stores it
nxSector* ObjectSector(nxObject* object);
void PrepareSector(nxSector* sector);
void InitSectorLightmaps(nxSector* sector, bool useCache);
void ShineSectorLights(nxSector* sector, nxProgressPulse* pulse);
void CacheSectorLightmaps(nxSector* sector);
void CreateSectorLightmapMipmaps(nxSector* sector, nxDriver3D* g3d);
nxThing* FindSectorThing(nxSector* sector, const char* name);
nxStatLight* FindSectorLight(nxSector* sector, float x, float y, float z, float radius);
int GetSectorLightCount(nxSector* sector);
nxLight* GetSectorLight(nxSector* sector, int i);

// Templates and libraries (worldlinks_template.cpp).
nxSpriteTemplate* ObjectSpriteTemplate(nxObject* object);
nxThingTemplate* ObjectThingTemplate(nxObject* object);
nxSpriteTemplate* FindLibrarySpriteTemplate(nxObject* library, const char* name);
nxThingTemplate* FindLibraryThingTemplate(nxObject* library, const char* name);

// Sprites (worldlinks_sprite.cpp).
nxObject* SpriteObject(nxSprite3D* sprite);
void RemoveSpriteFromSectors(nxObject* sprite);
void AdvanceSpriteFrame(nxObject* sprite, long time);

// Lights (worldlinks_light.cpp).
nxLight* DynLightLight(nxDynLight* light);
nxDynLight* GetDynLightNext(nxDynLight* light);
nxDynLight* GetDynLightPrev(nxDynLight* light);
void SetDynLightLinks(nxDynLight* light, nxDynLight* next, nxDynLight* prev);
void DeleteDynLight(nxDynLight* light);
nxSector* GetLightSector(nxLight* light);
nxVec3 GetLightCentre(nxLight* light);
float GetLightSquaredRadius(nxLight* light);
int GetLightVisibility(nxLight* light);
void SetLightVisibility(nxLight* light, int count);
float GetLightHaloIntensity(nxLight* light);
void SetLightHaloIntensity(nxLight* light, float intensity);
float GetLightMaxHaloIntensity(nxLight* light);
void ClearLightHaloMark(nxLight* light);
nxLightPatch* NewLightPatch();
void DeleteLightPatch(nxLightPatch* patch);

// Camera, render view and coverage buffer (worldlinks_view.cpp).
nxSector* GetCameraSector(nxCamera* camera);
void GetCameraTransform(nxCamera* camera, nxMat3& worldToCamera, nxVec3& origin);
nxRenderView* NewRenderView(nxCamera* camera, nxClipper* clipper, nxDriver3D* g3d,
                            nxDriver2D* g2d, nxDrawFunc callback, void* data);
void DeleteRenderView(nxRenderView* view);
void DrawSector(nxSector* sector, nxRenderView* view);
nxCBuffer* NewCBuffer(int startX, int endX, int lines);
void DeleteCBuffer(nxCBuffer* cbuffer);
void InitCBuffer(nxCBuffer* cbuffer);
// Covers everything outside the outline.
void InsertCBufferOutside(nxCBuffer* cbuffer, const nxVec2* outline, int count);

// Progress of the lighting pass (worldlinks_progress.cpp).
nxProgressMeter* NewProgressMeter(int total);
void StepProgressMeter(nxProgressMeter* meter);
void DeleteProgressMeter(nxProgressMeter* meter);
nxProgressPulse* NewProgressPulse();
void EraseProgressPulse(nxProgressPulse* pulse);
void DeleteProgressPulse(nxProgressPulse* pulse);

}  // namespace nxWorldLinks

#endif
