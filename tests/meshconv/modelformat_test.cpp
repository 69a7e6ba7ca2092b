/*
 * Checks the formats on their own and the table that finds them. A model file object binds a model
 * to the reading and writing and keeps the comment count and error text, while the format works on
 * that object and an open stream. The table is searched by type name and also walked by index,
 * which is how its entries are compared with each other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"

namespace {

// A stream holding the text, for a format to read.
FILE* TextStream(const char* text) {
  // The caller closes the stream, which also deletes the temporary file. The rewind is needed: the
  // position is at the end after writing, and C requires repositioning between writing and reading
  // one stream.
  FILE* stream = tmpfile();
  fputs(text, stream);
  rewind(stream);
  return stream;
}

// A format reads into any model through a model file of its own and writes from it, without a
// converter: the counts and the errors stay with the file.
TEST(ModelFormatTest, ReadsAndWritesAModelThroughAFileOfItsOwn) {
  nxModel model;
  nxModelFile file(model);
  FILE* input = TextStream("# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_TRUE(nxObjModelFormat().Read(file, input));
  fclose(input);
  EXPECT_EQ(model.numPoints, 3);
  EXPECT_EQ(model.numFaces, 1);
  EXPECT_EQ(file.numComments, 1);
  EXPECT_EQ(file.errors, "");

  FILE* output = tmpfile();
  // The same file object now serves for writing in another format, so the points have to come from
  // the model filled above.
  EXPECT_TRUE(nxStlaModelFormat().Write(file, output));
  // One byte less than the array is read, so the zeroed last byte ends the string for strstr.
  char text[256] = {};
  rewind(output);
  EXPECT_GT(fread(text, 1, sizeof text - 1, output), 0u);
  fclose(output);
  EXPECT_NE(strstr(text, "vertex 1.000000 0.000000 0.000000"), nullptr) << text;

  nxModel other;
  nxModelFile bad(other);
  // The text stops inside a facet, before any vertex, so the read has to fail.
  FILE* cut = TextStream("solid a\n facet normal 0 0 1\n");
  EXPECT_FALSE(nxStlaModelFormat().Read(bad, cut));
  fclose(cut);
  // Position 0 means the block opens the error text, with nothing logged ahead of it.
  EXPECT_EQ(bad.errors.find("\nSTLA_READ - Error!\n"), 0u) << bad.errors;
}

TEST(ModelFormatTableTest, FindsReaderAndWriterByType) {
  // MD2 can only be read, POV and TXT only written. Case and trailing blanks do not matter, but a
  // shortened or lengthened name such as ST or OBJX finds nothing.
  const struct {
    const char* type;
    bool reads;
    bool writes;
  } kCases[] = {
      {"3DS", true, true},  {"3ds", true, true},    {"ASE", true, true},   {"DXF", true, true},
      {"HRC", true, true},  {"iv", true, true},     {"MD2", true, false},  {"Obj", true, true},
      {"POV", false, true}, {"SMF", true, true},    {"STL", true, true},   {"stla", true, true},
      {"TXT", false, true}, {"VLA", true, true},    {"OBJ  ", true, true}, {"XYZ", false, false},
      {"ST", false, false}, {"OBJX", false, false}, {"", false, false},
  };
  for (const auto& c : kCases) {
    const nxModelFormat* const reader = nxModelFormatTable::FindReader(c.type);
    const nxModelFormat* const writer = nxModelFormatTable::FindWriter(c.type);
    EXPECT_EQ(reader != nullptr, c.reads) << c.type;
    EXPECT_EQ(writer != nullptr, c.writes) << c.type;
    if (reader && writer) {
      EXPECT_EQ(reader, writer) << c.type << ": one format reads and writes";
    }
  }
  // Both names of ASCII STL are one format.
  EXPECT_EQ(nxModelFormatTable::FindReader("STL"), nxModelFormatTable::FindReader("STLA"));
  EXPECT_EQ(nxModelFormatTable::FindReader(nullptr), nullptr);
}

TEST(ModelFormatTableTest, EveryFormatIsListedOnceWithATypeOfItsOwn) {
  const int count = nxModelFormatTable::GetCount();
  for (int i = 0; i < count; i++) {
    const nxModelFormat* const format = nxModelFormatTable::Get(i);
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(format->CanRead() || format->CanWrite()) << format->GetType();
    // HasType is asked rather than the types compared, so that a second name of an earlier format,
    // as with STL and STLA, clashes as well.
    for (int k = 0; k < i; k++)
      EXPECT_FALSE(nxModelFormatTable::Get(k)->HasType(format->GetType())) << format->GetType();
  }
  EXPECT_EQ(nxModelFormatTable::Get(count), nullptr);
  EXPECT_EQ(nxModelFormatTable::Get(-1), nullptr);
}

}  // namespace
