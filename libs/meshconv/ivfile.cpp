// Inventor 2.0 ASCII scenes: nested nodes in braces, fields with bracketed lists. No scene graph
// is built: the reader follows the nesting by level names and acts on the words of the nodes
// that carry geometry; the writer puts the model into one fixed scene layout.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

bool Is(const char* word, const char* keyword) {
  return nxModelFile::COMPARE_NO_CASE(word, keyword) == 1;
}

bool Is(const std::string& word, const char* keyword) { return Is(word.c_str(), keyword); }

bool IsAny(const std::string& word, std::initializer_list<const char*> keywords) {
  for (const char* k : keywords)
    if (Is(word, k)) return true;
  return false;
}

// Where a read stands between words and lines.
struct IvReadState {
  int opened = 0, closed = 0, level = 0;
  int slot = 0, component = 0, pointBase = 0;
  int strip[3] = {0, 0, 0};  // oldest, middle, newest corner of a triangle strip
  int colorFace = 0, faceNormalFace = 0;
  int materialFace = 0, materialLine = 0, normalIndexFace = 0, normalCount = 0;
  int faceSetStart = 0, lineSetStart = 0;  // first face and line item of the current set
  float pending[4] = {0, 0, 0, 0};         // the point, vector or colour being read

  // Adds a value to the tuple of width values being read; true when the tuple is complete. A
  // count left over from a list that ended short, or from a level a bracket closed into this
  // one, starts the tuple again rather than writing past it.
  bool Gather(float value, int width) {
    if (component < 0 || component >= width) component = 0;
    pending[component++] = value;
    if (component < width) return false;
    component = 0;
    return true;
  }
};

// An integer literal too large for an int: no index of the file can have it.
bool HugeIntWord(const std::string& word, int64_t* value) {
  const char* p = word.c_str();
  int small;
  if (ReadInt(p, &small) != kBadNumber || *p != 0) return false;
  p = word.c_str();
  return ReadInt64(p, value);
}

// What a level's handler tells the word loop: go on with the line's next word, pass over the
// rest of the line, or refuse the file (the handler has logged why).
enum class IvStep { kNextWord, kNextLine, kFail };

// A read under way: the state between words and lines, and the word being looked at with what
// the loop found out about it.
struct IvReader {
  explicit IvReader(nxModelFile& file) : file(file) {}

  nxModelFile& file;
  IvReadState s;
  std::string word, next;
  const char* p = nullptr;       // the rest of the line, behind the word
  const char* name = nullptr;    // the name of the level the word stands in
  const char* parent = nullptr;  // the name of the level around that one, "" at the top
  bool isInt = false, isFloat = false;
  bool notFinite = false;  // the word is a number, but no finite float: its number is 0
  bool bracket = false;    // the word is one of "{", "}", "[", "]"
  int value = 0;
  float number = 0;

  // The word's number, for a handler that keeps it: one that is not finite is told with its
  // line (and is 0).
  float Number() {
    if (notFinite) file.NotFinite("IV_READ", word.data(), word.data() + word.size());
    return number;
  }

  // A word of a list of numbers, for a handler that keeps them: a number as Number gives it,
  // and a word that is not wholly a number told with its line and read as 0, so that the
  // values behind it keep their places. False for a bracket.
  bool ListNumber(float* value) {
    if (bracket) return false;
    if (isFloat) {
      *value = Number();
      return true;
    }
    file.NotANumber("IV_READ", word.data(), word.data() + word.size());
    *value = 0;
    return true;
  }

  // Counts the word as bad data and logs it with the message.
  void Bad(const char* format) {
    file.numBad++;
    file.Log(format, word.c_str());
  }
  // An index of a list with the point base added must still be an index.
  bool Fit(int index, int* point) {
    return file.FitIndex(int64_t(index) + s.pointBase, "IV_READ", point);
  }
  // A value of a point list; width 4 is a homogeneous point, divided through by its weight.
  void PointValue(float coordinate, int width) {
    if (!s.Gather(coordinate, width)) return;
    const float w = width == 4 && s.pending[3] != 0 ? s.pending[3] : 1.0f;
    float xyz[3];
    for (int c = 0; c < 3; c++) {
      xyz[c] = s.pending[c] / w;
      // A large coordinate through a small weight may pass a float's range.
      if (!std::isfinite(xyz[c])) {
        NotFinitePoint(c, w);
        xyz[c] = 0;
      }
    }
    file.model.AddPoint(xyz[0], xyz[1], xyz[2]);
  }
  // Tells of coordinate c of the point being added, which its weight w took past a float's range.
  // Out of line: no sound file gets here.
  __attribute__((noinline)) void NotFinitePoint(int c, float w) {
    char what[128];
    snprintf(what, sizeof what, "the %s of point %d (%g / %g)", nxModelFormat::kAxisNames[c],
             file.model.numPoints, double(s.pending[c]), double(w));
    file.NotFiniteResult("IV_READ", "Line " + std::to_string(file.numTextLines), what);
  }
};

using IvHandler = IvStep (*)(IvReader& r);

IvStep BaseColor(IvReader& r) {
  if (!r.bracket && !Is(r.word, "RGB")) r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

IvStep Coordinate(IvReader& r) {
  if (!r.bracket && !Is(r.word, "POINT"))
    r.Bad(Is(r.name, "COORDINATE3") ? "COORDINATE3: Bad data %s\n" : "COORDINATE4: Bad data %s\n");
  return IvStep::kNextWord;
}

IvStep PointList(IvReader& r) {
  // Other nodes' point lists (texture coordinates, profiles) are no model points.
  if (!Is(r.parent, "COORDINATE3") && !Is(r.parent, "COORDINATE4")) return IvStep::kNextWord;
  float value;
  if (r.word == "[") {
    r.s.component = 0;
    r.s.pointBase = r.file.model.numPoints;
  } else if (r.ListNumber(&value)) {
    r.PointValue(value, Is(r.parent, "COORDINATE4") ? 4 : 3);
  }
  return IvStep::kNextWord;
}

IvStep VertexProperty(IvReader& r) {
  if (Is(r.word, "NORMAL")) r.s.component = 0;
  else if (Is(r.word, "MATERIALBINDING") || Is(r.word, "NORMALBINDING")) TakeWord(r.p, r.next);
  else if (!r.bracket && !Is(r.word, "VERTEX")) r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

IvStep VertexList(IvReader& r) {
  float value;
  if (r.word == "[") {
    r.s.component = 0;
    r.s.pointBase = r.file.model.numPoints;
  } else if (r.ListNumber(&value)) {
    r.PointValue(value, 3);
  }
  return IvStep::kNextWord;
}

// The normals of a vertex property: one a face, in face order.
IvStep FaceNormalList(IvReader& r) {
  float value;
  if (r.word == "[") {
    r.s.component = 0;
  } else if (r.ListNumber(&value) && r.s.Gather(value, 3)) {
    if (r.s.faceNormalFace < r.file.model.numFaces)
      for (int c = 0; c < 3; c++) r.file.model.faceNormal[c][r.s.faceNormalFace] = r.s.pending[c];
    r.s.faceNormalFace++;
  }
  return IvStep::kNextWord;
}

IvStep NormalNode(IvReader& r) {
  if (r.word == "{") r.s.component = 0;
  else if (r.isFloat) r.s.component = (r.s.component + 1) % 3;
  else if (!r.bracket && !Is(r.word, "VECTOR")) r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

IvStep VectorList(IvReader& r) {
  float value;
  if (!Is(r.parent, "NORMAL") || !r.ListNumber(&value)) return IvStep::kNextWord;
  if (r.s.Gather(value, 3)) {
    for (int c = 0; c < 3; c++) r.file.normalList[c].push_back(r.s.pending[c]);
    r.s.normalCount++;
  }
  return IvStep::kNextWord;
}

IvStep FaceSet(IvReader& r) {
  if (r.word == "{") r.s.faceSetStart = r.file.model.numFaces;
  if (Is(r.word, "COORDINDEX")) r.s.slot = 0;
  else if (!r.bracket && !IsAny(r.word, {"MATERIALINDEX", "NORMALINDEX", "TEXTURECOORDINDEX"}))
    r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

IvStep LineSet(IvReader& r) {
  if (r.word == "{") r.s.lineSetStart = r.file.model.numLines;
  if (!r.bracket && !IsAny(r.word, {"COORDINDEX", "MATERIALINDEX"})) r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

IvStep TriangleStripSet(IvReader& r) {
  if (Is(r.word, "COORDINDEX")) {
    r.s.slot = 0;
  } else if (Is(r.word, "VERTEXPROPERTY")) {
    // The node type behind the field name names the level its bracket opens.
    TakeWord(r.p, r.word);
  } else if (!r.bracket && !Is(r.word, "NORMALINDEX")) {
    r.Bad("Bad data %s\n");
  }
  return IvStep::kNextWord;
}

IvStep NurbsSurface(IvReader& r) {
  if (IsAny(r.word, {"NUMUCONTROLPOINTS", "NUMVCONTROLPOINTS"})) TakeWord(r.p, r.next);
  else if (!r.bracket && !IsAny(r.word, {"COORDINDEX", "UKNOTVECTOR", "VKNOTVECTOR"}))
    r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

// The corners of a face set: -1 ends a face.
IvStep FaceCorners(IvReader& r) {
  if (r.isInt && r.value == -1) {
    if (r.s.slot == 0) r.file.model.BeginFace();  // a face without corners, as the file says
    r.s.slot = 0;
  } else if (r.isInt) {
    int point;
    if (!r.Fit(r.value, &point)) return IvStep::kFail;
    if (r.s.slot == 0) r.file.model.BeginFace();
    r.file.model.AddCorner(point);
    r.s.slot++;
  } else if (r.word == "]") {
    // The last face of a list may go without its -1.
    r.s.slot = 0;
  }
  return IvStep::kNextWord;
}

// The items of a line set: -1 ends a polyline.
IvStep LineItems(IvReader& r) {
  if (r.isInt && r.value < -1) {
    r.file.numBad++;
  } else if (r.isInt) {
    int point = -1;
    if (r.value != -1 && !r.Fit(r.value, &point)) return IvStep::kFail;
    r.file.model.AddLineItem(point, 0);
  }
  return IvStep::kNextWord;
}

// The corners of a triangle strip: -1 ends a strip.
IvStep StripCorners(IvReader& r) {
  if (!r.isInt) return IvStep::kNextWord;
  IvReadState& s = r.s;
  if (r.value == -1) {
    s.slot = 0;
    return IvStep::kNextWord;
  }
  int point;
  if (!r.Fit(r.value, &point)) return IvStep::kFail;
  s.strip[0] = s.strip[1];
  s.strip[1] = s.strip[2];
  s.strip[2] = point;
  if (s.slot == 2) {
    r.file.model.AddFace(s.strip, 3);
  } else if (s.slot > 2) {
    // Every other triangle turns round so that the strip keeps one winding.
    const bool even = s.slot % 2 == 0;
    const int corners[3] = {s.strip[even ? 0 : 2], s.strip[1], s.strip[even ? 2 : 0]};
    r.file.model.AddFace(corners, 3);
  }
  s.slot++;
  return IvStep::kNextWord;
}

IvStep CoordIndex(IvReader& r) {
  if (r.word == "[") {
    r.s.slot = 0;
    return IvStep::kNextWord;
  }
  const bool sets =
      IsAny(r.parent, {"INDEXEDFACESET", "INDEXEDLINESET", "INDEXEDTRIANGLESTRIPSET"});
  if (sets && !r.isInt && !r.bracket) {
    r.file.NotAnIndex("IV_READ", r.word.data(), r.word.data() + r.word.size());
    return IvStep::kFail;
  }
  if (Is(r.parent, "INDEXEDFACESET")) return FaceCorners(r);
  if (Is(r.parent, "INDEXEDLINESET")) return LineItems(r);
  if (Is(r.parent, "INDEXEDTRIANGLESTRIPSET")) return StripCorners(r);
  return IvStep::kNextWord;
}

IvStep MaterialIndex(IvReader& r) {
  IvReadState& s = r.s;
  nxModel& model = r.file.model;
  if (r.word == "[") {
    s.slot = 0;
    // A set's materials start at its own first face or line item.
    if (Is(r.parent, "INDEXEDFACESET")) s.materialFace = s.faceSetStart;
    if (Is(r.parent, "INDEXEDLINESET")) s.materialLine = s.lineSetStart;
  } else if (r.isInt && Is(r.parent, "INDEXEDFACESET")) {
    if (r.value == -1) {
      s.materialFace++;
      s.slot = 0;
    } else {
      if (s.materialFace < model.numFaces && s.slot < model.faceOrder[s.materialFace])
        model.faceVertexMaterial[s.slot][s.materialFace] = r.value;
      s.slot++;
    }
  } else if (r.isInt && Is(r.parent, "INDEXEDLINESET")) {
    if (s.materialLine < model.numLines) model.lineMaterial[s.materialLine++] = r.value;
  } else if (!r.isInt && !r.bracket) {
    r.Bad("Bad data %s\n");
  }
  return IvStep::kNextWord;
}

IvStep NormalIndex(IvReader& r) {
  IvReadState& s = r.s;
  nxModel& model = r.file.model;
  if (r.word == "[") {
    s.slot = 0;
    if (Is(r.parent, "INDEXEDFACESET")) s.normalIndexFace = s.faceSetStart;
  } else if (r.isInt && r.value == -1) {
    s.normalIndexFace++;
    s.slot = 0;
  } else if (r.isInt) {
    // Only the normals that were stored can be used.
    const int stored = s.normalCount;
    if (s.normalIndexFace < model.numFaces && s.slot < model.faceOrder[s.normalIndexFace] &&
        r.value >= 0 && r.value < stored)
      for (int c = 0; c < 3; c++)
        model.vertexNormal[c][s.slot][s.normalIndexFace] = r.file.normalList[c][r.value];
    s.slot++;
  } else if (!r.bracket) {
    r.Bad("Bad data %s\n");
  }
  return IvStep::kNextWord;
}

IvStep TextureCoordIndex(IvReader& r) {
  if (!r.isInt && !r.bracket) r.Bad("Bad data %s\n");
  return IvStep::kNextWord;
}

// The colours of a base colour: one a material.
IvStep MaterialColors(IvReader& r) {
  float value;
  if (r.word == "[") {
    r.s.component = 0;
  } else if (r.ListNumber(&value) && r.s.Gather(value, 3)) {
    for (int c = 0; c < 3; c++) r.file.model.materialRGB[c].push_back(r.s.pending[c]);
    r.file.model.numColors++;
  }
  return IvStep::kNextWord;
}

// Colours anywhere else: one a corner, face after face.
IvStep CornerColors(IvReader& r) {
  IvReadState& s = r.s;
  nxModel& model = r.file.model;
  float number;
  if (r.word == "[") {
    s.component = 0;
    s.slot = 0;
  } else if (r.ListNumber(&number)) {
    // Colours for faces beyond the table are read and dropped.
    const bool stored = s.colorFace < model.numFaces;
    if (s.component < 0 || s.component >= 3) s.component = 0;
    if (stored && s.slot < model.faceOrder[s.colorFace])
      model.vertexRGB[s.component][s.slot][s.colorFace] = number;
    if (++s.component == 3) {
      s.component = 0;
      model.numColors++;
      s.slot++;
      if (stored && s.slot >= model.faceOrder[s.colorFace]) {
        s.colorFace++;
        s.slot = 0;
      }
    }
  }
  return IvStep::kNextWord;
}

IvStep ShapeHints(IvReader& r) {
  if (Is(r.word, "CREASEANGLE")) {
    float angle;
    const bool given = TakeWord(r.p, r.next);
    const NumberRead read = given ? ReadFloatWord(r.next, &angle) : kNoNumber;
    const char* const next = r.next.data();
    if (!given) r.Bad("Bad data %s\n");
    else if (read == kNoNumber) r.file.NotANumber("IV_READ", next, next + r.next.size());
    if (read == kBadNumber) r.file.NotFinite("IV_READ", next, next + r.next.size());
  } else if (IsAny(r.word, {"FACETYPE", "SHAPETYPE", "VERTEXORDERING"})) {
    TakeWord(r.p, r.next);
  } else if (!r.bracket) {
    r.Bad("Bad data %s\n");
  }
  return IvStep::kNextWord;
}

IvStep Binding(IvReader& r) {
  if (Is(r.word, "VALUE")) TakeWord(r.p, r.next);
  return IvStep::kNextWord;
}

// A level the reader knows, by its name (and, for some, its parent's name).
struct IvLevel {
  const char* name;    // any case
  const char* parent;  // the level around it must have this name; null: any level
  const char* ends;    // the bracket whose closing ends the level, or null
  IvHandler handle;    // acts on each word in the level; null: the words are passed over
};

// The first entry whose name (and parent) match is the level's. A level that is none of these
// acts on nothing and no closing bracket ends it.
const IvLevel kLevels[] = {
    {"BASECOLOR", nullptr, "}", BaseColor},
    {"COORDINATE3", nullptr, "}", Coordinate},
    {"COORDINATE4", nullptr, "}", Coordinate},
    {"POINT", nullptr, "]", PointList},
    {"VERTEXPROPERTY", nullptr, "}", VertexProperty},
    {"VERTEX", "VERTEXPROPERTY", "]", VertexList},
    {"VERTEX", nullptr, nullptr, nullptr},
    {"NORMAL", "VERTEXPROPERTY", "]", FaceNormalList},
    {"NORMAL", nullptr, "}", NormalNode},
    {"VECTOR", nullptr, "]", VectorList},
    {"INDEXEDFACESET", nullptr, "}", FaceSet},
    {"INDEXEDLINESET", nullptr, "}", LineSet},
    {"INDEXEDTRIANGLESTRIPSET", nullptr, "}", TriangleStripSet},
    {"INDEXEDNURBSSURFACE", nullptr, "}", NurbsSurface},
    {"COORDINDEX", nullptr, "]", CoordIndex},
    {"MATERIALINDEX", nullptr, "]", MaterialIndex},
    // A strip set's normal indices are passed over.
    {"NORMALINDEX", "INDEXEDTRIANGLESTRIPSET", nullptr, nullptr},
    {"NORMALINDEX", nullptr, "]", NormalIndex},
    {"TEXTURECOORDINDEX", nullptr, "]", TextureCoordIndex},
    {"UKNOTVECTOR", nullptr, "]", nullptr},
    {"VKNOTVECTOR", nullptr, "]", nullptr},
    {"RGB", "BASECOLOR", "]", MaterialColors},
    {"RGB", nullptr, "]", CornerColors},
    {"SHAPEHINTS", nullptr, "}", ShapeHints},
    {"MATERIALBINDING", nullptr, "}", Binding},
    {"NORMALBINDING", nullptr, "}", Binding},
    {"SEPARATOR", nullptr, "}", nullptr},
    {"INFO", nullptr, "}", nullptr},
    {"LIGHTMODEL", nullptr, "}", nullptr},
    {"MATERIAL", nullptr, "}", nullptr},
};

const IvLevel* FindLevel(const char* name, const char* parent) {
  for (const IvLevel& level : kLevels)
    if (Is(name, level.name) && (!level.parent || Is(parent, level.parent))) return &level;
  return nullptr;
}

// Commas are blanks, and each bracket becomes a word of its own. A bracket inside a quoted
// string (a file name in an Info node) opens and closes nothing: it is no bracket.
void SplitBrackets(const std::string& input, std::string& line) {
  line.clear();
  bool quoted = false;
  char last = 0;
  for (const char c : input) {
    if (c == '"' && last != '\\') quoted = !quoted;
    last = c;
    if (quoted && (c == '{' || c == '}' || c == '[' || c == ']')) {
      line.push_back('_');
    } else if (c == ',') {
      line.push_back(' ');
    } else if (c == '{' || c == '}' || c == '[' || c == ']') {
      line.push_back(' ');
      line.push_back(c);
      line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
}

class IvFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "IV"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

nxSuccess IvFormat::Read(nxModelFile& file, FILE* input) const {
  IvReader r(file);
  IvReadState& s = r.s;
  bool header = true;
  std::string previous, line;
  file.levelName.assign(1, "Top");
  // The level the words stand in, found again after each bracket.
  const IvLevel* known = nullptr;
  bool levelMoved = true;
  // The line each open bracket is on, by its depth, to say where a file cut short ends.
  std::vector<int> openedOn(1, 0);

  while (file.ReadLine(input)) {
    SplitBrackets(file.inputLine, line);
    r.p = line.c_str();
    if (header) {
      header = false;
      if (!TakeWord(r.p, r.word) || !Is(r.word, "#Inventor")) {
        file.Log("\nIV_READ - Fatal error!\n");
        file.Log("  The input file has a bad header.\n");
        return false;
      }
      file.numComments++;
      continue;
    }
    r.word = " ";
    for (;;) {
      previous = r.word;
      if (!TakeWord(r.p, r.word)) break;
      const std::string& word = r.word;
      if (word[0] == '#') {
        file.numComments++;
        break;
      }
      const bool open = word == "{" || word == "[";
      const bool close = word == "}" || word == "]";
      r.bracket = open || close;
      if (open) {
        // Every node and list counts its values from its own bracket on.
        s.component = 0;
        s.level = ++s.opened - s.closed;
        file.levelName.resize(size_t(s.level) + 1);
        file.levelName[size_t(s.level)] = previous;
        openedOn.resize(size_t(s.level) + 1);
        openedOn[size_t(s.level)] = file.numTextLines;
        if (file.debug == 1) file.Log("Level: %s\n", file.levelName[size_t(s.level)].c_str());
        levelMoved = true;
      } else if (close && ++s.closed > s.opened) {
        file.Log("\nIV_READ - Fatal error!\n");
        file.Log("  Extraneous right bracket on line %d.\n", file.numTextLines);
        file.Log("  Currently processing field %s\n.", file.levelName[size_t(s.level)].c_str());
        return false;
      }
      if (levelMoved) {
        r.name = file.levelName[size_t(s.level)].c_str();
        r.parent = s.level > 0 ? file.levelName[size_t(s.level) - 1].c_str() : "";
        known = FindLevel(r.name, r.parent);
        levelMoved = false;
      }
      r.value = 0;
      r.number = 0;
      r.isInt = IntWord(word, &r.value);
      const NumberRead read = ReadFloatWord(word, &r.number);
      r.isFloat = read != kNoNumber;
      r.notFinite = read == kBadNumber;
      int64_t huge;
      if (!r.isInt &&
          IsAny(r.name, {"COORDINDEX", "MATERIALINDEX", "NORMALINDEX", "TEXTURECOORDINDEX"}) &&
          HugeIntWord(word, &huge)) {
        int refused;
        file.FitIndex(huge, "IV_READ", &refused);
        return false;
      }
      const IvStep step = known && known->handle ? known->handle(r) : IvStep::kNextWord;
      if (step == IvStep::kFail) return false;
      if (close && known && known->ends && word == known->ends) {
        s.level = s.opened - s.closed;
        levelMoved = true;
      }
      if (step == IvStep::kNextLine) break;
    }
  }
  if (s.opened > s.closed) {
    // A file cut short holds part of its scene: what it would show is not the scene.
    const size_t depth = size_t(s.opened - s.closed);
    file.Log("\nIV_READ - Error!\n");
    file.Log("  The file ends on line %d inside '%s', opened on line %d.\n", file.numTextLines,
             file.levelName[depth].c_str(), openedOn[depth]);
    return false;
  }
  file.model.EndLineMaterials();
  return true;
}

nxSuccess IvFormat::Write(nxModelFile& file, FILE* output) const {
  // The colour table is written as numbers too.
  static const char* const kColourNames[3] = {"red", "green", "blue"};
  const int tableColors = std::min(file.model.numColors, int(file.model.materialRGB[0].size()));
  for (int i = 0; i < tableColors; i++) {
    const float rgb[3] = {file.model.materialRGB[0][size_t(i)],
                          file.model.materialRGB[1][size_t(i)],
                          file.model.materialRGB[2][size_t(i)]};
    if (!AllFinite(file, "IV_WRITE", "The model holds", rgb, 3, "colour " + std::to_string(i),
                   kColourNames))
      return false;
  }
  nxLineCounter out(output);
  static const char* const kHead[] = {"    LightModel {\n",
                                      "      model PHONG\n",
                                      "    }\n",
                                      "    Material {\n",
                                      "      ambientColor  0.2 0.2 0.2\n",
                                      "      diffuseColor  0.8 0.8 0.8\n",
                                      "      emissiveColor 0.0 0.0 0.0\n",
                                      "      specularColor 0.0 0.0 0.0\n",
                                      "      shininess     0.2\n",
                                      "      transparency  0.0\n",
                                      "    }\n",
                                      "    MaterialBinding {\n",
                                      "      value PER_VERTEX_INDEXED\n",
                                      "    }\n",
                                      "    NormalBinding {\n",
                                      "      value PER_VERTEX_INDEXED\n",
                                      "    }\n",
                                      "    ShapeHints {\n",
                                      "      vertexOrdering COUNTERCLOCKWISE\n",
                                      "      shapeType UNKNOWN_SHAPE_TYPE\n",
                                      "      faceType CONVEX\n",
                                      "      creaseAngle 6.28319\n",
                                      "    }\n",
                                      "    Coordinate3 {\n",
                                      "      point [\n"};
  out.Put("#Inventor V2.0 ascii\n");
  out.Put("\n");
  out.Put("Separator {\n");
  out.Put("  Info {\n");
  out.Put("    string \"%s generated by MORPHEX.\"\n", file.outputName.c_str());
  out.Put("    string \"Original data in file %s.\"\n", file.inputName.c_str());
  out.Put("  }\n");
  out.Put("  Separator {\n");
  for (const char* line : kHead) out.Put("%s", line);

  auto triple = [&](float x, float y, float z) {
    out.Put("        %s %s %s,\n", nxFixedText(x).Text(), nxFixedText(y).Text(),
            nxFixedText(z).Text());
  };
  for (int i = 0; i < file.model.numPoints; i++)
    out.Put("        %s %s %s,\n", nxCoordinateText(file.model.pointXYZ[0][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[1][i]).Text(),
            nxCoordinateText(file.model.pointXYZ[2][i]).Text());
  out.Put("      ]\n");
  out.Put("    }\n");
  // The colour table: numColors also counts colours read for face corners, which have no entry.
  if (tableColors >= 1) {
    out.Put("    BaseColor {\n");
    out.Put("      rgb [\n");
    for (int i = 0; i < tableColors; i++)
      triple(file.model.materialRGB[0][i], file.model.materialRGB[1][i],
             file.model.materialRGB[2][i]);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  if (file.model.numFaces >= 1) {
    out.Put("    Normal { \n");
    out.Put("      vector [\n");
    for (int i = 0; i < file.model.numPoints; i++)
      triple(file.model.pointNormal[0][i], file.model.pointNormal[1][i],
             file.model.pointNormal[2][i]);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  if (file.model.numLines >= 1) {
    // Rows of at most ten values, each polyline ending its row.
    auto rows = [&](const std::vector<int>& values) {
      for (int i = 0, inRow = 0; i < file.model.numLines; i++) {
        if (inRow == 0) out.Put("       ");
        out.Put(" %d,", values[i]);
        if (values[i] == -1 || ++inRow == 10 || i == file.model.numLines - 1) {
          out.Put("\n");
          inRow = 0;
        }
      }
    };
    out.Put("    IndexedLineSet {\n");
    out.Put("      coordIndex [\n");
    rows(file.model.lineIndex);
    out.Put("      ]\n");
    out.Put("      materialIndex [\n");
    rows(file.model.lineMaterial);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  if (file.model.numFaces >= 1) {
    auto rows = [&](const nxCornerValues<int>& slots) {
      for (int f = 0; f < file.model.numFaces; f++) {
        out.Put("       ");
        for (int j = 0; j < file.model.faceOrder[f]; j++) out.Put(" %d,", slots[j][f]);
        out.Put(" -1,\n");
      }
    };
    out.Put("    IndexedFaceSet {\n");
    out.Put("      coordIndex [\n");
    rows(file.model.faceVertex);
    out.Put("      ]\n");
    out.Put("      materialIndex [\n");
    rows(file.model.faceVertexMaterial);
    out.Put("      ]\n");
    // The normals are the points' own, so they share the coordinate indices.
    out.Put("      normalIndex [\n");
    rows(file.model.faceVertex);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  out.Put("  }\n");
  out.Put("}\n");
  file.Log("\nIV_WRITE - Wrote %d text lines;\n", out.Lines());
  return true;
}

const nxModelFormat& nxIvModelFormat() {
  static const IvFormat format;
  return format;
}
