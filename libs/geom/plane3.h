#ifndef NX_GEOM_PLANE3_H
#define NX_GEOM_PLANE3_H

#include "geom/vector3.h"

// The points with A*x + B*y + C*z + D = 0. (A, B, C) is the normal, not necessarily of unit
// length; a point's plane value is positive on the side the normal points to.
class nxPlane3 {
 public:
  float A, B, C, D;

  nxPlane3() : A(0), B(0), C(1), D(0) {}
  nxPlane3(const float a, const float b, const float c, const float d) : A(a), B(b), C(c), D(d) {}
  nxPlane3(const nxVec3& normal, const float d) : A(normal.x), B(normal.y), C(normal.z), D(d) {}

  void Set(const float a, const float b, const float c, const float d) {
    A = a;
    B = b;
    C = c;
    D = d;
  }
  nxVec3 Normal() const { return nxVec3(A, B, C); }
  void SetNormal(const nxVec3& n) {
    A = n.x;
    B = n.y;
    C = n.z;
  }
  float Classify(const nxVec3& p) const { return A * p.x + B * p.y + C * p.z + D; }
  // Divides all four values by the normal's length; a zero normal leaves the plane unchanged.
  void Normalize();
};

#endif
