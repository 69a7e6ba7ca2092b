// Fuzz target: the statement scanner, ScanParams and the script tokenizer. The bytes are a
// text of statements, walked into the data of each statement as the loaders do, with the
// argument formats the loaders use tried on every statement's data. A first line starting
// with "%" is also used as a format of its own.
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/tokenparser.h"

namespace {

const nxTokenEntry kTable[] = {{1, "SECTOR"},  {2, "POLYGON"}, {3, "VERTICES"}, {4, "VERTEX"},
                               {5, "TEXTURE"}, {6, "TEX"},     {7, "V"},        {8, "PORTAL"},
                               {9, "WORLD"},   {10, "ROOM"},   {11, "DIM"},     {0, nullptr}};
// Deeper lists are read the same way; the loaders go no deeper than this either.
constexpr int kMaxDepth = 8;
constexpr int kListSize = 16;
constexpr int kTextSize = 32;

// Every format the loaders pass, each with destinations of the kinds it names.
void ScanAll(const char* text) {
  int32_t i[4];
  float f[12];
  char s1[kTextSize], s2[kTextSize];
  int32_t ints[kListSize], count;
  float floats[kListSize];
  ScanParams(text, "%d", &i[0]);
  ScanParams(text, "%b", &i[0]);
  ScanParams(text, "%f", &f[0]);
  ScanParams(text, "%f,%f", &f[0], &f[1]);
  ScanParams(text, "%f,%f,%f", &f[0], &f[1], &f[2]);
  ScanParams(text, "%f,%f,%f,%f", &f[0], &f[1], &f[2], &f[3]);
  ScanParams(text, "%s", s1, kTextSize);
  ScanParams(text, "%s,%s", s1, kTextSize, s2, kTextSize);
  ScanParams(text, "%D", ints, kListSize, &count);
  ScanParams(text, "%F", floats, kListSize, &count);
  ScanParams(text, "%s,%s(%F)", s1, kTextSize, s2, kTextSize, floats, kListSize, &count);
  ScanParams(text, "%s,%f,%f,%f", s1, kTextSize, &f[0], &f[1], &f[2]);
  ScanParams(text, "%f,%f,%f:%f,%f,%f,%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &i[0]);
  ScanParams(text, "(%f,%f) (%f,%f) (%f,%f) (%f,%f)", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
             &f[6], &f[7]);
  ScanParams(text, "RADIUS (%f)", &f[0]);
}

void Walk(char* text, int depth) {
  ScanAll(text);
  char* cursor = text;
  for (;;) {
    char* name = nullptr;
    char* data = nullptr;
    const int id = nxTokenParser::NextObject(&cursor, kTable, &name, &data).id;
    // The loaders stop at the first line that no keyword matches, as at the end.
    if (id < 0) break;
    if (data && depth < kMaxDepth) Walk(data, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);

  if (size > 0 && data[0] == '%') {
    const char* const start = text.data();
    const char* const end = static_cast<const char*>(memchr(start, '\n', size));
    const std::string format(start, end ? end : start + size);
    const char* const rest = end ? end + 1 : "";
    int32_t i, count, ints[kListSize];
    float f, floats[kListSize];
    char s[kTextSize];
    ScanParams(rest, format.c_str(), &i, &f, s, kTextSize, ints, kListSize, &count);
    ScanParams(rest, format.c_str(), s, kTextSize, floats, kListSize, &count, &f, &i);
  }

  std::vector<char> script(text);
  char* cursor = script.data();
  for (nxScriptToken token = ScriptNextToken(&cursor); token.found;
       token = ScriptNextToken(&cursor)) {
    if (!token.text[0]) break;
    char* probe = cursor;
    ScriptTokenCompare(&probe, "end");
    probe = cursor;
    ScriptTokenInt(&probe);
    probe = cursor;
    float value = 0.0f;
    // A number the reader takes is one a script can run with.
    if (ScriptTokenFloat(&probe, &value) && !std::isfinite(value)) std::abort();
  }

  Walk(text.data(), 0);
  return 0;
}
