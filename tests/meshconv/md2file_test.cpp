/*
 * Builds a small MD2 model in memory, writes it out as file bytes with Md2File, loads those
 * through nxModelConverter and compares the converter's arrays with values worked out by hand. One
 * test covers points, faces, textures and frame selection, another the normals after a frame
 * change. The last one damages single header words or cuts the file short, and expects a refusal
 * with a matching log line. All of them start from Quad(), so a change to its numbers shifts the
 * expected values and byte offsets below.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using Md2FileTest = nxtest::ScratchTest;

// Two triangles over four vertices; corner (2, 2) is shared, vertex 1 comes with two texture
// coordinates. Four frames.
Md2Model Quad() {
  Md2Model m;
  // Seven skins, two more than the five textures the load test expects. The last name fills its
  // 64-byte field, leaving no room for a terminating zero.
  m.skins = {"skin0.pcx", "skin1.pcx", "skin2.pcx",         "skin3.pcx",
             "skin4.pcx", "skin5.pcx", std::string(64, 's')};
  m.texCoords = {{0, 0}, {128, 0}, {128, 64}, {0, 256}};
  m.numVertices = 4;
  m.triangles = {{0, 1, 2, 0, 1, 2}, {2, 1, 3, 2, 3, 3}};
  const char* names[] = {"stand01", "stand02", "run1", "sixteen_chars_xx"};
  for (int f = 0; f < 4; f++) {
    // A stored byte b becomes scale * b + translate on each axis. Only the z byte of vertex 3
    // varies with f, giving z = 2 * f + 3, so frames can be told apart there.
    Md2Frame frame{{0.5f, 1, 2},
                   {-1, 0, 3},
                   names[f],
                   {{10, 0, 255}, {1, 1, 1}, {2, 2, 2}, {3, 3, uint8_t(f)}}};
    m.frames.push_back(frame);
  }
  return m;
}

TEST_F(Md2FileTest, ReadsPointsFacesTexturesAndFrames) {
  Loaded l = Load(scratch, "quad.md2", Md2File(Quad()));
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  // The reference points into l.conv, so l has to outlive it.
  nxModelConverter& c = *l.conv;
  EXPECT_EQ(c.numTextures, 5);
  EXPECT_STREQ(c.textureName[4], "skin4.pcx");
  EXPECT_EQ(c.numObjects, 4);
  ASSERT_EQ(c.numFaces, 2);
  // Pairs in order of first appearance: (0,0) (1,1) (2,2) (1,3) (3,3).
  ASSERT_EQ(c.numPoints, 5);
  // The file's clockwise triangles turn into the model's counter-clockwise faces.
  const int corners[2][3] = {{2, 1, 0}, {4, 3, 2}};
  for (int f = 0; f < 2; f++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(c.faceVertex[j][f], corners[f][j]);
  // Texture coordinates are divided by the 256 x 256 skin size: 128 / 256, 64 / 256 and 256 / 256.
  EXPECT_EQ(c.pointUV[0][1], 0.5f);
  EXPECT_EQ(c.pointUV[1][2], 0.25f);
  EXPECT_EQ(c.pointUV[1][4], 1.0f);
  // The load leaves the first frame's places in the points.
  EXPECT_EQ(c.pointXYZ[0][0], 4.0f);

  EXPECT_EQ(c.SelectFrame(0), 3);
  // Vertex 0 is stored as (10, 0, 255): 0.5 * 10 - 1 = 4, 1 * 0 + 0 = 0 and 2 * 255 + 3 = 513.
  EXPECT_EQ(c.pointXYZ[0][0], 4.0f);
  EXPECT_EQ(c.pointXYZ[1][0], 0.0f);
  EXPECT_EQ(c.pointXYZ[2][0], 513.0f);
  // Points 1 and 3 are vertex 1 with two texture coordinates: the same place.
  EXPECT_EQ(c.pointXYZ[0][3], c.pointXYZ[0][1]);
  EXPECT_STREQ(c.objectName, "stand01");
  EXPECT_EQ(c.SelectFrame(2), 3);
  EXPECT_STREQ(c.objectName, "run1");
  EXPECT_EQ(c.pointXYZ[2][4], 2 * 2 + 3.0f);
  // An index just below or above the range 0 to 3 selects frame 0, whose point 4 has z = 3.
  for (int outside : {-1, 4}) {
    EXPECT_EQ(c.SelectFrame(outside), 3);
    EXPECT_STREQ(c.objectName, "stand01");
    EXPECT_EQ(c.pointXYZ[2][4], 3.0f);
  }
  // This name takes up its whole 16-byte field without a terminating zero, so the reader must not
  // run on into the vertex bytes behind it.
  EXPECT_EQ(c.SelectFrame(3), 3);
  EXPECT_STREQ(c.objectName, "sixteen_chars_xx");
}

// The normals of a selected frame are its own faces' normals, not those of the points at the
// origin or of another frame.
TEST_F(Md2FileTest, NormalsAreThoseOfTheSelectedFrame) {
  Loaded l = Load(scratch, "quad.md2", Md2File(Quad()));
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  nxModelConverter& c = *l.conv;
  // Frame 3 cannot be used here: it puts vertices 1, 2 and 3 on one line, so the second face would
  // have no normal.
  for (int frame : {1, 2}) {
    c.SelectFrame(frame);
    for (int f = 0; f < c.numFaces; f++) {
      // The expected normal is the cross product of the two edges leaving corner 0, taken in the
      // model's corner order.
      float d[2][3], n[3];
      for (int k = 0; k < 2; k++)
        for (int a = 0; a < 3; a++)
          d[k][a] = c.pointXYZ[a][c.faceVertex[k + 1][f]] - c.pointXYZ[a][c.faceVertex[0][f]];
      n[0] = d[0][1] * d[1][2] - d[0][2] * d[1][1];
      n[1] = d[0][2] * d[1][0] - d[0][0] * d[1][2];
      n[2] = d[0][0] * d[1][1] - d[0][1] * d[1][0];
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      ASSERT_GT(length, 0) << frame << " " << f;
      for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(c.faceNormal[a][f], n[a] / length, 1e-5) << frame << " " << f;
        // Shading is flat: each corner carries its face's normal, even at point 2, which both
        // faces share.
        for (int j = 0; j < 3; j++)
          EXPECT_NEAR(c.vertexNormal[a][j][f], n[a] / length, 1e-5) << frame << " " << f;
      }
    }
  }
}

TEST_F(Md2FileTest, DamagedFilesAreRefusedWithAReason) {
  // 784 bytes: the header up to 68, skins to 516, texture coordinates to 532, triangles to 556,
  // frames to 780 and one 4-byte drawing command.
  const std::string good = Md2File(Quad());
  // A case changes one header word, or keeps only the first cut bytes. Some lines stop early
  // because the search below accepts any part of the log.
  struct Case {
    const char* what;
    int field;  // header word to change, -1: none
    int32_t value;
    size_t cut;  // bytes kept, 0: all
    const char* line;
  } cases[] = {
      {"other ident", 0, 0x32504449 + 1, 0, "  The file is not an MD2 model of version 8.\n"},
      {"version 7", 1, 7, 0, "  The file is not an MD2 model of version 8.\n"},
      {"short header", -1, 0, 40, "  The file is not an MD2 model of version 8.\n"},
      {"skin width 0", 2, 0, 0, "  The skin size 0 x 256 is not positive.\n"},
      {"negative height", 3, -4, 0, "  The skin size 256 x -4 is not positive.\n"},
      {"negative triangles", 8, -1, 0, "  The header holds the negative count -1.\n"},
      {"skins past the end", 11, 1 << 30, 0, "  The skins (7 at offset 1073741824) lie outside"},
      {"negative offset", 13, -12, 0, "  The triangles (2 at offset -12) lie outside"},
      {"frames cut off", -1, 0, good.size() - 5, "  The frames (4 at offset"},
      {"drawing commands cut", -1, 0, good.size() - 1,
       "  The drawing commands (1 at offset 780) lie outside the file of 783 bytes.\n"},
      {"negative drawing commands", 9, -1, 0, "  The header holds the negative count -1.\n"},
      {"end past the file", 16, int32_t(good.size()) + 4, 0,
       "  The file ends at byte 784, before the end its header gives at byte 788.\n"},
      {"more vertices claimed", 6, 100000, 0, "  The frames (4 at offset"},
      {"vertex index", 6, 2, 0,
       "  Triangle 0 names vertex 2 of 2 and texture coordinate 2 of 4.\n"},
      {"texture index", 7, 3, 0,
       "  Triangle 1 names vertex 1 of 4 and texture coordinate 3 of 3.\n"},
      // Without a frame every point would lie at the origin.
      {"no frames", 10, 0, 0, "  The file holds no frames: its 4 vertices have no places.\n"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.cut ? good.substr(0, c.cut) : good;
    if (c.field >= 0) SetWord(bytes, c.field, c.value);
    Loaded l = Load(scratch, "bad.md2", bytes);
    EXPECT_EQ(l.result, 0) << c.what;
    // After a refused load no frame can be selected.
    EXPECT_EQ(l.conv->SelectFrame(0), 0) << c.what;
    const std::string log = ReadLog(scratch);
    EXPECT_NE(log.find(c.line), std::string::npos) << c.what << "\n" << log;
    EXPECT_NE(log.find("MD2_READ - Error!\n"), std::string::npos) << c.what;
  }
  // A file cut anywhere, the drawing commands at its end included, is refused.
  for (size_t size = 0; size < good.size(); size++)
    EXPECT_EQ(Load(scratch, "cut.md2", good.substr(0, size)).result, 0) << size;
  // The uncut bytes must still load, or the loop above would prove nothing.
  EXPECT_EQ(Load(scratch, "whole.md2", good).result, 1);
}

}  // namespace
