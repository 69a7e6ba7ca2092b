/*
 * Does the arithmetic of 3x3 matrices: products, sums, comparison, transpose, inverse and
 * rotations about the axes. The sum, difference and scaling operators copy an operand and apply
 * the matching in-place operator, so the element work sits in one place. The rotation setters
 * overwrite the whole matrix; to combine turns, multiply separate matrices.
 */
#include "geom/matrix3.h"

#include <cmath>

nxMat3 operator*(const nxMat3& a, const nxMat3& b) {
  // Each element is a row of a times a column of b, so swapping the operands generally changes the
  // result.
  return nxMat3(
      a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31, a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32,
      a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33, a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31,
      a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32, a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33,
      a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31, a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32,
      a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33);
}

// The product is complete in a temporary before it is assigned, so m may be this same matrix.
nxMat3& nxMat3::operator*=(const nxMat3& m) {
  *this = *this * m;
  return *this;
}

nxMat3& nxMat3::operator+=(const nxMat3& m) {
  m11 += m.m11;
  m12 += m.m12;
  m13 += m.m13;
  m21 += m.m21;
  m22 += m.m22;
  m23 += m.m23;
  m31 += m.m31;
  m32 += m.m32;
  m33 += m.m33;
  return *this;
}

nxMat3& nxMat3::operator-=(const nxMat3& m) {
  m11 -= m.m11;
  m12 -= m.m12;
  m13 -= m.m13;
  m21 -= m.m21;
  m22 -= m.m22;
  m23 -= m.m23;
  m31 -= m.m31;
  m32 -= m.m32;
  m33 -= m.m33;
  return *this;
}

// f is passed by value, so scaling a matrix by one of its own elements uses the old value
// throughout.
nxMat3& nxMat3::operator*=(const float f) {
  m11 *= f;
  m12 *= f;
  m13 *= f;
  m21 *= f;
  m22 *= f;
  m23 *= f;
  m31 *= f;
  m32 *= f;
  m33 *= f;
  return *this;
}

nxMat3 operator+(const nxMat3& a, const nxMat3& b) {
  nxMat3 r = a;
  r += b;
  return r;
}

nxMat3 operator-(const nxMat3& a, const nxMat3& b) {
  nxMat3 r = a;
  r -= b;
  return r;
}

nxMat3 operator*(const nxMat3& m, const float f) {
  nxMat3 r = m;
  r *= f;
  return r;
}

nxMat3 operator*(const float f, const nxMat3& m) { return m * f; }

nxMat3 operator/(const nxMat3& m, const float f) {
  // There is no check for f = 0; the division then gives infinities or NaN.
  return nxMat3(m.m11 / f, m.m12 / f, m.m13 / f, m.m21 / f, m.m22 / f, m.m23 / f, m.m31 / f,
                m.m32 / f, m.m33 / f);
}

bool operator==(const nxMat3& a, const nxMat3& b) {
  // The comparison is exact, without tolerance. A matrix holding a NaN is not even equal to
  // itself.
  return a.m11 == b.m11 && a.m12 == b.m12 && a.m13 == b.m13 && a.m21 == b.m21 && a.m22 == b.m22 &&
         a.m23 == b.m23 && a.m31 == b.m31 && a.m32 == b.m32 && a.m33 == b.m33;
}

bool operator!=(const nxMat3& a, const nxMat3& b) { return !(a == b); }

bool operator<(const nxMat3& m, const float f) {
  // This is a size test, not an ordering: a - b < 0.001f asks whether two matrices agree closely.
  // A NaN element makes it false.
  return fabsf(m.m11) < f && fabsf(m.m12) < f && fabsf(m.m13) < f && fabsf(m.m21) < f &&
         fabsf(m.m22) < f && fabsf(m.m23) < f && fabsf(m.m31) < f && fabsf(m.m32) < f &&
         fabsf(m.m33) < f;
}

bool operator>(const float f, const nxMat3& m) { return m < f; }

void nxMat3::Transpose() {
  // Each pair across the diagonal is swapped through t; the diagonal itself stays.
  float t;
  t = m12;
  m12 = m21;
  m21 = t;
  t = m13;
  m13 = m31;
  m31 = t;
  t = m23;
  m23 = m32;
  m32 = t;
}

nxMat3 nxMat3::GetTranspose() const { return nxMat3(m11, m21, m31, m12, m22, m32, m13, m23, m33); }

float nxMat3::Determinant() const {
  // Expands along the first row.
  return m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) +
         m13 * (m21 * m32 - m22 * m31);
}

nxMat3 nxMat3::GetAdjugateInverse() const {
  // Each value is the cofactor of the element with the same row and column, with its alternating
  // sign already applied.
  const float c11 = m22 * m33 - m32 * m23;
  const float c12 = -(m21 * m33 - m23 * m31);
  const float c13 = m21 * m32 - m22 * m31;
  const float c21 = -(m12 * m33 - m13 * m32);
  const float c22 = m11 * m33 - m13 * m31;
  const float c23 = -(m11 * m32 - m12 * m31);
  const float c31 = m12 * m23 - m13 * m22;
  const float c32 = -(m11 * m23 - m13 * m21);
  const float c33 = m11 * m22 - m12 * m21;
  // The first row's cofactors are reused for the determinant. For a diagonal of 2, 4, 5, c11 is 20
  // and the determinant 40, so the first inverse element is 20 / 40 = 0.5.
  const float s = 1.0f / (m11 * c11 + m12 * c12 + m13 * c13);
  // The cofactors go in transposed, c21 beside c11, as the adjugate requires.
  return nxMat3(c11 * s, c21 * s, c31 * s, c12 * s, c22 * s, c32 * s, c13 * s, c23 * s, c33 * s);
}

// The angle is in radians. A positive quarter turn takes +Y to +Z.
void nxMat3::SetRotationX(const float angle) {
  const float c = cosf(angle), s = sinf(angle);
  *this = nxMat3(1, 0, 0, 0, c, -s, 0, s, c);
}

// A positive quarter turn takes +X to +Z.
void nxMat3::SetRotationY(const float angle) {
  const float c = cosf(angle), s = sinf(angle);
  *this = nxMat3(c, 0, -s, 0, 1, 0, s, 0, c);
}

// A positive quarter turn takes +X to +Y.
void nxMat3::SetRotationZ(const float angle) {
  const float c = cosf(angle), s = sinf(angle);
  *this = nxMat3(c, -s, 0, s, c, 0, 0, 0, 1);
}
