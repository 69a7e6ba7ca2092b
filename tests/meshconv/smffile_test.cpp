/*
 * Feeds small SMF texts through Load and checks the points, faces and counters of the resulting
 * model, then writes models as SMF and checks the text, the log and what reads back. Face indices
 * count from 1 in the file and from 0 in the model. For writing, outputName has to be set before
 * DATA_WRITE, and the file is then read from the scratch directory.
 */
#include <gtest/gtest.h>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;
using SmfFileTest = nxtest::ScratchTest;

TEST_F(SmfFileTest, GroupsCountTheirFaceIndicesFromTheirOwnFirstVertex) {
  Loaded l = Load(scratch, "m.smf",
                  "#$SMF 1.0\n"
                  "$ another comment\n"
                  "\n"
                  "begin\n"
                  "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                  "f 1 2 3\n"
                  "end\n"
                  "BEGIN\n"
                  "rot 90 0 0\ntrans 5 5 5\n"
                  "V 0 0 1\nV 1 0 1\nV 0 1.5 1\n"
                  "F 1 2 3\n"
                  "END\n");
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(l.conv->numGroups, 2);
  // The "#$SMF" head line counts as a comment, as does the line starting with a lone "$".
  EXPECT_EQ(l.conv->numComments, 2);
  EXPECT_EQ(l.conv->numBad, 0);
  // The second group's "F 1 2 3" follows three earlier points, so its index 1 becomes point 3.
  // Keywords are taken in either case.
  EXPECT_EQ(Faces(c), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}}));
  // Rotation and translation lines leave the points as they stand.
  EXPECT_EQ(Points(c)[5], Corner(0, 1.5f, 1));
}

TEST_F(SmfFileTest, LongFacesShortVerticesAndForeignWords) {
  std::string text;
  for (int i = 0; i < 12; i++)
    text += "v " + std::to_string(i) + " " + std::to_string(i % 3) + " 0\n";
  text += "v 7 8\n";  // short: the missing coordinate is 0 and the line counts as bad
  text += "f 1 2 3 4 5 6 7 8 9 10 11 12\n";
  text += "f 1/1 2/2 3/3\n";  // each token only has to begin with its index
  text += "g group\n";
  Loaded l = Load(scratch, "m.smf", text);
  ASSERT_EQ(l.result, 1);
  const nxModel& c = *l.conv;
  // The two bad lines are the short vertex and "g group"; the face with slashes is not among them.
  EXPECT_EQ(l.conv->numBad, 2);
  EXPECT_EQ(c.numPoints, 13);
  EXPECT_EQ(Points(c)[12], Corner(7, 8, 0));
  ASSERT_EQ(c.numFaces, 2);
  EXPECT_EQ(c.faceOrder[0], 12);
  EXPECT_EQ(Faces(c)[0], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(Faces(c)[1], (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ReadLog(scratch).find("Corrected"), std::string::npos);
}

TEST_F(SmfFileTest, FaceIndicesOutsideThePointsAreDropped) {
  // With three points, index 4 is past the end and 0 lies below the first index; those two faces
  // go, yet the load still succeeds.
  Loaded l = Load(scratch, "m.smf", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\nf 0 1 2\n");
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(Faces(*l.conv), (std::vector<std::vector<int>>{{0, 1, 2}}));
}

TEST_F(SmfFileTest, WrittenModelsReadBack) {
  Loaded l = Load(scratch, "m.obj",
                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 0.5 2.25\n"
                  "f 1 2 3 4\nf 1 2 5\nf 2 3 5\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "out.smf";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string text = scratch.Read("out.smf");
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("#$SMF 1.0\n#$vertices 5\n#$faces 3\n#\n# out.smf created by MORPHEX.\n"
                       "# Original data in m.obj.\n#\nv 0.000000 0.000000 0.000000\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("v 0.500000 0.500000 2.250000\n\nf 1 2 3 4\nf 1 2 5\n"), std::string::npos)
      << text;

  // A fresh converter reads the file, so nothing of the source model can make the comparison pass.
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("out.smf").ok);
  EXPECT_EQ(Points(*back), Points(*l.conv));
  EXPECT_EQ(Faces(*back), Faces(*l.conv));
}

TEST_F(SmfFileTest, ModelWithoutFacesIsTheHeadAndItsVertices) {
  Loaded l = Load(scratch, "m.vla", "P 0 0 0\nL 1 0 0\nL 1 1 0\n");
  ASSERT_EQ(l.result, 1);
  std::string log;
  {
    // The log text has to be taken while this object is in scope, hence the string declared
    // outside the block.
    MemoryLog memory(*l.conv);
    l.conv->outputName = "out.smf";
    ASSERT_EQ(l.conv->DATA_WRITE(), 1);
    log = memory.Text();
  }
  const std::string text = scratch.Read("out.smf");
  // Seven head lines and three vertices make the ten lines that the log reports.
  EXPECT_EQ(LineCount(text), 7 + 3);
  // The blank line that sets faces off from vertices is absent when there are no faces.
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
  // The polyline is not in the file, and the writer says so.
  EXPECT_EQ(
      log,
      "\nSMF_WRITE - Wrote 10 text lines.\n\nSMF_WRITE - Warning!\n  Left out 1 polylines: an "
      "SMF file holds vertices and faces only.\n");
}

}  // namespace
