// Texture spaces and the plane object that carries them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/polyplane.h"
#include "engine/textrans.h"

namespace {

// The point is taken relative to v before m is applied, so v is the origin of the texture space.
// In the result x and y are the texture coordinates and z is the offset along the third axis.
nxVec3 Map(const nxMat3& m, const nxVec3& v, const nxVec3& p) { return m * (p - v); }

// One NaN or infinite element is enough to fail, since it would spread into every coordinate
// computed from its row.
bool Finite(const nxMat3& m) {
  const float e[] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33};
  for (float f : e)
    if (!std::isfinite(f)) return false;
  return true;
}

TEST(TextureTrans, PointsMapTheirAxisEndsToUnitCoordinates) {
  nxMat3 m;
  nxVec3 v;
  // The arguments are the origin and the ends of the two axes, so a first axis 2 long puts x = 2
  // at u = 1.
  nxTextureTrans::ComputeFromPoints(0, 0, 0, 2, 0, 0, 0, 0, 2, m, v);
  const nxVec3 a = Map(m, v, nxVec3(2, 0, 0));
  const nxVec3 b = Map(m, v, nxVec3(0, 0, 2));
  EXPECT_NEAR(1, a.x, 1e-6);
  EXPECT_NEAR(0, a.y, 1e-6);
  EXPECT_NEAR(0, b.x, 1e-6);
  EXPECT_NEAR(1, b.y, 1e-6);
}

TEST(TextureTrans, AxesWithLengthsRepeatAtThatLength) {
  nxMat3 m;
  nxVec3 v;
  // The second and third points give only directions here, and the lengths set the scale. The
  // first axis point is 10 away but the length is 5, so x = 6 gives (6 - 1) / 5 = 1 and x = 11
  // gives 2.
  nxTextureTrans::ComputeFromAxes(1, 1, 0, 11, 1, 0, 5, 1, 11, 0, 5, m, v);
  EXPECT_NEAR(1, Map(m, v, nxVec3(6, 1, 0)).x, 1e-5);
  EXPECT_NEAR(2, Map(m, v, nxVec3(11, 1, 0)).x, 1e-5);
  EXPECT_NEAR(1, Map(m, v, nxVec3(1, 6, 0)).y, 1e-5);
}

TEST(TextureTrans, NormalFormBuildsAnOrthogonalSpace) {
  nxMat3 m;
  nxVec3 v;
  // Plane y = 0 with normal (0, 1, 0); first axis along x with length 4.
  nxTextureTrans::ComputeFromNormal(0, 0, 0, 3, 0, 0, 4, 0, 1, 0, m, v);
  const nxVec3 a = Map(m, v, nxVec3(4, 0, 0));
  EXPECT_NEAR(1, a.x, 1e-6);
  EXPECT_NEAR(0, a.y, 1e-6);
  // Second axis = first x normal = (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
  EXPECT_NEAR(1, Map(m, v, nxVec3(0, 0, 4)).y, 1e-6);
  // The third axis takes the length of the first, so 4 units along the unit normal come out as 1.
  EXPECT_NEAR(1, Map(m, v, nxVec3(0, 4, 0)).z, 1e-6);
}

TEST(TextureTrans, SingularDescriptionsNeverGiveNonFiniteCoordinates) {
  struct Case {
    const char* what;
    nxVec3 o, p1, p2;
    float l1, l2;
  } cases[] = {
      // The plane x = y contains (1, 1, 1): the default third axis lies in it.
      {"plane holds (1,1,1)", {0, 0, 0}, {1, 1, 0}, {0, 0, 1}, 1, 1},
      {"parallel axes", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1, 1},
      {"zero first axis", {1, 1, 1}, {1, 1, 1}, {0, 0, 1}, 1, 1},
      {"both axes zero", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1},
      {"zero length", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1},
  };
  const nxVec3 probes[] = {{0, 0, 0}, {3, -2, 7}, {1, 1, 1}};
  for (const Case& c : cases) {
    nxMat3 m;
    nxVec3 v;
    nxTextureTrans::ComputeFromPointsVectors(c.o, c.p1, c.p2, m, v);
    EXPECT_TRUE(Finite(m)) << c.what;
    nxTextureTrans::ComputeFromAxesVectors(c.o, c.p1, c.l1, c.p2, c.l2, m, v);
    EXPECT_TRUE(Finite(m)) << c.what;
    // In this form p2 serves as the plane normal and l2 is not used. The parallel case then has
    // its normal along the first axis, which makes their cross product zero.
    nxTextureTrans::ComputeFromNormalVectors(c.o, c.p1, c.l1, c.p2, m, v);
    EXPECT_TRUE(Finite(m)) << c.what;
    // m and v now hold the result of the normal form, the last of the three calls.
    for (const nxVec3& p : probes) {
      const nxVec3 t = Map(m, v, p);
      EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) << c.what;
    }
  }

  // Where only the third axis was at fault, points of the plane keep their u and v.
  nxMat3 m;
  nxVec3 v;
  // The point (2, 2, 3) is 2 * (1, 1, 0) + 3 * (0, 0, 1), so u = 2 and v = 3 must hold whatever
  // third axis replaces the default one.
  nxTextureTrans::ComputeFromPoints(0, 0, 0, 1, 1, 0, 0, 0, 1, m, v);
  const nxVec3 t = Map(m, v, nxVec3(2, 2, 3));
  EXPECT_NEAR(2, t.x, 1e-5);
  EXPECT_NEAR(3, t.y, 1e-5);
  EXPECT_NEAR(0, t.z, 1e-5);
}

TEST(PolyPlane, SegmentIntersection) {
  nxPolyPlane plane;  // z = 0
  nxVec3 p;
  float r = -1;
  EXPECT_FALSE(plane.IntersectSegment(nxVec3(0, 0, 1), nxVec3(5, 0, 1.0000001f), p, &r));
  // Touching the plane with the end point counts as a hit, at ratio 1.
  EXPECT_TRUE(plane.IntersectSegment(nxVec3(0, 0, 2), nxVec3(0, 0, 0), p, &r));
  EXPECT_EQ(1.0f, r);
  EXPECT_TRUE(plane.IntersectSegment(nxVec3(1, 1, -1), nxVec3(1, 1, 3), p, nullptr));
  EXPECT_EQ(nxVec3(1, 1, 0), p);
  // The ratio is written on a miss too: (0 - 1) / (3 - 1) = -0.5 places the crossing before the
  // start.
  EXPECT_FALSE(plane.IntersectSegment(nxVec3(0, 0, 1), nxVec3(0, 0, 3), p, &r));
  EXPECT_FLOAT_EQ(-0.5f, r);
  // The visible side is the one the normal points away from, and a point on the plane itself still
  // sees it.
  EXPECT_TRUE(plane.VisibleFrom(nxVec3(4, 4, 0)));
  EXPECT_FALSE(plane.VisibleFrom(nxVec3(0, 0, 0.1f)));
  EXPECT_FLOAT_EQ(4.0f, plane.SquaredDistance(nxVec3(0, 0, -2)));
}

TEST(PolyPlane, ObjectToWorldAndCamera) {
  nxPolyPlane plane;
  plane.SetObjectAndWorldPlane(nxPlane3(0, 0, 1, -1));  // z = 1
  plane.SetTextureSpacePoints(0, 0, 1, 1, 0, 1, 0, 1, 1);
  // A thing scaled by 2 and moved to (5, 0, 0): object = m_o2t * (world - origin).
  nxReversibleTransform thing(nxMat3(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f),
                              nxMat3(2, 0, 0, 0, 2, 0, 0, 0, 2), nxVec3(5, 0, 0));
  // The second argument is a world point on the moved plane: object (0, 0, 1) doubled and shifted
  // by 5 in x gives (5, 0, 2).
  plane.ObjectToWorld(thing, nxVec3(5, 0, 2));
  const nxPlane3& w = plane.WorldPlane();
  // The normal has to stay a unit vector despite the scale, otherwise d would not be the plain
  // distance of 2.
  EXPECT_NEAR(1, w.Normal().Norm(), 1e-6);
  EXPECT_NEAR(-2, w.d, 1e-6);
  // The world point of object (1, 0, 1) maps to u = 1.
  const nxVec3 t =
      plane.GetWorldToTextureMatrix() * (nxVec3(7, 0, 2) - plane.GetWorldToTextureVector());
  EXPECT_NEAR(1, t.x, 1e-6);
  EXPECT_NEAR(0, t.y, 1e-6);

  // A camera at (5, 0, 0) turned half a revolution about y.
  nxReversibleTransform camera(nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, -1),
                               nxMat3(-1, 0, 0, 0, 1, 0, 0, 0, -1), nxVec3(5, 0, 0));
  // This point lies on the world plane z = 2, so its camera-space image (-2, 2, -2) can serve as
  // the known plane point for WorldToCamera.
  const nxVec3 world(7, 2, 2);
  const nxVec3 cam = camera.Other2This(world);
  plane.WorldToCamera(camera, cam);
  const nxVec3 tc = plane.GetCameraToTextureMatrix() * (cam - plane.GetCameraToTextureVector());
  const nxVec3 tw = plane.GetWorldToTextureMatrix() * (world - plane.GetWorldToTextureVector());
  // Changing space must not shift the texture, so one point reached through the camera or through
  // the world gives the same u and v, here 1 and 1.
  EXPECT_NEAR(tw.x, tc.x, 1e-5);
  EXPECT_NEAR(tw.y, tc.y, 1e-5);
  EXPECT_NEAR(0, plane.CameraPlane().Classify(cam), 1e-5);
  EXPECT_NEAR(-1, plane.CameraPlane().c, 1e-6);
}

}  // namespace
