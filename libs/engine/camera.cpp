/*
 * Keeps a camera's placement in the world and moves, turns and snaps it. The orientation is a pair
 * of matrices, each the transpose of the other; the turning methods build a new camera-to-world
 * matrix and store it through SetT2O, which keeps the pair in step. The third column of that
 * matrix is the forward direction in world space. Moves and beam tests go through the current
 * sector, and the field of view lives in the world's options, not in the camera. The embedded
 * interface forwards its reference counting and queries to the camera around it.
 */
#include "engine/camera.h"

#include <cmath>

#include "engine/engineoptions.h"
#include "engine/sector.h"

nxCamera* nxCameraInterfaceImpl::Owner() {
  // The interface sits at a fixed offset inside the camera, so copies need no back pointer.
  return reinterpret_cast<nxCamera*>(reinterpret_cast<char*>(this) -
                                     nxMemberOffset(&nxCamera::cameraInterface));
}

nxResult nxCameraInterfaceImpl::QueryInterface(const nxIID& iid, void** out) {
  return Owner()->QueryInterface(iid, out);
}
uint32_t nxCameraInterfaceImpl::AddRef() { return static_cast<uint32_t>(Owner()->AddRef()); }
uint32_t nxCameraInterfaceImpl::Release() { return static_cast<uint32_t>(Owner()->Release()); }

nxResult nxCameraInterfaceImpl::GetInvFOV(float* invFov) {
  const nxEngineOptions* const options = Owner()->worldOptions;
  *invFov = (options ? *options : kDefaultEngineOptions).InvFieldOfView;
  return kOk;
}

nxCamera::nxCamera() = default;

nxCamera::nxCamera(const nxCamera& other)
    : nxReversibleTransform(other),
      sector(other.sector),
      world(other.world),
      worldOptions(other.worldOptions),
      mirror(other.mirror),
      refCount(other.refCount) {}

nxCamera& nxCamera::operator=(const nxCamera& other) {
  m_o2t = other.m_o2t;
  m_t2o = other.m_t2o;
  v_o2t = other.v_o2t;
  sector = other.sector;
  world = other.world;
  worldOptions = other.worldOptions;
  mirror = other.mirror;
  refCount = other.refCount;
  return *this;
}

nxCamera::~nxCamera() = default;

// The transpose stands in for the inverse, so m must be a pure rotation; scale or shear would
// leave the two matrices inconsistent.
void nxCamera::SetO2T(const nxMat3& m) {
  m_o2t = m;
  m_t2o = m.GetTranspose();
}

void nxCamera::SetT2O(const nxMat3& m) {
  m_t2o = m;
  m_o2t = m.GetTranspose();
}

const nxInterfaceEntry* nxCamera::GetInterfaceTable() const {
  static const nxInterfaceEntry table[] = {
      NX_INTERFACE_ENTRY(IID_nxCameraInterface, nxCamera, cameraInterface), NX_INTERFACE_END};
  return table;
}

nxResult nxCamera::QueryInterface(const nxIID& iid, void** out) {
  return QueryInterfaceByTable(this, GetInterfaceTable(), iid, out);
}

int nxCamera::AddRef() { return ++refCount; }
// Reaching zero deletes nothing here; the count is only reported.
int nxCamera::Release() { return --refCount; }

// The axis must have unit length. With axis (0, 0, 1) and a quarter turn the first column becomes
// (0, 1, 0), so x turns onto y.
nxMat3 nxAxisRotation(const nxVec3& axis, float angle) {
  const float c = cosf(angle), s = sinf(angle), k = 1 - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  return nxMat3(c + x * x * k, x * y * k - z * s, x * z * k + y * s,  //
                x * y * k + z * s, c + y * y * k, y * z * k - x * s,  //
                x * z * k - y * s, y * z * k + x * s, c + z * z * k);
}

void nxCamera::RotateWorld(const nxVec3& axis, float angle) {
  RotateWorld(nxAxisRotation(axis / axis.Norm(), angle));
}

void nxCamera::RotateThis(const nxVec3& axis, float angle) {
  RotateThis(nxAxisRotation(axis / axis.Norm(), angle));
}

// Multiplying on the left turns about the world's axes, on the right about the camera's own.
void nxCamera::RotateWorld(const nxMat3& m) { SetT2O(m * m_t2o); }
void nxCamera::RotateThis(const nxMat3& m) { SetT2O(m_t2o * m); }

void nxCamera::LookAt(const nxVec3& forward, const nxVec3& up) {
  if (forward.Norm() <= 1e-6f) {
    SetT2O(nxMat3());
    return;
  }
  const nxVec3 f = forward / forward.Norm();
  nxVec3 r = f % up;
  // A forward parallel to up gives a zero cross product, so fixed axes step in; the second covers
  // a forward along z.
  if (r.Norm() < 1e-6f) r = f % nxVec3(0, 0, -1);
  if (r.Norm() < 1e-6f) r = f % nxVec3(0, -1, 0);
  r /= r.Norm();
  const nxVec3 u = f % r;
  SetT2O(nxMat3(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z));
}

void SnapAngles(int n, float** c) {
  if (n <= 0 || !c[0] || !c[1]) return;
  // Only pointers are swapped, so each value still lands in its own coordinate.
  if (c[2]) {
    float*& swapped = *c[1] > *c[0] ? c[0] : c[1];
    float* const keep = swapped;
    swapped = c[2];
    c[2] = keep;
  }
  const float step = 2 * static_cast<float>(M_PI) / n;
  const float a = atan2f(*c[1], *c[0]);
  const float snapped = step * roundf(a / step);
  *c[1] = sqrtf(*c[0] * *c[0] + *c[1] * *c[1]);
  // c[1] now holds the pair's length, which the recursion snaps against the third component before
  // it is spread over both again. For n = 8, the pair (3, 4) at 53 degrees snaps to 45 and becomes
  // about (3.54, 3.54), still of length 5.
  SnapAngles(n, c + 1);
  *c[0] = cosf(snapped) * *c[1];
  *c[1] = sinf(snapped) * *c[1];
}

void nxCamera::SnapOrientation(int n) {
  if (n == 0) return;
  // The whole forward column is snapped (not only its y and z entries).
  nxVec3 f = m_t2o.Col3();
  float* components[] = {&f.x, &f.y, &f.z, nullptr};
  SnapAngles(n, components);
  if (f.Norm() <= 1e-6f) return;
  f /= f.Norm();
  // The camera keeps its up side: right = up x forward (identity for up y, forward z).
  nxVec3 r = m_t2o.Col2() % f;
  if (r.Norm() < 1e-6f) r = nxVec3(0, 1, 0) % f;
  if (r.Norm() < 1e-6f) r = nxVec3(0, 0, -1) % f;
  r /= r.Norm();
  const nxVec3 u = f % r;
  SetT2O(nxMat3(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z));
}

void nxCamera::MoveWorld(const nxVec3& v) {
  nxVec3 position = v_o2t + v;
  // v_o2t changes only after this call, so the sector still finds the start of the move in the
  // camera.
  if (sector) sector = sector->FollowSegment(*this, position, mirror);
  v_o2t = position;
}

nxPolygon3D* nxCamera::HitBeam(const nxVec3& end) {
  return sector ? sector->HitBeam(v_o2t, end) : nullptr;
}

int nxCamera::GetFOV() const {
  return (worldOptions ? *worldOptions : kDefaultEngineOptions).FieldOfView;
}

// Cameras sharing the same options all see the change; without options the shared defaults stay
// untouched.
void nxCamera::SetFOV(int fov) {
  // A field of view of 0 or less would make every projection infinite.
  if (fov <= 0 || !worldOptions) return;
  worldOptions->SetFieldOfView(fov);
}
