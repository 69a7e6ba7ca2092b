#ifndef NX_GEOM_TRANSFORM_H
#define NX_GEOM_TRANSFORM_H

#include "geom/matrix3.h"
#include "geom/plane3.h"
#include "geom/vector3.h"

// Maps its other space into its this space: p_this = m_o2t * (p_other - v_o2t), where
// v_o2t is this space's origin given in other space.
class nxTransform {
 public:
  nxMat3 m_o2t;
  nxVec3 v_o2t;

  nxTransform() {}
  nxTransform(const nxMat3& o2t, const nxVec3& origin) : m_o2t(o2t), v_o2t(origin) {}

  virtual void SetO2T(const nxMat3& m) { m_o2t = m; }

  const nxMat3& GetO2T() const { return m_o2t; }
  const nxVec3& GetOrigin() const { return v_o2t; }
  void SetOrigin(const nxVec3& origin) { v_o2t = origin; }

  nxVec3 Other2This(const nxVec3& p) const { return m_o2t * (p - v_o2t); }
  // Normals are turned with m_o2t itself, which is exact for orthonormal matrices.
  nxPlane3 PlaneOther2This(const nxPlane3& p) const;
  // The point is already in this space; only the normal is turned.
  void MakePlaneOther2This(const nxVec3& normal, const nxVec3& point, nxPlane3& out) const;

  nxTransform& operator*=(const nxMat3& m) {
    m_o2t *= m;
    return *this;
  }
};

// Adds m_t2o, the inverse of m_o2t, kept in step by the setters: p_other = m_t2o * p_this + v_o2t.
class nxReversibleTransform : public nxTransform {
 public:
  nxMat3 m_t2o;

  nxReversibleTransform() {}
  nxReversibleTransform(const nxMat3& o2t, const nxMat3& t2o, const nxVec3& origin)
      : nxTransform(o2t, origin), m_t2o(t2o) {}

  // Each stores the matrix and the general inverse (adjugate / determinant) as the other.
  void SetO2T(const nxMat3& m) override;
  virtual void SetT2O(const nxMat3& m);

  const nxMat3& GetT2O() const { return m_t2o; }

  nxVec3 This2Other(const nxVec3& p) const { return m_t2o * p + v_o2t; }
  nxPlane3 PlaneThis2Other(const nxPlane3& p) const;
  void MakePlaneThis2Other(const nxVec3& normal, const nxVec3& point, nxPlane3& out) const;

  // this after r: Other2This of the result is Other2This of this of Other2This of r.
  nxReversibleTransform& operator*=(const nxReversibleTransform& r);
  // this after the inverse of r: Other2This of the result is this's of r's This2Other.
  nxReversibleTransform& operator/=(const nxReversibleTransform& r);
  using nxTransform::operator*=;
};

// A reversible transform whose matrix is orthonormal: the inverse is the transpose.
class nxOrthoTransform : public nxReversibleTransform {
 public:
  nxOrthoTransform() {}
  nxOrthoTransform(const nxMat3& o2t, const nxVec3& origin)
      : nxReversibleTransform(o2t, o2t.GetTranspose(), origin) {}

  void SetO2T(const nxMat3& m) override {
    m_o2t = m;
    m_t2o = m.GetTranspose();
  }
  void SetT2O(const nxMat3& m) override {
    m_t2o = m;
    m_o2t = m.GetTranspose();
  }
};

// Points: p * t and p *= t map other to this; p / r and p /= r map this to other.
inline nxVec3 operator*(const nxVec3& p, const nxTransform& t) { return t.Other2This(p); }
inline nxVec3& operator*=(nxVec3& p, const nxTransform& t) {
  p = t.Other2This(p);
  return p;
}
inline nxVec3 operator/(const nxVec3& p, const nxReversibleTransform& t) { return t.This2Other(p); }
inline nxVec3& operator/=(nxVec3& p, const nxReversibleTransform& t) {
  p = t.This2Other(p);
  return p;
}

// Planes: t * p, p * t and p *= t map other to this; p / r and p /= r map this to other.
inline nxPlane3 operator*(const nxTransform& t, const nxPlane3& p) { return t.PlaneOther2This(p); }
inline nxPlane3 operator*(const nxPlane3& p, const nxTransform& t) { return t.PlaneOther2This(p); }
inline nxPlane3& operator*=(nxPlane3& p, const nxTransform& t) {
  p = t.PlaneOther2This(p);
  return p;
}
inline nxPlane3 operator/(const nxPlane3& p, const nxReversibleTransform& t) {
  return t.PlaneThis2Other(p);
}
inline nxPlane3& operator/=(nxPlane3& p, const nxReversibleTransform& t) {
  p = t.PlaneThis2Other(p);
  return p;
}

// Matrices: m_o2t * m and m * m_o2t.
inline nxMat3 operator*(const nxTransform& t, const nxMat3& m) { return t.m_o2t * m; }
inline nxMat3 operator*(const nxMat3& m, const nxTransform& t) { return m * t.m_o2t; }

// Composition; each result applies the right operand first.
nxReversibleTransform operator*(const nxReversibleTransform& r1, const nxReversibleTransform& r2);
nxTransform operator*(const nxTransform& t1, const nxReversibleTransform& r2);
nxReversibleTransform operator/(const nxReversibleTransform& r1, const nxReversibleTransform& r2);

// The mirror transform of a plane (its own inverse); the normal need not be of unit length.
nxTransform GetReflection(const nxPlane3& plane);

#endif
