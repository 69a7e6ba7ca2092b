// The converter's files against an independent reader and writer of the same formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "meshconv/textformats.h"
#include "meshconv/triangulate.h"

namespace {

using namespace nxmeshtest;

// Test fixture in which the converter and the outside tools meet over files: both open the same
// relative names, so what a test puts there through scratch is what either side reads. The helpers
// turn the tool's answer into the same corner texts and triangle sets that the nxmeshtest helpers
// make from a loaded model, so the two can be compared directly.
class InteropTest : public nxtest::ScratchTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest pass over the test body, so without assimp a test fails
    // here with the install hint and not later with a puzzling one.
    int status;
    RunCommand("command -v assimp", &status);
    ASSERT_EQ(status, 0) << "assimp is missing: scripts/setup.sh installs assimp-utils";
  }

  // Runs assimp with the arguments and insists that it succeeded.
  std::string Assimp(const std::string& args) {
    int status;
    const std::string out = RunCommand("assimp " + args, &status);
    // EXPECT and not ASSERT, because the fatal form cannot be used in a function that returns a
    // value. After a failure the caller still gets the tool's output and runs on.
    EXPECT_EQ(status, 0) << "assimp " << args << "\n" << out;
    return out;
  }

  // The triangles assimp reads from a file, by way of its OBJ export.
  TriangleSet AssimpTriangles(const std::string& file, bool zUp) {
    // The export is left in assimp_out.obj. Tests read that file again right after this call to
    // compare the direction of the faces, so the name and the order of the two calls matter; the
    // next call overwrites it.
    Assimp("export " + file + " assimp_out.obj");
    return ObjTriangles(scratch.Read("assimp_out.obj"), zUp);
  }
};

// The number behind a label of "assimp info", -1 when it is missing.
int InfoCount(const std::string& info, const char* label) {
  // The first occurrence of the label counts. atoi skips the blanks after it and stops at the
  // first character that is no digit, so "Faces:   12" followed by a line break gives 12. The
  // label has to include its colon, or atoi would stop there and give 0.
  const size_t at = info.find(label);
  return at == std::string::npos ? -1 : atoi(info.c_str() + at + strlen(label));
}

// Gives the smallest x, y, z and then the largest, the order in which BoxText prints them. The
// numbers are taken from the first bracket after each label. If either label is missing the box
// stays all zeros, which the boxes compared in these tests do not match.
std::array<float, 6> InfoBounds(const std::string& info) {
  std::array<float, 6> box{};
  const size_t low = info.find("Minimum point");
  const size_t high = info.find("Maximum point");
  if (low == std::string::npos || high == std::string::npos) return box;
  sscanf(info.c_str() + info.find('(', low), "(%f %f %f)", &box[0], &box[1], &box[2]);
  sscanf(info.c_str() + info.find('(', high), "(%f %f %f)", &box[3], &box[4], &box[5]);
  return box;
}

// Boxes are compared as text, so both sides go through the same rounding and a failure prints
// coordinates that can be read.
std::string BoxText(const std::array<float, 6>& b) {
  return Corner(b[0], b[1], b[2]) + " / " + Corner(b[3], b[4], b[5]);
}

// A box of eight corners and twelve triangles, away from the origin and with fractions.
std::string CubeObj(bool quads) {
  // Corners 1 to 4 lie at z = 2 and corners 5 to 8 above them in the same order, so corner k + 4
  // is over corner k. Every coordinate is a binary fraction, held exactly by a float, and the
  // texts can be compared without a tolerance.
  std::string text =
      "v 0.5 -1.25 2\nv 3.5 -1.25 2\nv 3.5 0.75 2\nv 0.5 0.75 2\n"
      "v 0.5 -1.25 6.125\nv 3.5 -1.25 6.125\nv 3.5 0.75 6.125\nv 0.5 0.75 6.125\n";
  // Corner numbers start at 1, as OBJ counts. Each side runs counter-clockwise seen from outside:
  // 1 4 3 2 on the bottom has its normal along -z, 5 6 7 8 on top along +z. The tests that compare
  // direction rely on this.
  const int quadCorners[6][4] = {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5},
                                 {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}};
  for (const auto& q : quadCorners) {
    if (quads) {
      text += "f " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
              std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
    } else {
      // Cut along the diagonal from the first to the third corner: 1 4 3 2 becomes 1 4 3 and 1 3
      // 2, both turning as the quadrilateral did.
      text += "f " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
              std::to_string(q[2]) + "\n";
      text += "f " + std::to_string(q[0]) + " " + std::to_string(q[2]) + " " +
              std::to_string(q[3]) + "\n";
    }
  }
  return text;
}

TEST_F(InteropTest, ObjWrittenHereIsReadAlike) {
  Loaded l = Load(scratch, "cube.obj", CubeObj(false));
  ASSERT_EQ(l.result, 1);
  // The ending of outputName picks the format that DATA_WRITE produces; nothing else is set
  // between loading and writing.
  l.conv->outputName = "here.obj";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string info = Assimp("info here.obj");
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(BoxText(InfoBounds(info)), BoxText(Bounds(*l.conv)));
  EXPECT_EQ(AssimpTriangles("here.obj", false), Triangles(*l.conv));
  // Reads the assimp_out.obj that the line before has just made. The comparison before this one is
  // about which corners belong together, this one about the way they run round.
  EXPECT_EQ(ObjOrientedTriangles(scratch.Read("assimp_out.obj")), OrientedTriangles(*l.conv));
}

TEST_F(InteropTest, ObjExportedByAssimpIsReadHere) {
  scratch.Write("source.obj", CubeObj(true));
  Assimp("export source.obj exported.obj");
  const std::string exported = scratch.Read("exported.obj");
  // The features this read is about are really in the file.
  for (const char* feature : {"mtllib ", "usemtl ", "//1 ", "\ng "})
    EXPECT_NE(exported.find(feature), std::string::npos) << feature << "\n" << exported;

  // The source is loaded through the converter as well and serves as the reference, so the
  // comparison is between two files read by the same code, one of them having passed through
  // assimp.
  std::unique_ptr<nxModelConverter> source(new nxModelConverter);
  ASSERT_TRUE(source->LoadModel("source.obj").ok);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_TRUE(c->LoadModel("exported.obj").ok);
  EXPECT_EQ(c->numBad, 0);
  // Fatal, because the loop below reads indices 0 to 7 of both models' points.
  ASSERT_EQ(c->numPoints, 8);
  ASSERT_EQ(c->numFaces, 6);
  // Sets, because the exporter is free to number the points in another order.
  std::set<std::string> points, sourcePoints;
  for (int i = 0; i < 8; i++) {
    points.insert(Corner(c->pointXYZ[0][i], c->pointXYZ[1][i], c->pointXYZ[2][i]));
    sourcePoints.insert(
        Corner(source->pointXYZ[0][i], source->pointXYZ[1][i], source->pointXYZ[2][i]));
  }
  EXPECT_EQ(points, sourcePoints);
  // Each face becomes the set of its corner texts, and the model the set of its faces. Neither the
  // order of the faces, nor the corner a face starts at, nor its direction counts, only which four
  // places belong together.
  auto quads = [](const nxModel& m) {
    std::set<std::set<std::string>> faces;
    for (int f = 0; f < m.numFaces; f++) {
      EXPECT_EQ(m.faceOrder[f], 4);
      std::set<std::string> corners;
      for (int j = 0; j < m.faceOrder[f]; j++) {
        // faceVertex is indexed by the corner's slot first and the face second, and pointXYZ by
        // the axis first and the point second.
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
  // Quadrilaterals go out as two triangles each, turned the way they were.
  Loaded l = Load(scratch, "cube.obj", CubeObj(true));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.3ds";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string info = Assimp("info here.3ds");
  // Eight vertices for twelve triangles: the corners have to stay shared in the file and not be
  // written anew for each triangle.
  EXPECT_EQ(InfoCount(info, "Vertices:"), 8) << info;
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  // The true says that the format has z up. assimp exports it with y up, and the helper turns the
  // coordinates back before comparing.
  EXPECT_EQ(AssimpTriangles("here.3ds", true), Triangles(*l.conv));
  EXPECT_EQ(ObjOrientedTriangles(scratch.Read("assimp_out.obj"), true), OrientedTriangles(*l.conv));
}

TEST_F(InteropTest, TdsExportedByAssimpIsReadHereWhateverTheNameLength) {
  // The lengths lie on both sides of the 11 characters that the converter keeps: 10, 11 and 12 are
  // the close cases, 20 is well beyond.
  for (int length : {1, 5, 10, 11, 12, 13, 20}) {
    // Each length gets a letter of its own, 5 giving "fffff" and 11 eleven times "l", so a name
    // left over from an earlier round could not pass for this one's.
    const std::string name(size_t(length), char('a' + length % 26));
    scratch.Write("source.obj", "o " + name + "\n" + CubeObj(false));
    std::unique_ptr<nxModelConverter> source(new nxModelConverter);
    ASSERT_TRUE(source->LoadModel("source.obj").ok);
    Assimp("export source.obj exported.3ds");
    std::unique_ptr<nxModelConverter> c(new nxModelConverter);
    ASSERT_TRUE(c->LoadModel("exported.3ds").ok) << length << ReadLog(scratch);
    EXPECT_EQ(c->numPoints, 8) << length;
    EXPECT_EQ(c->numFaces, 12) << length;
    // The name is stored ahead of the mesh data in the file, so a reader that misjudged its length
    // would take the numbers from the wrong place. Box and triangles show that the reading went on
    // at the right byte.
    EXPECT_EQ(BoxText(Bounds(*c)), BoxText(Bounds(*source))) << length;
    EXPECT_EQ(Triangles(*c), Triangles(*source)) << length;
    // The exporter adds to the name; what is kept is its start, at most 11 characters.
    EXPECT_EQ(std::string(c->objectName).rfind(name.substr(0, 11), 0), 0u) << c->objectName;
    // The check before this one looks at the start of the name only; this one sets the upper
    // limit, so for 13 or 20 letters exactly the first 11 are left.
    EXPECT_LE(strlen(c->objectName), 11u) << length;
  }
}

TEST_F(InteropTest, Md2IsReadAlike) {
  Md2Model m;
  m.skins = {"skin.pcx"};
  m.texCoords = {{0, 0}, {128, 0}, {128, 64}, {0, 256}};
  m.numVertices = 5;
  // Three vertex numbers, then three texture coordinate numbers, all counted from 0. The last
  // triangle uses vertex 4, the highest there is with five vertices, and texture coordinate 3, the
  // highest of four.
  m.triangles = {{0, 1, 2, 0, 1, 2}, {2, 1, 3, 2, 3, 3}, {3, 4, 0, 3, 0, 0}};
  // A frame is its scale, its translation, its name and its vertices in bytes. A coordinate is
  // byte times scale plus translation: the first vertex 10, 0, 255 of "stand01" lies at 10 * 0.5 -
  // 1 = 4, 0 * 1 + 0 = 0 and 255 * 2 + 3 = 513. The 255 and the 200 would come out wrong if the
  // bytes were read as signed.
  m.frames = {
      {{0.5f, 1, 2},
       {-1, 0, 3},
       "stand01",
       {{10, 0, 255}, {1, 1, 1}, {2, 9, 2}, {3, 3, 0}, {7, 200, 4}}},
      {{1, 1, 1}, {0, 0, 0}, "stand02", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}}}};
  Loaded l = Load(scratch, "model.md2", Md2File(m));
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  // The two frames hold different places, so the converter has to show the first one, which is the
  // one assimp exports.
  l.conv->SelectFrame(0);
  EXPECT_EQ(l.conv->numFaces, 3);
  // Only the places of the corners are compared here. Which way MD2 faces turn is checked through
  // an STL file in StlWrittenFromTdsAndMd2FacesOutward.
  EXPECT_EQ(AssimpTriangles("model.md2", true), Triangles(*l.conv));
}

// Insists that a tool is on the path: the interop tests fail, never skip, without it.
void RequireTool(const char* tool, const char* package) {
  int status;
  RunCommand(std::string("command -v ") + tool, &status);
  // ASSERT leaves this helper and not the test that called it: the test is marked as failed and
  // its body runs on. An absolute path such as /usr/bin/python3 works too, since the shell's
  // command -v accepts one.
  ASSERT_EQ(status, 0) << tool << " is missing: scripts/setup.sh installs " << package;
}

// The number behind "label" on admesh's report of a file (the original facet count).
float AdmeshValue(const std::string& report, const char* label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return -1;
  // admesh writes some values after a colon and others after an equals sign, so the nearer of the
  // two behind the label is taken. "Min X = 0.500000, Max X" gives 0.5, because atof stops at the
  // comma.
  const size_t colon = report.find_first_of(":=", at + strlen(label));
  return colon == std::string::npos ? -1 : float(atof(report.c_str() + colon + 1));
}

TEST_F(InteropTest, StlWrittenHereIsReadByAdmeshAndAssimp) {
  RequireTool("admesh", "admesh");
  // Quadrilaterals go out as two facets each.
  Loaded l = Load(scratch, "cube.obj", CubeObj(true));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.stl";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  int status;
  const std::string report = RunCommand("admesh here.stl", &status);
  EXPECT_EQ(status, 0) << report;
  // Makes sure that admesh took the file for the text form of STL.
  EXPECT_NE(report.find("ASCII STL"), std::string::npos) << report;
  EXPECT_EQ(AdmeshValue(report, "Number of facets"), 12.0f) << report;
  const std::array<float, 6> box = Bounds(*l.conv);
  // In the order of the array from Bounds, the three smallest values and then the three largest,
  // so index k means the same in both.
  const char* const labels[6] = {"Min X", "Min Y", "Min Z", "Max X", "Max Y", "Max Z"};
  for (int k = 0; k < 6; k++)
    EXPECT_NEAR(AdmeshValue(report, labels[k]), box[size_t(k)], 1e-5) << labels[k] << report;

  const std::string info = Assimp("info here.stl");
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(BoxText(InfoBounds(info)), BoxText(box));
  EXPECT_EQ(AssimpTriangles("here.stl", false), Triangles(*l.conv));
}

TEST_F(InteropTest, StlExportedByAssimpIsReadHere) {
  scratch.Write("source.obj", CubeObj(false));
  // The format is named outright: assimp has a text and a binary form of STL, and "stl" stands for
  // the text one. The next line confirms it, since a text file begins with the word solid.
  Assimp("export source.obj exported.stl -f stl");
  ASSERT_EQ(scratch.Read("exported.stl").rfind("solid", 0), 0u) << "not the text form";
  std::unique_ptr<nxModelConverter> source(new nxModelConverter);
  ASSERT_TRUE(source->LoadModel("source.obj").ok);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_TRUE(c->LoadModel("exported.stl").ok) << ReadLog(scratch);
  EXPECT_EQ(c->numBad, 0);
  // STL repeats the corners of every facet, so the 12 facets bring 36 of them, of which 8 are
  // different places.
  EXPECT_EQ(c->numFaces, 12);
  EXPECT_EQ(c->numPoints, 8);  // the corners the facets share are merged
  EXPECT_EQ(Triangles(*c), Triangles(*source));
}

TEST_F(InteropTest, AseWrittenHereIsReadByAssimp) {
  Loaded l = Load(scratch, "cube.obj", CubeObj(false));
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.ase";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string info = Assimp("info here.ase");
  EXPECT_EQ(InfoCount(info, "Faces:"), 12) << info;
  EXPECT_EQ(AssimpTriangles("here.ase", true), Triangles(*l.conv));
}

TEST_F(InteropTest, DxfWrittenHerePassesAnAudit) {
  RequireTool("/usr/bin/python3", "python3");
  // The first polyline has four points and so three segments; the second closes the ring with one
  // more. The DXF file is expected to hold four LINE entities.
  Loaded l =
      Load(scratch, "lines.obj", "v 0 0 0\nv 1.5 0 0\nv 1.5 2 0\nv 0 2 3.25\nl 1 2 3 4\nl 4 1\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.dxf";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  // The script's output is what the checks below search: first the number of errors that the audit
  // found, then a line for each LINE entity with its start and end to three decimals.
  scratch.Write(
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
  // A Python exception ends the script with a status other than 0, so a missing module and a file
  // that ezdxf cannot parse both stop here, with the traceback in the message.
  ASSERT_EQ(status, 0) << "python3-ezdxf is missing or refused the file (scripts/setup.sh)\n"
                       << out;
  EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
  // Each segment is looked for anywhere in the output, so the order of the entities is free, but
  // the start has to come before the end as the polyline ran.
  for (const char* line :
       {"line 0.000 0.000 0.000 1.500 0.000 0.000", "line 1.500 0.000 0.000 1.500 2.000 0.000",
        "line 1.500 2.000 0.000 0.000 2.000 3.250", "line 0.000 2.000 3.250 0.000 0.000 0.000"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(InteropTest, DxfFacesWrittenHereAreReadByEzdxf) {
  RequireTool("/usr/bin/python3", "python3");
  // Quadrilaterals go out whole, a dented polygon as its triangles; the line stays a line.
  Loaded l = Load(scratch, "faces.obj",
                  CubeObj(true) +
                      "v 10 0 0\nv 14 0 0\nv 14 4 0\nv 12 1 0\nv 10 4 0\n"
                      "f 9 10 11 12 13\nl 1 7\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "here.dxf";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  // Prints a "face" line with the corners of each 3DFACE and just the type name for any other
  // entity, so the C++ side can tell them apart by the start of the line.
  scratch.Write("faces.py",
                "import ezdxf\n"
                "doc = ezdxf.readfile('here.dxf')\n"
                "print('errors', len(doc.audit().errors))\n"
                "for e in doc.modelspace():\n"
                "    if e.dxftype() == '3DFACE':\n"
                "        print('face ' + ' / '.join('%.6f %.6f %.6f' % tuple(v) for v in "
                "e.wcs_vertices(close=False)))\n"
                "    else:\n"
                "        print(e.dxftype())\n");
  int status;
  const std::string out = RunCommand("/usr/bin/python3 faces.py", &status);
  ASSERT_EQ(status, 0) << "python3-ezdxf is missing or refused the file (scripts/setup.sh)\n"
                       << out;
  EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
  // ezdxf gives a face's fourth corner only where it differs from the third.
  std::multiset<std::string> faces;
  std::istringstream lines(out);
  std::string line;
  int others = 0;
  // The five characters of "face " are cut off, leaving the corners in the form that the expected
  // texts below are built in.
  while (std::getline(lines, line)) {
    if (line.rfind("face ", 0) == 0) faces.insert(line.substr(5));
    else if (line == "LINE") others++;
  }
  EXPECT_EQ(others, 1) << out;
  std::multiset<std::string> expected;
  std::vector<int> slots;
  // Builds the expected texts from the loaded model: a quadrilateral as its four corners in order,
  // any other face as the triangles that nxTriangulateFace makes of it. Corner prints six decimals
  // as the script does, and the separator is the same, so the texts have to agree letter for
  // letter, corner order included.
  for (int f = 0; f < l.conv->numFaces; f++) {
    const int order = l.conv->faceOrder[f];
    slots.clear();
    if (order == 4) slots = {0, 1, 2, 3};
    else nxTriangulateFace(*l.conv, f, &slots);
    // The list is taken in steps of four for a quadrilateral and three otherwise. The
    // five-cornered polygon gives 5 - 2 = 3 triangles, so nine slots and the starts 0, 3 and 6.
    for (size_t t = 0; t < slots.size(); t += size_t(order == 4 ? 4 : 3)) {
      std::string text;
      for (size_t k = t; k < t + (order == 4 ? 4 : 3); k++) {
        // A slot is a position within the face, not a point number; faceVertex turns it into one.
        const int p = l.conv->faceVertex[slots[k]][f];
        text += (k > t ? " / " : "") +
                Corner(l.conv->pointXYZ[0][p], l.conv->pointXYZ[1][p], l.conv->pointXYZ[2][p]);
      }
      expected.insert(text);
    }
  }
  EXPECT_EQ(faces, expected) << out;
  // Six sides of the box and three triangles of the polygon. The check guards against both sets
  // being equally incomplete.
  EXPECT_EQ(faces.size(), 6u + 3u);
}

TEST_F(InteropTest, DxfLinesWrittenByEzdxfAreReadAsItemPairs) {
  scratch.Write("make.py",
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
  ASSERT_TRUE(c->LoadModel("ez.dxf").ok) << ReadLog(scratch);
  // The header's own points come first, each a polyline of its own; the two entities are the
  // last two pairs.
  std::vector<std::vector<std::string>> polylines(1);
  // lineIndex lists point numbers, with -1 closing a polyline. A new list is opened only when the
  // current one holds something, so several -1 in a row leave no empty polylines: 5, -1, 6, 7, -1
  // gives {5}, {6, 7} and a last empty list.
  for (int i = 0; i < c->numLines; i++) {
    const int p = c->lineIndex[i];
    if (p == -1) {
      if (!polylines.back().empty()) polylines.emplace_back();
      continue;
    }
    polylines.back().push_back(Corner(c->pointXYZ[0][p], c->pointXYZ[1][p], c->pointXYZ[2][p]));
  }
  // The -1 at the end of the array has opened one list too many, which would otherwise count as
  // the last pair.
  if (polylines.back().empty()) polylines.pop_back();
  // Fatal, because the checks below reach for the last polyline and the one before it.
  ASSERT_GE(polylines.size(), 2u);
  const std::vector<std::string> first = {Corner(0, 0, 0), Corner(2.5f, 0, 1)};
  const std::vector<std::string> second = {Corner(2.5f, 0, 1), Corner(2.5f, 4, 1)};
  EXPECT_EQ(polylines[polylines.size() - 2], first);
  EXPECT_EQ(polylines.back(), second);
}

TEST_F(InteropTest, PovSceneRendersSomethingBesideTheBackground) {
  RequireTool("povray", "povray and povray-includes");
  // A box large enough for the fixed camera at -300 with its 20 degree view.
  Loaded l = Load(scratch, "cube.obj",
                  "v -30 -30 -30\nv 30 -30 -30\nv 30 30 -30\nv -30 30 -30\n"
                  "v -30 -30 30\nv 30 -30 30\nv 30 30 30\nv -30 30 30\n"
                  "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
  ASSERT_EQ(l.result, 1);
  l.conv->outputName = "scene.pov";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  int status;
  // The brackets and 2>&1 bring povray's messages, which go to the error stream, into the output
  // that a failure prints. +FP asks for a PPM picture, +W and +H set its size, and -D keeps the
  // render from opening a window.
  const std::string out =
      RunCommand("(povray +Iscene.pov +Oscene.ppm +FP +W64 +H48 -D) 2>&1", &status);
  ASSERT_TRUE(scratch.Exists("scene.ppm")) << out;
  const std::string image = scratch.Read("scene.ppm");
  // A binary P6 file of 64 x 48 pixels, each three bytes.
  ASSERT_EQ(image.rfind("P6", 0), 0u);
  // Needed before the subtraction in the next line: with a shorter file the unsigned result would
  // wrap round. The pixels take 64 * 48 * 3 = 9216 bytes.
  ASSERT_GE(image.size(), size_t(64 * 48 * 3));
  // Taken from the end of the file, so the length of the text header in front does not matter.
  const std::string pixels = image.substr(image.size() - 64 * 48 * 3);
  const std::string corner = pixels.substr(0, 3);  // the corner shows the background
  int other = 0;
  for (size_t i = 0; i < pixels.size(); i += 3)
    if (pixels.compare(i, 3, corner) != 0) other++;
  // More than a twentieth of the picture, 3072 / 20 = 153 pixels, has to differ from the corner
  // pixel. A few stray pixels are not enough to count as the box.
  EXPECT_GT(other, 64 * 48 / 20) << out;
}

// A tetrahedron: its corners, and its faces running counter-clockwise seen from outside.
const std::vector<std::array<float, 3>> kTetra = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
// Each edge is used by two faces in opposite directions, and {0, 2, 1} in the plane z = 0 has its
// normal along -z, away from the fourth corner. The MD2 fixtures that need the other direction
// swap the last two numbers.
const std::vector<std::array<int, 3>> kTetraFaces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// Triangles with their corners printed to three decimals, for places that a turn has worked
// out in floats.
OrientedSet Coarse(const OrientedSet& triangles) {
  OrientedSet coarse;
  for (const auto& triangle : triangles) {
    std::vector<std::string> corners;
    for (const std::string& corner : triangle) {
      float x, y, z;
      // The places come back out of the texts, so the rounding starts from what was printed and
      // needs no access to the model.
      sscanf(corner.c_str(), "%f %f %f", &x, &y, &z);
      // A coordinate that a turn leaves a hair below 0 prints as 0.
      for (float* v : {&x, &y, &z})
        if (std::fabs(*v) < 5e-4f) *v = 0;
      char text[96];
      snprintf(text, sizeof text, "%.3f %.3f %.3f", double(x), double(y), double(z));
      corners.push_back(text);
    }
    // Rounding can change which corner text sorts first: a tiny negative value begins with a minus
    // sign before it and with 0 after it. The smallest is therefore brought to the front again.
    // Rotating, unlike sorting, keeps the direction of the triangle: b c a becomes a b c, and
    // never a c b.
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    coarse.insert(corners);
  }
  return coarse;
}

// One key of a 3DS node track: the track head, then the key's values.
std::string TrackKey(std::initializer_list<float> values) {
  std::string body;
  // The 1 and the 0 after it are the two halves, low one first, of the 32-bit number of keys. What
  // follows them, with the 32-bit 0 of the next line, is the head of that single key.
  for (uint32_t v : {0, 0, 0, 0, 0, 1, 0, 0}) PutU16(body, v);
  PutU32(body, 0);
  for (float v : values) PutFloat(body, v);
  return body;
}

TEST_F(InteropTest, StlWrittenFromTdsAndMd2FacesOutward) {
  RequireTool("admesh", "admesh");
  // A 3DS file stores its corners counter-clockwise seen from outside, an MD2 file clockwise.
  scratch.Write("tetra.3ds", TdsFile(TdsObject("tetra", kTetra, kTetraFaces)));
  Md2Model m;
  m.skins = {"skin.pcx"};
  m.texCoords = {{0, 0}};
  m.numVertices = 4;
  // The last two corners change places, {0, 2, 1} becoming {0, 1, 2}, which turns the
  // counter-clockwise faces into the clockwise ones that MD2 stores.
  for (const auto& f : kTetraFaces) m.triangles.push_back({f[0], f[2], f[1], 0, 0, 0});
  // With scale 1 and translation 0 the bytes are the coordinates themselves, and the frame is the
  // same tetrahedron as in the 3DS file.
  m.frames = {{{1, 1, 1}, {0, 0, 0}, "stand", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}}}};
  scratch.Write("tetra.md2", Md2File(m));
  // The independent reader turns the 3DS file's faces as they are turned here.
  std::unique_ptr<nxModelConverter> tds(new nxModelConverter);
  ASSERT_TRUE(tds->LoadModel("tetra.3ds").ok) << ReadLog(scratch);
  Assimp("export tetra.3ds assimp_out.obj");
  EXPECT_EQ(ObjOrientedTriangles(scratch.Read("assimp_out.obj"), true), OrientedTriangles(*tds));

  for (const char* source : {"tetra.3ds", "tetra.md2"}) {
    std::unique_ptr<nxModelConverter> c(new nxModelConverter);
    ASSERT_TRUE(c->LoadModel(source).ok) << source << ReadLog(scratch);
    c->outputName = "out.stl";
    ASSERT_EQ(c->DATA_WRITE(), 1) << source;
    int status;
    const std::string report = RunCommand("admesh out.stl", &status);
    EXPECT_EQ(status, 0) << report;
    // admesh turns the whole mesh round when its volume comes out negative, which is what facets
    // facing inward give. The absence of this message shows that the facets faced outward as
    // written.
    EXPECT_EQ(report.find("Reversing all facets"), std::string::npos) << source << report;
    // AdmeshValue gives -1 for a label it cannot find, so a report without this line fails here
    // and does not pass as 0.
    EXPECT_EQ(AdmeshValue(report, "Facets reversed"), 0.0f) << source << report;
    // The tetrahedron has the edges 2, 3 and 4 along the axes, so its volume is 2 * 3 * 4 / 6 = 4.
    EXPECT_NEAR(AdmeshValue(report, "Volume"), 4.0f, 1e-4) << source << report;
  }
}

// An object turned 120 degrees about (1, 1, 1) and moved: its points lie in world space, and
// its mesh matrix and its node's keys say the same turn. Written here, it stays in place.
TEST_F(InteropTest, TdsTurnedByItsNodeStaysInPlaceWrittenAgain) {
  const float t[3] = {5, -2, 3};
  std::vector<std::array<float, 3>> world;
  // The turn carries x to y, y to z and z to x, so (x, y, z) goes to (z, x, y), and then the move
  // is added. Corner (2, 0, 0) becomes (0, 2, 0) and ends at (5, 0, 3).
  for (const auto& p : kTetra) world.push_back({p[2] + t[0], p[0] + t[1], p[1] + t[2]});
  std::string matrix;
  // Three rows saying where the object's x, y and z axes point, then the place. The first row 0 1
  // 0 says that x points along y, the same turn as was applied to the points above.
  for (float v : {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, t[0], t[1], t[2]})
    PutFloat(matrix, v);
  std::string head;
  PutU16(head, 0);
  // The length is given so that the closing zero byte stays in the string: built from the literal
  // alone, the string would end before it, and the reader needs it to find the end of the name.
  std::string nodeHeader = std::string("tetra\0", 6);
  for (uint32_t v : {0x4000u, 0u, 0xFFFFu}) PutU16(nodeHeader, v);
  // One over the square root of 3, which makes (axis, axis, axis) a vector of length 1. The angle
  // used with it below, 2.0943951, is 120 degrees in radians.
  const float axis = 0.57735026f;
  // The pivot is at the origin; a key's angle turns left-handed round its axis.
  const std::string keyframer =
      Chunk(0xB002, Chunk(0xB030, head) + Chunk(0xB010, nodeHeader) +
                        Chunk(0xB013, std::string(12, '\0')) +
                        Chunk(0xB020, TrackKey({t[0], t[1], t[2]})) +
                        Chunk(0xB021, TrackKey({-2.0943951f, axis, axis, axis})) +
                        Chunk(0xB022, TrackKey({1, 1, 1})));
  scratch.Write("turned.3ds",
                TdsFile(TdsObject("tetra", world, kTetraFaces, Chunk(0x4160, matrix)), keyframer));
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  ASSERT_TRUE(c->LoadModel("turned.3ds").ok) << ReadLog(scratch);
  Assimp("export turned.3ds assimp_out.obj");
  // Kept in a variable because the second export below overwrites assimp_out.obj. Coarse is needed
  // because assimp works the places out through the matrix and the node's keys in floats and can
  // miss the last decimals.
  const OrientedSet placed = Coarse(ObjOrientedTriangles(scratch.Read("assimp_out.obj"), true));
  // Checks the fixture before the writer: if the matrix, the keys and the points did not describe
  // one and the same turn, the comparison at the end would mean nothing. Hence the fatal form.
  ASSERT_EQ(placed, Coarse(OrientedTriangles(*c))) << "the fixture is not what the reader sees";
  c->outputName = "here.3ds";
  ASSERT_EQ(c->DATA_WRITE(), 1);
  Assimp("export here.3ds assimp_out.obj");
  EXPECT_EQ(Coarse(ObjOrientedTriangles(scratch.Read("assimp_out.obj"), true)), placed);
}

// The points of an ASE file are in world space; the node matrix says where the object's axes
// lie and moves nothing.
TEST_F(InteropTest, AseIsPlacedAsAssimpPlacesIt) {
  // The rows of the node matrix describe the same turn as in the 3DS test above, with the place
  // 10, 20, 30.
  std::string text =
      "*3DSMAX_ASCIIEXPORT\t200\n*GEOMOBJECT {\n  *NODE_NAME \"tetra\"\n  *NODE_TM {\n"
      "    *NODE_NAME \"tetra\"\n    *TM_ROW0 0.0 1.0 0.0\n    *TM_ROW1 0.0 0.0 1.0\n"
      "    *TM_ROW2 1.0 0.0 0.0\n    *TM_ROW3 10.0 20.0 30.0\n  }\n  *MESH {\n"
      "    *TIMEVALUE 0\n    *MESH_NUMVERTEX 4\n    *MESH_NUMFACES 4\n    *MESH_VERTEX_LIST {\n";
  for (size_t i = 0; i < kTetra.size(); i++) {
    const auto& p = kTetra[i];
    // The points are written already turned and moved: corner (2, 0, 0) stands in the file as 10,
    // 22, 30. A reader that applied the matrix on top of that would move them a second time.
    text += "      *MESH_VERTEX " + std::to_string(i) + " " + std::to_string(p[2] + 10) + " " +
            std::to_string(p[0] + 20) + " " + std::to_string(p[1] + 30) + "\n";
  }
  text += "    }\n    *MESH_FACE_LIST {\n";
  for (size_t f = 0; f < kTetraFaces.size(); f++) {
    const auto& q = kTetraFaces[f];
    text += "      *MESH_FACE " + std::to_string(f) + ": A: " + std::to_string(q[0]) +
            " B: " + std::to_string(q[1]) + " C: " + std::to_string(q[2]) +
            " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n";
  }
  text += "    }\n  }\n}\n";
  Loaded l = Load(scratch, "tetra.ase", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(AssimpTriangles("tetra.ase", true), Triangles(*l.conv));
  // Pins the places themselves, so the test does not rest on the agreement of two readers alone.
  // The object's z of 0 to 4 becomes x 10 to 14, its x of 0 to 2 becomes y 20 to 22, and its y of
  // 0 to 3 becomes z 30 to 33.
  EXPECT_EQ(Bounds(*l.conv), (std::array<float, 6>{10, 20, 30, 14, 22, 33}));
}

// 3DFACE entities are faces of their own, whatever the order of their corners' groups.
TEST_F(InteropTest, DxfFacesAreReadAsEzdxfReadsThem) {
  RequireTool("/usr/bin/python3", "python3");
  // Writes one DXF group, the code on a line of its own and the value on the next: group(10, 1.5f)
  // gives " 10" and then "1.5".
  auto group = [](int code, float value) {
    char text[64];
    snprintf(text, sizeof text, "%3d\n%g\n", code, double(value));
    return std::string(text);
  };
  const float corners[2][4][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {1, 1, 0.5f}},
                                  {{0, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}, {-1, 0.5f, 0}}};
  std::string text = "  0\nSECTION\n  2\nENTITIES\n";
  for (int f = 0; f < 2; f++) {
    text += "  0\n3DFACE\n  8\n0\n";
    for (int n = 0; n < 4; n++) {
      const int k = f == 0 ? n : 3 - n;  // the second face gives its corners last to first
      // The tens of the code name the axis and the units the corner: 10 to 13 are the x values of
      // the four corners, 20 to 23 the y and 30 to 33 the z. The z of the fourth corner is 10 * 3
      // + 3 = 33.
      for (int c = 0; c < 3; c++) text += group(10 * (c + 1) + k, corners[f][k][c]);
    }
  }
  text += "  0\nENDSEC\n  0\nEOF\n";
  Loaded l = Load(scratch, "faces.dxf", text);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  // Fatal, because the order of the second face is read below.
  ASSERT_EQ(l.conv->numFaces, 2);
  EXPECT_EQ(l.conv->faceOrder[0], 3);  // a fourth corner equal to the third
  EXPECT_EQ(l.conv->faceOrder[1], 4);
  EXPECT_EQ(l.conv->numLines, 0);
  scratch.Write("faces.py",
                "import ezdxf\n"
                "doc = ezdxf.readfile('faces.dxf')\n"
                "for e in doc.modelspace().query('3DFACE'):\n"
                "    print(' '.join('%.6f %.6f %.6f' % tuple(v) for v in e.wcs_vertices()))\n");
  int status;
  const std::string out = RunCommand("/usr/bin/python3 faces.py", &status);
  ASSERT_EQ(status, 0) << "python3-ezdxf is missing (scripts/setup.sh)\n" << out;
  OrientedSet expected;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream numbers(line);
    std::vector<std::string> points;
    float x, y, z;
    // A corner equal to the one before it is dropped, so the first face, whose fourth corner
    // repeats the third, is left with three points whether or not ezdxf prints the repeat.
    while (numbers >> x >> y >> z)
      if (points.empty() || points.back() != Corner(x, y, z)) points.push_back(Corner(x, y, z));
    // A fan from the first corner: three points give one triangle, four give two, cut from the
    // first to the third corner. The two faces make 1 + 2 = 3 triangles.
    for (size_t k = 1; k + 1 < points.size(); k++) {
      std::vector<std::string> triangle = {points[0], points[k], points[k + 1]};
      // The smallest text goes to the front and the direction stays, the form in which triangles
      // of an OrientedSet can be compared.
      std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()),
                  triangle.end());
      expected.insert(triangle);
    }
  }
  EXPECT_EQ(expected.size(), 3u) << out;
  EXPECT_EQ(OrientedTriangles(*l.conv), expected) << out;
}

}  // namespace

namespace {

// A star of 64 corners, every other one pulled in, on the tilted plane z = x - 2y + 1; its
// coordinates are sixty-fourths, which every writer's six decimals keep exactly.
std::string StarObj() {
  std::string text;
  for (int k = 0; k < 64; k++) {
    const double radius = k % 2 ? 0.4 : 1.0, angle = 2 * M_PI * k / 64;
    // Rounded to whole sixty-fourths before printing. For k = 1 the radius is 0.4 and 64 * 0.4 *
    // cos(5.625 degrees) is 25.48, so x = 25 / 64 = 0.390625; y comes out as 3 / 64 = 0.046875.
    // Both x and y being such fractions, z = x - 2y + 1 = 1.296875 is one too, and the corners lie
    // exactly in the plane.
    const double x = std::round(64 * radius * std::cos(angle)) / 64;
    const double y = std::round(64 * radius * std::sin(angle)) / 64;
    char line[96];
    snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x, y, x - 2 * y + 1);
    text += line;
  }
  text += "f";
  // All 64 points go into a single face, numbered from 1.
  for (int k = 1; k <= 64; k++) text += " " + std::to_string(k);
  return text + "\n";
}

// Concave polygons in three planes beside a triangle and a five-corner polygon: an L whose
// first corner is in its notch, a dart, the star.
std::string ConcaveObj() {
  // The star has to come first: it takes the point numbers 1 to 64, and the faces below count on
  // from there with 65 to 72 for the L, 73 to 76 for the dart and 77 to 81 for the last two. Those
  // two share their first three points.
  return StarObj() +
         "v 1 1 5\nv 1 3 5\nv 0 3 5\nv 0 0 5\nv 3 0 5\nv 3 3 5\nv 2 3 5\nv 2 1 5\n"
         "f 65 66 67 68 69 70 71 72\n"
         "v 0 -2 0\nv 0 -2 4\nv 2 -2 0\nv 0 -2 0.5\n"
         "f 73 74 75 76\n"
         "v 4 4 4\nv 5 4 4\nv 4 5 4.5\nv 3.5 5 4.5\nv 3 4.5 4.25\n"
         "f 77 78 79\nf 77 78 79 80 81\n";
}

struct WriteCase {
  // A label for the failure messages; the file itself is model.obj in every case.
  const char* model;
  std::string text;
};

struct FormatCase {
  // Used as the ending of the written file's name, and so what picks the writer.
  const char* type;
  bool zUp;        // assimp turns the file's z up into y up
  bool triangles;  // the format holds triangles only
};

// Every polygon written to each format is read back by assimp as the triangles the writer cut
// it into, covering exactly the polygon's area and facing its way.
TEST_F(InteropTest, EveryWrittenPolygonIsReadBackCoveringItsArea) {
  const WriteCase models[] = {{"box of quadrilaterals", CubeObj(true)},
                              {"star of 64 corners", StarObj()},
                              {"concave polygons", ConcaveObj()}};
  const FormatCase formats[] = {
      {"obj", false, false}, {"3ds", true, true}, {"stl", false, true}, {"ase", true, true}};
  for (const WriteCase& model : models) {
    Loaded l = Load(scratch, "model.obj", model.text);
    ASSERT_EQ(l.result, 1) << model.model;
    const std::vector<Polygon> polygons = Polygons(*l.conv);
    int triangleCount = 0;
    Vector areaVector = {0, 0, 0};
    double area = 0;
    std::vector<Polygon> cut;
    for (int f = 0; f < l.conv->numFaces; f++) {
      // A polygon of n corners is cut into n - 2 triangles: 2 for a side of the box, 62 for the
      // star.
      triangleCount += l.conv->faceOrder[f] - 2;
      const Vector v = AreaVector(polygons[size_t(f)]);
      // The area vectors are added with their directions, the areas below without them. For the
      // closed box the vectors of opposite sides cancel and the sum is zero, while the area is
      // not.
      for (int c = 0; c < 3; c++) areaVector[size_t(c)] += v[size_t(c)];
      area += Length(v);
      std::vector<int> slots;
      // The same cut that the writer is expected to make, kept with its corners in order for the
      // comparison of the triangle formats below.
      nxTriangulateFace(*l.conv, f, &slots);
      for (size_t t = 0; t < slots.size(); t += 3)
        cut.push_back({polygons[size_t(f)][size_t(slots[t])],
                       polygons[size_t(f)][size_t(slots[t + 1])],
                       polygons[size_t(f)][size_t(slots[t + 2])]});
    }
    for (const FormatCase& format : formats) {
      SCOPED_TRACE(std::string(model.model) + " as " + format.type);
      l.conv->outputName = std::string("here.") + format.type;
      ASSERT_EQ(l.conv->DATA_WRITE(), 1);
      const std::string info = Assimp("info " + l.conv->outputName);
      // The count that assimp info prints is one of triangles even for OBJ, where the export below
      // brings the polygons back whole.
      EXPECT_EQ(InfoCount(info, "Faces:"), triangleCount) << info;
      Assimp("export " + l.conv->outputName + " assimp_out.obj");
      const std::vector<Polygon> read = ObjPolygons(scratch.Read("assimp_out.obj"), format.zUp);
      Vector readVector = {0, 0, 0};
      double readArea = 0;
      for (const Polygon& p : read) {
        const Vector v = AreaVector(p);
        for (int c = 0; c < 3; c++) readVector[size_t(c)] += v[size_t(c)];
        readArea += Length(v);
      }
      // A triangle facing against its polygon, or lying over another, adds to the sum of the
      // areas but not to the sum of the area vectors.
      EXPECT_NEAR(readArea, area, 1e-5 * area);
      for (int c = 0; c < 3; c++)
        EXPECT_NEAR(readVector[size_t(c)], areaVector[size_t(c)], 1e-5 * area) << c;
      // A format of triangles has to show the writer's own cut, corner for corner and with its
      // direction. OBJ keeps polygons whole, so there the number of faces is compared.
      if (format.triangles) EXPECT_EQ(OrientedOf(read), OrientedOf(cut));
      else EXPECT_EQ(read.size(), polygons.size());
    }
  }
}

struct Placement {
  const char* name;
  float matrix[4][3];  // the mesh matrix: the object's axes, then its place
  float pivot[3];
  float origin[3];  // a first position key read from another file
  bool kept;        // the keys can say the matrix, which is written as it is
};

// Wherever the model's mesh matrix, pivot and position key came from, assimp shows the written
// 3DS file's points where the converter holds them.
TEST_F(InteropTest, TdsNodePlacesThePointsWhereTheyAre) {
  // The matrices that are kept have three axis rows at right angles to one another, none of them
  // zero, mirrored or not. In the shear the first two rows have the product 1 * 0.5 = 0.5. In the
  // case kept by columns the columns are at right angles but the rows are not: 0.6 * 0.8 - 1.6 *
  // 1.2 = -1.44.
  const Placement cases[] = {
      {"no matrix", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {0, 0, 0}, {0, 0, 0}, true},
      {"a key elsewhere than the matrix's place",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-15.4f, -72.3f, 2.5f}},
       {0, 0, 0},
       {71.4f, -23.0f, -138.8f},
       true},
      {"a turn, a scale, a move and a pivot",
       {{0, 2, 0}, {-3, 0, 0}, {0, 0, 0.5f}, {10, 11, 12}},
       {1, 5, -2},
       {3, 3, 3},
       true},
      {"a mirror", {{-1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 2, 3}}, {0.5f, 1, 0}, {0, 0, 0}, true},
      {"a shear", {{1, 0, 0}, {0.5f, 1, 0}, {0, 0, 1}, {0, 0, 0}}, {0, 0, 0}, {0, 0, 0}, false},
      {"a turn and unequal scales, kept by columns",
       {{0.6f, -1.6f, 0}, {0.8f, 1.2f, 0}, {0, 0, 3}, {0, 56.98f, 0}},
       {1, 1, 1},
       {0, 0, 0},
       false},
      {"no z axis", {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 2, 2}}, {0, 0, 0}, {0, 0, 0}, false},
      {"a value that is no number",
       {{NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
       {0, 0, 0},
       {0, 0, 0},
       false},
  };
  for (const Placement& p : cases) {
    SCOPED_TRACE(p.name);
    std::string text;
    for (const auto& v : kTetra)
      text += "v " + std::to_string(v[0] + 1) + " " + std::to_string(v[1]) + " " +
              std::to_string(v[2] - 2) + "\n";
    for (const auto& f : kTetraFaces)
      text += "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " +
              std::to_string(f[2] + 1) + "\n";
    Loaded l = Load(scratch, "tetra.obj", "o tetra\n" + text);
    ASSERT_EQ(l.result, 1);
    // The fields are set after loading and the points are left alone, so whatever the matrix says,
    // the written file has to show the points where they already were.
    for (int r = 0; r < 4; r++)
      for (int k = 0; k < 3; k++) l.conv->transform[r][k] = p.matrix[r][k];
    for (int k = 0; k < 3; k++) {
      l.conv->pivot[k] = p.pivot[k];
      l.conv->origin[k] = p.origin[k];
    }
    l.conv->outputName = "here.3ds";
    ASSERT_EQ(l.conv->DATA_WRITE(), 1);
    Assimp("export here.3ds assimp_out.obj");
    EXPECT_EQ(Coarse(ObjOrientedTriangles(scratch.Read("assimp_out.obj"), true)),
              Coarse(OrientedTriangles(*l.conv)));
    std::unique_ptr<nxModelConverter> back(new nxModelConverter);
    ASSERT_TRUE(back->LoadModel("here.3ds").ok);
    // The converter's own reader is held to the full printed precision; only the outside reader,
    // which goes through the node's keys, gets the rounding of Coarse.
    EXPECT_EQ(OrientedTriangles(*back), OrientedTriangles(*l.conv));
    bool same = true;
    // Compared exactly, float by float. A NaN equals nothing, itself included, so the case with
    // one can only come out as not kept, which is what it expects.
    for (int r = 0; r < 4; r++)
      for (int k = 0; k < 3; k++) same = same && back->transform[r][k] == p.matrix[r][k];
    // Works in both directions: a matrix that the keys cannot express must also not come back
    // unchanged.
    EXPECT_EQ(same, p.kept);
  }
}

// A drawing's points are one-point polylines, which OBJ cannot hold as lines: they are point
// elements, and the file's lines are still read.
TEST_F(InteropTest, ObjWrittenFromDrawingPointsIsRead) {
  Loaded l = Load(scratch, "drawing.dxf",
                  "  0\nSECTION\n  2\nENTITIES\n"
                  "  0\nPOINT\n  8\n0\n 10\n1.5\n 20\n2\n 30\n3\n"
                  "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n1\n"
                  "  0\nPOINT\n  8\n0\n 10\n-4\n 20\n0\n 30\n0.25\n"
                  "  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  // The first POINT becomes point 1, the ends of the LINE points 2 and 3, the second POINT point
  // 4. The element lines searched for below use these numbers.
  ASSERT_EQ(l.conv->numPoints, 4);
  l.conv->outputName = "here.obj";
  ASSERT_EQ(l.conv->DATA_WRITE(), 1);
  const std::string written = scratch.Read("here.obj");
  EXPECT_NE(written.find("\nl 2 3\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("\nl 1\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("\nl 4\n"), std::string::npos) << written;
  // The two point elements stand directly one after the other, although the line lies between them
  // in the drawing.
  EXPECT_NE(written.find("\np 1\np 4\n"), std::string::npos) << written;
  const std::string info = Assimp("info here.obj");
  EXPECT_EQ(InfoCount(info, "Vertices:"), 4) << info;
  std::unique_ptr<nxModelConverter> back(new nxModelConverter);
  ASSERT_TRUE(back->LoadModel("here.obj").ok);
  EXPECT_EQ(back->numPoints, 4);
  // The entries are two point numbers and the closing -1. The point elements of the file add
  // nothing to this list, though their points are loaded.
  EXPECT_EQ(back->numLines, 3);  // the line's two points and its end
}

// A model read with numbers that are not finite (read as 0) is written for the other readers
// as any model is: each takes what is written here.
TEST_F(InteropTest, ModelsReadWithNumbersThatAreNotFiniteAreWrittenForOtherReaders) {
  RequireTool("admesh", "admesh");
  RequireTool("ivcat", "inventor-clients");
  RequireTool("/usr/bin/python3", "python3");
  // A tetrahedron whose fourth point (0 0.5 4 once its x is 0) has no finite x.
  const std::vector<std::array<float, 3>> points = {
      {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {NAN, 0.5f, 4}};
  std::string pivot;
  // The x of the node's pivot is infinite, so this file brings a value that is not finite in the
  // keyframer part as well as in the mesh.
  for (const float v : {INFINITY, 0.0f, 0.0f}) PutFloat(pivot, v);
  scratch.Write("tetra.3ds", TdsFile(TdsObject("tetra", points, kTetraFaces),
                                     Chunk(0xB002, Chunk(0xB013, pivot))));
  Md2Model m;
  m.skins = {"skin.pcx"};
  m.texCoords = {{0, 0}};
  m.numVertices = 4;
  for (const auto& f : kTetraFaces) m.triangles.push_back({f[0], f[2], f[1], 0, 0, 0});
  // MD2 vertices are bytes and cannot hold a NaN, so it sits in the frame's translation and
  // reaches the x of every vertex. Read as 0, it leaves the bytes as the coordinates.
  m.frames = {{{1, 1, 1}, {-NAN, 0, 0}, "stand", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 1, 4}}}};
  scratch.Write("tetra.md2", Md2File(m));
  scratch.Write("tetra.iv",
                "#Inventor V2.0 ascii\n"
                "Separator {\n"
                "  Coordinate3 { point [ 0 0 0, 2 0 0, 0 3 0, nan 0.5 4 ] }\n"
                "  IndexedFaceSet { coordIndex [ 0, 2, 1, -1, 0, 1, 3, -1, 0, 3, 2, -1,\n"
                "                                1, 2, 3, -1 ] }\n"
                "}\n");
  scratch.Write("audit.py",
                "import ezdxf\n"
                "doc = ezdxf.readfile('out.dxf')\n"
                "print('errors', len(doc.audit().errors))\n"
                "print('faces', len(doc.modelspace().query('3DFACE')))\n");
  for (const char* source : {"tetra.3ds", "tetra.md2", "tetra.iv"}) {
    SCOPED_TRACE(source);
    std::unique_ptr<nxModelConverter> c(new nxModelConverter);
    const nxModelLoadResult loaded = c->LoadModel(source);
    ASSERT_TRUE(loaded.ok) << ReadLog(scratch);
    // The replacement must not pass silently: the log has to name it for each of the three source
    // formats.
    EXPECT_NE(ReadLog(scratch).find("is not a finite number; it was read as 0."),
              std::string::npos);
    int status;
    for (const char* type : {"3ds", "ase", "obj"}) {
      c->outputName = std::string("out.") + type;
      ASSERT_EQ(c->DATA_WRITE(), 1) << type << ReadLog(scratch);
      const std::string info = Assimp("info " + c->outputName);
      // Four faces, so none has been dropped on account of the replaced value. The fourth point
      // lies at x = 0 and off the plane of the other three, so no face collapses.
      EXPECT_EQ(InfoCount(info, "Faces:"), 4) << type << info;
    }
    c->outputName = "out.stl";
    ASSERT_EQ(c->DATA_WRITE(), 1);
    const std::string report = RunCommand("admesh out.stl", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(AdmeshValue(report, "Number of facets"), 4.0f) << report;
    c->outputName = "out.iv";
    ASSERT_EQ(c->DATA_WRITE(), 1);
    // ivcat has to parse the whole file in order to write it out again, so its exit status says
    // whether the file can be read.
    const std::string again = RunCommand("ivcat -o again.iv out.iv 2>&1", &status);
    EXPECT_EQ(status, 0) << again;
    c->outputName = "out.dxf";
    ASSERT_EQ(c->DATA_WRITE(), 1);
    const std::string audit = RunCommand("/usr/bin/python3 audit.py", &status);
    EXPECT_EQ(status, 0) << audit;
    EXPECT_NE(audit.find("errors 0\nfaces 4\n"), std::string::npos) << audit;
  }
}

}  // namespace

namespace {

using namespace nxmeshtest;

// A polyface mesh made by the independent library is read as the faces it reads there.
TEST_F(InteropTest, DxfPolyfaceMeshMadeByEzdxfIsReadAsEzdxfReadsIt) {
  RequireTool("/usr/bin/python3", "python3");
  // optimize() merges equal corners: the four faces bring 4 + 3 + 3 + 3 = 13 of them and 5
  // different places are left. The line is added as an entity that is not part of the mesh.
  // faces() gives the corners of a face followed by its face record, and face[:-1] leaves that
  // record out.
  scratch.Write("make.py",
                "import ezdxf\n"
                "doc = ezdxf.new('R2000')\n"
                "mesh = doc.modelspace().add_polyface()\n"
                "mesh.append_face([(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0)])\n"
                "mesh.append_face([(0, 0, 0), (2, 0, 0), (1, 1, 3)])\n"
                "mesh.append_face([(2, 0, 0), (2, 2, 0), (1, 1, 3)])\n"
                "mesh.append_face([(2, 2, 0), (0, 2, 0), (1, 1, 3)])\n"
                "mesh.optimize()\n"
                "doc.modelspace().add_line((5, 5, 5), (6, 6, 6))\n"
                "doc.saveas('mesh.dxf')\n"
                "for face in doc.modelspace().query('POLYLINE')[0].faces():\n"
                "    print(' / '.join('%.6f %.6f %.6f' % tuple(v.dxf.location) for v in "
                "face[:-1]))\n");
  int status;
  const std::string out = RunCommand("/usr/bin/python3 make.py", &status);
  ASSERT_EQ(status, 0) << "python3-ezdxf is missing (scripts/setup.sh)\n" << out;
  std::multiset<std::string> expected;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) expected.insert(line);
  // Checks the reference first, since an empty output would otherwise agree with a converter that
  // read no faces.
  ASSERT_EQ(expected.size(), 4u) << out;

  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  const nxModelLoadResult loaded = c->LoadModel("mesh.dxf");
  ASSERT_TRUE(loaded.ok) << ReadLog(scratch);
  EXPECT_EQ(loaded.warnings.find("not read"), std::string::npos) << loaded.warnings;
  std::multiset<std::string> faces;
  for (int f = 0; f < c->numFaces; f++) {
    std::string text;
    for (int j = 0; j < c->faceOrder[f]; j++) {
      const int p = c->faceVertex[j][f];
      // Corners are joined in their order as the script joins them, so a face that starts at
      // another corner or runs the other way does not match.
      text += (j ? " / " : "") + Corner(c->pointXYZ[0][p], c->pointXYZ[1][p], c->pointXYZ[2][p]);
    }
    faces.insert(text);
  }
  EXPECT_EQ(faces, expected);
}

// Where the model's points, lines and faces can be found in the independent readers' view.
struct ToolView {
  // Stays false until the reader has accepted the file; the sets below mean something only when it
  // is true.
  bool read = false;
  // What the tool printed, shown when a check fails.
  std::string why;
  std::set<std::string> points;  // every corner of every element, printed as Corner prints
  TriangleSet triangles;
};

class WrittenFormatTest : public InteropTest {
 protected:
  // What the format's independent reader makes of the file.
  ToolView Tool(const std::string& type, const std::string& file) {
    ToolView view;
    int status;
    if (type == "dxf") {
      // Prints each entity as its type and its corners. A type that the script does not list is
      // still printed, but without corners, so it adds nothing to the view.
      scratch.Write(
          "view.py",
          "import ezdxf\n"
          "doc = ezdxf.readfile('" +
              file +
              "')\n"
              "print('errors', len(doc.audit().errors))\n"
              "for e in doc.modelspace():\n"
              "    t = e.dxftype()\n"
              "    if t == 'POINT': ps = [e.dxf.location]\n"
              "    elif t == 'LINE': ps = [e.dxf.start, e.dxf.end]\n"
              "    elif t == '3DFACE': ps = list(e.wcs_vertices(close=False))\n"
              "    else: ps = []\n"
              "    print(t + ' ' + ' / '.join('%.6f %.6f %.6f' % tuple(v) for v in ps))\n");
      const std::string out = RunCommand("/usr/bin/python3 view.py", &status);
      // Opening the file is not enough: the audit has to come out without errors too.
      view.read = status == 0 && out.find("errors 0\n") != std::string::npos;
      view.why = out;
      std::istringstream lines(out);
      std::string line;
      while (std::getline(lines, line)) {
        const size_t blank = line.find(' ');
        if (line.rfind("errors", 0) == 0 || blank == std::string::npos) continue;
        std::vector<std::string> corners;
        std::istringstream numbers(line.substr(blank + 1));
        float x, y, z;
        std::string slash;
        // Reads three numbers and then the slash between two corners. After the last corner no
        // slash is left, the stream fails, and the loop ends.
        while (numbers >> x >> y >> z) {
          corners.push_back(Corner(x, y, z));
          numbers >> slash;
        }
        view.points.insert(corners.begin(), corners.end());
        // Only a 3DFACE adds triangles, as a fan from its first corner; points and lines have gone
        // into the set of points above.
        for (size_t k = 1; line.rfind("3DFACE", 0) == 0 && k + 1 < corners.size(); k++)
          view.triangles.insert({corners[0], corners[k], corners[k + 1]});
      }
    } else if (type == "iv") {
      view.why = RunCommand("ivcat -o again.iv " + file + " 2>&1", &status);
      view.read = status == 0;
      if (view.read) {
        std::unique_ptr<nxModelConverter> again(new nxModelConverter);
        // Inventor's own output is read back by the converter. Its numbers have by then passed
        // through ivcat, so they show what that library understood of the file.
        view.read = again->LoadModel("again.iv").ok;
        for (const std::string& p : Points(*again)) view.points.insert(p);
        view.triangles = Triangles(*again);
      }
    } else if (type == "pov") {
      view.why = RunCommand("(povray +I" + file + " +Oview.ppm +FP +W16 +H12 -D) 2>&1", &status);
      view.read = status == 0 && scratch.Exists("view.ppm");
      view.triangles = {};  // the scene's triangles are checked by the round-trip test
    } else if (type == "stl") {
      view.why = RunCommand("admesh " + file, &status);
      view.read = status == 0;
      // admesh checks the facets; assimp gives their corners.
    }
    if (type == "3ds" || type == "ase" || type == "obj" || type == "stl") {
      // Runs assimp directly and not through Assimp(), so a refusal comes back in the view and is
      // not recorded as a failure here. For STL the output is added to what admesh said.
      view.why += RunCommand("assimp export " + file + " view.obj 2>&1", &status);
      // status now belongs to assimp. For STL the answer that admesh gave has to hold as well.
      view.read = status == 0 && (type != "stl" || view.read);
      const bool zUp = type == "3ds" || type == "ase";
      if (view.read) {
        const std::string text = scratch.Read("view.obj");
        view.triangles = ObjTriangles(text, zUp);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
          float x, y, z;
          // Lines such as "vn 0 0 1" fall out here: after the v comes an n, where the pattern
          // wants a number, so fewer than three values are read.
          if (sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) != 3) continue;
          // Undoes assimp's change from z up to y up: the point (1, 2, 3) of the file is exported
          // as (1, 3, -2), and (x, -z, y) gives (1, 2, 3) again.
          view.points.insert(zUp ? Corner(x, -z, y) : Corner(x, y, z));
        }
      }
    }
    return view;
  }
};

// A set, so that a format which repeats a point for each face or merges equal points still
// compares as equal.
std::set<std::string> PointSet(const nxModel& m) {
  const std::vector<std::string> points = Points(m);
  return std::set<std::string>(points.begin(), points.end());
}

// Every format written from every kind of model the converter loads reads back whole, in the
// converter and in the format's independent reader, or the write is refused and says why.
TEST_F(WrittenFormatTest, EveryWriteReadsBackWholeOrIsRefusedWithAReason) {
  RequireTool("admesh", "admesh");
  RequireTool("ivcat", "inventor-clients");
  RequireTool("povray", "povray and povray-includes");
  Md2Model md2;
  md2.skins = {"skin.pcx"};
  md2.texCoords = {{0, 0}};
  md2.numVertices = 4;
  md2.triangles = {{0, 2, 1, 0, 0, 0}, {0, 1, 3, 0, 0, 0}, {0, 3, 2, 0, 0, 0}, {1, 2, 3, 0, 0, 0}};
  md2.frames = {{{1, 1, 1}, {0, 0, 0}, "stand", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}}}};
  // The 70 group of 64 marks the polyline as a polyface mesh. Vertices with 192 = 128 + 64 are
  // places, those with 128 alone are faces, whose groups 71 to 73 name places counted from 1. That
  // makes four points and the two triangles 1 2 3 and 1 2 4.
  const std::string polyface =
      "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n 66\n1\n 70\n64\n"
      "  0\nVERTEX\n 10\n0\n 20\n0\n 30\n0\n 70\n192\n  0\nVERTEX\n 10\n2\n 20\n0\n 30\n0\n "
      "70\n192\n"
      "  0\nVERTEX\n 10\n2\n 20\n2\n 30\n0\n 70\n192\n  0\nVERTEX\n 10\n1\n 20\n1\n 30\n3\n "
      "70\n192\n"
      "  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n 73\n3\n  0\nVERTEX\n 70\n128\n 71\n1\n 72\n2\n "
      "73\n4\n"
      "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
  const struct {
    const char* name;
    std::string bytes;
  } models[] = {
      {"box.obj", CubeObj(true) + "l 1 7\n"},
      {"cloud.obj", "v 0 0 0\nv 1.5 0 0\nv 1.5 2 -3\nv 0.25 0.5 8\n"},
      {"points.dxf",
       "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n  8\n0\n 10\n1.5\n 20\n2\n 30\n3\n"
       "  0\nPOINT\n  8\n0\n 10\n-4\n 20\n0\n 30\n0.25\n"
       "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n1\n  0\nENDSEC\n  "
       "0\nEOF\n"},
      {"lines.vla", "set comment x\nP 0 0 0\nL 1 0 0\nL 1 1 0\nP 5 5 5\nL 0 0 0\n"},
      {"tetra.md2", Md2File(md2)},
      {"mesh.dxf", polyface},
  };
  for (const auto& model : models) {
    scratch.Write(model.name, model.bytes);
    std::unique_ptr<nxModelConverter> source(new nxModelConverter);
    ASSERT_TRUE(source->LoadModel(model.name).ok) << model.name << ReadLog(scratch);
    const bool faces = source->numFaces > 0;
    int polylines = 0;
    // Counts the runs of two or more points between the -1 entries; a run of one is a lone point
    // and not a polyline. The loop goes one step past the end, so that a last run without a
    // closing -1 is counted too. For 3, -1, 4, 5, -1 the result is 1.
    for (int i = 0, run = 0; i <= source->numLines; i++) {
      const bool item = i < source->numLines && source->lineIndex[size_t(i)] >= 0;
      if (!item && run >= 2) polylines++;
      run = item ? run + 1 : 0;
    }
    for (const char* type : {"3ds", "ase", "dxf", "hrc", "iv", "obj", "pov", "smf", "stl", "vla"}) {
      SCOPED_TRACE(std::string(model.name) + " as " + type);
      const std::string name = std::string("out.") + type;
      // One loaded source serves all the formats and is compared again after each write, so a
      // writer that changed the model would upset the rounds after it.
      const nxModelLoadResult written = source->WriteModel(name.c_str());
      if (!written.ok) {
        // A refusal is accepted only with a message saying what the model lacks; any other error
        // fails the test.
        EXPECT_NE(written.message.find("_WRITE - Error!\n  The model has no "), std::string::npos)
            << written.message;
        continue;
      }
      const std::string t = type;
      // A VLA file holds polylines: the faces are left out, and the writer says so.
      const bool holdsFaces = t != "vla";
      if (!holdsFaces && faces) {
        EXPECT_NE(written.warnings.find("Left out"), std::string::npos) << written.warnings;
      }
      // The formats of faces alone leave the polylines out, and say so.
      const bool holdsLines = t == "dxf" || t == "hrc" || t == "iv" || t == "obj" || t == "vla";
      if (holdsLines || polylines == 0) {
        EXPECT_EQ(written.warnings.find("polylines: "), std::string::npos) << written.warnings;
      } else {
        // The warning has to give the very number counted above, so a writer that leaves out lines
        // without saying so, or miscounts them, is noticed.
        EXPECT_NE(written.warnings.find("  Left out " + std::to_string(polylines) + " polylines: "),
                  std::string::npos)
            << written.warnings;
      }
      if (t != "pov") {
        std::unique_ptr<nxModelConverter> back(new nxModelConverter);
        ASSERT_TRUE(back->LoadModel(name.c_str()).ok) << ReadLog(scratch);
        if (holdsFaces) {
          EXPECT_EQ(Triangles(*back), Triangles(*source));
          EXPECT_EQ(PointSet(*back), PointSet(*source));
        } else {
          EXPECT_EQ(back->numFaces, 0);
          // Without the faces, points that belong to faces alone are gone from the file. What can
          // be asked is that each point read back is one of the source's.
          for (const std::string& p : PointSet(*back)) EXPECT_EQ(PointSet(*source).count(p), 1u);
        }
      }
      if (t == "hrc" || t == "smf" || t == "vla") continue;  // no independent reader
      const ToolView view = Tool(t, name);
      ASSERT_TRUE(view.read) << view.why << scratch.Read(name);
      // For a scene Tool reports only whether it could be rendered. The sets in its view are empty
      // and must not reach the comparisons below.
      if (t == "pov") continue;
      EXPECT_EQ(view.triangles, Triangles(*source)) << view.why;
      // The triangle formats keep the points of faces alone.
      if (t == "dxf" || t == "iv" || t == "obj") {
        // These formats also hold points that belong to no face, so here the tool has to see every
        // point of the source.
        EXPECT_EQ(view.points, PointSet(*source)) << view.why;
      }
    }
  }
}

}  // namespace
