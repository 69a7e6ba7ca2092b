#include "util/tokenparser.h"

#include "message_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { kIdSector = 1, kIdLight, kIdTextureScale, kIdTexture, kIdWorld };

const nxTokenEntry kTable[] = {
    {kIdSector, "SECTOR"},   {kIdLight, "LIGHT"}, {kIdTextureScale, "TEXTURE_SCALE"},
    {kIdTexture, "TEXTURE"}, {kIdWorld, "WORLD"}, {0, nullptr}};

const char* OrNull(const char* s) { return s ? s : "(null)"; }

struct Statement {
  int id;
  std::string name, data;
};

// Scans every statement of the text; a -1 or -2 result ends the list with that id.
std::vector<Statement> ScanAll(std::string text, const nxTokenEntry* table = kTable) {
  std::vector<Statement> out;
  char* cursor = &text[0];
  for (int guard = 0; guard < 100; guard++) {
    char *name = nullptr, *data = nullptr;
    const nxTokenResult found = nxTokenParser::NextObject(&cursor, table, &name, &data);
    const int id = found.id;
    if (id < 0) {
      out.push_back({id, "", found.LastBadToken()});
      break;
    }
    out.push_back({id, OrNull(name), OrNull(data)});
  }
  return out;
}

TEST(TokenParser, StatementsByTable) {
  struct Case {
    const char* text;
    std::vector<Statement> expected;
  } cases[] = {
      // The first matching row wins, case ignored, so the longer keyword must come first.
      {"texture_scale (2)", {{kIdTextureScale, "(null)", "2"}, {-2, "", ""}}},
      // Parentheses in quotes do not count; nested ones do.
      {"SECTOR 'a(b' (x (y) z) rest", {{kIdSector, "a(b", "x (y) z"}, {-1, "", "rest"}}},
      {"LIGHT = 12,3 next", {{kIdLight, "(null)", "12,3"}, {-1, "", "next"}}},
      {"LIGHT ='l1' 5", {{kIdLight, "(null)", "'l1'"}, {-1, "", "5"}}},
      {"  WORLD\n", {{kIdWorld, "(null)", "(null)"}, {-2, "", ""}}},
      {"; only a comment\n   \n\t; and another", {{-2, "", ""}}},
      {"", {{-2, "", ""}}},
      {"; c\nSECTOR 'x' ( a ) ;tail\nLIGHT (1)",
       {{kIdSector, "x", " a "}, {kIdLight, "(null)", "1"}, {-2, "", ""}}},
      // Unclosed name, unclosed data: both run to the end of the text.
      {"SECTOR 'open", {{kIdSector, "open", "(null)"}, {-2, "", ""}}},
      {"SECTOR (a (b)", {{kIdSector, "(null)", "a (b)"}, {-2, "", ""}}},
      {"SECTOR 'n' = v", {{kIdSector, "n", "v"}, {-2, "", ""}}},
      // The rejected line is cut at its end, the next line is not part of it.
      {"bogus stuff\nSECTOR (1)", {{-1, "", "bogus stuff"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Statement> got = ScanAll(c.text);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].id, c.expected[i].id) << i;
      EXPECT_EQ(got[i].name, c.expected[i].name) << i;
      EXPECT_EQ(got[i].data, c.expected[i].data) << i;
    }
  }
}

TEST(TokenParser, ShorterKeywordFirstMatchesPrefix) {
  const nxTokenEntry reversed[] = {
      {kIdTexture, "TEXTURE"}, {kIdTextureScale, "TEXTURE_SCALE"}, {0, nullptr}};
  std::string text = "texture_scale (2)";
  char* cursor = &text[0];
  char *name = reinterpret_cast<char*>(1), *data = reinterpret_cast<char*>(1);
  EXPECT_EQ(nxTokenParser::NextObject(&cursor, reversed, &name, &data).id, kIdTexture);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_STREQ(cursor, "_scale (2)");
}

TEST(TokenParser, RejectedLineStaysRejectedAndIsCutToBuffer) {
  std::string text = "x" + std::string(400, 'y') + "\nSECTOR (1)";
  char* cursor = &text[0];
  char* data = nullptr;
  const nxTokenResult rejected = nxTokenParser::NextCommand(&cursor, kTable, &data);
  EXPECT_EQ(rejected.id, -1);
  EXPECT_EQ(strlen(rejected.LastBadToken()), 255u);
  EXPECT_EQ(nxTokenParser::NextCommand(&cursor, kTable, &data).id, -1);
  EXPECT_EQ(cursor[0], 'x');
}

// Each result keeps its own rejected line: a scan of a nested text between the rejection and
// the report does not replace it, and a statement that matches carries none.
TEST(TokenParser, RejectedLineTravelsWithItsResult) {
  std::string outer = "NOPE (1)\nSECTOR (2)", inner = "WRONG\n", good = "LIGHT (3)";
  char* data = nullptr;
  char* cursor = &outer[0];
  const nxTokenResult first = nxTokenParser::NextCommand(&cursor, kTable, &data);
  cursor = &inner[0];
  const nxTokenResult second = nxTokenParser::NextCommand(&cursor, kTable, &data);
  cursor = &good[0];
  const nxTokenResult matched = nxTokenParser::NextCommand(&cursor, kTable, &data);
  EXPECT_EQ(first.id, -1);
  EXPECT_STREQ(first.LastBadToken(), "NOPE (1)");
  EXPECT_EQ(second.id, -1);
  EXPECT_STREQ(second.LastBadToken(), "WRONG");
  EXPECT_EQ(matched.id, kIdLight);
  EXPECT_STREQ(matched.LastBadToken(), "");
}

TEST(TokenParser, NextCommandGivesData) {
  std::string text = "LIGHT (1,2) SECTOR 'n' (d)";
  char* cursor = &text[0];
  char* data = nullptr;
  EXPECT_EQ(nxTokenParser::NextCommand(&cursor, kTable, &data).id, kIdLight);
  EXPECT_STREQ(data, "1,2");
  EXPECT_EQ(nxTokenParser::NextCommand(&cursor, kTable, &data).id, kIdSector);
  EXPECT_STREQ(data, "d");
  EXPECT_EQ(nxTokenParser::NextCommand(&cursor, kTable, &data).id, -2);
}

TEST(ScanParams, Numbers) {
  float f[4] = {0, 0, 0, 0};
  EXPECT_EQ(ScanParams("(1.5,2) (3,4)", "(%f,%f) (%f,%f)", &f[0], &f[1], &f[2], &f[3]), 4);
  EXPECT_FLOAT_EQ(f[0], 1.5f);
  EXPECT_FLOAT_EQ(f[3], 4.0f);

  f[1] = 99;
  EXPECT_EQ(ScanParams("(1.5;2)", "(%f,%f)", &f[0], &f[1]), -1);
  EXPECT_FLOAT_EQ(f[0], 1.5f);
  EXPECT_FLOAT_EQ(f[1], 99.0f);

  int32_t a = 5, b = 5;
  EXPECT_EQ(ScanParams("  -12 , 7x", "%d,%d", &a, &b), 2);
  EXPECT_EQ(a, -12);
  EXPECT_EQ(b, 7);
  // Missing text still counts the conversion; a literal that finds no text is a mismatch.
  EXPECT_EQ(ScanParams("", "%d", &a), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(ScanParams("4", "%d,%d", &a, &b), -1);
  EXPECT_EQ(a, 4);
  // Out-of-range values are clamped rather than overflowing.
  EXPECT_EQ(ScanParams("99999999999", "%d", &a), 1);
  EXPECT_EQ(a, INT32_MAX);
  // A float beyond its range is refused, not read as an infinity (see NonFiniteNumbers).
  f[0] = 7;
  EXPECT_EQ(ScanParams("1e300", "%f", &f[0]), -1);
  EXPECT_FLOAT_EQ(f[0], 7.0f);
  // "%" before a character that is no conversion passes it over; "%" at the end ends the walk.
  EXPECT_EQ(ScanParams("3", "%x%d%", &a), 1);
  EXPECT_EQ(a, 3);
}

// Numbers that overflow a float, and the words an infinity or NaN is written as, are no values:
// the scan fails (a world would otherwise keep them and save "inf" that it cannot read back),
// while the largest finite floats still read.
TEST(ScanParams, NonFiniteNumbers) {
  const char* const refused[] = {
      "1e39", "-1e39", "3.5e38", "1e400", "0888888888888888888888888888888888888888888888",
      "inf",  "-INF",  "nan"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    float v[3] = {5, 5, 5};
    EXPECT_EQ(ScanParams(text, "%f", &v[0]), -1);
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    int32_t count = -1;
    // A list fails, or takes nothing where a word such as "inf" begins no number of its own.
    const int got = ScanParams(text, "%F", v, 3, &count);
    EXPECT_TRUE(got == -1 || count == 0) << got << " " << count;
    EXPECT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
  }
  // A list stops at the bad number; what came before it is kept and counted.
  float list[4] = {0, 0, 0, 0};
  int32_t count = 0;
  EXPECT_EQ(ScanParams("1,2,3e50,4", "%F", list, 4, &count), -1);
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(list[1], 2.0f);

  float x = 0, y = 0;
  EXPECT_EQ(ScanParams("3.4e38,-3.4e38", "%f,%f", &x, &y), 2);
  EXPECT_FLOAT_EQ(x, 3.4e38f);
  EXPECT_FLOAT_EQ(y, -3.4e38f);
  EXPECT_EQ(ScanParams("1e-50", "%f", &x), 1);
  EXPECT_TRUE(std::isfinite(x));
}

TEST(ScanParams, YesNo) {
  struct {
    const char* text;
    int32_t expected;
  } cases[] = {// Any leading part of yes, true, on or 1, in any case, and an empty word are true.
               {"Yes", 1},
               {"y", 1},
               {"YE", 1},
               {"t", 1},
               {"tRu", 1},
               {"TRUE", 1},
               {"o", 1},
               {"on", 1},
               {"1", 1},
               {"", 1},
               {"   on", 1},
               {"-1", 1},
               {"yes!", 1},
               {",", 1},
               // Anything else is false, longer words included.
               {"off", 0},
               {"of", 0},
               {"no", 0},
               {"n", 0},
               {"false", 0},
               {"f", 0},
               {"0", 0},
               {"10", 0},
               {"yess", 0},
               {"onward", 0},
               {"truest", 0},
               {"y1", 0}};
  for (const auto& c : cases) {
    int32_t v = -1;
    EXPECT_EQ(ScanParams(c.text, "%b", &v), 1) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
  int32_t x = -1, y = -1;
  EXPECT_EQ(ScanParams("yes , no", "%b,%b", &x, &y), 2);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
}

TEST(ScanParams, Words) {
  char word[16];
  EXPECT_EQ(ScanParams("'my file.png',3", "%s,", word, sizeof(word)), 1);
  EXPECT_STREQ(word, "my file.png");
  EXPECT_EQ(ScanParams("dir/file.png", "%s", word, sizeof(word)), 1);
  EXPECT_STREQ(word, "dir");
  EXPECT_EQ(ScanParams("'unclosed name", "%s", word, sizeof(word)), 1);
  EXPECT_STREQ(word, "unclosed name");
  EXPECT_EQ(ScanParams(",x", "%s", word, sizeof(word)), 1);
  EXPECT_STREQ(word, "");

  char a[8], b[8];
  float f = 0;
  EXPECT_EQ(ScanParams("sec_1, tex.png , 2.5", "%s,%s,%f", a, sizeof(a), b, sizeof(b), &f), 3);
  EXPECT_STREQ(a, "sec_1");
  EXPECT_STREQ(b, "tex.png");
  EXPECT_FLOAT_EQ(f, 2.5f);
}

TEST(ScanParams, Lists) {
  int32_t ints[8];
  int32_t count = -1;
  EXPECT_EQ(ScanParams("3, 4 ,5,x", "%D", ints, 8, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(ints[1], 4);
  EXPECT_EQ(ints[2], 5);
  EXPECT_EQ(ScanParams("x", "%D", ints, 8, &count), 1);
  EXPECT_EQ(count, 0);

  float floats[4];
  int32_t n = 0;
  int32_t after = 0;
  EXPECT_EQ(ScanParams("1.5, -2, .25 ; 7", "%F ;%d", floats, 4, &n, &after), 2);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(floats[1], -2.0f);
  EXPECT_FLOAT_EQ(floats[2], 0.25f);
  EXPECT_EQ(after, 7);
}

// Values larger than their destination are refused; the bytes behind the destination stay.
TEST(ScanParams, ValuesThatDoNotFit) {
  struct Guarded {
    char word[4];
    char guard[4] = {'G', 'G', 'G', 'G'};
  } g;
  MessageCapture capture;
  EXPECT_EQ(ScanParams("abcd", "%s", g.word, sizeof(g.word)), -1);
  ASSERT_EQ(capture.messages.size(), 1u);
  EXPECT_EQ(capture.messages[0],
            "ScanParams: value for %s does not fit its destination of 4 in format \"%s\"\n");
  EXPECT_EQ(ScanParams("'ab cd'", "%s", g.word, sizeof(g.word)), -1);
  EXPECT_EQ(ScanParams("abc", "%s", g.word, sizeof(g.word)), 1);
  EXPECT_STREQ(g.word, "abc");
  EXPECT_EQ(ScanParams("x", "%s", g.word, 0), -1);
  EXPECT_EQ(std::string(g.guard, 4), "GGGG");

  struct {
    int32_t list[2];
    int32_t guard = 0x47474747;
  } l;
  int32_t count = 0;
  EXPECT_EQ(ScanParams("1,2,3", "%D", l.list, 2, &count), -1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(l.guard, 0x47474747);
  EXPECT_EQ(ScanParams("1,2", "%D", l.list, 2, &count), 1);
  EXPECT_EQ(count, 2);

  struct {
    float list[1];
    float guard = 42.0f;
  } fl;
  EXPECT_EQ(ScanParams("1,2", "%F", fl.list, 1, &count), -1);
  EXPECT_EQ(fl.guard, 42.0f);
}

// Destinations that do not suit the format are refused instead of being written through.
TEST(ScanParams, DestinationsMustSuitTheFormat) {
  int32_t i = 7;
  float f = 0;
  char word[8];
  MessageCapture capture;
  EXPECT_EQ(ScanParams("1", "%d"), -1);
  EXPECT_EQ(ScanParams("1", "%f", &i), -1);
  ASSERT_EQ(capture.messages.size(), 2u);
  EXPECT_EQ(capture.messages[1], "ScanParams: destination 1 does not suit %f in format \"%f\"\n");
  EXPECT_EQ(ScanParams("1", "%d", &f), -1);
  EXPECT_EQ(ScanParams("ab", "%s", word), -1);      // capacity missing
  EXPECT_EQ(ScanParams("1,2", "%D", &i, 1), -1);    // count missing
  EXPECT_EQ(ScanParams("1", "%d,%d", &i, &i), -1);  // literal mismatch at the end of the text
  EXPECT_EQ(i, 1);
}

TEST(ScriptTokens, Sequence) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;  // followed by a null token
  } cases[] = {
      {"x1=-2.5;c\n{", {"x", "1", "=", "-2.5", "{"}},
      {"  'quoted text' (a_b, 1-2) . .5 -",
       {"quoted text", "(", "a_b", ",", "1-2", ")", ".", ".5", "-"}},
      {"; only comment\r\n  ; more", {}},
      {"[%:]", {"[", "%", ":", "]"}},
      {"'open", {"open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    char* cursor = &text[0];
    for (const std::string& expected : c.tokens) {
      const nxScriptToken token = ScriptNextToken(&cursor);
      ASSERT_TRUE(token.found) << expected;
      EXPECT_EQ(token.Text(), expected);
    }
    const nxScriptToken end = ScriptNextToken(&cursor);
    EXPECT_EQ(end.Text(), nullptr);
    EXPECT_EQ(end.stray, 0);
    EXPECT_EQ(*cursor, 0);
  }
}

TEST(ScriptTokens, UnknownCharacterStopsWithoutMoving) {
  std::string text = "  a  # b";
  char* cursor = &text[0];
  EXPECT_STREQ(ScriptNextToken(&cursor).Text(), "a");
  char* const before = cursor;
  const nxScriptToken none = ScriptNextToken(&cursor);
  EXPECT_EQ(none.Text(), nullptr);
  EXPECT_EQ(none.stray, '#');  // the reason comes with the missing token
  EXPECT_EQ(cursor, before);
  EXPECT_NE(ScriptTokenCompare(&cursor, "#"), 0);
  EXPECT_EQ(cursor, before);
}

TEST(ScriptTokens, TypedReaders) {
  std::string text = "if 42 -7 x .5 -1.25 y 'long" + std::string(300, 'z') + "'";
  char* cursor = &text[0];
  EXPECT_EQ(ScriptTokenCompare(&cursor, "if"), 0);
  EXPECT_EQ(ScriptTokenInt(&cursor), 42);
  EXPECT_EQ(ScriptTokenInt(&cursor), -7);
  EXPECT_EQ(ScriptTokenInt(&cursor), 0);  // "x" is consumed
  float value = 9.0f;
  EXPECT_TRUE(ScriptTokenFloat(&cursor, &value));
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_TRUE(ScriptTokenFloat(&cursor, &value));
  EXPECT_FLOAT_EQ(value, -1.25f);
  EXPECT_TRUE(ScriptTokenFloat(&cursor, &value));  // "y" is consumed
  EXPECT_FLOAT_EQ(value, 0.0f);
  const nxScriptToken token = ScriptNextToken(&cursor);
  ASSERT_TRUE(token.found);
  EXPECT_EQ(strlen(token.Text()), 255u);
  EXPECT_EQ(ScriptTokenCompare(&cursor, ""), 1);  // no token compares unequal
}

// A script number beyond the float range is refused with a message, as ScanParams refuses it,
// instead of running as an infinity; the largest floats and numbers cut to the token's length
// still read where they fit.
TEST(ScriptTokens, NumbersBeyondTheFloatRange) {
  const std::string big(40, '9');
  for (const std::string& number : {big, "-" + big, big + ".5", std::string(300, '8')}) {
    SCOPED_TRACE(number);
    std::string text = number + " 2";
    char* cursor = &text[0];
    float value = 5.0f;
    MessageCapture capture;
    EXPECT_FALSE(ScriptTokenFloat(&cursor, &value));
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_NE(capture.Text().find("is not a finite number"), std::string::npos) << capture.Text();
    EXPECT_EQ(ScriptTokenInt(&cursor), 2);  // the bad number is consumed
  }
  std::string text = "340282346638528859811704183484516925440 -0." + std::string(60, '0') + "1";
  char* cursor = &text[0];
  float value = 0.0f;
  EXPECT_TRUE(ScriptTokenFloat(&cursor, &value));
  EXPECT_FLOAT_EQ(value, 3.4028235e38f);
  EXPECT_TRUE(ScriptTokenFloat(&cursor, &value));
  EXPECT_EQ(value, 0.0f);
}

}  // namespace
