// The converter's files against an independent reader and writer of the same formats.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;

class InteropTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    int status;
    RunCommand("command -v assimp", &status);
    ASSERT_EQ(status, 0) << "assimp is missing: scripts/setup.sh installs assimp-utils";
  }

  // Runs assimp with the arguments and insists that it succeeded.
  std::string Assimp(const std::string& args) {
    int status;
    const std::string out = RunCommand("assimp " + args, &status);
    EXPECT_EQ(status, 0) << "assimp " << args << "\n" << out;
    return out;
  }

  // The triangles assimp reads from a file, by way of its OBJ export.
  TriangleSet AssimpTriangles(const std::string& file, bool zUp) {
    Assimp("export " + file + " assimp_out.obj");
    return ObjTriangles(Scratch.Read("assimp_out.obj"), zUp);
  }
};

// The number behind a label of "assimp info", -1 when it is missing.
int InfoCount(const std::string& info, const char* label) {
  const size_t at = info.find(label);
  return at == std::string::npos ? -1 : atoi(info.c_str() + at + strlen(label));
}

std::array<float, 6> InfoBounds(const std::string& info) {
  std::array<float, 6> box{};
  const size_t low = info.find("Minimum point");
  const size_t high = info.find("Maximum point");
  if (low == std::string::npos || high == std::string::npos) return box;
  sscanf(info.c_str() + info.find('(', low), "(%f %f %f)", &box[0], &box[1], &box[2]);
  sscanf(info.c_str() + info.find('(', high), "(%f %f %f)", &box[3], &box[4], &box[5]);
  return box;
}

std::string BoxText(const std::array<float, 6>& b) {
  return Corner(b[0], b[1], b[2]) + " / " + Corner(b[3], b[4], b[5]);
}

// A box of eight corners and twelve triangles, away from the origin and with fractions.
std::string CubeObj(bool quads) {
  std::string text =
      "v 0.5 -1.25 2\nv 3.5 -1.25 2\nv 3.5 0.75 2\nv 0.5 0.75 2\n"
      "v 0.5 -1.25 6.125\nv 3.5 -1.25 6.125\nv 3.5 0.75 6.125\nv 0.5 0.75 6.125\n";
  const int quadCorners[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                 {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
  for (const auto& q : quadCorners) {
    if (quads) {
      text += "f " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
              std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
    } else {
      text += "f " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
              std::to_string(q[2]) + "\n";
      text += "f " + std::to_string(q[0]) + " " + std::to_string(q[2]) + " " +
              std::to_string(q[3]) + "\n";
    }
  }
  return text;
}

TEST_F(InteropTest, ObjWrittenHereIsReadAlike) {
  Loaded l = Load(Scratch, "cube.obj", CubeObj(false));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.obj";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string info = Assimp("info here.obj");
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(BoxText(InfoBounds(info)), BoxText(Bounds(*l.conv)));
  EXPECT_EQ(AssimpTriangles("here.obj", false), Triangles(*l.conv));
}

TEST_F(InteropTest, ObjExportedByAssimpIsReadHere) {
  Scratch.Write("source.obj", CubeObj(true));
  Assimp("export source.obj exported.obj");
  const std::string exported = Scratch.Read("exported.obj");
  // The features this read is about are really in the file.
  for (const char* feature : {"mtllib ", "usemtl ", "//1 ", "\ng "})
    EXPECT_NE(exported.find(feature), std::string::npos) << feature << "\n" << exported;

  std::unique_ptr<nxModelConverter> source(new nxModelConverter);
  ASSERT_EQ(source->LoadModel("source.obj"), 1);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_EQ(c->LoadModel("exported.obj"), 1);
  EXPECT_EQ(c->numBad, 0);
  ASSERT_EQ(c->numPoints, 8);
  ASSERT_EQ(c->numFaces, 6);
  std::set<std::string> points, sourcePoints;
  for (int i = 0; i < 8; i++) {
    points.insert(Corner(c->pointXYZ[0][i], c->pointXYZ[1][i], c->pointXYZ[2][i]));
    sourcePoints.insert(
        Corner(source->pointXYZ[0][i], source->pointXYZ[1][i], source->pointXYZ[2][i]));
  }
  EXPECT_EQ(points, sourcePoints);
  auto quads = [](const nxModelConverter& m) {
    std::set<std::set<std::string>> faces;
    for (int f = 0; f < m.numFaces; f++) {
      EXPECT_EQ(m.faceOrder[f], 4);
      std::set<std::string> corners;
      for (int j = 0; j < m.faceOrder[f]; j++) {
        const int p = m.faceVertex[j][f];
        corners.insert(Corner(m.pointXYZ[0][p], m.pointXYZ[1][p], m.pointXYZ[2][p]));
      }
      faces.insert(corners);
    }
    return faces;
  };
  EXPECT_EQ(quads(*c), quads(*source));
}

TEST_F(InteropTest, TdsWrittenHereIsReadAlike) {
  Loaded l = Load(Scratch, "cube.obj", CubeObj(false));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.3ds";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string info = Assimp("info here.3ds");
  EXPECT_EQ(InfoCount(info, "Vertices:"), 8) << info;
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(AssimpTriangles("here.3ds", true), Triangles(*l.conv));
}

TEST_F(InteropTest, TdsExportedByAssimpIsReadHereWhateverTheNameLength) {
  for (int length : {1, 5, 10, 11, 12, 13, 20}) {
    const std::string name(size_t(length), char('a' + length % 26));
    Scratch.Write("source.obj", "o " + name + "\n" + CubeObj(false));
    std::unique_ptr<nxModelConverter> source(new nxModelConverter);
    ASSERT_EQ(source->LoadModel("source.obj"), 1);
    Assimp("export source.obj exported.3ds");
    std::unique_ptr<nxModelConverter> c(new nxModelConverter);
    ASSERT_EQ(c->LoadModel("exported.3ds"), 1) << length << ReadLog(Scratch);
    EXPECT_EQ(c->numPoints, 8) << length;
    EXPECT_EQ(c->numFaces, 12) << length;
    EXPECT_EQ(BoxText(Bounds(*c)), BoxText(Bounds(*source))) << length;
    EXPECT_EQ(Triangles(*c), Triangles(*source)) << length;
    // The exporter adds to the name; what is kept is its start, at most 11 characters.
    EXPECT_EQ(std::string(c->objectName).rfind(name.substr(0, 11), 0), 0u) << c->objectName;
    EXPECT_LE(strlen(c->objectName), 11u) << length;
  }
}

TEST_F(InteropTest, Md2IsReadAlike) {
  Md2Model m;
  m.skins = {"skin.pcx"};
  m.texCoords = {{0, 0}, {128, 0}, {128, 64}, {0, 256}};
  m.numVertices = 5;
  m.triangles = {{0, 1, 2, 0, 1, 2}, {2, 1, 3, 2, 3, 3}, {3, 4, 0, 3, 0, 0}};
  m.frames = {
      {{0.5f, 1, 2},
       {-1, 0, 3},
       "stand01",
       {{10, 0, 255}, {1, 1, 1}, {2, 9, 2}, {3, 3, 0}, {7, 200, 4}}},
      {{1, 1, 1}, {0, 0, 0}, "stand02", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}}};
  Loaded l = Load(Scratch, "model.md2", Md2File(m));
  ASSERT_EQ(l.result, 1) << ReadLog(Scratch);
  l.conv->SelectFrame(0);
  EXPECT_EQ(l.conv->numFaces, 3);
  EXPECT_EQ(AssimpTriangles("model.md2", true), Triangles(*l.conv));
}

}  // namespace
