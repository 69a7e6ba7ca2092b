// The world's calls into lights and light patches.
#include "engine/light.h"
#include "engine/lightpatch.h"
#include "engine/worldlinks.h"

namespace nxWorldLinks {

// The upcast needs the full class from light.h; worldlinks.h only declares the names, so callers
// that see nothing else cannot convert the pointer themselves.
nxLight* DynLightLight(nxDynLight* light) { return light; }
// A null light has no neighbour, so a list walk may step from null and still get null.
nxDynLight* GetDynLightNext(nxDynLight* light) { return light ? light->GetNext() : nullptr; }
nxDynLight* GetDynLightPrev(nxDynLight* light) { return light ? light->GetPrev() : nullptr; }
// Sets the two links of this light only. The caller must also update the neighbours, or the list
// will disagree between its two directions.
void SetDynLightLinks(nxDynLight* light, nxDynLight* next, nxDynLight* prev) {
  if (!light) return;
  light->SetNext(next);
  light->SetPrev(prev);
}
void DeleteDynLight(nxDynLight* light) { delete light; }
nxSector* GetLightSector(nxLight* light) { return light ? light->GetSector() : nullptr; }
nxVec3 GetLightCentre(nxLight* light) { return light ? light->GetCenter() : nxVec3(0, 0, 0); }
float GetLightSquaredRadius(nxLight* light) { return light ? light->GetSquaredRadius() : 0; }
int GetLightVisibility(nxLight* light) { return light ? light->GetVisibility() : 0; }
void SetLightVisibility(nxLight* light, int count) {
  if (light) light->SetVisibility(count);
}
float GetLightHaloIntensity(nxLight* light) { return light ? light->GetHaloIntensity() : 0; }
void SetLightHaloIntensity(nxLight* light, float intensity) {
  if (light) light->SetHaloIntensity(intensity);
}
// Null answers 1 here, not 0 as in the other getters, so a ratio of intensity to maximum stays
// defined: 0 / 1 = 0.
float GetLightMaxHaloIntensity(nxLight* light) {
  return light ? light->GetHaloMaxIntensity() : 1.0f;
}
void ClearLightHaloMark(nxLight* light) {
  if (light) light->SetHaloMark(false);
}
nxLightPatch* NewLightPatch() { return new nxLightPatch(); }
void DeleteLightPatch(nxLightPatch* patch) { delete patch; }

}  // namespace nxWorldLinks
