// HRC hierarchy text: a "model" block holding a "mesh" (vertices and polygons) and "spline"
// blocks of control points. Keywords are case-sensitive and a word out of place ends the read.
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

// A point index from the line, in 64 bits: false (logged) when it is no index an int can hold,
// which refuses the file as the other readers do. Nothing that reads as a number gives 0.
bool ReadLineIndex(nxModelFile& file, const char*& p, int* index) {
  int64_t value = 0;
  p = SkipSpace(p);
  ReadInt64(p, &value);
  return file.FitIndex(value, "HRC_READ", index);
}

class HrcFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "HRC"; }
  int Read(nxModelFile& file, FILE* input) const override;
  int Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

int HrcFormat::Read(nxModelFile& file, FILE* input) const {
  int opened = 0, closed = 0, level = 0, slot = 0;
  bool header = true;
  std::string word, previous;
  file.levelName.assign(1, "Top");

  // Logs the level's complaint about the word and ends the read.
  auto fatal = [&file](const char* message, const std::string& bad) {
    file.numBad++;
    file.Log(message, bad.c_str());
    return 0;
  };

  while (file.ReadLine(input)) {
    const char* p = file.inputLine.c_str();
    if (header) {
      header = false;
      if (!TakeWord(p, word) || word != "HRCH:") {
        file.Log("\nHRC_READ - Fatal error!\n");
        file.Log("  The input file has a bad header.\n");
        return 0;
      }
      file.numComments++;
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
        file.levelName.resize(size_t(level) + 1);
        file.levelName[size_t(level)] = previous;
        if (file.debug == 1) file.Log("New level: %s\n", file.levelName[size_t(level)].c_str());
      } else if (word == "}") {
        if (++closed > opened) {
          file.Log("\nHRC_READ - Fatal error!\n");
          file.Log("  Extraneous right bracket on line %d.\n", file.numTextLines);
          file.Log("  Currently processing field %s\n.", file.levelName[size_t(level)].c_str());
          return 0;
        }
      }
      const char* name = file.levelName[size_t(level)].c_str();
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
          file.model.AddPoint(xyz[0], xyz[1], xyz[2]);
        } else if (!label && !open && !close) {
          return fatal("VERTICES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "polygons") == 0) {
        if (word == "nodes") {
          ReadLineInt(p);  // the vertex count: the slots tell it
        } else if (word == "material") {
          const int material = ReadLineInt(p);
          const int f = file.model.numFaces - 1;
          if (f >= 0)
            for (int j = 0; j < file.model.faceOrder[f]; j++)
              file.model.faceVertexMaterial[j][f] = material;
        } else if (!label && !open && !close) {
          return fatal("POLYGONS: Bad data %s\n", word);
        }
      } else if (strcmp(name, "nodes") == 0) {
        const int f = file.model.numFaces - 1;
        if (open) {
          slot = 0;
          file.model.BeginFace();
        } else if (word == "vertex") {
          int point;
          if (!ReadLineIndex(file, p, &point)) return 0;
          // Corners go to the face begun last, the only one that can grow.
          if (f >= 0) file.model.AddCorner(point);
          slot++;
        } else if (word == "normal") {
          float xyz[3];
          ReadFloats(p, xyz, 3);
          if (slot > 0 && f >= 0 && slot - 1 < file.model.faceOrder[f])
            for (int c = 0; c < 3; c++) file.model.vertexNormal[c][slot - 1][f] = xyz[c];
        } else if (word == "uvTexture") {
          skipLine = true;
        } else if (!label && !close) {
          return fatal("NODES: Bad data %s\n", word);
        }
      } else if (strcmp(name, "edges") == 0) {
        if (word == "vertices") {
          int from, to;
          if (!ReadLineIndex(file, p, &from) || !ReadLineIndex(file, p, &to)) return 0;
          file.model.AddLineItem(from, 0);
          file.model.AddLineItem(to, 0);
          file.model.AddLineItem(-1, -1);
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
          const int index = file.model.FindOrAddPoint(xyz, &duplicate);
          if (duplicate) file.numDupPoints++;
          file.model.AddLineItem(index, 0);
        } else if (close) {
          file.model.AddLineItem(-1, 0);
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
  file.model.EndLineMaterials();
  return 1;
}

int HrcFormat::Write(nxModelFile& file, FILE* output) const {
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
  if (file.model.numFaces >= 1) {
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
    out.Put("  }\n");
  }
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
  return 1;
}

const nxModelFormat& nxHrcModelFormat() {
  static const HrcFormat format;
  return format;
}
