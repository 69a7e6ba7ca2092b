// ASCII scene export: nested "*KEYWORD { ... }" sections; the geometric objects become one mesh.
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
#include "platform/platform.h"

using namespace nxmeshtext;

namespace {

struct SectionWords {
  const char* level;
  const char* nextWord[11];  // words whose line goes on with its next word
  const char* nextLine[11];  // words whose line is done
  const char* message;
};

// Sections whose keywords are checked; every other section's words are passed over.
const SectionWords kSections[] = {
    {"*GEOMOBJECT",
     {"*NODE_TM", "*MESH"},
     {"*NODE_NAME", "*PROP_CASTSHADOW", "*PROP_MOTIONBLUR", "*PROP_RECVSHADOW"},
     "Bad data in GEOMOBJECT, line %d\n"},
    {"*MESH",
     {"*MESH_CFACELIST", "*MESH_CVERTLIST", "*MESH_FACE_LIST", "*MESH_NORMALS", "*MESH_TFACELIST",
      "*MESH_TVERTLIST", "*MESH_VERTEX_LIST"},
     {"*MESH_NUMCVERTEX", "*MESH_NUMCVFACES", "*MESH_NUMFACES", "*MESH_NUMTVERTEX",
      "*MESH_NUMTVFACES", "*MESH_NUMVERTEX", "*TIMEVALUE"},
     "Bad data in MESH, line %d\n"},
    {"*MESH_CFACELIST", {}, {"*MESH_CFACE"}, "Bad data in MESH_CFACE, line %d\n"},
    {"*MESH_CVERTLIST", {}, {"*MESH_VERTCOL"}, "Bad data in MESH_CVERTLIST, line %d\n"},
    {"*MESH_FACE_LIST", {}, {"*MESH_FACE"}, "Bad data in MESH_FACE_LIST, line %d\n"},
    {"*MESH_NORMALS",
     {},
     {"*MESH_FACENORMAL", "*MESH_VERTEXNORMAL"},
     "Bad data in MESH_NORMALS, line %d\n"},
    {"*MESH_TFACELIST", {}, {"*MESH_TFACE"}, "Bad data in MESH_TFACE_LIST, line %d\n"},
    {"*MESH_TVERTLIST", {}, {"*MESH_TVERT"}, "Bad data in MESH_TVERTLIST, line %d\n"},
    {"*MESH_VERTEX_LIST", {}, {"*MESH_VERTEX"}, "Bad data in MESH_VERTEX_LIST, line %d\n"},
    {"*NODE_TM",
     {},
     {"*TM_ROW0", "*TM_ROW1", "*TM_ROW2", "*TM_ROW3", "*INHERIT_POS", "*INHERIT_ROT",
      "*INHERIT_SCL", "*NODE_NAME", "*TM_POS", "*TM_ROTANGLE", "*TM_ROTAXIS"},
     "Bad data in NODE_TM, line %d\n"},
    {"*SCENE",
     {},
     {"*SCENE_AMBIENT_STATIC", "*SCENE_BACKGROUND_STATIC", "*SCENE_FILENAME", "*SCENE_FIRSTFRAME",
      "*SCENE_FRAMESPEED", "*SCENE_LASTFRAME", "*SCENE_TICKSPERFRAME"},
     "Bad data in SCENE, line %d\n"},
};

// The node matrix keywords that do not fit the table's row of eleven.
const char* const kMoreNodeWords[] = {"*TM_SCALE", "*TM_SCALEAXIS", "*TM_SCALEAXISANG"};

bool InList(const char* const* list, int n, const char* word) {
  for (int i = 0; i < n && list[i]; i++)
    if (strcmp(list[i], word) == 0) return true;
  return false;
}

// Reads an integer that may follow white space, in 64 bits: indices are checked after the
// offsets are added.
bool ReadIndex(const char*& p, int64_t* value) {
  p = SkipSpace(p);
  return ReadInt64(p, value);
}

// True when the rest of a line opens a block: an unknown keyword there names a block that is
// passed over whole.
bool OpensBlock(const char* p) {
  std::string word;
  while (TakeWord(p, word))
    if (word == "{") return true;
  return false;
}

class AseFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "ASE"; }
  int Read(nxModelFile& file, FILE* input) const override;
  // The corners take the colours the file gave their points.
  void AfterRead(nxModelFile& file) const override { file.model.CopyPointColorsToCorners(); }
  int Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

int AseFormat::Read(nxModelFile& file, FILE* input) const {
  int opened = 0, closed = 0, level = 0;
  int pointOffset = 0, faceOffset = 0;
  int normalFace = -1, normalSlot = 0;
  std::string word, previous, first;
  file.levelName.assign(1, "Top");
  std::vector<int> levelLine(1, 0);  // the line on which each open level's bracket stands
  std::vector<int> corners;
  // A number that is no number, or out of range, makes its item bad.
  auto number = [&file](NumberRead read) {
    if (read != kNumber) file.numBad++;
    return read == kNumber;
  };
  auto index = [&file](bool read) {
    if (!read) file.numBad++;
    return read;
  };

  // Room is made for the counts an object gives before its lists, up to what the file's size
  // can hold (a point's or a face's line takes more than 20 bytes): a count is no promise.
  const platform::nxFileStatus status = platform::StatusOf(input);
  const int64_t most = status.kind == platform::nxFileKind::kFile ? status.size / 20 : 0;

  nxStreamLines lines(input);
  const char *line, *lineEnd;
  while (lines.Next(&line, &lineEnd)) {
    file.numTextLines++;
    file.inputLine.assign(line, size_t(lineEnd - line));
    const char* p = file.inputLine.c_str();
    first.clear();
    previous.clear();
    for (bool atFirst = true; TakeWord(p, word); atFirst = false, previous = word) {
      if (atFirst) first = word;
      if (word == "{") {
        level = ++opened - closed;
        file.levelName.resize(size_t(level) + 1);
        file.levelName[size_t(level)] = previous;
        levelLine.resize(size_t(level) + 1);
        levelLine[size_t(level)] = file.numTextLines;
      } else if (word == "}") {
        level = opened - ++closed;
        if (closed > opened) {
          file.Log("\nASE_READ - Fatal error!\n");
          file.Log("  Extraneous right bracket on line %d\n", file.numTextLines);
          file.Log("Currently processing field:\n");
          file.Log("%s\n", file.levelName[0].c_str());
          return 0;
        }
      }
      if (first == "*3DSMAX_ASCIIEXPORT" || first == "*COMMENT") break;
      const std::string& section = file.levelName[size_t(level)];
      const SectionWords* known = nullptr;
      for (const SectionWords& s : kSections)
        if (section == s.level) known = &s;
      if (!known) continue;
      const bool isBrace = word == "{" || word == "}";
      const bool nodeTM = section == "*NODE_TM";
      if (isBrace) {
        if (word == "{" && section == "*MESH_VERTEX_LIST") pointOffset = file.model.numPoints;
        if (word == "{" && section == "*MESH_FACE_LIST") faceOffset = file.model.numFaces;
        if (word == "{" && nodeTM)
          for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) file.model.transform[r][c] = r == c ? 1.0f : 0.0f;
        continue;
      }
      if (InList(known->nextWord, 11, word.c_str())) continue;
      const bool vertexLine = word == "*MESH_VERTEX";
      if (!InList(known->nextLine, 11, word.c_str()) &&
          !(nodeTM && InList(kMoreNodeWords, 3, word.c_str()))) {
        // A keyword this reader does not know that opens a block (an animation track, say):
        // the block is passed over, its brackets counted.
        if (OpensBlock(p)) continue;
        file.numBad++;
        file.Log(known->message, file.numTextLines);
        break;
      }
      if (vertexLine && !atFirst) {
        file.numBad++;
        file.Log(known->message, file.numTextLines);
        break;
      }
      if (word == "*MESH_VERTCOL") {
        int64_t i;
        float rgb[3];
        bool ok = index(ReadIndex(p, &i));
        for (float& v : rgb) ok = number(ReadFloat(p, &v)) && ok;
        const int64_t point = i + pointOffset;
        if (!ok || point < 0 || point >= file.model.numPoints) {
          if (ok) file.numBad++;
        } else {
          for (int c = 0; c < 3; c++) file.model.pointRGB[c][size_t(point)] = rgb[c];
        }
      } else if (word == "*MESH_FACE") {
        int64_t n;
        ReadIndex(p, &n);   // the face number: faces count in file order
        TakeWord(p, word);  // the colon behind it
        corners.clear();
        for (const char* label : {"A:", "B:", "C:", "D:"}) {
          if (!TakeWord(p, word) || word != label) break;
          int64_t corner;
          if (!index(ReadIndex(p, &corner))) break;
          int point;
          if (!file.FitIndex(corner + pointOffset, "ASE_READ", &point)) return 0;
          corners.push_back(point);
        }
        file.model.AddFace(corners.data(), int(corners.size()));
      } else if (word == "*MESH_NUMVERTEX" || word == "*MESH_NUMFACES") {
        int64_t n;
        if (ReadIndex(p, &n) && n > 0 && n <= most) {
          const size_t points = size_t(file.model.numPoints), faces = size_t(file.model.numFaces);
          const size_t corners = size_t(file.model.faceStart.back());
          if (word == "*MESH_NUMVERTEX") file.model.Reserve(points + size_t(n), faces, corners);
          else file.model.Reserve(points, faces + size_t(n), corners + 3 * size_t(n));
        }
      } else if (word == "*MESH_FACENORMAL") {
        int64_t f;
        float xyz[3];
        bool ok = index(ReadIndex(p, &f));
        for (float& v : xyz) ok = number(ReadFloat(p, &v)) && ok;
        // Face numbers count within their object, whose faces follow the earlier objects'.
        const int64_t face = f + faceOffset;
        normalFace = ok && face >= 0 && face < file.model.numFaces ? int(face) : -1;
        normalSlot = 0;
        if (normalFace >= 0)
          for (int c = 0; c < 3; c++) file.model.faceNormal[c][normalFace] = xyz[c];
        else if (ok) file.numBad++;
      } else if (word == "*MESH_VERTEXNORMAL") {
        int64_t i;
        float xyz[3];
        bool ok = index(ReadIndex(p, &i));
        for (float& v : xyz) ok = number(ReadFloat(p, &v)) && ok;
        if (ok && normalFace >= 0 && normalSlot < file.model.faceOrder[normalFace])
          for (int c = 0; c < 3; c++) file.model.vertexNormal[c][normalSlot][normalFace] = xyz[c];
        normalSlot++;
      } else if (vertexLine) {
        int64_t i;
        float xyz[3];
        bool ok = index(ReadIndex(p, &i));
        for (float& v : xyz) ok = number(ReadFloat(p, &v)) && ok;
        const int64_t point = i + pointOffset;
        // The points are in world space already: the node matrix only tells where the object's
        // own axes lie. A point may replace an earlier one or come next, never leave a gap.
        if (ok && (i < 0 || point > file.model.numPoints)) {
          file.numBad++;
          file.Log(known->message, file.numTextLines);
        } else if (ok) {
          if (point == file.model.numPoints) file.model.AddPoint(0, 0, 0);
          for (int c = 0; c < 3; c++) file.model.pointXYZ[c][size_t(point)] = xyz[c];
        }
      } else if (word.compare(0, 7, "*TM_ROW") == 0 && word.size() == 8 && word[7] >= '0' &&
                 word[7] <= '3') {
        const int k = word[7] - '0';
        float uvw[3];
        bool ok = true;
        for (float& v : uvw) ok = number(ReadFloat(p, &v)) && ok;
        if (ok)
          for (int r = 0; r < 3; r++) file.model.transform[r][k] = uvw[r];
      }
      break;  // every data line is done with its keyword
    }
  }
  if (level > 0) {
    // A file cut short holds part of its model: what it would show is not the model.
    file.Log("\nASE_READ - Error!\n");
    file.Log("  The file ends on line %d inside '%s', opened on line %d.\n", file.numTextLines,
             file.levelName[size_t(level)].c_str(), levelLine[size_t(level)]);
    return 0;
  }
  // Without colours in the file every corner keeps the default it has.
  if (file.model.ColorsGiven())
    for (int f = 0; f < file.model.numFaces; f++)
      for (int j = 0; j < 3 && j < file.model.faceOrder[f]; j++) {
        const int point = file.model.faceVertex[j][f];
        if (point >= 0 && point < file.model.numPoints)
          for (int c = 0; c < 3; c++) file.model.vertexRGB[c][j][f] = file.model.pointRGB[c][point];
      }
  return 1;
}

int AseFormat::Write(nxModelFile& file, FILE* output) const {
  int lines = 0;
  auto put = [&](const char* text) {
    fputs(text, output);
    lines++;
  };
  put("*3DSMAX_ASCIIEXPORT 200\n");
  fprintf(output, "*COMMENT \"%s, created by MORPHEX.\"\n", file.outputName.c_str());
  fprintf(output, "*COMMENT \"Original data in %s\"\n", file.inputName.c_str());
  lines += 2;
  for (const char* line :
       {"*SCENE {\n", "  *SCENE_FILENAME \"\"\n", "  *SCENE_FIRSTFRAME 0\n",
        "  *SCENE_LASTFRAME 100\n", "  *SCENE_FRAMESPEED 30\n", "  *SCENE_TICKSPERFRAME 160\n",
        "  *SCENE_BACKGROUND_STATIC 0.0000 0.0000 0.0000\n",
        "  *SCENE_AMBIENT_STATIC 0.0431 0.0431 0.0431\n", "}\n", "*GEOMOBJECT {\n"})
    put(line);
  fprintf(output, "  *NODE_NAME \"%s\"\n", file.model.objectName);
  lines++;
  for (const char* line :
       {"  *NODE_TM {\n", "    *NODE_NAME \"Object01\"\n", "    *INHERIT_POS 0 0 0\n",
        "    *INHERIT_ROT 0 0 0\n", "    *INHERIT_SCL 0 0 0\n",
        "    *TM_ROW0 1.0000 0.0000 0.0000\n", "    *TM_ROW1 0.0000 1.0000 0.0000\n",
        "    *TM_ROW2 0.0000 0.0000 1.0000\n", "    *TM_ROW3 0.0000 0.0000 0.0000\n",
        "    *TM_POS 0.0000 0.0000 0.0000\n", "    *TM_ROTAXIS 0.0000 0.0000 0.0000\n",
        "    *TM_ROTANGLE 0.0000\n", "    *TM_SCALE 1.0000 1.0000 1.0000\n",
        "    *TM_SCALEAXIS 0.0000 0.0000 0.0000\n", "    *TM_SCALEAXISANG 0.0000\n", "  }\n",
        "  *MESH {\n", "    *TIMEVALUE 0\n"})
    put(line);
  // A face here is a triangle (readers leave a fourth corner out): every polygon goes out as the
  // triangles that cover it, numbered in order so that each normal meets its own triangle.
  const nxModelTriangles& cut = nxTriangulateModel(file.model);
  const std::vector<int>& slots = cut.slots;
  const std::vector<size_t>& first = cut.first;  // face f: slots first[f] on
  fprintf(output, "    *MESH_NUMVERTEX %d\n", file.model.numPoints);
  fprintf(output, "    *MESH_NUMFACES %d\n", int(slots.size() / 3));
  lines += 2;
  put("    *MESH_VERTEX_LIST {\n");
  for (int i = 0; i < file.model.numPoints; i++) {
    fprintf(output, "      *MESH_VERTEX %d %s %s %s\n", i,
            nxCoordinateText(file.model.pointXYZ[0][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[1][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[2][i]).Text());
    lines++;
  }
  put("    }\n");
  put("    *MESH_FACE_LIST {\n");
  int n = 0;
  for (int f = 0; f < file.model.numFaces; f++)
    for (size_t t = first[size_t(f)]; t < first[size_t(f) + 1]; t += 3) {
      fprintf(output, "      *MESH_FACE %d: A: %d B: %d C: %d", n++,
              file.model.faceVertex[slots[t]][f], file.model.faceVertex[slots[t + 1]][f],
              file.model.faceVertex[slots[t + 2]][f]);
      fprintf(output, " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING *MESH_MTLID 1\n");
      lines++;
    }
  put("    }\n");
  put("    *MESH_NUMTVERTEX 0\n");
  put("    *MESH_NUMCVERTEX 0\n");
  put("    *MESH_NORMALS {\n");
  n = 0;
  for (int f = 0; f < file.model.numFaces; f++)
    for (size_t t = first[size_t(f)]; t < first[size_t(f) + 1]; t += 3) {
      fprintf(output, "      *MESH_FACENORMAL %d %s %s %s\n", n++,
              nxFixedText(file.model.faceNormal[0][f]).Text(),
              nxFixedText(file.model.faceNormal[1][f]).Text(),
              nxFixedText(file.model.faceNormal[2][f]).Text());
      lines++;
      for (size_t k = t; k < t + 3; k++) {
        const int j = slots[k];
        fprintf(output, "      *MESH_VERTEXNORMAL %d %s %s %s\n", file.model.faceVertex[j][f],
                nxFixedText(file.model.vertexNormal[0][j][f]).Text(),
                nxFixedText(file.model.vertexNormal[1][j][f]).Text(),
                nxFixedText(file.model.vertexNormal[2][j][f]).Text());
        lines++;
      }
    }
  for (const char* line : {"    }\n", "  }\n", "  *PROP_MOTIONBLUR 0\n", "  *PROP_CASTSHADOW 1\n",
                           "  *PROP_RECVSHADOW 1\n", "}\n"})
    put(line);
  file.Log("\nASE_WRITE - Wrote %d text lines;\n", lines);
  return 1;
}

const nxModelFormat& nxAseModelFormat() {
  static const AseFormat format;
  return format;
}
