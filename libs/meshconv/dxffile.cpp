// DXF: the line geometry of group-code pairs in, LINE entities out.
#include <cstring>

#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"

using namespace nxmeshtext;

namespace {

// The corners of a 3DFACE entity, by the digit of their group codes (10 to 13, 20 to 23, 30 to
// 33), whatever order the file gives them in.
struct DxfFace {
  float corner[4][3];
  bool given[4][3];
  void Clear() {
    for (int k = 0; k < 4; k++)
      for (int c = 0; c < 3; c++) {
        corner[k][c] = 0;
        given[k][c] = false;
      }
  }
  bool Has(int k) const { return given[k][0] || given[k][1] || given[k][2]; }
};

class DxfFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "DXF"; }
  int Read(nxModelConverter& conv, FILE* input) const override;
  int Write(nxModelConverter& conv, FILE* output) const override;
};

}  // namespace

int DxfFormat::Read(nxModelConverter& conv, FILE* input) const {
  float xyz[3] = {0, 0, 0};
  bool inFace = false;
  DxfFace face;
  face.Clear();
  // A 3DFACE's corners make one face of their own; a fourth corner equal to the third (or none)
  // makes it a triangle.
  auto endFace = [&]() {
    if (!inFace) return;
    inFace = false;
    if (!face.Has(0) || !face.Has(1) || !face.Has(2)) return;
    int order = 3;
    if (face.Has(3))
      for (int c = 0; c < 3; c++)
        if (face.corner[3][c] != face.corner[2][c]) order = 4;
    int corners[4];
    for (int k = 0; k < order; k++) {
      bool duplicate;
      corners[k] = conv.FindOrAddPoint(face.corner[k], &duplicate);
      if (duplicate) conv.numDupPoints++;
    }
    conv.AddFace(corners, order);
  };
  while (conv.ReadLine(input)) {
    const char* p = SkipSpace(conv.inputLine.c_str());
    int code;
    if (ReadInt(p, &code) != kNumber) break;
    if (!conv.ReadLine(input)) break;
    if (code == 0) {
      endFace();
      const char* name = SkipSpace(conv.inputLine.c_str());
      inFace = strncmp(name, "3DFACE", 6) == 0 && !*SkipSpace(name + 6);
      face.Clear();
      continue;
    }
    const int digit = code % 10;
    const int c = code / 10 - 1;  // 1x are x, 2x y, 3x z
    if (code < 10 || code > 39 || (inFace ? digit > 3 : digit > 1)) continue;
    // A value that is no number leaves the coordinate as it was.
    p = conv.inputLine.c_str();
    float value;
    const NumberRead read = ReadFloat(p, &value);
    if (read == kBadNumber) conv.numBad++;
    if (inFace) {
      if (read == kNumber) {
        face.corner[digit][c] = value;
        face.given[digit][c] = true;
      }
      continue;
    }
    if (c == 0 && digit == 0 && conv.numLines > 0) conv.AddLineItem(-1, -1);
    if (read == kNumber) xyz[c] = value;
    if (c == 2) {
      bool duplicate;
      const int index = conv.FindOrAddPoint(xyz, &duplicate);
      if (duplicate) conv.numDupPoints++;
      conv.AddLineItem(index, 0);
    }
  }
  endFace();
  if (conv.numLines > 0) conv.AddLineItem(-1, -1);
  return 1;
}

int DxfFormat::Write(nxModelConverter& conv, FILE* output) const {
  fprintf(output, "  0\nSECTION\n  2\nHEADER\n");
  fprintf(output, "999\n%s created by MORPHEX.\n", conv.outputName.c_str());
  fprintf(output, "999\nOriginal data in %s.\n", conv.inputName.c_str());
  fprintf(output, "  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nTABLES\n  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nENTITIES\n");
  int lines = 26;
  int from = -1;
  for (int i = 0; i < conv.numLines; i++) {
    const int to = conv.lineIndex[i];
    if (to < 0 || to >= conv.numPoints) {
      from = -1;  // an end marker, or a point that is not there, ends the polyline
      continue;
    }
    if (from >= 0) {
      fprintf(output, "  0\nLINE\n  8\n  0\n");
      fprintf(output, " 10\n%f\n 20\n%f\n 30\n%f\n", double(conv.pointXYZ[0][from]),
              double(conv.pointXYZ[1][from]), double(conv.pointXYZ[2][from]));
      fprintf(output, " 11\n%f\n 21\n%f\n 31\n%f\n", double(conv.pointXYZ[0][to]),
              double(conv.pointXYZ[1][to]), double(conv.pointXYZ[2][to]));
      lines += 16;
    }
    from = to;
  }
  fprintf(output, "  0\nENDSEC\n  0\nEOF\n");
  lines += 4;
  conv.Log("\nDXF_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}

const nxModelFormat& nxDxfModelFormat() {
  static const DxfFormat format;
  return format;
}
