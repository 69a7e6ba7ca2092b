/*
 * Keeps one plane and its texture mapping in object, world and camera space and carries both from
 * one space to the next. The setters fill the object pair and copy it to the world pair,
 * ObjectToWorld derives the world plane and pair from the object ones, and WorldToCamera derives
 * the camera ones from the world ones. The order therefore matters: a change at one stage reaches
 * the later ones when their transform is run again. Distance, segment and equality queries use the
 * world plane alone.
 */
#include "engine/polyplane.h"

#include <cmath>

#include "engine/textrans.h"

nxPolyPlane::nxPolyPlane() = default;

// The nxObject base starts out new instead of being copied, so the copy shares only the values of
// the planes and mappings with its source.
nxPolyPlane::nxPolyPlane(const nxPolyPlane& other)
    : nxObject(),
      planeObject(other.planeObject),
      planeWorld(other.planeWorld),
      planeCamera(other.planeCamera),
      objectToTextureMatrix(other.objectToTextureMatrix),
      objectToTextureVector(other.objectToTextureVector),
      worldToTextureMatrix(other.worldToTextureMatrix),
      worldToTextureVector(other.worldToTextureVector),
      cameraToTextureMatrix(other.cameraToTextureMatrix),
      cameraToTextureVector(other.cameraToTextureVector) {}

namespace {
void Get(const nxPlane3& p, float& a, float& b, float& c, float& d) {
  a = p.a;
  b = p.b;
  c = p.c;
  d = p.d;
}
}  // namespace

void nxPolyPlane::GetObjectPlane(float& a, float& b, float& c, float& d) const {
  Get(planeObject, a, b, c, d);
}
void nxPolyPlane::GetWorldPlane(float& a, float& b, float& c, float& d) const {
  Get(planeWorld, a, b, c, d);
}
void nxPolyPlane::GetCameraPlane(float& a, float& b, float& c, float& d) const {
  Get(planeCamera, a, b, c, d);
}

void nxPolyPlane::GetTextureSpace(nxMat3& m, nxVec3& v) const {
  m = objectToTextureMatrix;
  v = objectToTextureVector;
}

void nxPolyPlane::SetTextureSpace(const nxMat3& m, const nxVec3& v) {
  objectToTextureMatrix = worldToTextureMatrix = m;
  objectToTextureVector = worldToTextureVector = v;
}

void nxPolyPlane::SetTextureSpaceBasis(float ox, float oy, float oz, float ux, float uy, float uz,
                                       float vx, float vy, float vz, float wx, float wy, float wz) {
  // The result goes straight into the object pair; passing that pair to SetTextureSpace then
  // brings the world pair in line. The camera pair keeps its old value until the next
  // WorldToCamera.
  nxTextureTrans::ComputeFromBasis(ox, oy, oz, ux, uy, uz, vx, vy, vz, wx, wy, wz,
                                   objectToTextureMatrix, objectToTextureVector);
  SetTextureSpace(objectToTextureMatrix, objectToTextureVector);
}

void nxPolyPlane::SetTextureSpacePoints(float ox, float oy, float oz, float x1, float y1, float z1,
                                        float x2, float y2, float z2) {
  nxTextureTrans::ComputeFromPoints(ox, oy, oz, x1, y1, z1, x2, y2, z2, objectToTextureMatrix,
                                    objectToTextureVector);
  SetTextureSpace(objectToTextureMatrix, objectToTextureVector);
}

void nxPolyPlane::SetTextureSpacePoints(const nxVec3& o, const nxVec3& p1, const nxVec3& p2) {
  nxTextureTrans::ComputeFromPointsVectors(o, p1, p2, objectToTextureMatrix, objectToTextureVector);
  SetTextureSpace(objectToTextureMatrix, objectToTextureVector);
}

void nxPolyPlane::SetTextureSpaceAxes(float ox, float oy, float oz, float x1, float y1, float z1,
                                      float l1, float x2, float y2, float z2, float l2) {
  nxTextureTrans::ComputeFromAxes(ox, oy, oz, x1, y1, z1, l1, x2, y2, z2, l2, objectToTextureMatrix,
                                  objectToTextureVector);
  SetTextureSpace(objectToTextureMatrix, objectToTextureVector);
}

void nxPolyPlane::SetTextureSpaceAxes(const nxVec3& o, const nxVec3& p1, float l1, const nxVec3& p2,
                                      float l2) {
  nxTextureTrans::ComputeFromAxesVectors(o, p1, l1, p2, l2, objectToTextureMatrix,
                                         objectToTextureVector);
  SetTextureSpace(objectToTextureMatrix, objectToTextureVector);
}

void nxPolyPlane::SetTextureSpaceNormal(float ox, float oy, float oz, float x1, float y1, float z1,
                                        float l) {
  // The normal is read from planeWorld, so the world plane must be set before this call; a later
  // change of the plane does not update the mapping.
  nxTextureTrans::ComputeFromNormal(ox, oy, oz, x1, y1, z1, l, planeWorld.a, planeWorld.b,
                                    planeWorld.c, objectToTextureMatrix, objectToTextureVector);
  SetTextureSpace(objectToTextureMatrix, objectToTextureVector);
}

void nxPolyPlane::SetTextureSpaceNormal(const nxVec3& o, const nxVec3& p1, float l) {
  SetTextureSpaceNormal(o.x, o.y, o.z, p1.x, p1.y, p1.z, l);
}

void nxPolyPlane::ObjectToWorld(const nxReversibleTransform& t, const nxVec3& point) {
  // A pair maps a point p as matrix * (p - vector). Replacing the object point by m_o2t * (world -
  // v_o2t) gives this matrix product, and the vector becomes the texture origin moved into world
  // space.
  worldToTextureMatrix = objectToTextureMatrix * t.m_o2t;
  worldToTextureVector = t.m_t2o * objectToTextureVector + t.v_o2t;
  t.MakePlaneThis2Other(planeObject.Normal(), point, planeWorld);
  // Scaling to a unit normal, d included, makes Classify a true distance. A zero normal is left as
  // it is to avoid dividing by zero.
  const float length = planeWorld.Normal().Norm();
  if (length != 0) {
    planeWorld.a /= length;
    planeWorld.b /= length;
    planeWorld.c /= length;
    planeWorld.d /= length;
  }
}

void nxPolyPlane::WorldToCamera(const nxReversibleTransform& camera, const nxVec3& point) {
  // The same substitution in the other direction: a world point is m_t2o * camera + v_o2t, so the
  // texture origin goes through the camera transform like any vertex.
  cameraToTextureMatrix = worldToTextureMatrix * camera.m_t2o;
  cameraToTextureVector = camera.m_o2t * (worldToTextureVector - camera.v_o2t);
  camera.MakePlaneOther2This(planeWorld.Normal(), point, planeCamera);
}

float nxPolyPlane::Distance(const nxVec3& p) const { return std::fabs(Classify(p)); }

float nxPolyPlane::SquaredDistance(const nxVec3& p) const {
  const float d = Classify(p);
  return d * d;
}

bool nxPolyPlane::IntersectSegment(const nxVec3& start, const nxVec3& end, nxVec3& point,
                                   float* pr) const {
  const nxVec3 dir = end - start;
  const float denominator = planeWorld.Normal() * dir;
  // The product also shrinks with the segment's length, so a very short segment counts as parallel
  // too. In that case point and pr stay untouched.
  if (std::fabs(denominator) < 1e-6f) return false;
  // With a start at -2 and a denominator of 4, r is 0.5, the middle of the segment. Point and pr
  // are written even when r falls outside 0 to 1 and the result is false.
  const float r = -Classify(start) / denominator;
  point = start + r * dir;
  if (pr) *pr = r;
  return r >= 0 && r <= 1;
}

bool nxPolyPlane::PlanesEqual(const nxPolyPlane& other) const {
  // The signs count, so the same plane facing the other way is not equal.
  const nxPlane3& a = planeWorld;
  const nxPlane3& b = other.planeWorld;
  return std::fabs(a.a - b.a) < 0.001f && std::fabs(a.b - b.b) < 0.001f &&
         std::fabs(a.c - b.c) < 0.001f && std::fabs(a.d - b.d) < 0.001f;
}
