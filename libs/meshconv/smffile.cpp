// SMF: "v" vertex lines and "f" face lines, optionally in "begin" / "end" groups whose face
// indices count from the group's first vertex.
#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

int nxModelConverter::SMF_READ(FILE* input) {
  int pointBase = 0;
  char word[LINE_SIZE];
  for (const char* p; (p = NextDataLine(input)) != nullptr;) {
    TakeWord(p, word);
    if (COMPARE_NO_CASE(word, "BEGIN")) {
      pointBase = numPoints;
      numGroups++;
    } else if (COMPARE_NO_CASE(word, "END") || COMPARE_NO_CASE(word, "ROT") ||
               COMPARE_NO_CASE(word, "TRANS")) {
      // no effect on the mesh
    } else if (COMPARE_NO_CASE(word, "V")) {
      float xyz[3];
      // A short vertex line keeps 0 for what is missing and counts as bad.
      bool complete = true;
      for (float& v : xyz) complete = ReadFloat(p, &v) == kNumber && complete;
      if (!complete) numBad++;
      if (numPoints < MAX_POINTS)
        for (int c = 0; c < 3; c++) pointXYZ[c][numPoints] = xyz[c];
      numPoints++;
    } else if (COMPARE_NO_CASE(word, "F")) {
      const int f = numFaces;
      if (f < MAX_FACES) faceOrder[f] = 0;
      for (int j = 0; TakeWord(p, word); j++) {
        const char* token = word;
        int v;
        if (ReadInt(token, &v) != kNumber) break;
        if (j < MAX_ORDER && f < MAX_FACES) {
          // Indices are 1-based; those outside the points are dropped by the index check.
          faceVertex[j][f] = pointBase + v - 1;
          faceVertexMaterial[j][f] = 0;
          faceOrder[f]++;
        }
      }
      numFaces++;
    } else {
      numBad++;
    }
  }
  return 1;
}

int nxModelConverter::SMF_WRITE(FILE* output) {
  nxLineCounter out(output);
  out.Put("#$SMF 1.0\n");
  out.Put("#$vertices %d\n", numPoints);
  out.Put("#$faces %d\n", numFaces);
  out.Put("#\n");
  out.Put("# %s created by MORPHEX.\n", outputName.c_str());
  out.Put("# Original data in %s.\n", inputName.c_str());
  out.Put("#\n");
  for (int i = 0; i < numPoints; i++)
    out.Put("v %f %f %f\n", double(pointXYZ[0][i]), double(pointXYZ[1][i]), double(pointXYZ[2][i]));
  if (numFaces >= 1) out.Put("\n");
  for (int f = 0; f < numFaces; f++) {
    out.Put("f");
    for (int j = 0; j < faceOrder[f]; j++) out.Put(" %d", faceVertex[j][f] + 1);
    out.Put("\n");
  }
  Log("\nSMF_WRITE - Wrote %d text lines.\n", out.Lines());
  return 1;
}
