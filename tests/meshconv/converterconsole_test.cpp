/*
 * Drives the converter's interactive mode from memory: a session feeds typed lines to INTERACT as
 * a stream and hands back the log, which the tests search for prompts, notes and errors. The
 * converter belongs to the fixture, so after a session its points, faces and normals can be
 * compared with what the commands should have left. Sessions that need a model write its file to
 * the scratch folder first and read it with a "<" command. A second session goes on with the same
 * model unless the converter is replaced in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "meshconv/textformats.h"

namespace {

using namespace nxmeshtest;

// Five faces: a quad and four triangles over seven points.
const char* const kModel =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\n"
    "f 1 2 3 4\nf 1 2 5\nf 2 6 7\nf 3 7 6\nf 4 5 1\n";

// The converter outlives a session, while the log and the stream last for one call. A test that
// wants a fresh state must replace the converter between sessions, not during one, because the log
// is tied to it.
class InteractTest : public nxtest::ScratchTest {
 protected:
  // Runs the interactive mode on the commands; its log.
  std::string Session(const std::string& commands) {
    MemoryLog log(*conv);
    // The stream is opened for reading only, so casting away const does not lead to a write into
    // the commands. The stream uses the caller's text in place, which therefore has to live until
    // fclose.
    FILE* stream = fmemopen(const_cast<char*>(commands.data()), commands.size(), "r");
    EXPECT_EQ(conv->INTERACT(stream), 1);
    fclose(stream);
    return log.Text();
  }

  std::unique_ptr<nxModelConverter> conv{new nxModelConverter};
};

TEST_F(InteractTest, ReadTransformWriteQuit) {
  // Scaling x by 2 turns the face's corners into (2,0,0), (0,1,0) and (0,0,1). Its edges from the
  // first corner are (-2,1,0) and (-2,0,1), their cross product is (1,2,2) of length 3, and so the
  // normal is (1/3, 2/3, 2/3). The fourth point is in no face but must still be scaled and
  // written.
  scratch.Write("m.obj", "v 1 0 0\nv 0 1 0\nv 0 0 1\nv 3 3 3\nf 1 2 3\n");
  const std::string log = Session("< m.obj\nt\n2 1 1\n>out.smf\nq\nH\n");
  EXPECT_EQ(scratch.Read("out.smf"),
            "#$SMF 1.0\n#$vertices 4\n#$faces 1\n#\n# out.smf created by MORPHEX.\n"
            "# Original data in m.obj.\n#\n"
            "v 2.000000 0.000000 0.000000\nv 0.000000 1.000000 0.000000\n"
            "v 0.000000 0.000000 1.000000\nv 6.000000 3.000000 3.000000\n\nf 1 2 3\n");
  // The normals follow the scaled points.
  EXPECT_EQ(Corner(conv->faceNormal[0][0], conv->faceNormal[1][0], conv->faceNormal[2][0]),
            Corner(1.0f / 3, 2.0f / 3, 2.0f / 3));
  // Searching backwards from position 0 can match only at the start, so this checks that the log
  // opens with the banner.
  EXPECT_EQ(log.rfind("\nHello:  This is MORPHEX,\n", 0), 0u) << log;
  EXPECT_NE(log.find("Enter X, Y, Z scale factors:\n"), std::string::npos);
  // Q ends the session: the help after it is never read.
  EXPECT_EQ(log.find("Commands:"), std::string::npos);
  const std::string end = "\nINTERACT - Normal end of execution.\n";
  EXPECT_EQ(log.substr(log.size() - end.size()), end);
}

TEST_F(InteractTest, Commands) {
  typedef std::vector<std::vector<int>> FaceList;
  // Faces are numbered from 0 here, one less than in the file, so valid answers for F and S run
  // from 0 to 4.
  const FaceList model = {{0, 1, 2, 3}, {0, 1, 4}, {1, 5, 6}, {2, 6, 5}, {3, 4, 0}};
  const std::vector<std::string> points = {Corner(0, 0, 0), Corner(1, 0, 0), Corner(1, 1, 0),
                                           Corner(0, 1, 0), Corner(0, 0, 1), Corner(1, 0, 1),
                                           Corner(1, 1, 1)};
  // A case gives the lines typed after the read, a piece of the log, and the faces and points
  // expected afterwards; refused input must leave both as they were. Saving faces 2 to 3 keeps
  // {1,5,6} and {2,6,5}: points 1, 2, 5 and 6 become 0 to 3, which gives {0,2,3} and {1,3,2}. The
  // empty line between the two answers is passed over.
  const struct {
    const char* commands;
    const char* log;
    FaceList faces;
    std::vector<std::string> points;
  } cases[] = {
      {"W\n",
       "  Reversed face node ordering.\n",
       {{3, 2, 1, 0}, {4, 1, 0}, {6, 5, 1}, {5, 6, 2}, {0, 4, 3}},
       points},
      {"s\n2\n\n3\n",
       "Enter highest face number to save between 2 and 4:\n",
       {{0, 2, 3}, {1, 3, 2}},
       {Corner(1, 0, 0), Corner(1, 1, 0), Corner(1, 0, 1), Corner(1, 1, 1)}},
      {"S\n3\n2\n", "Illegal choice!\n", model, points},
      {"S\n-1\n", "Illegal choice!\n", model, points},
      {"S\nlowest\n", "Illegal choice!\n", model, points},
      {"F\n2\n", "  Information about face 2\n\n  Number of vertices is 3\n", model, points},
      {"f\n-1\n", "\nFACE_PRINT - Error!\n  But your requested value was -1\n", model, points},
      {"F\n5\n", "\nFACE_PRINT - Error!\n  But your requested value was 5\n", model, points},
      {"F\nthird\n", "\nFACE_PRINT - Error!\n", model, points},
      {"T\n2 two 2\n", "  The scale factors must be three numbers.\n", model, points},
      {"T\n", "  The scale factors must be three numbers.\n", model, points},
      {"x\n", "\nINTERACT: Warning!\n  Your command was not recognized.\n", model, points},
      {"B\nb\n",
       "Byte_swapping reset to TRUE.\n\nEnter command (H for help)\n"
       "Byte_swapping reset to FALSE.\n",
       model, points},
      {"d\n", "Debug reset to TRUE.\n", model, points},
      {"U\nv\n", "\nEnter command (H for help)\n\nEnter command (H for help)\n", model, points},
      {"h\n", "S       Select face subset (NOT WORKING).\n", model, points},
      {"i\n", "Recent changes:\n  03 December 1998\n", model, points},
  };
  scratch.Write("m.obj", kModel);
  for (const auto& k : cases) {
    // Reversed faces, a cut model or a switched flag from one case would otherwise reach the next.
    conv.reset(new nxModelConverter);
    const std::string log = Session(std::string("< m.obj\n") + k.commands);
    EXPECT_NE(log.find(k.log), std::string::npos) << k.commands << "\n" << log;
    EXPECT_EQ(Faces(*conv), k.faces) << k.commands;
    EXPECT_EQ(Points(*conv), k.points) << k.commands;
    // Without Q the session ends with the stream.
    EXPECT_EQ(log.find("Normal end of execution"), std::string::npos) << k.commands;
  }
}

TEST_F(InteractTest, BlankLinesAndLeadingBlanks) {
  scratch.Write("m.obj", kModel);
  // This session only loads the model; the next one works on it because the converter is kept.
  Session("< m.obj\n");
  const float before = conv->pointNormal[0][6];
  const std::string log = Session("\n   \n   r\n");
  EXPECT_EQ(conv->pointNormal[0][6], -before);
  EXPECT_NE(log.find("\nINTERACT - Note:\n  Reversed node, face and vertex normals.\n"),
            std::string::npos);
  // One prompt after the banner and one after the command: blank lines ask for nothing.
  size_t prompts = 0;
  for (size_t at = log.find("Enter command"); at != std::string::npos;
       at = log.find("Enter command", at + 1))
    prompts++;
  EXPECT_EQ(prompts, 2u);
}

TEST_F(InteractTest, FailedReadStartsFromNothing) {
  // Points and faces, then a bracket too many: the read fails with a half-read model.
  std::string text = "#Inventor V2.0 ascii\nCoordinate3 { point [\n";
  for (int i = 0; i < 20; i++) text += std::to_string(i) + " 0 " + std::to_string(i % 7) + ",\n";
  text += "] }\nIndexedFaceSet { coordIndex [\n";
  // The -1 closes a face, so this adds thirty triangles over the same three points.
  for (int f = 0; f < 30; f++) text += "0 1 2 -1\n";
  text += "] }\n}\n";
  scratch.Write("big.iv", text);
  scratch.Write("m.obj", kModel);
  // The good model is read first so that the failure has something to clear. The commands that
  // follow must then cope with an empty model, and the numbers after T, F and S are their answers.
  const std::string log = Session("< m.obj\n< big.iv\nN\nW\nR\nT\n2 2 2\nF\n0\nS\n0\n0\n");
  EXPECT_NE(log.find("\nINTERACT - Error!\n  DATA_READ failed to read input data.\n"),
            std::string::npos);
  EXPECT_EQ(conv->numPoints, 0);
  EXPECT_EQ(conv->numFaces, 0);
  // Face 0 exists in the first model and in the half-read one, so refusing it shows that neither
  // left a face behind.
  EXPECT_NE(log.find("  But your requested value was 0\n"), std::string::npos);
  EXPECT_NE(log.find("Illegal choice!\n"), std::string::npos);
}

TEST_F(InteractTest, Texts) {
  MemoryLog log(*conv);
  conv->BANNER();
  conv->PRINT_SIZES();
  conv->RECENT_CHANGES();
  const std::string text = log.Text();
  for (const char* line :
       {"    \".smf\"   ",
        "    \".vla\"   VLA.\n\n  Current limits include:\n"
        "    as many faces, line items and points as memory holds.\n",
        "  int                 4       -2147483648      2147483647\n", "  22 July 1998\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Dated notes from 03 December back to 22 July, each followed by its indented notes.
  std::istringstream lines(text.substr(text.find("Recent changes:")));
  std::string line;
  size_t dates = 0;
  // A date line has two blanks and then the first digit of the day, while deeper indented notes
  // have a third blank there. The length is tested before the ending is compared, since size() - 5
  // would wrap around on a shorter line.
  while (std::getline(lines, line))
    if (line.compare(0, 3, "  0") == 0 || line.compare(0, 3, "  1") == 0 ||
        line.compare(0, 3, "  2") == 0 || line.compare(0, 3, "  3") == 0)
      dates += line.size() > 7 && line.compare(line.size() - 5, 5, " 1998") == 0;
  EXPECT_EQ(dates, 31u);
}

}  // namespace
