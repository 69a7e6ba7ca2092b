// Inventor 2.0 ASCII scenes: nested nodes in braces, fields with bracketed lists. No scene graph
// is built: the reader follows the nesting by level names and acts on the words of the nodes
// that carry geometry; the writer puts the model into one fixed scene layout.
#include <cstring>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

bool Is(const char* word, const char* keyword) {
  return nxModelConverter::COMPARE_NO_CASE(word, keyword) == 1;
}

bool IsAny(const char* word, std::initializer_list<const char*> keywords) {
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
  float pending[4] = {0, 0, 0, 0};         // the point being read
  bool deepLogged = false;
};

}  // namespace

void nxModelConverter::END_LINE_MATERIALS() {
  const int items = numLines < MAX_LINES ? numLines : MAX_LINES;
  for (int i = 0; i < items; i++) {
    if (lineIndex[i] == -1) lineMaterial[i] = -1;
    else if (lineMaterial[i] == -1) lineMaterial[i] = 0;
  }
}

int nxModelConverter::IV_READ(FILE* input) {
  IvReadState s;
  bool header = true;
  char word[LINE_SIZE], previous[LINE_SIZE], next[LINE_SIZE];
  strcpy(levelName[0], "Top");

  // A value of a point list; width 4 is a homogeneous point, divided through by its weight.
  auto pointValue = [&](float value, int width) {
    s.pending[s.component++] = value;
    if (s.component < width) return;
    s.component = 0;
    const float w = width == 4 && s.pending[3] != 0 ? s.pending[3] : 1.0f;
    if (numPoints < MAX_POINTS)
      for (int c = 0; c < 3; c++) pointXYZ[c][numPoints] = s.pending[c] / w;
    numPoints++;
  };
  auto bad = [&](const char* format) {
    numBad++;
    Log(format, word);
  };

  while (READ_LINE(input)) {
    for (char* c = inputLine; *c; c++)
      if (*c == ',') *c = ' ';
    // Each bracket becomes a word of its own, as long as the line has room for the blanks.
    int length = int(strlen(inputLine));
    for (int i = 0; i < length; i++) {
      const char c = inputLine[i];
      if (c != '{' && c != '}' && c != '[' && c != ']') continue;
      if (!BLANK_AROUND_CHAR(&i, &length, inputLine, LINE_SIZE)) break;
    }
    const char* p = inputLine;
    if (header) {
      header = false;
      if (!TakeWord(p, word) || !Is(word, "#Inventor")) {
        Log("\nIV_READ - Fatal error!\n");
        Log("  The input file has a bad header.\n");
        return 0;
      }
      numComments++;
      continue;
    }
    strcpy(word, " ");
    for (;;) {
      strcpy(previous, word);
      strcpy(word, " ");
      if (!TakeWord(p, word)) break;
      if (word[0] == '#') {
        numComments++;
        break;
      }
      const bool open = strcmp(word, "{") == 0 || strcmp(word, "[") == 0;
      const bool close = strcmp(word, "}") == 0 || strcmp(word, "]") == 0;
      const bool bracket = open || close;
      if (open) {
        s.level = ++s.opened - s.closed;
        if (s.level < MAX_LEVELS) {
          strcpy(levelName[s.level], previous);
          if (debug == 1) Log("Level: %s\n", levelName[s.level]);
        } else if (!s.deepLogged) {
          Log("\nIV_READ - Nodes nested deeper than %d levels are skipped (line %d).\n",
              MAX_LEVELS - 1, numTextLines);
          s.deepLogged = true;
        }
      } else if (close && ++s.closed > s.opened) {
        Log("\nIV_READ - Fatal error!\n");
        Log("  Extraneous right bracket on line %d.\n", numTextLines);
        Log("  Currently processing field %s\n.", s.level < MAX_LEVELS ? levelName[s.level] : "");
        return 0;
      }
      // Nodes too deep to be named are passed over; their closing brackets still count.
      if (s.level >= MAX_LEVELS) {
        if (close) s.level = s.opened - s.closed;
        continue;
      }
      const char* name = levelName[s.level];
      const char* parent = s.level > 0 ? levelName[s.level - 1] : "";
      int value = 0;
      float number = 0;
      const bool isInt = IntWord(word, &value);
      const bool isFloat = FloatWord(word, &number);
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
          if (strcmp(word, "[") == 0) {
            s.component = 0;
            s.pointBase = numPoints;
          } else if (isFloat) {
            pointValue(number, Is(parent, "COORDINATE4") ? 4 : 3);
          } else if (!bracket) {
            numBad++;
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
          if (strcmp(word, "[") == 0) {
            s.component = 0;
            s.pointBase = numPoints;
          } else if (isFloat) {
            pointValue(number, 3);
          } else if (!bracket) {
            bad("Bad data %s\n");
          }
        }
      } else if (Is(name, "NORMAL") && Is(parent, "VERTEXPROPERTY")) {
        ends = "]";
        if (strcmp(word, "[") == 0) {
          s.component = 0;
        } else if (isFloat) {
          if (s.faceNormalFace < MAX_FACES) faceNormal[s.component][s.faceNormalFace] = number;
          if (++s.component == 3) {
            s.component = 0;
            s.faceNormalFace++;
          }
        }
      } else if (Is(name, "NORMAL")) {
        ends = "}";
        if (strcmp(word, "{") == 0) {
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
          } else {
            if (s.normalCount < MAX_NORMALS) normalList[s.component][s.normalCount] = number;
            if (++s.component == 3) {
              s.component = 0;
              s.normalCount++;
            }
          }
        }
      } else if (Is(name, "INDEXEDFACESET")) {
        ends = "}";
        if (strcmp(word, "{") == 0) s.faceSetStart = numFaces;
        if (Is(word, "COORDINDEX")) s.slot = 0;
        else if (!bracket && !IsAny(word, {"MATERIALINDEX", "NORMALINDEX", "TEXTURECOORDINDEX"}))
          bad("Bad data %s\n");
      } else if (Is(name, "INDEXEDLINESET")) {
        ends = "}";
        if (strcmp(word, "{") == 0) s.lineSetStart = numLines;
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
        if (strcmp(word, "[") == 0) {
          s.slot = 0;
        } else if (Is(parent, "INDEXEDFACESET")) {
          const int f = numFaces;
          if (isInt && value == -1) {
            s.slot = 0;
            numFaces++;
          } else if (isInt) {
            if (f < MAX_FACES) {
              if (s.slot == 0) faceOrder[f] = 0;
              faceOrder[f]++;
              if (s.slot < MAX_ORDER) faceVertex[s.slot][f] = value + s.pointBase;
            }
            s.slot++;
          } else if (strcmp(word, "]") == 0 && s.slot > 0) {
            // The last face of a list may go without its -1.
            s.slot = 0;
            numFaces++;
          }
        } else if (Is(parent, "INDEXEDLINESET")) {
          if (isInt && value < -1) {
            numBad++;
          } else if (isInt) {
            if (numLines < MAX_LINES) lineIndex[numLines] = value == -1 ? -1 : value + s.pointBase;
            numLines++;
          } else if (!bracket) {
            numBad++;
          }
        } else if (Is(parent, "INDEXEDTRIANGLESTRIPSET") && isInt) {
          if (value == -1) {
            s.slot = 0;
          } else {
            s.strip[0] = s.strip[1];
            s.strip[1] = s.strip[2];
            s.strip[2] = value + s.pointBase;
            const int f = numFaces;
            if (s.slot < 3) {
              if (f < MAX_FACES) {
                if (s.slot == 0) faceOrder[f] = 3;
                faceVertex[s.slot][f] = s.strip[2];
                faceVertexMaterial[s.slot][f] = 0;
              }
              if (s.slot == 2) numFaces++;
            } else {
              // Every other triangle turns round so that the strip keeps one winding.
              const bool even = s.slot % 2 == 0;
              if (f < MAX_FACES) {
                faceOrder[f] = 3;
                for (int j = 0; j < 3; j++) {
                  faceVertex[j][f] = s.strip[even ? j : 2 - j];
                  faceVertexMaterial[j][f] = 0;
                }
              }
              numFaces++;
            }
            s.slot++;
          }
        }
      } else if (Is(name, "MATERIALINDEX")) {
        ends = "]";
        if (strcmp(word, "[") == 0) {
          s.slot = 0;
          // A set's materials start at its own first face or line item.
          if (Is(parent, "INDEXEDFACESET")) s.materialFace = s.faceSetStart;
          if (Is(parent, "INDEXEDLINESET")) s.materialLine = s.lineSetStart;
        } else if (isInt && Is(parent, "INDEXEDFACESET")) {
          if (value == -1) {
            s.materialFace++;
            s.slot = 0;
          } else {
            if (s.materialFace < MAX_FACES && s.slot < MAX_ORDER)
              faceVertexMaterial[s.slot][s.materialFace] = value;
            s.slot++;
          }
        } else if (isInt && Is(parent, "INDEXEDLINESET")) {
          if (s.materialLine < MAX_LINES) lineMaterial[s.materialLine++] = value;
        } else if (!isInt && !bracket) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "NORMALINDEX")) {
        if (!Is(parent, "INDEXEDTRIANGLESTRIPSET")) {
          ends = "]";
          if (strcmp(word, "[") == 0) {
            s.slot = 0;
            if (Is(parent, "INDEXEDFACESET")) s.normalIndexFace = s.faceSetStart;
          } else if (isInt && value == -1) {
            s.normalIndexFace++;
            s.slot = 0;
          } else if (isInt) {
            // Only the normals that were stored can be used.
            const int stored = s.normalCount < MAX_NORMALS ? s.normalCount : MAX_NORMALS;
            if (s.normalIndexFace < MAX_FACES && s.slot < MAX_ORDER && value >= 0 && value < stored)
              for (int c = 0; c < 3; c++)
                vertexNormal[c][s.slot][s.normalIndexFace] = normalList[c][value];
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
        if (strcmp(word, "[") == 0) {
          s.component = 0;
        } else if (isFloat) {
          if (numColors < MAX_COLORS) materialRGB[s.component][numColors] = number;
          if (++s.component == 3) {
            s.component = 0;
            numColors++;
          }
        } else if (!bracket) {
          bad("Bad data %s\n");
        }
      } else if (Is(name, "RGB")) {
        ends = "]";
        Log("HALSBAND DES TODES!\n");
        if (strcmp(word, "[") == 0) {
          s.component = 0;
          s.slot = 0;
        } else if (isFloat) {
          // Colours for faces beyond the table are read and dropped.
          const bool stored = s.colorFace < MAX_FACES;
          if (stored && s.slot < MAX_ORDER) vertexRGB[s.component][s.slot][s.colorFace] = number;
          if (++s.component == 3) {
            s.component = 0;
            numColors++;
            s.slot++;
            if (stored && s.slot >= faceOrder[s.colorFace]) {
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
      if (close && ends && strcmp(word, ends) == 0) s.level = s.opened - s.closed;
      if (skipLine) break;
    }
  }
  END_LINE_MATERIALS();
  return 1;
}

int nxModelConverter::IV_WRITE(FILE* output) {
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
  out.Put("    string \"%s geconverternewated by MORPHEX.\"\n", outputName.c_str());
  out.Put("    string \"Original data in file %s.\"\n", inputName.c_str());
  out.Put("  }\n");
  out.Put("  Separator {\n");
  for (const char* line : kHead) out.Put("%s", line);

  auto triple = [&](float x, float y, float z) {
    out.Put("        %f %f %f,\n", double(x), double(y), double(z));
  };
  for (int i = 0; i < numPoints; i++) triple(pointXYZ[0][i], pointXYZ[1][i], pointXYZ[2][i]);
  out.Put("      ]\n");
  out.Put("    }\n");
  if (numColors >= 1) {
    out.Put("    BaseColor {\n");
    out.Put("      rgb [\n");
    for (int i = 0; i < numColors; i++)
      triple(materialRGB[0][i], materialRGB[1][i], materialRGB[2][i]);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  if (numFaces >= 1) {
    out.Put("    Normal { \n");
    out.Put("      vector [\n");
    for (int i = 0; i < numPoints; i++)
      triple(pointNormal[0][i], pointNormal[1][i], pointNormal[2][i]);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  if (numLines >= 1) {
    // Rows of at most ten values, each polyline ending its row.
    auto rows = [&](const int* values) {
      for (int i = 0, inRow = 0; i < numLines; i++) {
        if (inRow == 0) out.Put("       ");
        out.Put(" %d,", values[i]);
        if (values[i] == -1 || ++inRow == 10 || i == numLines - 1) {
          out.Put("\n");
          inRow = 0;
        }
      }
    };
    out.Put("    IndexedLineSet {\n");
    out.Put("      coordIndex [\n");
    rows(lineIndex);
    out.Put("      ]\n");
    out.Put("      materialIndex [\n");
    rows(lineMaterial);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  if (numFaces >= 1) {
    auto rows = [&](const int(*slots)[MAX_FACES]) {
      for (int f = 0; f < numFaces; f++) {
        out.Put("       ");
        for (int j = 0; j < faceOrder[f]; j++) out.Put(" %d,", slots[j][f]);
        out.Put(" -1,\n");
      }
    };
    out.Put("    IndexedFaceSet {\n");
    out.Put("      coordIndex [\n");
    rows(faceVertex);
    out.Put("      ]\n");
    out.Put("      materialIndex [\n");
    rows(faceVertexMaterial);
    out.Put("      ]\n");
    // The normals are the points' own, so they share the coordinate indices.
    out.Put("      normalIndex [\n");
    rows(faceVertex);
    out.Put("      ]\n");
    out.Put("    }\n");
  }
  out.Put("  }\n");
  out.Put("}\n");
  Log("\nIV_WRITE - Wrote %d text lines;\n", out.Lines());
  return 1;
}
