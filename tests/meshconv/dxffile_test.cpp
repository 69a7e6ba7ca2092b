#include <gtest/gtest.h>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;
using DxfFileTest = nxtest::ScratchTest;

std::string Line(float x0, float y0, float z0, float x1, float y1, float z1) {
  char text[256];
  snprintf(text, sizeof text,
           "  0\nLINE\n  8\n0\n 10\n%g\n 20\n%g\n 30\n%g\n 11\n%g\n 21\n%g\n 31\n%g\n", double(x0),
           double(y0), double(z0), double(x1), double(y1), double(z1));
  return text;
}

std::vector<int> Items(const nxModel& c) {
  return std::vector<int>(c.lineIndex.begin(), c.lineIndex.begin() + c.numLines);
}

TEST_F(DxfFileTest, LinesSharingAnEndShareThePoint) {
  Loaded l = Load(scratch, "m.dxf",
                  "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + Line(0, 0, 0, 1, 0, 0) +
                      Line(1, 0, 0, 1, 1, 0) + "  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->numPoints, 3);
  EXPECT_EQ(l.conv->numDupPoints, 1);
  EXPECT_EQ(Items(*l.conv), (std::vector<int>{0, 1, -1, 1, 2, -1}));
  EXPECT_EQ(l.conv->lineMaterial[2], -1);
  EXPECT_EQ(l.conv->lineMaterial[3], 0);
}

// A value that is no number is named with its line and read as 0, as one that is not finite.
TEST_F(DxfFileTest, ValueThatIsNoNumberIsNamedAndABadCodeEndsTheRead) {
  Loaded l = Load(scratch, "m.dxf",
                  " 10\n4\n 20\n5\n 30\n6\n 10\nseven\n 20\n1\n 30\n2\nnot a code\n 10\n9\n");
  ASSERT_EQ(l.result, 1);
  ASSERT_EQ(l.conv->numPoints, 2);
  EXPECT_EQ(l.conv->pointXYZ[0][1], 0.0f);
  EXPECT_NE(l.warnings.find("DXF_READ - Warning!\n  Line 8: 'seven' is not a number; it was read "
                            "as 0.\n"),
            std::string::npos)
      << l.warnings;
  EXPECT_EQ(Items(*l.conv), (std::vector<int>{0, -1, 1, -1}));
}

// The warning names the entities whose points alone are kept: the pairs that open and close
// sections and the file are none, whichever section they follow.
TEST_F(DxfFileTest, EntitiesNotReadAreListedWithoutSectionsOrTheEnd) {
  const std::string circle = "  0\nCIRCLE\n  8\n0\n 10\n1\n 20\n1\n 30\n0\n 40\n2\n";
  Loaded l = Load(scratch, "m.dxf",
                  "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nb\n" + circle +
                      "  0\nENDBLK\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + circle +
                      "  0\nTEXT\n  8\n0\n 10\n3\n 20\n3\n 30\n0\n  1\nhere\n" +
                      Line(0, 0, 0, 1, 0, 0) + "  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_NE(ReadLog(scratch).find("  Entities not read; only their points are kept, each a "
                                  "polyline of its own:\n    CIRCLE: 2\n    TEXT: 1\n\n"),
            std::string::npos)
      << ReadLog(scratch);
}

TEST_F(DxfFileTest, PolylinesAreWrittenAsLinesBetweenNeighboursAndLonePointsAsPoints) {
  Loaded l = Load(scratch, "m.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 9 9 9\nl 1 2 3\nl 4\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.dxf";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.dxf");
  // The polyline of one point is a POINT entity.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30 + 2 * 16 + 10);
  EXPECT_NE(text.find("  0\nPOINT\n  8\n  0\n 10\n9.000000\n 20\n9.000000\n 30\n9.000000\n"),
            std::string::npos)
      << text;
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.dxf").ok);
  EXPECT_EQ(Items(*back), (std::vector<int>{0, 1, -1, 1, 2, -1, 3, -1}));
}

// A model of points alone (a point cloud) is written as POINT entities, which read back as the
// same points.
TEST_F(DxfFileTest, PointsAloneAreWrittenAsPointEntities) {
  Loaded l = Load(scratch, "cloud.obj", "v 0 0 0\nv 1.5 0 0\nv 1.5 2 -3\n");
  ASSERT_EQ(l.result, 1);
  const nxModelLoadResult written = l.conv->WriteModel("cloud.dxf");
  ASSERT_TRUE(written.ok) << written.message;
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("cloud.dxf").ok) << ReadLog(scratch);
  ASSERT_EQ(back->numPoints, 3);
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(back->pointXYZ[c][i], l.conv->pointXYZ[c][i]);
  EXPECT_EQ(back->numFaces, 0);
}

std::string Vertex(float x, float y, float z) {
  char text[160];
  snprintf(text, sizeof text, "  0\nVERTEX\n  8\n0\n 10\n%g\n 20\n%g\n 30\n%g\n 70\n192\n",
           double(x), double(y), double(z));
  return text;
}

std::string FaceRecord(int a, int b, int c, int d) {
  std::string text = "  0\nVERTEX\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 70\n128\n";
  const int index[4] = {a, b, c, d};
  for (int k = 0; k < 4; k++)
    if (index[k] != 0)
      text += " 7" + std::to_string(k + 1) + "\n" + std::to_string(index[k]) + "\n";
  return text;
}

// A polyface mesh (a POLYLINE flagged 64, its places, then its faces, up to SEQEND) gives its
// faces; the polyline's own place and the records are no points or polylines of their own.
TEST_F(DxfFileTest, PolyfaceMeshesAreReadAsFaces) {
  // The polyline's flags come behind its place, as most writers put them.
  const std::string mesh =
      "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n 30\n7\n 70\n64\n 71\n5\n 72\n3\n" +
      Vertex(0, 0, 0) + Vertex(2, 0, 0) + Vertex(2, 2, 0) + Vertex(0, 2, 0) + Vertex(1, 1, 3) +
      FaceRecord(1, 2, 3, 4) +   // a quadrilateral
      FaceRecord(1, -2, 5, 0) +  // a triangle with an edge hidden
      FaceRecord(2, 3, 5, 5) +   // a fourth corner repeating the third
      FaceRecord(4, 1, 9, 0) +   // no ninth place: left out
      "  0\nSEQEND\n  8\n0\n";
  Loaded l = Load(
      scratch, "mesh.dxf",
      "  0\nSECTION\n  2\nENTITIES\n" + mesh + Line(5, 5, 5, 6, 6, 6) + "  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(Points(c), (std::vector<std::string>{Corner(0, 0, 0), Corner(2, 0, 0), Corner(2, 2, 0),
                                                 Corner(0, 2, 0), Corner(1, 1, 3), Corner(5, 5, 5),
                                                 Corner(6, 6, 6)}));
  ASSERT_EQ(c.numFaces, 3);
  EXPECT_EQ(Faces(c), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}}));
  EXPECT_EQ(Items(c), (std::vector<int>{5, 6, -1}));
  const std::string log = ReadLog(scratch);
  EXPECT_EQ(log.find("Entities not read"), std::string::npos) << log;
  EXPECT_NE(l.warnings.find("DXF_READ - Warning!\n  Left out 1 polyface mesh faces that do not "
                            "name three vertices of their mesh.\n"),
            std::string::npos)
      << l.warnings;
  // Flags before the place, and a mesh in a block, read the same.
  const std::string early = "  0\nPOLYLINE\n  8\n0\n 66\n1\n 70\n64\n 10\n0\n 20\n0\n 30\n7\n" +
                            Vertex(0, 0, 0) + Vertex(2, 0, 0) + Vertex(2, 2, 0) +
                            FaceRecord(1, 2, 3, 0) + "  0\nSEQEND\n";
  Loaded b = Load(scratch, "block.dxf",
                  "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nb\n" + early +
                      "  0\nENDBLK\n  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(b.result, 1) << ReadLog(scratch);
  EXPECT_EQ(Faces(*b.conv), (std::vector<std::vector<int>>{{0, 1, 2}}));
  EXPECT_EQ(b.conv->numPoints, 3);
  EXPECT_EQ(b.conv->numLines, 0);
  // A plain 3D polyline is still read as before: its places are points of their own.
  Loaded p = Load(scratch, "poly.dxf",
                  "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n 66\n1\n 70\n8\n" + Vertex(1, 0, 0) +
                      Vertex(2, 0, 0) + "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(p.result, 1) << ReadLog(scratch);
  EXPECT_EQ(p.conv->numFaces, 0);
  EXPECT_EQ(p.conv->numPoints, 2);
}

TEST_F(DxfFileTest, EmptyModelWritesThirtyLines) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->outputName = "empty.dxf";
  ASSERT_EQ(c->DATA_WRITE(), 1);
  const std::string text = scratch.Read("empty.dxf");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
  const std::string tail = "ENTITIES\n  0\nENDSEC\n  0\nEOF\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
