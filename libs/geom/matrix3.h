#ifndef NX_GEOM_MATRIX3_H
#define NX_GEOM_MATRIX3_H

#include "geom/vector3.h"

// 3x3 float matrix in row order. It applies to column vectors, so (M1 * M2) * v
// turns v by M2 first.
class nxMat3 {
 public:
  float m11, m12, m13;
  float m21, m22, m23;
  float m31, m32, m33;

  nxMat3() { Identity(); }
  nxMat3(const float a11, const float a12, const float a13, const float a21, const float a22,
         const float a23, const float a31, const float a32, const float a33)
      : m11(a11), m12(a12), m13(a13), m21(a21), m22(a22), m23(a23), m31(a31), m32(a32), m33(a33) {}

  void Identity() {
    m11 = 1;
    m12 = 0;
    m13 = 0;
    m21 = 0;
    m22 = 1;
    m23 = 0;
    m31 = 0;
    m32 = 0;
    m33 = 1;
  }

  nxVec3 Row1() const { return nxVec3(m11, m12, m13); }
  nxVec3 Row2() const { return nxVec3(m21, m22, m23); }
  nxVec3 Row3() const { return nxVec3(m31, m32, m33); }
  nxVec3 Col1() const { return nxVec3(m11, m21, m31); }
  nxVec3 Col2() const { return nxVec3(m12, m22, m32); }
  nxVec3 Col3() const { return nxVec3(m13, m23, m33); }

  nxMat3& operator*=(const nxMat3& m);
  nxMat3& operator+=(const nxMat3& m);
  nxMat3& operator-=(const nxMat3& m);
  nxMat3& operator*=(const float f);

  void Transpose();
  nxMat3 GetTranspose() const;
  float Determinant() const;
  // Adjugate times 1/determinant; a singular matrix gives non-finite elements.
  nxMat3 GetAdjugateInverse() const;
  nxMat3 GetInverse() const { return GetAdjugateInverse(); }

  void SetRotationX(const float angle);
  // The signs of sin are the opposite of X and Z: a positive angle turns +Z toward -X.
  void SetRotationY(const float angle);
  void SetRotationZ(const float angle);
};

nxMat3 operator*(const nxMat3& a, const nxMat3& b);
nxMat3 operator+(const nxMat3& a, const nxMat3& b);
nxMat3 operator-(const nxMat3& a, const nxMat3& b);
nxMat3 operator*(const nxMat3& m, const float f);
nxMat3 operator*(const float f, const nxMat3& m);
nxMat3 operator/(const nxMat3& m, const float f);
bool operator==(const nxMat3& a, const nxMat3& b);
bool operator!=(const nxMat3& a, const nxMat3& b);
// True when every element's absolute value is strictly below f.
bool operator<(const nxMat3& m, const float f);
bool operator>(const float f, const nxMat3& m);

inline nxVec3 operator*(const nxMat3& m, const nxVec3& v) {
  return nxVec3(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
                m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}

#endif
