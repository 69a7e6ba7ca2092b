// SMF: "v" vertex lines and "f" face lines, optionally in "begin" / "end" groups whose face
// indices count from the group's first vertex.
#include <cstdint>
#include <string>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

bool Is(const std::string& word, const char* keyword) {
  return nxModelFile::COMPARE_NO_CASE(word.c_str(), keyword) == 1;
}

class SmfFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "SMF"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess SmfFormat::Read(nxModelFile& file, FILE* input) const {
  int pointBase = 0;
  std::string word;
  for (const char* p; (p = file.NextDataLine(input)) != nullptr;) {
    TakeWord(p, word);
    if (Is(word, "BEGIN")) {
      pointBase = file.model.numPoints;
      file.numGroups++;
    } else if (Is(word, "END") || Is(word, "ROT") || Is(word, "TRANS")) {
      // no effect on the mesh
    } else if (Is(word, "V")) {
      float xyz[3];
      // A short vertex line keeps 0 for what is missing and counts as bad; a number that is
      // not finite is told with its line and read as 0.
      bool complete = true;
      for (float& v : xyz) complete = file.ReadNumber("SMF_READ", p, &v) && complete;
      if (!complete) file.numBad++;
      file.model.AddPoint(xyz[0], xyz[1], xyz[2]);
    } else if (Is(word, "F")) {
      file.model.BeginFace();
      while (TakeWord(p, word)) {
        const char* token = word.c_str();
        int64_t v;
        // "1/1" is read for its index; "2x", "2.5" or "abc" is no index at all, and a comment
        // ends the line.
        const bool index = ReadInt64(token, &v);
        if (!index && word[0] == '#') break;
        if (!index || (*token != 0 && *token != '/'))
          return file.NotAnIndex("SMF_READ", word.data(), word.data() + word.size());
        // Indices are 1-based; those outside the points are dropped by the index check.
        int point;
        if (!file.FitIndex(int64_t(pointBase) + v - 1, "SMF_READ", &point)) return false;
        file.model.AddCorner(point);
      }
    } else {
      file.numBad++;
    }
  }
  return true;
}

nxSuccess SmfFormat::Write(nxModelFile& file, FILE* output) const {
  nxLineCounter out(output);
  out.Put("#$SMF 1.0\n");
  out.Put("#$vertices %d\n", file.model.numPoints);
  out.Put("#$faces %d\n", file.model.numFaces);
  out.Put("#\n");
  out.Put("# %s created by MORPHEX.\n", file.outputName.c_str());
  out.Put("# Original data in %s.\n", file.inputName.c_str());
  out.Put("#\n");
  for (int i = 0; i < file.model.numPoints; i++)
    out.Put("v %s %s %s\n", nxCoordinateText(file.model.pointXYZ[0][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[1][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[2][i]).Text());
  if (file.model.numFaces >= 1) out.Put("\n");
  for (int f = 0; f < file.model.numFaces; f++) {
    out.Put("f");
    for (int j = 0; j < file.model.faceOrder[f]; j++)
      out.Put(" %d", file.model.faceVertex[j][f] + 1);
    out.Put("\n");
  }
  file.Log("\nSMF_WRITE - Wrote %d text lines.\n", out.Lines());
  WarnPolylinesLeftOut(file, "SMF_WRITE", "an SMF file holds vertices and faces only");
  return true;
}

const nxModelFormat& nxSmfModelFormat() {
  static const SmfFormat format;
  return format;
}
