#include <gtest/gtest.h>

#include "meshconv/meshconv_helpers.h"
#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;
using AseFileTest = nxtest::ScratchTest;

// One object of a mesh section: its node matrix rows, points and face lines.
std::string AseObject(const std::string& row3, const std::string& vertices,
                      const std::string& faces, const std::string& normals = "") {
  return "*GEOMOBJECT {\n"
         "  *NODE_NAME \"obj\"\n"
         "  *NODE_TM {\n"
         "    *NODE_NAME \"obj\"\n"
         "    *TM_ROW0 1.0 0.0 0.0\n"
         "    *TM_ROW1 0.0 1.0 0.0\n"
         "    *TM_ROW2 0.0 0.0 1.0\n"
         "    *TM_ROW3 " +
         row3 +
         "\n"
         "    *TM_SCALE 1 1 1\n"
         "  }\n"
         "  *MESH {\n"
         "    *TIMEVALUE 0\n"
         "    *MESH_VERTEX_LIST {\n" +
         vertices +
         "    }\n"
         "    *MESH_FACE_LIST {\n" +
         faces + "    }\n" + normals +
         "  }\n"
         "}\n";
}

const char* const kHead =
    "*3DSMAX_ASCIIEXPORT\t200\n"
    "*COMMENT \"made { by hand\"\n"
    "*MATERIAL_LIST {\n  *MATERIAL_COUNT 0\n  *ANYTHING goes here\n}\n";

const char* const kFourPoints =
    "      *MESH_VERTEX 0 0 0 0\n      *MESH_VERTEX 1 1 0 0\n"
    "      *MESH_VERTEX 2 1 1 0\n      *MESH_VERTEX 3 0 1 0\n";

TEST_F(AseFileTest, ObjectsMergeWithTheirOffsetsAndKeepTheirPlaces) {
  const std::string text =
      std::string(kHead) +
      AseObject("0 0 0", kFourPoints,
                "      *MESH_FACE 0:    A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1\n"
                "      *MESH_FACE 1:    A: 0 B: 1 C: 2 D: 3 AB: 1 BC: 1 CD: 1 DA: 1\n") +
      AseObject("10 20 30", kFourPoints, "      *MESH_FACE 0: A: 1 B: 2 C: 3\n",
                "    *MESH_NORMALS {\n"
                "      *MESH_FACENORMAL 0 0 0 -1\n"
                "      *MESH_VERTEXNORMAL 1 0 1 0\n"
                "      *MESH_VERTEXNORMAL 2 0 1 0\n"
                "      *MESH_VERTEXNORMAL 3 1 0 0\n"
                "    }\n");
  Loaded l = Load(scratch, "m.ase", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(l.conv->numBad, 0) << ReadLog(scratch);
  EXPECT_EQ(c.numPoints, 8);
  ASSERT_EQ(c.numFaces, 3);
  EXPECT_EQ(c.faceOrder[0], 3);
  EXPECT_EQ(c.faceOrder[1], 4);
  EXPECT_EQ(c.faceVertex[3][1], 3);
  // The points are in world space already: the second object's node matrix, moved by its
  // fourth row, does not move them again. Its faces name them.
  EXPECT_EQ(c.pointXYZ[0][5], 1.0f);
  EXPECT_EQ(c.pointXYZ[1][5], 0.0f);
  EXPECT_EQ(c.pointXYZ[2][5], 0.0f);
  EXPECT_EQ(c.transform[0][3], 10.0f);
  EXPECT_EQ(c.faceVertex[0][2], 5);
  EXPECT_EQ(c.faceVertex[2][2], 7);
  // Its face normal 0 is the third face of the model, not the fifth.
  EXPECT_EQ(c.faceNormal[2][2], -1.0f);
  EXPECT_EQ(c.vertexNormal[1][1][2], 1.0f);
  EXPECT_EQ(c.vertexNormal[0][2][2], 1.0f);
}

TEST_F(AseFileTest, BadWordsAreCountedAndBadNumbersNeverWrite) {
  const std::string text =
      std::string(kHead) +
      AseObject("0 0 0",
                "      *MESH_VERTEX -1 5 5 5\n"      // before the first point
                "      *MESH_VERTEX 999999 5 5 5\n"  // far beyond the points read
                "      *MESH_VERTEX 0 1e99 0 0\n"    // not a float
                "      *MESH_VERTEX 0 0 0 0\n"
                "      *MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n",
                "      *MESH_FACE 0: A: 0 B: 1 C: 2\n",
                "    *MESH_CVERTLIST {\n      *MESH_VERTCOL -4 1 0 0\n    }\n"
                "    *MESH_NORMALS {\n"
                "      *MESH_FACENORMAL -3 0 0 1\n"
                "      *MESH_VERTEXNORMAL 0 0 0 1\n"
                "      *MESH_FACENORMAL 2000000000 0 0 1\n"
                "    }\n"
                "    *MESH_BOGUS 1\n");
  Loaded l = Load(scratch, "m.ase", text);
  const std::string log = ReadLog(scratch);
  EXPECT_NE(log.find("Bad data in MESH, line "), std::string::npos) << log;
  EXPECT_EQ(l.conv->numBad, 7) << log;
  // A point that would leave a gap is bad data, not a reason to make room for a million.
  EXPECT_EQ(l.conv->numPoints, 3);
}

// The counts before the lists only make room: counts that are too large, too small, negative or
// no number leave the model as its lists give it. A word that is not wholly a count is named.
TEST_F(AseFileTest, CountsThatLieChangeNothing) {
  const std::string object = AseObject("0 0 0", kFourPoints,
                                       "      *MESH_FACE 0: A: 0 B: 1 C: 2\n"
                                       "      *MESH_FACE 1: A: 0 B: 2 C: 3\n");
  const struct Case {
    const char* counts;
    const char* named;  // the word told as no number, or null
  } cases[] = {{"*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2\n", nullptr},
               {"*MESH_NUMVERTEX 9000000000\n", nullptr},
               {"*MESH_NUMVERTEX 2000000000\n*MESH_NUMFACES 2000000000\n", nullptr},
               {"*MESH_NUMFACES 1\n", nullptr},
               {"*MESH_NUMVERTEX -5\n*MESH_NUMFACES x\n", "'x'"},
               {"*MESH_NUMVERTEX 4x\n*MESH_NUMFACES 2\n", "'4x'"},
               {"*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2.0\n", "'2.0'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    std::string text = std::string(kHead) + object;
    text.insert(text.find("*TIMEVALUE"), c.counts);
    Loaded l = Load(scratch, "m.ase", text);
    ASSERT_EQ(l.result, 1) << ReadLog(scratch);
    EXPECT_EQ(l.conv->numPoints, 4);
    EXPECT_EQ(Faces(*l.conv), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}}));
    const size_t named =
        c.named ? l.warnings.find(std::string(c.named) + " is not a number; it was read as 0.\n")
                : l.warnings.find("is not a number");
    EXPECT_EQ(named != std::string::npos, c.named != nullptr) << l.warnings;
  }
}

TEST_F(AseFileTest, ExtraClosingBraceEndsTheRead) {
  Loaded l = Load(scratch, "m.ase", "*SCENE {\n  *SCENE_FIRSTFRAME 0\n}\n}\n");
  EXPECT_EQ(l.result, 0);
  EXPECT_NE(
      ReadLog(scratch).find("ASE_READ - Fatal error!\n  Extraneous right bracket on line 4\n"),
      std::string::npos);
}

TEST_F(AseFileTest, DeepSectionsAreReadAsDeep) {
  std::string text = "*MATERIAL_LIST {\n";
  for (int k = 0; k < 12; k++) text += "*DEEP" + std::to_string(k) + " {\n";
  text += "*MESH {\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n}\n}\n";
  for (int k = 0; k < 12; k++) text += "}\n";
  text += "}\n*SCENE {\n*SCENE_FIRSTFRAME 0\n}\n";
  Loaded l = Load(scratch, "m.ase", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(Points(*l.conv), std::vector<std::string>{Corner(1, 2, 3)});
  EXPECT_EQ(l.conv->numBad, 0);
}

// Blocks this reader does not know, such as animation tracks, are passed over with their
// brackets; a line of an unknown keyword alone is bad data.
TEST_F(AseFileTest, UnknownBlocksArePassedOverWhole) {
  const std::string track =
      "  *TM_ANIMATION {\n    *NODE_NAME \"obj\"\n    *CONTROL_POS_TRACK {\n"
      "      *CONTROL_POS_SAMPLE 0 1 2 3\n    }\n  }\n  *MATERIAL_REF 0\n";
  std::string object = AseObject("0 0 0", kFourPoints, "      *MESH_FACE 0: A: 0 B: 1 C: 2\n");
  object.insert(object.rfind("}"), track);
  Loaded l = Load(scratch, "m.ase", std::string(kHead) + object + object);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(l.conv->numPoints, 8);
  EXPECT_EQ(l.conv->numFaces, 2);
  EXPECT_EQ(l.conv->numBad, 2) << ReadLog(scratch);  // the two material lines
}

// Within a block passed over only bracket words count, wherever they stand on a line: a line
// may close such blocks and open known sections after them, a comment line opens nothing, and a
// bracket within a word is no bracket.
TEST_F(AseFileTest, BracketsWithinLinesOfBlocksPassedOver) {
  const std::string text =
      std::string(kHead) +
      "*GEOMOBJECT {\n"
      "  *TM_ANIMATION { *NODE_NAME \"a{b\" *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1 2 3 }\n"
      "    *CONTROL_ROT_TRACK {\n"
      "      *COMMENT { opens nothing\n"
      "      *CONTROL_ROT_SAMPLE 160\t0 0 1\t0.5 }\t} *MESH {\n"
      "    *MESH_VERTEX_LIST {\n" +
      kFourPoints +
      "    } *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2\n"
      "    *MESH_FACE 1: A: 0 B: 2 C: 3\n"
      "    }\n"
      "  }\n"
      "}\n";
  Loaded l = Load(scratch, "m.ase", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(l.conv->numPoints, 4);
  EXPECT_EQ(l.conv->numFaces, 2);
  EXPECT_EQ(l.conv->numBad, 0) << ReadLog(scratch);
  // One bracket fewer leaves the object open.
  const std::string cut = text.substr(0, text.find("0.5 }")) + "0.5 } *MESH {\n" +
                          text.substr(text.find("    *MESH_VERTEX_LIST"));
  EXPECT_EQ(Load(scratch, "m.ase", cut).result, 0);
  EXPECT_NE(ReadLog(scratch).find("  The file ends on line 21 inside '*GEOMOBJECT', opened on "
                                  "line 7.\n"),
            std::string::npos)
      << ReadLog(scratch);
}

TEST_F(AseFileTest, WrittenModelReadsBackWithEveryPolygonAsTriangles) {
  // A triangle, a five-corner polygon, a quadrilateral and a triangle: 1 + 3 + 2 + 1 triangles.
  Loaded l = Load(scratch, "m.obj",
                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\nv 0 0 1\n"
                  "f 1 2 3\nf 1 2 3 4 5\nf 1 2 3 4\nf 1 2 6\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.ase";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.ase").ok);
  EXPECT_EQ(back->numBad, 0);
  EXPECT_EQ(back->numPoints, 6);
  ASSERT_EQ(back->numFaces, 7);
  EXPECT_EQ(OrientedTriangles(*back), OrientedTriangles(*l.conv));
  const int from[7] = {0, 1, 1, 1, 2, 2, 3};
  for (int f = 0; f < 7; f++) {
    const int source = from[f];
    ASSERT_EQ(back->faceOrder[f], 3);
    for (int j = 0; j < 3; j++) {
      // Each corner keeps the normal it had in its polygon.
      int slot = 0;
      while (l.conv->faceVertex[slot][source] != back->faceVertex[j][f]) slot++;
      ASSERT_LT(slot, l.conv->faceOrder[source]);
      for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(back->vertexNormal[c][j][f], l.conv->vertexNormal[c][slot][source]);
    }
    for (int c = 0; c < 3; c++)
      EXPECT_FLOAT_EQ(back->faceNormal[c][f], l.conv->faceNormal[c][source]) << f;
  }
}

}  // namespace
