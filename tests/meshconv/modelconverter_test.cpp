/*
 * Checks the converter's building blocks one at a time, without loading a model file: reset, log
 * texts, frame selection, start-up data, and the helpers for text and searches. Tests that need
 * state make a converter of their own on the heap and set its public fields and rows directly; the
 * helpers are static and get all they work on as arguments. Nothing passes from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "meshconv/modelconverter.h"
#include "meshconv/textwords.h"
#include "util/cfgfile.h"

namespace {

TEST(ModelConverterTest, DataInitGivesEveryResetValue) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  // Leftovers of an earlier model, all of which the reset must clear.
  c->AddPoint(1, 2, 3);
  // Both corners name point 0. The face added after the reset uses them again before that point
  // exists, so this test counts on AddFace taking corner numbers ahead of their points.
  const int corners[2] = {0, 0};
  c->AddFace(corners, 2);
  c->AddLineItem(0, 0);
  // The identity has 1 here, so a reset that merely zeroed the matrix, or left it alone, would
  // fail below.
  c->transform[3][3] = 0;
  c->DATA_INIT();
  EXPECT_STREQ(c->objectName, "MORPHEX");
  for (const auto& name : c->textureName) EXPECT_STREQ(name, "null");
  for (int r = 0; r < 4; r++)
    for (int k = 0; k < 4; k++) EXPECT_EQ(c->transform[r][k], r == k ? 1.0f : 0.0f);
  EXPECT_EQ(c->numPoints, 0);
  EXPECT_EQ(c->numFaces, 0);
  EXPECT_EQ(c->numLines, 0);
  // A face count of 0 does not show that the corner values went too; values left behind would come
  // before those of the next face.
  EXPECT_TRUE(c->faceVertex.values.empty());

  // What grows takes the reset values.
  const int f = c->AddFace(corners, 2);
  c->AddPoint(1, 2, 3);
  // Three different values, so that channels swapped in the defaults would show.
  const float rgb[3] = {0.299f, 0.587f, 0.114f};
  EXPECT_EQ(c->faceFlags[f], 6);
  EXPECT_EQ(c->faceObject[f], -1);
  EXPECT_EQ(c->faceSmooth[f], 1);
  for (int k = 0; k < 3; k++) {
    // Indexed by channel, corner, face: corner 1 is the last of the two, so the default must reach
    // past the first corner.
    EXPECT_EQ(c->vertexRGB[k][1][f], rgb[k]);
    EXPECT_EQ(c->pointRGB[k][0], rgb[k]);
    EXPECT_EQ(c->pointNormal[k][0], 0.0f);
  }
}

// A name from the command line may be longer than any buffer: the log and the writers take it
// whole, and the writers count the line ends of each text once.
TEST(ModelConverterTest, TextsLongerThanAnyBufferAreLoggedAndWrittenWhole) {
  const std::string name(3000, 'n');
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->Log("\nTEST - Error!\n  '%s' %d\n", name.c_str(), 7);
  EXPECT_EQ(c->errors, "\nTEST - Error!\n  '" + name + "' 7\n");

  FILE* const out = tmpfile();
  ASSERT_NE(out, nullptr);
  nxmeshtext::nxLineCounter counter(out);
  // Two line ends here and one in the next call make the 3 expected below.
  counter.Put("%s\n%s\n", name.c_str(), "short");
  counter.Put("x\n");
  EXPECT_EQ(counter.Lines(), 3);
  // Larger than the 3009 bytes expected (3000 + 9), and cut to what fread returns, so surplus
  // output would fail the comparison too.
  std::string written(4000, 0);
  rewind(out);
  written.resize(fread(&written[0], 1, written.size(), out));
  fclose(out);
  EXPECT_EQ(written, name + "\nshort\nx\n");
}

TEST(ModelConverterTest, SelectFrameWithoutFramesChangesNothing) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->AddPoint(3, 0, 0);
  // Without frames even index 0 is out of range; the point and the name must survive each call.
  for (int index : {0, 5, -1}) {
    EXPECT_EQ(c->SelectFrame(index), 0);
    EXPECT_EQ(c->pointXYZ[0][0], 3);
    EXPECT_STREQ(c->objectName, "MORPHEX");
  }
}

TEST(ModelConverterTest, ProgramDataFindsTheHostByteOrder) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  // Set to something other than 0, so that the last check proves the call resets it.
  c->debug = 1;
  c->INIT_PROGRAM_DATA();
  const uint32_t probe = 1;
  uint8_t first;
  // Copies the byte at the lowest address: 1 on a little-endian host, where no swap is needed, and
  // 0 on a big-endian one.
  memcpy(&first, &probe, 1);
  EXPECT_EQ(c->byteSwap, first == 1 ? 0 : 1);
  EXPECT_EQ(c->debug, 0);
}

TEST(ModelConverterTest, ConverterSectionIsFoundByName) {
  const char with[] = "[converter]\nX = 1\n";
  // The word stands here as a key in another section, which must not count as a section of that
  // name.
  const char without[] = "[other]\nconverter = 1\n";
  nxConfigFile a(with, sizeof with - 1, ';');
  nxConfigFile b(without, sizeof without - 1, ';');
  EXPECT_TRUE(nxModelConverter::HasConverterSection(&a));
  EXPECT_FALSE(nxModelConverter::HasConverterSection(&b));
}

TEST(ModelConverterTest, CompareNoCaseIgnoresCaseAndTrailingBlanks) {
  struct Case {
    const char* a;
    const char* b;
    int equal;
  } cases[] = {
      {"3ds", "3DS", 1}, {"Obj", "OBJ", 1}, {"", "", 1},        {"V  ", "v", 1},
      {"VN", "V", 0},    {"V", "VT", 0},    {"stla", "STL", 0}, {"a b", "A", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nxModelConverter::COMPARE_NO_CASE(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

TEST(ModelConverterTest, FileExtensionIsBehindTheLastDot) {
  EXPECT_STREQ(nxModelConverter::FILE_EXTENSION("a.b/model.3ds"), "3ds");
  // The dot is searched for in the whole path, so a directory's dot counts. Null therefore means
  // no dot anywhere, not just none in the file name.
  EXPECT_STREQ(nxModelConverter::FILE_EXTENSION("dir.d/model"), "d/model");
  EXPECT_EQ(nxModelConverter::FILE_EXTENSION("model"), nullptr);
}

TEST(ModelConverterTest, FindPointAndIntMax) {
  // Each row holds one coordinate of all points, so the points are the columns: (0,0,0), (1,2,3),
  // (1,2,4), (2,2,2). Comparing all three rows finds column 2; with two rows column 1 already
  // matches.
  const nxRow<float> rows[3] = {{0, 1, 1, 2}, {0, 2, 2, 2}, {0, 3, 4, 2}};
  const float wanted[3] = {1, 2, 4};
  EXPECT_EQ(nxModelConverter::FIND_POINT(rows, 3, 4, wanted), 2);
  EXPECT_EQ(nxModelConverter::FIND_POINT(rows, 2, 4, wanted), 1);
  // With no rows to compare, nothing matches, rather than everything.
  EXPECT_EQ(nxModelConverter::FIND_POINT(rows, 0, 4, wanted), -1);
  EXPECT_EQ(nxModelConverter::FIND_POINT(rows, 3, 2, wanted), -1);
  const int values[] = {3, 9, -2};
  EXPECT_EQ(nxModelConverter::INT_MAX_OF(3, values), 9);
  EXPECT_EQ(nxModelConverter::INT_MAX_OF(0, values), 0);
}

TEST(ModelConverterTest, BlankAroundCharSeparatesACharacter) {
  char line[16] = "a{b";
  // The brace is at index 1. Afterwards position still points at it, now index 2, and length has
  // grown by the two blanks from 3 to 5.
  int position = 1, length = 3;
  EXPECT_EQ(nxModelConverter::BLANK_AROUND_CHAR(&position, &length, line, 16), 1);
  EXPECT_STREQ(line, "a { b");
  EXPECT_EQ(position, 2);
  EXPECT_EQ(length, 5);
  // Refused: out of the text, or no room for two more characters and the zero.
  char full[6] = "ab{c";
  position = 2;
  length = 4;
  // Four characters, two blanks and the zero need 7 bytes, one more than there are.
  EXPECT_EQ(nxModelConverter::BLANK_AROUND_CHAR(&position, &length, full, 6), 0);
  EXPECT_STREQ(full, "ab{c");
  for (int outside : {-1, 5}) {
    position = outside;
    length = 5;
    EXPECT_EQ(nxModelConverter::BLANK_AROUND_CHAR(&position, &length, line, 16), 0) << outside;
    EXPECT_STREQ(line, "a { b");
  }
}

}  // namespace
