// VLA polylines: "P" starts a polyline at a point, "L" continues it; "set" lines are settings.
#include <string>

#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"

using namespace nxmeshtext;

namespace {

class VlaFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "VLA"; }
  int Read(nxModelConverter& conv, FILE* input) const override;
  int Write(nxModelConverter& conv, FILE* output) const override;
};

}  // namespace

int VlaFormat::Read(nxModelConverter& conv, FILE* input) const {
  conv.ClearModel();
  int lines = 0, duplicates = 0;
  std::string word;
  // The reader keeps its own counts: the shared ones stay as they were.
  const int textLines = conv.numTextLines, bad = conv.numBad;
  while (conv.ReadLine(input)) {
    lines++;
    const char* p = SkipSpace(conv.inputLine.c_str());
    if (!*p || *p == ';') continue;
    const char* end = WordEnd(p);
    word.assign(p, size_t(end - p));
    if (nxModelConverter::COMPARE_NO_CASE(word.c_str(), "set")) continue;
    if (!nxModelConverter::COMPARE_NO_CASE(word.c_str(), "P") &&
        !nxModelConverter::COMPARE_NO_CASE(word.c_str(), "L")) {
      conv.Log("\nVLA_READ - Error!\n");
      conv.Log("  Unrecognized first word on line.\n");
      conv.numTextLines = textLines;
      conv.numBad = bad;
      return 0;
    }
    if ((word[0] == 'P' || word[0] == 'p') && conv.numLines >= 1) conv.AddLineItem(-1, -1);
    float xyz[3];
    for (float& v : xyz) ReadFloat(end, &v);
    bool duplicate;
    const int index = conv.FindOrAddPoint(xyz, &duplicate);
    if (duplicate) duplicates++;
    conv.AddLineItem(index, 0);
  }
  conv.numTextLines = textLines;
  conv.numBad = bad;
  if (conv.numLines >= 1) conv.AddLineItem(-1, -1);
  conv.Log("\nVLA_READ - Input file statistics:\n");
  conv.Log("  %d lines of text;\n", lines);
  conv.Log("  %d faces;\n", conv.numFaces);
  conv.Log("  %d lines;\n", conv.numLines);
  conv.Log("  %d points;\n", conv.numPoints);
  conv.Log("  %d duplicate points.\n", duplicates);
  return 1;
}

int VlaFormat::Write(nxModelConverter& conv, FILE* output) const {
  fprintf(output, "set comment %s created by MORPHEX.\n", conv.outputName.c_str());
  fprintf(output, "set comment Original data in %s.\n", conv.inputName.c_str());
  fprintf(output,
          "set comment\nset intensity EXPLICIT\nset parametric NON_PARAMETRIC\n"
          "set filecontent LINES\nset filetype new\nset depthcue 0\n"
          "set defaultdraw stellar\nset coordsys RIGHT\nset author MORPHEX\n"
          "set library_id UNKNOWN\n");
  int lines = 12;
  char letter = 'P';
  for (int i = 0; i < conv.numLines; i++) {
    const int p = conv.lineIndex[i];
    // An end marker, or an item naming no point, ends the polyline.
    if (p < 0 || p >= conv.numPoints) {
      letter = 'P';
      continue;
    }
    fprintf(output, "%c %f %f %f 1.00\n", letter, double(conv.pointXYZ[0][p]),
            double(conv.pointXYZ[1][p]), double(conv.pointXYZ[2][p]));
    lines++;
    letter = 'L';
  }
  conv.Log("\nVLA_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}

const nxModelFormat& nxVlaModelFormat() {
  static const VlaFormat format;
  return format;
}
