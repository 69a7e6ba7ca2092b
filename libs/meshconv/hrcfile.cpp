// HRC hierarchy text: a "model" block holding a "mesh" (vertices and polygons) and "spline"
// blocks of control points. Keywords are case-sensitive and a word out of place ends the read.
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

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// A number that is missing is 0, as is one that is not finite (told with its line).
void ReadFloats(nxModelFile& file, const char*& p, float* values, int n) {
  for (int i = 0; i < n; i++) file.ReadNumber("HRC_READ", p, &values[i]);
}

// A whole number from the line, in 64 bits: false for a word that is not wholly one ("2x",
// "abc"), logged as not what ("an index"), which refuses the file as the other readers do. A
// number that is missing gives 0.
bool ReadLineWhole(nxModelFile& file, const char*& p, int64_t* value, const char* what) {
  *value = 0;
  if (WholeInt64(p, value) || *p == 0) return true;
  return file.NotWhole("HRC_READ", p, WordEnd(p), what);
}

// A point index from the line: false (logged) when it is no index an int can hold, or a word
// that is not wholly one.
bool ReadLineIndex(nxModelFile& file, const char*& p, int* index) {
  int64_t value;
  return ReadLineWhole(file, p, &value, "an index") && file.FitIndex(value, "HRC_READ", index);
}

// What a level's handler tells the word loop: go on with the line's next word, pass over the
// rest of the line, or refuse the file (the handler has logged why).
enum class HrcStep { kNextWord, kNextLine, kFail };

// A read under way: the word being looked at, what kind of word it is, and the rest of its line.
struct HrcReader {
  explicit HrcReader(nxModelFile& file) : file(file) {}

  nxModelFile& file;
  std::string word;
  const char* p = nullptr;  // the rest of the line, behind the word
  bool open = false, close = false;
  bool label = false;  // a "[n]" numbering an item
  int slot = 0;        // the corners of the face being read so far

  // Logs the level's complaint about the word and ends the read.
  HrcStep Fatal(const char* message) {
    file.numBad++;
    file.Log(message, word.c_str());
    return HrcStep::kFail;
  }
  // A level of fields: a field's line is passed over, any other word but a brace ends the read.
  HrcStep Fields(std::initializer_list<const char*> fields, const char* message) {
    if (OneOf(word, fields)) return HrcStep::kNextLine;
    if (!open && !close) return Fatal(message);
    return HrcStep::kNextWord;
  }
};

using HrcHandler = HrcStep (*)(HrcReader& r);

HrcStep Model(HrcReader& r) {
  return r.Fields({"mesh", "name", "rotation", "scaling", "spline", "translation"},
                  "MODEL: Bad data %s\n");
}

HrcStep Mesh(HrcReader& r) {
  return r.Fields({"discontinuity", "edges", "flag", "polygons", "vertices"},
                  "MESH: Bad data %s\n");
}

HrcStep Spline(HrcReader& r) {
  return r.Fields({"controlpoints", "name", "nbKeys", "step", "tension", "type"},
                  "SPLINE: Bad data %s\n");
}

HrcStep Vertices(HrcReader& r) {
  if (r.word == "position") {
    float xyz[3];
    ReadFloats(r.file, r.p, xyz, 3);
    r.file.model.AddPoint(xyz[0], xyz[1], xyz[2]);
  } else if (!r.label && !r.open && !r.close) {
    return r.Fatal("VERTICES: Bad data %s\n");
  }
  return HrcStep::kNextWord;
}

HrcStep Polygons(HrcReader& r) {
  int64_t value;
  if (r.word == "nodes") {
    // The vertex count: the slots tell it.
    if (!ReadLineWhole(r.file, r.p, &value, "a whole number")) return HrcStep::kFail;
  } else if (r.word == "material") {
    if (!ReadLineWhole(r.file, r.p, &value, "a whole number")) return HrcStep::kFail;
    nxModel& model = r.file.model;
    const int material = value >= INT32_MIN && value <= INT32_MAX ? int(value) : 0;
    const int f = model.numFaces - 1;
    if (f >= 0)
      for (int j = 0; j < model.faceOrder[f]; j++) model.faceVertexMaterial[j][f] = material;
  } else if (!r.label && !r.open && !r.close) {
    return r.Fatal("POLYGONS: Bad data %s\n");
  }
  return HrcStep::kNextWord;
}

// The corners of one polygon, each a vertex and its normal.
HrcStep Nodes(HrcReader& r) {
  nxModel& model = r.file.model;
  const int f = model.numFaces - 1;
  if (r.open) {
    r.slot = 0;
    model.BeginFace();
  } else if (r.word == "vertex") {
    int point;
    if (!ReadLineIndex(r.file, r.p, &point)) return HrcStep::kFail;
    // Corners go to the face begun last, the only one that can grow.
    if (f >= 0) model.AddCorner(point);
    r.slot++;
  } else if (r.word == "normal") {
    float xyz[3];
    ReadFloats(r.file, r.p, xyz, 3);
    if (r.slot > 0 && f >= 0 && r.slot - 1 < model.faceOrder[f])
      for (int c = 0; c < 3; c++) model.vertexNormal[c][r.slot - 1][f] = xyz[c];
  } else if (r.word == "uvTexture") {
    return HrcStep::kNextLine;
  } else if (!r.label && !r.close) {
    return r.Fatal("NODES: Bad data %s\n");
  }
  return HrcStep::kNextWord;
}

HrcStep Edges(HrcReader& r) {
  if (r.word == "vertices") {
    int from, to;
    if (!ReadLineIndex(r.file, r.p, &from) || !ReadLineIndex(r.file, r.p, &to))
      return HrcStep::kFail;
    r.file.model.AddLineItem(from, 0);
    r.file.model.AddLineItem(to, 0);
    r.file.model.AddLineItem(-1, -1);
  } else if (!r.label && !r.open && !r.close) {
    return r.Fatal("EDGES: Bad data %s\n");
  }
  return HrcStep::kNextWord;
}

// A spline's control points make one polyline; equal points are one point.
HrcStep ControlPoints(HrcReader& r) {
  if (r.word == "position") {
    float xyz[3];
    ReadFloats(r.file, r.p, xyz, 3);
    bool duplicate;
    const int index = r.file.model.FindOrAddPoint(xyz, &duplicate);
    if (duplicate) r.file.numDupPoints++;
    r.file.model.AddLineItem(index, 0);
  } else if (r.close) {
    r.file.model.AddLineItem(-1, 0);
  } else if (!r.label && !r.open) {
    return r.Fatal("CONTROLPOINTS: Bad data %s\n");
  }
  return HrcStep::kNextWord;
}

// The levels the reader knows by their names (case and all); the words of any other level are
// passed over, and its closing brace leaves the level count as it is.
struct HrcLevel {
  const char* name;
  HrcHandler handle;
};

const HrcLevel kLevels[] = {
    {"model", Model}, {"mesh", Mesh},   {"vertices", Vertices}, {"polygons", Polygons},
    {"nodes", Nodes}, {"edges", Edges}, {"spline", Spline},     {"controlpoints", ControlPoints},
};

HrcHandler FindLevel(const char* name) {
  for (const HrcLevel& level : kLevels)
    if (strcmp(name, level.name) == 0) return level.handle;
  return nullptr;
}

// True when nothing is left to read.
bool AtEnd(FILE* input) {
  const int c = getc(input);
  if (c == EOF) return true;
  ungetc(c, input);
  return false;
}

// Says where a file cut short ends: inside the block open at depth, begun on openedOn[depth].
void CutShort(nxModelFile& file, int depth, const std::vector<int>& openedOn) {
  file.Log("\nHRC_READ - Error!\n");
  file.Log("  The file ends on line %d inside '%s', opened on line %d.\n", file.numTextLines,
           file.levelName[size_t(depth)].c_str(), openedOn[size_t(depth)]);
}

class HrcFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "HRC"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess HrcFormat::Read(nxModelFile& file, FILE* input) const {
  HrcReader r(file);
  int opened = 0, closed = 0, level = 0;
  bool header = true;
  std::string previous;
  file.levelName.assign(1, "Top");
  // The handler of the level the words stand in, found again after each brace that moves it.
  HrcHandler handle = nullptr;
  bool levelMoved = true;
  // The line each open brace is on, by its depth, to say where a file cut short ends.
  std::vector<int> openedOn(1, 0);

  while (file.ReadLine(input)) {
    r.p = file.inputLine.c_str();
    if (header) {
      header = false;
      if (!TakeWord(r.p, r.word) || r.word != "HRCH:") {
        file.Log("\nHRC_READ - Fatal error!\n");
        file.Log("  The input file has a bad header.\n");
        return false;
      }
      file.numComments++;
      continue;
    }
    for (;;) {
      previous = r.word;
      if (!TakeWord(r.p, r.word)) {
        r.word = previous;  // the last word of a line names a brace on the next one
        break;
      }
      if (r.word == "{") {
        level = ++opened - closed;
        file.levelName.resize(size_t(level) + 1);
        file.levelName[size_t(level)] = previous;
        openedOn.resize(size_t(level) + 1);
        openedOn[size_t(level)] = file.numTextLines;
        if (file.debug == 1) file.Log("New level: %s\n", file.levelName[size_t(level)].c_str());
        levelMoved = true;
      } else if (r.word == "}") {
        if (++closed > opened) {
          file.Log("\nHRC_READ - Fatal error!\n");
          file.Log("  Extraneous right bracket on line %d.\n", file.numTextLines);
          file.Log("  Currently processing field %s\n.", file.levelName[size_t(level)].c_str());
          return false;
        }
      }
      r.open = r.word == "{";
      r.close = r.word == "}";
      r.label = r.word[0] == '[';
      if (levelMoved) {
        handle = FindLevel(file.levelName[size_t(level)].c_str());
        levelMoved = false;
      }
      const HrcStep step = handle ? handle(r) : HrcStep::kNextWord;
      if (step == HrcStep::kFail) {
        // A word out of place on the last line of a file whose blocks are still open is a word
        // the file's end cut short.
        if (opened > closed && AtEnd(input)) CutShort(file, opened - closed, openedOn);
        return false;
      }
      if (r.close && handle) {
        level = opened - closed;
        levelMoved = true;
      }
      if (step == HrcStep::kNextLine) break;
    }
  }
  if (opened > closed) {
    // A file cut short holds part of its model: what it would show is not the model.
    CutShort(file, opened - closed, openedOn);
    return false;
  }
  file.model.EndLineMaterials();
  return true;
}

nxSuccess HrcFormat::Write(nxModelFile& file, FILE* output) const {
  nxLineCounter out(output);
  out.Put("HRCH: Softimage 4D Creative Environment v3.00\n");
  out.Put("\n");
  out.Put("\n");
  out.Put("model\n");
  out.Put("{\n");
  out.Put("  name         \"%s\"\n", file.model.objectName);
  out.Put("  scaling      1.000 1.000 1.000\n");
  out.Put("  rotation     0.000 0.000 0.000\n");
  out.Put("  translation  0.000 0.000 0.000\n");
  // A model without faces keeps the points that no spline holds as the vertices of a mesh
  // without polygons.
  bool lonePoints = false;
  if (file.model.numFaces == 0) {
    std::vector<bool> onLine(size_t(file.model.numPoints), false);
    for (int i = 0; i < file.model.numLines; i++) {
      const int p = file.model.lineIndex[i];
      if (p >= 0 && p < file.model.numPoints) onLine[size_t(p)] = true;
    }
    for (int p = 0; p < file.model.numPoints && !lonePoints; p++) lonePoints = !onLine[size_t(p)];
  }
  if (file.model.numFaces >= 1 || lonePoints) {
    out.Put("\n");
    out.Put("  mesh\n");
    out.Put("  {\n");
    out.Put("    flag    ( PROCESS )\n");
    out.Put("    discontinuity  60.000\n");
    if (file.model.numPoints >= 1) {
      out.Put("\n");
      out.Put("    vertices %d\n", file.model.numPoints);
      out.Put("    {\n");
      for (int i = 0; i < file.model.numPoints; i++)
        out.Put("      [%d] position %s %s %s\n", i,
                nxCoordinateText(file.model.pointXYZ[0][i]).Text(),
                nxCoordinateText(file.model.pointXYZ[1][i]).Text(),
                nxCoordinateText(file.model.pointXYZ[2][i]).Text());
      out.Put("    }\n");
    }
  }
  if (file.model.numFaces >= 1) {
    out.Put("\n");
    out.Put("    polygons %d\n", file.model.numFaces);
    out.Put("    {\n");
    for (int f = 0; f < file.model.numFaces; f++) {
      out.Put("      [%d] nodes %d\n", f, file.model.faceOrder[f]);
      out.Put("      {\n");
      for (int j = 0; j < file.model.faceOrder[f]; j++) {
        out.Put("        [%d] vertex %d\n", j, file.model.faceVertex[j][f]);
        out.Put("            normal %s %s %s\n",
                nxFixedText(file.model.vertexNormal[0][j][f]).Text(),
                nxFixedText(file.model.vertexNormal[1][j][f]).Text(),
                nxFixedText(file.model.vertexNormal[2][j][f]).Text());
        out.Put("            uvTexture  0.000  0.000\n");
      }
      out.Put("      }\n");
      out.Put("      material %d\n", file.model.faceVertexMaterial[0][f]);
    }
    out.Put("    }\n");
  }
  if (file.model.numFaces >= 1 || lonePoints) out.Put("  }\n");
  // Each run of line items between end markers is one linear spline. An item naming no point
  // ends its run as a marker would.
  const int items = file.model.numLines;
  auto valid = [&](int i) {
    return file.model.lineIndex[i] >= 0 && file.model.lineIndex[i] < file.model.numPoints;
  };
  int spline = 0;
  for (int start = 0; start < items;) {
    if (!valid(start)) {
      start++;
      continue;
    }
    int end = start;
    while (end < items && valid(end)) end++;
    out.Put("\n");
    out.Put("  spline\n");
    out.Put("  {\n");
    out.Put("    name     \"spl%d\"\n", ++spline);
    out.Put("    type     LINEAR\n");
    out.Put("    nbKeys   %d\n", end - start);
    out.Put("    tension  0.000\n");
    out.Put("    step     1\n");
    out.Put("\n");
    out.Put("    controlpoints\n");
    out.Put("    {\n");
    for (int r = 0; r < end - start; r++) {
      const int p = file.model.lineIndex[start + r];
      out.Put("      [%d] position %s %s %s\n", r,
              nxCoordinateText(file.model.pointXYZ[0][p]).Text(),
              nxCoordinateText(file.model.pointXYZ[1][p]).Text(),
              nxCoordinateText(file.model.pointXYZ[2][p]).Text());
    }
    out.Put("    }\n");
    out.Put("  }\n");
    start = end;
  }
  out.Put("}\n");
  file.Log("\nHRC_WRITE - Wrote %d text lines.\n", out.Lines());
  return true;
}

const nxModelFormat& nxHrcModelFormat() {
  static const HrcFormat format;
  return format;
}
