// Every writer's file read back by the converter's own reader: the same triangles, area and box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "meshconv/meshconv_helpers.h"
#include "meshconv/triangulate.h"

namespace {

using namespace nxmeshtest;

// Faces of every kind a writer of triangles has to cut, and a line item from one corner of the
// box to the other: two dents, one between corners given twice; a dart (a quadrilateral with a
// dent), a square, a triangle and a pentagon with a straight corner, on planes of their own.
std::string ShapesObj(double scale) {
  const double points[][3] = {
      {0, 0, 0},       {4, 0, 0},     {4, 4, 0},    {2, 1, 0},        {0, 4, 0},      // 1-5
      {5, 0, 1},       {9, 2, 1},     {5, 4, 1},    {6, 2, 1},                        // 6-9 dart
      {0, 5, 2},       {2, 5, 2.5},   {2, 7, 2.5},  {0, 7, 2},                        // 10-13
      {3, 5, -1},      {5, 5, -1},    {3, 7, -0.5},                                   // 14-16
      {6, 5, 0.5},     {7, 5, 0.5},   {8, 5, 0.5},  {8, 7, 0.5},      {6, 7, 0.5},    // 17-21
      {10, 0, 0},      {13, 0, 0.75}, {13, 3, 1.5}, {11.5, 1, 0.625}, {10, 3, 0.75},  // 22-26
      {11, 1.5, 0.625}};
  std::string text;
  char line[128];
  for (const auto& p : points) {
    snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p[0] * scale, p[1] * scale, p[2] * scale);
    text += line;
  }
  return text +
         "f 1 2 2 3 4 4 5\n"   // the dent between repeated corners
         "f 6 7 8 9\n"         // the dart
         "f 10 11 12 13\n"     // a square, tilted
         "f 14 15 16\n"        // a triangle
         "f 17 18 19 20 21\n"  // a pentagon going straight on at 18
         "f 22 23 24 25 26 27\n"
         "l 14 24\n";
}

// The area of a triangle given by its corners.
double Area(const Polygon& triangle) { return Length(AreaVector(triangle)) / 2; }

std::string Place(const Vector& p) {
  char text[96];
  snprintf(text, sizeof text, "%.9g %.9g %.9g", p[0], p[1], p[2]);
  return text;
}

// A model's triangles as the writers of triangles cut its faces, each as its corners in their
// order round it (started at the least); those without area are left out, as a reader may drop
// them. Also their area in all.
struct Cut {
  std::set<std::vector<std::string>> triangles;
  double area = 0;
};

Cut CutOf(const std::vector<Polygon>& triangles) {
  Cut cut;
  for (const Polygon& t : triangles) {
    const double area = Area(t);
    cut.area += area;
    if (!(area > 0)) continue;
    std::vector<std::string> corners = {Place(t[0]), Place(t[1]), Place(t[2])};
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    cut.triangles.insert(corners);
  }
  return cut;
}

std::vector<Polygon> CutTriangles(const nxModel& model) {
  std::vector<Polygon> triangles;
  for (int f = 0; f < model.numFaces; f++) {
    std::vector<int> slots;
    nxTriangulateFace(model, f, &slots);
    for (size_t t = 0; t < slots.size(); t += 3) {
      Polygon triangle;
      for (size_t k = t; k < t + 3; k++) {
        const int p = model.faceVertex[slots[k]][f];
        triangle.push_back({model.pointXYZ[0][p], model.pointXYZ[1][p], model.pointXYZ[2][p]});
      }
      triangles.push_back(triangle);
    }
  }
  return triangles;
}

// The triangles of a POV scene ("<x, y, z>, <normal>" lines, three to a smooth triangle).
std::vector<Polygon> PovTriangles(const std::string& text) {
  std::vector<Polygon> triangles;
  size_t at = 0;
  while ((at = text.find("smooth_triangle {\n", at)) != std::string::npos) {
    at += 18;
    Polygon triangle;
    for (int k = 0; k < 3; k++) {
      const char* p = text.c_str() + at + 1;  // behind the '<'
      Vector v;
      for (double& c : v) {
        char* end;
        c = std::strtof(p, &end);
        p = end + 1;  // the comma or the '>'
      }
      triangle.push_back(v);
      at = text.find('\n', at) + 1;
    }
    triangles.push_back(triangle);
  }
  return triangles;
}

// The box of the corners of the triangles.
std::array<float, 6> BoxOf(const std::vector<Polygon>& triangles) {
  std::array<float, 6> box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (const Polygon& t : triangles)
    for (const Vector& p : t)
      for (size_t k = 0; k < 3; k++) {
        box[k] = std::min(box[k], float(p[k]));
        box[k + 3] = std::max(box[k + 3], float(p[k]));
      }
  return box;
}

class RoundTripTest : public nxtest::ScratchTest {
 protected:
  // Writes the model to name with its log open; the log's text.
  std::string Write(nxModelConverter* conv, const std::string& name) {
    conv->outputName = name;
    conv->logFile = fopen("write.log", "w");
    const int written = conv->DATA_WRITE();
    fclose(conv->logFile);
    conv->logFile = nullptr;
    EXPECT_EQ(written, 1) << name << "\n" << conv->errors;
    return scratch.Read("write.log");
  }
};

TEST_F(RoundTripTest, EveryWriterGivesBackTheTrianglesAreaAndBox) {
  for (const double scale : {1.0, 1e-7 / 13}) {
    SCOPED_TRACE(scale == 1 ? "model 13 across" : "model 1e-7 across");
    Loaded source = Load(scratch, "shapes.obj", ShapesObj(scale));
    ASSERT_EQ(source.result, 1) << ReadLog(scratch);
    const Cut expected = CutOf(CutTriangles(*source.conv));
    // The faces' own area: the triangles cover them exactly, none over another.
    double area = 0;
    for (const Polygon& face : Polygons(*source.conv)) area += Length(AreaVector(face)) / 2;
    EXPECT_NEAR(expected.area, area, 1e-9 * area);
    const std::array<float, 6> box = Bounds(*source.conv);

    for (const char* type : {"3ds", "ase", "dxf", "hrc", "iv", "obj", "pov", "smf", "stl", "vla"}) {
      SCOPED_TRACE(type);
      const std::string name = std::string("out.") + type;
      const std::string log = Write(source.conv.get(), name);
      if (std::string(type) == "pov") {
        const std::vector<Polygon> triangles = PovTriangles(scratch.Read(name));
        const Cut back = CutOf(triangles);
        EXPECT_EQ(back.triangles, expected.triangles);
        EXPECT_NEAR(back.area, area, 1e-6 * area);
        EXPECT_EQ(BoxOf(triangles), box);
        continue;
      }
      std::unique_ptr<nxModelConverter> back(new nxModelConverter);
      if (!back->LoadModel(name.c_str()).ok) {
        ADD_FAILURE() << "not read back\n" << ReadLog(scratch);
        continue;
      }
      if (std::string(type) == "vla") {
        // Polylines only: the faces are left out, and the log says so.
        EXPECT_EQ(back->numFaces, 0);
        ASSERT_EQ(back->numPoints, 2);
        for (int i = 0; i < 2; i++)
          for (int c = 0; c < 3; c++)
            EXPECT_EQ(back->pointXYZ[c][i], source.conv->pointXYZ[c][i == 0 ? 13 : 23]);
        EXPECT_NE(log.find("VLA_WRITE - Warning!\n  Left out 6 faces: a VLA file holds "
                           "polylines only.\n"),
                  std::string::npos)
            << log;
        continue;
      }
      EXPECT_EQ(Bounds(*back), box);
      const Cut cut = CutOf(CutTriangles(*back));
      EXPECT_EQ(cut.triangles, expected.triangles);
      EXPECT_NEAR(cut.area, area, 1e-6 * area);
    }
  }
}

TEST_F(RoundTripTest, CoordinatesThatPrintAsTheyAreKeepTheirForm) {
  // Six places are enough for these: the files read as they always have.
  Loaded source = Load(scratch, "shapes.obj", ShapesObj(1));
  ASSERT_EQ(source.result, 1);
  Write(source.conv.get(), "out.obj");
  const std::string obj = scratch.Read("out.obj");
  EXPECT_NE(obj.find("\nv 11.500000 1.000000 0.625000 1.000000\n"), std::string::npos) << obj;
  Write(source.conv.get(), "out.stl");
  EXPECT_NE(scratch.Read("out.stl").find("      vertex 0.000000 0.000000 0.000000\n"),
            std::string::npos);
  // The smallest take the digits they need, and no more.
  Loaded tiny =
      Load(scratch, "tiny.obj", "v 1e-7 0.1 -2.5e-8\nv 0.012345679 1 0\nv 0 0 1\nf 1 2 3\n");
  ASSERT_EQ(tiny.result, 1);
  Write(tiny.conv.get(), "tiny-out.obj");
  const std::string small = scratch.Read("tiny-out.obj");
  EXPECT_NE(small.find("\nv 1e-07 0.100000 -2.5e-08 1.000000\n"), std::string::npos) << small;
  EXPECT_NE(small.find("\nv 0.012345679 1.000000 0.000000 1.000000\n"), std::string::npos) << small;
}

}  // namespace
