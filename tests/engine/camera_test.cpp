// Camera orientation, mapping, field of view and its interface; the render view's defaults.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyplane.h"
#include "engine/portal.h"
#include "engine/renderview.h"
#include "engine/sector.h"
#include "engine/world.h"
#include "engine_helpers.h"

namespace {

const float kHalfPi = static_cast<float>(M_PI) / 2;

void ExpectNear(const nxVec3& expected, const nxVec3& got) {
  EXPECT_NEAR(expected.x, got.x, 1e-6);
  EXPECT_NEAR(expected.y, got.y, 1e-6);
  EXPECT_NEAR(expected.z, got.z, 1e-6);
}

void ExpectNear(const nxMat3& a, const nxMat3& b) {
  ExpectNear(a.Row1(), b.Row1());
  ExpectNear(a.Row2(), b.Row2());
  ExpectNear(a.Row3(), b.Row3());
}

void ExpectOrthonormal(const nxCamera& c) {
  ExpectNear(nxMat3(), c.GetT2O() * c.GetO2T());
  ExpectNear(c.GetT2O().GetTranspose(), c.GetO2T());
  EXPECT_NEAR(1, c.GetT2O().Determinant(), 1e-5);
}

TEST(Camera, RotateThisAboutUpTurnsForwardToX) {
  nxCamera c;
  c.RotateThis(nxVec3(0, 2, 0), kHalfPi);  // the axis need not be of unit length
  ExpectNear(nxVec3(1, 0, 0), c.GetT2O().Col3());
  ExpectOrthonormal(c);
}

TEST(Camera, WorldAndCameraAxesAgreeOnlyBeforeAFirstTurn) {
  nxCamera a, b;
  a.RotateWorld(nxVec3(0, 1, 0), 0.7f);
  b.RotateThis(nxVec3(0, 1, 0), 0.7f);
  ExpectNear(a.GetT2O(), b.GetT2O());

  nxCamera c, d;
  c.RotateThis(nxVec3(1, 0, 0), kHalfPi);
  d.RotateThis(nxVec3(1, 0, 0), kHalfPi);
  c.RotateWorld(nxVec3(0, 1, 0), kHalfPi);
  d.RotateThis(nxVec3(0, 1, 0), kHalfPi);
  EXPECT_GT((c.GetT2O().Col3() - d.GetT2O().Col3()).Norm(), 0.5f);
  ExpectOrthonormal(c);
  ExpectOrthonormal(d);
  // Turning about its own y keeps the camera's up axis.
  ExpectNear(nxVec3(0, 0, 1), d.GetT2O().Col2());
}

TEST(Camera, LookAtTable) {
  struct Case {
    nxVec3 forward, up;
    nxMat3 expected;
  } cases[] = {
      {{0, 0, 0}, {0, 1, 0}, nxMat3()},
      {{0, 0, 1}, {0, -1, 0}, nxMat3()},
      {{0, 0, 5}, {0, 1, 0}, nxMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1)},
      // Forward along the given up: the fallback up (0, 0, -1) is used.
      {{0, 3, 0}, {0, 1, 0}, nxMat3(-1, 0, 0, 0, 0, 1, 0, 1, 0)},
  };
  for (const Case& c : cases) {
    nxCamera cam;
    cam.RotateThis(nxVec3(1, 1, 0), 0.3f);
    cam.LookAt(c.forward, c.up);
    ExpectNear(c.expected, cam.GetT2O());
    ExpectOrthonormal(cam);
  }
  nxCamera cam;
  cam.LookAt(nxVec3(1, 1, 1), nxVec3(0, -1, 0));
  ExpectNear(nxVec3(1, 1, 1) / sqrtf(3), cam.GetT2O().Col3());
  ExpectOrthonormal(cam);
}

TEST(Camera, MappingAndMoves) {
  nxCamera c;
  c.RotateThis(nxVec3(0, 1, 0), kHalfPi);
  c.SetOrigin(nxVec3(1, 2, 3));
  const nxVec3 p(4, 5, 6);
  ExpectNear(p, c.This2Other(c.Other2This(p)));
  ExpectNear(nxVec3(0, 0, 1), c.Other2This(nxVec3(2, 2, 3)));  // one step ahead
  c.MoveThisUnrestricted(nxVec3(0, 0, 2));
  ExpectNear(nxVec3(3, 2, 3), c.GetOrigin());
  c.MoveWorldUnrestricted(nxVec3(0, 1, 0));
  ExpectNear(nxVec3(3, 3, 3), c.GetOrigin());
  ExpectNear(nxVec3(1, 0, 0), c.This2OtherRelative(nxVec3(0, 0, 1)));
}

TEST(Camera, SnapOrientationSnapsTheViewDirection) {
  nxCamera c;
  c.RotateThis(nxVec3(0, 1, 0), 0.2f);
  c.SnapOrientation(0);
  EXPECT_NEAR(sinf(0.2f), c.GetT2O().m13, 1e-6);
  c.SnapOrientation(4);
  ExpectNear(nxVec3(0, 0, 1), c.GetT2O().Col3());
  ExpectOrthonormal(c);
}

TEST(Camera, FieldOfViewIsTheCameraWorlds) {
  // Two worlds side by side, none of them the world being shown: each camera reads and changes
  // the field of view of its own world only.
  nxWorld near, far;
  near.options.SetFieldOfView(200);
  far.options.SetFieldOfView(600);
  nxCamera c, d;
  c.SetWorld(&near);
  d.SetWorld(&far);
  c.SetFOV(480);
  EXPECT_EQ(480, c.GetFOV());
  EXPECT_EQ(480, near.options.FieldOfView);
  EXPECT_FLOAT_EQ(1.0f / 480, near.options.InvFieldOfView);
  EXPECT_EQ(600, d.GetFOV());
  c.SetFOV(0);  // refused: every projection would be infinite
  c.SetFOV(-3);
  EXPECT_EQ(480, c.GetFOV());

  // Without a world: the default options' value, and nothing to change.
  nxCamera lone;
  EXPECT_EQ(kDefaultEngineOptions.FieldOfView, lone.GetFOV());
  lone.SetFOV(300);
  EXPECT_EQ(kDefaultEngineOptions.FieldOfView, lone.GetFOV());
  float inv = -1;
  EXPECT_EQ(kOk, lone.GetCameraInterface()->GetInvFOV(&inv));
  EXPECT_EQ(kDefaultEngineOptions.InvFieldOfView, inv);

  void* out = nullptr;
  ASSERT_EQ(kOk, c.QueryInterface(IID_nxCameraInterface, &out));
  nxCameraInterface* const i = static_cast<nxCameraInterface*>(out);
  EXPECT_EQ(c.GetCameraInterface(), i);
  EXPECT_EQ(kOk, i->GetInvFOV(&inv));
  EXPECT_FLOAT_EQ(1.0f / 480, inv);
  EXPECT_EQ(kOk, d.GetCameraInterface()->GetInvFOV(&inv));
  EXPECT_FLOAT_EQ(1.0f / 600, inv);
  EXPECT_EQ(0u, i->Release());  // the query's reference
  EXPECT_EQ(-1, c.Release());
  EXPECT_EQ(0, c.AddRef());

  // A copy answers through its own interface.
  nxCamera copy(c);
  ASSERT_EQ(kOk, copy.QueryInterface(IID_nxCameraInterface, &out));
  EXPECT_EQ(copy.GetCameraInterface(), out);
  EXPECT_EQ(&near, copy.GetWorld());
  lone = d;
  EXPECT_EQ(&far, lone.GetWorld());
  EXPECT_EQ(kENointerface, c.QueryInterface(IID_nxDriver3D, &out));
}

// A box room from (-5, -3, 0) to (5, 3, 10) whose far wall (z = 10) is returned.
nxPolygon3D* MakeRoom(nxSector* s) {
  const nxVec3 lo(-5, -3, 0), hi(5, 3, 10);
  auto c = [&](int i) {
    return nxVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  };
  // Corner orders whose planes face into the room.
  const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  nxPolygon3D* far = nullptr;
  for (int f = 0; f < 6; f++) {
    nxPolygon3D* const p = s->NewPolygon(nullptr);
    for (int k = 3; k >= 0; k--) p->AddVertexVector(c(faces[f][k]));
    p->SetTextureSpace(nxMat3(), nxVec3());
    EXPECT_LT(p->GetPlane()->Classify(nxVec3(0, 0, 5)), 0) << f;
    if (f == 5) far = p;
  }
  return far;
}

TEST(Camera, MovesFollowTheSector) {
  nxWorld world;
  nxSector* const room = world.NewSector();
  nxPolygon3D* const far = MakeRoom(room);

  nxCamera c;
  c.SetOrigin(nxVec3(0, 0, 5));
  c.MoveWorld(nxVec3(0, 0, 1));  // no sector: plain addition
  ExpectNear(nxVec3(0, 0, 6), c.GetOrigin());
  EXPECT_EQ(nullptr, c.HitBeam(nxVec3(0, 0, 20)));

  c.SetSector(room);
  c.MoveThis(nxVec3(0, 0, -1));
  ExpectNear(nxVec3(0, 0, 5), c.GetOrigin());
  EXPECT_EQ(far, c.HitBeam(nxVec3(0, 0, 20)));
  c.MoveWorld(nxVec3(-8, 0, 0));  // into the left wall: stops on it
  EXPECT_NEAR(-5, c.GetOrigin().x, 1e-4);
  EXPECT_EQ(room, c.GetSector());

  // The far wall becomes a mirror: passing it toggles the flag and reflects the position.
  nxPortal* const mirror = new nxPortal;
  mirror->SetSector(room);
  far->SetPortal(mirror);
  mirror->SetWarp(GetReflection(far->GetPlane()->WorldPlane()));
  c.SetOrigin(nxVec3(0, 0, 5));
  c.MoveWorld(nxVec3(0, 0, 7));
  EXPECT_TRUE(c.IsMirrored());
  EXPECT_EQ(room, c.GetSector());
  EXPECT_NEAR(8, c.GetOrigin().z, 1e-4);
  // Seen through the mirror, the camera's axes are reflected: still orthonormal, but turned
  // inside out.
  ExpectNear(c.GetT2O().GetTranspose(), c.GetO2T());
  EXPECT_NEAR(-1, c.GetT2O().Determinant(), 1e-5);
}

TEST(RenderView, StartsFromTheCamera) {
  nxCamera c;
  c.SetOrigin(nxVec3(1, 2, 3));
  c.SetMirrored(true);
  nxRenderView view(c);
  ExpectNear(nxVec3(1, 2, 3), view.GetOrigin());
  EXPECT_TRUE(view.IsMirrored());
  EXPECT_FALSE(view.IsClipPlaneUsed());
  EXPECT_EQ(-1.0f, view.GetClipPlane().d);
  EXPECT_EQ(nullptr, view.GetFirstFog());
  EXPECT_EQ(nullptr, view.GetCallback());
  void* out = nullptr;
  ASSERT_EQ(kOk, view.QueryInterface(IID_nxCameraInterface, &out));
  EXPECT_EQ(view.GetCameraInterface(), out);
}

}  // namespace
