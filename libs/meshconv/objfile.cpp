// OBJ text: points ("v"), normals ("vn"), faces ("f") and polylines ("l").
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

// Keywords that are known and whose lines carry nothing the converter keeps.
const char* const kSkipped[] = {"BEVEL", "BMAT",      "C_INTERP", "CON",        "CSTYPE", "CTECH",
                                "CURV",  "CURV2",     "D_INTERP", "DEG",        "END",    "G",
                                "HOLE",  "LOD",       "MG",       "MTLLIB",     "O",      "P",
                                "PARM",  "S",         "SCRV",     "SHADOW_OBJ", "SP",     "STECH",
                                "SURF",  "TRACE_OBJ", "TRIM",     "USEMTL",     "VT",     "VP"};

// The reading position in a file held whole; every line ends at a line end or the file's end.
struct ObjCursor {
  const char* p;    // within the current line
  const char* end;  // the current line's end (its '\n', or the end of the file)
};

inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && Blank(*p)) p++;
  return p;
}

inline const char* TokenEnd(const char* p, const char* end) {
  while (p < end && !Blank(*p) && *p != 0) p++;
  return p;
}

// An integer right at p (a sign or a digit), worked out in 64 bits; p moves behind its digits.
// False when nothing there starts an integer. Values beyond 64 bits stay at the largest.
bool ObjInt(const char*& p, const char* end, int64_t* value) {
  const char* q = p;
  const bool negative = q < end && *q == '-';
  if (q < end && (*q == '-' || *q == '+')) q++;
  if (q >= end || *q < '0' || *q > '9') return false;
  int64_t v = 0;
  for (; q < end && *q >= '0' && *q <= '9'; q++)
    v = v < (INT64_MAX - 9) / 10 ? v * 10 + (*q - '0') : INT64_MAX / 2;
  *value = negative ? -v : v;
  p = q;
  return true;
}

// The item an index of a face or polyline names, counted from 0: the file counts from 1, and a
// negative index counts back from the last item read so far (-1 is the last). Index 0 names
// nothing (-1); a relative one reaching before the first item names none either, and is told
// from the end of a polyline.
int64_t ObjItem(const int64_t index, const int count) {
  if (index > 0) return index - 1;
  if (index == 0) return -1;
  const int64_t item = count + index;
  return item < 0 && item >= INT32_MIN ? INT32_MIN : item;
}

// True when what follows a corner's point index, from p to the token's end, may follow it:
// "/texture", "/texture/normal" or "//normal" of indices (anything behind those is passed over,
// a backslash within a line too). A token such as "2x", "2.5" or "2/3/4.5" is no corner:
// reading it for its first digits would put a corner where the file has none.
bool CornerRest(const char* p, const char* const end) {
  int64_t index;
  for (int part = 0; part < 2 && p < end; part++) {
    if (*p == '\\') return true;
    if (*p != '/') return false;
    ++p;
    if (p < end && *p != '/' && *p != '\\' && !ObjInt(p, end, &index)) return false;
  }
  return p == end || *p == '\\';
}

// What the next word of a face or polyline line is.
enum class ObjIndexWord { kIndex, kLineEnd, kRefused };

// The next word of a face or polyline line, from p on, which must be an index: the item it
// names to *point, p moved behind the index (to what may follow it, "/texture/normal") and
// *wordEnd behind the word. A '#' ends the line's data, also straight behind an index (lineEnd
// then moves to it). A word that is no index, or not wholly one, refuses the file: read for its
// first digits it would name a point the file does not, and passed over it would leave a corner
// out.
__attribute__((always_inline)) inline ObjIndexWord TakeIndexWord(nxModelFile& file, const char*& p,
                                                                 const char*& lineEnd,
                                                                 const char** wordEnd, int* point) {
  p = SkipBlanks(p, lineEnd);
  const char* const word = p;
  const char* end = TokenEnd(p, lineEnd);
  int64_t read;
  if (!ObjInt(p, end, &read)) {
    if (word == end || *word == '#') return ObjIndexWord::kLineEnd;
    file.NotAnIndex("OBJ_READ", word, end);
    return ObjIndexWord::kRefused;
  }
  if (p < end && !CornerRest(p, end)) {
    const char* const comment = static_cast<const char*>(memchr(p, '#', size_t(end - p)));
    if (!comment || !CornerRest(p, comment)) {
      file.NotAnIndex("OBJ_READ", word, end);
      return ObjIndexWord::kRefused;
    }
    lineEnd = end = comment;
  }
  *wordEnd = end;
  return file.FitIndex(ObjItem(read, file.model.numPoints), "OBJ_READ", point)
             ? ObjIndexWord::kIndex
             : ObjIndexWord::kRefused;
}

bool KeywordIs(const char* word, size_t length, const char* keyword) {
  for (size_t i = 0; i < length; i++, keyword++) {
    const char c = word[i] >= 'a' && word[i] <= 'z' ? char(word[i] - 'a' + 'A') : word[i];
    if (c != *keyword) return false;
  }
  return *keyword == 0;
}

class ObjFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "OBJ"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

// The end of a line without the blanks behind its last word.
inline const char* TrimEnd(const char* line, const char* end) {
  while (end > line && Blank(end[-1])) end--;
  return end;
}

// True when the line ends in a backslash (blanks behind it aside): it goes on on the next line.
inline bool Continued(const char* line, const char* end) {
  end = TrimEnd(line, end);
  return end > line && end[-1] == '\\';
}

// The continued line from line to end and the lines that continue it, as one line in *joined:
// each backslash stands for a blank. *lineNumber counts the lines taken.
void JoinContinued(nxStreamLines& lines, int* lineNumber, const char* line, const char* end,
                   std::string* joined) {
  joined->clear();
  for (;;) {
    const char* const last = TrimEnd(line, end) - 1;  // the backslash
    joined->append(line, size_t(last - line));
    joined->push_back(' ');
    if (!lines.Next(&line, &end)) return;  // a backslash on the file's last line ends it
    ++*lineNumber;
    if (!Continued(line, end)) break;
  }
  joined->append(line, size_t(end - line));
}

// The numbers of point, normal and face lines, found by the first letters of each line: the
// model is then read into arrays that already have room for it. Faces are taken for triangles.
void CountLines(FILE* input, size_t* points, size_t* normals, size_t* faces) {
  *points = *normals = *faces = 0;
  nxStreamLines lines(input);
  const char *line, *end;
  while (lines.Next(&line, &end)) {
    const char* const p = SkipBlanks(line, end);
    if (end - p > 2 && Blank(p[2]) && (p[0] | 0x20) == 'v' && (p[1] | 0x20) == 'n') ++*normals;
    else if (end - p > 1 && Blank(p[1]) && (p[0] | 0x20) == 'v') ++*points;
    else if (end - p > 1 && Blank(p[1]) && (p[0] | 0x20) == 'f') ++*faces;
  }
}

}  // namespace

nxSuccess ObjFormat::Read(nxModelFile& file, FILE* input) const {
  // The file is read twice, a block at a time: once to count, once to read.
  const long start = ftell(input);
  if (start >= 0) {
    size_t points, normals, faces;
    CountLines(input, &points, &normals, &faces);
    file.model.Reserve(points, faces, 3 * faces);
    for (int c = 0; c < 3; c++) file.normalList[c].reserve(normals);
    if (fseek(input, start, SEEK_SET) != 0) {
      file.Log("\nOBJ_READ - Error!\n");
      file.Log("  Could not read '%s' a second time.\n", file.inputName.c_str());
      return false;
    }
  }
  nxStreamLines lines(input);
  int normalCount = 0;
  std::vector<int> corners;
  std::string joined;  // a line continued on the lines after it, without the backslashes
  const char *line, *lineEnd;
  while (lines.Next(&line, &lineEnd)) {
    file.numTextLines++;
    if (Continued(line, lineEnd)) {
      JoinContinued(lines, &file.numTextLines, line, lineEnd, &joined);
      line = joined.data();
      lineEnd = line + joined.size();
    }
    const char* p = SkipBlanks(line, lineEnd);
    if (p == lineEnd || *p == 0) continue;
    if (*p == '#' || *p == '$') {
      file.numComments++;
      continue;
    }
    const char* const word = p;
    p = TokenEnd(p, lineEnd);
    const size_t length = size_t(p - word);
    const char first = word[0] | 0x20;  // the keyword's first letter in small letters

    if (first == 'v' && (length == 1 || (length == 2 && (word[1] | 0x20) == 'n'))) {
      float xyz[3];
      for (float& value : xyz) {
        const char* const from = p;
        const NumberRead read = ReadFloat(p, lineEnd, &value);
        // A number that ends its word is the usual case; a missing one stays 0.
        if (read != kNumber || (p < lineEnd && !Blank(*p))) {
          if (p < lineEnd && *p == '#') lineEnd = p;  // a comment, also straight behind a number
          file.CheckNumber("OBJ_READ", read, from, p, lineEnd, &value);
        }
      }
      if (length == 1) {
        file.model.AddPoint(xyz[0], xyz[1], xyz[2]);
      } else {
        for (int c = 0; c < 3; c++) file.normalList[c].push_back(xyz[c]);
        normalCount++;
      }
    } else if (first == 'f' && length == 1) {
      const int f = file.model.BeginFace();
      for (int j = 0;; j++) {
        const char* tokenEnd;
        int point;
        const ObjIndexWord taken = TakeIndexWord(file, p, lineEnd, &tokenEnd, &point);
        if (taken == ObjIndexWord::kLineEnd) break;
        if (taken == ObjIndexWord::kRefused) return false;
        file.model.AddCorner(point);
        if (p < tokenEnd && *p == '/') {
          // vertex/texture/normal: the texture index is skipped, the normal taken when known.
          const char* second =
              static_cast<const char*>(memchr(p + 1, '/', size_t(tokenEnd - p - 1)));
          int64_t normal = 0;  // names no normal
          if (second) ObjInt(++second, tokenEnd, &normal);
          normal = ObjItem(normal, normalCount);
          if (normal >= 0 && normal < normalCount)
            for (int c = 0; c < 3; c++)
              file.model.vertexNormal[c][j][f] = file.normalList[c][size_t(normal)];
        }
        p = tokenEnd;
      }
    } else if (first == 'l' && length == 1) {
      for (;;) {
        const char* tokenEnd;
        int point;
        const ObjIndexWord taken = TakeIndexWord(file, p, lineEnd, &tokenEnd, &point);
        if (taken == ObjIndexWord::kLineEnd) break;
        if (taken == ObjIndexWord::kRefused) return false;
        file.model.AddLineItem(point, 0);
        if (p != tokenEnd) break;  // "index/texture" ends the list after its index
      }
      file.model.AddLineItem(-1, -1);
    } else {
      bool known = false;
      for (const char* skipped : kSkipped) {
        if (KeywordIs(word, length, skipped)) {
          known = true;
          break;
        }
      }
      if (!known) file.numBad++;
    }
  }
  return true;
}

nxSuccess ObjFormat::Write(nxModelFile& file, FILE* output) const {
  int lines = 0;
  fprintf(output, "# %s created by MORPHEX.\n", file.outputName.c_str());
  fprintf(output, "# Original data in %s.\n", file.inputName.c_str());
  fprintf(output, "\n");
  fprintf(output, "g %s\n", file.model.objectName);
  fprintf(output, "\n");
  lines += 5;
  for (int i = 0; i < file.model.numPoints; i++) {
    fprintf(output, "v %s %s %s %f\n", nxCoordinateText(file.model.pointXYZ[0][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[1][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[2][i]).Text(), 1.0);
    lines++;
  }
  if (file.model.numFaces >= 1) {
    fprintf(output, "\n");
    lines++;
  }
  for (int f = 0; f < file.model.numFaces; f++) {
    for (int j = 0; j < file.model.faceOrder[f]; j++) {
      fprintf(output, "vn %s %s %s\n", nxFixedText(file.model.vertexNormal[0][j][f]).Text(),
              nxFixedText(file.model.vertexNormal[1][j][f]).Text(),
              nxFixedText(file.model.vertexNormal[2][j][f]).Text());
      lines++;
    }
  }
  if (file.model.numFaces >= 1) {
    fprintf(output, "\n");
    lines++;
  }
  int normal = 0;
  for (int f = 0; f < file.model.numFaces; f++) {
    fprintf(output, "f");
    for (int j = 0; j < file.model.faceOrder[f]; j++)
      fprintf(output, " %d//%d", file.model.faceVertex[j][f] + 1, ++normal);
    fprintf(output, "\n");
    lines++;
  }
  if (file.model.numLines >= 1) {
    fprintf(output, "\n");
    lines++;
  }
  // A polyline of one point (a drawing's point) is no line: readers refuse a file holding one.
  // Its point is written all the same.
  for (int i = 0; i < file.model.numLines;) {
    int end = i;
    while (end < file.model.numLines && file.model.lineIndex[end] != -1) end++;
    if (end - i >= 2) {
      fprintf(output, "l");
      for (int k = i; k < end; k++) fprintf(output, " %d", file.model.lineIndex[k] + 1);
    }
    if (end < file.model.numLines) {  // the end marker
      fprintf(output, "\n");
      lines++;
    }
    i = end + 1;
  }
  // A point that no face or line holds is a point element of its own: other readers keep no
  // vertex that no element names.
  std::vector<bool> held(size_t(file.model.numPoints), false);
  auto hold = [&](int p) {
    if (p >= 0 && p < file.model.numPoints) held[size_t(p)] = true;
  };
  for (int f = 0; f < file.model.numFaces; f++)
    for (int j = 0; j < file.model.faceOrder[f]; j++) hold(file.model.faceVertex[j][f]);
  for (int i = 0; i < file.model.numLines; i++) {
    const bool alone = (i == 0 || file.model.lineIndex[i - 1] == -1) &&
                       (i + 1 == file.model.numLines || file.model.lineIndex[i + 1] == -1);
    if (!alone) hold(file.model.lineIndex[i]);
  }
  bool first = true;
  for (int p = 0; p < file.model.numPoints; p++) {
    if (held[size_t(p)]) continue;
    if (first) fprintf(output, "\n");
    fprintf(output, "p %d\n", p + 1);
    lines += first ? 2 : 1;
    first = false;
  }
  fprintf(output, "\n");
  lines++;
  file.Log("\nOBJ_WRITE - Wrote %d text lines.\n", lines);
  return true;
}

const nxModelFormat& nxObjModelFormat() {
  static const ObjFormat format;
  return format;
}
