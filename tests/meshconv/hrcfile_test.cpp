/*
 * Checks reading and writing of the bracketed HRCH text format through the points, faces, normals,
 * materials and line items it yields. One sample model with a mesh, edges and a spline serves most
 * tests: it is read directly, altered into files that must be refused, and written out and read
 * again. The expected line lists and the line number in one error message are worked out from that
 * sample, so a change to its text means changing them too.
 */
#include <gtest/gtest.h>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;
using HrcFileTest = nxtest::ScratchTest;

// The first polygon has normals and a material, the second has neither, so a value that spills
// from one to the other shows up. Two of the spline's three control points repeat earlier ones:
// the second equals mesh point 1 and the third equals the spline's own first.
const char* const kModel =
    "HRCH: Softimage 4D Creative Environment v3.00\n"
    "\n"
    "model\n"
    "{\n"
    "  name         \"cube\"\n"
    "  scaling      1.000 1.000 1.000\n"
    "  mesh\n"
    "  {\n"
    "    flag    ( PROCESS )\n"
    "    vertices 4\n"
    "    {\n"
    "      [0] position 0.0 0.0 0.0\n"
    "      [1] position 2.0 0.0 0.0\n"
    "      [2] position 2.0 1.5 0.0\n"
    "      [3] position 0.0 1.5 -1.0\n"
    "    }\n"
    "    polygons 2\n"
    "    {\n"
    "      [0] nodes 3\n"
    "      {\n"
    "        [0] vertex 0\n"
    "            normal 0.0 0.0 1.0\n"
    "            uvTexture  0.000  0.000\n"
    "        [1] vertex 1\n"
    "            normal 0.0 0.0 1.0\n"
    "        [2] vertex 2\n"
    "            normal 0.0 1.0 0.0\n"
    "      }\n"
    "      material 4\n"
    "      [1] nodes 3\n"
    "      {\n"
    "        [0] vertex 0\n"
    "        [1] vertex 2\n"
    "        [2] vertex 3\n"
    "      }\n"
    "    }\n"
    "    edges 2\n"
    "    {\n"
    "      [0] vertices 0 1\n"
    "      [1] vertices 1 2\n"
    "    }\n"
    "  }\n"
    "  spline\n"
    "  {\n"
    "    name     \"spl1\"\n"
    "    controlpoints\n"
    "    {\n"
    "      [0] position 5.0 5.0 5.0\n"
    "      [1] position 2.0 0.0 0.0\n"
    "      [2] position 5.0 5.0 5.0\n"
    "    }\n"
    "  }\n"
    "}\n";

TEST_F(HrcFileTest, MeshEdgesAndSplinesAreRead) {
  Loaded l = Load(scratch, "m.hrc", kModel);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(l.conv->numComments, 1);
  EXPECT_EQ(l.conv->numBad, 0);
  // The spline's points are merged with equal earlier ones, mesh points included.
  EXPECT_EQ(c.numPoints, 5);
  EXPECT_EQ(l.conv->numDupPoints, 2);
  EXPECT_EQ(Points(c)[4], Corner(5, 5, 5));
  EXPECT_EQ(Faces(c), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}}));
  // The material line stands after the polygon's nodes, yet it must reach the corners already
  // read, and not those of the next polygon.
  for (int j = 0; j < c.faceOrder[0]; j++) EXPECT_EQ(c.faceVertexMaterial[j][0], 4);
  EXPECT_EQ(c.faceVertexMaterial[0][1], 0);
  // The indices are component, corner and face: this is z of corner 1 in face 0, and the next is y
  // of corner 2.
  EXPECT_EQ(c.vertexNormal[2][1][0], 1.0f);
  EXPECT_EQ(c.vertexNormal[1][2][0], 1.0f);
  // A -1 ends a polyline. The two edges come first as lines of two points, then the spline, and
  // the material list has its -1 in the same places.
  EXPECT_EQ(LineItems(c), (std::vector<int>{0, 1, -1, 1, 2, -1, 4, 1, 4, -1}));
  EXPECT_EQ(std::vector<int>(c.lineMaterial.begin(), c.lineMaterial.begin() + c.numLines),
            (std::vector<int>{0, 0, -1, 0, 0, -1, 0, 0, 0, -1}));
}

TEST_F(HrcFileTest, RefusedFiles) {
  const std::string body(strchr(kModel, '\n'));
  const struct {
    const char* what;
    std::string text;
    const char* log;
  } cases[] = {
      {"header in small letters", "hrch: v3.00" + body,
       "\nHRC_READ - Fatal error!\n  The input file has a bad header.\n"},
      {"keyword in other capitals", "HRCH: v3.00\nmodel\n{\n  Mesh\n  {\n  }\n}\n",
       "MODEL: Bad data Mesh\n"},
      {"unknown word in a polygon",
       "HRCH: v3.00\nmodel\n{\nmesh\n{\npolygons 1\n{\n[0] nodes 1\n{\n[0] vertix 0\n}\n}\n}\n}\n",
       "NODES: Bad data vertix\n"},
      {"extra closing brace", "HRCH: v3.00" + body + "}\n",
       "\nHRC_READ - Fatal error!\n  Extraneous right bracket on line 54.\n"
       "  Currently processing field Top\n."},
  };
  for (const auto& k : cases) {
    Loaded l = Load(scratch, "m.hrc", k.text);
    EXPECT_EQ(l.result, 0) << k.what;
    EXPECT_NE(ReadLog(scratch).find(k.log), std::string::npos) << k.what << "\n"
                                                               << ReadLog(scratch);
  }
}

// The first model lies inside twelve unknown blocks and must still be read. The second stands at
// the top level after they close, which works only if every bracket was matched. Both number their
// point [0], yet two points must result.
TEST_F(HrcFileTest, BlocksNestedDeepAreRead) {
  std::string text = "HRCH: v3.00\n";
  for (int i = 0; i < 12; i++) text += "deep" + std::to_string(i) + "\n{\n";
  text += "model\n{\nmesh\n{\nvertices 1\n{\n[0] position 9 9 9\n}\n}\n}\n";
  for (int i = 0; i < 12; i++) text += "}\n";
  text += "model\n{\nmesh\n{\nvertices 1\n{\n[0] position 1 2 3\n}\n}\n}\n";
  Loaded l = Load(scratch, "m.hrc", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(Points(*l.conv), (std::vector<std::string>{Corner(9, 9, 9), Corner(1, 2, 3)}));
}

TEST_F(HrcFileTest, WrittenModelsReadBack) {
  Loaded l = Load(scratch, "m.hrc", kModel);
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.hrc";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.hrc");
  EXPECT_NE(text.find("      [0] nodes 3\n      {\n        [0] vertex 0\n"
                      "            normal 0.000000 0.000000 1.000000\n"
                      "            uvTexture  0.000  0.000\n"),
            std::string::npos)
      << text;
  // The two edges are written as splines as well, so the sample's only spline comes third.
  EXPECT_NE(text.find("    name     \"spl3\"\n    type     LINEAR\n    nbKeys   3\n"),
            std::string::npos);

  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.hrc").ok) << ReadLog(scratch);
  EXPECT_EQ(back->numBad, 0);
  EXPECT_EQ(Points(*back), Points(*l.conv));
  EXPECT_EQ(Faces(*back), Faces(*l.conv));
  // The edges come back as splines whose points merge with the earlier ones, so the line items
  // keep their indices.
  EXPECT_EQ(LineItems(*back), LineItems(*l.conv));
  // Normals are written with six decimals, which can shift a component by up to half a millionth,
  // so they are compared within 1e-6.
  for (int f = 0; f < 2; f++)
    for (int j = 0; j < 3; j++)
      for (int c = 0; c < 3; c++)
        EXPECT_NEAR(back->vertexNormal[c][j][f], l.conv->vertexNormal[c][j][f], 1e-6);
  EXPECT_EQ(back->faceVertexMaterial[0][0], 4);
}

TEST_F(HrcFileTest, LinesOnlyModelHasNoMesh) {
  Loaded l = Load(scratch, "m.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n");
  ASSERT_EQ(l.result, 1);
  // The text is copied out because the capturing log ends with the inner block.
  std::string log;
  {
    MemoryLog memory(*l.conv);
    l.conv->outputName = "out.hrc";
    ASSERT_EQ(l.conv->DATA_WRITE(), 1);
    log = memory.Text();
  }
  const std::string text = scratch.Read("out.hrc");
  EXPECT_EQ(text.find("mesh"), std::string::npos) << text;
  EXPECT_NE(text.find("    nbKeys   3\n"), std::string::npos) << text;
  // The whole log is compared, so the write may report nothing besides its line count, which must
  // agree with the file.
  EXPECT_EQ(log, "\nHRC_WRITE - Wrote " + std::to_string(LineCount(text)) + " text lines.\n");
  // 9 head lines, 13 of the spline and one per control point, the closing brace.
  EXPECT_EQ(LineCount(text), 9 + 13 + 3 + 1);
}

}  // namespace
