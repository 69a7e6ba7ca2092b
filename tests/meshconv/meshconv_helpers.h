// Fixtures of the converter tests: model files built byte by byte, loads, and the outside tool.
#ifndef NX_TESTS_MESHCONV_HELPERS_H
#define NX_TESTS_MESHCONV_HELPERS_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "meshconv/modelconverter.h"
#include "testkit/scratch.h"

namespace nxmeshtest {

// Little-endian fields appended to a byte string.
void PutU16(std::string& bytes, uint32_t value);
void PutU32(std::string& bytes, uint32_t value);
void PutFloat(std::string& bytes, float value);

// A 3DS chunk: tag, length (the real one unless given) and body.
std::string Chunk(uint16_t tag, const std::string& body, int64_t length = -1);
// A 3DS file of one editor section holding the given chunks (version 3 at offset 28), and a
// keyframer section of the other chunks when there are any.
std::string TdsFile(const std::string& editorChunks,
                    const std::string& keyframerChunks = std::string());
// A named object of one trimesh with these points and triangles (corners as the file stores
// them) and optional extra trimesh chunks.
std::string TdsObject(const std::string& name, const std::vector<std::array<float, 3>>& points,
                      const std::vector<std::array<int, 3>>& faces,
                      const std::string& extra = std::string());

struct Md2Frame {
  float scale[3];
  float translate[3];
  std::string name;                              // at most 16 characters
  std::vector<std::array<uint8_t, 3>> vertices;  // packed x, y, z
};

struct Md2Model {
  int skinWidth = 256;
  int skinHeight = 256;
  std::vector<std::string> skins;
  std::vector<std::array<int, 2>> texCoords;  // s, t
  std::vector<std::array<int, 6>> triangles;  // 3 vertex, then 3 texture-coordinate indices
  int numVertices = 0;
  std::vector<Md2Frame> frames;
};

// The file bytes with the sections in order behind the header; header words can be replaced
// afterwards with SetWord (field index 0 to 16).
std::string Md2File(const Md2Model& model);
void SetWord(std::string& bytes, int field, int32_t value);

// A converter that has loaded the named file written with the bytes, asked to write its dump;
// result is 1 when LoadModel's result was ok, 0 otherwise. The log holds this load's lines only.
struct Loaded {
  std::unique_ptr<nxModelConverter> conv;
  int result;
  std::string message;   // the load's error blocks
  std::string warnings;  // and its warning blocks
};
Loaded Load(const nxtest::ScratchDir& dir, const std::string& name, const std::string& bytes);

// The converter's log of the last load (read from "morphex.log").
std::string ReadLog(const nxtest::ScratchDir& dir);

// Runs a shell command; its standard output, and the exit status in *status.
std::string RunCommand(const std::string& command, int* status);

// Triangles as sets of three corner coordinates printed with six decimals, so that winding
// and numbering do not matter; polygons count as fans round their first corner.
typedef std::set<std::set<std::string>> TriangleSet;
std::string Corner(float x, float y, float z);
TriangleSet Triangles(const nxModel& conv);
// The triangles of an OBJ text (polygons as fans), coordinates mapped by mapAxes when given.
TriangleSet ObjTriangles(const std::string& text, bool zUpToYUp = false);
// The same with each triangle's corners in their order round it (started at the least), so
// that a triangle turned the other way is another triangle.
typedef std::set<std::vector<std::string>> OrientedSet;
OrientedSet OrientedTriangles(const nxModel& conv);
OrientedSet ObjOrientedTriangles(const std::string& text, bool zUpToYUp = false);

// Polygons as their corners' coordinates, in order: the converter's faces, and the faces of an
// OBJ text (coordinates mapped as ObjTriangles maps them).
typedef std::array<double, 3> Vector;
typedef std::vector<Vector> Polygon;
std::vector<Polygon> Polygons(const nxModel& conv);
std::vector<Polygon> ObjPolygons(const std::string& text, bool zUpToYUp = false);
// A polygon's area vector: its normal, as long as its area (Newell's sum, sound for concave
// polygons too).
Vector AreaVector(const Polygon& polygon);
double Length(const Vector& v);
// The triangles of polygons with their corners in order round them (started at the least).
OrientedSet OrientedOf(const std::vector<Polygon>& triangles);

// Bounding box min x, y, z, max x, y, z of the converter's points.
std::array<float, 6> Bounds(const nxModel& conv);

}  // namespace nxmeshtest

#endif
