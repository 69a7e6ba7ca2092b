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
#include "meshconv/textwords.h"
#include "meshconv/triangulate.h"
#include "meshconv/wholefile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace nxmeshtext;

namespace {

// A blank within a line: white space that ends no line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

inline const char* SkipBlanksOneByOne(const char* p, const char* const end) {
  while (p < end && IsBlank(*p)) p++;
  return p;
}

// The first character from p on that is no blank. Lines are indented with spaces: sixteen bytes
// are looked at in one step.
inline const char* SkipBlanks(const char* p, const char* const end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned spaces = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))));
    if (spaces != 0xFFFF) return SkipBlanksOneByOne(p + __builtin_ctz(~spaces), end);
    p += 16;
  }
#endif
  return SkipBlanksOneByOne(p, end);
}

// The lines of the file, split as they are read: a reader takes a line's start, reads what it
// needs from it, and then ends the line from where it stopped. Most lines are read to their end
// (the numbers of a vertex), so that their end is found at once rather than looked for first.
// What is read of a line never passes its end: white space that ends a line is no blank.
class LineReader {
 public:
  explicit LineReader(FILE* input) : stream(input) {}
  // The start of the next line (its text up to the first LF or CR); false at the end.
  bool Start(const char** line) {
    if (p >= end && !stream.NextPiece(&p, &end)) return false;
    *line = p;
    return true;
  }
  // The end of the text the lines lie in: a line ends at an LF or a CR before it, or at it.
  const char* TextEnd() const { return end; }
  // True when the text ends in a line end (all but the last line of a file without one).
  bool EndsInLineEnd() const { return end[-1] == '\n' || end[-1] == '\r'; }
  // Ends the current line, from a place within it; the next one starts behind its line end.
  void Finish(const char* within) {
    // A line read to its end stops at its LF.
    if (within < end && *within == '\n') {
      p = within + 1;
      return;
    }
    const char* const at = FindLineEnd(within, end);
    p = at + (at < end && *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1);
  }

 private:
  nxStreamLines stream;
  const char* p = nullptr;
  const char* end = nullptr;
};

// True when p is at the end of its line.
inline bool AtLineEnd(const char* p, const char* end) {
  return p == end || *p == '\n' || *p == '\r';
}

// The first word of a line ends where white space (or the line) begins.
inline const char* SkipWord(const char* p, const char* end) {
  while (p < end && !IsSpace(*p)) p++;
  return p;
}

// Kept out of the number loop below: such numbers are rare. A word that is there but not wholly
// a finite number is told and read as 0; false when no word is there.
__attribute__((noinline)) bool CheckNumber(nxModelFile& file, NumberRead read, const char* from,
                                           const char*& p, const char* end, float* value) {
  return file.CheckNumber("STLA_READ", read, from, p, end, value);
}

// Reads three floats behind the first word of a line that starts at p; false unless all three
// are there. *stop is where the reading stopped, within the line. kEndsInLineEnd as for
// ReadFloatInLines.
template <bool kEndsInLineEnd>
bool ReadTripleIn(const char* p, const char* end, float* xyz, nxModelFile& file,
                  const char** stop) {
  p = SkipBlanks(p, end);
  // The word names a vertex or the normal nearly always, or ends a facet's vertices: it is
  // stepped over whole.
  if (end - p > 6 && (memcmp(p, "vertex", 6) == 0 || memcmp(p, "normal", 6) == 0) && IsBlank(p[6]))
    p += 6;
  else p = SkipWord(end - p > 7 && memcmp(p, "endloop", 7) == 0 ? p + 7 : p, end);
  for (int c = 0; c < 3; c++) {
    NumberRead read;
    const char* const from = p;
    if (kEndsInLineEnd) {
      // A line end comes before the text ends, and ends the blanks.
      while (IsBlank(*p)) p++;
      read = *p == '\n' || *p == '\r' ? kNoNumber : ReadFloatAtInLines(p, end, &xyz[c]);
    } else {
      p = SkipBlanksOneByOne(p, end);
      read = AtLineEnd(p, end) ? kNoNumber : ReadFloat(p, end, &xyz[c]);
    }
    // A number that ends its word is the usual case.
    if ((read != kNumber || (p < end && !IsSpace(*p))) &&
        !CheckNumber(file, read, from, p, FindLineEnd(from, end), &xyz[c])) {
      *stop = p;
      return false;
    }
  }
  *stop = p;
  return true;
}

// Reads a triple from a line of lines.
inline bool ReadTriple(const LineReader& lines, const char* p, float* xyz, nxModelFile& file,
                       const char** stop) {
  return lines.EndsInLineEnd() ? ReadTripleIn<true>(p, lines.TextEnd(), xyz, file, stop)
                               : ReadTripleIn<false>(p, lines.TextEnd(), xyz, file, stop);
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

// Facets on their way into the model. Nearly every facet is a triangle: triangles and the points
// that come with them are kept here and added a few thousand at a time, each of the model's rows
// grown once for them, rather than every row a facet at a time. Points are merged with earlier
// ones while the model has fewer than nxModel::kMergedPoints; only the points after that wait here, so the
// points looked through are always the model's own.
class FacetBatch {
 public:
  explicit FacetBatch(nxModel& model) : model(model) {
    for (int c = 0; c < 3; c++) {
      pointXYZ[c].resize(kPoints);
      normals[c].resize(kTriangles);
    }
    triangles.resize(3 * kTriangles);
  }
  // The index of a vertex at xyz, as FindOrAddPoint gives it.
  int Point(const float* xyz, bool* duplicate) {
    if (model.numPoints < nxModel::kMergedPoints) return model.FindOrAddPoint(xyz, duplicate);
    *duplicate = false;
    // A point's index is the model's count and the points before it here, whenever it is added.
    if (numPointsKept == kPoints) Flush();
    for (int c = 0; c < 3; c++) pointXYZ[c][numPointsKept] = xyz[c];
    return model.numPoints + int(numPointsKept++);
  }
  // A facet of these corners with its normal, which its corners' vertex normals take too.
  void Facet(const std::vector<int>& corners, const float* normal) {
    if (corners.size() != 3) {
      Flush();
      const float* const rows[3] = {&normal[0], &normal[1], &normal[2]};
      Add(corners.data(), int(corners.size()), 1, rows);
      return;
    }
    std::copy(corners.begin(), corners.end(), triangles.begin() + 3 * numTriangles);
    for (int c = 0; c < 3; c++) normals[c][numTriangles] = normal[c];
    if (++numTriangles == kTriangles) Flush();
  }
  // Everything kept goes into the model: before the read ends, whichever way it ends.
  void Flush() {
    const float* const xyz[3] = {pointXYZ[0].data(), pointXYZ[1].data(), pointXYZ[2].data()};
    model.AddPoints(xyz, int(numPointsKept));
    const float* const rows[3] = {normals[0].data(), normals[1].data(), normals[2].data()};
    Add(triangles.data(), 3, int(numTriangles), rows);
    numPointsKept = numTriangles = 0;
  }

 private:
  static constexpr size_t kTriangles = 4096;
  static constexpr size_t kPoints = 3 * kTriangles;

  // count faces of order corners each; face f's normal is (normal[0][f], [1][f], [2][f]).
  void Add(const int* corners, int order, int count, const float* const normal[3]) {
    if (count <= 0) return;
    const int first = model.numFaces;
    if (count == 1) {
      model.AddFace(corners, order);
      for (int c = 0; c < 3; c++) {
        model.vertexNormal[c].Make();
        float* const vertex = model.vertexNormal[c].values.data();
        const size_t start = size_t(model.faceStart[size_t(first)]);
        std::fill(vertex + start, vertex + start + size_t(order), normal[c][0]);
        model.faceNormal[c][size_t(first)] = normal[c][0];
      }
    } else {
      // The corners' and faces' normals go in first, so that adding the faces finds these rows
      // grown already rather than filling them with zeros that would then be overwritten.
      const size_t added = size_t(order) * size_t(count);
      if (cornerNormals.size() < added) cornerNormals.resize(added);
      for (int c = 0; c < 3; c++) {
        float* corner = cornerNormals.data();
        if (order == 3) {
          for (int f = 0; f < count; f++, corner += 3)
            corner[0] = corner[1] = corner[2] = normal[c][f];
        } else {
          for (int f = 0; f < count; f++)
            for (int k = 0; k < order; k++) *corner++ = normal[c][f];
        }
        model.vertexNormal[c].Make();
        nxRow<float>& vertex = model.vertexNormal[c].values;
        vertex.insert(vertex.end(), cornerNormals.data(), corner);
        nxRow<float>& face = model.faceNormal[c];
        face.insert(face.end(), normal[c], normal[c] + count);
      }
      model.AddFaces(corners, order, count);
    }
  }

  nxModel& model;
  // Rows of a fixed size, filled up to their counts: triangles and the points that come with
  // them are kept here without a row growing for each.
  std::vector<float> pointXYZ[3];
  std::vector<int> triangles;
  std::vector<float> normals[3];
  size_t numPointsKept = 0, numTriangles = 0;
  std::vector<float> cornerNormals;  // one component of each corner's normal, on its way
};

class StlaFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "STL"; }
  const char* GetOtherType() const override { return "STLA"; }
  // Binary STL is told from ASCII by the reader itself.
  bool ReadsBinary() const override { return true; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess StlaFormat::Read(nxModelFile& file, FILE* input) const {
  if (IsBinaryStl(input)) {
    file.Log("\nSTLA_READ - Error!\n");
    file.Log("  '%s' is a binary STL file; only ASCII STL is read.\n", file.inputName.c_str());
    return false;
  }
  // Room is made first for the facets a file of this size holds as it is usually written: a
  // facet of indented lines of six-place numbers takes about 185 bytes. Making room for the
  // most the file could hold (80 bytes a facet) touches and clears more than twice the memory
  // the model needs; a file written tighter than usual only grows its rows a few times.
  long size = -1;
  if (fseek(input, 0, SEEK_END) == 0) size = ftell(input);
  if (size > 0) {
    const size_t facets = size_t(size) / 160 + 1;
    file.model.Reserve(3 * facets, facets, 3 * facets);
  }
  SkipUtf8Mark(input);
  LineReader lines(input);
  FacetBatch batch(file.model);
  std::vector<int> corners;
  // A file cut short holds part of its model: one that ends inside a solid or a facet is
  // refused. solidLine is the line of the open solid's "solid", 0 while none is open.
  int solidLine = 0;
  auto cut = [&file, &batch](const char* what, int line) {
    batch.Flush();
    file.Log("\nSTLA_READ - Error!\n");
    file.Log("  The file ends on line %d inside the %s begun on line %d.\n", file.numTextLines,
             what, line);
    return false;
  };
  const char* line;
  auto start = [&]() {
    if (!lines.Start(&line)) return false;
    file.numTextLines++;
    return true;
  };
  // A line read without being looked at.
  auto skip = [&]() {
    if (!start()) return false;
    lines.Finish(line);
    return true;
  };
  while (start()) {
    const char* const end = lines.TextEnd();
    const char* const p = SkipBlanks(line, end);
    if (AtLineEnd(p, end) || *p == 0 || *p == '#' || *p == '!' || *p == '$') {
      lines.Finish(p);
      continue;
    }
    // Most lines that get here begin a facet, written in small letters.
    const bool facet = end - p > 5 && memcmp(p, "facet", 5) == 0 && IsSpace(p[5]);
    const char* const wordEnd = facet ? p + 5 : SkipWord(p, end);
    if (facet || WordIs(p, wordEnd, "facet")) {
      const int facetLine = file.numTextLines;
      float normal[3] = {0, 0, 0};
      const char* stop;
      // "normal" is skipped
      if (!ReadTriple(lines, wordEnd, normal, file, &stop)) file.numBad++;
      lines.Finish(stop);
      corners.clear();
      bool more = skip();  // the loop line
      while (more && (more = start())) {
        float xyz[3];
        const bool vertex = ReadTriple(lines, line, xyz, file, &stop);
        lines.Finish(stop);
        if (!vertex) break;
        bool duplicate;
        corners.push_back(batch.Point(xyz, &duplicate));
        if (duplicate) file.numDupPoints++;
      }
      if (more) more = skip();  // the facet end
      if (!more) return cut("facet", facetLine);
      batch.Facet(corners, normal);
      continue;
    }
    lines.Finish(wordEnd);
    if (WordIs(p, wordEnd, "solid")) {
      file.numObjects++;
      solidLine = file.numTextLines;
    } else if (WordIs(p, wordEnd, "endsolid")) {
      solidLine = 0;
    } else if (WordIs(p, wordEnd, "color")) {
      // nothing kept
    } else {
      batch.Flush();
      file.Log("\nSTLA_READ - Error!\n");
      file.Log("  Unrecognized first word '%.*s' on line %d.\n",
               int(std::min<ptrdiff_t>(wordEnd - p, 40)), p, file.numTextLines);
      return false;
    }
  }
  batch.Flush();
  if (solidLine > 0) return cut("solid", solidLine);
  return true;
}

nxSuccess StlaFormat::Write(nxModelFile& file, FILE* output) const {
  // A facet is a triangle: polygons go out as the triangles that cover them, and faces of
  // fewer than three corners are left out.
  const nxModelTriangles& cut = nxTriangulateModel(file.model);
  if (cut.slots.empty()) {
    // A solid of no facets would hold nothing of the model.
    file.Log("\nSTLA_WRITE - Error!\n");
    file.Log("  The model has no faces to write: an STL file holds facets only.\n");
    return false;
  }
  int lines = 0;
  fprintf(output, "solid MYSOLID created by MORPHEX, original data in %s\n",
          file.inputName.c_str());
  lines++;
  const std::vector<int>& slots = cut.slots;
  for (int f = 0; f < file.model.numFaces; f++) {
    for (size_t t = cut.first[size_t(f)]; t < cut.first[size_t(f) + 1]; t += 3) {
      fprintf(output, "  facet normal %s %s %s\n", nxFixedText(file.model.faceNormal[0][f]).Text(),
              nxFixedText(file.model.faceNormal[1][f]).Text(),
              nxFixedText(file.model.faceNormal[2][f]).Text());
      fprintf(output, "    outer loop\n");
      for (size_t k = t; k < t + 3; k++) {
        const int p = file.model.faceVertex[slots[k]][f];
        fprintf(output, "      vertex %s %s %s\n",
                nxCoordinateText(file.model.pointXYZ[0][p]).Text(),
                nxCoordinateText(file.model.pointXYZ[1][p]).Text(),
                nxCoordinateText(file.model.pointXYZ[2][p]).Text());
      }
      fprintf(output, "    endloop\n");
      fprintf(output, "  endfacet\n");
      lines += 7;
    }
  }
  fprintf(output, "endsolid MYSOLID\n");
  lines++;
  file.Log("\nSTLA_WRITE - Wrote %d text lines.\n", lines);
  WarnPolylinesLeftOut(file, "STLA_WRITE", "an STL file holds facets only");
  return true;
}

const nxModelFormat& nxStlaModelFormat() {
  static const StlaFormat format;
  return format;
}
