/*
 * Checks the light planes of a polygon's lightmap in memory and their form as entries of a zip
 * cache. The first group covers sizes, fills, resizing, copying, layers and the interface a driver
 * reads through. The cache group writes entries, closes the archive, opens it again and either
 * inspects the raw bytes or reads them into a second lightmap. That second map is filled with 40
 * beforehand, so a test can tell loaded planes from planes left alone. Most tests use a 64 by 32
 * polygon with cells of 16, which gives 6 by 4 = 24 cells.
 */
#include "engine/lightmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testkit/scratch.h"
#include "util/ziparchive.h"

namespace {

// Little-endian fields read straight from an entry's bytes, independent of the engine's code.
int32_t Long(const std::string& data, size_t at) {
  // Bytes are read unsigned so that values from 0x80 up do not spread their sign over the higher
  // bits. The top byte is widened to uint32_t before its shift, since shifting it by 24 as an int
  // could overflow. Four bytes of 0xff give -1.
  const auto* p = reinterpret_cast<const uint8_t*>(data.data() + at);
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}
float Float(const std::string& data, size_t at) {
  const uint32_t bits = static_cast<uint32_t>(Long(data, at));
  float f;
  // Copying the bits avoids reading an integer through a float pointer, which the language does
  // not allow.
  std::memcpy(&f, &bits, 4);
  return f;
}

std::string Member(nxZipArchive& zip, const char* name) {
  size_t size = 0;
  // The buffer from Read belongs to the caller, and the unique_ptr frees it. The string is built
  // with an explicit size because entries contain zero bytes. A null result becomes an empty
  // string.
  std::unique_ptr<char[]> data(zip.Read(name, &size));
  return data ? std::string(data.get(), size) : std::string();
}

// A lightmap whose static planes hold a recognisable pattern.
void Pattern(nxPolygonLightmap& lm, int seed) {
  // Neighbouring cells differ by 7 and planes by 50, so shifted cells or swapped planes show up.
  // Values wrap at 256: seed 5, plane 2, cell 23 gives 5 + 161 + 100 = 266, stored as 10.
  for (int c = 0; c < 3; c++) {
    uint8_t* const plane = lm.GetStaticMap(c);
    for (int i = 0; i < lm.GetCellCount(); i++)
      plane[i] = static_cast<uint8_t>(seed + 7 * i + 50 * c);
  }
}

std::vector<uint8_t> Plane(nxPolygonLightmap& lm, int c) {
  return std::vector<uint8_t>(lm.GetStaticMap(c), lm.GetStaticMap(c) + lm.GetCellCount());
}

// All six coordinates are exact in binary floating point, so the tests can compare them with
// EXPECT_EQ after a round trip.
const nxVec3 kVertices[2] = {nxVec3(1.5f, -2.0f, 3.25f), nxVec3(4.0f, 0.5f, -1.0f)};

}  // namespace

TEST(PolygonLightmap, AllocSizesAndAmbientFill) {
  // Each side gets size / cell + 2 cells: 64 / 16 + 2 = 6 and 32 / 16 + 2 = 4. A size of 0 still
  // gives 2 cells, so no plane is ever empty.
  struct Case {
    int w, h, cell, width, height;
  } const cases[] = {
      {64, 32, 16, 6, 4},
      {64, 32, 8, 10, 6},
      {100, 1, 16, 8, 2},  // integer division: 100/16 = 6
      {0, 0, 16, 2, 2},
  };
  for (const Case& c : cases) {
    nxPolygonLightmap lm;
    lm.Alloc(c.w, c.h, c.cell, 0x128, 40, 300);  // low bytes: 40, 40, 44
    EXPECT_EQ(lm.GetWidth(), c.width) << c.w << "x" << c.h << "/" << c.cell;
    EXPECT_EQ(lm.GetHeight(), c.height);
    EXPECT_EQ(lm.GetRealWidth(), c.width);
    EXPECT_EQ(lm.GetRealHeight(), c.height);
    EXPECT_EQ(lm.GetCellCount(), c.width * c.height);
    // The texel size comes from the polygon's dimensions, not from the cells: 100 by 1 gives 100,
    // and 0 by 0 gives 0.
    EXPECT_EQ(lm.GetTexelSize(), c.w * c.h);
    for (int ch = 0; ch < 3; ch++) {
      ASSERT_EQ(lm.GetStaticMapSize(ch), lm.GetCellCount());
      ASSERT_EQ(lm.GetRealMapSize(ch), lm.GetCellCount());
    }
    for (int i = 0; i < lm.GetCellCount(); i++) {
      EXPECT_EQ(lm.GetStaticMap(0)[i], 0x28);
      EXPECT_EQ(lm.GetStaticMap(1)[i], 40);
      EXPECT_EQ(lm.GetStaticMap(2)[i], 44);
    }
  }
}

TEST(PolygonLightmap, MeanColorIsIntegerMeanOfStaticPlanes) {
  nxPolygonLightmap lm;
  lm.Alloc(32, 0, 16, 10, 0, 255);  // 4 by 2 cells
  lm.GetStaticMap(0)[0] = 13;       // red: 7 * 10 + 13 = 83, mean 10
  // Cell 7 is the last of the eight, so the mean has to run over the whole plane to see it.
  lm.GetStaticMap(1)[7] = 15;       // green: 15 / 8 = 1
  lm.ComputeMeanColor();
  int r, g, b;
  lm.GetMeanColor(r, g, b);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 1);
  // The blue cells add up to 8 * 255 = 2040, so the sum needs more room than a byte.
  EXPECT_EQ(b, 255);
}

TEST(PolygonLightmap, MakePowerOf2WidensAndKeepsRows) {
  // Width 6 rises to 8 while height 4 is a power of two already. The resulting ratio of 8 / 4 = 2
  // is within a limit of 8 but above a limit of 1, where the height is raised to 8 as well.
  // Without the flag the size stays 6 by 4.
  struct Case {
    bool flag;
    int ratio, width, height;
  } const cases[] = {
      {true, 8, 8, 4},
      {true, 1, 8, 8},
      {false, 1, 6, 4},
  };
  for (const Case& c : cases) {
    nxPolygonLightmap lm;
    lm.Alloc(64, 32, 16, 0, 0, 0);  // 6 by 4
    Pattern(lm, 1);
    const std::vector<uint8_t> before = Plane(lm, 1);
    lm.MakePowerOf2(c.flag, c.ratio);
    EXPECT_EQ(lm.GetWidth(), c.width) << "ratio " << c.ratio;
    EXPECT_EQ(lm.GetHeight(), c.height);
    EXPECT_EQ(lm.GetCellCount(), c.width * c.height);
    // The real size keeps the cells that hold light data, while the width and height above include
    // the padding.
    EXPECT_EQ(lm.GetRealWidth(), 6);
    EXPECT_EQ(lm.GetRealHeight(), 4);
    ASSERT_EQ(lm.GetStaticMapSize(1), c.width * c.height);
    ASSERT_EQ(lm.GetRealMapSize(1), c.width * c.height);
    // A wider row moves every row after the first: the cell at row 2, column 3 goes from index 2 *
    // 6 + 3 = 15 to 2 * 8 + 3 = 19. Only the original cells are compared, not the padding.
    for (int row = 0; row < 4; row++)
      for (int col = 0; col < 6; col++)
        EXPECT_EQ(lm.GetStaticMap(1)[row * c.width + col], before[row * 6 + col]);
  }
}

TEST(PolygonLightmap, DownsampleTakesEveryOtherCellAndClampsAtTheEdge) {
  nxPolygonLightmap big;
  big.Alloc(48, 16, 16, 0, 0, 0);  // 5 by 3
  Pattern(big, 3);
  nxPolygonLightmap small;
  small.DownsampleFrom(64, 32, 16, big, 48, 16, 16);  // 6 by 4: columns 0,2,4,4,4,4; rows 0,2,2,2
  ASSERT_EQ(small.GetWidth(), 6);
  ASSERT_EQ(small.GetHeight(), 4);
  // The source index is twice the target index, held at the last column 4 and the last row 2.
  // Target cell 9 (row 1, column 3) thus reads source cell 2 * 5 + 4 = 14, the last one.
  const int srcCol[6] = {0, 2, 4, 4, 4, 4};
  const int srcRow[4] = {0, 2, 2, 2};
  for (int c = 0; c < 3; c++)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 6; j++)
        EXPECT_EQ(small.GetStaticMap(c)[i * 6 + j], big.GetStaticMap(c)[srcRow[i] * 5 + srcCol[j]])
            << "channel " << c << " cell " << j << "," << i;
}

TEST(PolygonLightmap, CopyFromCopiesSizesPlanesAndLayers) {
  nxPolygonLightmap source;
  source.Alloc(64, 32, 16, 1, 2, 3);
  Pattern(source, 9);
  nxLightmapLayer* const older = source.AddLayer(nullptr, 64, 32, 16);
  older->map[5] = 77;
  nxLightmapLayer* const newer = source.AddLayer(nullptr, 64, 32, 16);
  newer->map[6] = 88;
  nxPolygonLightmap copy;
  // The target starts at 3 by 3 cells, so CopyFrom has to replace its sizes and planes rather than
  // fill the old ones.
  copy.Alloc(16, 16, 16, 0, 0, 0);
  copy.CopyFrom(source);
  EXPECT_EQ(copy.GetWidth(), 6);
  EXPECT_EQ(copy.GetHeight(), 4);
  EXPECT_EQ(copy.GetTexelSize(), 64 * 32);
  for (int c = 0; c < 3; c++) EXPECT_EQ(Plane(copy, c), Plane(source, c));
  ASSERT_NE(copy.GetFirstLayer(), nullptr);
  // The layers are duplicated, not shared, and keep their order with the newest first.
  EXPECT_NE(copy.GetFirstLayer(), newer);
  EXPECT_EQ(copy.GetFirstLayer()->map[6], 88);
  ASSERT_NE(copy.GetFirstLayer()->next.get(), nullptr);
  EXPECT_EQ(copy.GetFirstLayer()->next->map[5], 77);
  EXPECT_EQ(copy.GetFirstLayer()->next->next.get(), nullptr);
}

TEST(PolygonLightmap, LayersAreAddedAtTheHeadAndRemovedFromIt) {
  nxPolygonLightmap lm;
  lm.Alloc(64, 32, 16, 0, 0, 0);
  nxLightmapLayer* const a = lm.AddLayer(nullptr, 64, 32, 16);
  EXPECT_EQ(a->map.size(), 24u);
  nxLightmapLayer* const b = lm.AddLayer(nullptr, 64, 32, 16);
  EXPECT_EQ(lm.GetFirstLayer(), b);
  lm.RemoveFirstLayer(a);  // not the head: nothing happens
  EXPECT_EQ(lm.GetFirstLayer(), b);
  lm.RemoveFirstLayer(b);
  EXPECT_EQ(lm.GetFirstLayer(), a);
}

TEST(PolygonLightmap, DriverInterfaceReadsTheRealPlanes) {
  nxPolygonLightmap lm;
  lm.Alloc(64, 32, 16, 0, 0, 0);
  // Pads 6 by 4 to 8 by 4, so that the width and the real width differ and a mix-up of the two
  // getters shows.
  lm.MakePowerOf2(true, 8);
  void* out = nullptr;
  ASSERT_EQ(lm.QueryInterface(IID_nxLightmapInterface, &out), kOk);
  nxLightmapInterface* const iface = static_cast<nxLightmapInterface*>(out);
  EXPECT_EQ(iface, lm.GetInterface());
  uint8_t* plane = nullptr;
  for (int c = 0; c < 3; c++) {
    iface->GetMap(c, &plane);
    EXPECT_EQ(plane, lm.GetRealMap(c));
  }
  // Channels run from 0 to 2; asking for 3 must leave the caller's pointer as it was.
  uint8_t sentinel = 0;
  plane = &sentinel;
  iface->GetMap(3, &plane);
  EXPECT_EQ(plane, &sentinel);
  int v = 0;
  iface->GetWidth(&v);
  EXPECT_EQ(v, 8);
  iface->GetRealWidth(&v);
  EXPECT_EQ(v, 6);
  iface->GetRealHeight(&v);
  EXPECT_EQ(v, 4);
  bool inCache = true;
  iface->GetInCache(&inCache);
  EXPECT_FALSE(inCache);
  iface->SetInCache(true);
  EXPECT_TRUE(lm.GetInCache());
  // The driver's pointer is only stored and handed back, so the address of any local will do.
  iface->SetDriverData(&v);
  EXPECT_EQ(lm.GetDriverData(), &v);
  // Gives back the reference taken by QueryInterface.
  iface->Release();
}

// ---------------------------------------------------------------------------------------------
// Cache entries

TEST(LightmapCache, MainEntryLayoutAndRoundTrip) {
  nxtest::ScratchDir dir("nxlightmap");
  const std::string path = dir.File("cache.zip");
  nxPolygonLightmap lm;
  lm.Alloc(64, 32, 16, 0, 0, 0);
  Pattern(lm, 5);
  {
    // The inner scope closes the archive after the flush, so the second one opened below reads
    // what reached the disk.
    nxZipArchive zip(path.c_str());
    ASSERT_TRUE(lm.WriteCacheEntries(&zip, "LM_hall_3", kVertices));
    ASSERT_TRUE(zip.Flush());
  }
  nxZipArchive zip(path.c_str());
  const std::string entry = Member(zip, "LM_hall_3");
  // 4 bytes of tag, 6 floats (24), two 32-bit numbers (8) and 3 planes of 24 cells (72) make 108.
  ASSERT_EQ(entry.size(), 108u);
  EXPECT_EQ(entry.substr(0, 4), "MAPL");
  EXPECT_EQ(Float(entry, 4), 1.5f);
  EXPECT_EQ(Float(entry, 8), -2.0f);
  EXPECT_EQ(Float(entry, 12), 3.25f);
  EXPECT_EQ(Float(entry, 16), 4.0f);
  EXPECT_EQ(Float(entry, 20), 0.5f);
  EXPECT_EQ(Float(entry, 24), -1.0f);
  EXPECT_EQ(Long(entry, 28), 24);
  EXPECT_EQ(Long(entry, 32), 3);
  // The planes follow the 36-byte header back to back, at offsets 36, 60 and 84.
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(entry.substr(36 + 24 * c, 24),
              std::string(reinterpret_cast<const char*>(lm.GetStaticMap(c)), 24));
  EXPECT_FALSE(zip.FileExists("LM_hall_3_d"));  // no layers, no layer entry

  nxPolygonLightmap back;
  back.Alloc(64, 32, 16, 40, 40, 40);
  ASSERT_TRUE(back.ReadCacheEntries(&zip, "LM_hall_3", kVertices, nullptr, nullptr));
  for (int c = 0; c < 3; c++) EXPECT_EQ(Plane(back, c), Plane(lm, c));
}

TEST(LightmapCache, PositionToleranceDecidesWhetherAnEntryIsStale) {
  nxtest::ScratchDir dir("nxlightmap");
  const std::string path = dir.File("cache.zip");
  nxPolygonLightmap lm;
  lm.Alloc(64, 32, 16, 0, 0, 0);
  Pattern(lm, 11);
  {
    nxZipArchive zip(path.c_str());
    ASSERT_TRUE(lm.WriteCacheEntries(&zip, "LM_s_0", kVertices));
    ASSERT_TRUE(zip.Flush());
  }
  nxZipArchive zip(path.c_str());
  // Coordinates 0 to 5 number x, y, z of the first vertex and then of the second. The shifts lie
  // on both sides of the tolerance, in both directions.
  struct Case {
    int coordinate;
    float shift;
    bool accepted;
  } const cases[] = {{0, 0.0005f, true},
                     {0, 0.002f, false},
                     {5, -0.0005f, true},
                     {5, -0.002f, false},
                     {4, 0.002f, false}};
  for (const Case& c : cases) {
    nxVec3 moved[2] = {kVertices[0], kVertices[1]};
    // Steps from x to y and z by index, which relies on nxVec3 holding its three floats one after
    // another. Coordinate 5 picks the second vertex and 5 % 3 = 2, its z.
    float* const f = c.coordinate < 3 ? &moved[0].x : &moved[1].x;
    f[c.coordinate % 3] += c.shift;
    nxPolygonLightmap back;
    back.Alloc(64, 32, 16, 40, 40, 40);
    EXPECT_EQ(back.ReadCacheEntries(&zip, "LM_s_0", moved, nullptr, nullptr), c.accepted)
        << "coordinate " << c.coordinate << " moved by " << c.shift;
    // A rejected entry must not touch the planes, so all 24 cells still hold the 40 from Alloc.
    EXPECT_EQ(Plane(back, 0), c.accepted ? Plane(lm, 0) : std::vector<uint8_t>(24, 40));
  }
  // Without a polygon the position is not compared.
  nxPolygonLightmap back;
  back.Alloc(64, 32, 16, 40, 40, 40);
  const nxVec3 far[2] = {nxVec3(100, 100, 100), nxVec3(-100, 0, 0)};
  EXPECT_FALSE(back.ReadCacheEntries(&zip, "LM_s_0", far, nullptr, nullptr));
  EXPECT_TRUE(back.ReadCacheEntries(&zip, "LM_s_0", nullptr, nullptr, nullptr));
}

TEST(LightmapCache, ShortOrForeignEntriesAreMissesAndLeaveThePlanes) {
  nxtest::ScratchDir dir("nxlightmap");
  const std::string path = dir.File("cache.zip");
  nxPolygonLightmap lm;
  lm.Alloc(64, 32, 16, 0, 0, 0);  // 24 cells, entry 108 bytes
  Pattern(lm, 21);
  nxPolygonLightmap other;
  other.Alloc(64, 64, 16, 0, 0, 0);  // 36 cells: an entry for another map size
  Pattern(other, 2);
  std::string good;
  {
    nxZipArchive zip(path.c_str());
    ASSERT_TRUE(lm.WriteCacheEntries(&zip, "LM_good_0", kVertices));
    ASSERT_TRUE(other.WriteCacheEntries(&zip, "LM_foreign_0", kVertices));
    ASSERT_TRUE(zip.Flush());
  }
  {
    nxZipArchive zip(path.c_str());
    good = Member(zip, "LM_good_0");
    ASSERT_EQ(good.size(), 108u);
    // Entries cut short at every interesting place, one with a lying cell count, and layer
    // entries that promise more than they hold.
    const struct {
      // The cuts fall inside the 36-byte header, right after it, and one byte before the end. The
      // false cell counts are 25 instead of 24, and -1. The layer entries break off inside their
      // count, hold 39 bytes where one layer needs 16 + 24 = 40, or claim 0x7fffffff layers or a
      // negative number of them. Explicit string lengths keep the zero bytes.
      const char* name;
      std::string data;
    } damaged[] = {
        {"LM_t_0", ""},
        {"LM_t_1", good.substr(0, 4)},
        {"LM_t_2", good.substr(0, 35)},
        {"LM_t_3", good.substr(0, 36)},
        {"LM_t_4", good.substr(0, 107)},
        {"LM_count_0", good.substr(0, 28) + std::string("\x19\0\0\0", 4) + good.substr(32)},
        {"LM_count_1", good.substr(0, 28) + std::string("\xff\xff\xff\xff", 4) + good.substr(32)},
        {"LM_layer_0", good},
        {"LM_layer_0_d", std::string("DYNL\x01\0\0", 7)},
        {"LM_layer_1", good},
        {"LM_layer_1_d", std::string("DYNL\x01\0\0\0", 8) + std::string(16 + 23, '\x01')},
        {"LM_layer_2", good},
        {"LM_layer_2_d", std::string("DYNL\xff\xff\xff\x7f", 8) + std::string(40, '\x01')},
        {"LM_layer_3", good},
        {"LM_layer_3_d", std::string("DYNL\0\0\0\x80", 8)},
    };
    for (const auto& d : damaged) {
      nxZipEntry* const e = zip.NewFile(d.name, d.data.size(), true);
      ASSERT_TRUE(zip.Write(e, d.data.data(), d.data.size()));
    }
    ASSERT_TRUE(zip.Flush());
  }
  nxZipArchive zip(path.c_str());
  // The LM_layer entries have an intact main entry, so only their "_d" companion can cause the
  // miss. LM_foreign_0 is well formed but holds 36 cells instead of 24, and LM_missing_0 was never
  // written.
  const char* const misses[] = {"LM_t_0",      "LM_t_1",     "LM_t_2",     "LM_t_3",
                                "LM_t_4",      "LM_count_0", "LM_count_1", "LM_layer_0",
                                "LM_layer_1",  "LM_layer_2", "LM_layer_3", "LM_foreign_0",
                                "LM_missing_0"};
  for (const char* name : misses) {
    // Runs each name with and without the position check, so a miss cannot be due to the vertices
    // alone. The cast gives both list elements the same type; a bare nullptr would not let it be
    // deduced.
    for (const nxVec3* check : {kVertices, static_cast<const nxVec3*>(nullptr)}) {
      nxPolygonLightmap back;
      back.Alloc(64, 32, 16, 40, 40, 40);
      EXPECT_FALSE(back.ReadCacheEntries(&zip, name, check, nullptr, nullptr)) << name;
      // Holds for the layer cases too: a valid main entry must not reach the planes when its layer
      // entry is bad.
      for (int c = 0; c < 3; c++) EXPECT_EQ(Plane(back, c), std::vector<uint8_t>(24, 40)) << name;
      EXPECT_EQ(back.GetFirstLayer(), nullptr);
    }
  }
  // The undamaged entry still reads.
  nxPolygonLightmap back;
  back.Alloc(64, 32, 16, 40, 40, 40);
  // Shows that the misses above come from the damage, and that adding entries to the archive kept
  // the earlier ones intact.
  EXPECT_TRUE(back.ReadCacheEntries(&zip, "LM_good_0", kVertices, nullptr, nullptr));
  EXPECT_EQ(Plane(back, 2), Plane(lm, 2));
}
