// Word-by-word scanning and line-counting output for the converter's nested text formats.
#ifndef NX_MESHCONV_TEXTWORDS_H
#define NX_MESHCONV_TEXTWORDS_H

#include <cstdio>
#include <string>

namespace nxmeshtext {

// Copies the next white-space delimited word at p into word and moves p behind it; false (and
// word empty) at the end of the line.
bool TakeWord(const char*& p, std::string& word);
// True when the whole word is a finite float (or an int) in range; the value goes to *value.
bool FloatWord(const std::string& word, float* value);
bool IntWord(const std::string& word, int* value);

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
