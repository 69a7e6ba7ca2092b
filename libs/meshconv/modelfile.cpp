/*
 * Gives the format readers their shared ground: reading lines, checking numbers and indices, and
 * logging what went wrong. A reader fetches a line into inputLine, then takes numbers from it
 * through ReadNumber, which leaves the verdict on each word to CheckNumber. Doubtful numbers
 * become 0 with a warning and the read goes on, while a bad index or count gives an error and
 * false. The messages pass through Log, which also sorts them into errors and warnings by the last
 * heading, so a heading has to be logged before its detail lines. Line numbers in messages come
 * from numTextLines, which ReadLine advances.
 */
#include "meshconv/modelfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

// On refusal the index keeps its old value: 2147483648, one past the largest int, is logged and
// not stored.
bool nxModelFile::FitIndex(const int64_t value, const char* reader, int* index) {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    *index = int(value);
    return true;
  }
  Log("\n%s - Error!\n", reader);
  Log("  The index %lld on line %d is out of range.\n", (long long)value, numTextLines);
  return false;
}

namespace {

const int kNotFiniteListed = 10;

}  // namespace

bool nxModelFile::ListWarning(const char* reader, int* count) {
  numBad++;
  // The count goes up even when nothing is listed, because NotFiniteSummary works out the unlisted
  // rest from it. The tenth warning is still listed, the eleventh is not.
  if (++*count > kNotFiniteListed) return false;
  Log("\n%s - Warning!\n", reader);
  return true;
}

bool nxModelFile::ListNotFinite(const char* reader) { return ListWarning(reader, &numNotFinite); }

namespace {

// The text from text (white space skipped) to textEnd, cut to what a log line shows.
int Shown(const char*& text, const char* const textEnd) {
  while (text < textEnd && nxmeshtext::IsSpace(*text)) text++;
  // Because text is a reference, the caller's pointer now stands on the first character to print.
  // The cut at 40 keeps a very long word from flooding the log.
  return int(std::min<ptrdiff_t>(textEnd - text, 40));
}

}  // namespace

void nxModelFile::NotFinite(const char* reader, const char* text, const char* textEnd) {
  if (!ListNotFinite(reader)) return;
  // Worked out ahead of the Log call, since Shown moves text and the arguments of a call are
  // evaluated in no fixed order.
  const int shown = Shown(text, textEnd);
  Log("  Line %d: '%.*s' is not a finite number; it was read as 0.\n", numTextLines, shown, text);
}

void nxModelFile::NotFinite(const char* reader, const std::string& place, const size_t offset,
                            const float value) {
  if (!ListNotFinite(reader)) return;
  Log("  %s, byte %lu: '%g' is not a finite number; it was read as 0.\n", place.c_str(),
      (unsigned long)offset, double(value));
}

const char* nxModelFile::NotANumber(const char* reader, const char* text, const char* textEnd) {
  while (text < textEnd && nxmeshtext::IsSpace(*text)) text++;
  // The word also ends at a zero byte, so the pointer answered never passes the end of the string.
  const char* wordEnd = text;
  while (wordEnd < textEnd && *wordEnd && !nxmeshtext::IsSpace(*wordEnd)) wordEnd++;
  if (ListWarning(reader, &numNotNumber))
    Log("  Line %d: '%.*s' is not a number; it was read as 0.\n", numTextLines,
        Shown(text, wordEnd), text);
  return wordEnd;
}

bool nxModelFile::NotAnIndex(const char* reader, const char* word, const char* wordEnd) {
  return NotWhole(reader, word, wordEnd, "an index");
}

bool nxModelFile::NotWhole(const char* reader, const char* word, const char* wordEnd,
                           const char* what) {
  Log("\n%s - Error!\n", reader);
  Log("  Line %d: '%.*s' is not %s.\n", numTextLines, Shown(word, wordEnd), word, what);
  return false;
}

void nxModelFile::NotFiniteResult(const char* reader, const std::string& place,
                                  const std::string& what) {
  if (!ListWarning(reader, &numNotFiniteResult)) return;
  Log("  %s: %s is not finite; it was taken as 0.\n", place.c_str(), what.c_str());
}

// Sorts a word into three cases. With "1.5 " the number ends at a blank and is kept; with "1.5abc"
// it ends at the a, so the whole word is reported and p goes behind the c; with only blanks left
// the answer is false, which tells the caller that the number is missing rather than bad.
bool nxModelFile::CheckNumber(const char* reader, const nxmeshtext::NumberRead read,
                              const char* from, const char*& p, const char* textEnd, float* value) {
  const bool whole = p == textEnd || *p == 0 || nxmeshtext::IsSpace(*p);
  if (read == nxmeshtext::kNumber && whole) return true;
  *value = 0;
  if (read == nxmeshtext::kBadNumber && whole) {
    NotFinite(reader, from, p);
    return true;
  }
  // Only here can the text be empty; in the other cases some characters were taken, so a word is
  // known to stand there.
  if (read == nxmeshtext::kNoNumber) {
    const char* q = from;
    while (q < textEnd && nxmeshtext::IsSpace(*q)) q++;
    if (q == textEnd || *q == 0) return false;
  }
  p = NotANumber(reader, from, textEnd);
  return true;
}

bool nxModelFile::ReadNumber(const char* reader, const char*& p, float* value) {
  const char* const from = p;
  const nxmeshtext::NumberRead read = nxmeshtext::ReadFloat(p, value);
  return CheckNumber(reader, read, from, p, p + strlen(p), value);
}

// Belongs after the last number of a read, when the counts are final. With 13 numbers not finite,
// ten were listed and this reports 3 more.
void nxModelFile::NotFiniteSummary(const char* reader) {
  if (numNotFinite > kNotFiniteListed) {
    Log("\n%s - Warning!\n", reader);
    Log("  %d more numbers that are not finite were read as 0.\n", numNotFinite - kNotFiniteListed);
  }
  if (numNotNumber > kNotFiniteListed) {
    Log("\n%s - Warning!\n", reader);
    Log("  %d more words that are not numbers were read as 0.\n", numNotNumber - kNotFiniteListed);
  }
  if (numNotFiniteResult > kNotFiniteListed) {
    Log("\n%s - Warning!\n", reader);
    Log("  %d more values that came out not finite were taken as 0.\n",
        numNotFiniteResult - kNotFiniteListed);
  }
}

void nxModelFile::Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const nxmeshtext::nxFormatted formatted(format, args);
  va_end(args);
  if (formatted.Length() < 0) return;
  const char* const text = formatted.Text();
  const size_t length = size_t(formatted.Length());
  if (logFile) fwrite(text, 1, length, logFile);
  // A heading is a text that begins a block with a line end; it says whether the lines that
  // follow tell of an error.
  if (text[0] == '\n') {
    // Each text that starts with a line end sets both flags anew, so a plain notice closes an
    // error block and the lines after it are no longer collected.
    inError = strstr(text, "Error!") || strstr(text, "error!");
    inWarning = strstr(text, "Warning!") != nullptr;
  }
  if (inError) errors.append(text, length);
  if (inWarning) warnings.append(text, length);
}

// An empty line counts and answers true. A last line without a line end is also delivered, and the
// call after it answers false.
bool nxModelFile::ReadLine(FILE* input) {
  int c = getc_unlocked(input);
  if (c == EOF) return false;
  numTextLines++;
  inputLine.clear();
  for (; c != EOF && c != '\n' && c != '\r'; c = getc_unlocked(input)) inputLine.push_back(char(c));
  if (c == '\r') {
    const int next = getc_unlocked(input);
    // After a lone CR this character already belongs to the next line, so it goes back to the
    // stream; the LF of a CR LF pair is dropped, or it would count as an extra empty line.
    if (next != '\n' && next != EOF) ungetc(next, input);
  }
  return true;
}

// The pointer answered lies inside inputLine and is good only until the next line is read.
const char* nxModelFile::NextDataLine(FILE* const input) {
  while (ReadLine(input)) {
    const char* const p = nxmeshtext::SkipSpace(inputLine.c_str());
    if (!*p) continue;
    if (*p != '#' && *p != '$') return p;
    numComments++;
  }
  return nullptr;
}

// Answers 1 for equal, not 0 as strcmp does. Only the letters a to z are folded, and neither text
// may be null.
int nxModelFile::COMPARE_NO_CASE(const char* a, const char* b) {
  while (*a && *b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? char(*a - 'a' + 'A') : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? char(*b - 'a' + 'A') : *b;
    if (ca != cb) return 0;
    a++;
    b++;
  }
  // Blanks at the end of the longer text don't matter: "obj  " equals "OBJ", but "objx" does not.
  for (const char* rest = *a ? a : b; *rest; rest++)
    if (*rest != ' ') return 0;
  return 1;
}

// The result points into name: "a.b.obj" gives "obj", and a name ending in a dot gives an empty
// string, not null.
const char* nxModelFile::FILE_EXTENSION(const char* name) {
  const char* dot = name ? strrchr(name, '.') : nullptr;
  return dot ? dot + 1 : nullptr;
}

int nxModelFile::INT_MAX_OF(int n, const int* values) {
  // With no values max_element would answer the end pointer, which must not be read.
  if (n <= 0) return 0;
  return *std::max_element(values, values + n);
}

// Sets a character apart as a word of its own. With "a{b", position 1 and length 3, the line
// becomes "a { b", position 2 (still on the brace) and length 5.
int nxModelFile::BLANK_AROUND_CHAR(int* position, int* length, char* line, int capacity) {
  const int pos = *position;
  const int len = *length;
  // The two added blanks and the closing zero must fit the capacity; otherwise 0 is answered and
  // nothing has changed.
  if (pos < 0 || pos >= len || pos > capacity - 1 || len + 2 > capacity - 1) return 0;
  // The tail moves first, because the character and its second blank are written over the place
  // where it stood.
  memmove(line + pos + 3, line + pos + 1, size_t(len - pos));  // the zero moves as well
  line[pos + 1] = line[pos];
  line[pos] = ' ';
  line[pos + 2] = ' ';
  *position = pos + 1;
  *length = len + 2;
  return 1;
}
