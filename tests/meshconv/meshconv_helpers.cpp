/*
 * Supplies the mesh converter tests with input files and with forms of geometry that can be
 * compared. The Put functions append little-endian values to a string; Chunk, TdsFile, TdsObject
 * and Md2File build whole files from them, which Load writes to the scratch directory and passes
 * to a new converter. The other half turns a loaded model or OBJ text into polygons or sets of
 * triangles. Corners become fixed-format text there, so sets from different sources match
 * regardless of point numbering or triangle order.
 */
#include "meshconv/meshconv_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace nxmeshtest {

// Low byte first whatever the host's byte order. Bits above the lowest 16 are dropped, so 65537 is
// written as 1.
void PutU16(std::string& bytes, uint32_t value) {
  bytes += char(value & 0xFF);
  bytes += char((value >> 8) & 0xFF);
}

void PutU32(std::string& bytes, uint32_t value) {
  PutU16(bytes, value & 0xFFFF);
  PutU16(bytes, value >> 16);
}

void PutFloat(std::string& bytes, float value) {
  // The bits are copied unchanged, not converted: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  PutU32(bytes, bits);
}

std::string Chunk(uint16_t tag, const std::string& body, int64_t length) {
  std::string bytes;
  PutU16(bytes, tag);
  // The length counts the 6 bytes of tag and length as well, so a 4-byte body gives 10. A length
  // of 0 or more is written as given, even if it disagrees with the body, which allows damaged
  // chunks.
  PutU32(bytes, uint32_t(length < 0 ? int64_t(body.size() + 6) : length));
  return bytes + body;
}

std::string TdsFile(const std::string& editorChunks, const std::string& keyframerChunks) {
  std::string version;
  PutU32(version, 3);
  std::string meshVersion;
  PutU32(meshVersion, 3);
  // Inner chunks are built first, since each outer length depends on their size. The keyframer
  // chunk is left out altogether when it has no content.
  return Chunk(0x4D4D,
               Chunk(0x0002, version) + Chunk(0x3D3D, Chunk(0x3D3E, meshVersion) + editorChunks) +
                   (keyframerChunks.empty() ? std::string() : Chunk(0xB000, keyframerChunks)));
}

std::string TdsObject(const std::string& name, const std::vector<std::array<float, 3>>& points,
                      const std::vector<std::array<int, 3>>& faces, const std::string& extra) {
  std::string pointBody;
  // The count has 16 bits, so up to 65535 points can be described; the same holds for faces below.
  PutU16(pointBody, uint32_t(points.size()));
  for (const auto& p : points)
    for (float v : p) PutFloat(pointBody, v);
  std::string faceBody;
  PutU16(faceBody, uint32_t(faces.size()));
  for (const auto& f : faces) {
    // A face is four 16-bit words: three point indices, then a constant 7.
    for (int v : f) PutU16(faceBody, uint32_t(v));
    PutU16(faceBody, 7);
  }
  // The name ends with a zero byte, and the mesh chunk follows directly. The extra chunks go
  // inside the mesh chunk, behind points and faces.
  return Chunk(0x4000,
               name + std::string(1, '\0') +
                   Chunk(0x4100, Chunk(0x4110, pointBody) + Chunk(0x4120, faceBody) + extra));
}

// Word 0 is the identifier and word 16, at byte 64, the last of the MD2 header. Four bytes replace
// four, so the offsets of everything behind stay valid.
void SetWord(std::string& bytes, int field, int32_t value) {
  std::string word;
  PutU32(word, uint32_t(value));
  bytes.replace(size_t(4 * field), 4, word);
}

std::string Md2File(const Md2Model& m) {
  std::string skins, texCoords, triangles, frames;
  for (const std::string& s : m.skins) {
    // Longer names are cut and shorter ones padded with zeros; a name of exactly 64 characters
    // gets no terminator.
    std::string name = s.substr(0, 64);
    name.resize(64, '\0');
    skins += name;
  }
  for (const auto& st : m.texCoords) {
    PutU16(texCoords, uint32_t(st[0]));
    PutU16(texCoords, uint32_t(st[1]));
  }
  for (const auto& t : m.triangles)
    for (int v : t) PutU16(triangles, uint32_t(v));
  for (const Md2Frame& f : m.frames) {
    for (float v : f.scale) PutFloat(frames, v);
    for (float v : f.translate) PutFloat(frames, v);
    std::string name = f.name.substr(0, 16);
    name.resize(16, '\0');
    frames += name;
    // Each frame gets exactly numVertices entries, with missing ones as zeros and surplus ones
    // ignored, to agree with the frame size in the header.
    for (int v = 0; v < m.numVertices; v++) {
      const std::array<uint8_t, 3> xyz =
          v < int(f.vertices.size()) ? f.vertices[size_t(v)] : std::array<uint8_t, 3>{0, 0, 0};
      for (uint8_t b : xyz) frames += char(b);
      frames += char(0);
    }
  }
  // One GL command list, just its end marker: outside readers insist on a section in the file.
  const std::string glCommands(4, '\0');
  std::string header = "IDP2";
  // The identifier and 16 words make 17 * 4 = 68 bytes. Each later offset adds the size of the
  // section before it, so this order must match the concatenation in the return.
  const int32_t ofsSkins = 68;
  const int32_t ofsTex = ofsSkins + int32_t(skins.size());
  const int32_t ofsTri = ofsTex + int32_t(texCoords.size());
  const int32_t ofsFrames = ofsTri + int32_t(triangles.size());
  const int32_t ofsGl = ofsFrames + int32_t(frames.size());
  const int32_t ofsEnd = ofsGl + int32_t(glCommands.size());
  // A frame takes 40 bytes for scale, translate and name plus 4 per vertex: 56 for four vertices.
  const int32_t words[16] = {8,
                             m.skinWidth,
                             m.skinHeight,
                             40 + 4 * m.numVertices,
                             int32_t(m.skins.size()),
                             m.numVertices,
                             int32_t(m.texCoords.size()),
                             int32_t(m.triangles.size()),
                             1,
                             int32_t(m.frames.size()),
                             ofsSkins,
                             ofsTex,
                             ofsTri,
                             ofsFrames,
                             ofsGl,
                             ofsEnd};
  for (int32_t w : words) PutU32(header, uint32_t(w));
  return header + skins + texCoords + triangles + frames + glCommands;
}

Loaded Load(const nxtest::ScratchDir& dir, const std::string& name, const std::string& bytes) {
  dir.Write(name, bytes);
  // The log is appended to: each load's own lines stand alone in it.
  unlink((dir.Path() + "/morphex.log").c_str());
  Loaded loaded;
  // The returned Loaded owns the converter, so tests can go on using it after the load, failed or
  // not.
  loaded.conv.reset(new nxModelConverter);
  loaded.conv->dumpOnLoad = 1;
  // The name is passed without dir's path, so relative names have to resolve to the scratch
  // directory.
  const nxModelLoadResult result = loaded.conv->LoadModel(name.c_str());
  loaded.result = result.ok ? 1 : 0;
  loaded.message = result.message;
  loaded.warnings = result.warnings;
  return loaded;
}

std::string ReadLog(const nxtest::ScratchDir& dir) { return dir.Read("morphex.log"); }

// The status is what pclose returns, a wait status and not the plain exit code; -1 means the pipe
// could not be opened. The command's error output is discarded.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  // Reading on to the end before pclose lets the command finish writing, however much it prints.
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  *status = pclose(pipe);
  return out;
}

// Six decimals make the text usable as a key: coordinates that differ only beyond them count as
// equal.
std::string Corner(float x, float y, float z) {
  char text[128];
  // Adding 0 turns -0 into 0, so that both print alike.
  snprintf(text, sizeof text, "%.6f %.6f %.6f", double(x + 0.0f), double(y + 0.0f),
           double(z + 0.0f));
  return text;
}

TriangleSet Triangles(const nxModel& c) {
  TriangleSet set;
  for (int f = 0; f < c.numFaces; f++) {
    // Fans the face from corner 0: a quad gives (0, 1, 2) and (0, 2, 3), a face with fewer than
    // three corners nothing.
    for (int k = 0; k + 2 < c.faceOrder[f]; k++) {
      // A set of corners forgets their order, so triangles wound in opposite directions compare
      // equal. Use OrientedTriangles where winding matters.
      std::set<std::string> corners;
      for (int j : {0, k + 1, k + 2}) {
        const int p = c.faceVertex[j][f];
        corners.insert(Corner(c.pointXYZ[0][p], c.pointXYZ[1][p], c.pointXYZ[2][p]));
      }
      set.insert(corners);
    }
  }
  return set;
}

namespace {

// Rotates the smallest text to the front and keeps the cyclic order: (c, a, b) becomes (a, b, c),
// while the reverse winding (a, c, b) stays distinct.
std::vector<std::string> Oriented(std::vector<std::string> corners) {
  std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
  return corners;
}

}  // namespace

OrientedSet OrientedTriangles(const nxModel& c) {
  OrientedSet set;
  for (int f = 0; f < c.numFaces; f++) {
    for (int k = 0; k + 2 < c.faceOrder[f]; k++) {
      std::vector<std::string> corners;
      for (int j : {0, k + 1, k + 2}) {
        const int p = c.faceVertex[j][f];
        corners.push_back(Corner(c.pointXYZ[0][p], c.pointXYZ[1][p], c.pointXYZ[2][p]));
      }
      set.insert(Oriented(corners));
    }
  }
  return set;
}

// The triangles of each OBJ face, fanned from its first corner.
template <typename Visit>
void ForEachObjFanTriangle(const std::string& text, bool zUpToYUp, Visit visit) {
  for (const Polygon& polygon : ObjPolygons(text, zUpToYUp)) {
    // Written as k + 1 < size because size - 2 would wrap around for an unsigned size below 2.
    for (size_t k = 1; k + 1 < polygon.size(); k++) {
      std::vector<std::string> triangle;
      for (const Vector& p : {polygon[0], polygon[k], polygon[k + 1]})
        triangle.push_back(Corner(float(p[0]), float(p[1]), float(p[2])));
      visit(triangle);
    }
  }
}

OrientedSet ObjOrientedTriangles(const std::string& text, bool zUpToYUp) {
  OrientedSet oriented;
  ForEachObjFanTriangle(text, zUpToYUp, [&](const std::vector<std::string>& triangle) {
    oriented.insert(Oriented(triangle));
  });
  return oriented;
}

TriangleSet ObjTriangles(const std::string& text, bool zUpToYUp) {
  TriangleSet set;
  ForEachObjFanTriangle(text, zUpToYUp, [&](const std::vector<std::string>& triangle) {
    // Sorting into a set drops the winding, matching what Triangles does for a model.
    set.insert(std::set<std::string>(triangle.begin(), triangle.end()));
  });
  return set;
}

// Keeps faces whole, with corners in model order and no fanning.
std::vector<Polygon> Polygons(const nxModel& c) {
  std::vector<Polygon> polygons;
  for (int f = 0; f < c.numFaces; f++) {
    Polygon polygon;
    for (int j = 0; j < c.faceOrder[f]; j++) {
      const int p = c.faceVertex[j][f];
      polygon.push_back({c.pointXYZ[0][p], c.pointXYZ[1][p], c.pointXYZ[2][p]});
    }
    polygons.push_back(polygon);
  }
  return polygons;
}

std::vector<Polygon> ObjPolygons(const std::string& text, bool zUpToYUp) {
  std::vector<Vector> points;
  std::vector<Polygon> polygons;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "v") {
      // Coordinates absent from the line stay 0.
      float p[3] = {0, 0, 0};
      words >> p[0] >> p[1] >> p[2];
      // Back from (x, z, -y) to the file's own axes.
      if (zUpToYUp) points.push_back({p[0], -p[2], p[1]});
      else points.push_back({p[0], p[1], p[2]});
    } else if (keyword == "f") {
      // OBJ indices count from 1, and stoi stops at the first slash, so "5/2/1" picks points[4].
      // Points must come before the faces using them: at() throws for an index not yet read, and
      // for 0 or negative ones.
      Polygon polygon;
      std::string token;
      while (words >> token) polygon.push_back(points.at(size_t(std::stoi(token) - 1)));
      polygons.push_back(polygon);
    }
  }
  return polygons;
}

// Newell's method: the edge terms add up to a vector along the normal whose length is the area.
// The counter-clockwise unit square in the xy plane gives (0, 0, 1); reversing the corners flips
// the sign, and an empty polygon gives zero.
Vector AreaVector(const Polygon& polygon) {
  Vector sum = {0, 0, 0};
  for (size_t i = 0; i < polygon.size(); i++) {
    const Vector& p = polygon[i];
    // The modulo closes the outline with the edge from the last corner to the first.
    const Vector& q = polygon[(i + 1) % polygon.size()];
    sum[0] += (p[1] - q[1]) * (p[2] + q[2]) / 2;
    sum[1] += (p[2] - q[2]) * (p[0] + q[0]) / 2;
    sum[2] += (p[0] - q[0]) * (p[1] + q[1]) / 2;
  }
  return sum;
}

double Length(const Vector& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Expects triangles: a larger polygon is not fanned but becomes a single entry with all its
// corners.
OrientedSet OrientedOf(const std::vector<Polygon>& triangles) {
  OrientedSet set;
  for (const Polygon& t : triangles) {
    std::vector<std::string> corners;
    for (const Vector& p : t) corners.push_back(Corner(float(p[0]), float(p[1]), float(p[2])));
    set.insert(Oriented(corners));
  }
  return set;
}

std::array<float, 6> Bounds(const nxModel& c) {
  // Minimums are in 0 to 2, maximums in 3 to 5. Without points the box stays inside out, at 1e30
  // and -1e30.
  std::array<float, 6> box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (int i = 0; i < c.numPoints; i++) {
    for (int k = 0; k < 3; k++) {
      box[size_t(k)] = std::min(box[size_t(k)], c.pointXYZ[k][i]);
      box[size_t(k + 3)] = std::max(box[size_t(k + 3)], c.pointXYZ[k][i]);
    }
  }
  return box;
}

}  // namespace nxmeshtest
