/*
 * Checks the plain text dump the converter writes for a model: the whole text for an empty model,
 * chosen fragments for filled ones. Each test sets up a converter with DATA_INIT and passes it to
 * Dump, which writes the file and hands back its text with the line count taken from the log. Two
 * tests hold that count against the line ends in the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using TxtDumpTest = nxtest::ScratchTest;

// Writes the dump of the converter's model as "dump.txt"; the text and the logged line count.
std::string Dump(nxModelConverter& c, int* logged) {
  c.outputName = "dump.txt";
  c.logFile = tmpfile();
  EXPECT_EQ(c.DATA_WRITE(), 1);
  // The same stream is written and then read, and C requires a repositioning between the two.
  rewind(c.logFile);
  // Zeroed and filled to at most one byte less than its size, so the text stays terminated for
  // sscanf.
  char log[128] = {};
  fread(log, 1, sizeof log - 1, c.logFile);
  fclose(c.logFile);
  c.logFile = nullptr;
  *logged = -1;
  // A log that does not match leaves the -1 in place, which no count of line ends can equal.
  sscanf(log, "\nTXT_WRITE - Wrote %d text lines.\n", logged);
  std::ifstream in("dump.txt");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(TxtDumpTest, EmptyModelIsTwentyTwoLines) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->inputName = "in.obj";
  int logged;
  const std::string text = Dump(*c, &logged);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
  EXPECT_EQ(logged, 22);
  EXPECT_EQ(
      text,
      "dump.txt created by MORPHEX.\nOriginal data in in.obj.\nObject name is MORPHEX.\n"
      "Object origin at 0.000000 0.000000 0.000000.\n"
      "Object pivot at 0.000000 0.000000 0.000000.\n\nTransformation matrix:\n\n"
      "  1.000000 0.000000 0.000000 0.000000\n  0.000000 1.000000 0.000000 0.000000\n"
      "  0.000000 0.000000 1.000000 0.000000\n  0.000000 0.000000 0.000000 1.000000\n"
      "\n  0 points.\n\n  0 line data items.\n\n  0 colors.\n\n  0 texture maps.\n\n  0 faces.\n");
}

TEST_F(TxtDumpTest, PointsLinesAndFacesInTheirLayout) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->AddPoint(1.5f, 0, 0);
  // Item and material get the same value, so both sections must show the same rows; each -1 ends a
  // row.
  for (const int item : {1, 2, -1, 3, 4, -1}) c->AddLineItem(item, item);
  c->BeginFace();  // a face without corners keeps its number and its empty line
  c->BeginFace();
  c->AddCorner(0);
  int logged;
  const std::string text = Dump(*c, &logged);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), logged);
  EXPECT_NE(text.find("\n 0 1.500000 0.000000 0.000000\n \n  Point normal vectors:\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("  Line index data:\n\n 1 2 -1\n 3 4 -1\n\n  Line material data:\n\n 1 2 -1\n"),
      std::string::npos);
  EXPECT_NE(text.find("  Face, Vertices\n\n0   \n1    0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Face vertex-to-normal indices:\n\n\n 1 0 0.000000"), std::string::npos);
}

TEST_F(TxtDumpTest, LineItemsBreakAfterTenValues) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  for (int i = 0; i < 25; i++) c->AddLineItem(i, 0);
  int logged;
  const std::string text = Dump(*c, &logged);
  // With no -1 among them, the 25 items fill rows of 10, 10 and 5.
  EXPECT_NE(text.find("\n 0 1 2 3 4 5 6 7 8 9\n 10 11 12 13 14 15 16 17 18 19\n 20 21 22 23 24\n"),
            std::string::npos)
      << text;
}

}  // namespace
