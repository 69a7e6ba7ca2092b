#ifndef NX_GEOM_PLANE3_H
#define NX_GEOM_PLANE3_H

#include "geom/vector3.h"

// The points with A*x + B*y + C*z + D = 0. (A, B, C) is the normal, not necessarily of unit
// length; a point's plane value is positive on the side the normal points to.
class nxPlane3 {
 public:
  float a, b, c, d;

  nxPlane3() : a(0), b(0), c(1), d(0) {}
  nxPlane3(const float aCoef, const float bCoef, const float cCoef, const float dCoef)
      : a(aCoef), b(bCoef), c(cCoef), d(dCoef) {}
  nxPlane3(const nxVec3& normal, const float dCoef)
      : a(normal.x), b(normal.y), c(normal.z), d(dCoef) {}

  void Set(const float aCoef, const float bCoef, const float cCoef, const float dCoef) {
    a = aCoef;
    b = bCoef;
    c = cCoef;
    d = dCoef;
  }
  nxVec3 Normal() const { return nxVec3(a, b, c); }
  void SetNormal(const nxVec3& n) {
    a = n.x;
    b = n.y;
    c = n.z;
  }
  float Classify(const nxVec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
  // Divides all four values by the normal's length; a zero normal leaves the plane unchanged.
  void Normalize();
};

#endif
