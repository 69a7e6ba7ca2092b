// The converter's files against an independent reader and writer of the same formats.
#include <gtest/gtest.h>

#include <algorithm>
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

// Insists that a tool is on the path: the interop tests fail, never skip, without it.
void RequireTool(const char* tool, const char* package) {
  int status;
  RunCommand(std::string("command -v ") + tool, &status);
  ASSERT_EQ(status, 0) << tool << " is missing: scripts/setup.sh installs " << package;
}

// The number behind "label" on admesh's report of a file (the original facet count).
float AdmeshValue(const std::string& report, const char* label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  const size_t colon = report.find_first_of(":=", at + strlen(label));
  return colon == std::string::npos ? -1 : float(atof(report.c_str() + colon + 1));
}

TEST_F(InteropTest, StlWrittenHereIsReadByAdmeshAndAssimp) {
  RequireTool("admesh", "admesh");
  // Quadrilaterals go out as two facets each.
  Loaded l = Load(Scratch, "cube.obj", CubeObj(true));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.stl";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  int status;
  const std::string report = RunCommand("admesh here.stl", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("ASCII STL"), std::string::npos) << report;
  EXPECT_EQ(AdmeshValue(report, "Number of facets"), 12.0f) << report;
  const std::array<float, 6> box = Bounds(*l.conv);
  const char* const labels[6] = {"Min X", "Min Y", "Min Z", "Max X", "Max Y", "Max Z"};
  for (int k = 0; k < 6; k++)
    EXPECT_NEAR(AdmeshValue(report, labels[k]), box[size_t(k)], 1e-5) << labels[k] << report;

  const std::string info = Assimp("info here.stl");
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(BoxText(InfoBounds(info)), BoxText(box));
  EXPECT_EQ(AssimpTriangles("here.stl", false), Triangles(*l.conv));
}

TEST_F(InteropTest, StlExportedByAssimpIsReadHere) {
  Scratch.Write("source.obj", CubeObj(false));
  Assimp("export source.obj exported.stl -f stl");
  ASSERT_EQ(Scratch.Read("exported.stl").rfind("solid", 0), 0u) << "not the text form";
  std::unique_ptr<nxModelConverter> source(new nxModelConverter);
  ASSERT_EQ(source->LoadModel("source.obj"), 1);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_EQ(c->LoadModel("exported.stl"), 1) << ReadLog(Scratch);
  EXPECT_EQ(c->numBad, 0);
  EXPECT_EQ(c->numFaces, 12);
  EXPECT_EQ(c->numPoints, 8);  // the corners the facets share are merged
  EXPECT_EQ(Triangles(*c), Triangles(*source));
}

TEST_F(InteropTest, AseWrittenHereIsReadByAssimp) {
  Loaded l = Load(Scratch, "cube.obj", CubeObj(false));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.ase";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string info = Assimp("info here.ase");
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(AssimpTriangles("here.ase", true), Triangles(*l.conv));
}

TEST_F(InteropTest, DxfWrittenHerePassesAnAudit) {
  RequireTool("/usr/bin/python3", "python3");
  Loaded l =
      Load(Scratch, "lines.obj", "v 0 0 0\nv 1.5 0 0\nv 1.5 2 0\nv 0 2 3.25\nl 1 2 3 4\nl 4 1\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.dxf";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  Scratch.Write(
      "audit.py",
      "import ezdxf\n"
      "doc = ezdxf.readfile('here.dxf')\n"
      "auditor = doc.audit()\n"
      "print('errors', len(auditor.errors))\n"
      "for e in doc.modelspace().query('LINE'):\n"
      "    s, t = e.dxf.start, e.dxf.end\n"
      "    print('line %.3f %.3f %.3f %.3f %.3f %.3f' % (s.x, s.y, s.z, t.x, t.y, t.z))\n");
  int status;
  const std::string out = RunCommand("/usr/bin/python3 audit.py", &status);
  ASSERT_EQ(status, 0) << "python3-ezdxf is missing or refused the file (scripts/setup.sh)\n"
                       << out;
  EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
  for (const char* line :
       {"line 0.000 0.000 0.000 1.500 0.000 0.000", "line 1.500 0.000 0.000 1.500 2.000 0.000",
        "line 1.500 2.000 0.000 0.000 2.000 3.250", "line 0.000 2.000 3.250 0.000 0.000 0.000"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(InteropTest, DxfLinesWrittenByEzdxfAreReadAsItemPairs) {
  Scratch.Write("make.py",
                "import ezdxf\n"
                "doc = ezdxf.new('R12')\n"
                "msp = doc.modelspace()\n"
                "msp.add_line((0, 0, 0), (2.5, 0, 1))\n"
                "msp.add_line((2.5, 0, 1), (2.5, 4, 1))\n"
                "doc.saveas('ez.dxf')\n");
  int status;
  const std::string out = RunCommand("/usr/bin/python3 make.py", &status);
  ASSERT_EQ(status, 0) << "python3-ezdxf is missing (scripts/setup.sh)\n" << out;
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_EQ(c->LoadModel("ez.dxf"), 1) << ReadLog(Scratch);
  // The header's own points come first, each a polyline of its own; the two entities are the
  // last two pairs.
  std::vector<std::vector<std::string>> polylines(1);
  for (int i = 0; i < c->numLines; i++) {
    const int p = c->lineIndex[i];
    if (p == -1) {
      if (!polylines.back().empty()) polylines.emplace_back();
      continue;
    }
    polylines.back().push_back(Corner(c->pointXYZ[0][p], c->pointXYZ[1][p], c->pointXYZ[2][p]));
  }
  if (polylines.back().empty()) polylines.pop_back();
  ASSERT_GE(polylines.size(), 2u);
  const std::vector<std::string> first = {Corner(0, 0, 0), Corner(2.5f, 0, 1)};
  const std::vector<std::string> second = {Corner(2.5f, 0, 1), Corner(2.5f, 4, 1)};
  EXPECT_EQ(polylines[polylines.size() - 2], first);
  EXPECT_EQ(polylines.back(), second);
}

TEST_F(InteropTest, PovSceneRendersSomethingBesideTheBackground) {
  RequireTool("povray", "povray and povray-includes");
  // A box large enough for the fixed camera at -300 with its 20 degree view.
  Loaded l = Load(Scratch, "cube.obj",
                  "v -30 -30 -30\nv 30 -30 -30\nv 30 30 -30\nv -30 30 -30\n"
                  "v -30 -30 30\nv 30 -30 30\nv 30 30 30\nv -30 30 30\n"
                  "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "scene.pov";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  int status;
  const std::string out =
      RunCommand("(povray +Iscene.pov +Oscene.ppm +FP +W64 +H48 -D) 2>&1", &status);
  ASSERT_TRUE(Scratch.Exists("scene.ppm")) << out;
  const std::string image = Scratch.Read("scene.ppm");
  // A binary P6 file of 64 x 48 pixels, each three bytes.
  ASSERT_EQ(image.rfind("P6", 0), 0u);
  ASSERT_GE(image.size(), size_t(64 * 48 * 3));
  const std::string pixels = image.substr(image.size() - 64 * 48 * 3);
  const std::string corner = pixels.substr(0, 3);  // the corner shows the background
  int other = 0;
  for (size_t i = 0; i < pixels.size(); i += 3)
    if (pixels.compare(i, 3, corner) != 0) other++;
  EXPECT_GT(other, 64 * 48 / 20) << out;
}

}  // namespace
