// The world's pools of reusable objects for the drawing and lighting paths, so that neither
// allocates per frame once the pools have grown.
#ifndef NX_ENGINE_POOLS_H
#define NX_ENGINE_POOLS_H

#include <vector>

class nxPolygon2D;
class nxLightPatch;

// 2D polygons for the drawing path: those handed out are remembered (for the debug dump) until
// they come back; the free ones are kept for reuse.
class nxPolygon2DPool {
 public:
  nxPolygon2DPool() = default;
  nxPolygon2DPool(const nxPolygon2DPool&) = delete;
  nxPolygon2DPool& operator=(const nxPolygon2DPool&) = delete;
  ~nxPolygon2DPool() { Clear(); }

  // A free polygon, or a new one when the pool is empty.
  nxPolygon2D* Alloc();
  // Hands a polygon back for reuse; the pool owns it from now on.
  void Free(nxPolygon2D* polygon);
  // Deletes every free polygon and forgets those in use (their holders give them back or
  // delete them).
  void Clear();

  const std::vector<nxPolygon2D*>& GetUsed() const { return used; }
  const std::vector<nxPolygon2D*>& GetFree() const { return freeList; }

 private:
  std::vector<nxPolygon2D*> used;
  std::vector<nxPolygon2D*> freeList;
};

// Light patches of dynamic lights. The pool owns every patch it handed out: a patch is in use
// until it is handed back, and Clear deletes both kinds.
class nxLightPatchPool {
 public:
  nxLightPatchPool() = default;
  nxLightPatchPool(const nxLightPatchPool&) = delete;
  nxLightPatchPool& operator=(const nxLightPatchPool&) = delete;
  ~nxLightPatchPool() { Clear(); }

  nxLightPatch* Alloc();
  void Free(nxLightPatch* patch);
  // Deletes every patch, those in use first (their destructors unlink them from their polygons
  // and lights, which must still exist).
  void Clear();

  int GetUsedCount() const { return static_cast<int>(used.size()); }
  int GetFreeCount() const { return static_cast<int>(freeList.size()); }

 private:
  std::vector<nxLightPatch*> used;
  std::vector<nxLightPatch*> freeList;
};

#endif
