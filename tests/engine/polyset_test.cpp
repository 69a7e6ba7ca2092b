// Polygon sets: vertices, polygons by name, camera-space vertices per camera stamp and the
// bounding box.
#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <vector>

#include "engine/camera.h"
#include "engine/curve.h"
#include "engine/framestamp.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/thing.h"
#include "geom/polygon2d.h"
#include "util/nameobject.h"

namespace {

TEST(PolygonSet, VerticesAndNamedPolygons) {
  nxPolygonSet set;
  EXPECT_EQ(0, set.AddVertexSmart(1, 2, 3));
  EXPECT_EQ(0, set.AddVertexSmart(1 + 1e-7f, 2, 3));
  EXPECT_EQ(1, set.AddVertexSmart(1 + 1e-5f, 2, 3));
  EXPECT_EQ(2, set.AddVertex(1, 2, 3));  // the plain add never merges
  EXPECT_EQ(set.Vobj(2), set.Vwor(2));

  nxPolygon3D* const a = set.NewPolygon(nullptr);
  nxPolygon3D* const b = set.NewPolygon(nullptr);
  nxNameObject::AddName(a, "north");
  nxNameObject::AddName(b, "north");
  EXPECT_EQ(a, set.GetPolygon("north"));
  EXPECT_EQ(nullptr, set.GetPolygon("south"));
  EXPECT_EQ(2, set.GetContainer()->GetCount());
  EXPECT_EQ(b->GetSplittable(), set.GetContainer()->GetPolygon(1));
}

TEST(PolygonSet, CurvesByName) {
  nxThing thing;
  nxPolygonSet set;
  for (nxPolygonSet* owner : {static_cast<nxPolygonSet*>(&thing), &set}) {
    const char* const names[] = {"arch", "dome", "arch"};
    nxCurve* added[3];
    for (int i = 0; i < 3; i++) {
      added[i] = new nxBezier();
      nxNameObject::AddName(added[i], names[i]);
      owner->AddCurve(added[i]);
    }
    owner->AddCurve(nullptr);
    ASSERT_EQ(3, owner->GetNumCurves());
    EXPECT_EQ(added[1], owner->GetCurve(1));
    EXPECT_EQ(added[0], owner->GetCurve("arch")) << "the first of that name";
    EXPECT_EQ(added[1], owner->GetCurve("dome"));
    EXPECT_EQ(nullptr, owner->GetCurve("vault"));
    EXPECT_EQ(nullptr, owner->GetCurve(static_cast<const char*>(nullptr)));
  }
  // A thing's curves take their control points from it; a plain set has no thing to give.
  EXPECT_EQ(&thing, thing.GetCurve(0)->GetParentThing());
  EXPECT_EQ(nullptr, set.GetCurve(0)->GetParentThing());
}

TEST(PolygonSet, CameraVerticesOncePerStamp) {
  nxFrameStamp stamp;
  stamp.NewFrame();
  nxPolygonSet set;
  set.AddVertex(0, 0, 5);
  set.AddVertex(1, 0, 5);
  nxCamera camera;
  camera.SetOrigin(nxVec3(0, 0, 1));
  set.RefreshCamera(camera, &stamp);
  EXPECT_EQ(nxVec3(1, 0, 4), set.Vcam(1));
  nxVec3* const first = set.GetCameraVertices();

  // Same stamp: kept, even for another transform.
  camera.SetOrigin(nxVec3(0, 0, 2));
  set.RefreshCamera(camera, &stamp);
  EXPECT_EQ(first, set.GetCameraVertices());
  EXPECT_EQ(nxVec3(1, 0, 4), set.Vcam(1));

  // A new camera space inside the frame gets its own array; going back finds the old one.
  const uint32_t previous = stamp.NewStamp();
  set.RefreshCamera(camera, &stamp);
  EXPECT_NE(first, set.GetCameraVertices());
  EXPECT_EQ(nxVec3(1, 0, 3), set.Vcam(1));
  stamp.SetStamp(previous);
  set.TransformToCamera(camera, &stamp);
  EXPECT_EQ(first, set.GetCameraVertices());

  // The next frame recomputes.
  stamp.NewFrame();
  camera.SetOrigin(nxVec3(0, 0, 0));
  set.RefreshCamera(camera, &stamp);
  EXPECT_EQ(nxVec3(1, 0, 5), set.Vcam(1));
  float zmin, zmax;
  set.GetZRange(zmin, zmax);
  EXPECT_EQ(5.0f, zmin);
  EXPECT_EQ(5.0f, zmax);
}

// An array of an earlier frame went back to the pool: another set may have taken it and grown
// it, so a set that this frame did not transform has no camera vertices to show.
TEST(PolygonSet, CameraVerticesOfAnEarlierFrameAreGone) {
  nxFrameStamp stamp;
  stamp.NewFrame();
  nxPolygonSet drawn, other;
  drawn.AddVertex(0, 0, 5);
  for (int i = 0; i < 100; i++) other.AddVertex(float(i), 0, 5);
  nxCamera camera;
  drawn.RefreshCamera(camera, &stamp);
  ASSERT_NE(nullptr, drawn.GetCameraVertices());
  EXPECT_EQ(nullptr, other.GetCameraVertices()) << "never transformed";

  // The next frame draws only the other set, in the array the first one had.
  stamp.NewFrame();
  other.RefreshCamera(camera, &stamp);
  EXPECT_NE(nullptr, other.GetCameraVertices());
  EXPECT_EQ(nullptr, drawn.GetCameraVertices());
  nxPolygon3D* const polygon = drawn.NewPolygon(nullptr);
  polygon->AddVertex(0);
  nxVec3 vertex(7, 7, 7);
  polygon->GetInterface()->GetCameraVertex(0, &vertex);
  EXPECT_EQ(nxVec3(7, 7, 7), vertex) << "nothing read from the array the set gave back";

  // Transformed again, it has them for this frame.
  drawn.RefreshCamera(camera, &stamp);
  ASSERT_NE(nullptr, drawn.GetCameraVertices());
  EXPECT_EQ(nxVec3(0, 0, 5), drawn.Vcam(0));

  // A vertex added since the transform has no camera-space place yet.
  drawn.AddVertex(1, 1, 1);
  EXPECT_EQ(nullptr, drawn.GetCameraVertices());
  nxPolygonSet own;
  own.AddVertex(0, 0, 1);
  own.TransformToCamera(camera, nullptr);
  EXPECT_NE(nullptr, own.GetCameraVertices());
  own.AddVertex(0, 0, 2);
  EXPECT_EQ(nullptr, own.GetCameraVertices());
}

TEST(PolygonSet, BoundingBoxCornersAreVertices) {
  nxPolygonSet set;
  set.AddVertex(0, 0, 0);
  set.AddVertex(2, 1, 3);
  set.CreateBoundingBox();
  const int* const box = set.GetBoundingBox();
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(8, set.GetNumVertices());  // two corners were there already
  EXPECT_EQ(0, box[0]);
  EXPECT_EQ(1, box[7]);
  EXPECT_EQ(nxVec3(2, 0, 0), set.Vobj(box[1]));
  EXPECT_EQ(nxVec3(0, 1, 3), set.Vobj(box[6]));
}

TEST(PolygonSet, InterfaceGivesTheName) {
  nxPolygonSet set;
  nxNameObject::AddName(&set, "vault");
  void* out = nullptr;
  ASSERT_EQ(kOk, set.QueryInterface(IID_nxPolygonSetInterface, &out));
  const char* name = nullptr;
  static_cast<nxPolygonSetInterface*>(out)->GetName(&name);
  EXPECT_STREQ("vault", name);
}

}  // namespace

namespace {

TEST(ConvexHull, Table) {
  struct Case {
    const char* what;
    std::vector<nxVec2> points;
    std::vector<int> hull;  // counter-clockwise from the leftmost (then topmost) point
  } cases[] = {
      {"empty", {}, {}},
      {"one point", {{3, 4}}, {0}},
      {"triangle", {{0, 0}, {1, 1}, {2, 0}}, {0, 2, 1}},
      {"inner point", {{0, 0}, {4, 0}, {4, 4}, {1, 1}, {0, 4}}, {4, 0, 1, 2}},
      // The point just inside the edge from the rightmost point must not be kept.
      {"near the right end", {{0, 0}, {10, 0}, {9, 0.5f}, {5, 5}}, {0, 1, 3}},
      {"collinear points dropped", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, {0, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int> hull(c.points.size() + 1);
    const int n = ConvexHull2D(c.points.data(), static_cast<int>(c.points.size()), hull.data());
    hull.resize(n);
    EXPECT_EQ(c.hull, hull) << c.what;
  }
}

TEST(PolygonSet, CrossSectionOfABox) {
  nxPolygonSet set;
  // Two walls of a box, from depth 1 to 3, seen by a camera at the origin.
  for (const float x : {-1.0f, 1.0f}) {
    nxPolygon3D* const wall = set.NewPolygon(nullptr);
    for (const nxVec3& v : {nxVec3(x, -1, 1), nxVec3(x, 1, 1), nxVec3(x, 1, 3), nxVec3(x, -1, 3)})
      wall->AddVertexVector(v);
  }
  nxCamera camera;
  set.TransformToCamera(camera, nullptr);
  nxPolygon2D section;
  set.CrossSection(2, section);
  ASSERT_EQ(4, section.GetNumVertices());
  EXPECT_EQ(-1.0f, section.GetBoundingBox().minx);
  EXPECT_EQ(1.0f, section.GetBoundingBox().maxy);
  set.CrossSection(5, section);
  EXPECT_EQ(0, section.GetNumVertices());
}

}  // namespace

namespace {

// Two walls across a corridor along z, listed far one first.
void MakeCorridor(nxPolygonSet& set) {
  for (const float z : {10.0f, 5.0f}) {
    nxPolygon3D* const wall = set.NewPolygon(nullptr);
    for (const nxVec3& v : {nxVec3(-1, -1, z), nxVec3(-1, 1, z), nxVec3(1, 1, z), nxVec3(1, -1, z)})
      wall->AddVertexVector(v);
    wall->SetTextureSpace(nxMat3(), nxVec3());
  }
}

TEST(PolygonSet, SegmentHitsFirstInArrayOrderWithoutTreeNearestWithIt) {
  nxPolygonSet set;
  MakeCorridor(set);
  nxVec3 point;
  float r;
  EXPECT_EQ(set.GetPolygon(0), set.IntersectSegment(nxVec3(0, 0, 0), nxVec3(0, 0, 20), point, &r));
  set.UseBsp();
  ASSERT_TRUE(set.HasBsp());
  EXPECT_EQ(set.GetPolygon(1), set.IntersectSegment(nxVec3(0, 0, 0), nxVec3(0, 0, 20), point, &r));
  EXPECT_FLOAT_EQ(5, point.z);
  EXPECT_EQ(nullptr, set.IntersectSegment(nxVec3(3, 0, 0), nxVec3(3, 0, 20), point, &r));
  set.UseBsp();  // a second tree replaces the first (ASan checks)
}

TEST(PolygonSet, TreeSplitsPolygonsIntoTheSet) {
  nxPolygonSet set;
  MakeCorridor(set);
  // A floor along the corridor crosses the planes of both walls.
  nxPolygon3D* const beam = set.NewPolygon(nullptr);
  for (const nxVec3& v : {nxVec3(-1, 0, 0), nxVec3(1, 0, 0), nxVec3(1, 0, 20), nxVec3(-1, 0, 20)})
    beam->AddVertexVector(v);
  beam->SetTextureSpace(nxMat3(), nxVec3());
  const int before = set.GetNumVertices();
  set.UseBsp();
  // The points splitting adds are shared: none of them repeats a vertex the set already has.
  for (int j = before; j < set.GetNumVertices(); j++)
    for (int i = 0; i < j; i++) {
      const nxVec3 d = set.Vobj(j) - set.Vobj(i);
      EXPECT_FALSE(std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f)
          << i << " and " << j;
    }
  EXPECT_GT(set.GetNumVertices(), before);
  int split = 0;
  for (int i = 0; i < set.GetNumPolygons(); i++) split += set.GetPolygon(i)->IsSplit();
  EXPECT_GE(split, 1);
  EXPECT_GT(set.GetNumPolygons(), 3);
  // The parts follow the three polygons in the set, each with the set as parent and a split
  // polygon of it as base.
  for (int i = 3; i < set.GetNumPolygons(); i++) {
    const nxPolygon3D* const part = set.GetPolygon(i);
    EXPECT_EQ(&set, part->GetParent()) << i;
    ASSERT_NE(nullptr, part->GetBasePolygon()) << i;
    EXPECT_TRUE(part->GetBasePolygon()->IsSplit()) << i;
    EXPECT_EQ(&set, part->GetBasePolygon()->GetParent()) << i;
  }
}

}  // namespace
