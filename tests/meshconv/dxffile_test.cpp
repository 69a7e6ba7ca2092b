#include <gtest/gtest.h>

#include "meshconv/meshconv_helpers.h"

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

TEST_F(DxfFileTest, ValueThatIsNoNumberKeepsTheCoordinateAndABadCodeEndsTheRead) {
  Loaded l = Load(scratch, "m.dxf",
                  " 10\n4\n 20\n5\n 30\n6\n 10\nseven\n 20\n1\n 30\n2\nnot a code\n 10\n9\n");
  ASSERT_EQ(l.result, 1);
  ASSERT_EQ(l.conv->numPoints, 2);
  EXPECT_EQ(l.conv->pointXYZ[0][1], 4.0f);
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

TEST_F(DxfFileTest, PolylinesAreWrittenAsLinesBetweenNeighbours) {
  Loaded l = Load(scratch, "m.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 9 9 9\nl 1 2 3\nl 4\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.dxf";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.dxf");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30 + 2 * 16);
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.dxf").ok);
  EXPECT_EQ(Items(*back), (std::vector<int>{0, 1, -1, 1, 2, -1}));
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
