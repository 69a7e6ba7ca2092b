// OBJ text: points ("v"), normals ("vn"), faces ("f") and polylines ("l").
#include <cstring>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"

using namespace nxmeshtext;

namespace {

// Keywords that are known and whose lines carry nothing the converter keeps.
const char* const kSkipped[] = {"BEVEL", "BMAT",      "C_INTERP", "CON",        "CSTYPE", "CTECH",
                                "CURV",  "CURV2",     "D_INTERP", "DEG",        "END",    "G",
                                "HOLE",  "LOD",       "MG",       "MTLLIB",     "O",      "P",
                                "PARM",  "S",         "SCRV",     "SHADOW_OBJ", "SP",     "STECH",
                                "SURF",  "TRACE_OBJ", "TRIM",     "USEMTL",     "VT",     "VP"};

}  // namespace

int nxModelConverter::OBJ_READ(FILE* input) {
  int normalCount = 0;
  char keyword[LINE_SIZE];
  for (const char* p; (p = NextDataLine(input)) != nullptr;) {
    const char* end = WordEnd(p);
    memcpy(keyword, p, size_t(end - p));
    keyword[end - p] = 0;
    p = end;

    if (COMPARE_NO_CASE(keyword, "V") || COMPARE_NO_CASE(keyword, "VN")) {
      float xyz[3];
      for (float& value : xyz)
        if (ReadFloat(p, &value) == kBadNumber) numBad++;
      if (keyword[1] == 0) {
        if (numPoints < MAX_POINTS)
          for (int c = 0; c < 3; c++) pointXYZ[c][numPoints] = xyz[c];
        numPoints++;
      } else {
        if (normalCount < MAX_NORMALS)
          for (int c = 0; c < 3; c++) normalList[c][normalCount] = xyz[c];
        normalCount++;
      }
    } else if (COMPARE_NO_CASE(keyword, "F")) {
      const int f = numFaces;
      const bool stored = f < MAX_FACES;
      if (stored) faceOrder[f] = 0;
      for (int j = 0;; j++) {
        p = SkipSpace(p);
        const char* tokenEnd = WordEnd(p);
        int point;
        const NumberRead read = ReadInt(p, &point);
        if (read != kNumber) {
          if (read == kBadNumber) numBad++;
          break;
        }
        const bool slot = stored && j < MAX_ORDER;
        if (slot) {
          faceVertex[j][f] = point - 1;
          faceVertexMaterial[j][f] = 0;
          faceOrder[f]++;
        }
        if (*p == '/') {
          // vertex/texture/normal: the texture index is skipped, the normal taken when known.
          const char* second =
              static_cast<const char*>(memchr(p + 1, '/', size_t(tokenEnd - p - 1)));
          int normal;
          if (second && ReadInt(++second, &normal) == kNumber && slot) {
            normal -= 1;
            if (normal >= 0 && normal < normalCount && normal < MAX_NORMALS)
              for (int c = 0; c < 3; c++) vertexNormal[c][j][f] = normalList[c][normal];
          }
        }
        p = tokenEnd;
      }
      numFaces++;
    } else if (COMPARE_NO_CASE(keyword, "L")) {
      for (;;) {
        p = SkipSpace(p);
        const char* tokenEnd = WordEnd(p);
        int point;
        const NumberRead read = ReadInt(p, &point);
        if (read != kNumber) {
          if (read == kBadNumber) numBad++;
          break;
        }
        if (numLines < MAX_LINES) {
          lineIndex[numLines] = point - 1;
          lineMaterial[numLines] = 0;
        }
        numLines++;
        if (p != tokenEnd) break;  // "index/texture" ends the list after its index
        p = tokenEnd;
      }
      if (numLines < MAX_LINES) lineIndex[numLines] = lineMaterial[numLines] = -1;
      numLines++;
    } else {
      bool known = false;
      for (const char* skipped : kSkipped) {
        if (COMPARE_NO_CASE(keyword, skipped)) {
          known = true;
          break;
        }
      }
      if (!known) numBad++;
    }
  }
  return 1;
}

int nxModelConverter::OBJ_WRITE(FILE* output) {
  int lines = 0;
  fprintf(output, "# %s created by MORPHEX.\n", outputName.c_str());
  fprintf(output, "# Original data in %s.\n", inputName.c_str());
  fprintf(output, "\n");
  fprintf(output, "g %s\n", objectName);
  fprintf(output, "\n");
  lines += 5;
  for (int i = 0; i < numPoints; i++) {
    fprintf(output, "v %f %f %f %f\n", double(pointXYZ[0][i]), double(pointXYZ[1][i]),
            double(pointXYZ[2][i]), 1.0);
    lines++;
  }
  if (numFaces >= 1) {
    fprintf(output, "\n");
    lines++;
  }
  for (int f = 0; f < numFaces; f++) {
    for (int j = 0; j < faceOrder[f]; j++) {
      fprintf(output, "vn %f %f %f\n", double(vertexNormal[0][j][f]), double(vertexNormal[1][j][f]),
              double(vertexNormal[2][j][f]));
      lines++;
    }
  }
  if (numFaces >= 1) {
    fprintf(output, "\n");
    lines++;
  }
  int normal = 0;
  for (int f = 0; f < numFaces; f++) {
    fprintf(output, "f");
    for (int j = 0; j < faceOrder[f]; j++)
      fprintf(output, " %d//%d", faceVertex[j][f] + 1, ++normal);
    fprintf(output, "\n");
    lines++;
  }
  if (numLines >= 1) {
    fprintf(output, "\n");
    lines++;
  }
  bool pending = true;
  for (int i = 0; i < numLines; i++) {
    if (lineIndex[i] == -1) {
      fprintf(output, "\n");
      lines++;
      pending = true;
      continue;
    }
    if (pending) fprintf(output, "l");
    pending = false;
    fprintf(output, " %d", lineIndex[i] + 1);
  }
  fprintf(output, "\n");
  lines++;
  Log("\nOBJ_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}
