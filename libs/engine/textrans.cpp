/*
 * Turns an origin and a set of axes into a texture matrix and vector. The point, axis and normal
 * forms differ only in how they derive the three axes, and all of them end in ComputeFromBasis.
 * There, axes that are not finite or nearly dependent are repaired before the matrix is inverted.
 * No state is kept between calls.
 */
#include "engine/textrans.h"

#include <cmath>

namespace {

// Below this |det| / (|u| |v| |w|) the axes count as dependent: the third axis then lies within
// about 0.06 degrees of the plane of the first two.
const float kMinRelativeDeterminant = 1e-3f;

bool Finite(const nxVec3& a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Any unit vector at right angles to a (non-zero) vector.
nxVec3 Perpendicular(const nxVec3& a) {
  // Crossing with the coordinate axis along which the vector is shortest keeps the product well
  // away from zero: (0, 0, 5) picks (0, 1, 0) and gives (-1, 0, 0).
  const nxVec3 other = std::fabs(a.x) < std::fabs(a.y) && std::fabs(a.x) < std::fabs(a.z)
                           ? nxVec3(1, 0, 0)
                           : (std::fabs(a.y) < std::fabs(a.z) ? nxVec3(0, 1, 0) : nxVec3(0, 0, 1));
  return (a % other).Unit();
}

bool Independent(const nxVec3& u, const nxVec3& v, const nxVec3& w) {
  // Dividing out the lengths makes the test independent of scale: (1, 0, 0), (0, 1, 0), (1, 1, 1)
  // have det 1 and scale about 1.73, a ratio of 0.58, and pass.
  const float det = u * (v % w);
  const float scale = u.Norm() * v.Norm() * w.Norm();
  return std::isfinite(det) && scale > 0 && std::fabs(det) > kMinRelativeDeterminant * scale;
}

// Makes u, v, w independent, changing as little as it can: w first, then v, then u.
void RepairBasis(nxVec3& u, nxVec3& v, nxVec3& w) {
  // u has to be sound first, because the check and the replacement of v both build on it. A
  // replaced v takes the length of u.
  if (!Finite(u) || u.Norm() == 0) u.Set(1, 0, 0);
  if (!Finite(v) || (u % v).Norm() <= kMinRelativeDeterminant * u.Norm() * v.Norm() ||
      v.Norm() == 0)
    v = Perpendicular(u) * u.Norm();
  w = (u % v).Unit();
}

}  // namespace

void nxTextureTrans::ComputeFromBasis(float ox, float oy, float oz, float ux, float uy, float uz,
                                      float vx, float vy, float vz, float wx, float wy, float wz,
                                      nxMat3& m, nxVec3& v) {
  nxVec3 a(ux, uy, uz), b(vx, vy, vz), c(wx, wy, wz);
  if (!Finite(a) || !Finite(b) || !Finite(c) || !Independent(a, b, c)) RepairBasis(a, b, c);
  // The axes form the columns, so the inverse takes o + u to (1, 0, 0): an axis of length 2 makes
  // the texture repeat every 2 units.
  const nxMat3 axes(a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z);
  m = axes.GetAdjugateInverse();
  v.Set(ox, oy, oz);
}

void nxTextureTrans::ComputeFromPoints(float ox, float oy, float oz, float x1, float y1, float z1,
                                       float x2, float y2, float z2, nxMat3& m, nxVec3& v) {
  ComputeFromBasis(ox, oy, oz, x1 - ox, y1 - oy, z1 - oz, x2 - ox, y2 - oy, z2 - oz, 1, 1, 1, m, v);
}

void nxTextureTrans::ComputeFromPointsVectors(const nxVec3& o, const nxVec3& p1, const nxVec3& p2,
                                              nxMat3& m, nxVec3& v) {
  ComputeFromPoints(o.x, o.y, o.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z, m, v);
}

void nxTextureTrans::ComputeFromAxes(float ox, float oy, float oz, float x1, float y1, float z1,
                                     float l1, float x2, float y2, float z2, float l2, nxMat3& m,
                                     nxVec3& v) {
  nxVec3 a(x1 - ox, y1 - oy, z1 - oz), b(x2 - ox, y2 - oy, z2 - oz);
  // A zero axis stays zero here; the basis repair then gives it a direction.
  if (a.Norm() > 0) a *= l1 / a.Norm();
  // For example p2 - o = (0, 3, 4) has length 5, and l2 = 10 turns it into (0, 6, 8).
  if (b.Norm() > 0) b *= l2 / b.Norm();
  ComputeFromBasis(ox, oy, oz, a.x, a.y, a.z, b.x, b.y, b.z, 1, 1, 1, m, v);
}

void nxTextureTrans::ComputeFromAxesVectors(const nxVec3& o, const nxVec3& p1, float l1,
                                            const nxVec3& p2, float l2, nxMat3& m, nxVec3& v) {
  ComputeFromAxes(o.x, o.y, o.z, p1.x, p1.y, p1.z, l1, p2.x, p2.y, p2.z, l2, m, v);
}

void nxTextureTrans::ComputeFromNormal(float ox, float oy, float oz, float x1, float y1, float z1,
                                       float l, float nx, float ny, float nz, nxMat3& m,
                                       nxVec3& v) {
  const nxVec3 axis(x1 - ox, y1 - oy, z1 - oz);
  const nxVec3 normal(nx, ny, nz);
  nxVec3 a, b, c;
  if (axis.Norm() > 0) {
    const nxVec3 unit = axis / axis.Norm();
    a = l * unit;
    // An axis along x with normal z and l = 4 gives a = (4, 0, 0), b = (0, -4, 0), c = (0, 0, 4).
    // When the axis is parallel to the normal there is no direction across, and b is not set here.
    const nxVec3 across = unit % normal;
    if (across.Norm() > 0) b = l * (across / across.Norm());
  }
  if (normal.Norm() > 0) c = l * (normal / normal.Norm());
  ComputeFromBasis(ox, oy, oz, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, m, v);
}

void nxTextureTrans::ComputeFromNormalVectors(const nxVec3& o, const nxVec3& p1, float l,
                                              const nxVec3& normal, nxMat3& m, nxVec3& v) {
  ComputeFromNormal(o.x, o.y, o.z, p1.x, p1.y, p1.z, l, normal.x, normal.y, normal.z, m, v);
}
