// The plane of one or more polygons with the texture space that maps it, in object, world and
// camera space.
#ifndef NX_ENGINE_POLYPLANE_H
#define NX_ENGINE_POLYPLANE_H

#include "geom/matrix3.h"
#include "geom/plane3.h"
#include "geom/transform.h"
#include "geom/vector3.h"
#include "util/object.h"

class nxPolyPlane : public nxObject {
 public:
  NX_OBJECT_TYPE(nxPolyPlane, nxObject)

  nxPolyPlane();
  // Copies planes and texture spaces (a see-through portal's drawing works on a copy).
  nxPolyPlane(const nxPolyPlane& other);
  nxPolyPlane& operator=(const nxPolyPlane&) = delete;

  void GetObjectPlane(float& a, float& b, float& c, float& d) const;
  void GetWorldPlane(float& a, float& b, float& c, float& d) const;
  void GetCameraPlane(float& a, float& b, float& c, float& d) const;
  nxPlane3* GetObjectPlane() { return &planeObject; }
  nxPlane3* GetWorldPlane() { return &planeWorld; }
  nxPlane3* GetCameraPlane() { return &planeCamera; }
  const nxPlane3& ObjectPlane() const { return planeObject; }
  const nxPlane3& WorldPlane() const { return planeWorld; }
  const nxPlane3& CameraPlane() const { return planeCamera; }
  // Written by the polygon that computes the plane from its vertices.
  void SetObjectAndWorldPlane(const nxPlane3& plane) { planeObject = planeWorld = plane; }

  // The object-to-texture pair.
  void GetTextureSpace(nxMat3& m, nxVec3& v) const;
  // Sets the object and the world pair.
  void SetTextureSpace(const nxMat3& m, const nxVec3& v);
  void SetTextureSpaceBasis(float ox, float oy, float oz, float ux, float uy, float uz, float vx,
                            float vy, float vz, float wx, float wy, float wz);
  void SetTextureSpacePoints(float ox, float oy, float oz, float x1, float y1, float z1, float x2,
                             float y2, float z2);
  void SetTextureSpacePoints(const nxVec3& o, const nxVec3& p1, const nxVec3& p2);
  void SetTextureSpaceAxes(float ox, float oy, float oz, float x1, float y1, float z1, float l1,
                           float x2, float y2, float z2, float l2);
  void SetTextureSpaceAxes(const nxVec3& o, const nxVec3& p1, float l1, const nxVec3& p2, float l2);
  // Second and third axes from the world plane's normal.
  void SetTextureSpaceNormal(float ox, float oy, float oz, float x1, float y1, float z1, float l);
  void SetTextureSpaceNormal(const nxVec3& o, const nxVec3& p1, float l);

  // World pair and plane from the object ones; point is a world-space point on the plane.
  void ObjectToWorld(const nxReversibleTransform& objectToWorld, const nxVec3& point);
  // Camera pair and plane from the world ones; point is a camera-space point on the plane.
  void WorldToCamera(const nxReversibleTransform& camera, const nxVec3& point);

  // Against the world plane.
  float Classify(const nxVec3& p) const { return planeWorld.Classify(p); }
  float Distance(const nxVec3& p) const;
  float SquaredDistance(const nxVec3& p) const;
  // The point sees the polygon's visible side (or lies on the plane).
  bool VisibleFrom(const nxVec3& p) const { return Classify(p) <= 0; }
  // The point where the segment crosses the world plane and its parameter along the segment;
  // true when that lies on the segment (0 <= r <= 1). False for a segment parallel to it.
  bool IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point, float* pr) const;
  // The four world-plane coefficients each differ by less than 0.001.
  bool PlanesEqual(const nxPolyPlane& other) const;

  const nxMat3& GetWorldToTextureMatrix() const { return worldToTextureMatrix; }
  const nxVec3& GetWorldToTextureVector() const { return worldToTextureVector; }
  const nxMat3& GetCameraToTextureMatrix() const { return cameraToTextureMatrix; }
  const nxVec3& GetCameraToTextureVector() const { return cameraToTextureVector; }

 private:
  nxPlane3 planeObject;
  nxPlane3 planeWorld;
  nxPlane3 planeCamera;
  nxMat3 objectToTextureMatrix;
  nxVec3 objectToTextureVector;
  nxMat3 worldToTextureMatrix;
  nxVec3 worldToTextureVector;
  nxMat3 cameraToTextureMatrix;
  nxVec3 cameraToTextureVector;
};

#endif
