/*
 * Checks that VLA text is read into points and line items, where -1 closes a polyline, and that
 * written polylines can be read again. Two tests load a short text and look at the result and the
 * log; the third loads OBJ lines, writes them as VLA and reads that file with a second converter.
 */
#include <gtest/gtest.h>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using VlaFileTest = nxtest::ScratchTest;

std::vector<int> Items(const nxModel& c) {
  return std::vector<int>(c.lineIndex.begin(), c.lineIndex.begin() + c.numLines);
}

TEST_F(VlaFileTest, RecordsBecomePolylinesWithMergedPoints) {
  Loaded l = Load(scratch, "m.vla",
                  "set comment hand made\n; a comment\n\n"
                  "P 0 0 0 1.00\nL 1 0 0 1.00\nl 1 1 0\np 5 5 5\nL 0 0 0\n");
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->numPoints, 4);
  // P starts a polyline and L extends it, in either case. The last record finds point 0 again, so
  // five records leave four points and one duplicate; the log's 7 lines are these seven items,
  // both -1 included.
  EXPECT_EQ(Items(*l.conv), (std::vector<int>{0, 1, 2, -1, 3, 0, -1}));
  EXPECT_NE(ReadLog(scratch).find("  8 lines of text;\n  0 faces;\n  7 lines;\n  4 points;\n"
                                  "  1 duplicate points.\n"),
            std::string::npos)
      << ReadLog(scratch);
}

TEST_F(VlaFileTest, ForeignFirstWordEndsTheRead) {
  Loaded l = Load(scratch, "m.vla", "P 0 0 0\nQ 1 1 1\n");
  EXPECT_EQ(l.result, 0);
  EXPECT_NE(ReadLog(scratch).find("VLA_READ - Error!\n  Unrecognized first word 'Q' on line 2.\n"),
            std::string::npos)
      << ReadLog(scratch);
}

TEST_F(VlaFileTest, WrittenPolylinesReadBack) {
  Loaded l = Load(scratch, "m.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nl 1 2\nl 3 4\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.vla";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.vla");
  EXPECT_NE(text.find("\nset filecontent LINES\nset filetype new\nset depthcue 0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nP 0.000000 0.000000 0.000000 1.00\nL 1.000000 0.000000 0.000000 1.00\n"
                      "P 2.000000 0.000000 0.000000 1.00\nL 3.000000"),
            std::string::npos)
      << text;
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.vla").ok);
  // The four points differ, so none are merged and the items keep their numbers.
  EXPECT_EQ(Items(*back), (std::vector<int>{0, 1, -1, 2, 3, -1}));
}

}  // namespace
