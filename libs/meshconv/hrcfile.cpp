// HRC hierarchy text: a "model" block holding a "mesh" (vertices and polygons) and "spline"
// blocks of control points. Keywords are case-sensitive and a word out of place ends the read.
#include <cstring>
#include <string>

#include "meshconv/modelconverter.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"

using namespace nxmeshtext;

namespace {

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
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
  bool header = true;
  std::string word, previous;
  levelName.assign(1, "Top");

  // Logs the level's complaint about the word and ends the read.
  auto fatal = [this](const char* message, const std::string& bad) {
    numBad++;
    Log(message, bad.c_str());
    return 0;
  };

  while (READ_LINE(input)) {
    const char* p = inputLine.c_str();
    if (header) {
      header = false;
      if (!TakeWord(p, word) || word != "HRCH:") {
        Log("\nHRC_READ - Fatal error!\n");
        Log("  The input file has a bad header.\n");
        return 0;
      }
      numComments++;
      continue;
    }
    for (;;) {
      previous = word;
      if (!TakeWord(p, word)) {
        word = previous;  // the last word of a line names a brace on the next one
        break;
      }
      if (word == "{") {
        level = ++opened - closed;
        levelName.resize(size_t(level) + 1);
        levelName[size_t(level)] = previous;
        if (debug == 1) Log("New level: %s\n", levelName[size_t(level)].c_str());
      } else if (word == "}") {
        if (++closed > opened) {
          Log("\nHRC_READ - Fatal error!\n");
          Log("  Extraneous right bracket on line %d.\n", numTextLines);
          Log("  Currently processing field %s\n.", levelName[size_t(level)].c_str());
          return 0;
        }
      }
      const char* name = levelName[size_t(level)].c_str();
      const bool open = word == "{";
      const bool close = word == "}";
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
        if (word == "position") {
          float xyz[3];
          ReadFloats(p, xyz, 3);
          AddPoint(xyz[0], xyz[1], xyz[2]);
        } else if (!label && !open && !close) {
          return fatal("VERTICES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "polygons") == 0) {
        if (word == "nodes") {
          ReadLineInt(p);  // the vertex count: the slots tell it
        } else if (word == "material") {
          const int material = ReadLineInt(p);
          const int f = numFaces - 1;
          if (f >= 0)
            for (int j = 0; j < faceOrder[f]; j++) faceVertexMaterial[j][f] = material;
        } else if (!label && !open && !close) {
          return fatal("POLYGONS: Bad data %s\n", word);
        }
      } else if (strcmp(name, "nodes") == 0) {
        const int f = numFaces - 1;
        if (open) {
          slot = 0;
          BeginFace();
        } else if (word == "vertex") {
          const int point = ReadLineInt(p);
          // Corners go to the face begun last, the only one that can grow.
          if (f >= 0) AddCorner(point);
          slot++;
        } else if (word == "normal") {
          float xyz[3];
          ReadFloats(p, xyz, 3);
          if (slot > 0 && f >= 0 && slot - 1 < faceOrder[f])
            for (int c = 0; c < 3; c++) vertexNormal[c][slot - 1][f] = xyz[c];
        } else if (word == "uvTexture") {
          skipLine = true;
        } else if (!label && !close) {
          return fatal("NODES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "edges") == 0) {
        if (word == "vertices") {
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
        if (word == "position") {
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
  const int items = numLines;
  auto valid = [&](int i) { return lineIndex[i] >= 0 && lineIndex[i] < numPoints; };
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
