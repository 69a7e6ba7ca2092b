// Texture spaces from the descriptions a world file gives.
//
// A texture space is a matrix M and a vector V: the texture coordinates of a point P are
// M * (P - V). The first two components are u and v (one unit is one repetition of the
// texture); the third is not used for mapping.
#ifndef NX_ENGINE_TEXTRANS_H
#define NX_ENGINE_TEXTRANS_H

#include "geom/matrix3.h"
#include "geom/vector3.h"

class nxTextureTrans {
 public:
  // Axes u, v, w, origin o. Independent axes are inverted as given; a dependent set keeps u and
  // v where it can and gets a valid w (the normal of u and v), so that no coordinate is ever
  // infinite or NaN.
  static void ComputeFromBasis(float ox, float oy, float oz, float ux, float uy, float uz, float vx,
                               float vy, float vz, float wx, float wy, float wz, nxMat3& m,
                               nxVec3& v);
  // Axes p1 - o and p2 - o, third axis (1, 1, 1).
  static void ComputeFromPoints(float ox, float oy, float oz, float x1, float y1, float z1,
                                float x2, float y2, float z2, nxMat3& m, nxVec3& v);
  static void ComputeFromPointsVectors(const nxVec3& o, const nxVec3& p1, const nxVec3& p2,
                                       nxMat3& m, nxVec3& v);
  // Axes p1 - o scaled to length l1 and p2 - o scaled to l2, third axis (1, 1, 1).
  static void ComputeFromAxes(float ox, float oy, float oz, float x1, float y1, float z1, float l1,
                              float x2, float y2, float z2, float l2, nxMat3& m, nxVec3& v);
  static void ComputeFromAxesVectors(const nxVec3& o, const nxVec3& p1, float l1, const nxVec3& p2,
                                     float l2, nxMat3& m, nxVec3& v);
  // First axis along p1 - o, second across it in the plane of normal (nx, ny, nz), third along the
  // normal; all of length l.
  static void ComputeFromNormal(float ox, float oy, float oz, float x1, float y1, float z1, float l,
                                float nx, float ny, float nz, nxMat3& m, nxVec3& v);
  static void ComputeFromNormalVectors(const nxVec3& o, const nxVec3& p1, float l,
                                       const nxVec3& normal, nxMat3& m, nxVec3& v);
};

#endif
