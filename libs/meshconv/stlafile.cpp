// ASCII STL: solids of facets, each a normal and a loop of vertices.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/triangulate.h"
#include "meshconv/wholefile.h"

using namespace nxmeshtext;

namespace {

// Reads three floats behind the first word of a line; false unless all three are there.
bool ReadTriple(const char* p, const char* end, float* xyz, int* numBad) {
  while (p < end && IsSpace(*p)) p++;
  while (p < end && !IsSpace(*p)) p++;
  for (int c = 0; c < 3; c++) {
    const NumberRead read = ReadFloat(p, end, &xyz[c]);
    if (read == kNoNumber) return false;
    if (read == kBadNumber) ++*numBad;
  }
  return true;
}

// True when the word from p to end is the keyword, whatever the case of its letters. A zero
// byte of the word ends no comparison: a word longer than the keyword is another word.
bool WordIs(const char* p, const char* end, const char* keyword) {
  for (; p < end; p++, keyword++) {
    if (*keyword == 0) return false;
    const char c = *p >= 'A' && *p <= 'Z' ? char(*p - 'A' + 'a') : *p;
    if (c != *keyword) return false;
  }
  return *keyword == 0;
}

// A binary STL file: an 80-byte header (which may well begin with "solid"), a 32-bit facet count
// and 50 bytes a facet. Told by its size matching its count, or by zero bytes where text would be.
bool IsBinaryStl(FILE* input) {
  unsigned char head[512];
  const size_t got = fread(head, 1, sizeof head, input);
  long size = -1;
  if (fseek(input, 0, SEEK_END) == 0) size = ftell(input);
  rewind(input);
  if (got >= 84 && size >= 84) {
    const uint32_t count = uint32_t(head[80]) | uint32_t(head[81]) << 8 | uint32_t(head[82]) << 16 |
                           uint32_t(head[83]) << 24;
    if (int64_t(size) == 84 + 50 * int64_t(count)) return true;
  }
  return memchr(head, 0, got) != nullptr;
}

class StlaFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "STL"; }
  const char* GetOtherType() const override { return "STLA"; }
  // Binary STL is told from ASCII by the reader itself.
  bool ReadsBinary() const override { return true; }
  int Read(nxModelFile& file, FILE* input) const override;
  int Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

int StlaFormat::Read(nxModelFile& file, FILE* input) const {
  if (IsBinaryStl(input)) {
    file.Log("\nSTLA_READ - Error!\n");
    file.Log("  '%s' is a binary STL file; only ASCII STL is read.\n", file.inputName.c_str());
    return 0;
  }
  // A facet takes at least 80 bytes: room for the most the file can hold is made first.
  long size = -1;
  if (fseek(input, 0, SEEK_END) == 0) size = ftell(input);
  if (size > 0) {
    const size_t facets = size_t(size) / 80 + 1;
    file.model.Reserve(3 * facets, facets, 3 * facets);
  }
  SkipUtf8Mark(input);
  nxStreamLines lines(input);
  std::vector<int> corners;
  // A file cut short holds part of its model: one that ends inside a solid or a facet is
  // refused. solidLine is the line of the open solid's "solid", 0 while none is open.
  int solidLine = 0;
  auto cut = [&file](const char* what, int line) {
    file.Log("\nSTLA_READ - Error!\n");
    file.Log("  The file ends on line %d inside the %s begun on line %d.\n", file.numTextLines,
             what, line);
    return 0;
  };
  const char *line, *end;
  auto next = [&]() {
    if (!lines.Next(&line, &end)) return false;
    file.numTextLines++;
    return true;
  };
  while (next()) {
    const char* p = line;
    while (p < end && IsSpace(*p)) p++;
    if (p == end || *p == 0 || *p == '#' || *p == '!' || *p == '$') continue;
    const char* wordEnd = p;
    while (wordEnd < end && !IsSpace(*wordEnd)) wordEnd++;
    if (WordIs(p, wordEnd, "solid")) {
      file.numObjects++;
      solidLine = file.numTextLines;
    } else if (WordIs(p, wordEnd, "endsolid")) {
      solidLine = 0;
    } else if (WordIs(p, wordEnd, "color")) {
      // nothing kept
    } else if (WordIs(p, wordEnd, "facet")) {
      const int facetLine = file.numTextLines;
      float normal[3] = {0, 0, 0};
      if (!ReadTriple(wordEnd, end, normal, &file.numBad)) file.numBad++;  // "normal" is skipped
      corners.clear();
      bool more = next();  // the loop line
      while (more && (more = next())) {
        float xyz[3];
        if (!ReadTriple(line, end, xyz, &file.numBad)) break;
        bool duplicate;
        corners.push_back(file.model.FindOrAddPoint(xyz, &duplicate));
        if (duplicate) file.numDupPoints++;
      }
      if (more) more = next();  // the facet end
      if (!more) return cut("facet", facetLine);
      const int f = file.model.AddFace(corners.data(), int(corners.size()));
      const size_t first = size_t(file.model.faceStart[size_t(f)]), last = first + corners.size();
      for (int c = 0; c < 3; c++) {
        file.model.faceNormal[c][size_t(f)] = normal[c];
        file.model.vertexNormal[c].Make();
        std::fill(file.model.vertexNormal[c].values.begin() + ptrdiff_t(first),
                  file.model.vertexNormal[c].values.begin() + ptrdiff_t(last), normal[c]);
      }
    } else {
      file.Log("\nSTLA_READ - Error!\n");
      file.Log("  Unrecognized first word on line.\n");
      return 0;
    }
  }
  if (solidLine > 0) return cut("solid", solidLine);
  return 1;
}

int StlaFormat::Write(nxModelFile& file, FILE* output) const {
  int lines = 0;
  fprintf(output, "solid MYSOLID created by MORPHEX, original data in %s\n",
          file.inputName.c_str());
  lines++;
  // A facet is a triangle: polygons go out as the triangles that cover them, and faces of
  // fewer than three corners are left out.
  std::vector<int> slots;
  for (int f = 0; f < file.model.numFaces; f++) {
    slots.clear();
    nxTriangulateFace(file.model, f, &slots);
    for (size_t t = 0; t < slots.size(); t += 3) {
      fprintf(output, "  facet normal %f %f %f\n", double(file.model.faceNormal[0][f]),
              double(file.model.faceNormal[1][f]), double(file.model.faceNormal[2][f]));
      fprintf(output, "    outer loop\n");
      for (size_t k = t; k < t + 3; k++) {
        const int p = file.model.faceVertex[slots[k]][f];
        fprintf(output, "      vertex %f %f %f\n", double(file.model.pointXYZ[0][p]),
                double(file.model.pointXYZ[1][p]), double(file.model.pointXYZ[2][p]));
      }
      fprintf(output, "    endloop\n");
      fprintf(output, "  endfacet\n");
      lines += 7;
    }
  }
  fprintf(output, "endsolid MYSOLID\n");
  lines++;
  file.Log("\nSTLA_WRITE - Wrote %d text lines.\n", lines);
  return 1;
}

const nxModelFormat& nxStlaModelFormat() {
  static const StlaFormat format;
  return format;
}
