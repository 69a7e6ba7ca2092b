#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <thread>

#include "meshconv/meshconv_helpers.h"
#include "meshconv/modelformat.h"

namespace {

using namespace nxmeshtest;
using LoadModelTest = nxtest::ScratchTest;

const char kTriangleObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// An OBJ text of n points on the x axis and no faces.
std::string PointsObj(int n) {
  std::string text;
  for (int i = 0; i < n; i++) text += "v " + std::to_string(i) + " 0 0\n";
  return text;
}

// The names in the scratch directory (to see that no temporary is left behind).
std::vector<std::string> Names(const nxtest::ScratchDir& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.Path().c_str());
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LoadModelTest, ExtensionChoosesTheReaderWhateverItsCase) {
  for (const char* name : {"model.obj", "MODEL.OBJ", "model.oBj"}) {
    Loaded l = Load(scratch, name, kTriangleObj);
    EXPECT_EQ(l.result, 1) << name;
    EXPECT_EQ(l.conv->numFaces, 1) << name;
  }
}

TEST_F(LoadModelTest, UnreadableNamesFailWithTheirLogLines) {
  struct Case {
    const char* name;
    bool create;
    const char* line;
  } cases[] = {
      {"model", true, "  Could not determine the type of 'model'.\n"},
      {"model.xyz", true, "  Unacceptable input file type.\n"},
      {"dir.d/model", true, "  Unacceptable input file type.\n"},
      {"missing.obj", false, "  Could not open the input file 'missing.obj'!\n"},
  };
  mkdir("dir.d", 0777);
  for (const Case& c : cases) {
    if (c.create) scratch.Write(c.name, kTriangleObj);
    std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
    const nxModelLoadResult result = conv->LoadModel(c.name);
    EXPECT_FALSE(result.ok) << c.name;
    const std::string log = ReadLog(scratch);
    EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
    EXPECT_NE(log.find("COMLINE - Error!\n  Failure while reading input data.\n"),
              std::string::npos);
    // The result says why on its own, in the log's words.
    EXPECT_EQ(result.message, std::string("\nDATA_READ - Error!\n") + c.line +
                                  "\nCOMLINE - Error!\n  Failure while reading input data.\n")
        << c.name;
  }
}

// The result carries the error blocks of its own load only: a format's refusal with the
// pipeline's, none of the report or of a warning, nothing from an earlier load, and all of it
// when no log can be opened (a folder where the log would be).
TEST_F(LoadModelTest, ResultTellsWhyALoadFailed) {
  scratch.Write("cut.stl", "solid a\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n");
  scratch.Write("tri.obj", kTriangleObj);
  scratch.Write("garbage.3ds", std::string(64, 'x'));
  scratch.Write("stray.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n");
  std::unique_ptr<nxModelConverter> conv(new nxModelConverter);
  for (const bool logOpen : {true, false}) {
    SCOPED_TRACE(logOpen ? "with a log" : "without a log");
    if (!logOpen) {
      remove("morphex.log");
      ASSERT_EQ(mkdir("morphex.log", 0777), 0);
    }
    const nxModelLoadResult cut = conv->LoadModel("cut.stl");
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.message.find("\nSTLA_READ - Error!\n  The file ends on line 4 inside the facet"),
              0u)
        << cut.message;
    EXPECT_NE(cut.message.find("\nDATA_READ - Error!\n  An error occurred while reading"),
              std::string::npos);
    EXPECT_EQ(cut.message.find("DATA_REPORT"), std::string::npos);
    EXPECT_EQ(cut.message.find("Bad data items"), std::string::npos);

    // A reader's fatal error is an error too.
    const nxModelLoadResult garbage = conv->LoadModel("garbage.3ds");
    EXPECT_FALSE(garbage.ok);
    EXPECT_EQ(garbage.message.find("\nTDS_READ - Fatal error!\n"), 0u) << garbage.message;

    const nxModelLoadResult stray = conv->LoadModel("stray.obj");
    EXPECT_TRUE(stray.ok);
    EXPECT_TRUE(bool(stray));
    EXPECT_EQ(stray.message, "");  // the index check's warning is no error

    EXPECT_FALSE(conv->LoadModel("missing.obj"));
    EXPECT_TRUE(conv->LoadModel("tri.obj"));
  }
}

TEST_F(LoadModelTest, SuccessfulLoadLogsReportNormalsAndRangeAndWritesTheDump) {
  Loaded l = Load(scratch, "tri.obj", kTriangleObj);
  ASSERT_EQ(l.result, 1);
  const std::string log = ReadLog(scratch);
  const size_t report = log.find("DATA_REPORT - The input file contains:");
  const size_t vertex = log.find("SET_VERTEX_NORMAL: Recomputed 3 face vertex normals.\n");
  const size_t face = log.find("AVE_FACE_NORMAL: Recomputed 1 face normals\n");
  const size_t range = log.find("X  0.000000 0.333333 1.000000 1.000000\n");
  ASSERT_NE(report, std::string::npos) << log;
  EXPECT_LT(report, vertex);
  EXPECT_LT(vertex, face);
  EXPECT_LT(face, range);
  EXPECT_NE(range, std::string::npos) << log;
  EXPECT_EQ(log.find("COMLINE"), std::string::npos);
  EXPECT_NE(log.find("TXT_WRITE - Wrote"), std::string::npos);
  EXPECT_EQ(scratch.Read("morphout.txt").rfind("morphout.txt created by MORPHEX.\n", 0), 0u);
  // Log and dump were renamed into place: no temporary is left.
  EXPECT_EQ(Names(scratch), (std::vector<std::string>{"morphex.log", "morphout.txt", "tri.obj"}));
}

// A plain load writes its report to the log afresh and leaves no dump: nothing of it waits on
// the disk.
TEST_F(LoadModelTest, ALoadWritesItsLogAfreshAndTheDumpOnlyWhenAsked) {
  scratch.Write("tri.obj", kTriangleObj);
  for (int i = 0; i < 2; i++) {
    std::unique_ptr<nxModelConverter> c(new nxModelConverter);
    ASSERT_TRUE(c->LoadModel("tri.obj").ok);
  }
  const std::string log = ReadLog(scratch);
  const size_t first = log.find("NubrixSpace");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("NubrixSpace", first + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("TXT_WRITE"), std::string::npos);
  EXPECT_EQ(Names(scratch), (std::vector<std::string>{"morphex.log", "tri.obj"}));
}

TEST_F(LoadModelTest, NormalsAreCompletedFromTheCrossProduct) {
  // A right triangle in the xy plane, a degenerate face and a point that no face uses.
  Loaded l = Load(scratch, "n.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 5 5 5\nf 1 2 3\nf 1 1 1\n");
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  const float d = 0.57735026f;
  for (int j = 0; j < 3; j++) {
    EXPECT_EQ(c.vertexNormal[2][j][0], 1.0f);
    EXPECT_EQ(c.vertexNormal[0][j][1], d);
  }
  EXPECT_EQ(c.faceNormal[2][0], 1.0f);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(c.faceNormal[k][1], d);
    EXPECT_FLOAT_EQ(c.pointNormal[k][3], d);  // unused point
  }
  // Point 0 takes the triangle's normal alone: the degenerate face has no direction to give.
  EXPECT_EQ(c.pointNormal[0][0], 0.0f);
  EXPECT_EQ(c.pointNormal[2][0], 1.0f);
}

// Triangles on either side of the area below which a face counts as flat (a cross product no
// longer than 1e-6 of the longest edge's square), at scales far apart, each on points of its
// own: a point takes the normal of its triangle, or none when the triangle is flat. Triangles
// next to each other are measured two at a time, one between faces of two corners alone: both
// must draw the line at the same place.
TEST_F(LoadModelTest, PointNormalsLeaveOutFacesOnTheFlatSideOfTheLine) {
  struct Triangle {
    float p[3][3];
    bool flat;
  };
  // Base 1 along one axis, apex at half way and height h along another: the cross product is
  // h exactly, the longest edge 1, and the scale a power of two, so that the expected answer is
  // exact.
  const float limit = 1e-6f;
  std::vector<Triangle> triangles;
  for (const float h : {std::nextafter(limit, 0.0f), limit, std::nextafter(limit, 1.0f), 0.0f})
    for (const float scale : {0x1p-40f, 1.0f, 0x1p40f})
      for (int axis = 0; axis < 3; axis++)
        for (const bool turned : {false, true}) {
          Triangle t = {};
          const int along = axis, up = (axis + 1) % 3;
          t.p[1][along] = scale;
          t.p[2][along] = scale / 2;
          t.p[2][up] = scale * h;
          if (turned) std::swap(t.p[1], t.p[2]);
          t.flat = double(h) <= 1e-6;
          triangles.push_back(t);
        }
  const float diagonal = 1 / std::sqrt(3.0f);
  for (const bool alone : {false, true}) {
    nxModelConverter c;
    for (const Triangle& t : triangles) {
      const int first = c.numPoints;
      for (const auto& p : t.p) c.AddPoint(p[0], p[1], p[2]);
      const int corners[3] = {first, first + 1, first + 2};
      c.AddFace(corners, 3);
      if (alone) {
        const int line[2] = {c.AddPoint(9, 9, 9), c.AddPoint(9, 9, 8)};
        c.AddFace(line, 2);
      }
    }
    c.SET_VERTEX_NORMAL();
    c.SET_POINT_NORMAL();
    for (size_t i = 0; i < triangles.size(); i++) {
      const int f = alone ? 2 * int(i) : int(i);
      const int point = c.faceVertex[0][f];
      const bool none = c.pointNormal[0][point] == diagonal &&
                        c.pointNormal[1][point] == diagonal && c.pointNormal[2][point] == diagonal;
      EXPECT_EQ(none, triangles[i].flat) << "triangle " << i << (alone ? " alone" : "");
    }
  }
}

// The range is kept as a loop over the points in order keeps it: of equal extremes the first
// counts, which tells 0 from -0, and a NaN is passed over unless it comes first.
TEST_F(LoadModelTest, RangeKeepsTheFirstOfEqualExtremes) {
  const float nan = std::nanf("");
  struct Case {
    std::vector<float> x;
    const char* line;
  } cases[] = {
      {{0.0f, -0.0f, 1, 2, 3, 4}, "X  0.000000 1.666667 4.000000 4.000000\n"},
      {{1, 2, -0.0f, 3, 4, 0.0f, 5, 6, 7}, "X  -0.000000 3.111111 7.000000 7.000000\n"},
      {{-1, -2, -3, -4, -5, 0.0f, -0.0f, -6}, "X  -6.000000 -2.625000 0.000000 6.000000\n"},
      {{-1, -2, -3, -4, -5, -6, -7, -0.0f, 0.0f}, "X  -7.000000 -3.111111 -0.000000 7.000000\n"},
      {{-1, -2, 0.0f, -3, -4, -0.0f, -5, -6, -7}, "X  -7.000000 -3.111111 0.000000 7.000000\n"},
      {{-0.0f, 0.0f}, "X  -0.000000 0.000000 -0.000000 0.000000\n"},
      {{1, nan, -2, 3, 4, 5, 6, 7, nan}, "X  -2.000000 nan 7.000000 9.000000\n"},
      {{nan, 1, -2, 3, 4, 5, 6}, "X  nan nan nan nan\n"},
  };
  for (const Case& c : cases) {
    nxModelConverter conv;
    for (const float x : c.x) conv.AddPoint(x, 1, 1);
    conv.logFile = fopen(scratch.File("range.log").c_str(), "w");
    ASSERT_NE(conv.logFile, nullptr);
    conv.MINMAX();
    fclose(conv.logFile);
    conv.logFile = nullptr;
    const std::string log = scratch.Read("range.log");
    EXPECT_NE(log.find(c.line), std::string::npos) << c.line << log;
  }
}

TEST_F(LoadModelTest, ReversedNormalsAreNegatedAndNoted) {
  scratch.Write("tri.obj", kTriangleObj);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->reverseNormals = 1;
  ASSERT_TRUE(c->LoadModel("tri.obj").ok);
  EXPECT_EQ(c->faceNormal[2][0], -1.0f);
  EXPECT_EQ(c->vertexNormal[2][1][0], -1.0f);
  EXPECT_EQ(c->pointNormal[2][2], -1.0f);
  EXPECT_NE(ReadLog(scratch).find("INTERACT - Note:\n  Reversed node, face, and vertex normals.\n"),
            std::string::npos);
}

// Nothing is cut: a model of many points and a polygon of many corners load whole, and what is
// written of them reads back whole.
TEST_F(LoadModelTest, ModelsLoadAndWriteBackWhole) {
  std::string text = PointsObj(20000) + "f";
  for (int j = 0; j < 64; j++) text += " " + std::to_string(j + 1);
  text += "\nl";
  for (int j = 0; j < 2000; j++) text += " " + std::to_string(j % 20000 + 1);
  text += "\n";
  Loaded l = Load(scratch, "many.obj", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  nxModelConverter& c = *l.conv;
  EXPECT_EQ(c.numPoints, 20000);
  ASSERT_EQ(c.numFaces, 1);
  ASSERT_EQ(c.faceOrder[0], 64);
  EXPECT_EQ(c.faceVertex[63][0], 63);
  EXPECT_EQ(c.numLines, 2001);
  EXPECT_EQ(ReadLog(scratch).find("Warning"), std::string::npos) << ReadLog(scratch);

  for (const char* out : {"back.obj", "back.iv", "back.smf", "back.hrc"}) {
    c.outputName = out;
    ASSERT_EQ(c.DATA_WRITE(), 1) << out;
    std::unique_ptr<nxModelConverter> back(new nxModelConverter);
    ASSERT_TRUE(back->LoadModel(out).ok) << out;
    // HRC writes line items as splines, whose control points read back as points of their own.
    if (std::string(out) != "back.hrc") {
      EXPECT_EQ(back->numPoints, 20000) << out;
    }
    ASSERT_EQ(back->numFaces, 1) << out;
    EXPECT_EQ(back->faceOrder[0], 64) << out;
    EXPECT_EQ(back->faceVertex[40][0], 40) << out;
  }
  // A 3DS face list holds triangles: the polygon goes out as 62 of them.
  c.outputName = "back.3ds";
  ASSERT_EQ(c.DATA_WRITE(), 1);
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("back.3ds").ok);
  EXPECT_EQ(back->numPoints, 20000);
  EXPECT_EQ(back->numFaces, 62);
}

TEST_F(LoadModelTest, FacesWithMissingPointsAreRemovedAndLinesEnded) {
  Loaded l = Load(scratch, "bad.obj",
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                  "f 1 2 3\nf 1 2 9\nf 0 1 2\nf -4 2 3\nf 3 2 1\n"
                  "l 1 2 7 3\n");
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  ASSERT_EQ(c.numFaces, 2);
  // The last face moved down with all of its data.
  EXPECT_EQ(c.faceVertex[0][1], 2);
  EXPECT_EQ(c.faceVertex[2][1], 0);
  EXPECT_EQ(c.faceOrder[1], 3);
  const int lines[] = {0, 1, -1, 2, -1};
  ASSERT_EQ(c.numLines, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(c.lineIndex[i], lines[i]) << i;
  EXPECT_NE(ReadLog(scratch).find("INDEX_CHECK - Warning!\n"
                                  "  Removed 3 faces with a vertex outside the 3 points.\n"
                                  "  Ended 1 polylines at a line item naming a missing point.\n"),
            std::string::npos)
      << ReadLog(scratch);
}

TEST_F(LoadModelTest, LongLinesAreReadWhole) {
  // The tail of the long line is still its own line's: it never reads as another point.
  const std::string longLine = "v 1 2 3" + std::string(300, ' ') + "v 9 9 9";
  std::string face = "f";
  for (int j = 0; j < 3; j++) face += std::string(200, ' ') + std::to_string(j + 1);
  Loaded l = Load(scratch, "long.obj", longLine + "\nv 4 5 6\r\n\tv\t7 8 9\n" + face + "\n");
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  ASSERT_EQ(c.numPoints, 3);
  EXPECT_EQ(c.pointXYZ[2][0], 3);
  EXPECT_EQ(c.pointXYZ[2][1], 6);  // CR LF read like LF
  EXPECT_EQ(c.pointXYZ[0][2], 7);  // tab-indented, tab-separated
  ASSERT_EQ(c.numFaces, 1);
  EXPECT_EQ(c.faceOrder[0], 3);  // corners far along a line are kept
  EXPECT_EQ(l.conv->numBad, 0);
  EXPECT_EQ(l.conv->numTextLines, 4);
}

// A sphere of rings of quadrilaterals whose caps are quadrilaterals too, each with its pole
// given twice, as modellers export them: 48 faces with a corner between two equal points.
std::string SphereObj() {
  const int rings = 6, around = 24;
  std::string text = "v 0 0 1\n";
  char line[128];
  for (int i = 1; i < rings; i++)
    for (int s = 0; s < around; s++) {
      const double lat = M_PI * i / rings, lon = 2 * M_PI * s / around;
      snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", std::sin(lat) * std::cos(lon),
               std::sin(lat) * std::sin(lon), std::cos(lat));
      text += line;
    }
  text += "v 0 0 -1\n";
  const int bottom = 2 + (rings - 1) * around;
  auto at = [&](int ring, int s) {
    if (ring == 0) return 1;
    if (ring == rings) return bottom;
    return 2 + (ring - 1) * around + s % around;
  };
  for (int i = 0; i < rings; i++)
    for (int s = 0; s < around; s++) {
      snprintf(line, sizeof line, "f %d %d %d %d\n", at(i, s), at(i + 1, s), at(i + 1, s + 1),
               at(i, s + 1));
      text += line;
    }
  return text;
}

double Degrees(const Vector& a, const Vector& b) {
  const double cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Length(a) * Length(b));
  return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180 / M_PI;
}

TEST_F(LoadModelTest, CornersBesideEdgesOfNoLengthTurnNoNormal) {
  Loaded l = Load(scratch, "sphere.obj", SphereObj());
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModelConverter& c = *l.conv;
  ASSERT_EQ(c.numFaces, 144);
  const std::vector<Polygon> faces = Polygons(c);
  std::vector<Vector> around(size_t(c.numPoints), Vector{0, 0, 0});
  for (int f = 0; f < c.numFaces; f++) {
    const Vector geometry = AreaVector(faces[size_t(f)]);
    const Vector normal = {c.faceNormal[0][f], c.faceNormal[1][f], c.faceNormal[2][f]};
    EXPECT_LT(Degrees(normal, geometry), 1.0) << "face " << f;
    for (int j = 0; j < c.faceOrder[f]; j++) {
      const Vector corner = {c.vertexNormal[0][j][f], c.vertexNormal[1][j][f],
                             c.vertexNormal[2][j][f]};
      EXPECT_LT(Degrees(corner, geometry), 1.0) << "face " << f << " corner " << j;
      for (int k = 0; k < 3; k++)
        around[size_t(c.faceVertex[j][f])][size_t(k)] += geometry[k] / Length(geometry);
    }
  }
  // A point's normal lies among its faces': here, near the way out of the sphere.
  for (int i = 0; i < c.numPoints; i++) {
    const Vector normal = {c.pointNormal[0][i], c.pointNormal[1][i], c.pointNormal[2][i]};
    EXPECT_LT(Degrees(normal, around[size_t(i)]), 1.0) << "point " << i;
  }
  // The facets written carry them.
  l.conv->outputName = "sphere.stl";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string stl = scratch.Read("sphere.stl");
  int facets = 0;
  for (size_t at = stl.find("facet normal"); at != std::string::npos;
       at = stl.find("facet normal", at + 1)) {
    Vector normal;
    Polygon triangle(3);
    sscanf(stl.c_str() + at, "facet normal %lf %lf %lf", &normal[0], &normal[1], &normal[2]);
    size_t vertex = at;
    for (Vector& corner : triangle) {
      vertex = stl.find("vertex", vertex + 1);
      sscanf(stl.c_str() + vertex, "vertex %lf %lf %lf", &corner[0], &corner[1], &corner[2]);
    }
    const Vector geometry = AreaVector(triangle);
    if (Length(geometry) > 1e-9) {
      EXPECT_LT(Degrees(normal, geometry), 1.0) << "facet " << facets;
    }
    facets++;
  }
  EXPECT_EQ(facets, 2 * 144);
}

// One flat face with corners that turn either way or go straight on, as an OBJ of one face:
// its outline in the plane, turned about the x axis by tilt degrees.
struct OutlineCase {
  const char* name;
  std::vector<std::array<double, 2>> outline;
  double tilt;
};

std::string OutlineObj(const OutlineCase& shape) {
  const double c = std::cos(shape.tilt * M_PI / 180), s = std::sin(shape.tilt * M_PI / 180);
  std::string text;
  char line[128];
  for (const auto& p : shape.outline) {
    snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p[0], p[1] * c, p[1] * s);
    text += line;
  }
  text += "f";
  for (size_t i = 1; i <= shape.outline.size(); i++) text += " " + std::to_string(i);
  return text + "\n";
}

std::vector<OutlineCase> OutlineCases() {
  std::vector<OutlineCase> cases;
  const std::vector<std::array<double, 2>> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  cases.push_back({"L", l, 0});
  cases.push_back({"L clockwise", {l.rbegin(), l.rend()}, 0});
  cases.push_back({"L tilted", l, 30});
  OutlineCase star = {"star of 500 points", {}, 0};
  for (int k = 0; k < 1000; k++) {
    const double r = k % 2 ? 0.5 : 1, a = 2 * M_PI * k / 1000;
    star.outline.push_back({r * std::cos(a), r * std::sin(a)});
  }
  cases.push_back(star);
  // Two turns of a band: out along its outer edge, back along its inner one.
  OutlineCase spiral = {"spiral", {}, 0};
  for (int k = 0; k <= 300; k++) {
    const double a = 4 * M_PI * k / 300, r = 1 + a / (2 * M_PI) + 0.4;
    spiral.outline.push_back({r * std::cos(a), r * std::sin(a)});
  }
  for (int k = 300; k >= 0; k--) {
    const double a = 4 * M_PI * k / 300, r = 1 + a / (2 * M_PI);
    spiral.outline.push_back({r * std::cos(a), r * std::sin(a)});
  }
  cases.push_back(spiral);
  // A round head on a slot: the two corners where they meet are reflex.
  OutlineCase keyhole = {"keyhole", {{-0.3, -2}, {0.3, -2}}, 0};
  const double meet = std::asin(-0.954);
  for (int k = 0; k < 10; k++) {
    const double a = meet + (M_PI - 2 * meet) * k / 9;
    keyhole.outline.push_back({std::cos(a), std::sin(a)});
  }
  cases.push_back(keyhole);
  // Corners where the outline goes straight on: every side cut in 2500 (one face walk each
  // made loading these take seconds); a circle's, rounded to floats, mostly look straight too.
  OutlineCase square = {"square of 10000 corners", {}, 0};
  for (int side = 0; side < 4; side++)
    for (int k = 0; k < 2500; k++) {
      const double t = k / 2500.0;
      const std::array<double, 2> p[4] = {{t, 0}, {1, t}, {1 - t, 1}, {0, 1 - t}};
      square.outline.push_back(p[side]);
    }
  cases.push_back(square);
  OutlineCase circle = {"circle of 20000 corners", {}, 0};
  for (int k = 0; k < 20000; k++) {
    const double a = 2 * M_PI * k / 20000;
    circle.outline.push_back({std::cos(a), std::sin(a)});
  }
  cases.push_back(circle);
  return cases;
}

// A face's normal is its outline's area normal, and no corner's or point's normal points
// against it, whichever way the corners turn; the facets written carry it.
TEST_F(LoadModelTest, NormalsOfConcaveAndStraightCornersFollowTheFace) {
  for (const OutlineCase& shape : OutlineCases()) {
    SCOPED_TRACE(shape.name);
    Loaded l = Load(scratch, "outline.obj", OutlineObj(shape));
    ASSERT_EQ(l.result, 1) << ReadLog(scratch);
    const nxModelConverter& c = *l.conv;
    ASSERT_EQ(c.numFaces, 1);
    ASSERT_EQ(c.faceOrder[0], int(shape.outline.size()));
    const Vector geometry = AreaVector(Polygons(c)[0]);
    const Vector face = {c.faceNormal[0][0], c.faceNormal[1][0], c.faceNormal[2][0]};
    EXPECT_LT(Degrees(face, geometry), 1.0);
    int against = 0, pointsAgainst = 0;
    for (int j = 0; j < c.faceOrder[0]; j++) {
      const Vector corner = {c.vertexNormal[0][j][0], c.vertexNormal[1][j][0],
                             c.vertexNormal[2][j][0]};
      if (Degrees(corner, geometry) >= 1.0) against++;
    }
    for (int i = 0; i < c.numPoints; i++) {
      const Vector point = {c.pointNormal[0][i], c.pointNormal[1][i], c.pointNormal[2][i]};
      if (Degrees(point, geometry) >= 1.0) pointsAgainst++;
    }
    EXPECT_EQ(against, 0);
    EXPECT_EQ(pointsAgainst, 0);
    l.conv->outputName = "outline.stl";
    ASSERT_EQ(l.conv->DATA_WRITE(), 1);
    const std::string stl = scratch.Read("outline.stl");
    int facets = 0, facetsAgainst = 0;
    for (size_t at = stl.find("facet normal"); at != std::string::npos;
         at = stl.find("facet normal", at + 1)) {
      Vector normal;
      sscanf(stl.c_str() + at, "facet normal %lf %lf %lf", &normal[0], &normal[1], &normal[2]);
      if (Degrees(normal, geometry) >= 1.0) facetsAgainst++;
      facets++;
    }
    EXPECT_GT(facets, 0);
    EXPECT_EQ(facetsAgainst, 0);
  }
}

TEST_F(LoadModelTest, ADumpThatCannotBeWrittenIsLoggedAndTheLoadStands) {
  mkdir("morphout.txt", 0777);
  Loaded l = Load(scratch, "tri.obj", kTriangleObj);
  EXPECT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->numFaces, 1);
  const std::string log = ReadLog(scratch);
  EXPECT_NE(log.find("DATA_WRITE - Error!\n"), std::string::npos) << log;
  EXPECT_NE(log.find("COMLINE - Error!\n  Failure while writing output data.\n"),
            std::string::npos);
}

TEST_F(LoadModelTest, ALogThatCannotBeCreatedDropsItsMessages) {
  mkdir("morphex.log", 0777);
  Loaded l = Load(scratch, "tri.obj", kTriangleObj);
  EXPECT_EQ(l.result, 1);
  EXPECT_TRUE(scratch.Exists("morphout.txt"));
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  EXPECT_FALSE(c->LoadModel("x.obj").ok);
}

TEST_F(LoadModelTest, WriteErrorsFailDataWrite) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->AddPoint(0, 0, 0);
  c->outputName = "out.txt";
  EXPECT_EQ(c->DATA_WRITE(), 1);
  c->outputName = "out.xyz";  // no writer for the type: nothing is left behind
  EXPECT_EQ(c->DATA_WRITE(), 0);
  EXPECT_FALSE(scratch.Exists("out.xyz"));
  c->outputName = "missing/out.txt";
  EXPECT_EQ(c->DATA_WRITE(), 0);

  // A pipe, or a link to one, is never replaced by a file: its reader would get nothing.
  ASSERT_EQ(mkfifo("pipe.obj", 0600), 0);
  ASSERT_EQ(symlink("pipe.obj", "to-pipe.stl"), 0);
  for (const char* name : {"pipe.obj", "to-pipe.stl"}) {
    c->ClearErrors();
    c->outputName = name;
    EXPECT_EQ(c->DATA_WRITE(), 0) << name;
    EXPECT_NE(c->errors.find(std::string("'") + name + "': it "), std::string::npos) << c->errors;
    EXPECT_NE(c->errors.find("a named pipe, not a regular file.\n"), std::string::npos)
        << c->errors;
  }
  struct stat pipe;
  ASSERT_EQ(lstat("pipe.obj", &pipe), 0);
  EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
  ASSERT_EQ(lstat("to-pipe.stl", &pipe), 0);
  EXPECT_TRUE(S_ISLNK(pipe.st_mode));

  // A file size limit makes the dump's writes fail half way.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  c->outputName = "cut.txt";
  const int result = c->DATA_WRITE();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(scratch.Exists("cut.txt"));
}

TEST_F(LoadModelTest, ANewLoadDropsTheFramesOfTheLastOne) {
  Md2Model m;
  m.numVertices = 3;
  m.texCoords = {{0, 0}};
  m.triangles = {{0, 1, 2, 0, 0, 0}};
  m.frames = {{{1, 1, 1}, {0, 0, 0}, "stand01", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}};
  scratch.Write("a.md2", Md2File(m));
  scratch.Write("tri.obj", kTriangleObj);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_TRUE(c->LoadModel("a.md2").ok);
  EXPECT_EQ(c->SelectFrame(0), 0);
  ASSERT_TRUE(c->LoadModel("tri.obj").ok);
  EXPECT_EQ(c->SelectFrame(0), 0);
  EXPECT_EQ(c->pointXYZ[0][1], 1.0f);  // the OBJ's own point, not the old frame's
  EXPECT_STREQ(c->objectName, "MORPHEX");
}

TEST_F(LoadModelTest, LongPathsAreKeptWhole) {
  const std::string dir = scratch.File(std::string(120, 'd'));
  mkdir(dir.c_str(), 0777);
  const std::string path = dir + "/model.obj";
  Loaded l = Load(scratch, path, kTriangleObj);
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->inputName, path);
  EXPECT_NE(scratch.Read("morphout.txt").find("Original data in " + path + ".\n"),
            std::string::npos);
}

TEST_F(LoadModelTest, VertexColoursSkipCornersOutsideThePoints) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->SetPointCount(2);
  c->pointRGB[0][1] = 1;
  const int corners[3] = {1, 7, -3};
  c->AddFace(corners, 3);
  c->SET_VERTEX_COLOR();
  EXPECT_EQ(c->vertexRGB[0][0][0], 1.0f);
  EXPECT_EQ(c->vertexRGB[0][1][0], 0.299f);
  EXPECT_EQ(c->vertexRGB[0][2][0], 0.299f);
}

// Damaged and extreme inputs: each is refused with a message, or loads with what it holds.
// Indices at the edge of 32 bits are worked out without overflow (the sanitizer build checks).
TEST_F(LoadModelTest, DamagedAndExtremeInputsAreRefusedOrLoadWhole) {
  const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // Two meshes of three points and a face; the first may have one more vertex line, the
  // second another face line and more sections.
  auto ase = [](const std::string& vertex, const std::string& face, const std::string& more) {
    auto mesh = [](const std::string& extra, const std::string& faceLine, const std::string& end) {
      return "*GEOMOBJECT {\n*MESH {\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n"
             "*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n" +
             extra + "}\n*MESH_FACE_LIST {\n" + faceLine + "}\n" + end + "}\n}\n";
    };
    const std::string triangle = "*MESH_FACE 0: A: 0 B: 1 C: 2\n";
    return "*3DSMAX_ASCIIEXPORT 200\n" + mesh(vertex, triangle, "") +
           mesh("", face.empty() ? triangle : face, more);
  };
  const std::string twoPointLists =
      "#Inventor V2.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      "Coordinate3 { point [ 0 0 1, 1 0 1, 0 1 1 ] }\n";
  auto utf16 = [](const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string(1, c) + '\0';
    return wide;
  };
  const std::string tds = TdsFile(TdsObject("t", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  std::string stlHead = "solid made elsewhere";
  stlHead.resize(80, ' ');
  std::string binaryStl = stlHead;
  PutU32(binaryStl, 1);
  binaryStl += std::string(50, '\0');
  std::string plainBinaryStl = std::string(80, '\0') + binaryStl.substr(80);

  struct Case {
    const char* name;
    std::string bytes;
    int result;
    const char* line;           // in the log
    int points = 0, faces = 0;  // when it loads
  } cases[] = {
      // Counted back from the last point, these reach before the first: they name none.
      {"face.obj", three + "f -2147483648 1 2\n", 1,
       "INDEX_CHECK - Warning!\n  Removed 1 faces with a vertex outside the 3 points.\n", 3, 0},
      {"line.obj", three + "l -2147483648 1\n", 1,
       "  Ended 1 polylines at a line item naming a missing point.\n", 3, 0},
      {"far.obj", three + "f -3000000000 1 2\n", 0,
       "OBJ_READ - Error!\n  The index -2999999997 on line 4 is out of range.\n"},
      {"normal.obj", three + "vn 0 0 1\nf 1//-2147483648 2//1 3//1\n", 1, "", 3, 1},
      {"face.smf", "v 0 0 0\nf -2147483648\n", 0, "SMF_READ - Error!\n  The index -2147483649"},
      {"vertex.ase", ase("*MESH_VERTEX 2147483647 5 5 5\n", "", ""), 1,
       "  Bad data items             1\n", 6, 2},
      {"corner.ase", ase("", "*MESH_FACE 0: A: 2147483647 B: 1 C: 2\n", ""), 0,
       "ASE_READ - Error!\n  The index 2147483650 on line"},
      {"color.ase", ase("", "", "*MESH_CVERTLIST {\n*MESH_VERTCOL 2147483647 1 0 0\n}\n"), 1,
       "  Bad data items             1\n", 6, 2},
      {"normal.ase", ase("", "", "*MESH_NORMALS {\n*MESH_FACENORMAL 2147483647 0 0 1\n}\n"), 1,
       "  Bad data items             1\n", 6, 2},
      {"faces.iv", twoPointLists + "IndexedFaceSet { coordIndex [ 2147483647, 0, 1, -1 ] }\n", 0,
       "IV_READ - Error!\n  The index 2147483650 on line 4 is out of range.\n"},
      {"lines.iv", twoPointLists + "IndexedLineSet { coordIndex [ 0, 2147483647, -1 ] }\n", 0,
       "  The index 2147483650"},
      {"strip.iv",
       twoPointLists + "IndexedTriangleStripSet { coordIndex [ 0, 1, 2147483647, -1 ] }\n", 0,
       "  The index 2147483650"},
      {"wide.obj", utf16(three + "f 1 2 3\n"), 0, "'wide.obj' is not a text file"},
      {"wide.ase", utf16(ase("", "", "")), 0, "'wide.ase' is not a text file"},
      {"empty.obj", "", 0, "  The input file holds no points: there is no model in it.\n"},
      {"empty.ase", "", 0, "  The input file holds no points"},
      {"cut6.3ds", tds.substr(0, 6), 0,
       "  The file ends at byte 6, inside chunk 4D4D at position 0"},
      {"cut20.3ds", tds.substr(0, 20), 0, "  The file ends at byte 20, inside chunk"},
      {"cut64.3ds", tds.substr(0, 64), 0, "  The file ends at byte 64, inside chunk"},
      {"solid.stl", binaryStl, 0,
       "STLA_READ - Error!\n  'solid.stl' is a binary STL file; only ASCII STL is read.\n"},
      {"binary.stl", plainBinaryStl, 0, "'binary.stl' is a binary STL file"},
  };
  for (const Case& c : cases) {
    Loaded l = Load(scratch, c.name, c.bytes);
    const std::string log = ReadLog(scratch);
    EXPECT_EQ(l.result, c.result) << c.name << "\n" << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
    if (c.result == 1) {
      EXPECT_EQ(l.conv->numPoints, c.points) << c.name;
      EXPECT_EQ(l.conv->numFaces, c.faces) << c.name;
      for (int k = 0; k < 3; k++) EXPECT_EQ(l.conv->pointXYZ[k].size(), size_t(c.points));
      EXPECT_EQ(l.conv->faceStart.size(), size_t(c.faces) + 1) << c.name;
    } else {
      EXPECT_NE(log.find("COMLINE - Error!\n  Failure while reading input data.\n"),
                std::string::npos)
          << c.name;
    }
  }
}

// A file cut short is not a model: cut anywhere before its last chunk, block or solid ends, it
// is refused with where it ends. Whole, each file loads.
TEST_F(LoadModelTest, CutFilesAreRefusedNamingWhereTheyEnd) {
  const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::string tds = TdsFile(TdsObject("a", square, {{0, 1, 2}, {0, 2, 3}}) +
                                  TdsObject("b", square, {{0, 1, 2}, {0, 2, 3}}));
  const std::string ase =
      "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"a\"\n*MESH {\n"
      "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
      "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n}\n}\n";
  std::string stl = "solid s\n";
  for (int t = 0; t < 3; t++)
    stl += "facet normal 0 0 1\nouter loop\nvertex " + std::to_string(t) +
           " 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n";
  stl += "endsolid s\n";
  const std::string dxf =
      "  0\nSECTION\n  2\nHEADER\n  9\n$INSBASE\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n"
      "  0\n3DFACE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
      " 12\n1\n 22\n1\n 32\n0\n 13\n1\n 23\n1\n 33\n0\n"
      "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n5\n 21\n5\n 31\n5\n"
      "  0\nENDSEC\n  0\nEOF\n";
  // The nested formats as the converter writes them: a box of quadrilaterals and a polyline.
  std::string iv, hrc;
  {
    std::string box =
        "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\nl 1 7 3\n";
    Loaded source = Load(scratch, "box.obj", box);
    ASSERT_EQ(source.result, 1);
    // A bracket in the name the scene's information quotes is no bracket.
    ASSERT_TRUE(source.conv->WriteModel("box{1].iv").ok);
    ASSERT_TRUE(source.conv->WriteModel("box.hrc").ok);
    iv = scratch.Read("box{1].iv");
    hrc = scratch.Read("box.hrc");
  }
  struct Case {
    const char* name;
    std::string whole;
    size_t lastEnd;      // cuts before this many bytes are refused
    const char* reader;  // the reader's error line, then where the file ends
    const char* where;
  } cases[] = {
      {"m.3ds", tds, tds.size(), "TDS_READ - Error!\n", ", inside chunk "},
      {"m.ase", ase, ase.rfind('}'), "ASE_READ - Error!\n", " inside '"},
      {"m.stl", stl, stl.rfind("endsolid") + 8, "STLA_READ - Error!\n", " inside the "},
      {"m.dxf", dxf, dxf.rfind("EOF") + 3, "DXF_READ - Error!\n", "  The file ends on line "},
      {"m.iv", iv, iv.rfind('}'), "IV_READ - Error!\n", "  The file ends on line "},
      {"m.hrc", hrc, hrc.rfind('}'), "HRC_READ - Error!\n", "  The file ends on line "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(scratch, c.name, c.whole).result, 1) << c.name << ReadLog(scratch);
    for (size_t size = 1; size < c.lastEnd; size += 3) {
      Loaded l = Load(scratch, c.name, c.whole.substr(0, size));
      EXPECT_EQ(l.result, 0) << c.name << " cut at " << size;
      const std::string log = ReadLog(scratch);
      // A cut within the first line or two leaves no model to speak of.
      if (log.find("holds no points") != std::string::npos ||
          log.find("Unrecognized first word") != std::string::npos ||
          log.find("main section tag") != std::string::npos ||
          log.find("a bad header") != std::string::npos)
        continue;
      EXPECT_NE(log.find(c.reader), std::string::npos) << c.name << " cut at " << size << log;
      EXPECT_NE(log.find(c.where), std::string::npos) << c.name << " cut at " << size << log;
    }
  }
  // Where it ends, by name.
  EXPECT_EQ(Load(scratch, "m.ase", ase.substr(0, ase.find("*MESH_FACE 0"))).result, 0);
  EXPECT_NE(ReadLog(scratch).find("  The file ends on line 10 inside '*MESH_FACE_LIST', opened on "
                                  "line 10.\n"),
            std::string::npos)
      << ReadLog(scratch);
  EXPECT_EQ(Load(scratch, "m.stl", stl.substr(0, stl.find("endsolid"))).result, 0);
  EXPECT_NE(ReadLog(scratch).find("  The file ends on line 22 inside the solid begun on line 1.\n"),
            std::string::npos)
      << ReadLog(scratch);
  EXPECT_EQ(Load(scratch, "m.stl", stl.substr(0, stl.find("endloop"))).result, 0);
  EXPECT_NE(ReadLog(scratch).find("  The file ends on line 6 inside the facet begun on line 2.\n"),
            std::string::npos)
      << ReadLog(scratch);
  // Without only its last brace, or cut inside its points, a nested file says which block it
  // ends in and where that began.
  const struct {
    const char* name;
    std::string bytes;
    const char* line;
  } nestedCuts[] = {
      {"m.iv", iv.substr(0, iv.rfind('}')),
       "  The file ends on line 90 inside 'Separator', opened on line 3.\n"},
      {"m.iv", iv.substr(0, iv.find("2.000000 1.000000 3.000000")),
       "  The file ends on line 40 inside 'point', opened on line 33.\n"},
      {"m.hrc", hrc.substr(0, hrc.rfind('}')),
       "  The file ends on line 143 inside 'model', opened on line 5.\n"},
      {"m.hrc", hrc.substr(0, hrc.find("[1] nodes")),
       "  The file ends on line 46 inside 'polygons', opened on line 29.\n"},
  };
  for (const auto& cut : nestedCuts) {
    Loaded l = Load(scratch, cut.name, cut.bytes);
    EXPECT_EQ(l.result, 0) << cut.line;
    EXPECT_NE(l.message.find(cut.line), std::string::npos) << l.message;
  }
  // A drawing ends inside its section, on a code without its value, or between its sections.
  const struct {
    size_t size;
    const char* line;
  } dxfCuts[] = {
      {dxf.find(" 13\n"),
       "  The file ends on line 40 inside the section 'ENTITIES' begun on line 16.\n"},
      {dxf.find(" 13\n") + 4, "  The file ends on line 41, on group code 13 without its value.\n"},
      {dxf.find("  0\nSECTION\n  2\nENTITIES"), "  The file ends on line 14 without its EOF.\n"},
      {dxf.rfind("  0\n"), "  The file ends on line 64 without its EOF.\n"},
  };
  for (const auto& cut : dxfCuts) {
    EXPECT_EQ(Load(scratch, "m.dxf", dxf.substr(0, cut.size)).result, 0) << cut.line;
    EXPECT_NE(ReadLog(scratch).find(cut.line), std::string::npos) << ReadLog(scratch);
  }
  // A line without a group code ends a drawing before its end; the file is refused as well.
  EXPECT_EQ(
      Load(scratch, "m.dxf",
           dxf.substr(0, dxf.find("  0\nLINE")) + "LINE\n" + dxf.substr(dxf.find("  0\nLINE")))
          .result,
      0);
  EXPECT_NE(ReadLog(scratch).find(
                "  Line 47 holds no group code: the drawing stops there, before its EOF.\n"),
            std::string::npos)
      << ReadLog(scratch);
  // The second object's point array is where a cut in its points ends.
  const size_t points = tds.rfind(std::string("\x10\x41", 2));
  EXPECT_EQ(Load(scratch, "m.3ds", tds.substr(0, points + 20)).result, 0);
  EXPECT_NE(ReadLog(scratch).find("  The file ends at byte " + std::to_string(points + 20) +
                                  ", inside chunk 4110 at position " + std::to_string(points) +
                                  ", which claims 56 bytes.\n"),
            std::string::npos)
      << ReadLog(scratch);
}

// Faults of the readers met in files from elsewhere, each with what it now gives.
TEST_F(LoadModelTest, LineEndsMarksIndicesAndEntitiesOfOtherWriters) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string polyface =
      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n 66\n1\n 70\n64\n"
      "  0\nVERTEX\n 10\n0\n 20\n0\n 30\n0\n 70\n192\n  0\nVERTEX\n 10\n1\n 20\n0\n 30\n0\n "
      "70\n192\n"
      "  0\nVERTEX\n 10\n0\n 20\n1\n 30\n0\n 70\n192\n"
      "  0\nVERTEX\n 10\n0\n 20\n0\n 30\n0\n 70\n128\n 71\n1\n 72\n2\n 73\n3\n"
      "  0\nSEQEND\n  0\nLINE\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n1\n  0\nENDSEC\n  "
      "0\nEOF\n";
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    int points, faces;
    const char* line;  // in the log, when given
  } cases[] = {
      {"huge.iv",
       "#Inventor V2.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
       "IndexedFaceSet { coordIndex [0, 1, 99999999999, 2, -1] }\n",
       0, 0, 0, "  The index 99999999999 on line 3 is out of range.\n"},
      {"huge.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999 3\n", 0, 0, 0,
       "  The index 99999999998 on line 4 is out of range.\n"},
      {"huge.smf", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n", 0, 0, 0,
       "SMF_READ - Error!\n  The index 99999999998 on line 4 is out of range.\n"},
      // HRC counts its points from 0.
      {"huge.hrc",
       "HRCH: x\nmodel\n{\nmesh\n{\nvertices 3\n{\n[0] position 0 0 0\n[1] position 1 0 0\n"
       "[2] position 0 1 0\n}\npolygons 1\n{\n[0] nodes 3\n{\n[0] vertex 0\n[1] vertex 1\n"
       "[2] vertex 99999999999\n}\n}\n}\n}\n",
       0, 0, 0, "HRC_READ - Error!\n  The index 99999999999 on line 18 is out of range.\n"},
      {"edge.hrc",
       "HRCH: x\nmodel\n{\nmesh\n{\nvertices 2\n{\n[0] position 0 0 0\n[1] position 1 0 0\n"
       "}\nedges 1\n{\n[0] vertices 0 -4294967296\n}\n}\n}\n",
       0, 0, 0, "HRC_READ - Error!\n  The index -4294967296 on line 13 is out of range.\n"},
      {"cr.obj", "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", 1, 3, 1,
       "  Text lines                 4\n"},
      {"crlf.obj", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 1, 3, 1,
       "  Text lines                 4\n"},
      {"cr.stl",
       "solid s\rfacet normal 0 0 1\router loop\rvertex 0 0 0\rvertex 1 0 0\rvertex 0 1 0\r"
       "endloop\rendfacet\rendsolid s\r",
       1, 3, 1, "  Text lines                 9\n"},
      {"bom.obj", bom + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1, 3, 1, nullptr},
      {"bom.stl",
       bom + "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
             "endloop\nendfacet\nendsolid s\n",
       1, 3, 1, nullptr},
      {"bom.iv",
       bom + "#Inventor V2.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
             "IndexedFaceSet { coordIndex [0, 1, 2, -1] }\n",
       1, 3, 1, nullptr},
      // The mesh's own place is none of its points; its face is a face.
      {"polyface.dxf", polyface, 1, 4, 1, "  Faces                      1\n"},
  };
  for (const Case& c : cases) {
    Loaded l = Load(scratch, c.name, c.bytes);
    const std::string log = ReadLog(scratch);
    EXPECT_EQ(l.result, c.result) << c.name << "\n" << log;
    if (c.line) {
      EXPECT_NE(log.find(c.line), std::string::npos) << c.name << "\n" << log;
    }
    if (c.result == 1) {
      EXPECT_EQ(l.conv->numPoints, c.points) << c.name;
      EXPECT_EQ(l.conv->numFaces, c.faces) << c.name;
    }
  }
}

TEST_F(LoadModelTest, ADirectoryIsNotAModel) {
  mkdir("folder.obj", 0777);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  EXPECT_FALSE(c->LoadModel("folder.obj").ok);
  EXPECT_NE(ReadLog(scratch).find("  The input file 'folder.obj' is a folder, not a file!\n"),
            std::string::npos);
}

TEST_F(LoadModelTest, ConcurrentLoadsLeaveWholeLogLinesAndOneWholeDump) {
  scratch.Write("small.obj", kTriangleObj);
  scratch.Write("large.obj", PointsObj(3000) + "f 1 2 3\n");
  // The line count of each file's dump, loaded alone.
  std::set<long> dumpLines;
  for (const char* name : {"small.obj", "large.obj"}) {
    std::unique_ptr<nxModelConverter> c(new nxModelConverter);
    c->dumpOnLoad = 1;
    ASSERT_TRUE(c->LoadModel(name).ok);
    const std::string dump = scratch.Read("morphout.txt");
    dumpLines.insert(long(std::count(dump.begin(), dump.end(), '\n')));
  }
  auto loads = [](const char* name) {
    for (int i = 0; i < 10; i++) {
      std::unique_ptr<nxModelConverter> c(new nxModelConverter);
      c->dumpOnLoad = 1;
      EXPECT_TRUE(c->LoadModel(name).ok);
    }
  };
  std::thread a(loads, "small.obj"), b(loads, "large.obj");
  a.join();
  b.join();
  // Each load starts the log afresh: it holds the last loads' lines, whole, and nothing else;
  // the dump is some load's whole dump.
  const std::string log = ReadLog(scratch);
  EXPECT_NE(log.find("NubrixSpace"), std::string::npos);
  EXPECT_EQ(log.find('\0'), std::string::npos);
  EXPECT_LE(log.size(), 4096u * 4);
  const std::string dump = scratch.Read("morphout.txt");
  EXPECT_EQ(dumpLines.count(long(std::count(dump.begin(), dump.end(), '\n'))), 1u);
  EXPECT_EQ(Names(scratch).size(), 4u);
}

// What a writer says reaches the caller and the log, however the write is asked for: the log of
// the load is closed by then, and the write adds to it.
TEST_F(LoadModelTest, WritersWarningsReachTheCallerAndTheLog) {
  Loaded l = Load(scratch, "m.obj", std::string(kTriangleObj) + "l 1 2\n");
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.warnings, "");
  const char* const leftOut =
      "VLA_WRITE - Warning!\n  Left out 1 faces: a VLA file holds "
      "polylines only.\n";
  const nxModelLoadResult written = l.conv->WriteModel("out.vla");
  ASSERT_TRUE(written.ok) << written.message;
  EXPECT_NE(written.warnings.find(leftOut), std::string::npos) << written.warnings;
  EXPECT_EQ(written.message, "");
  const std::string log = ReadLog(scratch);
  EXPECT_NE(log.find("NubrixSpace"), std::string::npos) << log;  // the load's lines stay
  EXPECT_NE(log.find(leftOut), std::string::npos) << log;
  // Step by step, as the programs that drive the converter do.
  unlink("morphex.log");
  l.conv->outputName = "again.vla";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  EXPECT_NE(ReadLog(scratch).find(leftOut), std::string::npos) << ReadLog(scratch);
  EXPECT_NE(l.conv->warnings.find(leftOut), std::string::npos);
  // A load's own warnings are in its result.
  Loaded bad = Load(scratch, "bad.obj", std::string(kTriangleObj) + "f 1 2 9\n");
  ASSERT_EQ(bad.result, 1);
  EXPECT_NE(bad.warnings.find("INDEX_CHECK - Warning!\n"), std::string::npos) << bad.warnings;
}

// A format that cannot hold anything of the model refuses the write, saying why; the file is
// left as it was.
TEST_F(LoadModelTest, WritesThatWouldHoldNothingAreRefusedWithAReason) {
  const std::string faces = kTriangleObj;
  const std::string points = "v 0 0 0\nv 1 0 0\nv 5 5 5\n";
  const std::string lines = points + "l 1 2 3\n";
  struct Case {
    const char* model;
    std::string text;
    const char* type;
    const char* line;  // the refusal; null: written
  } cases[] = {
      {"points", points, "pov",
       "POV_WRITE - Error!\n  The model has no faces to write: a POV mesh holds triangles only.\n"},
      {"lines", lines, "pov", "POV_WRITE - Error!\n"},
      {"points", points, "stl",
       "STLA_WRITE - Error!\n  The model has no faces to write: an STL file holds facets only.\n"},
      {"lines", lines, "stl", "STLA_WRITE - Error!\n"},
      {"faces", faces, "vla",
       "VLA_WRITE - Error!\n  The model has no polylines or lone points to write: a VLA file "
       "holds polylines only.\n"},
      {"points", points, "vla", nullptr},
      {"points", points, "hrc", nullptr},
      {"points", points, "dxf", nullptr},
      {"faces", faces, "pov", nullptr},
      // povray drops a triangle whose corners lie on a line, and refuses a mesh left empty.
      {"corners on a line", "v 0.1 0.1 0.1\nv 0.2 0.2 0.2\nv 0.3 0.3 0.3\nf 1 2 3\n", "pov",
       "POV_WRITE - Error!\n  The model has no faces with an area to write"},
      {"a corner repeated and a flat quadrilateral",
       points + "v 2 0 0\nv 3 0 0\nf 1 2 2\nf 1 2 4 5\n", "pov",
       "POV_WRITE - Error!\n  The model has no faces with an area to write"},
      {"one face with an area among flat ones", points + "v 2 0 0\nf 1 2 4\nf 1 2 3\n", "pov",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " as " + c.type);
    Loaded l = Load(scratch, "m.obj", c.text);
    ASSERT_EQ(l.result, 1);
    const std::string name = std::string("out.") + c.type;
    scratch.Write(name, "before");
    const nxModelLoadResult written = l.conv->WriteModel(name.c_str());
    if (!c.line) {
      ASSERT_TRUE(written.ok) << written.message;
      std::unique_ptr<nxModelConverter> back(new nxModelConverter);
      if (std::string(c.type) != "pov") {
        ASSERT_TRUE(back->LoadModel(name.c_str()).ok) << ReadLog(scratch);
        EXPECT_EQ(back->numPoints, l.conv->numPoints);
      }
      continue;
    }
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.message.find(c.line), std::string::npos) << written.message;
    EXPECT_NE(ReadLog(scratch).find(c.line), std::string::npos) << ReadLog(scratch);
    EXPECT_EQ(scratch.Read(name), "before");
  }
}

// Every number a reader can fill in, printed, in every frame: two models read alike print
// alike.
std::string ReadNumbers(nxModelConverter& c) {
  std::string text;
  auto put = [&text](const float value) {
    char number[32];
    snprintf(number, sizeof number, " %.9g", double(value));
    text += number;
  };
  for (int frame = 0, last = c.SelectFrame(0); frame <= last; frame++) {
    c.SelectFrame(frame);
    text += "\nframe";
    for (int p = 0; p < c.numPoints; p++)
      for (int k = 0; k < 3; k++) put(c.pointXYZ[k][p]);
  }
  text += "\npoints";
  for (int p = 0; p < c.numPoints; p++) {
    for (int k = 0; k < 2; k++) put(c.pointUV[k][size_t(p)]);
    for (int k = 0; k < 3; k++) put(c.pointRGB[k][size_t(p)]);
  }
  text += "\nfaces";
  for (int f = 0; f < c.numFaces; f++) {
    for (int k = 0; k < 3; k++) put(c.faceNormal[k][f]);
    for (int j = 0; j < c.faceOrder[f]; j++) {
      text += " " + std::to_string(c.faceVertex[j][f]);
      for (int k = 0; k < 3; k++) put(c.vertexNormal[k][j][f]);
      for (int k = 0; k < 3; k++) put(c.vertexRGB[k][j][f]);
    }
  }
  text += "\nlines";
  for (int i = 0; i < c.numLines; i++) text += " " + std::to_string(c.lineIndex[size_t(i)]);
  text += "\ncolours";
  for (int k = 0; k < 3; k++)
    for (const float v : c.materialRGB[k]) put(v);
  text += "\nplace";
  for (const auto& row : c.transform)
    for (const float v : row) put(v);
  for (int k = 0; k < 3; k++) put(c.pivot[k]);
  for (int k = 0; k < 3; k++) put(c.origin[k]);
  return text;
}

// Files of every reader, each number that may be spoiled marked: with @ in a text file, with the
// float kMarkedNumber in a binary one; each entry names the mark that stands for the number.
const float kMarkedNumber = 12345.5f;

struct MarkedFormat {
  const char* name;
  std::string text;
  int which;  // the mark that stands for the number; the others are 0.25
  const char* reader;
  const char* place;  // where the warning says the number stood; a binary file adds the byte
};

std::vector<MarkedFormat> MarkedFormats() {
  const float kMark = kMarkedNumber;
  const std::string stl =
      "solid s\n  facet normal 0 0 @\n    outer loop\n      vertex 0 0 0\n"
      "      vertex 1 0 0\n      vertex 0 @ 0\n    endloop\n  endfacet\nendsolid s\n";
  const std::string dxf =
      "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1\n 20\n@\n 30\n3\n"
      " 11\n4\n 21\n@\n 31\n6\n  0\nENDSEC\n  0\nEOF\n";
  const std::string ase =
      "*3DSMAX_ASCIIEXPORT 200\n"
      "*GEOMOBJECT {\n"
      "  *NODE_TM {\n"
      "    *TM_ROW0 1 @ 0\n"
      "  }\n"
      "  *MESH {\n"
      "    *MESH_VERTEX_LIST {\n"
      "      *MESH_VERTEX 0 0 0 0\n"
      "      *MESH_VERTEX 1 1 0 0\n"
      "      *MESH_VERTEX 2 0 @ 0\n"
      "    }\n"
      "    *MESH_FACE_LIST {\n"
      "      *MESH_FACE 0: A: 0 B: 1 C: 2\n"
      "    }\n"
      "    *MESH_CVERTLIST {\n"
      "      *MESH_VERTCOL 0 1 @ 0\n"
      "    }\n"
      "    *MESH_NORMALS {\n"
      "      *MESH_FACENORMAL 0 0 0 @\n"
      "      *MESH_VERTEXNORMAL 0 0 @ 1\n"
      "    }\n"
      "  }\n"
      "}\n";
  const std::string iv =
      "#Inventor V2.0 ascii\n"
      "Separator {\n"
      "  ShapeHints { creaseAngle @ }\n"
      "  BaseColor { rgb [ 1 @ 0 ] }\n"
      "  Normal { vector [ 0 0 @ ] }\n"
      "  Coordinate3 { point [ 0 0 0, 1 0 0,\n"
      "    0 @ 0 ] }\n"
      "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] normalIndex [ 0, 0, 0, -1 ] }\n"
      "  Coordinate4 { point [ 0 0 1 1, 1 0 1 1, 0 1 @ 1 ] }\n"
      "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n"
      "}\n";
  const std::string hrc =
      "HRCH: Softimage 4D Creative Environment v3.00\n"
      "model\n"
      "{\n"
      "  mesh\n"
      "  {\n"
      "    vertices 3\n"
      "    {\n"
      "      [0] position 0 0 0\n"
      "      [1] position 1 0 0\n"
      "      [2] position 0 @ 0\n"
      "    }\n"
      "    polygons 1\n"
      "    {\n"
      "      [0] nodes 3\n"
      "      {\n"
      "        [0] vertex 0\n"
      "            normal 0 0 @\n"
      "        [1] vertex 1\n"
      "        [2] vertex 2\n"
      "      }\n"
      "    }\n"
      "  }\n"
      "  spline\n"
      "  {\n"
      "    controlpoints\n"
      "    {\n"
      "      [0] position 5 @ 5\n"
      "      [1] position 2 0 0\n"
      "    }\n"
      "  }\n"
      "}\n";
  // A point array, texture coordinates and a mesh matrix, a pivot and a position key.
  std::string texVerts;
  PutU16(texVerts, 3);
  for (const float v : {0.0f, 0.0f, 1.0f, kMark, 0.0f, 1.0f}) PutFloat(texVerts, v);
  std::string matrix;
  for (const float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, kMark, 0.0f, 0.0f})
    PutFloat(matrix, v);
  std::string pivot, track(20, '\0');
  for (const float v : {0.0f, kMark, 0.0f}) PutFloat(pivot, v);
  for (const float v : {0.0f, kMark, 0.0f}) PutFloat(track, v);
  const std::string tds = TdsFile(TdsObject("a", {{0, 0, 0}, {1, 0, 0}, {0, kMark, 0}}, {{0, 1, 2}},
                                            Chunk(0x4140, texVerts) + Chunk(0x4160, matrix)),
                                  Chunk(0xB002, Chunk(0xB013, pivot) + Chunk(0xB020, track)));
  // Two frames of a triangle, frames 52 bytes each from byte 92.
  Md2Model md2;
  md2.texCoords = {{0, 0}, {64, 0}, {0, 64}};
  md2.numVertices = 3;
  md2.triangles = {{0, 1, 2, 0, 1, 2}};
  md2.frames = {{{1, kMark, 1}, {0, 0, 0}, "one", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                {{1, 1, 1}, {0, 0, kMark}, "two", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}}};
  return {
      {"m.obj", "v 0 0 0\nv 1 0 0\n# x\nv 0 @ 0\nvn 0 0 @\nf 1//1 2//1 3//1\n", 0, "OBJ_READ",
       "Line 4"},
      {"m.obj", "v 0 0 0\nv 1 0 0\n# x\nv 0 @ 0\nvn 0 0 @\nf 1//1 2//1 3//1\n", 1, "OBJ_READ",
       "Line 5"},
      {"m.stl", stl, 0, "STLA_READ", "Line 2"},
      {"m.stl", stl, 1, "STLA_READ", "Line 6"},
      {"m.dxf", dxf, 0, "DXF_READ", "Line 10"},
      // Not the value the first end of the line had.
      {"m.dxf", dxf, 1, "DXF_READ", "Line 16"},
      {"m.vla", "set x\nP 0 0 0\nL 1 @ 0\n", 0, "VLA_READ", "Line 3"},
      {"m.ase", ase, 0, "ASE_READ", "Line 4"},
      {"m.ase", ase, 1, "ASE_READ", "Line 10"},
      {"m.ase", ase, 2, "ASE_READ", "Line 16"},
      {"m.ase", ase, 3, "ASE_READ", "Line 19"},
      {"m.ase", ase, 4, "ASE_READ", "Line 20"},
      {"m.iv", iv, 0, "IV_READ", "Line 3"},
      {"m.iv", iv, 1, "IV_READ", "Line 4"},
      {"m.iv", iv, 2, "IV_READ", "Line 5"},
      {"m.iv", iv, 3, "IV_READ", "Line 7"},
      {"m.iv", iv, 4, "IV_READ", "Line 9"},
      {"m.hrc", hrc, 0, "HRC_READ", "Line 10"},
      {"m.hrc", hrc, 1, "HRC_READ", "Line 17"},
      {"m.hrc", hrc, 2, "HRC_READ", "Line 27"},
      {"m.smf", "v 0 0 0\nv 1 0 0\nv 0 @ 0\nf 1 2 3\n", 0, "SMF_READ", "Line 3"},
      {"m.3ds", tds, 0, "TDS_READ", "Chunk 4110 (POINT_ARRAY) at position 46"},
      {"m.3ds", tds, 1, "TDS_READ", "Chunk 4140 (TEX_VERTS) at position 106"},
      {"m.3ds", tds, 2, "TDS_READ", "Chunk 4160 (MESH_MATRIX) at position 138"},
      {"m.3ds", tds, 3, "TDS_READ", "Chunk B013 (PIVOT) at position 204"},
      {"m.3ds", tds, 4, "TDS_READ", "Chunk B020 (POS_TRACK_TAG) at position 222"},
      {"m.md2", Md2File(md2), 0, "MD2_READ", "Frame 0 at position 92"},
      {"m.md2", Md2File(md2), 1, "MD2_READ", "Frame 1 at position 144"},
  };
}

// Numbers that are no finite float are read as 0, and the load says where each stood: the line
// in a text file, the chunk or frame and the byte in a binary one. So are words of a text file
// that stand where a number belongs and are not wholly one ("1.5abc" is not 1.5, "+-1" not -1).
// Whatever the number stood for (a point, a normal, a colour, a texture coordinate, a matrix, a
// frame's scale), the model is the one whose number is 0, and it is written as any other. The
// largest float, as a short spelling gives it, is a finite number: read as itself, untold.
TEST_F(LoadModelTest, NumbersThatAreNotFiniteAreNamedWithTheirPlace) {
  const float kMark = kMarkedNumber;
  const std::vector<MarkedFormat> formats = MarkedFormats();
  std::string mark;
  PutFloat(mark, kMark);
  const char* const kNotFinite = "is not a finite number";
  const char* const kNotANumber = "is not a number";
  const struct Number {
    const char* text;
    float value;       // in a binary file, shown as "%g" shows it
    const char* says;  // what the warning says of it; null for a number read as it is
  } numbers[] = {{"nan", NAN, kNotFinite},
                 {"-inf", -INFINITY, kNotFinite},
                 {"1e39", INFINITY, kNotFinite},
                 {"-nan", -NAN, kNotFinite},
                 {"INF", INFINITY, kNotFinite},
                 {"infinity", INFINITY, kNotFinite},
                 {"-1e40", -INFINITY, kNotFinite},
                 // Words of text files only: a binary file's numbers are all numbers.
                 {"abc", 0, kNotANumber},
                 {"1.5abc", 0, kNotANumber},
                 {"nanx", 0, kNotANumber},
                 {"infx", 0, kNotANumber},
                 {"0x10", 0, kNotANumber},
                 {"1e39x", 0, kNotANumber},
                 {"1.2.3", 0, kNotANumber},
                 {"+-1", 0, kNotANumber},
                 {"-+1", 0, kNotANumber},
                 // The largest float as "%.9g" writes it, and in its fewest digits.
                 {"3.40282347e+38", FLT_MAX, nullptr},
                 {"3.4028235e38", FLT_MAX, nullptr}};
  // The largest float in its every digit, which every reader has always read as itself.
  const Number largest = {"340282346638528859811704183484516925440", FLT_MAX, nullptr};
  for (const MarkedFormat& format : formats) {
    const bool binary = format.name == std::string("m.3ds") || format.name == std::string("m.md2");
    const std::string& marker = binary ? mark : std::string("@");
    // The file with the number at the mark that stands for it; byte tells where that is.
    auto spoil = [&](const Number& number, size_t* byte) {
      std::string text = format.text;
      for (int k = 0;; k++) {
        const size_t at = text.find(marker);
        if (at == std::string::npos) break;
        std::string value;
        if (binary) PutFloat(value, k == format.which ? number.value : 0.25f);
        else value = k == format.which ? number.text : "0.25";
        if (k == format.which) *byte = at;
        text.replace(at, marker.size(), value);
      }
      return text;
    };
    size_t byte = 0;
    Loaded zero = Load(scratch, format.name, spoil({"0", 0.0f, ""}, &byte));
    ASSERT_EQ(zero.result, 1) << format.name << " " << format.which << zero.message;
    EXPECT_EQ(zero.warnings, "") << format.name << " " << format.which;
    const std::string alike = ReadNumbers(*zero.conv);
    for (const Number& number : numbers) {
      if (binary && number.says != kNotFinite) continue;
      SCOPED_TRACE(std::string(format.name) + " " + std::to_string(format.which) + " " +
                   number.text);
      Loaded l = Load(scratch, format.name, spoil(number, &byte));
      EXPECT_EQ(l.result, 1) << l.message;
      if (l.result != 1) continue;
      if (!number.says) {
        Loaded exact = Load(scratch, format.name, spoil(largest, &byte));
        ASSERT_EQ(exact.result, 1) << exact.message;
        EXPECT_EQ(l.warnings.find(kNotFinite), std::string::npos) << l.warnings;
        EXPECT_EQ(l.warnings, exact.warnings);
        EXPECT_EQ(ReadNumbers(*l.conv), ReadNumbers(*exact.conv));
        continue;
      }
      char shown[32];
      snprintf(shown, sizeof shown, "%g", double(number.value));
      const std::string line = std::string(format.reader) + " - Warning!\n  " + format.place +
                               (binary ? ", byte " + std::to_string(byte) : std::string()) + ": '" +
                               (binary ? shown : number.text) + "' " + number.says +
                               "; it was read as 0.\n";
      EXPECT_NE(l.warnings.find(line), std::string::npos) << line << l.warnings;
      EXPECT_NE(ReadLog(scratch).find(line), std::string::npos);
      // The number was read as 0.
      EXPECT_EQ(ReadNumbers(*l.conv), alike);
      // And the model is written as any other, in its own format and as OBJ.
      if (&number != numbers) continue;
      for (const char* type : {format.name + 2, "obj"}) {
        if (!nxModelFormatTable::FindWriter(type)) continue;
        const nxModelLoadResult written = l.conv->WriteModel((std::string("out.") + type).c_str());
        EXPECT_TRUE(written.ok) << type << written.message;
      }
    }
  }
}

// Beyond the first ten warnings of a kind, the rest are counted.
TEST_F(LoadModelTest, WarningsBeyondTheFirstTenAreCounted) {
  std::string many;
  for (int i = 0; i < 25; i++) many += "v nan 0 0\n";
  Loaded l = Load(scratch, "m.obj", many);
  ASSERT_EQ(l.result, 1);
  EXPECT_NE(l.warnings.find("Line 10: 'nan'"), std::string::npos);
  EXPECT_EQ(l.warnings.find("Line 11: 'nan'"), std::string::npos);
  EXPECT_NE(l.warnings.find("  15 more numbers that are not finite were read as 0.\n"),
            std::string::npos)
      << l.warnings;
  // Words that are not numbers are counted apart.
  many.clear();
  for (int i = 0; i < 12; i++) many += "v 0 0 0\nv 1 0 0\nv 0 1abc 0\nf -3 -2 -1\n";
  l = Load(scratch, "m.obj", many);
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->numPoints, 36);
  EXPECT_NE(l.warnings.find("Line 39: '1abc' is not a number"), std::string::npos) << l.warnings;
  EXPECT_EQ(l.warnings.find("Line 43: '1abc'"), std::string::npos);
  EXPECT_NE(l.warnings.find("  2 more words that are not numbers were read as 0.\n"),
            std::string::npos)
      << l.warnings;
}

// A word where a number belongs that is not wholly one no longer ends a list, drops its item or
// stops the read: the model keeps its every point and face, with the word read as 0.
TEST_F(LoadModelTest, WordsThatAreNotNumbersKeepTheModelWhole) {
  const std::string ivHead = "#Inventor V2.0 ascii\nSeparator {\n  Coordinate3 {\n    point [\n";
  const std::string ivTail = "    ]\n  }\n  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n";
  const struct Case {
    const char* name;
    std::string text;
    const char* warning;
  } cases[] = {
      // On a line of its own, the word ended the list: 2 of 3 points, and the face was dropped.
      {"m.iv", ivHead + "      0 0 0,\n      1 0 0,\n      abc\n      1 0,\n" + ivTail,
       "IV_READ - Warning!\n  Line 7: 'abc' is not a number; it was read as 0.\n"},
      // On the list's first line, it took the rest of the line with it, the brackets too.
      {"m.iv",
       "#Inventor V2.0 ascii\nSeparator {\n  Coordinate3 { point [ abc 0 0, 1 0 0, 0 1 0 ] }\n"
       "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n",
       "IV_READ - Warning!\n  Line 3: 'abc' is not a number; it was read as 0.\n"},
      {"m.ase",
       "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n  *MESH {\n    *MESH_VERTEX_LIST {\n"
       "      *MESH_VERTEX 0 0 0 0\n      *MESH_VERTEX 1 1 0 0\n      *MESH_VERTEX 2 nanx 1 0\n"
       "    }\n    *MESH_FACE_LIST {\n      *MESH_FACE 0: A: 0 B: 1 C: 2\n    }\n  }\n}\n",
       "ASE_READ - Warning!\n  Line 7: 'nanx' is not a number; it was read as 0.\n"},
      {"m.stl",
       "solid s\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
       "      vertex 0 1 infx\n    endloop\n  endfacet\nendsolid s\n",
       "STLA_READ - Warning!\n  Line 6: 'infx' is not a number; it was read as 0.\n"},
      {"m.smf", "v 0 0 0\nv 1 0 0\nv 0 1 0x0\nf 1 2 3\n",
       "SMF_READ - Warning!\n  Line 3: '0x0' is not a number; it was read as 0.\n"},
      {"m.hrc",
       "HRCH: Softimage 4D Creative Environment v3.00\nmodel\n{\n  mesh\n  {\n    vertices 3\n"
       "    {\n      [0] position 0 0 0\n      [1] position 1 0 0\n      [2] position 0 1 z\n"
       "    }\n    polygons 1\n    {\n      [0] nodes 3\n      {\n        [0] vertex 0\n"
       "        [1] vertex 1\n        [2] vertex 2\n      }\n    }\n  }\n}\n",
       "HRC_READ - Warning!\n  Line 10: 'z' is not a number; it was read as 0.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Loaded l = Load(scratch, c.name, c.text);
    ASSERT_EQ(l.result, 1) << l.message;
    EXPECT_NE(l.warnings.find(c.warning), std::string::npos) << l.warnings;
    ASSERT_EQ(l.conv->numPoints, 3);
    ASSERT_EQ(l.conv->numFaces, 1);
    EXPECT_EQ(l.conv->faceOrder[0], 3);
    // The word's number is 0, and the others are where they stood.
    float sum = 0;
    for (int p = 0; p < 3; p++)
      for (int k = 0; k < 3; k++) sum += l.conv->pointXYZ[k][p];
    EXPECT_EQ(sum, 2.0f);
  }
}

// A word that starts as an index but is not wholly one would name a corner the file does not
// have, read for its first digits, or leave one out, read as 0: the file is refused, and the
// word named with its line.
TEST_F(LoadModelTest, IndicesThatAreNotWhollyIndicesAreRefused) {
  const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const std::string ase =
      "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n  *MESH {\n    *MESH_VERTEX_LIST {\n"
      "      *MESH_VERTEX 0 0 0 0\n      *MESH_VERTEX 1 1 0 0\n      *MESH_VERTEX 2 0 1 0\n"
      "    }\n    *MESH_FACE_LIST {\n      *MESH_FACE 0: A: 0 B: 1 C: 2\n    }\n  }\n}\n";
  const std::string hrc =
      "HRCH: Softimage 4D Creative Environment v3.00\nmodel\n{\n  mesh\n  {\n    vertices 3\n"
      "    {\n      [0] position 0 0 0\n      [1] position 1 0 0\n      [2] position 0 1 0\n"
      "    }\n    polygons 1\n    {\n      [0] nodes 3\n      {\n        [0] vertex 0\n"
      "        [1] vertex 1\n        [2] vertex 2\n      }\n    }\n  }\n}\n";
  // A polyface mesh of three places and one face, its flags on line 8, the face's third corner
  // on lines 47 (the code) and 48 (the value).
  auto polyface = [](const std::string& flags, const std::string& code, const std::string& corner) {
    std::string text = "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n 70\n" + flags + "\n";
    for (const char* place : {"0\n 20\n0", "1\n 20\n0", "0\n 20\n1"})
      text += std::string("  0\nVERTEX\n 10\n") + place + "\n 30\n0\n 70\n64\n";
    return text + "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n" + code + "\n" + corner +
           "\n  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"m.obj", points + "f 1 2x 3\n", "OBJ_READ - Error!\n  Line 4: '2x' is not an index.\n"},
      {"m.obj", points + "vn 0 0 1\nf 1//1 2//1 3//1.5\n",
       "OBJ_READ - Error!\n  Line 5: '3//1.5' is not an index.\n"},
      {"m.obj", points + "l 1 2,3\n", "OBJ_READ - Error!\n  Line 4: '2,3' is not an index.\n"},
      {"m.smf", points + "f 1 2 3x\n", "SMF_READ - Error!\n  Line 4: '3x' is not an index.\n"},
      {"m.ase", replaced(ase, "B: 1", "B: 1x"),
       "ASE_READ - Error!\n  Line 10: '1x' is not an index.\n"},
      {"m.ase",
       "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n  *MESH {\n    *MESH_VERTEX_LIST {\n"
       "      *MESH_VERTEX 0 0 0 0\n      *MESH_VERTEX 1.5 1 0 0\n    }\n  }\n}\n",
       "ASE_READ - Error!\n  Line 6: '1.5' is not an index.\n"},
      {"m.hrc", replaced(hrc, "vertex 1", "vertex 1x"),
       "HRC_READ - Error!\n  Line 17: '1x' is not an index.\n"},
      {"m.iv",
       "#Inventor V2.0 ascii\nSeparator {\n  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
       "  IndexedFaceSet { coordIndex [ 0, 1.0, 2, -1 ] }\n}\n",
       "IV_READ - Error!\n  Line 4: '1.0' is not an index.\n"},
      // A word that is no index at all ends no face: the face would lose its corners behind it.
      {"m.obj", points + "f 1 2 abc\n", "OBJ_READ - Error!\n  Line 4: 'abc' is not an index.\n"},
      {"m.obj", points + "f 1 2 - 3\n", "OBJ_READ - Error!\n  Line 4: '-' is not an index.\n"},
      {"m.obj", points + "l 1 x 3\n", "OBJ_READ - Error!\n  Line 4: 'x' is not an index.\n"},
      {"m.smf", points + "f 1 2 abc\n", "SMF_READ - Error!\n  Line 4: 'abc' is not an index.\n"},
      {"m.ase", replaced(ase, "C: 2", "C: abc"),
       "ASE_READ - Error!\n  Line 10: 'abc' is not an index.\n"},
      {"m.ase", replaced(ase, "*MESH_VERTEX 1 ", "*MESH_VERTEX - "),
       "ASE_READ - Error!\n  Line 6: '-' is not an index.\n"},
      {"m.ase", replaced(ase, "FACE 0:", "FACE 0x:"),
       "ASE_READ - Error!\n  Line 10: '0x:' is not an index.\n"},
      {"m.hrc", replaced(hrc, "vertex 1", "vertex abc"),
       "HRC_READ - Error!\n  Line 17: 'abc' is not an index.\n"},
      {"m.dxf", polyface("64", " 73", "2x"),
       "DXF_READ - Error!\n  Line 48: '2x' is not an index.\n"},
      {"m.dxf", polyface("64", " 73", "1.5"),
       "DXF_READ - Error!\n  Line 48: '1.5' is not an index.\n"},
      {"m.dxf", polyface("64", " 73", "1e1"),
       "DXF_READ - Error!\n  Line 48: '1e1' is not an index.\n"},
      {"m.dxf", polyface("64", " 73", "0x2"),
       "DXF_READ - Error!\n  Line 48: '0x2' is not an index.\n"},
      // Counts, flags and group codes read for their first digits make another model too.
      {"m.dxf", polyface("64", "10x", "0"),
       "DXF_READ - Error!\n  Line 47: '10x' is not a group code.\n"},
      {"m.dxf", polyface("64x", " 73", "3"),
       "DXF_READ - Error!\n  Line 8: '64x' is not a whole number.\n"},
      {"m.hrc", replaced(hrc, "nodes 3", "nodes 3x"),
       "HRC_READ - Error!\n  Line 14: '3x' is not a whole number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Loaded l = Load(scratch, c.name, c.text);
    EXPECT_EQ(l.result, 0);
    EXPECT_NE(l.message.find(c.reason), std::string::npos) << l.message;
  }
  // Every other form of an OBJ corner is read as before.
  Loaded l = Load(scratch, "m.obj", points + "vn 0 0 1\nf 1/1/1 2//1 3/2\nl 1 2/5 3\n");
  ASSERT_EQ(l.result, 1) << l.message;
  EXPECT_EQ(l.conv->numFaces, 1);
  EXPECT_EQ(l.conv->faceOrder[0], 3);
  // And the polyface mesh whose words are whole, which is read.
  l = Load(scratch, "m.dxf", polyface("64", " 73", "3"));
  ASSERT_EQ(l.result, 1) << l.message;
  ASSERT_EQ(l.conv->numFaces, 1);
  EXPECT_EQ(l.conv->faceOrder[0], 3);
}

// A face's normal is its direction however large or small it is, and every writer writes it as
// a number.
TEST_F(LoadModelTest, NormalsPointAlongTheFaceAtAnyScale) {
  for (const double scale : {1.0, 1e10, 2e19, 1e30, 1e38, 1e-12, 1e-20, 1e-30}) {
    SCOPED_TRACE(scale);
    char text[512];
    // A triangle tilted half way between +z and -y, and a quadrilateral in the plane z = 0.
    snprintf(text, sizeof text,
             "v 0 0 0\nv %.9g 0 0\nv 0 %.9g %.9g\nv %.9g %.9g 0\nv 0 %.9g 0\n"
             "f 1 2 3\nf 1 2 4 5\n",
             scale, scale, scale, scale, scale, scale);
    Loaded l = Load(scratch, "m.obj", text);
    ASSERT_EQ(l.result, 1) << l.message;
    const nxModel& c = *l.conv;
    const float h = float(std::sqrt(0.5));
    const float want[2][3] = {{0, -h, h}, {0, 0, 1}};
    for (int f = 0; f < 2; f++)
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(c.faceNormal[k][f], want[f][k], 1e-6) << "face " << f;
        for (int j = 0; j < c.faceOrder[f]; j++)
          EXPECT_NEAR(c.vertexNormal[k][j][f], want[f][k], 1e-6) << "face " << f << " slot " << j;
      }
    // Point 3 (the second, on both faces) has their normals' mean.
    const float mean[3] = {0, -h / std::sqrt(2 + 2 * h), (1 + h) / std::sqrt(2 + 2 * h)};
    for (int k = 0; k < 3; k++) EXPECT_NEAR(c.pointNormal[k][1], mean[k], 1e-6);
    for (const char* type : {"stl", "obj", "ase", "iv", "hrc", "pov", "txt", "smf", "dxf"}) {
      const std::string name = std::string("out.") + type;
      l.conv->outputName = name;
      ASSERT_EQ(l.conv->DATA_WRITE(), 1) << type << ReadLog(scratch);
      // Every word that reads as a number reads as a finite one.
      const std::string written = scratch.Read(name);
      for (size_t at = 0; at < written.size();) {
        const size_t end = std::min(written.find_first_of(" \t\r\n,<>[]{}()", at), written.size());
        const std::string word = written.substr(at, end - at);
        char* stop = nullptr;
        const double value = strtod(word.c_str(), &stop);
        const bool number = !word.empty() && stop == word.c_str() + word.size();
        EXPECT_FALSE(number && !std::isfinite(value)) << type << ": " << word;
        at = end + 1;
      }
    }
  }
}

// Finite numbers may still give a point past a float's range: a frame's scale times a vertex,
// plus its translation, or a coordinate through a small weight. The load names the point,
// takes the coordinate as 0, and the model is written as any other.
TEST_F(LoadModelTest, PointsThatComeOutNotFiniteAreNamed) {
  Md2Model md2;
  md2.texCoords = {{0, 0}, {64, 0}, {0, 64}};
  md2.numVertices = 3;
  md2.triangles = {{0, 1, 2, 0, 1, 2}};
  md2.frames = {{{3.4e38f, 1, 1}, {0, 0, 0}, "one", {{0, 0, 0}, {255, 0, 0}, {0, 1, 0}}}};
  const std::string times = Md2File(md2);
  md2.frames = {{{1, 1e38f, 1}, {0, 3.4e38f, 0}, "one", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}};
  const std::string plus = Md2File(md2);
  const struct Case {
    const char* name;
    std::string text;
    int point, axis;  // the coordinate that came out not finite
    const char* warning;
  } cases[] = {
      {"m.md2", times, 1, 0,
       "MD2_READ - Warning!\n  Frame 0 at position 92: the x of vertex 1 at byte 136 (255 x "
       "3.4e+38 + 0) is not finite; it was taken as 0.\n"},
      {"m.md2", plus, 2, 1,
       "MD2_READ - Warning!\n  Frame 0 at position 92: the y of vertex 2 at byte 141 (1 x 1e+38 "
       "+ 3.4e+38) is not finite; it was taken as 0.\n"},
      {"m.iv",
       "#Inventor V2.0 ascii\nSeparator {\n"
       "  Coordinate4 { point [ 0 0 0 1, 1 0 0 1, 1e30 0 1 1e-30 ] }\n"
       "  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n",
       2, 0,
       "IV_READ - Warning!\n  Line 3: the x of point 2 (1e+30 / 1e-30) is not finite; it was "
       "taken as 0.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    Loaded l = Load(scratch, c.name, c.text);
    ASSERT_EQ(l.result, 1) << l.message;
    EXPECT_NE(l.warnings.find(c.warning), std::string::npos) << l.warnings;
    EXPECT_NE(ReadLog(scratch).find(c.warning), std::string::npos);
    l.conv->SelectFrame(0);
    ASSERT_EQ(l.conv->numPoints, 3);
    EXPECT_EQ(l.conv->pointXYZ[c.axis][c.point], 0.0f);
    const nxModelLoadResult written = l.conv->WriteModel("out.obj");
    EXPECT_TRUE(written.ok) << written.message;
  }
}

// The numbers of a file written: words of a text file that read as numbers, and the floats of
// a 3DS file's chunks that hold them (points, matrices, pivots and the keys); the first one that
// is not finite, or "" when all are.
std::string NotFiniteWritten(const std::string& type, const std::string& bytes) {
  if (type != "3ds") {
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = std::min(bytes.find_first_of(" \t\r\n,<>[]{}()", at), bytes.size());
      const std::string word = bytes.substr(at, end - at);
      char* stop = nullptr;
      const double value = strtod(word.c_str(), &stop);
      if (!word.empty() && stop == word.c_str() + word.size() && !std::isfinite(value)) return word;
      at = end + 1;
    }
    return "";
  }
  auto u16 = [&](size_t at) {
    return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | uint32_t(u16(at + 2)) << 16; };
  std::string found;
  // Chunks holding chunks (an object's name first), and where the floats of the others lie.
  std::function<void(size_t, size_t)> walk = [&](size_t pos, size_t end) {
    while (found.empty() && pos + 6 <= end) {
      const unsigned tag = u16(pos);
      const size_t length = u32(pos + 2);
      if (length < 6 || pos + length > end) return;
      const size_t body = pos + 6, stop = pos + length;
      size_t floats = stop;  // where the chunk's floats begin, stop for none
      if (tag == 0x4D4D || tag == 0x3D3D || tag == 0x4100 || tag == 0xB000 || tag == 0xB002)
        walk(body, stop);
      else if (tag == 0x4000) walk(bytes.find('\0', body) + 1, stop);
      else if (tag == 0x4110) floats = body + 2;
      else if (tag == 0x0100 || tag == 0x4160 || tag == 0xB013) floats = body;
      else if (tag == 0xB020 || tag == 0xB021 || tag == 0xB022) floats = body + 20;
      for (size_t at = floats; at + 4 <= stop && found.empty(); at += 4) {
        const uint32_t bits = u32(at);
        float value;
        memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
          char text[64];
          snprintf(text, sizeof text, "chunk %04X, byte %zu", tag, at);
          found = text;
        }
      }
      pos = stop;
    }
  };
  walk(0, bytes.size());
  return found;
}

// A model holding a number that is not finite (made by a caller, or read from a binary file),
// or whose placement gives one, is written by no writer that would write it: no reader would
// take the text back as the number, nor a 3DS reader the key. Every other writer writes it, and
// every file written holds finite numbers only.
TEST_F(LoadModelTest, WritesOfNumbersThatAreNotFiniteAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(nxModelConverter&);
    const char* refusedBy;  // the types whose writers refuse it, "all" for every one
    const char* reason;
  } cases[] = {
      {"a coordinate", [](nxModelConverter& c) { c.pointXYZ[1][2] = NAN; }, "all",
       "DATA_WRITE - Error!\n  The model holds a number that is not finite (the y of point 2)"},
      {"a face normal", [](nxModelConverter& c) { c.faceNormal[2][0] = INFINITY; }, "all",
       "DATA_WRITE - Error!\n  The model holds a number that is not finite (the normal's z of "
       "face 0)"},
      {"a corner normal", [](nxModelConverter& c) { c.vertexNormal[0][1][0] = -INFINITY; }, "all",
       "DATA_WRITE - Error!\n  The model holds a number that is not finite (the normal's x of a "
       "corner of face 0)"},
      {"a texture coordinate", [](nxModelConverter& c) { c.pointUV[0][1] = NAN; }, "all",
       "DATA_WRITE - Error!\n  The model holds a number that is not finite (a texture coordinate "
       "of point 1)"},
      {"the pivot", [](nxModelConverter& c) { c.pivot[1] = NAN; }, "3ds txt",
       "_WRITE - Error!\n  The model holds a number that is not finite (the pivot's y): no file "
       "could hold it.\n"},
      {"the origin", [](nxModelConverter& c) { c.origin[2] = INFINITY; }, "txt",
       "TXT_WRITE - Error!\n  The model holds a number that is not finite (the origin's z)"},
      // A 3DS file holds the mesh matrix rebuilt from what is finite.
      {"the transformation matrix", [](nxModelConverter& c) { c.transform[3][1] = NAN; }, "txt",
       "TXT_WRITE - Error!\n  The model holds a number that is not finite (the transformation "
       "matrix's row 3, column 1)"},
      {"a colour of the table",
       [](nxModelConverter& c) {
         for (int k = 0; k < 3; k++) c.materialRGB[k].assign(2, k == 2 ? NAN : 0.5f);
         c.numColors = 2;
       },
       "iv", "IV_WRITE - Error!\n  The model holds a number that is not finite (colour 0's blue)"},
      // Axes longer than a float holds: the scale key's.
      {"long axes",
       [](nxModelConverter& c) {
         c.transform[0][0] = c.transform[0][1] = c.transform[1][1] = 3e38f;
         c.transform[1][0] = -3e38f;
       },
       "3ds",
       "TDS_WRITE - Error!\n  The model's placement gives a number that is not finite (the scale "
       "key's x): no file could hold it.\n"},
      // A translation and a pivot that add up past a float's range: the position key's.
      {"a far place",
       [](nxModelConverter& c) {
         c.transform[3][0] = 3e38f;
         c.pivot[0] = 3e38f;
       },
       "3ds",
       "TDS_WRITE - Error!\n  The model's placement gives a number that is not finite (the "
       "position key's x): no file could hold it.\n"},
  };
  const char* const types[] = {"3ds", "ase", "dxf", "hrc", "iv", "obj",
                               "pov", "smf", "stl", "txt", "vla"};
  for (const Case& c : cases) {
    for (const char* type : types) {
      SCOPED_TRACE(std::string(c.what) + " in " + type);
      // A triangle and a polyline: every format holds one or the other.
      Loaded l = Load(scratch, "m.obj", std::string(kTriangleObj) + "l 1 2\n");
      ASSERT_EQ(l.result, 1);
      c.spoil(*l.conv);
      const std::string name = std::string("out.") + type;
      scratch.Write(name, "old");
      const nxModelLoadResult written = l.conv->WriteModel(name.c_str());
      const std::string refusers = std::string(" ") + c.refusedBy + " ";
      if (refusers == " all " ||
          refusers.find(std::string(" ") + type + " ") != std::string::npos) {
        EXPECT_FALSE(written.ok);
        EXPECT_NE(written.message.find(c.reason), std::string::npos) << written.message;
        EXPECT_EQ(scratch.Read(name), "old");
        continue;
      }
      EXPECT_TRUE(written.ok) << written.message;
      EXPECT_EQ(NotFiniteWritten(type, scratch.Read(name)), "");
    }
  }
  // A 3DS file whose mesh matrix has axes that long reads as it is, and is refused as above.
  std::string matrix;
  for (const float v :
       {3e38f, 3e38f, 0.0f, -3e38f, 3e38f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
    PutFloat(matrix, v);
  Loaded l = Load(scratch, "m.3ds",
                  TdsFile(TdsObject("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}},
                                    Chunk(0x4160, matrix))));
  ASSERT_EQ(l.result, 1) << l.message;
  const nxModelLoadResult written = l.conv->WriteModel("out.3ds");
  EXPECT_FALSE(written.ok);
  EXPECT_NE(written.message.find("(the scale key's x)"), std::string::npos) << written.message;
}

}  // namespace
