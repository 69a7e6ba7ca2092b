#include "meshconv/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Every row a face or corner keeps, face after face.
struct FaceRows {
  std::vector<int> start, vertex, material, flags, object, smooth;
  std::vector<float> normal, vertexNormal, vertexRGB;
  bool operator==(const FaceRows& o) const {
    return start == o.start && vertex == o.vertex && material == o.material && flags == o.flags &&
           object == o.object && smooth == o.smooth && normal == o.normal &&
           vertexNormal == o.vertexNormal && vertexRGB == o.vertexRGB;
  }
};

FaceRows Rows(const nxModel& m) {
  FaceRows rows;
  for (int f = 0; f <= m.numFaces; f++) rows.start.push_back(m.faceStart[size_t(f)]);
  for (int f = 0; f < m.numFaces; f++) {
    rows.flags.push_back(m.faceFlags[size_t(f)]);
    rows.object.push_back(m.faceObject[size_t(f)]);
    rows.smooth.push_back(m.faceSmooth[size_t(f)]);
    for (int c = 0; c < 3; c++) rows.normal.push_back(m.faceNormal[c][size_t(f)]);
    for (int j = 0; j < m.faceOrder[f]; j++) {
      rows.vertex.push_back(m.faceVertex[j][f]);
      rows.material.push_back(m.faceVertexMaterial[j][f]);
      for (int c = 0; c < 3; c++) {
        rows.vertexNormal.push_back(m.vertexNormal[c][j][f]);
        rows.vertexRGB.push_back(m.vertexRGB[c][j][f]);
      }
    }
  }
  return rows;
}

// Faces added together hold what the same faces added one by one hold, behind faces already
// there whose rows have values of their own (made rows grow with the defaults, the others stay
// unmade).
TEST(ModelTest, FacesAddedTogetherAreFacesAddedOneByOne) {
  const int points[] = {0, 1, 2, 2, 1, 3, 3, 1, 0};
  for (const bool made : {false, true}) {
    nxModel one, all;
    for (nxModel* m : {&one, &all}) {
      for (int p = 0; p < 4; p++) m->AddPoint(float(p), float(p * p), 1);
      const int first[] = {0, 1, 2, 3};
      const int f = m->AddFace(first, 4);
      if (made) {
        m->faceFlags[size_t(f)] = 2;
        m->faceVertexMaterial[1][f] = 5;
        m->vertexRGB[0][2][f] = 0.5f;
        m->vertexNormal[2][0][f] = 1;
      }
    }
    for (int t = 0; t < 3; t++) one.AddFace(points + 3 * t, 3);
    all.AddFaces(points, 3, 3);
    all.AddFaces(points, 3, 0);
    EXPECT_EQ(all.numFaces, 4);
    EXPECT_TRUE(Rows(one) == Rows(all)) << (made ? "made rows" : "unmade rows");
    EXPECT_EQ(one.faceFlags.Made(), all.faceFlags.Made());
    EXPECT_EQ(one.vertexRGB[0].Made(), all.vertexRGB[0].Made());
  }
}

// A point is merged with the first earlier point of equal coordinates, as FIND_POINT finds it
// over the points there are: 0 equals -0, a NaN equals nothing, points added without merging may
// repeat others, the points may be cleared or cut short, and from 1000 points on every point
// is new.
TEST(ModelTest, MergedPointsAreTheFirstEqualOnes) {
  const float values[] = {0.0f, -0.0f, 1.0f, 2.5f, std::nanf(""), -1.0f};
  std::mt19937 random(61);
  auto pick = [&] { return values[random() % (sizeof values / sizeof values[0])]; };
  nxModel m;
  int merged = 0;
  for (int step = 0; step < 6000; step++) {
    const unsigned what = random() % 100;
    if (what == 0) {
      m.ClearModel();
    } else if (what == 1) {
      m.SetPointCount(m.numPoints / 2);
    } else if (what < 6) {
      m.AddPoint(pick(), pick(), pick());
    } else if (what < 10) {
      // Distinct points, to pass 1000 now and then.
      for (int i = 0; i < 50; i++) m.AddPoint(float(step), float(i), 7);
    } else {
      const float xyz[3] = {pick(), pick(), pick()};
      const int count = m.numPoints;
      const int first = count < 1000 ? nxModel::FIND_POINT(m.pointXYZ, 3, count, xyz) : -1;
      bool duplicate = true;
      const int index = m.FindOrAddPoint(xyz, &duplicate);
      ASSERT_EQ(index, first >= 0 ? first : count) << "step " << step;
      ASSERT_EQ(duplicate, first >= 0) << "step " << step;
      ASSERT_EQ(m.numPoints, first >= 0 ? count : count + 1);
      merged += duplicate;
    }
  }
  EXPECT_GT(merged, 1000);
}

}  // namespace
