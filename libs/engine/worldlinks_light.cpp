// The world's calls into lights and light patches. Lights are not part of the engine yet: no
// light can be made, so none reaches these functions.
#include "engine/worldlinks.h"

namespace nxWorldLinks {

nxLight* DynLightLight(nxDynLight*) { return nullptr; }
nxDynLight* GetDynLightNext(nxDynLight*) { return nullptr; }
nxDynLight* GetDynLightPrev(nxDynLight*) { return nullptr; }
void SetDynLightLinks(nxDynLight*, nxDynLight*, nxDynLight*) {}
void DeleteDynLight(nxDynLight*) {}
nxSector* GetLightSector(nxLight*) { return nullptr; }
nxVec3 GetLightCentre(nxLight*) { return nxVec3(0, 0, 0); }
float GetLightSquaredRadius(nxLight*) { return 0; }
int GetLightVisibility(nxLight*) { return 0; }
void SetLightVisibility(nxLight*, int) {}
float GetLightHaloIntensity(nxLight*) { return 0; }
void SetLightHaloIntensity(nxLight*, float) {}
float GetLightMaxHaloIntensity(nxLight*) { return 1.0f; }
void ClearLightHaloMark(nxLight*) {}
nxLightPatch* NewLightPatch() { return nullptr; }
void DeleteLightPatch(nxLightPatch*) {}

}  // namespace nxWorldLinks
