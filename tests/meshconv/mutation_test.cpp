// Damaged copies of good files, many at once: every read ends with a sound model or a refusal,
// never outside the arrays (the sanitizers watch), and the dump of what was read can be written.
#include <gtest/gtest.h>

#include <random>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using MutationTest = nxtest::ScratchTest;

// Reads each variant through the load steps short of the log and the dump file.
void ReadVariants(const nxtest::ScratchDir& dir, const std::string& name, const std::string& good) {
  // The fixed seed gives the same damage on each run, so the round number printed by a failed
  // check is enough to repeat it.
  std::mt19937 rng(1234);
  // One converter serves all rounds, so DATA_INIT must also clear what a refused or damaged file
  // left half read.
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  for (int round = 0; round < 300; round++) {
    std::string bytes = good;
    const int changes = 1 + int(rng() % 4);
    // Up to four bytes really change: two hits may fall on the same place, and a byte may be
    // replaced by its own value.
    for (int k = 0; k < changes; k++) bytes[rng() % bytes.size()] = char(rng() % 256);
    // Every fifth round, from round 0 on, also cuts the file to between 0 and size - 1 bytes, so
    // an empty file can occur.
    if (round % 5 == 0) bytes.resize(rng() % bytes.size());
    dir.Write(name, bytes);
    c->DATA_INIT();
    c->inputName = name;
    // A refusal is a good outcome here, and the model it leaves is not checked.
    if (!c->DATA_READ()) continue;
    // Every count is within its arrays.
    for (int k = 0; k < 3; k++) ASSERT_EQ(c->pointXYZ[k].size(), size_t(c->numPoints)) << round;
    // One entry more than there are faces: the last is the total number of corners. Faces of 4 and
    // 3 corners give 0, 4, 7.
    ASSERT_EQ(c->faceStart.size(), size_t(c->numFaces) + 1) << round;
    ASSERT_EQ(size_t(c->faceStart.back()), c->faceVertex.values.size()) << round;
    ASSERT_EQ(c->lineIndex.size(), size_t(c->numLines)) << round;
    for (int f = 0; f < c->numFaces; f++) {
      // A face of no corners is allowed. A negative order has to be caught here, since the loop
      // below would just skip it.
      ASSERT_GE(c->faceOrder[f], 0);
      for (int j = 0; j < c->faceOrder[f]; j++) {
        ASSERT_GE(c->faceVertex[j][f], 0) << round;
        ASSERT_LT(c->faceVertex[j][f], c->numPoints) << round;
      }
    }
    // Frame 0 is tried in any case, and the value returned is then taken as the last index. A
    // model without frames returns 0, so the loop ends after one pass.
    for (int f = 0, last = 0; f <= last; f++) last = c->SelectFrame(f);
    // The text is thrown away; what counts is that writing it stays within the arrays.
    FILE* sink = tmpfile();
    c->TXT_WRITE(sink);
    fclose(sink);
  }
}

// The second face names texture coordinate 1 though the file has no vt line, so even the undamaged
// text has an index without a target.
TEST_F(MutationTest, DamagedObjFiles) {
  ReadVariants(scratch, "m.obj",
               "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
               "f 1//1 2//1 3//1 4//1\nf 3/1/1 2/1/1 1/1/1\nl 1 2 3 4 1\n");
}

TEST_F(MutationTest, DamagedTdsFiles) {
  std::string uv;
  PutU16(uv, 3);
  for (int i = 0; i < 6; i++) PutFloat(uv, 0.5f);
  std::string smooth;
  // One 32-bit word for each of the first object's two triangles.
  for (int i = 0; i < 2; i++) PutU32(smooth, uint32_t(i));
  const std::vector<std::array<float, 3>> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
  // The name is built with its length, 4, to keep the zero that ends it; from the bare literal the
  // string would stop before it. As chunks are nested, a damaged length can disagree with the
  // chunk around it.
  ReadVariants(scratch, "m.3ds",
               TdsFile(TdsObject("first", points, {{0, 1, 2}, {0, 2, 3}},
                                 Chunk(0x4140, uv) + Chunk(0x4150, smooth)) +
                       Chunk(0xAFFF, Chunk(0xA000, std::string("mat\0", 4))) +
                       TdsObject("second", points, {{3, 2, 1}})));
}

TEST_F(MutationTest, DamagedMd2Files) {
  Md2Model m;
  m.skins = {"a.pcx", "b.pcx"};
  m.texCoords = {{0, 0}, {64, 0}, {64, 64}};
  m.numVertices = 4;
  // Vertex 3 and texture coordinate 2 are the highest that exist, so raising either one leads out
  // of range.
  m.triangles = {{0, 1, 2, 0, 1, 2}, {2, 3, 0, 2, 1, 0}};
  // Several frames give the SelectFrame loop in ReadVariants more than one to step through.
  for (int f = 0; f < 3; f++)
    m.frames.push_back({{1, 1, 1}, {0, 0, 0}, "run" + std::to_string(f), {{1, 2, 3}, {4, 5, 6}}});
  ReadVariants(scratch, "m.md2", Md2File(m));
}

}  // namespace

// Some index lists end with -1 and others stop without it, and the last face list has no commas,
// so the damage meets several ways of ending and separating.
TEST_F(MutationTest, DamagedInventorFiles) {
  ReadVariants(scratch, "m.iv",
               "#Inventor V2.0 ascii\nSeparator {\n BaseColor { rgb [ 1 0 0, 0 1 0 ] }\n"
               " Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
               " Normal { vector [ 0 0 1, 0 1 0 ] }\n"
               " IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
               "  materialIndex [ 1, 1, 0, -1 ] normalIndex [ 0, 1, 1, -1, 1, 0, 0, -1 ] }\n"
               " IndexedLineSet { coordIndex [ 0, 1, -1, 2, 3 ] materialIndex [ 1, 1 ] }\n"
               " IndexedTriangleStripSet { vertexProperty VertexProperty {\n"
               "  vertex [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] normal [ 0 0 1, 0 0 1 ] }\n"
               "  coordIndex [ 0, 1, 2, 3, -1, 3, 2, 1 ] }\n"
               " Material { diffuseColor 1 1 1 } Coordinate4 { point [ 0 0 0 1, 2 2 2 2 ] }\n"
               " IndexedFaceSet { coordIndex [ 0 1 0 ] } Normal { vector [ 1 0 0 ] }\n"
               "}\n");
}

// The counts stand ahead of their blocks, so one changed digit makes a count disagree with the
// items that follow; controlpoints has no count at all.
TEST_F(MutationTest, DamagedHrcFiles) {
  ReadVariants(scratch, "m.hrc",
               "HRCH: v3.00\nmodel\n{\nmesh\n{\nvertices 4\n{\n[0] position 0 0 0\n"
               "[1] position 1 0 0\n[2] position 1 1 0\n[3] position 0 1 0\n}\npolygons 1\n{\n"
               "[0] nodes 4\n{\n[0] vertex 0\nnormal 0 0 1\n[1] vertex 1\n[2] vertex 2\n"
               "[3] vertex 3\n}\nmaterial 2\n}\nedges 1\n{\n[0] vertices 0 3\n}\n}\nspline\n{\n"
               "controlpoints\n{\n[0] position 0 0 0\n[1] position 5 5 5\n}\n}\n}\n");
}

// Two blocks, of four points and three: damage to a begin or end line leaves them unbalanced.
TEST_F(MutationTest, DamagedSmfFiles) {
  ReadVariants(scratch, "m.smf",
               "#$SMF 1.0\nbegin\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\nend\n"
               "begin\nv 0 0 1\nv 1 0 1\nv 1 1 1\nf 1 2 3\nf 3 2 1\nend\n");
}
