// DXF: lines and faces of group-code pairs in, LINE and 3DFACE entities out.
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "meshconv/model.h"
#include "meshconv/modelfile.h"
#include "meshconv/modelformat.h"
#include "meshconv/textscan.h"
#include "meshconv/textwords.h"
#include "meshconv/triangulate.h"

using namespace nxmeshtext;

namespace {

// The corners of a 3DFACE entity, by the digit of their group codes (10 to 13, 20 to 23, 30 to
// 33), whatever order the file gives them in.
struct DxfFace {
  float corner[4][3];
  bool given[4][3];
  void Clear() {
    for (int k = 0; k < 4; k++)
      for (int c = 0; c < 3; c++) {
        corner[k][c] = 0;
        given[k][c] = false;
      }
  }
  bool Has(int k) const { return given[k][0] || given[k][1] || given[k][2]; }
};

// The entities of a drawing that the reader does not read as what they are (polylines, meshes,
// circles, text...): only the points they give are kept, each a polyline of its own. They are
// counted by kind, in the order first met, for the log.
class DxfSkippedEntities {
 public:
  // Called for every entity (group code 0) with the section it stands in.
  void Begin(const char* name, const std::string& section) {
    End();
    if (section != "ENTITIES" && section != "BLOCKS") return;
    // The pairs that open and close sections and the file are no entities.
    for (const char* read :
         {"LINE", "3DFACE", "POINT", "BLOCK", "ENDBLK", "SEQEND", "SECTION", "ENDSEC", "EOF"})
      if (strcmp(name, read) == 0) return;
    current = name;
    flags = 0;
  }
  // The entity's flags (group code 70): they tell a polyline from a mesh.
  void Flags(int value) { flags = value; }
  // The entity being read is read after all (a polyface mesh and its vertices).
  void Read() { current.clear(); }
  void End() {
    if (current.empty()) return;
    if (current == "POLYLINE" && (flags & 64)) current = "POLYLINE (polyface mesh)";
    else if (current == "POLYLINE" && (flags & 16)) current = "POLYLINE (polygon mesh)";
    size_t k = 0;
    while (k < kinds.size() && kinds[k].first != current) k++;
    if (k == kinds.size()) kinds.emplace_back(current, 0);
    kinds[k].second++;
    current.clear();
  }
  void Report(nxModelFile& file) {
    End();
    if (kinds.empty()) return;
    file.Log("\nDXF_READ - Warning!\n");
    file.Log("  Entities not read; only their points are kept, each a polyline of its own:\n");
    for (const auto& kind : kinds) file.Log("    %s: %d\n", kind.first.c_str(), kind.second);
  }

 private:
  std::string current;  // the entity being read, when it is one of those not read
  int flags = 0;
  std::vector<std::pair<std::string, int>> kinds;
};

// A polyface mesh: a POLYLINE flagged 64 followed by its VERTEX records up to SEQEND. Vertices
// flagged 64 give the mesh's places; those flagged 128 alone are faces naming up to four of the
// places by number (groups 71 to 74, counted from 1, negative where the edge is hidden).
struct DxfPolyface {
  bool open = false;      // between the mesh's POLYLINE and its end
  bool inVertex = false;  // a VERTEX of the mesh is being read
  int linesBefore = 0;    // the line items and points before the POLYLINE: its own place is
  int pointsBefore = 0;   // no point of the model
  float xyz[3] = {0, 0, 0};
  bool given = false;  // the vertex gave a coordinate
  int flags = 0;
  int index[4] = {0, 0, 0, 0};
  std::vector<int> points;                // the mesh's places, as model points
  std::vector<std::array<int, 4>> faces;  // as the file numbers their corners
  int leftOut = 0;                        // faces naming places the mesh does not have

  void BeginVertex() {
    inVertex = true;
    given = false;
    flags = 0;
    for (int k = 0; k < 4; k++) index[k] = 0;
    for (float& v : xyz) v = 0;
  }
  void EndVertex(nxModelFile& file) {
    if (!inVertex) return;
    inVertex = false;
    if ((flags & 128) && !(flags & 64)) {
      faces.push_back({index[0], index[1], index[2], index[3]});
    } else if (given) {
      bool duplicate;
      points.push_back(file.model.FindOrAddPoint(xyz, &duplicate));
      if (duplicate) file.numDupPoints++;
    }
  }
  void End(nxModelFile& file) {
    EndVertex(file);
    if (!open) return;
    open = false;
    const int places = int(points.size());
    for (const auto& face : faces) {
      int corners[4], order = 0;
      bool whole = true;
      for (int k = 0; k < 4 && whole; k++) {
        const int number = face[size_t(k)] < 0 ? -face[size_t(k)] : face[size_t(k)];
        if (number == 0) break;  // a face of three corners leaves its fourth at 0
        if (number > places) whole = false;
        else corners[order++] = points[size_t(number - 1)];
      }
      // A fourth corner repeating the third makes a triangle, as in a 3DFACE.
      if (order == 4 && corners[3] == corners[2]) order = 3;
      if (!whole || order < 3) {
        leftOut++;
        continue;
      }
      file.model.AddFace(corners, order);
    }
    points.clear();
    faces.clear();
  }
};

class DxfFormat : public nxModelFormat {
 public:
  const char* GetType() const override { return "DXF"; }
  nxSuccess Read(nxModelFile& file, FILE* input) const override;
  nxSuccess Write(nxModelFile& file, FILE* output) const override;
};

}  // namespace

namespace {

// One read of a drawing, pair by pair: a group code on one line and its value on the next.
class DxfReader {
 public:
  DxfReader(nxModelFile& file, FILE* input) : file(file), lines(input) { face.Clear(); }
  bool Read();

 private:
  // The next line into file.inputLine; false at the end of the file.
  bool ReadLine();
  // The next pair: its code, and its value in file.inputLine. False where the drawing stops:
  // at the end of the file, on a line without a group code, or on a code without its value;
  // and where a word that starts as a code is not wholly one, which refuses the file.
  bool NextPair(int* code);
  // A 3DFACE's corners make one face of their own; a fourth corner equal to the third (or none)
  // makes it a triangle.
  void EndFace();
  // Group code 0: the end of one entity and the start of the next (or of a section, or the
  // file's end). False once the drawing has ended.
  bool Entity();
  // Group codes 70 to 74: an entity's flags, or a polyface vertex's corner numbers. False when
  // the value refuses the file (logged).
  bool Flags(int code);
  // Group codes 10 to 39: a coordinate of a point, a line or a face's corner.
  void Coordinate(int code);
  // Whether the drawing was whole, and what the reader left out; false when it is refused.
  bool Finish();

  nxModelFile& file;
  nxStreamLines lines;
  float xyz[3] = {0, 0, 0};
  bool inFace = false;
  DxfFace face;
  DxfSkippedEntities skipped;
  DxfPolyface polyface;
  bool inPolyline = false;  // the entity being read is a POLYLINE
  std::string section, name;
  bool sectionNamed = false;  // the pair after "0 SECTION" names the section
  // A drawing in sections ends with "0 EOF": one that stops before it was cut short, and what
  // it would show is not the drawing. sectionLine is the line of the open section's "SECTION"
  // (0 while none is open), openedAny whether any was.
  int sectionLine = 0;
  bool openedAny = false, ended = false, noCode = false;
  int lastCode = 0;
  bool codeWithoutValue = false;
  bool refused = false;  // the file is refused, with the reason logged
};

bool DxfReader::ReadLine() {
  const char *line, *lineEnd;
  if (!lines.Next(&line, &lineEnd)) return false;
  file.numTextLines++;
  file.inputLine.assign(line, size_t(lineEnd - line));
  return true;
}

bool DxfReader::NextPair(int* code) {
  if (!ReadLine()) return false;
  const char* p = SkipSpace(file.inputLine.c_str());
  const char* const word = p;
  const NumberRead read = ReadInt(p, code);
  if (read != kNoNumber && *p != 0 && !IsSpace(*p)) {
    // "10x" or "1.5" is no code: read for its first digits it would take the value for another.
    refused = true;
    return file.NotWhole("DXF_READ", word, WordEnd(word), "a group code");
  }
  if (read != kNumber) {
    // On the file's last line, that is where it was cut; before, a line the drawing has no use
    // for ends it.
    const char *next, *nextEnd;
    noCode = lines.Next(&next, &nextEnd);
    return false;
  }
  if (!ReadLine()) {
    lastCode = *code;
    codeWithoutValue = true;
    return false;
  }
  return true;
}

void DxfReader::EndFace() {
  if (!inFace) return;
  inFace = false;
  if (!face.Has(0) || !face.Has(1) || !face.Has(2)) return;
  int order = 3;
  if (face.Has(3))
    for (int c = 0; c < 3; c++)
      if (face.corner[3][c] != face.corner[2][c]) order = 4;
  int corners[4];
  for (int k = 0; k < order; k++) {
    bool duplicate;
    corners[k] = file.model.FindOrAddPoint(face.corner[k], &duplicate);
    if (duplicate) file.numDupPoints++;
  }
  file.model.AddFace(corners, order);
}

bool DxfReader::Entity() {
  if (name == "SECTION" || name == "ENDSEC") {
    // Between sections no section's entities are read; a new one is named by its next pair.
    section.clear();
    sectionLine = name == "SECTION" ? file.numTextLines : 0;
    openedAny = openedAny || name == "SECTION";
  } else if (name == "EOF") {
    ended = true;
  }
  EndFace();
  polyface.EndVertex(file);
  if (polyface.open && name != "VERTEX") polyface.End(file);
  skipped.Begin(name.c_str(), section);
  inFace = name == "3DFACE";
  face.Clear();
  inPolyline = name == "POLYLINE";
  if (inPolyline) {
    polyface.linesBefore = file.model.numLines;
    polyface.pointsBefore = file.model.numPoints;
  }
  if (polyface.open) {
    skipped.Read();
    polyface.BeginVertex();
  }
  return !ended;  // nothing after the end belongs to the drawing
}

bool DxfReader::Flags(const int code) {
  int value;
  const char* text = SkipSpace(file.inputLine.c_str());
  const char* const word = text;
  const NumberRead read = ReadInt(text, &value);
  if (read == kNoNumber && *word == 0) return true;
  // A corner number or a flag read for its first digits ("2x", "0x2", "64x") would make another
  // mesh of the file, and one passed over would drop a face.
  if (read == kNoNumber || (*text != 0 && !IsSpace(*text)))
    return file.NotWhole("DXF_READ", word, WordEnd(word),
                         polyface.inVertex && code != 70 ? "an index" : "a whole number");
  if (read != kNumber) return true;
  if (polyface.inVertex) {
    if (code == 70) polyface.flags = value;
    else polyface.index[code - 71] = value;
    return true;
  }
  skipped.Flags(value);
  if (inPolyline && (value & 64)) {
    // The polyline's own place, kept as it was read, is no point of the mesh.
    polyface.open = true;
    skipped.Read();
    file.model.lineIndex.resize(size_t(polyface.linesBefore));
    file.model.lineMaterial.resize(size_t(polyface.linesBefore));
    file.model.numLines = polyface.linesBefore;
    if (file.model.numPoints != polyface.pointsBefore)
      file.model.SetPointCount(polyface.pointsBefore);
  }
  return true;
}

void DxfReader::Coordinate(const int code) {
  const int digit = code % 10;
  const int c = code / 10 - 1;  // 1x are x, 2x y, 3x z
  // A value that is no number leaves the coordinate as it was; one that is not finite is 0.
  const char* p = file.inputLine.c_str();
  float value;
  const bool read = file.ReadNumber("DXF_READ", p, &value);
  if (polyface.inVertex) {
    if (read && digit == 0) {
      polyface.xyz[c] = value;
      polyface.given = true;
    }
    return;
  }
  if (polyface.open) return;  // the mesh's POLYLINE: its place is none of the mesh's
  if (inFace) {
    if (read) {
      face.corner[digit][c] = value;
      face.given[digit][c] = true;
    }
    return;
  }
  if (c == 0 && digit == 0 && file.model.numLines > 0) file.model.AddLineItem(-1, -1);
  if (read) xyz[c] = value;
  if (c == 2) {
    bool duplicate;
    const int index = file.model.FindOrAddPoint(xyz, &duplicate);
    if (duplicate) file.numDupPoints++;
    file.model.AddLineItem(index, 0);
  }
}

bool DxfReader::Read() {
  int code;
  while (NextPair(&code)) {
    if (code == 0 || (code == 2 && sectionNamed)) {
      const char* value = SkipSpace(file.inputLine.c_str());
      name.assign(value, size_t(WordEnd(value) - value));
    }
    if (code == 2 && sectionNamed) section = name;
    sectionNamed = code == 0 && name == "SECTION";
    if (code == 0) {
      if (!Entity()) break;
    } else if (code == 70 || (polyface.inVertex && code >= 71 && code <= 74)) {
      if (!Flags(code)) return false;
    } else if (code >= 10 && code <= 39 && code % 10 <= (inFace ? 3 : 1)) {
      Coordinate(code);
    }
  }
  return !refused && Finish();
}

bool DxfReader::Finish() {
  if (codeWithoutValue) {
    file.Log("\nDXF_READ - Error!\n");
    file.Log("  The file ends on line %d, on group code %d without its value.\n", file.numTextLines,
             lastCode);
    return false;
  }
  if (openedAny && !ended) {
    file.Log("\nDXF_READ - Error!\n");
    if (noCode)
      file.Log("  Line %d holds no group code: the drawing stops there, before its EOF.\n",
               file.numTextLines);
    else if (sectionLine > 0)
      file.Log("  The file ends on line %d inside the section '%s' begun on line %d.\n",
               file.numTextLines, section.c_str(), sectionLine);
    else file.Log("  The file ends on line %d without its EOF.\n", file.numTextLines);
    return false;
  }
  EndFace();
  polyface.End(file);
  if (file.model.numLines > 0) file.model.AddLineItem(-1, -1);
  skipped.Report(file);
  if (polyface.leftOut > 0) {
    file.Log("\nDXF_READ - Warning!\n");
    file.Log("  Left out %d polyface mesh faces that do not name three vertices of their mesh.\n",
             polyface.leftOut);
  }
  return true;
}

}  // namespace

nxSuccess DxfFormat::Read(nxModelFile& file, FILE* input) const {
  DxfReader reader(file, input);
  return reader.Read();
}

nxSuccess DxfFormat::Write(nxModelFile& file, FILE* output) const {
  const nxModel& model = file.model;
  auto coordinates = [&](int code, int p) {
    for (int c = 0; c < 3; c++)
      fprintf(output, " %d\n%s\n", code + 10 * c, nxCoordinateText(model.pointXYZ[c][p]).Text());
  };
  fprintf(output, "  0\nSECTION\n  2\nHEADER\n");
  fprintf(output, "999\n%s created by MORPHEX.\n", file.outputName.c_str());
  fprintf(output, "999\nOriginal data in %s.\n", file.inputName.c_str());
  fprintf(output, "  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nTABLES\n  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n");
  fprintf(output, "  0\nSECTION\n  2\nENTITIES\n");
  int lines = 26;
  // The points that no LINE or 3DFACE carries go out as POINT entities.
  std::vector<bool> carried(size_t(model.numPoints), false);
  int from = -1;
  for (int i = 0; i < model.numLines; i++) {
    const int to = model.lineIndex[i];
    if (to < 0 || to >= model.numPoints) {
      from = -1;  // an end marker, or a point that is not there, ends the polyline
      continue;
    }
    if (from >= 0) {
      fprintf(output, "  0\nLINE\n  8\n  0\n");
      coordinates(10, from);
      coordinates(11, to);
      lines += 16;
      carried[size_t(from)] = carried[size_t(to)] = true;
    }
    from = to;
  }
  // A face is a 3DFACE of three or four corners (a triangle repeats its third as its fourth):
  // a triangle, and a quadrilateral that is its own fan, go out as they are; other faces as the
  // triangles that cover them. A face naming a point that is not there is left out.
  const nxModelTriangles& cut = nxTriangulateModel(model);
  auto face = [&](int f, const int* slots) {
    fprintf(output, "  0\n3DFACE\n  8\n  0\n");
    for (int k = 0; k < 4; k++) {
      coordinates(10 + k, model.faceVertex[slots[k]][f]);
      carried[size_t(model.faceVertex[slots[k]][f])] = true;
    }
    lines += 28;
  };
  for (int f = 0; f < model.numFaces; f++) {
    const int order = model.faceOrder[f];
    bool inside = true;
    for (int j = 0; j < order; j++)
      inside = inside && model.faceVertex[j][f] >= 0 && model.faceVertex[j][f] < model.numPoints;
    if (!inside) continue;
    const size_t first = cut.first[size_t(f)], end = cut.first[size_t(f) + 1];
    const int* const slots = cut.slots.data() + first;
    if (order == 4 && end - first == 6 && slots[0] == 0 && slots[1] == 1 && slots[2] == 2 &&
        slots[3] == 0 && slots[4] == 2 && slots[5] == 3) {
      const int quad[4] = {0, 1, 2, 3};
      face(f, quad);
      continue;
    }
    for (size_t t = first; t < end; t += 3) {
      const int triangle[4] = {cut.slots[t], cut.slots[t + 1], cut.slots[t + 2], cut.slots[t + 2]};
      face(f, triangle);
    }
  }
  for (int p = 0; p < model.numPoints; p++) {
    if (carried[size_t(p)]) continue;
    fprintf(output, "  0\nPOINT\n  8\n  0\n");
    coordinates(10, p);
    lines += 10;
  }
  fprintf(output, "  0\nENDSEC\n  0\nEOF\n");
  lines += 4;
  file.Log("\nDXF_WRITE - Wrote %d text lines.\n", lines);
  return true;
}

const nxModelFormat& nxDxfModelFormat() {
  static const DxfFormat format;
  return format;
}
