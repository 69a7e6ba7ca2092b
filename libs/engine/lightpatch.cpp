/*
 * Keeps a patch's vertex array, which grows but does not shrink while the patch lives, and undoes
 * its ties to polygon, light and pool.
 */
#include "engine/lightpatch.h"

#include "engine/light.h"
#include "engine/polygon.h"
#include "engine/pools.h"

nxLightPatch::~nxLightPatch() {
  vertices.reset();
  maxVertices = numVertices = 0;
  RemovePatch();
}

void nxLightPatch::SetVertexCount(int n) {
  if (n < 0) n = 0;
  // Growing drops the old vertices without copying them.
  if (n > maxVertices) {
    vertices.reset(new nxVec3[n]);
    maxVertices = n;
  }
  numVertices = n;
}

void nxLightPatch::GiveBack() {
  if (pool) pool->Free(this);
}

void nxLightPatch::RemovePatch() {
  if (polygon) polygon->RemoveLightPatch(this);
  if (light) light->UnlinkPatch(this);
  shadows.DeleteAll();
}
