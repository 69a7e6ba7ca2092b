#ifndef NX_GEOM_FRUSTRUM_H
#define NX_GEOM_FRUSTRUM_H

#include <cstdint>
#include <memory>

#include "geom/plane3.h"
#include "geom/vector3.h"

class nxTransform;

// A cone from an apex through a convex outline, optionally cut by a back plane. Vertices and
// the back plane are relative to the origin. A frustum is empty (not wide, no vertex array),
// wide (contains everything) or bounded.
class nxFrustrum {
 protected:
  nxVec3 origin;
  std::unique_ptr<nxVec3[]> vertices;
  int num_vertices;
  int maxVertices;
  std::unique_ptr<nxPlane3> backplane;
  uint8_t wide;
  uint8_t mirrored;

  void Grow(int n);

 public:
  // Without vertices (null) the outline has n zero vertices.
  nxFrustrum(const nxVec3& origin, const nxVec3* vertices, int n,
             const nxPlane3* backplane = nullptr);
  nxFrustrum(const nxFrustrum& copy);
  nxFrustrum& operator=(const nxFrustrum&) = delete;
  virtual ~nxFrustrum();

  void AddVertex(const nxVec3& v);
  void ExtendVertices(int n);
  void SetBackPlane(const nxPlane3& plane);
  void RemoveBackPlane();
  void MakeEmpty();
  void MakeInfinite();

  // Moves the apex into this space and turns the outline and the back plane with it.
  void Transform(const nxTransform& t);
  // p is relative to the origin; points on an edge plane or on the back plane are inside.
  bool Contains(const nxVec3& p) const;
  // Cuts the outline by the plane through the origin, a and b.
  void ClipToEdgePlane(const nxVec3& a, const nxVec3& b);
  // Cuts the outline by a plane (relative coordinates), keeping A*x + B*y + C*z + D <= 0.
  // False, and nothing changed, when the result would not fit the work list of 100 vertices.
  bool ClipToPlane(const nxPlane3& plane);
  // The part of this frustum seen through a polygon (vertices relative to the origin), owned by
  // the caller, or null when nothing is left.
  nxFrustrum* Intersect(const nxVec3* polygon, int n) const;

  const nxVec3& GetOrigin() const { return origin; }
  void SetOrigin(const nxVec3& o) { origin = o; }
  nxVec3* GetVertices() { return vertices.get(); }
  const nxVec3* GetVertices() const { return vertices.get(); }
  int GetNumVertices() const { return num_vertices; }
  nxVec3& GetVertex(const int i) { return vertices[i]; }
  const nxVec3& GetVertex(const int i) const { return vertices[i]; }
  nxPlane3* GetBackPlane() const { return backplane.get(); }
  bool IsInfinite() const { return wide != 0; }
  bool IsEmpty() const { return !wide && !vertices; }
  bool IsMirrored() const { return mirrored != 0; }
  void SetMirrored(const bool m) { mirrored = m ? 1 : 0; }
};

#endif
