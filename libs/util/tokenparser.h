// Scanning of the text data files: statements (keyword, optional 'name', data), the argument
// reader ScanParams, and the tokenizer of the script language.
#ifndef NX_UTIL_TOKENPARSER_H
#define NX_UTIL_TOKENPARSER_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The ids the statement scanner gives besides a table's own, which are above 0.
constexpr int32_t kTokenUnknown = -1;  // no keyword of the table matches the line
constexpr int32_t kTokenEnd = -2;      // the end of the text

// One row of a keyword table; a table ends with a row whose id is 0. Rows are tried in order and
// match as prefixes, so a keyword that begins another must stand after it.
struct nxTokenEntry {
  int32_t id;
  const char* keyword;
};

// What the statement scanner found at the cursor. A rejected line travels here rather than in a
// buffer of the scanner, so a reader that scans a nested text before reporting keeps its own.
struct nxTokenResult {
  static constexpr size_t kBadTokenSize = 256;

  // The statement's keyword id, kTokenUnknown or kTokenEnd.
  int id = kTokenEnd;
  // With kTokenUnknown: the line that no keyword matched, cut to 255 characters; else empty.
  char badToken[kBadTokenSize] = "";

  const char* LastBadToken() const { return badToken; }
};

class nxTokenParser {
 public:
  // The statement at *cursor: its id, or kTokenUnknown when no keyword matches (the line is
  // then in the result's LastBadToken and the cursor stays), kTokenEnd at the end of the text. The text is written
  // to: the name and data are cut out in place and point into it. Either may be null.
  static nxTokenResult NextObject(char** cursor, const nxTokenEntry* table, char** name,
                                  char** data);
  // NextObject for statements that carry no name.
  static nxTokenResult NextCommand(char** cursor, const nxTokenEntry* table, char** data);
};

// A destination of ScanParams: a pointer to what a conversion stores, or the capacity that
// follows the pointer of a %s (bytes, the terminating zero included), %D or %F (elements).
struct nxScanArg {
  enum Kind { kNone, kInt, kFloat, kChar, kCapacity };
  Kind kind;
  void* pointer;
  size_t capacity;

  nxScanArg() : kind(kNone), pointer(nullptr), capacity(0) {}
  nxScanArg(int32_t* p) : kind(kInt), pointer(p), capacity(0) {}
  nxScanArg(float* p) : kind(kFloat), pointer(p), capacity(0) {}
  nxScanArg(char* p) : kind(kChar), pointer(p), capacity(0) {}
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  nxScanArg(T n) : kind(kCapacity), pointer(nullptr), capacity(n > 0 ? size_t(n) : 0) {}
};

int ScanParamsList(const char* text, const char* format, const nxScanArg* args, size_t count);

// Reads the conversions of the format from the text:
//   %d  int32_t*                 %f  float*                  %b  int32_t* (below)
//   %s  char*, capacity          %D  int32_t*, capacity, int32_t* count
//                                %F  float*, capacity, int32_t* count
// %b stores 1 when the word is a leading part of "yes", "true", "on" or "1" in any case, so "y",
// "T" and an empty word are 1 as well; any other word is 0.
// Returns the number of conversions made, or -1 when a literal of the format does not match the
// text, a value does not fit its destination (a %f or %F number beyond the float range, or one
// that reads as an infinity or NaN, is refused too), or the destinations do not match the format.
template <typename... Args>
int ScanParams(const char* text, const char* format, Args... args) {
  const nxScanArg list[] = {nxScanArg(args)..., nxScanArg()};
  return ScanParamsList(text, format, list, sizeof...(Args));
}

// One token of the script tokenizer, returned by value: each reader keeps its own, and a
// character that starts no token comes back with it instead of being looked for again.
struct nxScriptToken {
  static constexpr size_t kSize = 256;

  // The token, cut to 255 characters; empty when there is none.
  char text[kSize] = "";
  // False at the end of the text and at a character that starts no token.
  bool found = false;
  // Without a token before the end of the text: the character that starts none; else 0.
  char stray = 0;

  // The token, or null when there is none.
  const char* Text() const { return found ? text : nullptr; }
};

// The next script token. At the end of the text there is none and the cursor is at the end; at
// a character that starts no token there is none either, the cursor does not move and the
// character is the token's stray.
nxScriptToken ScriptNextToken(char** cursor);
// 0 when the next token equals the word.
int ScriptTokenCompare(char** cursor, const char* word);
int ScriptTokenInt(char** cursor);
// Reads the next token as a number into *value, 0 when the token is no number. A number beyond
// the float range is refused: false after a message, and *value is left as it was.
[[nodiscard]] bool ScriptTokenFloat(char** cursor, float* value);

#endif
