// ASCII STL: solids of facets, each a normal and a loop of vertices.
#include <algorithm>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"

using namespace nxmeshtext;

namespace {

// Reads three floats behind the first word of the line; false unless all three are there.
bool ReadTriple(const char* line, float* xyz, int* numBad) {
  const char* p = WordEnd(SkipSpace(line));
  for (int c = 0; c < 3; c++) {
    const NumberRead read = ReadFloat(p, &xyz[c]);
    if (read == kNoNumber) return false;
    if (read == kBadNumber) ++*numBad;
  }
  return true;
}

}  // namespace

int nxModelConverter::STLA_READ(FILE* input) {
  char word[LINE_SIZE];
  while (READ_LINE(input)) {
    const char* p = SkipSpace(inputLine);
    if (!*p || *p == '#' || *p == '!' || *p == '$') continue;
    const char* end = WordEnd(p);
    std::copy(p, end, word);
    word[end - p] = 0;
    if (COMPARE_NO_CASE(word, "solid")) {
      numObjects++;
    } else if (COMPARE_NO_CASE(word, "endsolid") || COMPARE_NO_CASE(word, "color")) {
      // nothing kept
    } else if (COMPARE_NO_CASE(word, "facet")) {
      const int f = numFaces;
      const bool stored = f < MAX_FACES;
      float normal[3] = {0, 0, 0};
      if (!ReadTriple(end, normal, &numBad)) numBad++;  // "normal" is the word skipped
      if (stored)
        for (int c = 0; c < 3; c++) faceNormal[c][f] = normal[c];
      int j = 0;
      bool more = READ_LINE(input);  // the loop line
      while (more && (more = READ_LINE(input))) {
        float xyz[3];
        if (!ReadTriple(inputLine, xyz, &numBad)) break;
        bool duplicate;
        const int index = ADD_POINT(xyz, &duplicate);
        if (duplicate) numDupPoints++;
        if (stored && j < MAX_ORDER) {
          faceVertex[j][f] = index;
          faceVertexMaterial[j][f] = 0;
          for (int c = 0; c < 3; c++) vertexNormal[c][j][f] = normal[c];
        }
        j++;
      }
      if (more) more = READ_LINE(input);  // the facet end
      if (stored) faceOrder[f] = j;
      numFaces++;
      if (!more) break;
    } else {
      Log("\nSTLA_READ - Error!\n");
      Log("  Unrecognized first word on line.\n");
      return 0;
    }
  }
  return 1;
}

int nxModelConverter::STLA_WRITE(FILE* output) {
  int lines = 0;
  fprintf(output, "solid MYSOLID created by MORPHEX, original data in %s\n", inputName.c_str());
  lines++;
  // A facet is a triangle: polygons go out as fans round their first corner, and faces of
  // fewer than three corners are left out.
  for (int f = 0; f < numFaces; f++) {
    for (int k = 0; k + 2 < faceOrder[f]; k++) {
      fprintf(output, "  facet normal %f %f %f\n", double(faceNormal[0][f]),
              double(faceNormal[1][f]), double(faceNormal[2][f]));
      fprintf(output, "    outer loop\n");
      for (int j : {0, k + 1, k + 2}) {
        const int p = faceVertex[j][f];
        fprintf(output, "      vertex %f %f %f\n", double(pointXYZ[0][p]), double(pointXYZ[1][p]),
                double(pointXYZ[2][p]));
      }
      fprintf(output, "    endloop\n");
      fprintf(output, "  endfacet\n");
      lines += 7;
    }
  }
  fprintf(output, "endsolid MYSOLID\n");
  lines++;
  Log("\nSTLA_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}
