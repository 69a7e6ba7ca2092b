#include "meshconv/triangulate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;

typedef std::vector<std::array<double, 2>> Outline;

// A star of 64 corners, every other one pulled in: 32 corners turn the wrong way. With repeat,
// every third corner is there twice.
Outline Star(int corners = 64, bool repeat = false) {
  Outline star;
  for (int k = 0; k < corners; k++) {
    const double radius = k % 2 ? 0.4 : 1.0, angle = 2 * M_PI * k / corners;
    star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    if (repeat && k % 3 == 0) star.push_back(star.back());
  }
  return star;
}

// A comb of 500 teeth: a long row of corners turning right, many in each cell of a grid.
Outline Comb(int teeth = 500) {
  Outline comb = {{0, 0}, {2.0 * teeth, 0}};
  for (int k = teeth - 1; k >= 0; k--) {
    comb.push_back({2.0 * k + 2, 30});
    comb.push_back({2.0 * k + 1, 30});
    comb.push_back({2.0 * k + 1, 1});
    comb.push_back({2.0 * k, 1});
  }
  return comb;
}

Outline Moved(Outline outline, double by) {
  for (auto& p : outline) p = {p[0] + by, p[1] - by};
  return outline;
}

struct Case {
  const char* name;
  Outline outline;
  bool convex;  // expected as a fan round corner 0
  bool simple;  // the outline does not cross itself
};

const std::vector<Case> kCases = {
    {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, true},
    {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true, true},
    {"pentagon with a straight corner", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true, true},
    {"square with a corner twice", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}, true, true},
    {"dart, the dent last", {{0, 0}, {4, 2}, {0, 4}, {1, 2}}, false, true},
    {"dart, the dent first", {{1, 2}, {0, 0}, {4, 2}, {0, 4}}, false, true},
    {"dart, the dent second", {{0, 4}, {1, 2}, {0, 0}, {4, 2}}, false, true},
    {"comb, its first corner in a notch",
     {{1, 1}, {1, 3}, {0, 3}, {0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}},
     false,
     true},
    {"L", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, false, true},
    {"star of 64 corners", Star(), false, true},
    {"star of 64 corners far from the origin", Moved(Star(), 1e5), false, true},
    {"comb of 500 teeth", Comb(), false, true},
    {"comb of 2000 teeth", Comb(2000), false, true},
    {"star of 2000 corners, some twice", Star(2000, true), false, true},
    // A dent between two corners each given twice: straight on at each, seen corner by corner.
    {"dent between repeated corners",
     {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {2, 1}, {2, 1}, {0, 4}},
     false,
     true},
    {"dent behind a repeated first corner",
     {{2, 1}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {2, 1}},
     false,
     true},
    {"two squares touching at a corner",
     {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}},
     false,
     true},
    {"a spike back along an edge", {{0, 0}, {3, 0}, {1, 0}, {1, 2}}, false, false},
    {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false, false},
    {"all on one line", {{0, 0}, {1, 0}, {3, 0}, {2, 0}}, true, false},
};

// The outline laid on a tilted plane, turned either way.
Polygon InSpace(const Outline& outline, bool reversed) {
  Polygon polygon;
  for (const auto& p : outline) polygon.push_back({5 + p[0], -2 + p[1], 1 + p[0] - 2 * p[1]});
  if (reversed) std::reverse(polygon.begin(), polygon.end());
  return polygon;
}

TEST(TriangulateTest, TrianglesCoverThePolygonExactly) {
  for (const Case& c : kCases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      const Polygon polygon = InSpace(c.outline, reversed);
      const int n = int(polygon.size());
      std::vector<int> triangles = {7};  // what was there is kept
      nxTriangulatePolygon(polygon, &triangles);
      ASSERT_EQ(triangles.size(), size_t(1 + 3 * (n - 2)));
      EXPECT_EQ(triangles[0], 7);
      triangles.erase(triangles.begin());
      std::vector<int> uses(size_t(n), 0);
      for (int index : triangles) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, n);
        uses[size_t(index)]++;
      }
      for (int k = 0; k < n; k++) EXPECT_GT(uses[size_t(k)], 0) << "corner " << k;
      if (c.convex && !reversed) {
        std::vector<int> fan;
        for (int k = 1; k + 1 < n; k++) fan.insert(fan.end(), {0, k, k + 1});
        EXPECT_EQ(triangles, fan);
      }
      if (!c.simple) continue;
      // Each triangle faces the polygon's way, and their areas add up to the polygon's: none
      // lies over another or outside.
      const Vector whole = AreaVector(polygon);
      const double area = Length(whole);
      double sum = 0;
      for (size_t t = 0; t < triangles.size(); t += 3) {
        const Vector part =
            AreaVector({polygon[size_t(triangles[t])], polygon[size_t(triangles[t + 1])],
                        polygon[size_t(triangles[t + 2])]});
        EXPECT_GE(part[0] * whole[0] + part[1] * whole[1] + part[2] * whole[2],
                  -1e-12 * area * area)
            << "triangle " << t / 3;
        sum += Length(part);
      }
      EXPECT_NEAR(sum, area, 1e-9 * area);
    }
  }
}

TEST(TriangulateTest, FewerThanThreeCornersGiveNoTriangle) {
  for (size_t n : {0u, 1u, 2u}) {
    std::vector<int> triangles;
    nxTriangulatePolygon(Polygon(n, Vector{1, 2, 3}), &triangles);
    EXPECT_TRUE(triangles.empty()) << n;
  }
}

TEST(TriangulateTest, FaceOfTheModelIsCutByItsPoints) {
  // The L as a face whose corners are not the points in order; a corner outside the points
  // leaves the face a fan.
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  const Outline& l = kCases[8].outline;
  for (size_t i = 0; i < l.size(); i++) c->AddPoint(float(l[i][0]), float(l[i][1]), 0);
  const int order[6] = {0, 1, 2, 3, 4, 5};
  const int shuffled[6] = {3, 4, 5, 0, 1, 2};
  c->AddFace(order, 6);
  c->AddFace(shuffled, 6);
  const int outside[4] = {0, 1, 99, 2};
  c->AddFace(outside, 4);
  std::vector<int> byPoints, bySlots;
  nxTriangulatePolygon(InSpace(l, false), &byPoints);
  nxTriangulateFace(*c, 0, &bySlots);
  EXPECT_EQ(bySlots, byPoints);
  std::vector<int> second;
  nxTriangulateFace(*c, 1, &second);
  double sum = 0;
  for (size_t t = 0; t < second.size(); t += 3) {
    Polygon triangle;
    for (size_t k = t; k < t + 3; k++) {
      const int p = c->faceVertex[second[k]][1];
      triangle.push_back({c->pointXYZ[0][p], c->pointXYZ[1][p], c->pointXYZ[2][p]});
    }
    const Vector part = AreaVector(triangle);
    EXPECT_GE(part[2], 0) << t / 3;
    sum += Length(part);
  }
  EXPECT_NEAR(sum, 7.0, 1e-9);
  std::vector<int> fan;
  nxTriangulateFace(*c, 2, &fan);
  EXPECT_EQ(fan, (std::vector<int>{0, 1, 2, 0, 2, 3}));
}

}  // namespace
