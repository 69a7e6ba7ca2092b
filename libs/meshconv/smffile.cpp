// SMF: "v" vertex lines and "f" face lines, optionally in "begin" / "end" groups whose face
// indices count from the group's first vertex.
#include <cstdint>
#include <string>

#include "meshconv/modelconverter.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

bool Is(const std::string& word, const char* keyword) {
  return nxModelConverter::COMPARE_NO_CASE(word.c_str(), keyword) == 1;
}

class SmfFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "SMF"; }
  int Read(nxModelConverter& conv, FILE* input) const override;
  int Write(nxModelConverter& conv, FILE* output) const override;
};

}  // namespace

int SmfFormat::Read(nxModelConverter& conv, FILE* input) const {
  int pointBase = 0;
  std::string word;
  for (const char* p; (p = conv.NextDataLine(input)) != nullptr;) {
    TakeWord(p, word);
    if (Is(word, "BEGIN")) {
      pointBase = conv.numPoints;
      conv.numGroups++;
    } else if (Is(word, "END") || Is(word, "ROT") || Is(word, "TRANS")) {
      // no effect on the mesh
    } else if (Is(word, "V")) {
      float xyz[3];
      // A short vertex line keeps 0 for what is missing and counts as bad.
      bool complete = true;
      for (float& v : xyz) complete = ReadFloat(p, &v) == kNumber && complete;
      if (!complete) conv.numBad++;
      conv.AddPoint(xyz[0], xyz[1], xyz[2]);
    } else if (Is(word, "F")) {
      conv.BeginFace();
      while (TakeWord(p, word)) {
        const char* token = word.c_str();
        int64_t v;
        if (!ReadInt64(token, &v)) break;
        // Indices are 1-based; those outside the points are dropped by the index check.
        int point;
        if (!conv.FitIndex(int64_t(pointBase) + v - 1, "SMF_READ", &point)) return 0;
        conv.AddCorner(point);
      }
    } else {
      conv.numBad++;
    }
  }
  return 1;
}

int SmfFormat::Write(nxModelConverter& conv, FILE* output) const {
  nxLineCounter out(output);
  out.Put("#$SMF 1.0\n");
  out.Put("#$vertices %d\n", conv.numPoints);
  out.Put("#$faces %d\n", conv.numFaces);
  out.Put("#\n");
  out.Put("# %s created by MORPHEX.\n", conv.outputName.c_str());
  out.Put("# Original data in %s.\n", conv.inputName.c_str());
  out.Put("#\n");
  for (int i = 0; i < conv.numPoints; i++)
    out.Put("v %f %f %f\n", double(conv.pointXYZ[0][i]), double(conv.pointXYZ[1][i]),
            double(conv.pointXYZ[2][i]));
  if (conv.numFaces >= 1) out.Put("\n");
  for (int f = 0; f < conv.numFaces; f++) {
    out.Put("f");
    for (int j = 0; j < conv.faceOrder[f]; j++) out.Put(" %d", conv.faceVertex[j][f] + 1);
    out.Put("\n");
  }
  conv.Log("\nSMF_WRITE - Wrote %d text lines.\n", out.Lines());
  return 1;
}

const nxModelFormat& nxSmfModelFormat() {
  static const SmfFormat format;
  return format;
}
