/*
 * A 2D float vector whose member operators change it in place and whose free operators return new
 * values. The operand types choose the meaning of a product: with a float it scales, with another
 * vector it is the dot product. Divisors and lengths are not checked for zero.
 */
#ifndef NX_GEOM_VECTOR2_H
#define NX_GEOM_VECTOR2_H

#include <cmath>

// Plain 2D float vector; all comparisons are exact.
class nxVec2 {
 public:
  float x, y;

  // Starting at zero means a newly allocated array of vectors holds zeros.
  nxVec2() : x(0), y(0) {}
  nxVec2(const float ix, const float iy) : x(ix), y(iy) {}

  void Set(const float ix, const float iy) {
    x = ix;
    y = iy;
  }

  // Turns the vector in place; a positive angle turns (1, 0) toward (0, -1).
  void Rotate(const float angle) {
    const float c = cosf(angle), s = sinf(angle);
    // The old x is kept because the y line still needs it after x is overwritten.
    const float ox = x;
    x = ox * c + y * s;
    y = -ox * s + y * c;
  }

  float Norm() const { return sqrtf(x * x + y * y); }

  nxVec2& operator+=(const nxVec2& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  nxVec2& operator-=(const nxVec2& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  nxVec2& operator*=(const float f) {
    x *= f;
    y *= f;
    return *this;
  }
  // The divisor is taken by value, so v /= v.x divides both components by the old x.
  nxVec2& operator/=(const float f) {
    x /= f;
    y /= f;
    return *this;
  }
  nxVec2 operator-() const { return nxVec2(-x, -y); }
};

// With no tolerance, results that differ only by rounding compare unequal, and a vector holding a
// NaN is unequal even to itself.
inline bool operator==(const nxVec2& a, const nxVec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const nxVec2& a, const nxVec2& b) { return a.x != b.x || a.y != b.y; }
inline nxVec2 operator+(const nxVec2& a, const nxVec2& b) { return nxVec2(a.x + b.x, a.y + b.y); }
inline nxVec2 operator-(const nxVec2& a, const nxVec2& b) { return nxVec2(a.x - b.x, a.y - b.y); }
inline nxVec2 operator*(const float f, const nxVec2& v) { return nxVec2(f * v.x, f * v.y); }
inline nxVec2 operator*(const nxVec2& v, const float f) { return nxVec2(v.x * f, v.y * f); }
inline nxVec2 operator/(const nxVec2& v, const float f) { return nxVec2(v.x / f, v.y / f); }
// Dot product.
inline float operator*(const nxVec2& a, const nxVec2& b) { return a.x * b.x + a.y * b.y; }
inline float Dot(const nxVec2& a, const nxVec2& b) { return a.x * b.x + a.y * b.y; }

#endif
