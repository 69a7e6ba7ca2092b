// The part of one polygon that one dynamic light reaches, with the shadows that fall on it. A
// patch sits in two lists at once: its polygon's and its light's.
#ifndef NX_ENGINE_LIGHTPATCH_H
#define NX_ENGINE_LIGHTPATCH_H

#include <memory>

#include "engine/shine.h"
#include "geom/vector3.h"

class nxDynLight;
class nxLightPatchPool;
class nxPolygon3D;

class nxLightPatch {
 public:
  nxLightPatch() = default;
  nxLightPatch(const nxLightPatch&) = delete;
  nxLightPatch& operator=(const nxLightPatch&) = delete;
  // Frees the vertices, then RemovePatch.
  ~nxLightPatch();

  // Room for n vertices; the array is reallocated only when it must grow.
  void SetVertexCount(int n);
  int GetVertexCount() const { return numVertices; }
  nxVec3* GetVertices() const { return vertices.get(); }
  nxVec3& GetVertex(int i) const { return vertices[i]; }

  // Unlinks the patch from its polygon (which becomes dirty) and its light, and deletes its
  // shadow frustums.
  void RemovePatch();

  nxPolygon3D* GetPolygon() const { return polygon; }
  nxDynLight* GetLight() const { return light; }
  // The pool the patch came from (that of its light's world), or null for one made alone.
  nxLightPatchPool* GetPool() const { return pool; }
  void SetPool(nxLightPatchPool* p) { pool = p; }
  // Hands the unlinked patch back to its pool; one made alone stays with whoever made it.
  void GiveBack();
  nxShadowList& GetShadows() { return shadows; }
  const nxShadowList& GetShadows() const { return shadows; }

  // The polygon's list (kept by the polygon) and the light's list (kept by the light).
  nxLightPatch* nextPoly = nullptr;
  nxLightPatch* prevPoly = nullptr;
  nxLightPatch* nextLight = nullptr;
  nxLightPatch* prevLight = nullptr;
  nxPolygon3D* polygon = nullptr;
  nxDynLight* light = nullptr;

 private:
  nxLightPatchPool* pool = nullptr;
  std::unique_ptr<nxVec3[]> vertices;  // relative to the light's centre
  int maxVertices = 0;
  int numVertices = 0;
  nxShadowList shadows;
};

#endif
