#include <gtest/gtest.h>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;
using ObjFileTest = nxtest::ScratchTest;

TEST_F(ObjFileTest, FacesTakeTheirNormalsByIndex) {
  Loaded l = Load(scratch, "m.obj",
                  "# comment\n  $ another\n"
                  "v 0 0 0\nV 1 0 0\nv 0 1 0\n"
                  "vn 0 0 1\n"
                  "f 1//1 2/7/1 3/5/2\n"  // the third corner names a normal that comes later
                  "vn 1 0 0\n"
                  "vt 0.5 0.5\nusemtl red\nmtllib x.mtl\ng group\ns 1\no thing\n"
                  "frobnicate 1 2\n");
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  EXPECT_EQ(c.numPoints, 3);
  EXPECT_EQ(c.numFaces, 1);
  EXPECT_EQ(l.conv->numComments, 2);
  EXPECT_EQ(l.conv->numBad, 1);
  for (int j = 0; j < 3; j++) EXPECT_EQ(c.faceVertex[j][0], j);
  EXPECT_EQ(c.vertexNormal[2][0][0], 1.0f);
  EXPECT_EQ(c.vertexNormal[2][1][0], 1.0f);
  // Slot 2 had no normal when it was read: the load computed it from the corners.
  EXPECT_EQ(c.vertexNormal[0][2][0], 0.0f);
  EXPECT_EQ(c.vertexNormal[2][2][0], 1.0f);
  EXPECT_NE(ReadLog(scratch).find("SET_VERTEX_NORMAL: Recomputed 1 face vertex normals.\n"),
            std::string::npos);
}

TEST_F(ObjFileTest, NumbersAreRangeCheckedAndMissingOnesAreZero) {
  Loaded l = Load(scratch, "m.obj",
                  "v 1 2\n"
                  "v 1e39 -5e300 3\n"
                  "v nan inf 2.5\n"
                  "v 1e-50 0x10 -0\n");
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  ASSERT_EQ(c.numPoints, 4);
  EXPECT_EQ(c.pointXYZ[2][0], 0.0f);
  EXPECT_EQ(c.pointXYZ[0][1], 0.0f);
  EXPECT_EQ(c.pointXYZ[1][1], 0.0f);
  EXPECT_EQ(c.pointXYZ[2][1], 3.0f);
  EXPECT_EQ(c.pointXYZ[0][2], 0.0f);
  EXPECT_EQ(c.pointXYZ[2][2], 2.5f);
  EXPECT_EQ(l.conv->numBad, 5);  // two overflows, nan, inf and a hexadecimal number
  // No exporter writes a hexadecimal number: it is named, not read for what C makes of it.
  EXPECT_EQ(c.pointXYZ[1][3], 0.0f);
  EXPECT_NE(l.warnings.find("OBJ_READ - Warning!\n  Line 4: '0x10' is not a number; it was read "
                            "as 0.\n"),
            std::string::npos)
      << l.warnings;
}

// A '#' ends a line's data, also straight behind a number or an index, as it starts a comment
// line.
TEST_F(ObjFileTest, AHashEndsALinesData) {
  Loaded l = Load(scratch, "m.obj",
                  "v 0 0 0 # the origin\nv 1 0 0\nv 0 1 5#tail\nv 2 2#2\n"
                  "f 1 2 3 # a triangle\nf 1 2 4#\nl 1 2/1# a polyline\nl 3 4 #\n");
  ASSERT_EQ(l.result, 1) << l.message;
  EXPECT_EQ(l.warnings, "");
  const nxModel& c = *l.conv;
  ASSERT_EQ(c.numPoints, 4);
  EXPECT_EQ(c.pointXYZ[2][2], 5.0f);
  EXPECT_EQ(c.pointXYZ[1][3], 2.0f);
  EXPECT_EQ(c.pointXYZ[2][3], 0.0f);
  EXPECT_EQ(Faces(c), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 1, 3}}));
  EXPECT_EQ(std::vector<int>(c.lineIndex.begin(), c.lineIndex.begin() + c.numLines),
            (std::vector<int>{0, 1, -1, 2, 3, -1}));
}

TEST_F(ObjFileTest, LongFacesKeepAllCornersAndPolylinesEndWithMarkers) {
  std::string text;
  for (int i = 0; i < 12; i++)
    text += "v " + std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
  text += "f 1 2 3 4 5 6 7 8 9 10 11 12\n";
  text += "l 1 2 3\nL 4 5/2 6\n";
  Loaded l = Load(scratch, "m.obj", text);
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  EXPECT_EQ(c.numFaces, 1);
  EXPECT_EQ(c.faceOrder[0], 12);
  EXPECT_EQ(c.faceVertex[11][0], 11);
  const int items[] = {0, 1, 2, -1, 3, 4, -1};
  ASSERT_EQ(c.numLines, 7);
  for (int i = 0; i < 7; i++) EXPECT_EQ(c.lineIndex[i], items[i]) << i;
}

TEST_F(ObjFileTest, WrittenModelReadsBackAndKeepsTheLayout) {
  Loaded l = Load(scratch, "m.obj",
                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                  "f 1 2 3 4\nf 1 3 2\nl 1 2 3\nl 4 1\n");
  ASSERT_EQ(l.result, 1);
  nxModelConverter& c = *l.conv;
  c.outputName = "out.obj";
  ASSERT_EQ(c.DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.obj");
  EXPECT_EQ(text.rfind("# out.obj created by MORPHEX.\n# Original data in m.obj.\n\ng MORPHEX\n\n"
                       "v 0.000000 0.000000 0.000000 1.000000\n",
                       0),
            0u);
  EXPECT_NE(text.find("\nf 1//1 2//2 3//3 4//4\nf 1//5 3//6 2//7\n\nl 1 2 3\nl 4 1\n\n"),
            std::string::npos)
      << text;
  Loaded back = Load(scratch, "out.obj", text);
  ASSERT_EQ(back.result, 1);
  EXPECT_EQ(Triangles(*back.conv), Triangles(c));
  EXPECT_EQ(back.conv->numLines, 7);
  EXPECT_EQ(back.conv->faceOrder[0], 4);
  EXPECT_EQ(back.conv->vertexNormal[2][3][0], c.vertexNormal[2][3][0]);
}

// Points that no face or line holds are point elements: other readers keep no vertex that no
// element names.
TEST_F(ObjFileTest, ModelWithoutFacesWritesHeaderPointsPointElementsAndOneEmptyLine) {
  Loaded l = Load(scratch, "p.obj", "v 1 2 3\nv 4 5 6\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.obj";
  l.conv->logFile = tmpfile();
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  rewind(l.conv->logFile);
  char log[256] = {};
  fread(log, 1, sizeof log - 1, l.conv->logFile);
  fclose(l.conv->logFile);
  l.conv->logFile = nullptr;
  EXPECT_STREQ(log, "\nOBJ_WRITE - Wrote 11 text lines.\n");
  const std::string text = scratch.Read("out.obj");
  EXPECT_EQ(text.substr(text.size() - 48), "v 4.000000 5.000000 6.000000 1.000000\n\np 1\np 2\n\n");
}

// A negative index counts back from the last point (or normal) read so far: -1 is the last.
TEST_F(ObjFileTest, RelativeIndicesCountBackFromTheLastItemRead) {
  const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::vector<int>> faces;
    std::vector<int> lines;
  } cases[] = {
      {"a triangle", points + "f -3 -2 -1\n", {{0, 1, 2}}, {}},
      {"absolute and relative mixed",
       points + "f 1 -2 -1\nv 0 0 1\nf -4 -1 2\n",
       {{0, 1, 2}, {0, 3, 1}},
       {}},
      {"with normals", points + "vn 0 0 1\nf -3//-1 -2//-1 -1//-1\n", {{0, 1, 2}}, {}},
      {"a polyline", points + "f 1 2 3\nl -1 -3\n", {{0, 1, 2}}, {2, 0, -1}},
      // Before the first point there is none: the face is dropped.
      {"reaching before the first", points + "f 1 2 3\nf -4 -2 -1\n", {{0, 1, 2}}, {}},
  };
  for (const Case& c : cases) {
    Loaded l = Load(scratch, "rel.obj", c.text);
    ASSERT_EQ(l.result, 1) << c.what << ReadLog(scratch);
    std::vector<std::vector<int>> faces;
    for (int f = 0; f < l.conv->numFaces; f++) {
      faces.emplace_back();
      for (int j = 0; j < l.conv->faceOrder[f]; j++)
        faces.back().push_back(l.conv->faceVertex[j][f]);
    }
    EXPECT_EQ(faces, c.faces) << c.what;
    EXPECT_EQ(std::vector<int>(l.conv->lineIndex.begin(), l.conv->lineIndex.end()), c.lines)
        << c.what;
  }
  // The normal named by -1 is the file's last so far, not one made up.
  Loaded l = Load(scratch, "rel.obj", points + "vn 1 0 0\nvn 0 0 -1\nf -3//-2 -2//-1 -1//-2\n");
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->vertexNormal[0][0][0], 1.0f);
  EXPECT_EQ(l.conv->vertexNormal[2][1][0], -1.0f);
  EXPECT_EQ(l.conv->vertexNormal[0][2][0], 1.0f);
}

// A line that ends in a backslash goes on on the next line, whatever the keyword.
TEST_F(ObjFileTest, ABackslashAtTheEndOfALineContinuesIt) {
  const std::string points = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> corners;  // of the one face
    int lines;                 // text lines counted
  } cases[] = {
      {"a face on two lines", points + "f 1 2 \\\n3 4\n", {0, 1, 2, 3}, 6},
      {"without a blank before the backslash", points + "f 1 2\\\n3 4\n", {0, 1, 2, 3}, 6},
      {"blanks behind the backslash and CR LF",
       points + "f 1 \\  \r\n2 3 \\\t\r\n 4\r\n",
       {0, 1, 2, 3},
       7},
      {"a point on three lines", "v 0 0 0\nv 1 \\\n0\\\n 0\nv 1 1 0\nf 1 2 3\n", {0, 1, 2}, 6},
      {"a backslash on the last line", points + "f 1 2 3 \\", {0, 1, 2}, 5},
      {"a backslash within a line continues nothing",
       points + "f 1 2 3\\ 4\nv 9 9 9\n",
       {0, 1, 2, 3},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l = Load(scratch, "m.obj", c.text);
    ASSERT_EQ(l.result, 1) << l.message;
    const nxModel& m = *l.conv;
    ASSERT_EQ(m.numFaces, 1);
    std::vector<int> corners;
    for (int j = 0; j < m.faceOrder[0]; j++) corners.push_back(m.faceVertex[j][0]);
    EXPECT_EQ(corners, c.corners);
    EXPECT_EQ(l.conv->numTextLines, c.lines);
    if (c.corners.size() == 3) {
      EXPECT_EQ(m.pointXYZ[0][1], 1.0f);
    }
  }
}

}  // namespace
