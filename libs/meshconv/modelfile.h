// A model file being read or written: the model it goes into or comes from, and what the format
// code needs besides: the log, the file's names, the line being read and the counts for the
// report. Every format reads and writes through one; the converter is one for its own model.
#ifndef NX_MESHCONV_MODELFILE_H
#define NX_MESHCONV_MODELFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/textscan.h"

class nxModelFile {
 public:
  // The model is not owned; it outlives the file.
  explicit nxModelFile(nxModel& model) : model(model) {}
  nxModelFile(const nxModelFile&) = delete;
  nxModelFile& operator=(const nxModelFile&) = delete;

  // Writes to the log; without an open log the message is dropped from the log. The text of
  // every error block (from a heading "... - Error!", "... - Fatal error!" or "...: Error!" to
  // the next heading) is kept in errors as well, and that of every warning block ("... -
  // Warning!", "...: Warning!") in warnings, whether or not the log is open.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Reads the next whole line of a text file into inputLine, without its line end (LF, CR LF or
  // a CR alone). False at the end of the file.
  bool ReadLine(FILE* input);
  // The next line with more than blanks on it, past '#' and '$' comment lines (counted in
  // numComments): its first character that is not a blank, or null at the end of the file.
  const char* NextDataLine(FILE* input);
  // An index worked out in 64 bits that must fit an int: false (logged for the reader, with
  // the line) when it does not.
  bool FitIndex(int64_t value, const char* reader, int* index);
  // A number that is not finite as a float (nan, inf, or beyond a float's range), from text to
  // textEnd on the line being read, which the reader takes as 0: a warning names the line. Only
  // the first few are listed; NotFiniteSummary tells how many more there were.
  void NotFinite(const char* reader, const char* text, const char* textEnd);
  // The same for a float of a binary file at byte offset of the file, within the part place
  // names ("Chunk 4110 (POINT_ARRAY) at position 40", "Frame 2 at position 68").
  void NotFinite(const char* reader, const std::string& place, size_t offset, float value);
  void NotFiniteSummary(const char* reader);
  // A word where a number belongs that is not wholly one ("abc", "1.5abc", "nanx", "0x10"), from
  // text on (white space skipped) to the word's end or textEnd, which the reader takes as 0: a
  // warning names the word and its line, listed and summed up as NotFinite lists them. Answers
  // the word's end.
  const char* NotANumber(const char* reader, const char* text, const char* textEnd);
  // A word where the index of a face's corner or a polyline's point belongs that is not wholly
  // one ("2x", "1.5", "abc"): read for its first digits it would name a point the file does not,
  // and read as 0 or passed over it would leave a corner out. Logs an error naming the word and
  // its line and answers false, for the reader to refuse the file with.
  bool NotAnIndex(const char* reader, const char* word, const char* wordEnd);
  // The same for another whole number the file's shape hangs on (what it is not: "a group
  // code", "a whole number"): a count or a flag read for its first digits, or passed over, would
  // make another model of the file.
  bool NotWhole(const char* reader, const char* word, const char* wordEnd, const char* what);
  // A point (or other value) worked out from numbers read, which came out not finite although
  // each number was (a frame's scale times a vertex, a coordinate through its weight): the
  // reader takes it as 0, and a warning says where (place) and what (what).
  void NotFiniteResult(const char* reader, const std::string& place, const std::string& what);
  // After a number was read from from to p (nxmeshtext::ReadFloat, read its result) in text
  // that ends at textEnd: a finite number that is its word whole is kept; one that is not
  // finite is told as NotFinite tells it, and a word that is not wholly a number as NotANumber
  // tells it, both read as 0, with p moved behind the word. False (and *value 0) when no word
  // stands at from: the number is missing.
  bool CheckNumber(const char* reader, nxmeshtext::NumberRead read, const char* from,
                   const char*& p, const char* textEnd, float* value);
  // Reads a float at p on the line being read, as nxmeshtext::ReadFloat reads it, checked as
  // CheckNumber checks it, and moves p behind it. False (and *value 0) when no word stands at p.
  bool ReadNumber(const char* reader, const char*& p, float* value);

  // Small routines the format readers share.
  static int COMPARE_NO_CASE(const char* a, const char* b);
  static const char* FILE_EXTENSION(const char* name);
  static int INT_MAX_OF(int n, const int* values);
  static int BLANK_AROUND_CHAR(int* position, int* length, char* line, int capacity);

  nxModel& model;
  FILE* logFile = nullptr;
  int debug = 0;
  int byteSwap = 0;
  std::string inputName;   // full length: a path is never cut
  std::string outputName;  // full length as well
  std::string inputLine;
  std::vector<std::string> levelName;
  std::vector<int> pointRemap;
  std::vector<float> normalList[3];
  int numBad = 0;
  int numNotFinite = 0;        // the numbers NotFinite was told of since the read began
  int numNotNumber = 0;        // the words NotANumber was told of
  int numNotFiniteResult = 0;  // the values NotFiniteResult was told of
  int numComments = 0;
  int numDupPoints = 0;
  int numGroups = 0;
  int numObjects = 0;
  int numTextLines = 0;
  char tempName[nxModel::kNameSize] = {};
  // The error and warning blocks written since the last ClearErrors, as they stand in the log.
  std::string errors;
  std::string warnings;
  void ClearErrors() {
    errors.clear();
    warnings.clear();
    inError = inWarning = false;
  }

 private:
  // Counts a number that is not finite; true, with the warning's heading logged, while such
  // numbers are still listed one by one.
  bool ListNotFinite(const char* reader);
  // The same for any count of such warnings.
  bool ListWarning(const char* reader, int* count);

  bool inError = false;    // the last heading logged was an error's
  bool inWarning = false;  // or a warning's
};

#endif
