/*
 * Reads three text forms: statements matched against a keyword table, parameter lists driven by a
 * format, and script tokens. The statement scanner writes terminators into the caller's buffer and
 * returns pointers into it, while the script tokenizer copies each token out and leaves the text
 * unchanged. The parameter scanner walks text and format side by side and takes typed destinations
 * from ScanArgs, so a destination of the wrong kind ends the scan instead of being written. Number
 * conversions in the parameter and script scanners share ReadInt and ReadFloat, which handle
 * values out of range.
 */
#include "util/tokenparser.h"

#include "util/helpers.h"
#include "util/message.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t kBufferSize = 256;

// The statement and script scanners skip carriage returns; ScanParams skips form feeds instead.
bool IsLineBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsScanBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(unsigned char c) { return IsLetter(c) || IsDigit(c); }

static_assert(nxTokenResult::kBadTokenSize == kBufferSize, "a rejected line is cut as a token is");
static_assert(nxScriptToken::kSize == kBufferSize, "a script token is cut as a statement's is");

void CopyCut(char* buffer, const char* text, size_t length) {
  // At most 255 characters are kept, leaving room for the terminator.
  if (length > kBufferSize - 1) length = kBufferSize - 1;
  memcpy(buffer, text, length);
  buffer[length] = 0;
}

char* SkipStatementBlanks(char* p) {
  while (IsLineBlank(*p)) p++;
  return p;
}

const char* SkipScanBlanks(const char* p) {
  while (IsScanBlank(*p)) p++;
  return p;
}

// strchr also finds the terminator of the set, so without the test of *p the run would go past the
// end of the text.
const char* SkipRun(const char* p, const char* set) {
  while (*p && strchr(set, *p)) p++;
  return p;
}

// atoi without its undefined behaviour on overflow.
int32_t ReadInt(const char* p) {
  // strtol stops at the limits of long; the tests below matter where long is wider than 32 bits.
  const long value = strtol(p, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

// atof rounded to single precision; values beyond the float range become infinities.
float ReadFloat(const char* p) {
  const double value = strtod(p, nullptr);
  // Tested before the cast, because converting a double outside the float range is undefined. A
  // NaN fails both tests and stays a NaN.
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return float(value);
}

}  // namespace

// ---- Statement scanner ----

nxTokenResult nxTokenParser::NextObject(char** cursor, const nxTokenEntry* table, char** name,
                                        char** data) {
  nxTokenResult result;
  char* p = SkipStatementBlanks(*cursor);
  while (*p == ';') {
    while (*p && *p != '\n') p++;
    // A comment on the last line may have no newline, and the terminator must not be stepped over.
    if (*p) p++;
    p = SkipStatementBlanks(p);
  }
  *cursor = p;
  // At the end of the text, name and data are left as the caller had them.
  if (!*p) return result;

  // Most rows differ in their first letter already.
  const int first = tolower(static_cast<unsigned char>(*p));
  // The table ends with id 0. The first row whose keyword begins the text wins, so where one
  // keyword begins another, the longer one has to come first to be found.
  const nxTokenEntry* row = table;
  for (; row->id != 0; row++)
    if ((!row->keyword[0] || tolower(static_cast<unsigned char>(row->keyword[0])) == first) &&
        StrNCaseCmp(p, row->keyword, strlen(row->keyword)) == 0)
      break;
  if (row->id == 0) {
    // The rest of the line is cut off and reported. The cursor stays at its start, so calling
    // again with the same table meets the same line.
    char* end = p;
    while (*end && *end != '\n') end++;
    *end = 0;
    CopyCut(result.badToken, p, size_t(end - p));
    result.id = kTokenUnknown;
    return result;
  }

  p = SkipStatementBlanks(p + strlen(row->keyword));
  // Stays null when there is no quoted name, which tells that case from an empty name, ''.
  char* foundName = nullptr;
  if (*p == '\'') {
    foundName = ++p;
    while (*p && *p != '\'') p++;
    // The closing quote becomes the terminator; an unclosed name runs to the end of the text.
    if (*p) *p++ = 0;
  }

  p = SkipStatementBlanks(p);
  char* foundData = nullptr;
  if (*p == '=') {
    foundData = p = SkipStatementBlanks(p + 1);
    while (static_cast<unsigned char>(*p) >= 33 && static_cast<unsigned char>(*p) <= 127) p++;
    // The character that ends the data is overwritten and passed: "= 12 next" gives "12" and
    // leaves the cursor on the "n".
    if (*p) *p++ = 0;
  } else if (*p == '(') {
    foundData = ++p;
    // Inner pairs belong to the data: "(a (b) c)" gives "a (b) c". The depth goes 1, 2, 1, 0, and
    // the bracket that brings it to 0 becomes the terminator. Without one, the data runs to the
    // end of the text.
    for (int depth = 1; *p; p++) {
      if (*p == '(') depth++;
      else if (*p == ')' && --depth == 0) {
        *p++ = 0;
        break;
      }
    }
  }

  *cursor = p;
  if (name) *name = foundName;
  if (data) *data = foundData;
  result.id = row->id;
  return result;
}

// A quoted name after the keyword is still terminated and stepped over, but the caller does not
// learn of it.
nxTokenResult nxTokenParser::NextCommand(char** cursor, const nxTokenEntry* table, char** data) {
  char* name;
  return NextObject(cursor, table, &name, data);
}

// ---- ScanParams ----

namespace {

// Hands out the destinations in order and reports a call whose destinations do not fit its format.
class ScanArgs {
 public:
  ScanArgs(const nxScanArg* args, size_t count, const char* format)
      : args(args), count(count), format(format) {}

  void* Pointer(nxScanArg::Kind kind, char conversion) {
    // The position advances only on a match, so Mismatch can name the destination that failed,
    // counted from 1.
    if (next < count && args[next].kind == kind) return args[next++].pointer;
    Mismatch(conversion);
    return nullptr;
  }

  bool Capacity(char conversion, size_t* capacity) {
    if (next < count && args[next].kind == nxScanArg::kCapacity) {
      *capacity = args[next++].capacity;
      return true;
    }
    Mismatch(conversion);
    return false;
  }

  // A number that reads as an infinity or NaN, such as one beyond the float range.
  void NotFinite(char conversion, const char* text) const {
    // The text runs on after the number, so the message shows it only up to the next separator.
    const size_t length = strcspn(text, " \t\n\f,:()");
    UtilPrintf(kMsgWarning, "ScanParams: '%.*s' for %%%c is not a finite number in format \"%s\"\n",
               int(length > 200 ? 200 : length), text, conversion, format);
  }

  void TooLong(char conversion, size_t capacity) const {
    UtilPrintf(kMsgWarning,
               "ScanParams: value for %%%c does not fit its destination of %zu in format \"%s\"\n",
               conversion, capacity, format);
  }

 private:
  void Mismatch(char conversion) const {
    UtilPrintf(kMsgWarning, "ScanParams: destination %zu does not suit %%%c in format \"%s\"\n",
               next + 1, conversion, format);
  }

  const nxScanArg* args;
  size_t count;
  const char* format;
  size_t next = 0;
};

// How a number of type T is read, and the characters its text runs over.
template <typename T>
struct Number;

template <>
struct Number<int32_t> {
  static constexpr nxScanArg::Kind kind = nxScanArg::kInt;
  static constexpr const char* kChars = "0123456789+-";
  static int32_t Read(const char* p) { return ReadInt(p); }
  static bool Finite(int32_t) { return true; }
};

template <>
struct Number<float> {
  static constexpr nxScanArg::Kind kind = nxScanArg::kFloat;
  static constexpr const char* kChars = "0123456789.eE+-";
  static float Read(const char* p) { return ReadFloat(p); }
  static bool Finite(float value) { return std::isfinite(value); }
};

// %d and %f. A float that is not finite is refused and leaves its destination as it was.
template <typename T>
bool ScanNumber(ScanArgs& args, char conversion, const char** text) {
  // A null pointer of the right kind also ends the scan, but without a message.
  T* const out = static_cast<T*>(args.Pointer(Number<T>::kind, conversion));
  if (!out) return false;
  // Text without a number still succeeds: "abc" for %d stores 0 and is not moved past. The skip
  // below takes the whole run of number characters, so "12-5" stores 12 and passes all four.
  const T value = Number<T>::Read(*text);
  if (!Number<T>::Finite(value)) {
    args.NotFinite(conversion, *text);
    return false;
  }
  *out = value;
  *text = SkipScanBlanks(SkipRun(*text, Number<T>::kChars));
  return true;
}

// %D and %F: comma-separated numbers into an array, their count into an int32_t; false also
// when the list has more items than the array holds or holds a float that is not finite.
template <typename T>
bool ScanNumberList(ScanArgs& args, char conversion, const char** text) {
  T* const out = static_cast<T*>(args.Pointer(Number<T>::kind, conversion));
  size_t capacity = 0;
  // Destinations come in a fixed order: array, capacity, count. All three are claimed before any
  // text is read, so a mismatch stores nothing.
  if (!out || !args.Capacity(conversion, &capacity)) return false;
  int32_t* const count = static_cast<int32_t*>(args.Pointer(nxScanArg::kInt, conversion));
  if (!count) return false;
  const char* t = *text;
  size_t stored = 0;
  bool fits = true;
  // An empty list is accepted with count 0, and so is a trailing comma: "1,2," gives 2.
  while (*t && strchr(Number<T>::kChars, *t)) {
    // Tested before the item is read. With capacity 2, "1,2,3" stores 1 and 2, sets the count to
    // 2, leaves the text at "3" and fails.
    if (stored == capacity) {
      fits = false;
      break;
    }
    const T value = Number<T>::Read(t);
    // The items already stored are still counted for the caller before the scan fails.
    if (!Number<T>::Finite(value)) {
      args.NotFinite(conversion, t);
      *count = int32_t(stored);
      *text = t;
      return false;
    }
    out[stored++] = value;
    t = SkipScanBlanks(SkipRun(t, Number<T>::kChars));
    if (*t != ',') break;
    t = SkipScanBlanks(t + 1);
  }
  *count = int32_t(stored);
  *text = t;
  if (!fits) args.TooLong(conversion, capacity);
  return fits;
}

// %b: 1 when the word (letters and digits) is a leading part of "yes", "true", "on" or "1", case
// ignored: "y", "T" and "o" count, and so does an empty word (a text that starts with neither).
// Any other word ("no", "off", "0", "yess") gives 0.
bool ScanYesNo(ScanArgs& args, char conversion, const char** text) {
  int32_t* const out = static_cast<int32_t*>(args.Pointer(nxScanArg::kInt, conversion));
  if (!out) return false;
  const char* t = *text;
  size_t length = 0;
  while (IsWordChar(t[length])) length++;
  *out = 0;
  // The comparison runs over the length of the word read, so "y" matches, while the fourth letter
  // of "yess" meets the terminator of "yes" and differs.
  for (const char* word : {"yes", "true", "on", "1"})
    if (StrNCaseCmp(t, word, length) == 0) *out = 1;
  *text = SkipScanBlanks(t + length);
  return true;
}

// %s: a quoted text, or a word of letters, digits, '_' and '.'.
bool ScanString(ScanArgs& args, char conversion, const char** text) {
  char* const out = static_cast<char*>(args.Pointer(nxScanArg::kChar, conversion));
  size_t capacity = 0;
  if (!out || !args.Capacity(conversion, &capacity)) return false;
  const char* t = *text;
  const char* word = t;
  size_t length = 0;
  // Quotes allow blanks and an empty text. A missing closing quote lets the text run to its end,
  // where there is nothing to step over.
  if (*t == '\'') {
    word = ++t;
    while (t[length] && t[length] != '\'') length++;
    t += length;
    if (*t) t++;
  } else {
    while (IsWordChar(t[length]) || t[length] == '_' || t[length] == '.') length++;
    t += length;
  }
  // The terminator needs a byte too: a capacity of 8 takes 7 characters. A longer text is refused
  // whole, with the destination untouched.
  if (length >= capacity) {
    args.TooLong(conversion, capacity);
    return false;
  }
  memcpy(out, word, length);
  out[length] = 0;
  *text = SkipScanBlanks(t);
  return true;
}

}  // namespace

// Returns the number of conversions done, or -1 at the first failure; destinations filled before
// it keep their new values. With "%d,%d", the text "10, 20" returns 2, while "10 20" stores 10 and
// then returns -1 at the missing comma.
int ScanParamsList(const char* text, const char* format, const nxScanArg* list, size_t listCount) {
  if (!text) text = "";
  if (!format) return -1;
  ScanArgs args(list, listCount, format);
  const char* t = SkipScanBlanks(text);
  int count = 0;

  for (const char* f = format; *f;) {
    // A blank in the format matches a run of blanks of any length, none included.
    if (IsScanBlank(*f)) {
      t = SkipScanBlanks(t);
      f++;
      continue;
    }
    if (*f != '%') {
      // At the end of the text *t is 0, which differs from the format character, so t cannot run
      // past it.
      if (*t != *f) return -1;
      t++;
      f++;
      continue;
    }
    if (!*++f) break;
    const char conversion = *f++;
    // Another letter takes no text and no destination and is not counted.
    if (!strchr("dfbsDF", conversion)) continue;

    t = SkipScanBlanks(t);
    bool scanned = false;
    switch (conversion) {
    case 'd': scanned = ScanNumber<int32_t>(args, conversion, &t); break;
    case 'f': scanned = ScanNumber<float>(args, conversion, &t); break;
    case 'D': scanned = ScanNumberList<int32_t>(args, conversion, &t); break;
    case 'F': scanned = ScanNumberList<float>(args, conversion, &t); break;
    case 'b': scanned = ScanYesNo(args, conversion, &t); break;
    case 's': scanned = ScanString(args, conversion, &t); break;
    }
    if (!scanned) return -1;
    count++;
  }
  return count;
}

// ---- Script tokenizer ----

nxScriptToken ScriptNextToken(char** cursor) {
  nxScriptToken token;
  char* p = *cursor;
  // Repeats because a comment may be followed by blank lines and further comments. A ';' counts
  // wherever a token could begin, so also behind tokens on the same line.
  for (;;) {
    while (IsLineBlank(*p)) p++;
    if (*p != ';') break;
    while (*p && *p != '\n' && *p != '\r') p++;
  }

  const char* start = p;
  size_t length = 0;
  if (!*p) {
    *cursor = p;
    return token;
  }
  if (*p == '\'') {
    start = ++p;
    while (*p && *p != '\'') p++;
    length = size_t(p - start);
    if (*p) p++;
  } else if (strchr("()=,[]%:{}", *p)) {
    length = 1;
    p++;
  } else if (*p == '.' && !IsDigit(p[1])) {
    // A dot begins a number only before a digit: ".5" is one token, while ".x" gives "." and then
    // "x".
    length = 1;
    p++;
  } else if (IsDigit(*p) || *p == '.' || *p == '-') {
    while (IsDigit(*p) || *p == '.' || *p == '-') p++;
    // The order of digits, dots and minus signs is not checked: "10-5" is one token.
    length = size_t(p - start);
  } else if (IsLetter(*p) || *p == '_') {
    while (IsLetter(*p) || *p == '_') p++;
    // Digits do not belong to a word: "pos1" gives "pos" and then "1".
    length = size_t(p - start);
  } else {
    // The cursor is not moved, so another call reports the same character again.
    token.stray = *p;
    return token;
  }

  // Only the copy is cut; the cursor passes the whole token.
  CopyCut(token.text, start, length);
  token.found = true;
  *cursor = p;
  return token;
}

// The token is consumed even when it differs from the word. A missing token or a null word counts
// as different.
int ScriptTokenCompare(char** cursor, const char* word) {
  const nxScriptToken next = ScriptNextToken(cursor);
  const char* const token = next.Text();
  if (!token || !word) return 1;
  return strcmp(token, word);
}

// A token that is not a number gives 0 and is consumed too. So does ".5", since a leading dot is
// not accepted here.
int ScriptTokenInt(char** cursor) {
  const nxScriptToken next = ScriptNextToken(cursor);
  const char* const token = next.Text();
  if (!token || !(IsDigit(*token) || *token == '-')) return 0;
  return ReadInt(token);
}

// False means only that the number is not finite, and then *value is unchanged. A missing token or
// one that is not a number stores 0 and returns true.
bool ScriptTokenFloat(char** cursor, float* value) {
  const nxScriptToken next = ScriptNextToken(cursor);
  const char* const token = next.Text();
  if (!token || !(IsDigit(*token) || *token == '-' || *token == '.')) {
    *value = 0.0f;
    return true;
  }
  const float read = ReadFloat(token);
  // Number tokens hold no letters, so this takes a long run of digits, such as forty nines.
  if (!std::isfinite(read)) {
    UtilPrintf(kMsgWarning, "Script: '%.200s' is not a finite number\n", token);
    return false;
  }
  *value = read;
  return true;
}
