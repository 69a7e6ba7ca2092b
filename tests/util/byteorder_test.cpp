/*
 * Checks the byte-order conversions, the in-place array swaps and the file helpers for 32-bit
 * integers and length-prefixed strings. The expected values are written for a little-endian host,
 * where the little-endian functions keep the bytes of their argument and the big-endian ones
 * reverse them, so the first test fails on any other host. The file tests write to a temporary
 * stream, rewind it and look at the raw bytes before reading them back; truncated or malformed
 * input is fed in through StreamOf.
 */
#include "util/byteorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A temporary stream holding exactly these bytes, positioned at the start.
File StreamOf(const void* bytes, size_t length) {
  File f(std::tmpfile());
  if (length) std::fwrite(bytes, 1, length, f.get());
  // A stream open for both directions needs a repositioning call between writing and reading;
  // without it the reader would also begin behind the data.
  std::rewind(f.get());
  return f;
}

TEST(ByteOrder, HostIsLittleEndian) {
  // Debian on x86-64 and arm64; the expectations below rely on it.
  ASSERT_FALSE(IsBigEndianHost());
}

TEST(ByteOrder, Conversions) {
  EXPECT_EQ(LittleEndianLong(0x12345678), 0x12345678);
  EXPECT_EQ(LittleEndianShort(0xFFFF), -1);
  EXPECT_EQ(LittleEndianShort(0x8000), -32768);
  EXPECT_EQ(LittleEndianShort(0x1234), 0x1234);
  EXPECT_EQ(LittleEndianUShort(0xFFFF), 0xFFFFu);
  EXPECT_EQ(BigEndianUShort(0x1234), 0x3412u);
  EXPECT_EQ(BigEndianUShort(0x00FF), 0xFF00u);
  EXPECT_EQ(BigEndianLong(0x12345678), 0x78563412);
  EXPECT_EQ(BigEndianLong(static_cast<int32_t>(0x000000FFu)), static_cast<int32_t>(0xFF000000u));
  EXPECT_EQ(BigEndianLong(BigEndianLong(-123456)), -123456);
  EXPECT_EQ(LittleEndianFloat(1.5f), 1.5f);
}

TEST(ByteOrder, ArraySwaps) {
  uint16_t shorts[] = {0x1234, 0xFF00, 0};
  SwapShortArray(shorts, 2);
  EXPECT_EQ(shorts[0], 0x3412);
  EXPECT_EQ(shorts[1], 0x00FF);
  EXPECT_EQ(shorts[2], 0);  // beyond the count

  uint32_t longs[] = {0x12345678u, 0xAABBCCDDu, 7};
  SwapLongArray(longs, 2);
  EXPECT_EQ(longs[0], 0x78563412u);
  EXPECT_EQ(longs[1], 0xDDCCBBAAu);
  EXPECT_EQ(longs[2], 7u);
}

TEST(ByteOrder, LongOnFile) {
  File f(std::tmpfile());
  ASSERT_TRUE(WriteLittleEndianLong(f.get(), 0x01020304));
  ASSERT_TRUE(WriteLittleEndianLong(f.get(), -2));
  std::rewind(f.get());
  unsigned char bytes[8];
  ASSERT_EQ(std::fread(bytes, 1, 8, f.get()), 8u);
  // Lowest byte first: 0x01020304 is stored as 4, 3, 2, 1, and -2, which is 0xFFFFFFFE, as FE FF
  // FF FF.
  const unsigned char expected[8] = {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);

  std::rewind(f.get());
  bool ok = false;
  EXPECT_EQ(ReadLittleEndianLong(f.get(), &ok), 0x01020304);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadLittleEndianLong(f.get(), &ok), -2);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadLittleEndianLong(f.get(), &ok), 0);  // at the end
  EXPECT_FALSE(ok);

  const unsigned char three[3] = {1, 2, 3};
  File shortFile = StreamOf(three, 3);
  // Preset to true, so that false afterwards proves the reader itself reported the short read. The
  // returned 0 is also a valid number, so only the flag tells the two apart.
  ok = true;
  EXPECT_EQ(ReadLittleEndianLong(shortFile.get(), &ok), 0);
  EXPECT_FALSE(ok);
}

TEST(ByteOrder, StringOnFile) {
  File f(std::tmpfile());
  ASSERT_TRUE(WriteFileString(f.get(), "abc"));
  ASSERT_TRUE(WriteFileString(f.get(), ""));
  ASSERT_TRUE(WriteFileString(f.get(), std::string(300, 'x').c_str()));  // cut to 255
  std::rewind(f.get());
  unsigned char head[5];
  ASSERT_EQ(std::fread(head, 1, 5, f.get()), 5u);
  // Stored form: a length byte, the characters, then a 0 byte that the length does not count.
  const unsigned char expected[5] = {3, 'a', 'b', 'c', 0};
  EXPECT_EQ(std::memcmp(head, expected, 5), 0);

  std::rewind(f.get());
  std::unique_ptr<char[]> s(ReadFileString(f.get()));
  EXPECT_STREQ(s.get(), "abc");
  s.reset(ReadFileString(f.get()));
  EXPECT_STREQ(s.get(), "");
  s.reset(ReadFileString(f.get()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s.get()), std::string(255, 'x'));
  EXPECT_EQ(ReadFileString(f.get()), nullptr);  // end of file
}

TEST(ByteOrder, StringReaderIsSafeOnBadInput) {
  struct Case {
    std::string bytes;
    const char* expected;
  };  // null: the read fails
  // The explicit sizes decide what is in the stream: the closing 0 of a literal is left out and
  // embedded zeros are kept. The length byte is a literal of its own because \x would take a
  // following a or b as further hex digits.
  const Case cases[] = {
      {std::string("\x05"
                   "ab",
                   3),
       nullptr},  // characters missing
      {std::string("\x02"
                   "ab",
                   3),
       nullptr},                   // terminator missing
      {std::string(""), nullptr},  // no length byte
      {std::string("\x02"
                   "abX",
                   4),
       "ab"},  // bad terminator is replaced
      {std::string("\x03"
                   "a\0c\0",
                   5),
       "a"},  // embedded zero ends the text
  };
  for (const Case& c : cases) {
    File f = StreamOf(c.bytes.data(), c.bytes.size());
    std::unique_ptr<char[]> s(ReadFileString(f.get()));
    if (!c.expected) {
      EXPECT_EQ(s, nullptr) << c.bytes.size();
    } else {
      ASSERT_NE(s, nullptr);
      EXPECT_STREQ(s.get(), c.expected);
    }
  }
  EXPECT_EQ(ReadFileString(nullptr), nullptr);
  EXPECT_FALSE(WriteFileString(nullptr, "x"));
}

}  // namespace
