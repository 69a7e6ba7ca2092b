// Checks shared by the tests of the nested and line text formats and the interactive mode.
#ifndef NX_TESTS_MESHCONV_TEXTFORMATS_H
#define NX_TESTS_MESHCONV_TEXTFORMATS_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "meshconv/meshconv_helpers.h"

namespace nxmeshtest {

// Opens an in-memory stream as the converter's log for as long as it lives.
class MemoryLog {
 public:
  explicit MemoryLog(nxModelConverter& conv) : conv(conv) {
    stream = open_memstream(&buffer, &size);
    conv.logFile = stream;
  }
  ~MemoryLog() {
    conv.logFile = nullptr;
    fclose(stream);
    free(buffer);
  }
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;
  std::string Text() {
    fflush(stream);
    return std::string(buffer, size);
  }

 private:
  nxModelConverter& conv;
  FILE* stream;
  char* buffer = nullptr;
  size_t size = 0;
};

// Counts the line ends of a text.
inline int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The point indices of each face, slot by slot.
inline std::vector<std::vector<int>> Faces(const nxModel& c) {
  std::vector<std::vector<int>> faces;
  for (int f = 0; f < c.numFaces; f++) {
    faces.emplace_back();
    for (int j = 0; j < c.faceOrder[f]; j++) faces.back().push_back(c.faceVertex[j][f]);
  }
  return faces;
}

// The points as printed coordinates, in their order.
inline std::vector<std::string> Points(const nxModel& c) {
  std::vector<std::string> points;
  for (int i = 0; i < c.numPoints; i++)
    points.push_back(Corner(c.pointXYZ[0][i], c.pointXYZ[1][i], c.pointXYZ[2][i]));
  return points;
}

// The line items in their order.
inline std::vector<int> LineItems(const nxModel& c) {
  return std::vector<int>(c.lineIndex.begin(), c.lineIndex.begin() + c.numLines);
}

}  // namespace nxmeshtest

#endif
