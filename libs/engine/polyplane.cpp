#include "engine/polyplane.h"

#include <cmath>

#include "engine/textrans.h"

nxPolyPlane::nxPolyPlane() = default;

nxPolyPlane::nxPolyPlane(const nxPolyPlane& other)
    : nxObject(),
      planeObject(other.planeObject),
      planeWorld(other.planeWorld),
      planeCamera(other.planeCamera),
      m_obj2tex(other.m_obj2tex),
      v_obj2tex(other.v_obj2tex),
      m_world2tex(other.m_world2tex),
      v_world2tex(other.v_world2tex),
      m_cam2tex(other.m_cam2tex),
      v_cam2tex(other.v_cam2tex) {}

namespace {
void Get(const nxPlane3& p, float& A, float& B, float& C, float& D) {
  A = p.a;
  B = p.b;
  C = p.c;
  D = p.d;
}
}  // namespace

void nxPolyPlane::GetObjectPlane(float& A, float& B, float& C, float& D) const {
  Get(planeObject, A, B, C, D);
}
void nxPolyPlane::GetWorldPlane(float& A, float& B, float& C, float& D) const {
  Get(planeWorld, A, B, C, D);
}
void nxPolyPlane::GetCameraPlane(float& A, float& B, float& C, float& D) const {
  Get(planeCamera, A, B, C, D);
}

void nxPolyPlane::GetTextureSpace(nxMat3& m, nxVec3& v) const {
  m = m_obj2tex;
  v = v_obj2tex;
}

void nxPolyPlane::SetTextureSpace(const nxMat3& m, const nxVec3& v) {
  m_obj2tex = m_world2tex = m;
  v_obj2tex = v_world2tex = v;
}

void nxPolyPlane::SetTextureSpaceBasis(float ox, float oy, float oz, float ux, float uy, float uz,
                                       float vx, float vy, float vz, float wx, float wy, float wz) {
  nxTextureTrans::ComputeFromBasis(ox, oy, oz, ux, uy, uz, vx, vy, vz, wx, wy, wz, m_obj2tex,
                                   v_obj2tex);
  SetTextureSpace(m_obj2tex, v_obj2tex);
}

void nxPolyPlane::SetTextureSpacePoints(float ox, float oy, float oz, float x1, float y1, float z1,
                                        float x2, float y2, float z2) {
  nxTextureTrans::ComputeFromPoints(ox, oy, oz, x1, y1, z1, x2, y2, z2, m_obj2tex, v_obj2tex);
  SetTextureSpace(m_obj2tex, v_obj2tex);
}

void nxPolyPlane::SetTextureSpacePoints(const nxVec3& o, const nxVec3& p1, const nxVec3& p2) {
  nxTextureTrans::ComputeFromPointsVectors(o, p1, p2, m_obj2tex, v_obj2tex);
  SetTextureSpace(m_obj2tex, v_obj2tex);
}

void nxPolyPlane::SetTextureSpaceAxes(float ox, float oy, float oz, float x1, float y1, float z1,
                                      float l1, float x2, float y2, float z2, float l2) {
  nxTextureTrans::ComputeFromAxes(ox, oy, oz, x1, y1, z1, l1, x2, y2, z2, l2, m_obj2tex, v_obj2tex);
  SetTextureSpace(m_obj2tex, v_obj2tex);
}

void nxPolyPlane::SetTextureSpaceAxes(const nxVec3& o, const nxVec3& p1, float l1, const nxVec3& p2,
                                      float l2) {
  nxTextureTrans::ComputeFromAxesVectors(o, p1, l1, p2, l2, m_obj2tex, v_obj2tex);
  SetTextureSpace(m_obj2tex, v_obj2tex);
}

void nxPolyPlane::SetTextureSpaceNormal(float ox, float oy, float oz, float x1, float y1, float z1,
                                        float l) {
  nxTextureTrans::ComputeFromNormal(ox, oy, oz, x1, y1, z1, l, planeWorld.a, planeWorld.b,
                                    planeWorld.c, m_obj2tex, v_obj2tex);
  SetTextureSpace(m_obj2tex, v_obj2tex);
}

void nxPolyPlane::SetTextureSpaceNormal(const nxVec3& o, const nxVec3& p1, float l) {
  SetTextureSpaceNormal(o.x, o.y, o.z, p1.x, p1.y, p1.z, l);
}

void nxPolyPlane::ObjectToWorld(const nxReversibleTransform& t, const nxVec3& point) {
  m_world2tex = m_obj2tex * t.m_o2t;
  v_world2tex = t.m_t2o * v_obj2tex + t.v_o2t;
  t.MakePlaneThis2Other(planeObject.Normal(), point, planeWorld);
  const float length = planeWorld.Normal().Norm();
  if (length != 0) {
    planeWorld.a /= length;
    planeWorld.b /= length;
    planeWorld.c /= length;
    planeWorld.d /= length;
  }
}

void nxPolyPlane::WorldToCamera(const nxReversibleTransform& camera, const nxVec3& point) {
  m_cam2tex = m_world2tex * camera.m_t2o;
  v_cam2tex = camera.m_o2t * (v_world2tex - camera.v_o2t);
  camera.MakePlaneOther2This(planeWorld.Normal(), point, planeCamera);
}

float nxPolyPlane::Distance(const nxVec3& p) const { return std::fabs(Classify(p)); }

float nxPolyPlane::SquaredDistance(const nxVec3& p) const {
  const float d = Classify(p);
  return d * d;
}

bool nxPolyPlane::IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                   float* pr) const {
  const nxVec3 dir = end - start;
  const float denominator = planeWorld.Normal() * dir;
  if (std::fabs(denominator) < 1e-6f) return false;
  const float r = -Classify(start) / denominator;
  point = start + r * dir;
  if (pr) *pr = r;
  return r >= 0 && r <= 1;
}

bool nxPolyPlane::PlanesEqual(const nxPolyPlane& other) const {
  const nxPlane3& a = planeWorld;
  const nxPlane3& b = other.planeWorld;
  return std::fabs(a.a - b.a) < 0.001f && std::fabs(a.b - b.b) < 0.001f &&
         std::fabs(a.c - b.c) < 0.001f && std::fabs(a.d - b.d) < 0.001f;
}
