// Inventor 2.0 ASCII scenes: nested nodes in braces, fields with bracketed lists. No scene graph
// is built: the reader follows the nesting by level names and acts on the words of the nodes
// that carry geometry; the writer puts the model into one fixed scene layout.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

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

class IvFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "IV"; }
  int Read(nxModelFile& file, FILE* input) const override;
  int Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

int IvFormat::Read(nxModelFile& file, FILE* input) const {
  IvReadState s;
  bool header = true;
  std::string word, previous, next, line;
  file.levelName.assign(1, "Top");

  // A value of a point list; width 4 is a homogeneous point, divided through by its weight.
  auto pointValue = [&](float value, int width) {
    if (!s.Gather(value, width)) return;
    const float w = width == 4 && s.pending[3] != 0 ? s.pending[3] : 1.0f;
    file.model.AddPoint(s.pending[0] / w, s.pending[1] / w, s.pending[2] / w);
  };
  auto bad = [&](const char* format) {
    file.numBad++;
    file.Log(format, word.c_str());
  };
  // An index of a list with the point base added must still be an index.
  auto fit = [&](int value, int* index) {
    return file.FitIndex(int64_t(value) + s.pointBase, "IV_READ", index);
  };

  while (file.ReadLine(input)) {
    // Commas are blanks, and each bracket becomes a word of its own.
    line.clear();
    for (const char c : file.inputLine) {
      if (c == ',') {
        line.push_back(' ');
      } else if (c == '{' || c == '}' || c == '[' || c == ']') {
        line.push_back(' ');
        line.push_back(c);
        line.push_back(' ');
      } else {
        line.push_back(c);
      }
    }
    const char* p = line.c_str();
    if (header) {
      header = false;
      if (!TakeWord(p, word) || !Is(word, "#Inventor")) {
        file.Log("\nIV_READ - Fatal error!\n");
        file.Log("  The input file has a bad header.\n");
        return 0;
      }
      file.numComments++;
      continue;
    }
    word = " ";
    for (;;) {
      previous = word;
      if (!TakeWord(p, word)) break;
      if (word[0] == '#') {
        file.numComments++;
        break;
      }
      const bool open = word == "{" || word == "[";
      const bool close = word == "}" || word == "]";
      const bool bracket = open || close;
      if (open) {
        // Every node and list counts its values from its own bracket on.
        s.component = 0;
        s.level = ++s.opened - s.closed;
        file.levelName.resize(size_t(s.level) + 1);
        file.levelName[size_t(s.level)] = previous;
        if (file.debug == 1) file.Log("Level: %s\n", file.levelName[size_t(s.level)].c_str());
      } else if (close && ++s.closed > s.opened) {
        file.Log("\nIV_READ - Fatal error!\n");
        file.Log("  Extraneous right bracket on line %d.\n", file.numTextLines);
        file.Log("  Currently processing field %s\n.", file.levelName[size_t(s.level)].c_str());
        return 0;
      }
      const char* name = file.levelName[size_t(s.level)].c_str();
      const char* parent = s.level > 0 ? file.levelName[size_t(s.level) - 1].c_str() : "";
      int value = 0;
      float number = 0;
      const bool isInt = IntWord(word, &value);
      const bool isFloat = FloatWord(word, &number);
      int64_t huge;
      if (!isInt &&
          IsAny(name, {"COORDINDEX", "MATERIALINDEX", "NORMALINDEX", "TEXTURECOORDINDEX"}) &&
          HugeIntWord(word, &huge)) {
        int refused;
        file.FitIndex(huge, "IV_READ", &refused);
        return 0;
      }
      const char* ends = nullptr;  // the closing bracket that ends this level
      bool skipLine = false;

      if (Is(name, "BASECOLOR")) {
        ends = "}";
        if (!bracket && !Is(word, "RGB")) bad("Bad data %s\n");
      } else if (Is(name, "COORDINATE3") || Is(name, "COORDINATE4")) {
        ends = "}";
        if (!bracket && !Is(word, "POINT"))
          bad(Is(name, "COORDINATE3") ? "COORDINATE3: Bad data %s\n"
                                      : "COORDINATE4: Bad data %s\n");
      } else if (Is(name, "POINT")) {
        ends = "]";
        // Other nodes' point lists (texture coordinates, profiles) are no model points.
        if (Is(parent, "COORDINATE3") || Is(parent, "COORDINATE4")) {
          if (word == "[") {
            s.component = 0;
            s.pointBase = file.model.numPoints;
          } else if (isFloat) {
            pointValue(number, Is(parent, "COORDINATE4") ? 4 : 3);
          } else if (!bracket) {
            file.numBad++;
            skipLine = true;
          }
        }
      } else if (Is(name, "VERTEXPROPERTY")) {
        ends = "}";
        if (Is(word, "NORMAL")) {
          s.component = 0;
        } else if (Is(word, "MATERIALBINDING") || Is(word, "NORMALBINDING")) {
          TakeWord(p, next);
        } else if (!bracket && !Is(word, "VERTEX")) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "VERTEX")) {
        if (Is(parent, "VERTEXPROPERTY")) {
          ends = "]";
          if (word == "[") {
            s.component = 0;
            s.pointBase = file.model.numPoints;
          } else if (isFloat) {
            pointValue(number, 3);
          } else if (!bracket) {
            bad("Bad data %s\n");
          }
        }
      } else if (Is(name, "NORMAL") && Is(parent, "VERTEXPROPERTY")) {
        ends = "]";
        if (word == "[") {
          s.component = 0;
        } else if (isFloat && s.Gather(number, 3)) {
          if (s.faceNormalFace < file.model.numFaces)
            for (int c = 0; c < 3; c++) file.model.faceNormal[c][s.faceNormalFace] = s.pending[c];
          s.faceNormalFace++;
        }
      } else if (Is(name, "NORMAL")) {
        ends = "}";
        if (word == "{") {
          s.component = 0;
        } else if (isFloat) {
          s.component = (s.component + 1) % 3;
        } else if (!bracket && !Is(word, "VECTOR")) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "VECTOR")) {
        ends = "]";
        if (Is(parent, "NORMAL") && !bracket) {
          if (!isFloat) {
            bad("NORMAL VECTOR: bad data %s\n");
          } else if (s.Gather(number, 3)) {
            for (int c = 0; c < 3; c++) file.normalList[c].push_back(s.pending[c]);
            s.normalCount++;
          }
        }
      } else if (Is(name, "INDEXEDFACESET")) {
        ends = "}";
        if (word == "{") s.faceSetStart = file.model.numFaces;
        if (Is(word, "COORDINDEX")) s.slot = 0;
        else if (!bracket && !IsAny(word, {"MATERIALINDEX", "NORMALINDEX", "TEXTURECOORDINDEX"}))
          bad("Bad data %s\n");
      } else if (Is(name, "INDEXEDLINESET")) {
        ends = "}";
        if (word == "{") s.lineSetStart = file.model.numLines;
        if (!bracket && !IsAny(word, {"COORDINDEX", "MATERIALINDEX"})) bad("Bad data %s\n");
      } else if (Is(name, "INDEXEDTRIANGLESTRIPSET")) {
        ends = "}";
        if (Is(word, "COORDINDEX")) {
          s.slot = 0;
        } else if (Is(word, "VERTEXPROPERTY")) {
          // The node type behind the field name names the level its bracket opens.
          TakeWord(p, word);
          continue;
        } else if (!bracket && !Is(word, "NORMALINDEX")) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "INDEXEDNURBSSURFACE")) {
        ends = "}";
        if (IsAny(word, {"NUMUCONTROLPOINTS", "NUMVCONTROLPOINTS"})) TakeWord(p, next);
        else if (!bracket && !IsAny(word, {"COORDINDEX", "UKNOTVECTOR", "VKNOTVECTOR"}))
          bad("Bad data %s\n");
      } else if (Is(name, "COORDINDEX")) {
        ends = "]";
        if (word == "[") {
          s.slot = 0;
        } else if (Is(parent, "INDEXEDFACESET")) {
          if (isInt && value == -1) {
            if (s.slot == 0) file.model.BeginFace();  // a face without corners, as the file says
            s.slot = 0;
          } else if (isInt) {
            int point;
            if (!fit(value, &point)) return 0;
            if (s.slot == 0) file.model.BeginFace();
            file.model.AddCorner(point);
            s.slot++;
          } else if (word == "]") {
            // The last face of a list may go without its -1.
            s.slot = 0;
          }
        } else if (Is(parent, "INDEXEDLINESET")) {
          if (isInt && value < -1) {
            file.numBad++;
          } else if (isInt) {
            int point = -1;
            if (value != -1 && !fit(value, &point)) return 0;
            file.model.AddLineItem(point, 0);
          } else if (!bracket) {
            file.numBad++;
          }
        } else if (Is(parent, "INDEXEDTRIANGLESTRIPSET") && isInt) {
          if (value == -1) {
            s.slot = 0;
          } else {
            int point;
            if (!fit(value, &point)) return 0;
            s.strip[0] = s.strip[1];
            s.strip[1] = s.strip[2];
            s.strip[2] = point;
            if (s.slot == 2) {
              file.model.AddFace(s.strip, 3);
            } else if (s.slot > 2) {
              // Every other triangle turns round so that the strip keeps one winding.
              const bool even = s.slot % 2 == 0;
              const int corners[3] = {s.strip[even ? 0 : 2], s.strip[1], s.strip[even ? 2 : 0]};
              file.model.AddFace(corners, 3);
            }
            s.slot++;
          }
        }
      } else if (Is(name, "MATERIALINDEX")) {
        ends = "]";
        if (word == "[") {
          s.slot = 0;
          // A set's materials start at its own first face or line item.
          if (Is(parent, "INDEXEDFACESET")) s.materialFace = s.faceSetStart;
          if (Is(parent, "INDEXEDLINESET")) s.materialLine = s.lineSetStart;
        } else if (isInt && Is(parent, "INDEXEDFACESET")) {
          if (value == -1) {
            s.materialFace++;
            s.slot = 0;
          } else {
            if (s.materialFace < file.model.numFaces &&
                s.slot < file.model.faceOrder[s.materialFace])
              file.model.faceVertexMaterial[s.slot][s.materialFace] = value;
            s.slot++;
          }
        } else if (isInt && Is(parent, "INDEXEDLINESET")) {
          if (s.materialLine < file.model.numLines)
            file.model.lineMaterial[s.materialLine++] = value;
        } else if (!isInt && !bracket) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "NORMALINDEX")) {
        if (!Is(parent, "INDEXEDTRIANGLESTRIPSET")) {
          ends = "]";
          if (word == "[") {
            s.slot = 0;
            if (Is(parent, "INDEXEDFACESET")) s.normalIndexFace = s.faceSetStart;
          } else if (isInt && value == -1) {
            s.normalIndexFace++;
            s.slot = 0;
          } else if (isInt) {
            // Only the normals that were stored can be used.
            const int stored = s.normalCount;
            if (s.normalIndexFace < file.model.numFaces &&
                s.slot < file.model.faceOrder[s.normalIndexFace] && value >= 0 && value < stored)
              for (int c = 0; c < 3; c++)
                file.model.vertexNormal[c][s.slot][s.normalIndexFace] = file.normalList[c][value];
            s.slot++;
          } else if (!bracket) {
            bad("Bad data %s\n");
          }
        }
      } else if (Is(name, "TEXTURECOORDINDEX")) {
        ends = "]";
        if (!isInt && !bracket) bad("Bad data %s\n");
      } else if (Is(name, "UKNOTVECTOR") || Is(name, "VKNOTVECTOR")) {
        ends = "]";
      } else if (Is(name, "RGB") && Is(parent, "BASECOLOR")) {
        ends = "]";
        if (word == "[") {
          s.component = 0;
        } else if (isFloat) {
          if (s.Gather(number, 3)) {
            for (int c = 0; c < 3; c++) file.model.materialRGB[c].push_back(s.pending[c]);
            file.model.numColors++;
          }
        } else if (!bracket) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "RGB")) {
        ends = "]";
        file.Log("HALSBAND DES TODES!\n");
        if (word == "[") {
          s.component = 0;
          s.slot = 0;
        } else if (isFloat) {
          // Colours for faces beyond the table are read and dropped.
          const bool stored = s.colorFace < file.model.numFaces;
          if (s.component < 0 || s.component >= 3) s.component = 0;
          if (stored && s.slot < file.model.faceOrder[s.colorFace])
            file.model.vertexRGB[s.component][s.slot][s.colorFace] = number;
          if (++s.component == 3) {
            s.component = 0;
            file.model.numColors++;
            s.slot++;
            if (stored && s.slot >= file.model.faceOrder[s.colorFace]) {
              s.colorFace++;
              s.slot = 0;
            }
          }
        } else if (!bracket) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "SHAPEHINTS")) {
        ends = "}";
        if (Is(word, "CREASEANGLE")) {
          float angle;
          if (!TakeWord(p, next) || !FloatWord(next, &angle)) bad("Bad data %s\n");
        } else if (IsAny(word, {"FACETYPE", "SHAPETYPE", "VERTEXORDERING"})) {
          TakeWord(p, next);
        } else if (!bracket) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "MATERIALBINDING") || Is(name, "NORMALBINDING")) {
        ends = "}";
        if (Is(word, "VALUE")) TakeWord(p, next);
      } else if (IsAny(name, {"SEPARATOR", "INFO", "LIGHTMODEL", "MATERIAL"})) {
        ends = "}";
      }
      if (close && ends && word == ends) s.level = s.opened - s.closed;
      if (skipLine) break;
    }
  }
  file.model.EndLineMaterials();
  return 1;
}

int IvFormat::Write(nxModelFile& file, FILE* output) const {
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
  const int tableColors = std::min(file.model.numColors, int(file.model.materialRGB[0].size()));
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
  return 1;
}

const nxModelFormat& nxIvModelFormat() {
  static const IvFormat format;
  return format;
}
