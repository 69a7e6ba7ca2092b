// The box faces of sprites: classification and splitting for the BSP tree, the facing test and
// clip, projection, and the faces a sprite makes of its box.
#include "engine/boxpoly.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera.h"
#include "engine/globals.h"
#include "engine/sprite.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "geom/polygon2d.h"

namespace {

// A face of the list with the given world corners and plane.
nxObjectBoxPolygon* Face(nxObjectBoxPolygonList& list, std::initializer_list<nxVec3> corners,
                         const nxPlane3& plane) {
  nxObjectBoxPolygon* const face = new nxObjectBoxPolygon;
  for (const nxVec3& c : corners) face->GetIndices().AddIndex(list.GetVertices().AddVertexSmart(c));
  face->SetPlane(plane);
  list.Add(face);
  return face;
}

// The unit square in z = 0, seen from -z (its plane's positive side).
nxObjectBoxPolygon* Square(nxObjectBoxPolygonList& list) {
  return Face(list, {nxVec3(0, 0, 0), nxVec3(0, 1, 0), nxVec3(1, 1, 0), nxVec3(1, 0, 0)},
              nxPlane3(0, 0, -1, 0));
}

}  // namespace

TEST(BoxPolygonTest, ClassifyAgainstSplitters) {
  nxObjectBoxPolygonList list;
  nxObjectBoxPolygon* const square = Square(list);
  nxObjectBoxPolygon* const other = Square(list);
  const struct {
    const char* what;
    nxPlane3 plane;
    int want;
  } rows[] = {
      {"its own plane", nxPlane3(0, 0, -1, 0), kPolySamePlane},
      {"within 1e-6 of a plane that is not the same", nxPlane3(0, 0, 1, 5e-7f), kPolyFront},
      {"on the negative side", nxPlane3(1, 0, 0, -2), kPolyFront},
      {"on the positive side and in the plane", nxPlane3(1, 0, 0, 0), kPolyBack},
      {"across", nxPlane3(1, 0, 0, -0.5f), kPolySplit},
  };
  for (const auto& row : rows) {
    other->SetPlane(row.plane);
    EXPECT_EQ(row.want, square->Classify(other)) << row.what;
  }
}

TEST(BoxPolygonTest, SplitSharesTheCrossingCornersAndDropsSlivers) {
  nxObjectBoxPolygonList list;
  nxObjectBoxPolygon* const square = Square(list);
  nxSplittablePolygon *front = nullptr, *back = nullptr;
  square->SplitWithPlane(&front, &back, 1, 0, 0, -0.5f);
  ASSERT_NE(nullptr, front);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(4, static_cast<nxObjectBoxPolygon*>(front)->GetIndices().GetNumIndices());
  EXPECT_EQ(4, static_cast<nxObjectBoxPolygon*>(back)->GetIndices().GetNumIndices());
  EXPECT_EQ(6, list.GetVertices().GetNumVertices());  // two crossings, stored once
  EXPECT_EQ(3, list.GetCount());
  EXPECT_EQ(square->GetPlane()->c, front->GetPlane()->c);

  // A plane that only touches a corner leaves a one-corner part: dropped.
  square->SplitWithPlane(&front, &back, 1, 1, 0, 0);
  EXPECT_EQ(nullptr, front);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(4, static_cast<nxObjectBoxPolygon*>(back)->GetIndices().GetNumIndices());
  // The list deletes every face, split parts too (the leak check sees it).
}

TEST(BoxPolygonTest, FacingClipAndProjection) {
  nxWorld world;
  world.Bind(nullptr);
  world.options.FieldOfView = 100;
  world.options.FrameShiftX = 160;
  world.options.FrameShiftY = 100;
  nxObjectBoxPolygonList list;
  nxObjectBoxPolygon* const square = Square(list);
  nxCamera camera;
  nxVec3 out[kDrawMaxVertices];
  int count;

  // Behind the viewer: not seen.
  camera.SetOrigin(nxVec3(0, 0, 1));
  list.TransformToCamera(camera);
  EXPECT_FALSE(square->ClipPolyPlane(nullptr, camera.GetOrigin(), out, count, false));

  // In front, the viewer on the positive side: projected corner by corner.
  camera.SetOrigin(nxVec3(0, 0, -2));
  list.TransformToCamera(camera);
  ASSERT_TRUE(square->ClipPolyPlane(nullptr, camera.GetOrigin(), out, count, false));
  ASSERT_EQ(4, count);
  nxPolygon2D screen;
  ASSERT_TRUE(square->DoPerspective(camera, out, count, screen, false, world.options));
  ASSERT_EQ(4, screen.GetNumVertices());
  EXPECT_FLOAT_EQ(160 + 100 * 1 / 2.0f, screen.GetVertex(2).x);
  EXPECT_FLOAT_EQ(100 + 100 * 1 / 2.0f, screen.GetVertex(2).y);
  // A mirrored view turns the facing test round.
  EXPECT_FALSE(square->ClipPolyPlane(nullptr, camera.GetOrigin(), out, count, true));

  // A clip plane x <= 0.5 keeps half.
  const nxPlane3 clip(1, 0, 0, -0.5f);
  ASSERT_TRUE(square->ClipPolyPlane(&clip, camera.GetOrigin(), out, count, false));
  EXPECT_EQ(4, count);
  for (int i = 0; i < count; i++) EXPECT_LE(out[i].x, 0.5f + 1e-6f);

  // A face around the viewer's axis with every corner behind the near limit: the whole square.
  nxObjectBoxPolygonList around;
  nxObjectBoxPolygon* const wide =
      Face(around, {nxVec3(-1, -1, 0), nxVec3(-1, 1, 0), nxVec3(1, 1, 0), nxVec3(1, -1, 0)},
           nxPlane3(0, 0, -1, 0));
  camera.SetOrigin(nxVec3(0, 0, -0.001f));
  around.TransformToCamera(camera);
  ASSERT_TRUE(wide->ClipPolyPlane(nullptr, camera.GetOrigin(), out, count, false));
  ASSERT_TRUE(wide->DoPerspective(camera, out, count, screen, false, world.options));
  ASSERT_EQ(4, screen.GetNumVertices());
  EXPECT_EQ(-1e6f, screen.GetVertex(0).x);
  EXPECT_EQ(1e6f, screen.GetVertex(2).y);
}

TEST(BoxPolygonTest, ASpriteMakesSixFacesOrTwoWhenFlat) {
  // No world is current, so no clock: the sprite starts at time 0.
  nxSpriteTemplate t;
  t.SetVertexCount(2);
  nxSpriteFrame* const frame = t.AddFrame();
  frame->SetVertex(0, -1, -2, -3);
  frame->SetVertex(1, 1, 2, 3);
  t.AddAction()->AddFrame(frame, 100);
  t.ComputeBoundingBox();
  nxSprite3D sprite;
  sprite.SetTemplate(&t);
  sprite.InitSprite(0);
  sprite.SetMove(10, 0, 0);
  // A quarter turn about y: object x becomes world -z.
  sprite.SetTransform(nxMat3(0, 0, 1, 0, 1, 0, -1, 0, 0));

  nxObjectBoxPolygonList list;
  sprite.AddBoundingBoxPolygons(&list);
  ASSERT_EQ(6, list.GetCount());
  EXPECT_EQ(8, list.GetVertices().GetNumVertices());
  const nxVec3 centre(10, 0, 0);
  for (int i = 0; i < 6; i++) {
    nxObjectBoxPolygon* const face = list.Get(i);
    EXPECT_EQ(&sprite, face->GetObject());
    const nxPlane3& plane = *face->GetPlane();
    EXPECT_NEAR(1.0f, plane.Normal().Norm(), 1e-6f);
    EXPECT_LT(plane.Classify(centre), 0) << i;  // the outside is the positive side
    for (int k = 0; k < 4; k++)
      EXPECT_NEAR(0, plane.Classify(list.GetVertices().GetVertex(face->GetIndices().GetIndex(k))),
                  1e-5f);
  }
  // The first face is z = minimum in object space: x = 10 - 3 after the turn, facing -x.
  EXPECT_NEAR(-1, list.Get(0)->GetPlane()->a, 1e-6f);
  EXPECT_NEAR(7, -list.Get(0)->GetPlane()->d / list.Get(0)->GetPlane()->a, 1e-5f);

  // Flat in z: the four side faces have no area and are left out.
  frame->SetVertex(0, -1, -2, 0);
  frame->SetVertex(1, 1, 2, 0);
  t.ComputeBoundingBox();
  sprite.SetTransform(nxMat3());
  nxObjectBoxPolygonList flat;
  sprite.AddBoundingBoxPolygons(&flat);
  ASSERT_EQ(2, flat.GetCount());
  for (int i = 0; i < 2; i++) EXPECT_FALSE(std::isnan(flat.Get(i)->GetPlane()->d));
}
