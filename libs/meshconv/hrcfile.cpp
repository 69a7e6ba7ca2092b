// HRC hierarchy text: a "model" block holding a "mesh" (vertices and polygons) and "spline"
// blocks of control points. Keywords are case-sensitive and a word out of place ends the read.
#include <cstring>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

bool OneOf(const char* word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (strcmp(word, w) == 0) return true;
  return false;
}

void ReadFloats(const char*& p, float* values, int n) {
  for (int i = 0; i < n; i++) ReadFloat(p, &values[i]);
}

int ReadLineInt(const char*& p) {
  int value = 0;
  p = SkipSpace(p);
  ReadInt(p, &value);
  return value;
}

}  // namespace

int nxModelConverter::HRC_READ(FILE* input) {
  int opened = 0, closed = 0, level = 0, slot = 0;
  bool deepLogged = false, header = true;
  char word[LINE_SIZE], previous[LINE_SIZE];
  previous[0] = 0;
  word[0] = 0;
  strcpy(levelName[0], "Top");

  // Logs the level's complaint about the word and ends the read.
  auto fatal = [this](const char* message, const char* bad) {
    numBad++;
    Log(message, bad);
    return 0;
  };

  while (READ_LINE(input)) {
    const char* p = inputLine;
    if (header) {
      header = false;
      if (!TakeWord(p, word) || strcmp(word, "HRCH:") != 0) {
        Log("\nHRC_READ - Fatal error!\n");
        Log("  The input file has a bad header.\n");
        return 0;
      }
      numComments++;
      continue;
    }
    for (;;) {
      strcpy(previous, word);
      if (!TakeWord(p, word)) {
        strcpy(word, previous);  // the last word of a line names a brace on the next one
        break;
      }
      if (strcmp(word, "{") == 0) {
        level = ++opened - closed;
        if (level < MAX_LEVELS) {
          strcpy(levelName[level], previous);
          if (debug == 1) Log("converternew level: %s\n", levelName[level]);
        } else if (!deepLogged) {
          Log("\nHRC_READ - Blocks nested deeper than %d levels are skipped (line %d).\n",
              MAX_LEVELS - 1, numTextLines);
          deepLogged = true;
        }
      } else if (strcmp(word, "}") == 0) {
        if (++closed > opened) {
          Log("\nHRC_READ - Fatal error!\n");
          Log("  Extraneous right bracket on line %d.\n", numTextLines);
          Log("  Currently processing field %s\n.", level < MAX_LEVELS ? levelName[level] : "");
          return 0;
        }
      }
      // Blocks too deep to be named are passed over; their closing braces still count.
      if (level >= MAX_LEVELS) {
        if (strcmp(word, "}") == 0) level = opened - closed;
        continue;
      }
      const char* name = levelName[level];
      const bool open = strcmp(word, "{") == 0;
      const bool close = strcmp(word, "}") == 0;
      const bool label = word[0] == '[';
      bool skipLine = false;
      bool listed = true;

      if (strcmp(name, "model") == 0) {
        if (OneOf(word, {"mesh", "name", "rotation", "scaling", "spline", "translation"}))
          skipLine = true;
        else if (!open && !close) return fatal("MODEL: Bad data %s\n", word);
      } else if (strcmp(name, "mesh") == 0) {
        if (OneOf(word, {"discontinuity", "edges", "flag", "polygons", "vertices"}))
          skipLine = true;
        else if (!open && !close) return fatal("MESH: Bad data %s\n", word);
      } else if (strcmp(name, "vertices") == 0) {
        if (strcmp(word, "position") == 0) {
          float xyz[3];
          ReadFloats(p, xyz, 3);
          if (numPoints < MAX_POINTS)
            for (int c = 0; c < 3; c++) pointXYZ[c][numPoints] = xyz[c];
          numPoints++;
        } else if (!label && !open && !close) {
          return fatal("VERTICES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "polygons") == 0) {
        if (strcmp(word, "nodes") == 0) {
          ReadLineInt(p);  // the vertex count: the slots tell it
        } else if (strcmp(word, "material") == 0) {
          const int material = ReadLineInt(p);
          const int f = numFaces - 1;
          if (f >= 0 && f < MAX_FACES)
            for (int j = 0; j < MAX_ORDER; j++) faceVertexMaterial[j][f] = material;
        } else if (!label && !open && !close) {
          return fatal("POLYGONS: Bad data %s\n", word);
        }
      } else if (strcmp(name, "nodes") == 0) {
        const int f = numFaces - 1;
        if (open) {
          slot = 0;
          if (numFaces < MAX_FACES) faceOrder[numFaces] = 0;
          numFaces++;
        } else if (strcmp(word, "vertex") == 0) {
          const int point = ReadLineInt(p);
          if (slot < MAX_ORDER && f >= 0 && f < MAX_FACES) {
            faceOrder[f]++;
            faceVertex[slot][f] = point;
          }
          slot++;
        } else if (strcmp(word, "normal") == 0) {
          float xyz[3];
          ReadFloats(p, xyz, 3);
          if (slot > 0 && slot - 1 < MAX_ORDER && f >= 0 && f < MAX_FACES)
            for (int c = 0; c < 3; c++) vertexNormal[c][slot - 1][f] = xyz[c];
        } else if (strcmp(word, "uvTexture") == 0) {
          skipLine = true;
        } else if (!label && !close) {
          return fatal("NODES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "edges") == 0) {
        if (strcmp(word, "vertices") == 0) {
          const int from = ReadLineInt(p);
          const int to = ReadLineInt(p);
          ADD_LINE_ITEM(from, 0);
          ADD_LINE_ITEM(to, 0);
          ADD_LINE_ITEM(-1, -1);
        } else if (!label && !open && !close) {
          return fatal("EDGES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "spline") == 0) {
        if (OneOf(word, {"controlpoints", "name", "nbKeys", "step", "tension", "type"}))
          skipLine = true;
        else if (!open && !close) return fatal("SPLINE: Bad data %s\n", word);
      } else if (strcmp(name, "controlpoints") == 0) {
        if (strcmp(word, "position") == 0) {
          float xyz[3];
          ReadFloats(p, xyz, 3);
          bool duplicate;
          const int index = ADD_POINT(xyz, &duplicate);
          if (duplicate) numDupPoints++;
          ADD_LINE_ITEM(index, 0);
        } else if (close) {
          ADD_LINE_ITEM(-1, 0);
        } else if (!label && !open) {
          return fatal("CONTROLPOINTS: Bad data %s\n", word);
        }
      } else {
        listed = false;
      }
      if (close && listed) level = opened - closed;
      if (skipLine) break;
    }
  }
  END_LINE_MATERIALS();
  return 1;
}

int nxModelConverter::HRC_WRITE(FILE* output) {
  nxLineCounter out(output);
  out.Put("HRCH: Softimage 4D Creative Environment v3.00\n");
  out.Put("\n");
  out.Put("\n");
  out.Put("model\n");
  out.Put("{\n");
  out.Put("  name         \"%s\"\n", objectName);
  out.Put("  scaling      1.000 1.000 1.000\n");
  out.Put("  rotation     0.000 0.000 0.000\n");
  out.Put("  translation  0.000 0.000 0.000\n");
  if (numFaces >= 1) {
    out.Put("\n");
    out.Put("  mesh\n");
    out.Put("  {\n");
    out.Put("    flag    ( PROCESS )\n");
    out.Put("    discontinuity  60.000\n");
    if (numPoints >= 1) {
      out.Put("\n");
      out.Put("    vertices %d\n", numPoints);
      out.Put("    {\n");
      for (int i = 0; i < numPoints; i++)
        out.Put("      [%d] position %f %f %f\n", i, double(pointXYZ[0][i]), double(pointXYZ[1][i]),
                double(pointXYZ[2][i]));
      out.Put("    }\n");
    }
    out.Put("\n");
    out.Put("    polygons %d\n", numFaces);
    out.Put("    {\n");
    for (int f = 0; f < numFaces; f++) {
      out.Put("      [%d] nodes %d\n", f, faceOrder[f]);
      out.Put("      {\n");
      for (int j = 0; j < faceOrder[f]; j++) {
        out.Put("        [%d] vertex %d\n", j, faceVertex[j][f]);
        out.Put("            normal %f %f %f\n", double(vertexNormal[0][j][f]),
                double(vertexNormal[1][j][f]), double(vertexNormal[2][j][f]));
        out.Put("            uvTexture  0.000  0.000\n");
      }
      out.Put("      }\n");
      out.Put("      material %d\n", faceVertexMaterial[0][f]);
    }
    out.Put("    }\n");
    out.Put("  }\n");
  }
  // Each run of line items between end markers is one linear spline. An item naming no point
  // ends its run as a marker would.
  const int items = numLines < MAX_LINES ? numLines : MAX_LINES;
  const int points = numPoints < MAX_POINTS ? numPoints : MAX_POINTS;
  auto valid = [&](int i) { return lineIndex[i] >= 0 && lineIndex[i] < points; };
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
      const int p = lineIndex[start + r];
      out.Put("      [%d] position %f %f %f\n", r, double(pointXYZ[0][p]), double(pointXYZ[1][p]),
              double(pointXYZ[2][p]));
    }
    out.Put("    }\n");
    out.Put("  }\n");
    start = end;
  }
  out.Put("}\n");
  Log("\nHRC_WRITE - Wrote %d text lines.\n", out.Lines());
  return 1;
}
