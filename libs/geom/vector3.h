/*
 * A 3D float vector with in-place member operators and free operators that return new values.
 * Between two vectors, * is the dot product and % the cross product; Dot and Cross are named forms
 * that forward to them. Comparison is exact, and no divisor is checked for zero.
 */
#ifndef NX_GEOM_VECTOR3_H
#define NX_GEOM_VECTOR3_H

#include <cmath>

// Plain 3D float vector.
class nxVec3 {
 public:
  float x, y, z;

  nxVec3() : x(0), y(0), z(0) {}
  nxVec3(const float ix, const float iy, const float iz) : x(ix), y(iy), z(iz) {}

  void Set(const float ix, const float iy, const float iz) {
    x = ix;
    y = iy;
    z = iz;
  }

  float Norm() const { return sqrtf(x * x + y * y + z * z); }
  // Leaves out the square root, so it is enough for comparing lengths as long as the other side is
  // squared too.
  float SquaredNorm() const { return x * x + y * y + z * z; }
  // Divides by the norm; a zero vector gives non-finite components, as any division by 0.
  void Normalize() { *this /= Norm(); }
  // Leaves this vector unchanged, unlike Normalize: (3, 0, 4) has norm 5 and gives (0.6, 0, 0.8).
  // A zero vector divides 0 by 0 and gives NaNs.
  nxVec3 Unit() const {
    const float n = Norm();
    return nxVec3(x / n, y / n, z / n);
  }

  nxVec3& operator+=(const nxVec3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  nxVec3& operator-=(const nxVec3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  nxVec3& operator*=(const float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  nxVec3& operator/=(const float f) {
    x /= f;
    y /= f;
    z /= f;
    return *this;
  }
  nxVec3 operator-() const { return nxVec3(-x, -y, -z); }
};

inline bool operator==(const nxVec3& a, const nxVec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const nxVec3& a, const nxVec3& b) { return !(a == b); }
inline nxVec3 operator+(const nxVec3& a, const nxVec3& b) {
  return nxVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline nxVec3 operator-(const nxVec3& a, const nxVec3& b) {
  return nxVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline nxVec3 operator*(const float f, const nxVec3& v) {
  return nxVec3(f * v.x, f * v.y, f * v.z);
}
inline nxVec3 operator*(const nxVec3& v, const float f) {
  return nxVec3(v.x * f, v.y * f, v.z * f);
}
inline nxVec3 operator/(const nxVec3& v, const float f) {
  return nxVec3(v.x / f, v.y / f, v.z / f);
}
// Dot product.
inline float operator*(const nxVec3& a, const nxVec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Cross product.
inline nxVec3 operator%(const nxVec3& a, const nxVec3& b) {
  // Order matters, since swapping the operands flips the sign: (1, 0, 0) % (0, 1, 0) is (0, 0, 1).
  // As % and * share one precedence, a % b * c is the triple product (a % b) * c.
  return nxVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Dot(const nxVec3& a, const nxVec3& b) { return a * b; }
inline nxVec3 Cross(const nxVec3& a, const nxVec3& b) { return a % b; }

#endif
