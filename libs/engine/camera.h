// The viewer: a rigid transform from world space (other) to camera space (this), the sector it
// stands in and whether the view is mirrored. Camera space: x right, y up, z forward.
#ifndef NX_ENGINE_CAMERA_H
#define NX_ENGINE_CAMERA_H

#include "geom/matrix3.h"
#include "geom/transform.h"
#include "geom/vector3.h"
#include "system/iface/cameraiface.h"

class nxPolygon3D;
class nxSector;
class nxCamera;
class nxWorld;
struct nxEngineOptions;

// The driver-facing interface, embedded in the camera.
class nxCameraInterfaceImpl : public nxCameraInterface {
 public:
  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // The reciprocal of the field of view of the camera's world.
  nxResult GetInvFOV(float* invFov) override;

 private:
  nxCamera* Owner();
};

class nxCamera : public nxReversibleTransform {
 public:
  nxCamera();
  nxCamera(const nxCamera& other);
  nxCamera& operator=(const nxCamera& other);

  // Orthonormal setters: each stores the matrix and its transpose as the other.
  void SetO2T(const nxMat3& m) override;
  void SetT2O(const nxMat3& m) override;
  virtual ~nxCamera();
  virtual const nxInterfaceEntry* GetInterfaceTable() const;
  virtual nxResult QueryInterface(const nxIID& iid, void** out);
  // Both return the new count. Release never deletes: the camera belongs to its creator.
  virtual int AddRef();
  virtual int Release();

  // Rotation by angle (radians) about an axis given in world coordinates / camera coordinates.
  void RotateWorld(const nxVec3& axis, float angle);
  void RotateThis(const nxVec3& axis, float angle);
  // m_t2o becomes m * m_t2o / m_t2o * m.
  void RotateWorld(const nxMat3& m);
  void RotateThis(const nxMat3& m);
  // Looks along forward; note that up (0, -1, 0) keeps the identity for forward (0, 0, 1).
  void LookAt(const nxVec3& forward, const nxVec3& up);
  // Snaps the view direction to angle steps of 2 pi / n; nothing for n = 0.
  void SnapOrientation(int n);

  nxMat3 GetO2T() const { return m_o2t; }
  nxMat3 GetT2O() const { return m_t2o; }

  // Moves the position by v (world / camera coordinates). With a sector the move follows
  // portals (warps may turn the camera and change the position beyond plain addition, mirrors
  // toggle the mirror flag) and stops at walls; the sector becomes the one it ends in.
  void MoveWorld(const nxVec3& v);
  void MoveThis(const nxVec3& v) { MoveWorld(m_t2o * v); }
  // The polygon a beam from the position to end hits, through portals; the camera must have a
  // sector (null without one).
  nxPolygon3D* HitBeam(const nxVec3& end);

  // Moves without following portals and without changing the sector.
  void MoveWorldUnrestricted(const nxVec3& v) { v_o2t += v; }
  void MoveThisUnrestricted(const nxVec3& v) { v_o2t += m_t2o * v; }

  nxVec3 This2Other(const nxVec3& p) const { return m_t2o * p + v_o2t; }
  nxVec3 This2OtherRelative(const nxVec3& d) const { return m_t2o * d; }
  nxVec3 Other2This(const nxVec3& p) const { return m_o2t * (p - v_o2t); }

  nxSector* GetSector() const { return sector; }
  void SetSector(nxSector* s) { sector = s; }
  bool IsMirrored() const { return mirror; }
  void SetMirrored(bool m) { mirror = m; }

  // The world the camera looks into (borrowed, null: none); its options hold the field of view.
  nxWorld* GetWorld() const { return world; }
  // Defined with the world (world.cpp), which hands the camera its options.
  void SetWorld(nxWorld* w);
  // The field of view in pixels of the camera's world (the default options' without a world),
  // and its reciprocal kept in step. SetFOV refuses 0 or less and does nothing without a world.
  int GetFOV() const;
  void SetFOV(int fov);

  nxCameraInterface* GetCameraInterface() { return &cameraInterface; }

 protected:
  nxSector* sector = nullptr;
  nxWorld* world = nullptr;
  nxEngineOptions* worldOptions = nullptr;  // the world's, null without one
  bool mirror = false;
  int refCount = 0;

 private:
  friend class nxCameraInterfaceImpl;
  nxCameraInterfaceImpl cameraInterface;
};

// Rotation by angle about a unit-length axis (x, y, z).
nxMat3 nxAxisRotation(const nxVec3& axis, float angle);

// Snaps the angle in the plane of the first two components to steps of 2 pi / n and recurses
// into the rest of the list (null-terminated pointers to at least two components).
void SnapAngles(int n, float** components);

#endif
