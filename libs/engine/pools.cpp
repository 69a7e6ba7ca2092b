#include "engine/pools.h"

#include "engine/lightpatch.h"
#include "geom/polygon2d.h"

nxPolygon2D* nxPolygon2DPool::Alloc() {
  nxPolygon2D* polygon;
  if (freeList.empty()) {
    polygon = nxPolygon2DFactory::Instance()->Create();
  } else {
    polygon = freeList.back();
    freeList.pop_back();
  }
  if (polygon) used.push_back(polygon);
  return polygon;
}

void nxPolygon2DPool::Free(nxPolygon2D* polygon) {
  if (!polygon) return;
  // Polygons come back in the reverse order they were taken, so the search starts at the end.
  for (size_t i = used.size(); i-- > 0;) {
    if (used[i] == polygon) {
      used[i] = used.back();
      used.pop_back();
      break;
    }
  }
  freeList.push_back(polygon);
}

void nxPolygon2DPool::Clear() {
  for (nxPolygon2D* const polygon : freeList) delete polygon;
  freeList.clear();
  used.clear();
}

nxLightPatch* nxLightPatchPool::Alloc() {
  nxLightPatch* patch;
  if (freeList.empty()) {
    patch = new nxLightPatch();
  } else {
    patch = freeList.back();
    freeList.pop_back();
  }
  if (patch) {
    used.push_back(patch);
    patch->SetPool(this);
  }
  return patch;
}

void nxLightPatchPool::Free(nxLightPatch* patch) {
  // Recently taken patches are handed back first, so the search starts at the end.
  for (size_t i = used.size(); i-- > 0;) {
    if (used[i] == patch) {
      used[i] = used.back();
      used.pop_back();
      freeList.push_back(patch);
      return;
    }
  }
}

void nxLightPatchPool::Clear() {
  // A patch's destructor may hand it back to this pool; take the lists first.
  std::vector<nxLightPatch*> doomed;
  doomed.swap(used);
  doomed.insert(doomed.end(), freeList.begin(), freeList.end());
  freeList.clear();
  for (nxLightPatch* const patch : doomed) delete patch;
  used.clear();
  freeList.clear();
}
