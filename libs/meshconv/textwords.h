// Word-by-word scanning and line-counting output for the converter's nested text formats.
#ifndef NX_MESHCONV_TEXTWORDS_H
#define NX_MESHCONV_TEXTWORDS_H

#include <cstdarg>
#include <cstdio>
#include <string>

#include "meshconv/textscan.h"

namespace nxmeshtext {

// Copies the next white-space delimited word at p into word and moves p behind it; false (and
// word empty) at the end of the line.
bool TakeWord(const char*& p, std::string& word);
// True when the whole word is a finite float (or an int) in range; the value goes to *value.
bool FloatWord(const std::string& word, float* value);
// How the whole word reads as a float: kNumber for a finite one (the value to *value),
// kBadNumber for a number that is not finite as a float (*value 0), kNoNumber for anything else.
NumberRead ReadFloatWord(const std::string& word, float* value);
bool IntWord(const std::string& word, int* value);

// The text of a printf format and its arguments: made on the stack, or on the heap when it is
// longer (names from the command line may be longer than any fixed buffer).
class nxFormatted {
 public:
  nxFormatted(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  nxFormatted(const nxFormatted&) = delete;
  nxFormatted& operator=(const nxFormatted&) = delete;
  const char* Text() const { return text; }
  // The length of the text; negative when the format could not be used (the text is then empty).
  int Length() const { return length; }

 private:
  char small[512];
  std::string large;
  const char* text;
  int length;
};

// A coordinate as the writers print it: as "%f" prints it where that reads back as the same
// float, and otherwise in the fewest digits that do ("1e-07", "0.012345679"), so that a model
// written and read again has its points where they were, however small it is.
class nxCoordinateText {
 public:
  explicit nxCoordinateText(float value);
  const char* Text() const { return text; }

 private:
  char text[64];  // "%f" of the largest float is 47 characters
};

// A value as "%f" prints it, made without printf, which takes longer than the rest of a write.
class nxFixedText {
 public:
  explicit nxFixedText(float value);
  const char* Text() const { return text; }

 private:
  char text[64];
};

// Formatted output that counts the line ends it writes, for the writers' "Wrote %d text lines".
class nxLineCounter {
 public:
  explicit nxLineCounter(FILE* output) : output(output), lines(0) {}
  void Put(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Lines() const { return lines; }

 private:
  FILE* output;
  int lines;
};

}  // namespace nxmeshtext

#endif
