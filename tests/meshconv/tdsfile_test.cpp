#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "meshconv/meshconv_helpers.h"

namespace {

using namespace nxmeshtest;
using TdsFileTest = nxtest::ScratchTest;

const std::vector<std::array<float, 3>> kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 1}};
const std::vector<std::array<int, 3>> kSquareFaces = {{0, 1, 2}, {0, 2, 3}};

// A model in the members, written as 3DS.
void FillModel(nxModelConverter& c) {
  c.DATA_INIT();
  for (int i = 0; i < 4; i++)
    c.AddPoint(kSquare[size_t(i)][0] + 0.125f, kSquare[size_t(i)][1] + 0.125f,
               kSquare[size_t(i)][2] + 0.125f);
  for (int f = 0; f < 2; f++) {
    c.AddFace(kSquareFaces[size_t(f)].data(), 3);
    c.faceFlags[f] = 3 + f;
    c.faceSmooth[f] = 0x10000 + f;
  }
  // A quarter turn about z, a scale of 2, 3 and 0.5 and a move: what a node's keys can say.
  const float matrix[4][3] = {{0, 2, 0}, {-3, 0, 0}, {0, 0, 0.5f}, {10, 11, 12}};
  for (int r = 0; r < 4; r++)
    for (int k = 0; k < 3; k++) c.transform[r][k] = matrix[r][k];
  c.pivot[1] = 5;
  c.origin[2] = -7;
}

TEST_F(TdsFileTest, WrittenFileReadsBackWithCornersInOrder) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  FillModel(*c);
  strcpy(c->objectName, "a_long_object_name");
  c->outputName = "out.3ds";
  ASSERT_EQ(c->DATA_WRITE(), 1);
  Loaded back = Load(scratch, "copy.3ds", scratch.Read("out.3ds"));
  ASSERT_EQ(back.result, 1) << ReadLog(scratch);
  const nxModel& b = *back.conv;
  ASSERT_EQ(b.numPoints, 4);
  ASSERT_EQ(b.numFaces, 2);
  EXPECT_STREQ(b.objectName, "a_long_obje");
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(b.pointXYZ[k][i], c->pointXYZ[k][i]);
  for (int f = 0; f < 2; f++) {
    for (int j = 0; j < 3; j++) EXPECT_EQ(b.faceVertex[j][f], c->faceVertex[j][f]);
    EXPECT_EQ(b.faceFlags[f], c->faceFlags[f]);
    EXPECT_EQ(b.faceSmooth[f], c->faceSmooth[f]);
  }
  for (int r = 0; r < 4; r++) {
    for (int k = 0; k < 3; k++) EXPECT_EQ(b.transform[r][k], c->transform[r][k]);
    EXPECT_EQ(b.transform[r][3], 0.0f);
  }
  EXPECT_EQ(b.pivot[1], 5.0f);
  // The position key is where the pivot lies: the matrix's place plus 5 along the object's y
  // axis (-3, 0, 0). An origin read from another file does not move the object.
  EXPECT_EQ(b.origin[0], -5.0f);
  EXPECT_EQ(b.origin[1], 11.0f);
  EXPECT_EQ(b.origin[2], 12.0f);
}

// A grid of side x side points, two triangles to a cell, in the xy plane with a height.
std::unique_ptr<nxModelConverter> Grid(int side) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) c->AddPoint(float(i), float(j), float((i * 7 + j * 3) % 5));
  for (int j = 0; j + 1 < side; j++)
    for (int i = 0; i + 1 < side; i++) {
      const int a = j * side + i, b = a + 1, d = a + side, e = d + 1;
      const int first[3] = {a, b, e}, second[3] = {a, e, d};
      c->AddFace(first, 3);
      c->AddFace(second, 3);
    }
  return c;
}

// Every triangle's corners in their order round it, started at the least, all sorted: the same
// for two models with the same triangles turned the same way, whatever their numbering.
std::vector<std::array<float, 9>> TurnedTriangles(const nxModel& m) {
  std::vector<std::array<float, 9>> triangles;
  for (int f = 0; f < m.numFaces; f++) {
    std::array<std::array<float, 3>, 3> corners;
    for (int j = 0; j < 3; j++)
      for (int c = 0; c < 3; c++) corners[size_t(j)][size_t(c)] = m.pointXYZ[c][m.faceVertex[j][f]];
    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    std::array<float, 9> t;
    for (size_t k = 0; k < 9; k++) t[k] = corners[k / 3][k % 3];
    triangles.push_back(t);
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

TEST_F(TdsFileTest, ModelBeyondOneObjectIsWrittenAsSeveral) {
  // 225 x 225 points have 100352 triangles; 260 x 260 are 67600 points with 133622 triangles:
  // an object holds 65535 of each.
  for (const int side : {225, 260}) {
    SCOPED_TRACE(side);
    std::unique_ptr<nxModelConverter> c = Grid(side);
    c->outputName = "big.3ds";
    c->logFile = fopen("write.log", "w");
    ASSERT_EQ(c->DATA_WRITE(), 1) << c->errors;
    fclose(c->logFile);
    c->logFile = nullptr;
    const int triangles = 2 * (side - 1) * (side - 1);
    const int objects = side == 225 ? 2 : 3;
    EXPECT_NE(scratch.Read("write.log")
                  .find("TDS_WRITE - Note:\n  The model's " + std::to_string(side * side) +
                        " points and " + std::to_string(triangles) + " triangles are written as " +
                        std::to_string(objects) + " objects"),
              std::string::npos)
        << scratch.Read("write.log");
    std::unique_ptr<nxModelConverter> back(new nxModelConverter);
    ASSERT_TRUE(back->LoadModel("big.3ds").ok) << ReadLog(scratch);
    ASSERT_EQ(back->numFaces, triangles);
    EXPECT_LT(back->numPoints, side * side + 2 * side * objects);  // the seams' points twice
    EXPECT_EQ(Bounds(*back), Bounds(*c));
    EXPECT_TRUE(TurnedTriangles(*back) == TurnedTriangles(*c));
    EXPECT_STREQ(back->objectName, "MORPHEX");  // the last object keeps the model's name
  }
}

TEST_F(TdsFileTest, EmptyModelIs359Bytes) {
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->logFile = tmpfile();
  c->outputName = "empty.3ds";
  ASSERT_EQ(c->DATA_WRITE(), 1);
  rewind(c->logFile);
  char log[128] = {};
  fread(log, 1, sizeof log - 1, c->logFile);
  fclose(c->logFile);
  c->logFile = nullptr;
  EXPECT_EQ(scratch.Read("empty.3ds").size(), 359u);
  EXPECT_STREQ(log, "TDS_WRITE wrote 359 bytes.\n");
}

TEST_F(TdsFileTest, ObjectsTexturesAndNames) {
  std::string uv;
  PutU16(uv, 2);
  for (float v : {0.25f, 0.5f, 1.0f, 0.0f}) PutFloat(uv, v);
  const std::string file = TdsFile(TdsObject("first", kSquare, kSquareFaces) +
                                   TdsObject("", kSquare, kSquareFaces, Chunk(0x4140, uv)) +
                                   Chunk(0xAFFF, Chunk(0xA000, std::string(100, 'm') + '\0')));
  Loaded l = Load(scratch, "two.3ds", file);
  ASSERT_EQ(l.result, 1) << ReadLog(scratch);
  const nxModel& c = *l.conv;
  EXPECT_EQ(c.numPoints, 8);
  ASSERT_EQ(c.numFaces, 4);
  EXPECT_EQ(c.faceVertex[0][2], 4);  // the second object's faces name points 4 to 7
  EXPECT_EQ(c.faceVertex[2][3], 7);
  EXPECT_STREQ(c.objectName, "first");  // an empty name keeps the one before
  EXPECT_EQ(c.pointUV[0][4], 0.75f);
  EXPECT_EQ(c.pointUV[1][4], 0.5f);
  EXPECT_EQ(c.pointUV[0][5], 0.0f);
  EXPECT_EQ(c.pointUV[0][0], 0.0f);
  EXPECT_EQ(strlen(c.materialName), 80u);
}

TEST_F(TdsFileTest, WrongMagicVersionOrTopLevelTagIsRefused) {
  std::string oldVersion = TdsFile(TdsObject("x", kSquare, kSquareFaces));
  oldVersion[28] = 2;
  // A chunk of no known kind at the top level, inside the main chunk's length.
  std::string stray = TdsFile("") + Chunk(0x1234, "abcd");
  std::string length;
  PutU32(length, uint32_t(stray.size()));
  stray.replace(2, 4, length);
  struct Case {
    std::string bytes;
    const char* line;
  } cases[] = {
      {"NO", "  Could not find the main section tag.\n"},
      {"", "  Could not find the main section tag.\n"},
      {oldVersion,
       "  This routine can only read 3DS version 3 or later.\n  The input file is version 2.\n"},
      {stray, "  TEMP_INT = 4660x\n"},
  };
  for (const Case& c : cases) {
    Loaded l = Load(scratch, "bad.3ds", c.bytes);
    EXPECT_EQ(l.result, 0);
    EXPECT_NE(ReadLog(scratch).find(c.line), std::string::npos) << c.line << ReadLog(scratch);
  }
}

TEST_F(TdsFileTest, VersionComesFromTheVersionChunks) {
  // Without version chunks, byte 28 is part of the trimesh chunk's tag (0): no version to check.
  const std::string bare =
      Chunk(0x4D4D, Chunk(0x3D3D, TdsObject("abcdefghi", kSquare, kSquareFaces)));
  ASSERT_EQ(bare[28], 0);
  Loaded l = Load(scratch, "bare.3ds", bare);
  EXPECT_EQ(l.result, 1) << ReadLog(scratch);
  EXPECT_EQ(l.conv->numFaces, 2);
  // A version chunk alone that says 2 is refused.
  std::string version;
  PutU32(version, 2);
  const std::string old =
      Chunk(0x4D4D, Chunk(0x0002, version) + Chunk(0x3D3D, TdsObject("x", kSquare, kSquareFaces)));
  EXPECT_EQ(Load(scratch, "old.3ds", old).result, 0);
  EXPECT_NE(ReadLog(scratch).find("  The input file is version 2.\n"), std::string::npos);
}

TEST_F(TdsFileTest, DamagedChunksAreRefusedWithWhereTheDamageIs) {
  const std::string good = TdsObject("ok", kSquare, kSquareFaces);
  std::string points;
  PutU16(points, 60000);  // claims far more points than the chunk holds
  PutFloat(points, 1);
  std::string faces;
  PutU16(faces, 1);
  for (int v : {0, 1, 9, 0}) PutU16(faces, uint32_t(v));  // corner 9 names no point
  // A face list whose count runs on into its smoothing groups, which would read as faces.
  std::string longList;
  PutU16(longList, 0xFFFF);
  for (int v : {0, 1, 2, 0, 0, 2, 3, 0}) PutU16(longList, uint32_t(v));
  std::string groups;
  for (int g = 0; g < 2; g++) PutU32(groups, 1);
  const std::string squarePoints = [] {
    std::string p;
    PutU16(p, 4);
    for (const auto& v : kSquare)
      for (float c : v) PutFloat(p, c);
    return p;
  }();
  // A corner naming a point of the object before it.
  std::string otherObject;
  PutU16(otherObject, 1);
  for (int v : {0, 1, 5, 0}) PutU16(otherObject, uint32_t(v));
  struct Case {
    const char* what;
    std::string editor;
    const char* line;
    int result = 0;
  } cases[] = {
      {"zero length", good + Chunk(0x4000, "z", 0) + good, "  Chunk 4000 at position "},
      {"length 3", Chunk(0x1100, "", 3) + good, "  Chunk 1100 at position "},
      // Behind such a chunk nothing can be found.
      {"face list of length 0",
       Chunk(0x4000, std::string("f\0", 2) +
                         Chunk(0x4100, Chunk(0x4110, squarePoints) + Chunk(0x4120, "", 0))),
       "claims 0 bytes, less than its own header.\n"},
      {"overlong",
       good + Chunk(0x4000, std::string("x\0", 2) + Chunk(0x4100, Chunk(0x4110, points)), 1000000),
       "  Chunk 4000 (NAMED_OBJECT) at position "},
      {"point count past its chunk",
       good + Chunk(0x4000, std::string("x\0", 2) + Chunk(0x4100, Chunk(0x4110, points))),
       "POINT_ARRAY at position"},
      {"face count past its chunk",
       Chunk(0x4000, std::string("c\0", 2) +
                         Chunk(0x4100, Chunk(0x4110, squarePoints) +
                                           Chunk(0x4120, longList + Chunk(0x4150, groups)))),
       " claims 65535 items; it holds 3.\n"},
      {"bad corner",
       Chunk(0x4000,
             std::string("b\0", 2) +
                 Chunk(0x4100, Chunk(0x4110, std::string("\3\0", 2) + std::string(36, '\0')) +
                                   Chunk(0x4120, faces))),
       " names point 9; its object has 3.\n"},
      {"corner beyond its own object",
       good + Chunk(0x4000, std::string("o\0", 2) + Chunk(0x4100, Chunk(0x4110, squarePoints) +
                                                                      Chunk(0x4120, otherObject))),
       " names point 5; its object has 4.\n"},
      {"unknown chunks", Chunk(0x7777, std::string(50, '\x41')) + good + Chunk(0x8888, ""), "", 1},
  };
  for (const Case& c : cases) {
    std::string file = TdsFile(c.editor);
    Loaded l = Load(scratch, "damaged.3ds", file);
    EXPECT_EQ(l.result, c.result) << c.what << ReadLog(scratch);
    if (c.result == 1) {
      EXPECT_EQ(l.conv->numFaces, 2) << c.what;
      continue;
    }
    const std::string log = ReadLog(scratch);
    EXPECT_NE(log.find("TDS_READ - Error!\n"), std::string::npos) << c.what << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << c.what << log;
    EXPECT_NE(l.message.find(c.line), std::string::npos) << c.what << l.message;
  }
  // Cut anywhere, the file still reads without touching bytes it does not have.
  const std::string whole = TdsFile(good + good);
  for (size_t size = 0; size < whole.size(); size += 11) {
    Loaded l = Load(scratch, "cut.3ds", whole.substr(0, size));
    EXPECT_LE(l.conv->numPoints, 8) << size;
  }
}

// A chunk that claims more than what is left of the chunk holding it would swallow the chunks
// behind it (a point array one byte too long reads the face list as junk): the file is refused,
// naming the chunk and where it stands.
TEST_F(TdsFileTest, AChunkReachingPastItsParentIsRefusedNamingIt) {
  const std::string good = TdsFile(TdsObject("fels", kSquare, kSquareFaces));
  const std::string pointTag("\x10\x41", 2), faceTag("\x20\x41", 2), editorTag("\x3D\x3D", 2);
  const size_t points = good.find(pointTag), faces = good.find(faceTag);
  const size_t editor = good.find(editorTag);
  ASSERT_NE(faces, std::string::npos);
  const uint32_t pointLength = uint32_t(faces - points);
  // Behind the face list: a smoothing group sub-chunk that reaches past the face list.
  std::string groups;
  for (int g = 0; g < 2; g++) PutU32(groups, 1);
  struct Case {
    const char* what;
    std::string file;
    const char* chunk;  // how the refusal names it
    size_t at;
    uint32_t length;
  } cases[] = {
      {"point array 1 byte too long", good, "4110 (POINT_ARRAY)", points, pointLength + 1},
      {"point array 2 bytes too long", good, "4110 (POINT_ARRAY)", points, pointLength + 2},
      {"point array 100 bytes too long", good, "4110 (POINT_ARRAY)", points, pointLength + 100},
      {"point array of 0xffffffff bytes", good, "4110 (POINT_ARRAY)", points, 0xffffffffu},
      {"editor data past the main chunk", good, "3D3D", editor, uint32_t(good.size() - editor + 1)},
      {"smoothing groups past their face list",
       TdsFile(TdsObject("fels", kSquare, kSquareFaces, Chunk(0x4150, groups, 15))),
       "4150 (SMOOTH_GROUP)", 0, 15},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.at == 0) c.at = c.file.find(std::string("\x50\x41\x0F\0\0\0", 6));
    ASSERT_NE(c.at, std::string::npos);
    for (int k = 0; k < 4; k++) c.file[c.at + 2 + size_t(k)] = char(c.length >> (8 * k));
    Loaded l = Load(scratch, "fels.3ds", c.file);
    EXPECT_EQ(l.result, 0);
    // Named as the chunk that reaches too far, or as the one the junk behind it follows.
    EXPECT_NE(l.message.find("TDS_READ - Error!\n  Chunk "), std::string::npos) << l.message;
    const std::string named = "hunk " + std::string(c.chunk) + " at position " +
                              std::to_string(c.at) + ", which claims " + std::to_string(c.length) +
                              " bytes.\n";
    const std::string itself = "hunk " + std::string(c.chunk) + " at position " +
                               std::to_string(c.at) + " claims " + std::to_string(c.length) +
                               " bytes; the chunk that holds it ends ";
    EXPECT_TRUE(l.message.find(named) != std::string::npos ||
                l.message.find(itself) != std::string::npos)
        << l.message;
  }
  // Whole, the file reads.
  Loaded l = Load(scratch, "fels.3ds", good);
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.conv->numFaces, 2);
}

TEST_F(TdsFileTest, DebugDescribesChunksLightsAndCameras) {
  std::string floats;
  for (float v : {1.0f, 2.0f, 3.0f}) PutFloat(floats, v);
  std::string spot = floats;
  PutFloat(spot, 45);
  PutFloat(spot, 50);
  std::string camera = floats + floats;
  PutFloat(camera, 0.5f);
  PutFloat(camera, 35);
  std::string color = floats;
  const std::string file = TdsFile(
      Chunk(0x2100, Chunk(0x0010, color)) +
      Chunk(0x4000, std::string("lamp\0", 5) +
                        Chunk(0x4600, floats + Chunk(0x4610, spot) + Chunk(0x4620, ""))) +
      Chunk(0x4000, std::string("cam\0", 4) + Chunk(0x4700, camera + Chunk(0x4720, "12345678"))) +
      TdsObject("mesh", kSquare, kSquareFaces, Chunk(0x4999, "")));
  scratch.Write("debug.3ds", file);
  std::unique_ptr<nxModelConverter> c(new nxModelConverter);
  c->DATA_INIT();
  c->debug = 1;
  c->logFile = tmpfile();
  FILE* input = fopen("debug.3ds", "rb");
  EXPECT_EQ(c->TDS_READ(input), 1);
  fclose(input);
  std::string log(size_t(ftell(c->logFile)), '\0');
  rewind(c->logFile);
  fread(&log[0], 1, log.size(), c->logFile);
  fclose(c->logFile);
  c->logFile = nullptr;
  const char* lines[] = {
      "    AMBIENT_LIGHT section tag of 2100\n",
      "     COLOR_F color definition section tag of 10\n",
      "      tds_read_name found name: lamp.\n",
      "     Found light at coordinates XYZ = 1.000000 2.000000 3.000000.\n",
      "      The hotspot of this light is 45.000000.\n",
      "      Light is off\n",
      "     Lens in used camera is: 35.000000 mm.\n",
      "          Found extra camera sections.\n          CAM_RANGES.\n",
      "        POINT_ARRAY section tag of 4110\n",
      "        JUNK section tag of 4999\n",
  };
  for (const char* line : lines) EXPECT_NE(log.find(line), std::string::npos) << line << log;
  EXPECT_EQ(c->numFaces, 2);
}

}  // namespace
