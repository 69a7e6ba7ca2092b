/*
 * Moves planes between two spaces, chains transforms and builds mirrors. The chaining operators
 * multiply the forward matrices in one order and the inverses in the opposite order, so both stay
 * in step without a new inversion. Origins are kept in the other space, which is why they are
 * carried through a matrix when transforms are chained.
 */
#include "geom/transform.h"

nxPlane3 nxTransform::PlaneOther2This(const nxPlane3& p) const {
  const nxVec3 n = m_o2t * p.Normal();
  // Moving the origin shifts d: with an identity matrix and origin (2, 0, 0), the plane x = 5 (d =
  // -5) gets d = -5 + 2 = -3, so x = 3.
  return nxPlane3(n, p.d + n * (m_o2t * v_o2t));
}

void nxTransform::MakePlaneOther2This(const nxVec3& normal, const nxVec3& point,
                                      nxPlane3& out) const {
  const nxVec3 n = m_o2t * normal;
  out = nxPlane3(n, -(n * point));
}

void nxReversibleTransform::SetO2T(const nxMat3& m) {
  m_o2t = m;
  m_t2o = m.GetAdjugateInverse();
}

void nxReversibleTransform::SetT2O(const nxMat3& m) {
  m_t2o = m;
  m_o2t = m.GetAdjugateInverse();
}

nxPlane3 nxReversibleTransform::PlaneThis2Other(const nxPlane3& p) const {
  const nxVec3 n = p.Normal();
  return nxPlane3(m_t2o * n, p.d - n * (m_o2t * v_o2t));
}

void nxReversibleTransform::MakePlaneThis2Other(const nxVec3& normal, const nxVec3& point,
                                                nxPlane3& out) const {
  const nxVec3 n = m_t2o * normal;
  out = nxPlane3(n, -(n * point));
}

nxReversibleTransform& nxReversibleTransform::operator*=(const nxReversibleTransform& r) {
  m_o2t = m_o2t * r.m_o2t;
  m_t2o = r.m_t2o * m_t2o;
  // From m1 * (m2 * (p - v2) - v1) = m1 * m2 * (p - (inverse(m2) * v1 + v2)).
  v_o2t = r.m_t2o * v_o2t + r.v_o2t;
  return *this;
}

nxReversibleTransform& nxReversibleTransform::operator/=(const nxReversibleTransform& r) {
  m_o2t = m_o2t * r.m_t2o;
  m_t2o = r.m_o2t * m_t2o;
  v_o2t = r.m_o2t * (v_o2t - r.v_o2t);
  return *this;
}

nxReversibleTransform operator*(const nxReversibleTransform& r1, const nxReversibleTransform& r2) {
  return nxReversibleTransform(r1.m_o2t * r2.m_o2t, r2.m_t2o * r1.m_t2o,
                               r2.m_t2o * r1.v_o2t + r2.v_o2t);
}

nxTransform operator*(const nxTransform& t1, const nxReversibleTransform& r2) {
  return nxTransform(t1.m_o2t * r2.m_o2t, r2.m_t2o * t1.v_o2t + r2.v_o2t);
}

nxReversibleTransform operator/(const nxReversibleTransform& r1, const nxReversibleTransform& r2) {
  return nxReversibleTransform(r1.m_o2t * r2.m_t2o, r2.m_o2t * r1.m_t2o,
                               r2.m_o2t * (r1.v_o2t - r2.v_o2t));
}

nxTransform GetReflection(const nxPlane3& plane) {
  const nxVec3 n = plane.Normal();
  const float k = 1.0f / (n * n);
  const nxMat3 m(1 - 2 * k * n.x * n.x, -2 * k * n.x * n.y, -2 * k * n.x * n.z, -2 * k * n.y * n.x,
                 1 - 2 * k * n.y * n.y, -2 * k * n.y * n.z, -2 * k * n.z * n.x, -2 * k * n.z * n.y,
                 1 - 2 * k * n.z * n.z);
  // The origin lies along the normal: for z = 3 (n.z = 1, d = -3) it is (0, 0, 6), and z = 1 maps
  // to -(1 - 6) = 5.
  return nxTransform(m, (-2 * k * plane.d) * n);
}
