#include "meshconv/textscan.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace nxmeshtext;

namespace {

// What the full readers make of a number: the nearest float (text with an end), the float of the
// nearest double (text ending at a zero), and where each stops.
struct FullRead {
  float bounded, zeroEnded;
  size_t boundedLength, zeroEndedLength;
};

FullRead ReadInFull(const std::string& text) {
  FullRead full{};
  const char* start = text.c_str() + (text[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(start, text.c_str() + text.size(), full.bounded);
  full.boundedLength = size_t(r.ptr - text.c_str());
  char* end;
  full.zeroEnded = float(strtod(text.c_str(), &end));
  full.zeroEndedLength = size_t(end - text.c_str());
  return full;
}

void ExpectReadAsInFull(const std::string& text) {
  SCOPED_TRACE(text);
  const FullRead full = ReadInFull(text);
  const char* p = text.c_str();
  float value;
  ASSERT_EQ(ReadFloat(p, p + text.size(), &value), kNumber);
  EXPECT_EQ(memcmp(&value, &full.bounded, sizeof value), 0) << value << " " << full.bounded;
  EXPECT_EQ(size_t(p - text.c_str()), full.boundedLength);
  // The same number in a line of text that ends in its line end.
  const std::string line = text + "\n";
  p = line.c_str();
  ASSERT_EQ(ReadFloatInLines(p, p + line.size(), &value), kNumber);
  EXPECT_EQ(memcmp(&value, &full.bounded, sizeof value), 0) << value << " " << full.bounded;
  EXPECT_EQ(size_t(p - line.c_str()), full.boundedLength);
  p = text.c_str();
  ASSERT_EQ(ReadFloat(p, &value), kNumber);
  EXPECT_EQ(memcmp(&value, &full.zeroEnded, sizeof value), 0) << value << " " << full.zeroEnded;
  EXPECT_EQ(size_t(p - text.c_str()), full.zeroEndedLength);
}

}  // namespace

// Plain decimals are read the quick way; each must give the very float, sign of zero included,
// and stop where the full readers stop. (Numbers out of a float's range, hexadecimal, inf and nan
// are the full readers' own.)
TEST(TextScanTest, FloatsAreReadAsTheFullReadersReadThem) {
  for (const char* text :
       {"0", "-0", "-0.000000", "0.5", "+0.5", "-.25", "7.", "112.000000", "-37.123457", "0.1",
        "3.4028234", "1e3", "2.5E-3", "1.5,2", "1.5/3", "12abc", "1.2.3", "123456789012345678",
        "12345678901234567890123", "0.0000000000000000000000001",
        // The nearest double to each of these lies right between two floats, the number itself
        // a little off it: the float of the double is the wrong one.
        "63.87216758728027", "-0.0003805229061981663", "0.00004001434899691958", "16777217",
        "16777217.0000000001", "16777219", "9007199254740993"})
    ExpectReadAsInFull(text);
  // Random decimals of every length and number of places, at the end of the text or followed by
  // what a line may hold next: digits are taken eight at a time where eight bytes follow, and the
  // bytes just outside '0' to '9' (and those above 0x7F) must end a run there as they do alone.
  const char* const tails[] = {"",
                               " 1.5 2.5",
                               "\n",
                               "\r\n",
                               "x",
                               "/7654321",
                               ":9876543",
                               "\xBA"
                               "12345678",
                               "\xFA"
                               "1234567",
                               ".5",
                               "e5",
                               "\t-0.25",
                               "_1"};
  std::mt19937_64 random(61);
  for (int i = 0; i < 200000; i++) {
    const int digits = 1 + int(random() % 19), places = int(random() % (digits + 1));
    std::string text = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; d++) {
      if (d == digits - places && places > 0) text += '.';
      text += char('0' + random() % 10);
    }
    ExpectReadAsInFull(text + tails[size_t(i) % (sizeof tails / sizeof tails[0])]);
    if (HasFailure()) break;
  }
  // Exponents as exporters write them, of one to four digits with or without a sign, each
  // followed by one of the tails: those that scale the digits by 10^-22 to 10^22 are read the
  // quick way, the others in full.
  for (const char* text : {"1.5e", "1.5e+", "1.5e-", "1.5E+01x", "2e-0", "-0.000000e+00",
                           "1.000000e+00\n", "9.999999e+22", "1e23", "1e-23", "5e-324"})
    ExpectReadAsInFull(text);
  for (int i = 0; i < 200000; i++) {
    const int digits = 1 + int(random() % 17), places = int(random() % (digits + 1));
    std::string text = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; d++) {
      if (d == digits - places && places > 0) text += '.';
      text += char('0' + random() % 10);
    }
    text += random() % 2 ? 'e' : 'E';
    const int sign = int(random() % 3);
    if (sign < 2) text += sign ? '-' : '+';
    // 0 to 39 (less upwards, where the number would pass a float's range), written in as many
    // digits as it takes, or padded with zeros to four.
    const int most = sign == 1 ? 39 : 38 - (digits - places);
    const std::string exponent = std::to_string(random() % uint64_t(most + 1));
    text += std::string(random() % (5 - exponent.size()), '0') + exponent;
    ExpectReadAsInFull(text + tails[size_t(i) % (sizeof tails / sizeof tails[0])]);
    if (HasFailure()) break;
  }
}

// A number has one sign: every reader takes "+-1" as no number, as it takes "--1". And a number
// past the largest float as a double is still read when it rounds to that float; only one that
// rounds to infinity is refused (FLT_MAX and half its last place make the first that does).
TEST(TextScanTest, OneSignOnlyAndEveryFiniteFloatIsRead) {
  const struct Case {
    const char* text;
    NumberRead read;
    float value;
  } cases[] = {{"+-1", kNoNumber, 0},
               {"-+1", kNoNumber, 0},
               {"++1", kNoNumber, 0},
               {"--1", kNoNumber, 0},
               {"+-1.5e3", kNoNumber, 0},
               {"+-123456789012345678901", kNoNumber, 0},
               {"3.40282347e+38", kNumber, FLT_MAX},
               {"3.4028235e38", kNumber, FLT_MAX},
               {"-3.40282347e+38", kNumber, -FLT_MAX},
               {"+3.4028235e38", kNumber, FLT_MAX},
               {"340282356779733661637539395458142568447", kNumber, FLT_MAX},
               {"340282356779733661637539395458142568448", kBadNumber, 0},
               {"3.4028236e38", kBadNumber, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text, line = text + "\n";
    float value = 1;
    const char* p = text.c_str();
    EXPECT_EQ(ReadFloat(p, p + text.size(), &value), c.read);
    EXPECT_EQ(value, c.value);
    p = line.c_str();
    EXPECT_EQ(ReadFloatInLines(p, p + line.size(), &value), c.read);
    EXPECT_EQ(value, c.value);
    p = text.c_str();
    EXPECT_EQ(ReadFloat(p, &value), c.read);
    EXPECT_EQ(value, c.value);
  }
}
