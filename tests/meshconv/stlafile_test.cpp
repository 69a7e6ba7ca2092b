#include <gtest/gtest.h>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using StlaFileTest = nxtest::ScratchTest;

const char* const kTwoFacets =
    "solid two\n"
    "! a note\n"
    "\n"
    "  FACET NORMAL 0 0 1\n"
    "    outer loop\n"
    "      vertex 0 0 0\n"
    "      vertex 1 0 0\n"
    "      vertex 1 1 0\n"
    "    endloop\n"
    "  endfacet\n"
    "  facet normal 0 0 1\n"
    "    outer loop\n"
    "      VERTEX 0 0 0\n"
    "      vertex 1 1 0\n"
    "      vertex 0 1 0\n"
    "    endloop\n"
    "  endfacet\n"
    "endsolid two\n";

TEST_F(StlaFileTest, SharedCornersBecomeOnePointWithTheFacetNormal) {
  Loaded l = Load(scratch, "m.stl", kTwoFacets);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(l.conv->numObjects, 1);
  EXPECT_EQ(c.numPoints, 4);
  EXPECT_EQ(l.conv->numDupPoints, 2);
  ASSERT_EQ(c.numFaces, 2);
  const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 2; f++) {
    EXPECT_EQ(c.faceOrder[f], 3);
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(c.faceVertex[j][f], corners[f][j]);
      EXPECT_EQ(c.vertexNormal[2][j][f], 1.0f);
    }
  }
}

TEST_F(StlaFileTest, ForeignFirstWordEndsTheRead) {
  Loaded l = Load(scratch, "m.stla", "solid a\nv 1 2 3\n");
  EXPECT_EQ(l.result, 0);
  EXPECT_NE(ReadLog(scratch).find("STLA_READ - Error!\n  Unrecognized first word 'v' on line 2.\n"),
            std::string::npos)
      << ReadLog(scratch);
}

TEST_F(StlaFileTest, PointsMergeOnlyBelowAThousand) {
  std::string text = "solid big\n";
  // 334 separate triangles give 1002 points; then one more triangle repeats the first corners.
  for (int t = 0; t <= 334; t++) {
    const int base = t == 334 ? 0 : t * 3;
    text += "facet normal 0 0 1\nouter loop\n";
    for (int k = 0; k < 3; k++) text += "vertex " + std::to_string(base + k) + " 0 0\n";
    text += "endloop\nendfacet\n";
  }
  Loaded l = Load(scratch, "m.stl", text + "endsolid big\n");
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->numPoints, 1005);
  EXPECT_EQ(l.conv->numDupPoints, 0);
}

// Lines are split as they are read, a block of the file at a time, and triangles go into the model
// a few thousand at a time: a model of more facets than one batch, with a quad and a facet of two
// corners among them, a line longer than a block and every kind of line end, must read the same
// whatever the line ends, to the last corner, also without a line end after the last line.
TEST_F(StlaFileTest, ModelReadsTheSameAcrossBlocksBatchesAndLineEnds) {
  std::string text = "solid grid\n# " + std::string(70000, '#') + "\n";
  const int kFacets = 5000;
  for (int t = 0; t < kFacets; t++) {
    const int order = t == 4500 ? 4 : t == 4600 ? 2 : 3;
    text += "  facet normal 0 " + std::to_string(t % 7) + ".5 -1\n    outer loop\n";
    for (int k = 0; k < order; k++)
      text += "      vertex " + std::to_string(t) + "." + std::to_string(k) + "25 -" +
              std::to_string(k) + " 1e-3\n";
    text += "    endloop\n  endfacet\n";
  }
  text += "endsolid grid";
  auto withLineEnds = [&text](const char* lineEnd) {
    std::string out;
    for (const char c : text) {
      if (c == '\n') out += lineEnd;
      else out += c;
    }
    return out;
  };
  Loaded lf = Load(scratch, "m.stl", text + "\n");
  ASSERT_EQ(lf.result, 1) << ReadLog(scratch);
  const nxModel& m = *lf.conv;
  ASSERT_EQ(m.numFaces, kFacets);
  EXPECT_EQ(m.numPoints, 3 * kFacets);  // the quad's fourth corner makes up for the pair's third
  EXPECT_EQ(m.faceOrder[4500], 4);
  EXPECT_EQ(m.faceOrder[4600], 2);
  const int last = m.faceVertex[2][kFacets - 1];
  EXPECT_EQ(m.pointXYZ[0][size_t(last)], 4999.225f);
  EXPECT_EQ(m.pointXYZ[1][size_t(last)], -2.0f);
  EXPECT_EQ(m.pointXYZ[2][size_t(last)], 1e-3f);
  EXPECT_EQ(m.faceNormal[1][4500], 6.5f);
  EXPECT_EQ(m.vertexNormal[1][3][4500], 6.5f);
  for (const std::string& variant :
       {text, withLineEnds("\r\n"), withLineEnds("\r"), withLineEnds("\r\n") + "\r\n"}) {
    Loaded other = Load(scratch, "m.stl", variant);
    ASSERT_EQ(other.result, 1) << ReadLog(scratch);
    const nxModel& o = *other.conv;
    ASSERT_EQ(o.numFaces, m.numFaces);
    ASSERT_EQ(o.numPoints, m.numPoints);
    EXPECT_EQ(other.conv->numTextLines, lf.conv->numTextLines);
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(o.pointXYZ[c], m.pointXYZ[c]);
      EXPECT_EQ(o.faceNormal[c], m.faceNormal[c]);
      EXPECT_EQ(o.vertexNormal[c].values, m.vertexNormal[c].values);
    }
    EXPECT_EQ(o.faceVertex.values, m.faceVertex.values);
    EXPECT_EQ(o.faceStart, m.faceStart);
  }
  // Cut inside the last facet, a batch later: what was read before is in the model and the log.
  Loaded part = Load(scratch, "m.stl", text.substr(0, text.rfind("facet normal") + 30));
  EXPECT_EQ(part.result, 0);
  EXPECT_EQ(part.conv->numFaces, kFacets - 1);
  EXPECT_NE(ReadLog(scratch).find("Faces                      4999\n"), std::string::npos);
}

TEST_F(StlaFileTest, PolygonsAreWrittenAsTriangleFans) {
  Loaded l = Load(scratch, "m.obj",
                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 5 5 5\n"
                  "f 1 2 3 4\nf 1 2 3\nl 1 5\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.stl";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.stl");
  size_t facets = 0;
  for (size_t at = text.find("facet normal"); at != std::string::npos;
       at = text.find("facet normal", at + 1))
    facets++;
  EXPECT_EQ(facets, 3u);
  EXPECT_EQ(text.find("solid MYSOLID created by MORPHEX, original data in m.obj\n"), 0u);
  EXPECT_NE(text.find("endsolid MYSOLID\n"), std::string::npos);

  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.stl").ok);
  EXPECT_EQ(Triangles(*back), Triangles(*l.conv));
  EXPECT_NE(ReadLog(scratch).find("Faces                      3\n"), std::string::npos);
}

TEST_F(StlaFileTest, OneTriangleWritesNineLines) {
  Loaded l = Load(scratch, "m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.stl";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  // The log is closed after a load; the counted lines are those in the file.
  const std::string text = scratch.Read("out.stl");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

}  // namespace
