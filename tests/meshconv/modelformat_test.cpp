#include <gtest/gtest.h>

#include "meshconv/modelformat.h"

namespace {

TEST(ModelFormatTableTest, FindsReaderAndWriterByType) {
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
    for (int k = 0; k < i; k++)
      EXPECT_FALSE(nxModelFormatTable::Get(k)->HasType(format->GetType())) << format->GetType();
  }
  EXPECT_EQ(nxModelFormatTable::Get(count), nullptr);
  EXPECT_EQ(nxModelFormatTable::Get(-1), nullptr);
}

}  // namespace
