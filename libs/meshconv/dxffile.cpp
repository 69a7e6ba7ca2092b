// DXF: the line geometry of group-code pairs in, LINE entities out.
#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"

using namespace nxmeshtext;

int nxModelConverter::DXF_READ(FILE* input) {
  float xyz[3] = {0, 0, 0};
  while (READ_LINE(input)) {
    const char* p = SkipSpace(inputLine);
    int code;
    if (ReadInt(p, &code) != kNumber) break;
    if (!READ_LINE(input)) break;
    const int axis = code % 10 == 0 ? 0 : code % 10 == 1 ? 1 : -1;
    if (axis < 0 || code / 10 < 1 || code / 10 > 3) continue;
    const int c = code / 10 - 1;  // 10 and 11 are x, 20 and 21 y, 30 and 31 z
    if (c == 0 && axis == 0 && numLines > 0) ADD_LINE_ITEM(-1, -1);
    // A value that is no number leaves the coordinate as it was.
    p = inputLine;
    float value;
    const NumberRead read = ReadFloat(p, &value);
    if (read == kNumber) xyz[c] = value;
    if (read == kBadNumber) numBad++;
    if (c == 2) {
      bool duplicate;
      const int index = ADD_POINT(xyz, &duplicate);
      if (duplicate) numDupPoints++;
      ADD_LINE_ITEM(index, 0);
    }
  }
  if (numLines > 0) ADD_LINE_ITEM(-1, -1);
  return 1;
}

int nxModelConverter::DXF_WRITE(FILE* output) {
  fprintf(output, "  0\nSECTION\n  2\nHEADER\n");
  fprintf(output, "999\n%s created by MORPHEX.\n", outputName.c_str());
  fprintf(output, "999\nOriginal data in %s.\n", inputName.c_str());
  fprintf(output, "  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nTABLES\n  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nENTITIES\n");
  int lines = 26;
  int from = -1;
  const int items = numLines < MAX_LINES ? numLines : MAX_LINES;
  for (int i = 0; i < items; i++) {
    const int to = lineIndex[i];
    if (to < 0 || to >= numPoints || to >= MAX_POINTS) {
      from = -1;  // an end marker, or a point that is not there, ends the polyline
      continue;
    }
    if (from >= 0) {
      fprintf(output, "  0\nLINE\n  8\n  0\n");
      fprintf(output, " 10\n%f\n 20\n%f\n 30\n%f\n", double(pointXYZ[0][from]),
              double(pointXYZ[1][from]), double(pointXYZ[2][from]));
      fprintf(output, " 11\n%f\n 21\n%f\n 31\n%f\n", double(pointXYZ[0][to]),
              double(pointXYZ[1][to]), double(pointXYZ[2][to]));
      lines += 16;
    }
    from = to;
  }
  fprintf(output, "  0\nENDSEC\n  0\nEOF\n");
  lines += 4;
  Log("\nDXF_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}
