/*
 * Checks how Inventor ascii scenes are read into an nxModel and written back as text. The reading
 * tests hand a small scene as a string to Load, which gives back a result and a converter; the
 * tests compare the converter's points, faces, lines, colours and normals, or its log, with values
 * worked out by hand. The arrays are indexed by component first, then by corner where there is
 * one, and last by the face or list entry. The two tests at the end set an output name, call
 * DATA_WRITE and examine the text, and the last one loads that text again.
 */
#include <gtest/gtest.h>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;
using IvFileTest = nxtest::ScratchTest;

const char* const kScene =
    "#Inventor V2.0 ascii\n"
    "# colours, two coordinate nodes with their face sets, normals and a line set\n"
    "Separator {\n"
    "  Info { string \"hand made\" }\n"
    "  BaseColor { rgb [ 1 0 0, 0 0.5 0 ] }\n"
    "  Coordinate3 {\n"
    "    point [0,0,0,1,0,0,1,1,0,0,1,0]\n"
    "  }\n"
    "  Normal { vector [ 0 0 1, 0 1 0 ] }\n"
    "  IndexedFaceSet {\n"
    "    coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
    "    materialIndex [ 1, 1, 0, -1,\n"
    "                    0, 0, 1, -1 ]\n"
    "    normalIndex [ 0, 0, 1, -1, 1, 1, 1, -1 ]\n"
    "  }\n"
    "  Coordinate3 {\n"
    "    point [\n"
    "      5 5 5,\n"
    "      6 5 5,\n"
    "      6 6 5\n"
    "    ]\n"
    "  }\n"
    "  IndexedFaceSet { coordIndex [ 0, 1, 2 ] }\n"
    "  IndexedLineSet { coordIndex [ 0, 1, -1, 2, 0 ] materialIndex [ 3, 3 ] }\n"
    "}\n";

TEST_F(IvFileTest, SceneNodesBecomeTheModel) {
  Loaded l = Load(scratch, "m.iv", kScene);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(l.conv->numBad, 0);
  // The header line counts as a comment as well, since it also starts with the hash sign.
  EXPECT_EQ(l.conv->numComments, 2);
  EXPECT_EQ(c.numColors, 2);
  // Component 1 of colour 1, the green value of the second triple 0 0.5 0.
  EXPECT_EQ(c.materialRGB[1][1], 0.5f);
  EXPECT_EQ(Points(c), (std::vector<std::string>{Corner(0, 0, 0), Corner(1, 0, 0), Corner(1, 1, 0),
                                                 Corner(0, 1, 0), Corner(5, 5, 5), Corner(6, 5, 5),
                                                 Corner(6, 6, 5)}));
  // The second face set counts from the first point of its own coordinates; its last face
  // goes without -1.
  EXPECT_EQ(Faces(c), (std::vector<std::vector<int>>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}));
  // Corner first, then face: face 0 has the material indices 1, 1, 0 and face 1 has 0, 0, 1. The
  // -1 closing a face moves on to the next face and takes up no corner.
  EXPECT_EQ(c.faceVertexMaterial[0][0], 1);
  EXPECT_EQ(c.faceVertexMaterial[2][0], 0);
  EXPECT_EQ(c.faceVertexMaterial[2][1], 1);
  // Axis, corner, face. Corner 0 of face 0 names normal 0, which is 0 0 1, so z is 1. Corner 2 of
  // face 0 and corner 0 of face 1 name normal 1, which is 0 1 0, so y is 1.
  EXPECT_EQ(c.vertexNormal[2][0][0], 1.0f);
  EXPECT_EQ(c.vertexNormal[1][2][0], 1.0f);
  EXPECT_EQ(c.vertexNormal[1][0][1], 1.0f);
  // The list 0, 1, -1, 2, 0 is moved up by the four points of the first coordinate node, while the
  // separator -1 stays as it is.
  EXPECT_EQ(LineItems(c), (std::vector<int>{4, 5, -1, 6, 4}));
  // Materials run parallel to the line items: the two given values fill the first two places, the
  // separator keeps its -1, and the items without a value get 0. Index 3 is kept although the
  // scene has just two colours.
  EXPECT_EQ(std::vector<int>(c.lineMaterial.begin(), c.lineMaterial.begin() + 5),
            (std::vector<int>{3, 3, -1, 0, 0}));
}

TEST_F(IvFileTest, PointListsReadAlikeHoweverTheyAreSpread) {
  // Commas, blanks, tabs and line ends all separate values, so a triple may share its line with
  // others or stand alone. 5e1 and 50 must give the same coordinate.
  const char* const lists[] = {
      "point[0.5,1,2,3,4,5e1,-6,7,8]",
      "point [\n 0.5 1 2,\n 3 4 5e1,\n -6 7 8\n ]",
      "point\t[\t0.5\t1\t2 ,3 4 50 , -6 7 8\t]",
  };
  for (const char* list : lists) {
    Loaded l = Load(scratch, "m.iv",
                    std::string("#Inventor V2.0 ascii\nCoordinate3 {\n") + list + "\n}\n");
    ASSERT_EQ(l.result, 1) << list;
    EXPECT_EQ(Points(*l.conv),
              (std::vector<std::string>{Corner(0.5f, 1, 2), Corner(3, 4, 50), Corner(-6, 7, 8)}))
        << list;
  }
}

// Five indices give three overlapping triangles. The second is turned round, 3, 2, 1 instead of 1,
// 2, 3, so that it faces the same way as its neighbours; with these points all three run
// counterclockwise seen from +z. The strip also ends without -1, and its points come from the
// vertex property inside the set itself.
TEST_F(IvFileTest, TriangleStripsKeepTheirWinding) {
  Loaded l = Load(scratch, "m.iv",
                  "#Inventor V2.0 ascii\n"
                  "IndexedTriangleStripSet {\n"
                  "  vertexProperty VertexProperty {\n"
                  "    vertex [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 2 0 ]\n"
                  "  }\n"
                  "  coordIndex [ 0, 1, 2, 3, 4 ]\n"
                  "}\n");
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(l.conv->numBad, 0);
  EXPECT_EQ(l.conv->numPoints, 5);
  EXPECT_EQ(Faces(*l.conv), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 2, 1}, {2, 3, 4}}));
}

// The twelve corners must come back as one face, neither cut short nor split. The point list ends
// in a comma before its bracket and the index list has no commas, and both have to be accepted.
TEST_F(IvFileTest, FacesOfManyCornersAreKeptWhole) {
  std::string text = "#Inventor V2.0 ascii\nCoordinate3 { point [";
  for (int i = 0; i < 12; i++)
    text += " " + std::to_string(i) + " " + std::to_string(i % 2) + " 0,";
  text += " ] }\nIndexedFaceSet { coordIndex [ 0 1 2 3 4 5 6 7 8 9 10 11 -1 ] }\n";
  Loaded l = Load(scratch, "m.iv", text);
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(Faces(*l.conv),
            (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}));
}

TEST_F(IvFileTest, HeadersAndBrackets) {
  const struct {
    const char* what;
    std::string text;
    int result;
    // A fragment looked for anywhere in the log, not the whole log.
    const char* log;
  } cases[] = {
      {"another scene format", "#VRML V1.0 ascii\nSeparator { }\n", 0,
       "\nIV_READ - Fatal error!\n  The input file has a bad header.\n"},
      {"empty first line", "\n#Inventor V2.0 ascii\n", 0, "  The input file has a bad header.\n"},
      {"header word in other capitals",
       "#INVENTOR V2.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0 ] } }\n", 1, "Comments"},
      {"extra closing bracket", std::string(kScene) + "}\n", 0,
       "\nIV_READ - Fatal error!\n  Extraneous right bracket on line 26.\n"
       "  Currently processing field Top\n."},
  };
  for (const auto& k : cases) {
    Loaded l = Load(scratch, "m.iv", k.text);
    EXPECT_EQ(l.result, k.result) << k.what;
    EXPECT_NE(ReadLog(scratch).find(k.log), std::string::npos) << k.what << "\n"
                                                               << ReadLog(scratch);
  }
}

TEST_F(IvFileTest, NodesWithoutAUsableNameAreIgnored) {
  std::string text = "#Inventor V2.0 ascii\n";
  // A brace at the start of its line names no node.
  text += "Coordinate3\n{\n  point [ 9 9 9 ]\n}\n";
  // Texture coordinates are point lists too, but no model points.
  text += "TextureCoordinate2 { point [ 0.5 0.5, 1 1 ] }\n";
  // Nesting however deep is read as nesting.
  for (int i = 0; i < 12; i++) text += "Group {\n";
  // Twelve groups are open here. The point must still be found at that depth, and the one after
  // the matching twelve closing brackets shows that the reader came back to the top level in step.
  text += "Coordinate3 { point [ 8 8 8 ] }\n";
  for (int i = 0; i < 12; i++) text += "}\n";
  text += "Coordinate3 { point [ 1 2 3 ] }\n";
  Loaded l = Load(scratch, "m.iv", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(Points(*l.conv), (std::vector<std::string>{Corner(8, 8, 8), Corner(1, 2, 3)}));
}

TEST_F(IvFileTest, NormalIndicesBeyondTheStoredNormalsAreIgnored) {
  // An index one past the normals read names nothing.
  std::string text = "#Inventor V2.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";
  // Both stored normals point along x while the triangle lies in the xy plane, so a corner that
  // falls back to the plane's normal 0 0 1 cannot be confused with one that took a stored normal.
  // Valid indices are 0 and 1, and the third corner asks for 2.
  text += "Normal { vector [ 1 0 0, 1 0 0 ] }\n";
  text += "IndexedFaceSet {\n coordIndex [ 0, 1, 2, -1 ]\n";
  text += " normalIndex [ 0, 0, 2, -1 ]\n}\n";
  Loaded l = Load(scratch, "m.iv", text);
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  EXPECT_EQ(c.vertexNormal[0][0][0], 1.0f);
  // The unnamed corner gets the normal of its face's plane.
  EXPECT_EQ(Corner(c.vertexNormal[0][2][0], c.vertexNormal[1][2][0], c.vertexNormal[2][2][0]),
            Corner(0, 0, 1));
}

// A point list of Coordinate4 that ends after three of its four values leaves a count behind;
// each node counts its own values from its bracket on, whichever bracket that is, and a count
// brought back by a closing bracket starts its tuple again.
TEST_F(IvFileTest, EveryNodeCountsItsValuesFromItsOwnBracket) {
  // The single triangle gives the face colours and face normals something to attach to. The
  // closing Coordinate4 stops after three values, so a count of 3 is left over just before the
  // tested node starts.
  const std::string head =
      "#Inventor V2.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\nCoordinate4 { point [ 0 0 0 ] }\n";
  struct Case {
    const char* what;
    std::string body;
    std::vector<float> values;  // what the node's values became, as checked below
  } cases[] = {
      {"base colour", "BaseColor { rgb { 1 0.5 0.25 0.125 0.0625 } }\n", {1, 0.5f, 0.25f}},
      {"normal vectors", "Normal [ vector [ 0 0 1 0 1 0 ] ]\n", {0, 0, 1, 0, 1, 0}},
      {"face colours",
       "Separator { RGB { 1 0 0 0 1 0 0 0 1 1 1 1 } }\n",
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"face normals", "VertexProperty { normal { 0 0 1 0 1 0 } }\n", {0, 0, 1}},
      {"face normals after an inner node",
       "VertexProperty { normal [ 1 Coordinate4 { point [ 0 0 0 ] } 0 0 1 ] }\n",
       {0, 0, 1}},
      {"vector after an inner node",
       "Normal { vector [ 1 Coordinate4 { point [ 0 0 0 ] } 0 0 1 ] }\n",
       {0, 0, 1}},
  };
  for (const Case& c : cases) {
    Loaded l = Load(scratch, "m.iv", head + c.body);
    ASSERT_EQ(l.result, 1) << c.what << ReadLog(scratch);
    const nxModel& m = *l.conv;
    std::vector<float> got;
    // The case name selects which array is read, so renaming a case can change what it checks.
    // Names not matched below are compared with the stored normal list.
    const std::string what = c.what;
    if (what == "base colour") {
      ASSERT_EQ(m.materialRGB[0].size(), 1u) << c.what;
      for (int k = 0; k < 3; k++) got.push_back(m.materialRGB[k][0]);
    } else if (what == "face colours") {
      for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++) got.push_back(m.vertexRGB[k][j][0]);
    } else if (what.compare(0, 12, "face normals") == 0) {
      for (int k = 0; k < 3; k++) got.push_back(m.faceNormal[k][0]);
    } else {
      // Collects the entire list, so a surplus or missing normal fails through the length as well
      // as the values.
      for (size_t n = 0; n < l.conv->normalList[0].size(); n++)
        for (int k = 0; k < 3; k++) got.push_back(l.conv->normalList[k][n]);
    }
    EXPECT_EQ(got, c.values) << c.what;
  }
}

TEST_F(IvFileTest, AnIndexBeyondAnIntIsRefused) {
  const std::string points =
      "#Inventor V2.0 ascii\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";
  // One list for each kind of index: face corners, line items, materials and normals. The number
  // exceeds the largest 32-bit int, 2147483647, and must make the load fail, unlike an index that
  // merely lies past the stored normals, which is ignored.
  for (const char* list :
       {"IndexedFaceSet { coordIndex [0, 1, 99999999999, 2, -1] }\n",
        "IndexedLineSet { coordIndex [0, -99999999999, -1] }\n",
        "IndexedFaceSet { coordIndex [0, 1, 2, -1] materialIndex [ 99999999999 ] }\n",
        "IndexedFaceSet { coordIndex [0, 1, 2, -1] normalIndex [ 0 0 99999999999 ] }\n"}) {
    Loaded l = Load(scratch, "m.iv", points + list);
    EXPECT_EQ(l.result, 0) << list;
    EXPECT_NE(ReadLog(scratch).find("IV_READ - Error!\n  The index "), std::string::npos) << list;
    EXPECT_NE(ReadLog(scratch).find("99999999999 on line 3 is out of range.\n"), std::string::npos)
        << ReadLog(scratch);
  }
}

TEST_F(IvFileTest, PointsOnlyModelIsTheHeadItsPointsAndTheEnd) {
  Loaded l = Load(scratch, "m.vla", "P 0 0 0\nP 1 0 0\nP 1 1 0\n");
  ASSERT_EQ(l.result, 1);
  // The count and both arrays are emptied together so that they still agree and the model is left
  // with nothing but points.
  l.conv->numLines = 0;
  l.conv->lineIndex.clear();
  l.conv->lineMaterial.clear();
  std::string log;
  {
    MemoryLog memory(*l.conv);
    l.conv->outputName = "out.iv";
    ASSERT_EQ(l.conv->DATA_WRITE(), 1);
    // The text is copied out while the memory log still exists; it ends with this block.
    log = memory.Text();
  }
  const std::string text = scratch.Read("out.iv");
  // Each of the three points takes one line, and the other 37 lines are the fixed head and end.
  EXPECT_EQ(LineCount(text), 3 + 37);
  EXPECT_EQ(log, "\nIV_WRITE - Wrote 40 text lines;\n");
  EXPECT_NE(text.find("    string \"out.iv generated by MORPHEX.\"\n"
                      "    string \"Original data in file m.vla.\"\n"),
            std::string::npos);
  EXPECT_NE(text.find("      point [\n        0.000000 0.000000 0.000000,\n"), std::string::npos);
  // The point list, with a comma even after its last point, is followed by closing brackets alone,
  // so no face or line set was written.
  const std::string tail = "1.000000 1.000000 0.000000,\n      ]\n    }\n  }\n}\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(IvFileTest, WrittenModelsReadBack) {
  Loaded l = Load(scratch, "m.iv", kScene);
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.iv";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.iv");
  // Faces are written one to a line, with indices that count through the whole model.
  EXPECT_NE(text.find("      coordIndex [\n        0, 1, 2, -1,\n        0, 2, 3, -1,\n"),
            std::string::npos)
      << text;
  // The second face set's points are no longer a separate node, so the line items appear as 4, 5
  // and 6, 4. A new line starts after each -1, and the last line has none because the model holds
  // none there.
  EXPECT_NE(text.find("      coordIndex [\n        4, 5, -1,\n        6, 4,\n      ]\n"
                      "      materialIndex [\n        3, 3, -1,\n        0, 0,\n      ]\n"),
            std::string::npos)
      << text;

  // A fresh converter is used, so whatever it holds can only have come from the written file.
  // Points, faces and line items must match exactly, while normals are compared within 1e-6.
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.iv").ok) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(back->numBad, 0);
  EXPECT_EQ(Points(*back), Points(c));
  EXPECT_EQ(Faces(*back), Faces(c));
  EXPECT_EQ(LineItems(*back), LineItems(c));
  EXPECT_EQ(back->numColors, 2);
  EXPECT_EQ(back->faceVertexMaterial[2][1], 1);
  // The normals written are the points' own.
  for (int f = 0; f < c.numFaces; f++)
    for (int j = 0; j < c.faceOrder[f]; j++)
      for (int k = 0; k < 3; k++)
        EXPECT_NEAR(back->vertexNormal[k][j][f], c.pointNormal[k][c.faceVertex[j][f]], 1e-6);
}

}  // namespace
