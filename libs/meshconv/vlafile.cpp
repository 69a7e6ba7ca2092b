// VLA polylines: "P" starts a polyline at a point, "L" continues it; "set" lines are settings.
#include <string>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"

using namespace nxmeshtext;

int nxModelConverter::VLA_READ(FILE* input) {
  ClearModel();
  int lines = 0, duplicates = 0;
  std::string word;
  // The reader keeps its own counts: the shared ones stay as they were.
  const int textLines = numTextLines, bad = numBad;
  while (READ_LINE(input)) {
    lines++;
    const char* p = SkipSpace(inputLine.c_str());
    if (!*p || *p == ';') continue;
    const char* end = WordEnd(p);
    word.assign(p, size_t(end - p));
    if (COMPARE_NO_CASE(word.c_str(), "set")) continue;
    if (!COMPARE_NO_CASE(word.c_str(), "P") && !COMPARE_NO_CASE(word.c_str(), "L")) {
      Log("\nVLA_READ - Error!\n");
      Log("  Unrecognized first word on line.\n");
      numTextLines = textLines;
      numBad = bad;
      return 0;
    }
    if ((word[0] == 'P' || word[0] == 'p') && numLines >= 1) ADD_LINE_ITEM(-1, -1);
    float xyz[3];
    for (float& v : xyz) ReadFloat(end, &v);
    bool duplicate;
    const int index = ADD_POINT(xyz, &duplicate);
    if (duplicate) duplicates++;
    ADD_LINE_ITEM(index, 0);
  }
  numTextLines = textLines;
  numBad = bad;
  if (numLines >= 1) ADD_LINE_ITEM(-1, -1);
  Log("\nVLA_READ - Input file statistics:\n");
  Log("  %d lines of text;\n", lines);
  Log("  %d faces;\n", numFaces);
  Log("  %d lines;\n", numLines);
  Log("  %d points;\n", numPoints);
  Log("  %d duplicate points.\n", duplicates);
  return 1;
}

int nxModelConverter::VLA_WRITE(FILE* output) {
  fprintf(output, "set comment %s created by MORPHEX.\n", outputName.c_str());
  fprintf(output, "set comment Original data in %s.\n", inputName.c_str());
  fprintf(output,
          "set comment\nset intensity EXPLICIT\nset parametric NON_PARAMETRIC\n"
          "set filecontent LINES\nset filetype new\nset depthcue 0\n"
          "set defaultdraw stellar\nset coordsys RIGHT\nset author MORPHEX\n"
          "set library_id UNKNOWN\n");
  int lines = 12;
  char letter = 'P';
  for (int i = 0; i < numLines; i++) {
    const int p = lineIndex[i];
    // An end marker, or an item naming no point, ends the polyline.
    if (p < 0 || p >= numPoints) {
      letter = 'P';
      continue;
    }
    fprintf(output, "%c %f %f %f 1.00\n", letter, double(pointXYZ[0][p]), double(pointXYZ[1][p]),
            double(pointXYZ[2][p]));
    lines++;
    letter = 'L';
  }
  Log("\nVLA_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}
