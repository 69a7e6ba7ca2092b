// The software driver's 3D drawing, on real pixels of its off-screen frame at 8 and 32 bits:
// perspective texture mapping, lightmaps and their dirty cells, the depth buffer, FX polygons,
// fog, halos, 3D lines and the render states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "soft3d_scene.h"
#include "system/iface/halorenderer.h"

using namespace soft3d;

namespace {

uint32_t Pack(const int r, const int g, const int b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

double Distance(const uint32_t a, const uint32_t b) {
  const double dr = double((a >> 16) & 0xFF) - ((b >> 16) & 0xFF);
  const double dg = double((a >> 8) & 0xFF) - ((b >> 8) & 0xFF);
  const double db = double(a & 0xFF) - (b & 0xFF);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

std::string Hex(const uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof(text), "%06X", c);
  return text;
}

// A face-on rectangle at depth z, x in [x0, x1], y in [y0, y1] (camera space), with the
// texture once over it (u to the right, v upward).
std::vector<nxVec3> Rect(const float x0, const float y0, const float x1, const float y1,
                         const float z) {
  return {nxVec3(x0, y0, z), nxVec3(x1, y0, z), nxVec3(x1, y1, z), nxVec3(x0, y1, z)};
}

TextureSpace RectSpace(const float x0, const float y0, const float x1, const float y1,
                       const float z) {
  return SpaceOf(nxVec3(x0, y0, z), nxVec3(x1 - x0, 0, 0), nxVec3(0, y1 - y0, 0));
}

class Raster : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { system.depth = GetParam(); }
  // Opens the driver after the test has registered its textures and colours.
  void Open() {
    ASSERT_NE(nullptr, driver->d3);
    ASSERT_TRUE(driver->Open());
    ASSERT_EQ(GetParam() == 8 ? 1 : 4, driver->Bytes());
  }
  // At 32 bits colours are exact within tolerance; at 8 bits the pixel may also be off by
  // what the palette cannot show.
  void ExpectColour(const int x, const int y, const uint32_t expected, const double tolerance) {
    const uint32_t actual = driver->Rgb(x, y);
    double slack = tolerance;
    if (GetParam() == 8) {
      nxPaletteEntry* palette = nullptr;
      driver->info->GetPalette(&palette);
      double best = 1e9;
      for (int i = 0; i < 256; ++i)
        best = std::min(
            best, Distance(Pack(palette[i].red, palette[i].green, palette[i].blue), expected));
      slack += best + 14;
    }
    EXPECT_LE(Distance(actual, expected), slack)
        << "pixel (" << x << ", " << y << ") is " << Hex(actual) << ", expected " << Hex(expected);
  }
  void Draw(const std::vector<nxVec3>& points, nxDriverTexture* texture, const TextureSpace* space,
            nxPolygonTextureInterface* level0 = nullptr) {
    nxDrawRecord record;
    FillRecord(&record, points, system.width, system.height, Fov(), texture, space);
    record.polyTexture[0] = level0;
    ASSERT_EQ(kOk, driver->d3->DrawPolygon(&record));
  }
  // A fresh frame with the triangles drawn as one FX run of the texture in the mode.
  std::vector<uint32_t> DrawFXRun(const std::vector<std::array<FxVertex, 3>>& triangles,
                                  nxDriverTexture* texture, const uint32_t mode) {
    EXPECT_TRUE(driver->BeginFrame());
    driver->d3->StartPolygonFX(texture, mode);
    for (const auto& t : triangles) {
      nxDrawRecordFX record;
      FillRecordFX(&record, {t[0], t[1], t[2]}, system.width, system.height, Fov(), texture);
      EXPECT_EQ(kOk, driver->d3->DrawPolygonFX(&record));
    }
    driver->d3->FinishPolygonFX();
    return driver->Frame();
  }
  float Fov() const { return static_cast<float>(system.height); }
  // Frame row of a camera-space height y at depth z.
  int Row(const float y, const float z) const {
    return static_cast<int>(std::lround(system.height - 1 - (y * Fov() / z + system.height / 2)));
  }
  int Column(const float x, const float z) const {
    return static_cast<int>(std::lround(x * Fov() / z + system.width / 2));
  }

  System system;
  std::unique_ptr<Driver> driver = std::make_unique<Driver>(system);
};

INSTANTIATE_TEST_SUITE_P(Depths, Raster, ::testing::Values(8, 32),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Bits" + std::to_string(i.param);
                         });

TEST_P(Raster, TexturedQuadFollowsThePerspectiveMapping) {
  // 8 x 8 texels, each its own colour.
  std::vector<uint32_t> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      texels.push_back(Pack(x * 32 + 16, y * 32 + 16, 64));
      driver->Reserve(texels.back());
    }
  nxDriverTexture* texture = driver->Texture(8, 8, texels);
  Open();
  // A wall turning away to the right: depth 3 on its left edge, 4.5 on its right.
  const nxVec3 origin(-1.5f, -1.0f, 3.0f), e1(3.0f, 0, 1.5f), e2(0, 2.2f, 0);
  const std::vector<nxVec3> points = {origin, nxVec3(origin.x + e1.x, origin.y, origin.z + e1.z),
                                      nxVec3(origin.x + e1.x, origin.y + e2.y, origin.z + e1.z),
                                      nxVec3(origin.x, origin.y + e2.y, origin.z)};
  const TextureSpace space = SpaceOf(origin, e1, e2);
  // Through a lit surface without lightmap (texture at its own brightness), then straight
  // from the tiled texture.
  FakePolyTexture polyTexture(texture, 8, 8);
  for (nxPolygonTextureInterface* level0 : {static_cast<nxPolygonTextureInterface*>(&polyTexture),
                                            static_cast<nxPolygonTextureInterface*>(nullptr)}) {
    SCOPED_TRACE(level0 ? "lit surface" : "tiled texture");
    ASSERT_TRUE(driver->BeginFrame());
    Draw(points, texture, &space, level0);
    // Each pixel's ray meets the wall's plane; its texel follows from the wall's axes.
    const double n[3] = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                         e1.x * e2.y - e1.y * e2.x};
    const double nO = n[0] * origin.x + n[1] * origin.y + n[2] * origin.z;
    int checked = 0, wrong = 0;
    for (int row = 0; row < system.height; ++row) {
      for (int x = 0; x < system.width; ++x) {
        const double d[3] = {(x - system.width / 2) / double(Fov()),
                             ((system.height - 1 - row) - system.height / 2) / double(Fov()), 1.0};
        const double z = nO / (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]);
        const double p[3] = {z * d[0] - origin.x, z * d[1] - origin.y, z * d[2] - origin.z};
        const double s = (p[0] * e1.x + p[1] * e1.y + p[2] * e1.z) /
                         (double(e1.x) * e1.x + double(e1.y) * e1.y + double(e1.z) * e1.z);
        const double t = (p[0] * e2.x + p[1] * e2.y + p[2] * e2.z) / (double(e2.y) * e2.y);
        if (s < 0.02 || s > 0.98 || t < 0.02 || t > 0.98) {
          if (s < -0.05 || s > 1.05 || t < -0.05 || t > 1.05) {
            EXPECT_EQ(0u, driver->Rgb(x, row)) << "outside the wall at " << x << ", " << row;
          }
          continue;
        }
        const double u = s * 8, v = t * 8;
        // Pixels whose ray ends close to a texel border may land on either side.
        if (u - std::floor(u) < 0.15 || u - std::floor(u) > 0.85 || v - std::floor(v) < 0.15 ||
            v - std::floor(v) > 0.85)
          continue;
        ++checked;
        const uint32_t expected = texels[static_cast<int>(v) * 8 + static_cast<int>(u)];
        if (driver->Rgb(x, row) != expected) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << ", " << row << " is " << Hex(driver->Rgb(x, row))
                        << ", texel " << static_cast<int>(u) << ", " << static_cast<int>(v)
                        << " is " << Hex(expected);
          if (wrong > 5) return;
        }
      }
    }
    EXPECT_GT(checked, 400);
  }
}

TEST_P(Raster, DepthTestGivesTheSameImageInEitherOrder) {
  nxDriverTexture* red = driver->Texture(1, 1, {Pack(255, 0, 0)});
  nxDriverTexture* blue = driver->Texture(1, 1, {Pack(0, 0, 255)});
  Open();
  // A face-on square at depth 4 and a plane cutting through it from depth 2.5 to 6.
  const std::vector<nxVec3> flat = Rect(-2, -1.5f, 2, 1.5f, 4);
  const std::vector<nxVec3> slanted = {nxVec3(-2, -1.5f, 2.5f), nxVec3(2, -1.5f, 6),
                                       nxVec3(2, 1.5f, 6), nxVec3(-2, 1.5f, 2.5f)};
  const TextureSpace flatSpace = RectSpace(-2, -1.5f, 2, 1.5f, 4);
  const TextureSpace slantedSpace = SpaceOf(slanted[0], nxVec3(4, 0, 3.5f), nxVec3(0, 3, 0));
  const auto scene = [&](const bool redFirst) {
    EXPECT_TRUE(driver->BeginFrame());
    if (redFirst) {
      Draw(flat, red, &flatSpace);
      Draw(slanted, blue, &slantedSpace);
    } else {
      Draw(slanted, blue, &slantedSpace);
      Draw(flat, red, &flatSpace);
    }
    return driver->Frame();
  };
  const std::vector<uint32_t> one = scene(true), other = scene(false);
  EXPECT_EQ(one, other);
  // Column 44 sees the square at depth 4 in front of the plane at depth 5.4.
  const uint32_t redRgb = driver->Rgb(44, Row(0, 4));
  const uint32_t blueRgb = driver->Rgb(Column(-1.5f, 3), Row(0, 3));
  EXPECT_NE(redRgb, blueRgb);
  const long reds = std::count(one.begin(), one.end(), redRgb);
  const long blues = std::count(one.begin(), one.end(), blueRgb);
  EXPECT_GT(reds, 100);
  EXPECT_GT(blues, 100);
  // The depth values written are 1/z with 24 fraction bits.
  uint32_t* entry = nullptr;
  ASSERT_EQ(kOk, driver->d3->GetZBufPoint(44, Row(0, 4), &entry));
  EXPECT_NEAR(16777216.0 / 4, double(*entry), 16777216.0 / 4 * 1e-3);

  // Without the test the polygon drawn last covers the other wherever they overlap.
  ASSERT_EQ(kOk, driver->d3->SetRenderState(kRenderZbufferTest, 0));
  const std::vector<uint32_t> untested = scene(true);
  EXPECT_NE(one, untested);
  EXPECT_EQ(blueRgb, driver->Rgb(44, Row(0, 4)));
}

// Depths are cleared as a frame's rows are first drawn on: whatever an earlier frame left must
// not hide anything, beside, between or under what the new frame has drawn so far.
TEST_P(Raster, AnEarlierFrameLeavesNoDepthsBehind) {
  nxDriverTexture* grey = driver->Texture(1, 1, {Pack(90, 90, 90)});
  nxDriverTexture* red = driver->Texture(1, 1, {Pack(255, 0, 0)});
  nxDriverTexture* green = driver->Texture(1, 1, {Pack(0, 255, 0)});
  nxDriverTexture* blue = driver->Texture(1, 1, {Pack(0, 0, 255)});
  nxDriverTexture* yellow = driver->Texture(1, 1, {Pack(255, 255, 0)});
  Open();
  void* out = nullptr;
  ASSERT_EQ(kOk, driver->d3->QueryInterface(IID_nxHaloRenderer, &out));
  nxHaloRenderer* halos = static_cast<nxHaloRenderer*>(out);
  nxHalo* halo = nullptr;
  ASSERT_EQ(kOk, halos->CreateHalo(1, 1, 1, &halo));
  const int middle = system.height / 2;
  // Columns [c0, c1) over every row, at depth z.
  const auto band = [&](const int c0, const int c1, const float z, nxDriverTexture* texture,
                        const bool tested) {
    ASSERT_EQ(kOk, driver->d3->SetRenderState(kRenderZbufferTest, tested ? 1 : 0));
    const float x0 = (c0 - 0.5f - system.width / 2) * z / Fov();
    const float x1 = (c1 - 0.5f - system.width / 2) * z / Fov();
    const float y = (system.height / 2 + 2) * z / Fov();
    const TextureSpace space = RectSpace(x0, -y, x1, y, z);
    Draw(Rect(x0, -y, x1, y, z), texture, &space);
  };
  // An FX triangle a few pixels across around a column of the middle row, at depth z.
  const auto triangle = [&](const int column, const float z, const uint32_t mode) {
    ASSERT_EQ(kOk, driver->d3->SetRenderState(kRenderZbufferTest, 1));
    const float x = (column - system.width / 2) * z / Fov(), r = 4 * z / Fov();
    const std::vector<FxVertex> corners = {{nxVec3(x - r, -r, z), 0, 0, 1, 1, 1},
                                           {nxVec3(x + r, -r, z), 1, 0, 1, 1, 1},
                                           {nxVec3(x, r, z), 0.5f, 1, 1, 1, 1}};
    nxDrawRecordFX record;
    FillRecordFX(&record, corners, system.width, system.height, Fov(), yellow);
    driver->d3->StartPolygonFX(yellow, mode);
    EXPECT_EQ(kOk, driver->d3->DrawPolygonFX(&record));
    driver->d3->FinishPolygonFX();
  };
  const auto haloShown = [&](const int column, const float z) {
    nxLightHalo record = {float(column), float(middle), z, nullptr, 1, 1, 1, 0, halo};
    return halos->TestHalo(&record) == 0;
  };
  // The second frame's walls without a depth test (none, left then right, right then left,
  // one over the other), then a depth-tested background and FX triangles over everything.
  const auto frames = [&](const bool nearBefore, const int walls) {
    EXPECT_TRUE(driver->BeginFrame());
    band(0, system.width, nearBefore ? 1.5f : 100.0f, grey, false);
    EXPECT_TRUE(driver->BeginFrame());
    if (walls == 1 || walls == 3) band(0, 20, 6, red, false);
    if (walls >= 1) band(44, system.width, 3, green, false);
    if (walls == 2) band(0, 20, 6, red, false);
    if (walls == 3) band(10, 30, 5, grey, false);
    EXPECT_TRUE(haloShown(36, 10)) << "nothing drawn there yet";
    EXPECT_EQ(walls == 0, haloShown(5, 10)) << "behind the left wall";
    triangle(38, 7, 0);
    triangle(50, 2, kFxGouraud);
    band(0, system.width, 8, blue, true);
    triangle(36, 7, kFxGouraud);
    triangle(5, 7, 0);
    std::vector<uint32_t> seen = driver->Frame();
    for (const int column : {5, 36, 54}) {
      uint32_t* depth = nullptr;
      EXPECT_EQ(kOk, driver->d3->GetZBufPoint(column, middle, &depth));
      seen.push_back(depth ? *depth : 0xDEADBEEF);
    }
    return seen;
  };
  for (int walls = 0; walls <= 3; ++walls) {
    SCOPED_TRACE(walls);
    const std::vector<uint32_t> fresh = frames(false, walls);
    EXPECT_EQ(fresh, frames(true, walls));
    const auto at = [&](const int column) { return fresh[size_t(middle * system.width + column)]; };
    EXPECT_EQ(walls == 0, at(5) == at(38)) << "the left wall hides the triangle";
    EXPECT_NE(at(28), at(36)) << "the background and the triangle";
    EXPECT_NE(at(28), at(50)) << "the triangle in front of the right wall";
    EXPECT_EQ(walls == 0, at(28) == at(60)) << "the background and the right wall";
  }
  EXPECT_EQ(kOk, halos->DestroyHalo(halo));
  halos->Release();
}

TEST_P(Raster, LightmapModulatesTheTexture) {
  nxDriverTexture* texture =
      driver->Texture(32, 32, std::vector<uint32_t>(32 * 32, Pack(200, 100, 40)));
  const uint32_t dim = Pack(100, 100, 10), bright = Pack(255, 100, 10);
  driver->Reserve(dim);
  driver->Reserve(bright);
  Open();
  // One texel per pixel: 32 pixels across at depth 2 with a field of view of 48.
  const float a = 16.0f * 2 / Fov();
  FakePolyTexture polyTexture(texture, 32, 32);
  // Cells of 4 texels, 32 / 4 + 2 a side; red 64 on the left, 255 on the right.
  FakeLightmap lightmap(10, 10, 64, 128, 32);
  for (int y = 0; y < 10; ++y)
    for (int x = 5; x < 10; ++x) lightmap.Set(x, y, 255, 128, 32);
  polyTexture.lightmap = &lightmap;
  const TextureSpace space = RectSpace(-a, -a, a, a, 2);
  Draw(Rect(-a, -a, a, a, 2), texture, &space, &polyTexture);
  EXPECT_EQ(0, lightmap.refs) << "every lightmap reference is given back";
  for (int row = Row(a, 2) + 3; row < Row(-a, 2) - 3; row += 5) {
    for (int x = Column(-a, 2) + 1; x < Column(-a, 2) + 10; ++x) ExpectColour(x, row, dim, 2);
    for (int x = Column(a, 2) - 9; x < Column(a, 2) - 1; ++x) ExpectColour(x, row, bright, 2);
  }
  // Between the two, the light is interpolated: the red channel rises from left to right.
  const int row = system.height / 2;
  if (GetParam() == 32) {
    int last = 0;
    for (int x = Column(-a, 2) + 1; x < Column(a, 2) - 1; ++x) {
      const int r = static_cast<int>(driver->Rgb(x, row) >> 16);
      EXPECT_GE(r, last) << "at column " << x;
      last = r;
    }
  }
}

TEST_P(Raster, DirtyCellRefreshChangesOnlyTheMarkedCells) {
  system.width = 128;
  system.height = 96;
  driver = std::make_unique<Driver>(system);
  nxDriverTexture* texture =
      driver->Texture(64, 64, std::vector<uint32_t>(64 * 64, Pack(120, 120, 120)));
  driver->Reserve(Pack(120, 120, 120));
  driver->Reserve(Pack(239, 239, 239));
  driver->Reserve(Pack(60, 60, 60));
  Open();
  const float a = 32.0f * 2 / Fov();
  FakePolyTexture polyTexture(texture, 64, 64);
  FakeLightmap lightmap(64 / 4 + 2, 64 / 4 + 2, 128, 128, 128);
  polyTexture.lightmap = &lightmap;
  const TextureSpace space = RectSpace(-a, -a, a, a, 2);
  const std::vector<nxVec3> quad = Rect(-a, -a, a, a, 2);
  Draw(quad, texture, &space, &polyTexture);
  EXPECT_EQ(0, polyTexture.dirtyCount) << "a new surface leaves no cell marked";
  const std::vector<uint32_t> before = driver->Frame();
  const int left = Column(-a, 2), bottom = Row(-a, 2);

  // The lights change everywhere, but the engine's comparison marked one sub-square only:
  // texels 32..63 across, 0..31 up.
  lightmap.Fill(255, 255, 255);
  polyTexture.lightsChanged = true;
  polyTexture.MarkDirty(1, 0);
  const int recalculated = polyTexture.recalculated;
  ASSERT_TRUE(driver->BeginFrame());
  Draw(quad, texture, &space, &polyTexture);
  EXPECT_GT(polyTexture.recalculated, recalculated);
  EXPECT_EQ(0, polyTexture.dirtyCount);
  const std::vector<uint32_t> after = driver->Frame();
  int changed = 0;
  for (int row = 0; row < system.height; ++row) {
    for (int x = 0; x < system.width; ++x) {
      const int u = x - left, v = bottom - row;
      if (u < 0 || v < 0 || u >= 64 || v >= 64) continue;
      const bool border = u % 32 < 2 || u % 32 > 29 || v % 32 < 2 || v % 32 > 29;
      if (border) continue;
      const bool marked = u >= 32 && v < 32;
      const size_t i = static_cast<size_t>(row) * system.width + x;
      if (marked) {
        EXPECT_NE(before[i], after[i]) << "marked texel " << u << ", " << v;
        ++changed;
      } else {
        EXPECT_EQ(before[i], after[i]) << "unmarked texel " << u << ", " << v;
      }
    }
  }
  EXPECT_GT(changed, 500);
  ExpectColour(left + 48, bottom - 16, Pack(239, 239, 239), 2);

  // Without tracking, a change of the lights redraws the whole surface.
  polyTexture.tracking = false;
  lightmap.Fill(64, 64, 64);
  polyTexture.lightsChanged = true;
  ASSERT_TRUE(driver->BeginFrame());
  Draw(quad, texture, &space, &polyTexture);
  ExpectColour(left + 16, bottom - 16, Pack(60, 60, 60), 2);
  ExpectColour(left + 48, bottom - 48, Pack(60, 60, 60), 2);
}

TEST_P(Raster, GouraudColoursAtTheVerticesAndTheCentre) {
  nxDriverTexture* texture = driver->Texture(4, 4, std::vector<uint32_t>(16, Pack(100, 50, 25)));
  driver->Reserve(Pack(200, 100, 50));
  driver->Reserve(Pack(85, 85, 85));
  Open();
  // Screen corners (10, 40), (54, 40), (32, 6) with y upward, at depth 2.
  const float z = 2;
  const auto at = [&](const float sx, const float sy) {
    return nxVec3((sx - system.width / 2) * z / Fov(), (sy - system.height / 2) * z / Fov(), z);
  };
  nxDrawRecordFX record;
  FillRecordFX(
      &record,
      {{at(10, 40), 0, 0, 1, 0, 0}, {at(54, 40), 0, 0, 0, 1, 0}, {at(32, 6), 0, 0, 0, 0, 1}},
      system.width, system.height, Fov(), nullptr);
  ASSERT_EQ(kOk, driver->d3->StartPolygonFX(nullptr, kFxGouraud));
  ASSERT_EQ(kOk, driver->d3->DrawPolygonFX(&record));
  ASSERT_EQ(kOk, driver->d3->FinishPolygonFX());
  const int h1 = system.height - 1;
  // Three pixels in from each corner toward the centre.
  ExpectColour(13, h1 - 38, Pack(230, 12, 12), 40);
  ExpectColour(51, h1 - 38, Pack(12, 230, 12), 40);
  ExpectColour(32, h1 - 9, Pack(12, 12, 230), 40);
  // The centre of the corners (32, 28.67) lies a third of a pixel from pixel (32, 29).
  ExpectColour(32, h1 - 29, Pack(85, 85, 85), 8);

  // A textured triangle with colour 2 everywhere shows the texture twice as bright; mode 0
  // ignores the colours.
  for (const uint32_t mode : {kFxGouraud, 0u}) {
    ASSERT_TRUE(driver->BeginFrame());
    FillRecordFX(
        &record,
        {{at(10, 40), 0, 0, 2, 2, 2}, {at(54, 40), 1, 0, 2, 2, 2}, {at(32, 6), 0.5f, 1, 2, 2, 2}},
        system.width, system.height, Fov(), texture);
    driver->d3->StartPolygonFX(texture, mode);
    ASSERT_EQ(kOk, driver->d3->DrawPolygonFX(&record));
    driver->d3->FinishPolygonFX();
    ExpectColour(32, h1 - 29, mode ? Pack(200, 100, 50) : Pack(100, 50, 25), 2);
  }
}

TEST_P(Raster, FogEntriesBlendTowardTheFogColour) {
  nxDriverTexture* texture = driver->Texture(2, 2, std::vector<uint32_t>(4, Pack(200, 40, 40)));
  driver->Reserve(Pack(100, 20, 147));
  driver->Reserve(Pack(200, 40, 40));
  driver->Reserve(Pack(0, 0, 255));
  Open();
  int mode = -1;
  driver->d3->GetFogMode(&mode);
  EXPECT_EQ(kFogEngine, mode);
  const std::vector<nxVec3> quad = Rect(-1, -0.8f, 1, 0.8f, 2);
  const TextureSpace space = RectSpace(-1, -0.8f, 1, 0.8f, 2);
  nxDrawRecord record;
  FillRecord(&record, quad, system.width, system.height, Fov(), texture, &space);
  record.useFog = true;
  for (int i = 0; i < 4; ++i) record.fog[i] = nxDrawFog{0, 0, 1, 0.5f};
  ASSERT_EQ(kOk, driver->d3->DrawPolygon(&record));
  ExpectColour(32, 24, Pack(100, 20, 147), 3);

  // Clear on the left (vertices 0 and 3), thick on the right.
  ASSERT_TRUE(driver->BeginFrame());
  record.fog[0].intensity = record.fog[3].intensity = 0;
  record.fog[1].intensity = record.fog[2].intensity = 1;
  ASSERT_EQ(kOk, driver->d3->DrawPolygon(&record));
  ExpectColour(Column(-1, 2) + 1, 24, Pack(200, 40, 40), 12);
  ExpectColour(Column(1, 2) - 1, 24, Pack(0, 0, 255), 12);

  // FX polygons take their fog the same way.
  ASSERT_TRUE(driver->BeginFrame());
  nxDrawRecordFX fx;
  FillRecordFX(&fx, {{quad[0], 0, 0, 1, 1, 1}, {quad[1], 1, 0, 1, 1, 1}, {quad[2], 1, 1, 1, 1, 1}},
               system.width, system.height, Fov(), texture);
  fx.useFog = true;
  for (int i = 0; i < 3; ++i) fx.fog[i] = nxDrawFog{0, 0, 1, 0.5f};
  driver->d3->StartPolygonFX(texture, 0);
  ASSERT_EQ(kOk, driver->d3->DrawPolygonFX(&fx));
  driver->d3->FinishPolygonFX();
  ExpectColour(Column(0.6f, 2), Row(-0.5f, 2), Pack(100, 20, 147), 3);
}

TEST_P(Raster, SeeThroughTexelsAndPortalAlpha) {
  nxDriverTexture* keyed = driver->Texture(2, 1, {Pack(255, 0, 255), Pack(0, 255, 0)});
  ASSERT_EQ(kOk, keyed->SetTransparent(255, 0, 255));
  nxDriverTexture* blue = driver->Texture(1, 1, {Pack(0, 0, 255)});
  nxDriverTexture* red = driver->Texture(1, 1, {Pack(255, 0, 0)});
  driver->Reserve(Pack(127, 0, 127));
  Open();
  const TextureSpace far = RectSpace(-4, -3, 4, 3, 5), near = RectSpace(-1, -1, 1, 1, 2);
  Draw(Rect(-4, -3, 4, 3, 5), blue, &far);
  Draw(Rect(-1, -1, 1, 1, 2), keyed, &near);
  const int row = Row(0, 2);
  EXPECT_EQ(Pack(0, 0, 255), driver->Rgb(Column(-0.5f, 2), row)) << "the see-through half";
  EXPECT_EQ(Pack(0, 255, 0), driver->Rgb(Column(0.5f, 2), row));
  // The see-through texels leave the depth of what is behind.
  uint32_t* entry = nullptr;
  driver->d3->GetZBufPoint(Column(-0.5f, 2), row, &entry);
  EXPECT_NEAR(16777216.0 / 5, double(*entry), 100);

  // Transparency off: the key colour is drawn like any other.
  ASSERT_EQ(kOk, driver->d3->SetRenderState(kRenderTransparency, 0));
  Draw(Rect(-1, -1, 1, 1, 2), keyed, &near);
  EXPECT_EQ(Pack(255, 0, 255), driver->Rgb(Column(-0.5f, 2), row));
  ASSERT_EQ(kOk, driver->d3->SetRenderState(kRenderTransparency, 1));

  // A portal with alpha 50 shows half of what lies behind it.
  ASSERT_TRUE(driver->BeginFrame());
  Draw(Rect(-4, -3, 4, 3, 5), blue, &far);
  nxDrawRecord record;
  FillRecord(&record, Rect(-1, -1, 1, 1, 2), system.width, system.height, Fov(), red, &near);
  record.alpha = 50;
  ASSERT_EQ(kOk, driver->d3->DrawPolygon(&record));
  ExpectColour(Column(0, 2), row, Pack(127, 0, 127), 3);
}

TEST_P(Raster, HaloHiddenByNearerGeometry) {
  nxDriverTexture* grey = driver->Texture(1, 1, {Pack(40, 40, 40)});
  Open();
  void* out = nullptr;
  ASSERT_EQ(kOk, driver->d3->QueryInterface(IID_nxHaloRenderer, &out));
  nxHaloRenderer* halos = static_cast<nxHaloRenderer*>(out);
  // A wall at depth 2 over the left half of the frame.
  const TextureSpace space = RectSpace(-3, -2, 0, 2, 2);
  Draw(Rect(-3, -2, 0, 2, 2), grey, &space);
  const uint32_t wall = driver->Rgb(16, 24);
  nxHalo* halo = nullptr;
  ASSERT_EQ(kOk, halos->CreateHalo(1, 1, 0, &halo));
  ASSERT_NE(nullptr, halo);

  const struct {
    float x, y, z;
    bool visible;
    const char* what;
  } cases[] = {
      {16, 24, 5, false, "behind the wall"}, {16, 24, 1, true, "in front of the wall"},
      {48, 24, 5, true, "beside the wall"},  {-5, 24, 5, false, "left of the frame"},
      {48, 60, 5, false, "below the frame"}, {48, 24, 0.001f, false, "behind the viewer"},
  };
  for (const auto& c : cases) {
    nxLightHalo record = {c.x, c.y, c.z, nullptr, 1, 1, 0, 0, halo};
    EXPECT_EQ(c.visible, halos->TestHalo(&record) == 0) << c.what;
  }
  const std::vector<uint32_t> before = driver->Frame();
  const nxVec3 hidden(16, 24, 5);
  EXPECT_EQ(1, halos->DrawHalo(&hidden, 1, halo));
  EXPECT_EQ(before, driver->Frame()) << "a hidden halo draws nothing";
  const nxVec3 shown(48, 24, 5);
  EXPECT_EQ(kOk, halos->DrawHalo(&shown, 1, halo));
  const uint32_t centre = driver->Rgb(48, 24);
  EXPECT_GT((centre >> 16) & 0xFF, 200u);
  EXPECT_GT((centre >> 8) & 0xFF, 200u);
  EXPECT_EQ(wall, driver->Rgb(2, 2)) << "far from the halo nothing changes";

  EXPECT_EQ(kOk, halos->DestroyHalo(halo));
  EXPECT_NE(kOk, halos->DestroyHalo(halo));
  EXPECT_NE(kOk, halos->DrawHalo(&shown, 1, halo));
  halos->Release();
}

TEST_P(Raster, LinesInCameraSpaceAreClippedAndProjected) {
  Open();
  int white = 0;
  driver->tm->FindRGB(255, 255, 255, &white);
  driver->d2->DrawPixel(0, 0, white);
  const uint32_t whiteRgb = driver->Rgb(0, 0);
  ASSERT_NE(0u, whiteRgb);
  driver->d2->Clear(0);
  ASSERT_EQ(kOk, driver->d3->DrawLine(nxVec3(-1, 0, 2), nxVec3(1, 0, 2), Fov(), white));
  // x from -1 * 48 / 2 + 32 = 8 to 56 on row 47 - 24 = 23.
  for (int x = 9; x < 56; ++x) EXPECT_EQ(whiteRgb, driver->Rgb(x, 23)) << x;
  EXPECT_EQ(0u, driver->Rgb(32, 22));
  // Entirely behind the viewer: nothing; half behind: only the part in front.
  ASSERT_TRUE(driver->BeginFrame());
  driver->d3->DrawLine(nxVec3(-1, 0, -2), nxVec3(1, 0, -1), Fov(), white);
  EXPECT_EQ(std::vector<uint32_t>(system.width * system.height, 0), driver->Frame());
  driver->d3->DrawLine(nxVec3(0.5f, 0.5f, -1), nxVec3(0.5f, 0.5f, 4), Fov(), white);
  EXPECT_EQ(whiteRgb, driver->Rgb(Column(0.5f, 4), Row(0.5f, 4)));
  EXPECT_NE(std::vector<uint32_t>(system.width * system.height, 0), driver->Frame());
}

TEST_P(Raster, RenderStatesChangeWhatIsDrawn) {
  nxDriverTexture* checker = driver->Texture(
      2, 2, {Pack(0, 0, 0), Pack(254, 254, 254), Pack(254, 254, 254), Pack(0, 0, 0)});
  nxDriverTexture* plain = driver->Texture(8, 8, std::vector<uint32_t>(64, Pack(200, 200, 200)));
  driver->Reserve(Pack(127, 127, 127));
  driver->Reserve(Pack(50, 50, 50));
  driver->Reserve(Pack(200, 200, 200));
  Open();
  const std::vector<nxVec3> quad = Rect(-1, -0.8f, 1, 0.8f, 2);
  const TextureSpace space = RectSpace(-1, -0.8f, 1, 0.8f, 2);
  nxDriver3D* d3 = driver->d3;
  const int cx = Column(-0.5f, 2), cy = Row(0.4f, 2);  // inside the texel (0, 1): white

  // Mipmap levels fixed by the state: level 1 of a 2 x 2 checker is its mean.
  Draw(quad, checker, &space);
  ExpectColour(cx, cy, Pack(254, 254, 254), 2);
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderMipmap, 2));
  Draw(quad, checker, &space);
  ExpectColour(cx, cy, Pack(127, 127, 127), 2);
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderMipmap, 1));

  // Texture mapping off: the texture's mean colour.
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderTexture, 0));
  Draw(quad, checker, &space);
  ExpectColour(cx, cy, Pack(127, 127, 127), 2);
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderTexture, 1));

  // Lighting off: the lightmap is not applied.
  FakePolyTexture polyTexture(plain, 8, 8);
  FakeLightmap lightmap(4, 4, 32, 32, 32);
  polyTexture.lightmap = &lightmap;
  Draw(quad, plain, &space, &polyTexture);
  ExpectColour(32, 24, Pack(50, 50, 50), 2);
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderLighting, 0));
  Draw(quad, plain, &space, &polyTexture);
  ExpectColour(32, 24, Pack(200, 200, 200), 2);
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderLighting, 1));

  // At most one polygon a frame: the second is dropped until the next frame.
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderMaxpolygons, 1));
  ASSERT_TRUE(driver->BeginFrame());
  const TextureSpace left = RectSpace(-3, -1, -1, 1, 4), right = RectSpace(1, -1, 3, 1, 4);
  Draw(Rect(-3, -1, -1, 1, 4), plain, &left);
  Draw(Rect(1, -1, 3, 1, 4), plain, &right);
  EXPECT_NE(0u, driver->Rgb(Column(-2, 4), 24));
  EXPECT_EQ(0u, driver->Rgb(Column(2, 4), 24));
  ASSERT_TRUE(driver->BeginFrame());
  Draw(Rect(1, -1, 3, 1, 4), plain, &right);
  EXPECT_NE(0u, driver->Rgb(Column(2, 4), 24));
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderMaxpolygons, 0));

  // Interlaced: every other row a frame, the other rows the next frame.
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderInterlace, 1));
  ASSERT_TRUE(driver->BeginFrame());
  Draw(quad, plain, &space);
  const bool even = driver->Rgb(32, 24) != 0;
  EXPECT_NE(even, driver->Rgb(32, 25) != 0);
  ASSERT_TRUE(driver->BeginFrame());
  Draw(quad, plain, &space);
  EXPECT_NE(even, driver->Rgb(32, 24) != 0);
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderInterlace, 0));

  // Gouraud shading off: the polygon takes the mean of its vertex colours.
  ASSERT_TRUE(driver->BeginFrame());
  ASSERT_EQ(kOk, d3->SetRenderState(kRenderGouraud, 0));
  nxDrawRecordFX fx;
  FillRecordFX(
      &fx, {{quad[0], 0, 0, 1, 1, 1}, {quad[1], 0, 0, 0, 0, 0}, {quad[2], 0, 0, 0.5f, 0.5f, 0.5f}},
      system.width, system.height, Fov(), nullptr);
  d3->StartPolygonFX(nullptr, kFxGouraud);
  d3->DrawPolygonFX(&fx);
  d3->FinishPolygonFX();
  const uint32_t one = driver->Rgb(Column(0.8f, 2), Row(-0.6f, 2));
  EXPECT_EQ(one, driver->Rgb(Column(0, 2), Row(-0.7f, 2)));
  EXPECT_EQ(one, driver->Rgb(Column(0.9f, 2), Row(0.5f, 2)));
  ExpectColour(Column(0.8f, 2), Row(-0.6f, 2), Pack(127, 127, 127), 3);
}

TEST_P(Raster, MipmapLevelFollowsTheDistance) {
  // A checker of single texels: any level past the first is its mean grey.
  std::vector<uint32_t> texels(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) texels[y * 64 + x] = ((x ^ y) & 1) ? Pack(254, 254, 254) : 0;
  nxDriverTexture* checker = driver->Texture(64, 64, texels);
  driver->Reserve(Pack(127, 127, 127));
  driver->Reserve(Pack(254, 254, 254));
  Open();
  // 64 texels over 12 pixels at depth 8; 64 over 48 pixels (close to one to one) at depth 2.
  const struct {
    float z;
    bool mipmap;
    int state;
    bool grey;
    const char* what;
  } cases[] = {
      {8, true, 0, true, "far, mipmapped"},
      {8, false, 0, false, "far, the polygon without mipmapping"},
      {8, true, 1, false, "far, mipmapping switched off"},
      {2, true, 0, false, "near, mipmapped"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(kOk, driver->d3->SetRenderState(kRenderMipmap, c.state));
    ASSERT_TRUE(driver->BeginFrame());
    const float a = 1;
    const TextureSpace space = RectSpace(-a, -a, a, a, c.z);
    nxDrawRecord record;
    FillRecord(&record, Rect(-a, -a, a, a, c.z), system.width, system.height, Fov(), checker,
               &space);
    record.mipmap = c.mipmap;
    ASSERT_EQ(kOk, driver->d3->DrawPolygon(&record));
    int grey = 0, other = 0;
    for (int y = Row(a, c.z) + 1; y < Row(-a, c.z) - 1; ++y)
      for (int x = Column(-a, c.z) + 1; x < Column(a, c.z) - 1; ++x)
        Distance(driver->Rgb(x, y), Pack(127, 127, 127)) < 30 ? ++grey : ++other;
    if (c.grey) {
      EXPECT_EQ(0, other) << c.what;
    } else {
      EXPECT_GT(other, grey) << c.what;
    }
  }
}

// Screen coordinates are pixel coordinates: a polygon through the frame's corner pixels
// (0, 0) and (width - 1, height - 1) covers every pixel, its outline included, whatever the
// kind of polygon; with a clip rectangle it covers exactly that rectangle.
TEST_P(Raster, PolygonOverTheWholeFrameCoversEveryPixel) {
  nxDriverTexture* texture = driver->Texture(2, 2, std::vector<uint32_t>(4, Pack(200, 120, 40)));
  driver->Reserve(Pack(200, 120, 40));
  driver->Reserve(Pack(128, 128, 128));
  Open();
  const float w1 = static_cast<float>(system.width - 1), h1 = static_cast<float>(system.height - 1);
  const float corners[4][2] = {{0, 0}, {w1, 0}, {w1, h1}, {0, h1}};
  const TextureSpace space = RectSpace(-1, -1, 1, 1, 2);
  FakePolyTexture polyTexture(texture, 8, 8);
  FakeLightmap lightmap(4, 4, 160, 160, 160);
  polyTexture.lightmap = &lightmap;
  const auto regular = [&](const bool textured, const bool lit, const bool fog) {
    nxDrawRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.numVertices = 4;
    for (int i = 0; i < 4; ++i) {
      r.vertices[i] = nxDrawVertex{corners[i][0], corners[i][1]};
      r.fog[i] = nxDrawFog{0.2f, 0.4f, 1, 0.2f * i};
    }
    r.useFog = fog;
    r.invAspect = 1 / Fov();
    r.plane = nxDrawPlane{0, 0, 1, -2};  // face-on at depth 2
    r.z = 2;
    r.texture = texture;
    if (textured) {
      r.cameraToTextureMatrix = &space.m;
      r.cameraToTextureVector = &space.v;
    }
    r.polyTexture[0] = lit ? &polyTexture : nullptr;
    return driver->d3->DrawPolygon(&r);
  };
  const auto fx = [&](nxDriverTexture* t, const uint32_t mode, const bool fog) {
    nxDrawRecordFX r;
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.numVertices = 4;
    for (int i = 0; i < 4; ++i) {
      const float c = 0.5f + 0.3f * i;
      r.vertices[i] = nxDrawVertexFX{
          corners[i][0], corners[i][1], 0.5f, corners[i][0] / 8, corners[i][1] / 8, c, c, c};
      r.fog[i] = nxDrawFog{0.2f, 0.4f, 1, 0.2f * i};
    }
    r.useFog = fog;
    r.invAspect = 1 / Fov();
    r.texture = t;
    r.flatR = r.flatG = r.flatB = 0.5f;
    driver->d3->StartPolygonFX(t, mode);
    const nxResult result = driver->d3->DrawPolygonFX(&r);
    driver->d3->FinishPolygonFX();
    return result;
  };
  const struct {
    const char* what;
    std::function<nxResult()> draw;
  } cases[] = {
      {"textured", [&] { return regular(true, false, false); }},
      {"lit surface", [&] { return regular(true, true, false); }},
      {"untextured", [&] { return regular(false, false, false); }},
      {"fogged", [&] { return regular(true, false, true); }},
      {"flat fogged", [&] { return regular(false, false, true); }},
      {"FX flat", [&] { return fx(nullptr, 0, false); }},
      {"FX Gouraud", [&] { return fx(nullptr, kFxGouraud, false); }},
      {"FX textured", [&] { return fx(texture, kFxGouraud, false); }},
      {"FX fogged", [&] { return fx(texture, 0, true); }},
  };
  for (const bool clipped : {false, true}) {
    // The clip rectangle ends before its maximum.
    const int x0 = clipped ? 3 : 0, y0 = clipped ? 2 : 0;
    const int x1 = clipped ? 60 : system.width, y1 = clipped ? 45 : system.height;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (clipped ? ", clipped" : ""));
      ASSERT_TRUE(driver->BeginFrame());
      driver->d2->SetClipRect(x0, y0, x1, y1);
      ASSERT_EQ(kOk, c.draw());
      int wrong = 0;
      for (int y = 0; y < system.height && wrong < 5; ++y)
        for (int x = 0; x < system.width && wrong < 5; ++x) {
          const bool inside = x >= x0 && y >= y0 && x < x1 && y < y1;
          if (inside == (driver->Rgb(x, y) != 0)) continue;
          ++wrong;
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << Hex(driver->Rgb(x, y));
        }
    }
    driver->d2->SetClipRect(0, 0, system.width, system.height);
  }
}

// Polygons that share edges (a frame cut into triangles along whole pixel coordinates, along
// arbitrary ones, and as a fan around a pixel centre) leave no pixel undrawn between them, and
// FX triangles, the triangles of meshes, draw no pixel of a shared edge or vertex twice
// (regular polygons cover their whole outline, which a view's clipping puts on the centres of
// its last column and row). Each triangle is drawn alone on a cleared frame and the pixels it
// wrote are counted.
TEST_P(Raster, SharedEdgesLeaveNoGapAndFXTrianglesDrawThemOnce) {
  nxDriverTexture* texture = driver->Texture(2, 2, std::vector<uint32_t>(4, Pack(90, 140, 200)));
  Open();
  const float w1 = static_cast<float>(system.width - 1), h1 = static_cast<float>(system.height - 1);
  struct Point {
    float x, y;
  };
  typedef std::vector<std::array<Point, 3>> Mesh;
  const auto grid = [&](const bool whole) {
    const int columns = 5, rows = 4;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> jitter(-3.3f, 3.3f);
    // A grid of points; those on the frame's outline stay on it.
    Point g[columns + 1][rows + 1];
    for (int i = 0; i <= columns; ++i)
      for (int j = 0; j <= rows; ++j) {
        g[i][j] = Point{static_cast<float>((system.width - 1) * i / columns),
                        static_cast<float>((system.height - 1) * j / rows)};
        if (!whole && i > 0 && i < columns) g[i][j].x += jitter(random);
        if (!whole && j > 0 && j < rows) g[i][j].y += jitter(random);
      }
    Mesh mesh;
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < rows; ++j) {
        // Each cell as two triangles, the diagonal turning from cell to cell.
        const Point a = g[i][j], b = g[i + 1][j], c = g[i + 1][j + 1], d = g[i][j + 1];
        if ((i + j) % 2) {
          mesh.push_back({a, b, d});
          mesh.push_back({b, c, d});
        } else {
          mesh.push_back({a, b, c});
          mesh.push_back({a, c, d});
        }
      }
    return mesh;
  };
  // Triangles around the pixel centre (20, 17) out to points along the frame's outline, so
  // that edges of many slopes cross pixel centres and all meet at one.
  const auto fan = [&] {
    const std::vector<Point> outline = {{0, 0},   {13, 0},  {w1, 0},  {w1, 9}, {w1, 30},
                                        {w1, h1}, {41, h1}, {20, h1}, {0, h1}, {0, 17}};
    Mesh mesh;
    for (size_t i = 0; i < outline.size(); ++i)
      mesh.push_back({Point{20, 17}, outline[i], outline[(i + 1) % outline.size()]});
    return mesh;
  };
  const struct {
    const char* what;
    Mesh mesh;
  } meshes[] = {{"whole coordinates", grid(true)},
                {"arbitrary coordinates", grid(false)},
                {"fan around a pixel centre", fan()}};
  enum Kind { kRegular, kFlatFX, kTexturedGouraudFX };
  for (const auto& m : meshes) {
    for (const Kind kind : {kRegular, kFlatFX, kTexturedGouraudFX}) {
      SCOPED_TRACE(std::string(m.what) + (kind == kRegular  ? ", regular polygons"
                                          : kind == kFlatFX ? ", flat FX polygons"
                                                            : ", textured Gouraud FX polygons"));
      std::vector<int> writes(static_cast<size_t>(system.width) * system.height, 0);
      for (const auto& tri : m.mesh) {
        ASSERT_TRUE(driver->BeginFrame());
        if (kind == kRegular) {
          nxDrawRecord r;
          std::memset(static_cast<void*>(&r), 0, sizeof(r));
          r.numVertices = 3;
          for (int k = 0; k < 3; ++k) r.vertices[k] = nxDrawVertex{tri[k].x, tri[k].y};
          r.invAspect = 1 / Fov();
          r.plane = nxDrawPlane{0, 0, 1, -2};
          r.z = 2;
          ASSERT_EQ(kOk, driver->d3->DrawPolygon(&r));
        } else {
          nxDrawRecordFX r;
          std::memset(static_cast<void*>(&r), 0, sizeof(r));
          r.numVertices = 3;
          for (int k = 0; k < 3; ++k) {
            const float c = 0.5f + 0.25f * k;
            r.vertices[k] =
                nxDrawVertexFX{tri[k].x, tri[k].y, 0.5f, tri[k].x / 8, tri[k].y / 8, c, 1, c};
          }
          r.invAspect = 1 / Fov();
          r.flatR = r.flatG = r.flatB = 0.6f;
          const bool textured = kind == kTexturedGouraudFX;
          r.texture = textured ? texture : nullptr;
          driver->d3->StartPolygonFX(r.texture, textured ? kFxGouraud : 0);
          ASSERT_EQ(kOk, driver->d3->DrawPolygonFX(&r));
          driver->d3->FinishPolygonFX();
        }
        for (int y = 0; y < system.height; ++y)
          for (int x = 0; x < system.width; ++x)
            writes[static_cast<size_t>(y) * system.width + x] += driver->Rgb(x, y) != 0;
      }
      int wrong = 0;
      for (int y = 0; y < system.height && wrong < 5; ++y)
        for (int x = 0; x < system.width && wrong < 5; ++x) {
          const int n = writes[static_cast<size_t>(y) * system.width + x];
          if (n == 1 || (n > 1 && kind == kRegular)) continue;
          ++wrong;
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is drawn " << n << " times";
        }
    }
  }
}

// Records of any shape, size and depth, lightmapped or not, near and far outside the frame:
// drawing stays inside the frame and its buffers (the sanitizers watch every access).
TEST_P(Raster, ArbitraryRecordsStayInsideTheFrame) {
  nxDriverTexture* texture = driver->Texture(5, 3, std::vector<uint32_t>(15, Pack(90, 60, 30)));
  ASSERT_EQ(kOk, texture->SetTransparent(90, 60, 30));
  nxDriverTexture* solid = driver->Texture(16, 16, std::vector<uint32_t>(256, Pack(30, 60, 90)));
  Open();
  std::mt19937 random(1234);
  const auto any = [&](const float range) {
    return std::uniform_real_distribution<float>(-range, range)(random);
  };
  const float ranges[] = {1, 40, 1e3f, 1e7f};
  FakePolyTexture polyTexture(solid, 37, 21);
  polyTexture.minU = -13;
  polyTexture.minV = 7;
  FakeLightmap lightmap(37 / 4 + 2, 21 / 4 + 2, 200, 100, 50);
  polyTexture.lightmap = &lightmap;
  driver->d2->SetClipRect(3, 2, 60, 45);
  for (int i = 0; i < 400; ++i) {
    const float range = ranges[i % 4];
    nxDrawRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.numVertices = 3 + i % 6;
    for (int v = 0; v < record.numVertices; ++v)
      record.vertices[v] = nxDrawVertex{any(range) + 32, any(range) + 24};
    record.invAspect = 1.0f / Fov();
    record.texture = i % 3 ? solid : texture;
    TextureSpace space{nxMat3(any(2), any(2), any(2), any(2), any(2), any(2), 0, 0, 1),
                       nxVec3(any(5), any(5), any(5))};
    record.cameraToTextureMatrix = &space.m;
    record.cameraToTextureVector = &space.v;
    record.plane = nxDrawPlane{any(1), any(1), any(1), any(range)};
    record.z = any(10);
    record.polyTexture[0] = i % 2 ? &polyTexture : nullptr;
    record.mipmap = i % 5 == 0;
    record.alpha = i % 7 == 0 ? 30 : 0;
    record.useFog = i % 4 == 0;
    for (int v = 0; v < record.numVertices; ++v)
      record.fog[v] = nxDrawFog{any(2), any(2), any(2), any(2)};
    EXPECT_EQ(kOk, driver->d3->DrawPolygon(&record)) << i;

    nxDrawRecordFX fx;
    std::memset(static_cast<void*>(&fx), 0, sizeof(fx));
    fx.numVertices = 3 + i % 5;
    for (int v = 0; v < fx.numVertices; ++v)
      fx.vertices[v] = nxDrawVertexFX{any(range) + 32, any(range) + 24, std::fabs(any(100)),
                                      any(range),      any(range),      any(3),
                                      any(3),          any(3)};
    fx.texture = i % 2 ? texture : nullptr;
    fx.useFog = i % 3 == 0;
    for (int v = 0; v < fx.numVertices; ++v) fx.fog[v] = nxDrawFog{any(2), any(2), any(2), any(2)};
    driver->d3->StartPolygonFX(fx.texture, i % 2 ? kFxGouraud : 0);
    EXPECT_EQ(kOk, driver->d3->DrawPolygonFX(&fx)) << i;
    driver->d3->FinishPolygonFX();
  }
  // Nothing reached past the clip rectangle.
  for (int y = 0; y < system.height; ++y)
    for (int x = 0; x < system.width; ++x)
      if (x < 3 || y < 2 || x >= 60 || y >= 45) {
        EXPECT_EQ(0u, driver->Rgb(x, y)) << x << ", " << y;
      }
}

// Where the processor has them, the runs are drawn sixteen pixels at a time (two runs of eight
// side by side), their ends worked out eight at a time, or eight pixels at a time, their ends four
// at a time; NX_RASTER_NARROW=8 keeps to eight pixels and NX_RASTER_NARROW=1 to the four-pixel
// paths. All give every pixel and every depth alike: walls seen at a slant (each
// row of its own perspective, every run length) and face on (near, a texel over pixels, rows of
// every length past a block), lit and tiled, their texel coordinates near and
// very far from 0, at every interpolation setting, with and without the depth test; then
// arbitrary records, many of them degenerate.
TEST_P(Raster, WideAndNarrowPathsDrawAlike) {
  system.width = 601;
  system.height = 90;
  struct Drawn {
    std::vector<uint32_t> pixels, depths;
  };
  const auto draw = [&](const char* narrow) {
    if (narrow) setenv("NX_RASTER_NARROW", narrow, 1);
    Driver driver(system);
    unsetenv("NX_RASTER_NARROW");
    std::vector<uint32_t> texels(64 * 32);
    for (size_t i = 0; i < texels.size(); ++i)
      texels[i] = Pack(int(i * 7 % 256), int(i * 13 % 256), int(i % 64 * 4));
    nxDriverTexture* tiled = driver.Texture(64, 32, texels);
    nxDriverTexture* small = driver.Texture(5, 3, std::vector<uint32_t>(15, Pack(90, 60, 30)));
    EXPECT_TRUE(driver.Open());
    nxDriver3D* d3 = driver.d3;
    std::mt19937 random(4321);
    const auto any = [&](const float lo, const float hi) {
      return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    FakePolyTexture lit(tiled, 61, 29);
    FakeLightmap lightmap(61 / 4 + 2, 29 / 4 + 2, 180, 120, 60);
    for (int x = 0; x < 61 / 4 + 2; ++x) lightmap.Set(x, x % 5, 40, 220, 90);
    lit.lightmap = &lightmap;
    // The frame and its depths after each wall across the whole frame, after the other walls and
    // after the arbitrary records.
    std::vector<Drawn> stages;
    const auto take = [&] {
      Drawn drawn;
      drawn.pixels = driver.Frame();
      for (int y = 0; y < system.height; ++y) {
        uint32_t* row = nullptr;
        EXPECT_EQ(kOk, d3->GetZBufPoint(0, y, &row));
        if (row) drawn.depths.insert(drawn.depths.end(), row, row + system.width);
      }
      stages.push_back(drawn);
    };
    d3->SetRenderState(kRenderZbufferTest, 0);
    for (int i = 0; i < 8; ++i) {
      d3->SetRenderState(kRenderInterpolation, i % 4);
      const float z0 = 0.2f + 0.1f * i, z1 = 30;
      const std::vector<nxVec3> wall = {nxVec3(-4, -2, z0), nxVec3(30, -2, z1), nxVec3(30, 2, z1),
                                        nxVec3(-4, 2, z0)};
      const TextureSpace space =
          SpaceOf(nxVec3(-4, -2, z0), nxVec3(0.37f, 0, (z1 - z0) / 34 * 0.37f), nxVec3(0, 0.5f, 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = i < 4 ? &lit : nullptr;
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
      take();
    }
    // Face-on walls, every row of one depth: along the texel rows and across them.
    for (int i = 0; i < 4; ++i) {
      const std::vector<nxVec3> wall = Rect(-9, -3, 9, 3, 1.5f + i);
      const nxVec3 across = i % 2 ? nxVec3(0.21f, 0.13f, 0) : nxVec3(0.37f, 0, 0);
      const TextureSpace space =
          SpaceOf(nxVec3(-9, -3, 1.5f + i), across, nxVec3(-across.y, across.x, 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = i < 2 ? &lit : nullptr;
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
      take();
    }
    // Face-on walls near enough that a texel covers pixels, whose rows read one texel row: 16 to
    // 39 pixels wide (every tail after a block of sixteen), their texels now and then wrapping
    // within a block, lit and tiled, with and without the depth test.
    for (int i = 0; i < 24; ++i) {
      d3->SetRenderState(kRenderZbufferTest, i % 2);
      const float z = 1.0f + 0.001f * i, left = -3.2f + 0.23f * i;
      const float right = left + (16.5f + i) * z / Fov(), shift = 0.37f * (i % 3);
      const std::vector<nxVec3> wall = Rect(left, -0.3f - 0.01f * i, right, 0.4f, z);
      const TextureSpace space = SpaceOf(nxVec3(left - shift, -0.3f, z),
                                         nxVec3(2.5f + 0.1f * i, 0, 0), nxVec3(0, 1.7f, 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = i % 4 < 2 ? &lit : nullptr;
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
    }
    take();
    d3->SetRenderState(kRenderZbufferTest, 0);
    const float offsets[] = {0, 3e2f, 6e4f, 2e11f};
    for (int i = 0; i < 160; ++i) {
      d3->SetRenderState(kRenderInterpolation, i % 4);
      d3->SetRenderState(kRenderZbufferTest, i % 3 != 0);
      // A wall from near the viewer to far off, or the other way.
      const float near = any(0.5f, 3), far = any(4, 60), side = any(-3, 3);
      const float top = any(0.2f, 3), bottom = any(-3, -0.2f);
      const bool flip = i % 2 == 1;
      const float z0 = flip ? far : near, z1 = flip ? near : far;
      const std::vector<nxVec3> wall = {nxVec3(side - 2, bottom, z0), nxVec3(side + 2, bottom, z1),
                                        nxVec3(side + 2, top, z1), nxVec3(side - 2, top, z0)};
      const float offset = offsets[i / 2 % 4];
      const TextureSpace space =
          SpaceOf(nxVec3(side - 2 - offset, bottom + offset / 3, z0),
                  nxVec3(any(0.3f, 4), 0, (z1 - z0) / 4), nxVec3(0, any(0.3f, 4), 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = i % 4 < 2 ? &lit : nullptr;
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
    }
    take();
    d3->SetRenderState(kRenderZbufferTest, 1);
    for (int i = 0; i < 200; ++i) {
      d3->SetRenderState(kRenderInterpolation, i % 4);
      const float range = i % 4 == 0 ? 1e6f : 300;
      nxDrawRecord record;
      std::memset(static_cast<void*>(&record), 0, sizeof(record));
      record.numVertices = 3 + i % 5;
      for (int v = 0; v < record.numVertices; ++v)
        record.vertices[v] = nxDrawVertex{any(-range, range) + 300, any(-range, range) + 45};
      record.invAspect = 1.0f / Fov();
      record.texture = i % 3 ? tiled : small;
      TextureSpace space{
          nxMat3(any(-2, 2), any(-2, 2), any(-2, 2), any(-2, 2), any(-2, 2), any(-2, 2), 0, 0, 1),
          nxVec3(any(-5, 5), any(-5, 5), any(-5, 5))};
      record.cameraToTextureMatrix = &space.m;
      record.cameraToTextureVector = &space.v;
      record.plane = nxDrawPlane{any(-1, 1), any(-1, 1), any(-1, 1), any(-range, range)};
      record.z = any(-10, 10);
      record.polyTexture[0] = i % 2 ? &lit : nullptr;
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
    }
    take();
    // Walls textured so finely that a pixel steps over thousands of texels, slanted a little:
    // over a run of sixteen pixels the fixed-point coordinates go round 32 bits once or twice, to
    // end a few texels from where they started with others in between.
    d3->SetRenderState(kRenderInterpolation, 2);
    for (int i = 0; i < 82; ++i) {
      d3->SetRenderState(kRenderZbufferTest, i % 2);
      const float z0 = 2, z1 = 2.01f, y = -1 + 0.02f * i;
      const std::vector<nxVec3> wall = {nxVec3(-3, y, z0), nxVec3(3, y, z1),
                                        nxVec3(3, y + 0.01f, z1), nxVec3(-3, y + 0.01f, z0)};
      // 65536 / 15 texels (or twice that) a pixel, give or take a few hundredths of a percent.
      const float perPixel = 65536.0f / 15 * (1 + i % 2) * (1 + (i / 2 - 20) * 2e-5f);
      const float repeat = 64 * (z0 / Fov()) / perPixel;
      const TextureSpace space =
          SpaceOf(nxVec3(-3, y, z0), nxVec3(repeat, 0, (z1 - z0) / 6 * repeat), nxVec3(0, 1, 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
    }
    take();
    return stages;
  };
  const std::vector<Drawn> narrow = draw("1");
  for (const char* setting : {static_cast<const char*>(nullptr), "8"}) {
    SCOPED_TRACE(setting ? "eight-pixel paths" : "widest paths");
    const std::vector<Drawn> wide = draw(setting);
    ASSERT_EQ(wide.size(), narrow.size());
    for (size_t stage = 0; stage < wide.size(); ++stage) {
      const Drawn &a = wide[stage], &b = narrow[stage];
      ASSERT_EQ(a.pixels.size(), b.pixels.size());
      ASSERT_EQ(a.depths.size(), b.depths.size());
      int differing = 0, first = -1;
      for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i] || a.depths[i] != b.depths[i]) {
          if (first < 0) first = static_cast<int>(i);
          ++differing;
        }
      EXPECT_EQ(0, differing) << "stage " << stage << ": first at (" << first % system.width << ", "
                              << first / system.width << ")";
    }
    // The walls cover most of the frame.
    EXPECT_GT(
        std::count_if(wide[8].pixels.begin(), wide[8].pixels.end(), [](uint32_t c) { return c; }),
        system.width * system.height / 2);
  }
}

// Fogged walls seen at a slant, each alone in its frame, the same on the widest paths and with
// NX_RASTER_NARROW=1: fog weights from none to beyond full along each row, fog colours that
// change, and now and then fog values whose sums outgrow 32 bits; lit and tiled, at every
// interpolation setting, with and without the depth test, and a second wall crossing the first.
TEST_P(Raster, FoggedWallsDrawAlikeOnWideAndNarrowPaths) {
  system.width = 203;
  system.height = 150;
  const auto draw = [&](const bool narrow) {
    if (narrow) setenv("NX_RASTER_NARROW", "1", 1);
    Driver driver(system);
    unsetenv("NX_RASTER_NARROW");
    std::vector<uint32_t> texels(64 * 32);
    for (size_t i = 0; i < texels.size(); ++i)
      texels[i] = Pack(int(i * 7 % 256), int(i * 13 % 256), int(i % 64 * 4));
    nxDriverTexture* tiled = driver.Texture(64, 32, texels);
    EXPECT_TRUE(driver.Open());
    nxDriver3D* d3 = driver.d3;
    std::mt19937 random(99);
    const auto any = [&](const float lo, const float hi) {
      return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    FakePolyTexture lit(tiled, 61, 29);
    FakeLightmap lightmap(61 / 4 + 2, 29 / 4 + 2, 180, 120, 60);
    lit.lightmap = &lightmap;
    std::vector<uint32_t> frames;
    for (int i = 0; i < 32; ++i) {
      EXPECT_TRUE(driver.BeginFrame());
      d3->SetRenderState(kRenderInterpolation, i % 4);
      d3->SetRenderState(kRenderZbufferTest, i % 3 != 0);
      const float near = any(0.5f, 3), far = any(4, 60), side = any(-2, 2);
      const float z0 = i % 2 ? far : near, z1 = i % 2 ? near : far;
      const std::vector<nxVec3> wall = {nxVec3(side - 2, -1.5f, z0), nxVec3(side + 2, -1.5f, z1),
                                        nxVec3(side + 2, 1.5f, z1), nxVec3(side - 2, 1.5f, z0)};
      const TextureSpace space = SpaceOf(nxVec3(side - 2, -1.5f, z0),
                                         nxVec3(any(0.3f, 4), 0, (z1 - z0) / 4), nxVec3(0, 1, 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = i % 4 < 2 ? &lit : nullptr;
      record.useFog = true;
      const float most = i % 8 == 5 ? 3000.0f : 1.0f;
      for (int v = 0; v < 4; ++v)
        record.fog[v] = nxDrawFog{any(0, 1), any(0, most), any(0, 1), any(-0.3f, 1.3f) * most};
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
      // A second wall slanted the other way crosses the first: along each row the depth test
      // passes on one side of the crossing and fails on the other.
      const nxDrawFog fog[4] = {record.fog[0], record.fog[1], record.fog[2], record.fog[3]};
      const std::vector<nxVec3> across = {nxVec3(side - 2, -1.5f, z1), nxVec3(side + 2, -1.5f, z0),
                                          nxVec3(side + 2, 1.5f, z0), nxVec3(side - 2, 1.5f, z1)};
      FillRecord(&record, across, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = i % 4 < 2 ? &lit : nullptr;
      record.useFog = true;
      for (int v = 0; v < 4; ++v) record.fog[v] = fog[3 - v];
      EXPECT_EQ(kOk, d3->DrawPolygon(&record)) << i;
      const std::vector<uint32_t> frame = driver.Frame();
      frames.insert(frames.end(), frame.begin(), frame.end());
      for (int y = 0; y < system.height; ++y) {
        uint32_t* row = nullptr;
        EXPECT_EQ(kOk, d3->GetZBufPoint(0, y, &row));
        if (row) frames.insert(frames.end(), row, row + system.width);
      }
    }
    return frames;
  };
  const std::vector<uint32_t> wide = draw(false), narrow = draw(true);
  ASSERT_EQ(wide.size(), narrow.size());
  const size_t perFrame = size_t(system.width) * system.height * 2;
  int differing = 0;
  for (size_t i = 0; i < wide.size(); ++i)
    if (wide[i] != narrow[i] && ++differing <= 8)
      ADD_FAILURE() << "wall " << i / perFrame
                    << (i % perFrame < perFrame / 2 ? " pixel " : " depth ")
                    << i % (perFrame / 2) % system.width << ", "
                    << i % (perFrame / 2) / system.width;
  EXPECT_EQ(0, differing);
  // The walls are drawn and fogged: most frames show more than the fog's colours.
  EXPECT_GT(std::count_if(wide.begin(), wide.end(), [](uint32_t c) { return c != 0; }),
            int(wide.size()) / 8);
}

// An 8-bit frame's fog blends a lit surface's texels from colours the surface keeps beside its
// palette indices once a fogged polygon has used it: they follow its light. After the light
// changes (its dirty cells, or the whole surface lit again), a surface drawn fogged before shows
// the fogged frame of one drawn without fog before. Both lights' colours are in the palette, which
// so stays as it is.
TEST_P(Raster, FoggedLitSurfaceFollowsItsLight) {
  system.width = 160;
  system.height = 120;
  for (const bool cells : {true, false}) {
    SCOPED_TRACE(cells ? "dirty cells" : "whole surface");
    const auto draw = [&](const bool fogFirst) {
      Driver driver(system);
      nxDriverTexture* tiled =
          driver.Texture(64, 32, std::vector<uint32_t>(64 * 32, Pack(200, 100, 50)));
      driver.Reserve(Pack(200, 100, 50));
      driver.Reserve(Pack(100, 50, 25));
      EXPECT_TRUE(driver.Open());
      FakePolyTexture lit(tiled, 61, 29);
      lit.tracking = cells;
      FakeLightmap lightmap(61 / 4 + 2, 29 / 4 + 2, 128, 128, 128);
      lit.lightmap = &lightmap;
      const std::vector<nxVec3> wall = {nxVec3(-2, -1.5f, 1), nxVec3(2, -1.5f, 6),
                                        nxVec3(2, 1.5f, 6), nxVec3(-2, 1.5f, 1)};
      const TextureSpace space =
          SpaceOf(nxVec3(-2, -1.5f, 1), nxVec3(0.9f, 0, 1.25f), nxVec3(0, 1, 0));
      nxDrawRecord record;
      FillRecord(&record, wall, system.width, system.height, Fov(), tiled, &space);
      record.polyTexture[0] = &lit;
      for (int v = 0; v < 4; ++v) record.fog[v] = nxDrawFog{0.1f, 0.5f, 0.9f, 0.25f * v};
      const auto frame = [&](const bool fog) {
        EXPECT_TRUE(driver.BeginFrame());
        record.useFog = fog;
        EXPECT_EQ(kOk, driver.d3->DrawPolygon(&record));
        return driver.Frame();
      };
      for (int i = 0; i < 2; ++i) frame(fogFirst);
      for (int x = 0; x < 61 / 4 + 2; ++x)
        for (int y = 0; y < 29 / 4 + 2; ++y) lightmap.Set(x, y, 64, 64, 64);
      if (cells) lit.MarkAllDirty();
      else lit.lightsChanged = true;
      return frame(true);
    };
    const std::vector<uint32_t> fogFirst = draw(true), plainFirst = draw(false);
    ASSERT_EQ(fogFirst.size(), plainFirst.size());
    int differing = 0;
    for (size_t i = 0; i < fogFirst.size(); ++i)
      if (fogFirst[i] != plainFirst[i] && ++differing <= 4)
        ADD_FAILURE() << "pixel " << i % system.width << ", " << i / system.width << ": "
                      << Hex(fogFirst[i]) << " against " << Hex(plainFirst[i]);
    EXPECT_EQ(0, differing);
    EXPECT_GT(std::count_if(fogFirst.begin(), fogFirst.end(), [](uint32_t c) { return c != 0; }),
              int(fogFirst.size()) / 4);
  }
}

// Fog at and past full strength on every path the processor has: the widest (sixteen pixels at a
// time where there is AVX-512), NX_RASTER_NARROW=8 (eight at a time) and NX_RASTER_NARROW=1 (the
// reference, one pixel at a time). Texels whose channels are 0 and 255, walls face on and at a
// slant, with and without the depth test. Where the fog's weight reaches full and its colour lies
// beyond 0 and 1 every pixel is the fog colour clamped, exactly; where both ramp through their
// limits along a row every path draws what the reference draws, pixel and depth.
TEST_P(Raster, SaturatedFogIsExactOnEveryPath) {
  system.width = 157;
  system.height = 61;
  // Not one colour: every path draws what the reference draws.
  const uint32_t kAsReference = 0xFFFFFFFF;
  const struct {
    const char* name;
    nxDrawFog fog[4];   // at the wall's corners
    uint32_t expected;  // every pixel drawn, when the fog is full all over
  } cases[] = {
      {"magenta past full",
       {{1.3f, -0.4f, 1.1f, 1.5f},
        {1.3f, -0.4f, 1.1f, 1.5f},
        {1.3f, -0.4f, 1.1f, 1.5f},
        {1.3f, -0.4f, 1.1f, 1.5f}},
       0xFF00FF},
      {"green past full",
       {{-0.2f, 1.25f, -1, 2}, {-0.2f, 1.25f, -1, 2}, {-0.2f, 1.25f, -1, 2}, {-0.2f, 1.25f, -1, 2}},
       0x00FF00},
      {"white just past full",
       {{1.02f, 1.02f, 1.02f, 1.01f},
        {1.02f, 1.02f, 1.02f, 1.01f},
        {1.02f, 1.02f, 1.02f, 1.01f},
        {1.02f, 1.02f, 1.02f, 1.01f}},
       0xFFFFFF},
      {"black past full",
       {{-0.5f, -0.1f, -2, 1.2f},
        {-0.5f, -0.1f, -2, 1.2f},
        {-0.5f, -0.1f, -2, 1.2f},
        {-0.5f, -0.1f, -2, 1.2f}},
       0},
      // Colours and weight from below their range to above it, each corner its own.
      {"ramps through the limits",
       {{-0.3f, 1.3f, 0.5f, 0},
        {1.3f, -0.3f, 1.2f, 1.4f},
        {0.9f, 1.1f, -0.2f, 1.1f},
        {1.0f, 0.0f, 1.0f, 0.6f}},
       kAsReference},
      {"ramps to full", {{1, 1, 0, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 0.5f}}, kAsReference},
  };
  const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF, 0xFF00FF, 0x00FF00};
  struct Drawn {
    std::vector<uint32_t> pixels, depths;
  };
  // The frames of every case, wall and depth-test setting on the path NX_RASTER_NARROW asks for.
  const auto draw = [&](const char* narrow) {
    if (narrow) setenv("NX_RASTER_NARROW", narrow, 1);
    Driver driver(system);
    unsetenv("NX_RASTER_NARROW");
    std::vector<uint32_t> texels(16 * 16);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = palette[(i + i / 16) % 4];
    nxDriverTexture* checker = driver.Texture(16, 16, texels);
    for (const uint32_t c : palette) driver.Reserve(c);
    EXPECT_TRUE(driver.Open());
    std::vector<Drawn> drawn;
    for (const auto& c : cases)
      for (const bool slanted : {false, true})
        for (const bool zTest : {false, true}) {
          EXPECT_TRUE(driver.BeginFrame());
          driver.d3->SetRenderState(kRenderZbufferTest, zTest);
          const float z0 = slanted ? 1.2f : 2, z1 = slanted ? 9 : 2;
          const std::vector<nxVec3> wall = {nxVec3(-2.5f, -1, z0), nxVec3(2.5f, -1, z1),
                                            nxVec3(2.5f, 1, z1), nxVec3(-2.5f, 1, z0)};
          const TextureSpace space =
              SpaceOf(wall[0], nxVec3(0.7f, 0, (z1 - z0) / 7), nxVec3(0, 0.6f, 0));
          nxDrawRecord record;
          FillRecord(&record, wall, system.width, system.height, Fov(), checker, &space);
          record.useFog = true;
          for (int v = 0; v < 4; ++v) record.fog[v] = c.fog[v];
          EXPECT_EQ(kOk, driver.d3->DrawPolygon(&record)) << c.name;
          Drawn d;
          d.pixels = driver.Frame();
          for (int y = 0; y < system.height; ++y) {
            uint32_t* row = nullptr;
            EXPECT_EQ(kOk, driver.d3->GetZBufPoint(0, y, &row));
            if (row) d.depths.insert(d.depths.end(), row, row + system.width);
          }
          drawn.push_back(d);
        }
    return drawn;
  };
  const std::vector<Drawn> reference = draw("1");
  for (const char* path : {"1", "8", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path ? std::string("NX_RASTER_NARROW=") + path : "widest paths");
    const std::vector<Drawn> frames = path && *path == '1' ? reference : draw(path);
    ASSERT_EQ(reference.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
      const auto& c = cases[k / 4];
      SCOPED_TRACE(std::string(c.name) + (k % 4 >= 2 ? ", at a slant" : ", face on") +
                   (k % 2 ? ", depth test" : ""));
      const Drawn& d = frames[k];
      // The wall covers the frame's middle rows, where the fog shows.
      const size_t middle = size_t(system.height / 2) * system.width + system.width / 2;
      EXPECT_NE(0u, d.depths[middle]);
      // An 8-bit frame shows the palette's colour for the fog's (the inverse table's choice,
      // for black a near-black entry): the one the reference shows in the middle.
      uint32_t expected = c.expected;
      if (GetParam() == 8 && expected != kAsReference) {
        expected = reference[k].pixels[middle];
        EXPECT_LE(Distance(expected, c.expected), 12) << Hex(expected);
      }
      int wrong = 0, covered = 0;
      for (size_t i = 0; i < d.pixels.size(); ++i) {
        const bool drawnHere = d.depths[i] != 0;
        covered += drawnHere;
        const bool off = expected != kAsReference ? drawnHere && d.pixels[i] != expected
                                                  : d.pixels[i] != reference[k].pixels[i] ||
                                                        d.depths[i] != reference[k].depths[i];
        if (off && ++wrong <= 4)
          ADD_FAILURE() << "pixel " << i % system.width << ", " << i / system.width << " is "
                        << Hex(d.pixels[i]) << ", expected "
                        << Hex(expected != kAsReference ? expected : reference[k].pixels[i]);
      }
      EXPECT_EQ(0, wrong);
      EXPECT_GT(covered, system.width * system.height / 4);
    }
  }
}

TEST_P(Raster, MalformedRecordsAreRefused) {
  nxDriverTexture* texture = driver->Texture(1, 1, {Pack(9, 9, 9)});
  driver->Reserve(Pack(9, 9, 9));
  Open();
  nxDriver3D* d3 = driver->d3;
  const TextureSpace space = RectSpace(-1, -1, 1, 1, 2);
  nxDrawRecord record;
  FillRecord(&record, Rect(-1, -1, 1, 1, 2), system.width, system.height, Fov(), texture, &space);
  nxDrawRecordFX fx;
  FillRecordFX(&fx,
               {{nxVec3(-1, -1, 2), 0, 0, 1, 1, 1},
                {nxVec3(1, -1, 2), 0, 0, 1, 1, 1},
                {nxVec3(0, 1, 2), 0, 0, 1, 1, 1}},
               system.width, system.height, Fov(), texture);
  EXPECT_NE(kOk, d3->DrawPolygon(nullptr));
  EXPECT_NE(kOk, d3->DrawPolygonFX(nullptr));
  const struct {
    const char* what;
    void (*spoil)(nxDrawRecord&, nxDrawRecordFX&);
    bool refused;
  } cases[] = {
      {"too many vertices",
       [](nxDrawRecord& r, nxDrawRecordFX& f) { r.numVertices = f.numVertices = 101; }, true},
      {"negative count",
       [](nxDrawRecord& r, nxDrawRecordFX& f) { r.numVertices = f.numVertices = -3; }, true},
      {"a vertex not a number",
       [](nxDrawRecord& r, nxDrawRecordFX& f) { r.vertices[1].sx = f.vertices[1].sx = NAN; }, true},
      {"an infinite depth",
       [](nxDrawRecord& r, nxDrawRecordFX& f) {
         r.plane.c = INFINITY;
         f.vertices[0].invZ = INFINITY;
       },
       true},
      {"a line, not a polygon",
       [](nxDrawRecord& r, nxDrawRecordFX& f) { r.numVertices = f.numVertices = 2; }, false},
      {"vertices far outside the frame",
       [](nxDrawRecord& r, nxDrawRecordFX& f) { r.vertices[2].sx = f.vertices[2].sx = 1e30f; },
       false},
  };
  for (const auto& c : cases) {
    nxDrawRecord r = record;
    nxDrawRecordFX f = fx;
    c.spoil(r, f);
    EXPECT_EQ(c.refused, d3->DrawPolygon(&r) != kOk) << c.what;
    EXPECT_EQ(c.refused, d3->DrawPolygonFX(&f) != kOk) << c.what << " (FX)";
  }
  record.invAspect = 0;
  EXPECT_NE(kOk, d3->DrawPolygon(&record));

  // The cache is listed and can be emptied; drawing then starts it again.
  FakePolyTexture polyTexture(texture, 1, 1);
  Draw(Rect(-1, -1, 1, 1, 2), texture, &space, &polyTexture);
  system.printed.clear();
  EXPECT_EQ(kOk, d3->DumpCache());
  bool listed = false;
  for (const std::string& line : system.printed)
    listed |= line.find("Lit surfaces: 1") != std::string::npos;
  EXPECT_TRUE(listed);
  EXPECT_EQ(kOk, d3->ClearCache());
  ASSERT_TRUE(driver->BeginFrame());
  Draw(Rect(-1, -1, 1, 1, 2), texture, &space, &polyTexture);
  ExpectColour(32, 24, Pack(9, 9, 9), 0);
  EXPECT_EQ(1, d3->NeedsPO2Maps());
}

}  // namespace

namespace {

// The triangles of a distant mesh, a few pixels each, that copy their texels take a path of
// their own; lit with white vertex colours the same triangles take the general path, which must
// give every pixel the same value: a rippled sheet (every row of a different depth), a level one
// of even depth, and a sheet behind both, in part hidden by the depth test; with opaque texels
// and with see-through ones.
TEST_P(Raster, SmallFXTrianglesDrawAsTheGeneralPathDoes) {
  system.width = 160;
  system.height = 120;
  const int side = 16;
  std::vector<uint32_t> texels(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      texels[y * side + x] = ((x + y) % 7 == 0)
                                 ? Pack(255, 0, 255)
                                 : Pack(40 + x * 12, 200 - y * 11, (x * y * 5) & 0xFF);
  nxDriverTexture* opaque = driver->Texture(side, side, texels);
  nxDriverTexture* keyed = driver->Texture(side, side, texels);
  ASSERT_EQ(kOk, keyed->SetTransparent(255, 0, 255));
  Open();

  // Sheets of cells a few pixels wide: camera-space corners jittered by a fixed seed.
  std::mt19937 random(51);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  std::vector<std::array<FxVertex, 3>> triangles;
  const auto sheet = [&](const float z0, const float ripple, const int columns, const int rows,
                         const float cell) {
    std::vector<FxVertex> grid;
    for (int j = 0; j <= rows; ++j)
      for (int i = 0; i <= columns; ++i) {
        const float x = (i - columns / 2.0f + jitter(random) * (i % columns != 0)) * cell;
        const float y = (j - rows / 2.0f + jitter(random) * (j % rows != 0)) * cell;
        const float z = z0 + ripple * std::sin(0.9f * i) * std::cos(0.7f * j);
        grid.push_back(FxVertex{nxVec3(x * z / z0, y * z / z0, z), i * 0.37f, j * 0.29f, 1, 1, 1});
      }
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        const FxVertex& a = grid[size_t(j * (columns + 1) + i)];
        const FxVertex& b = grid[size_t(j * (columns + 1) + i + 1)];
        const FxVertex& c = grid[size_t((j + 1) * (columns + 1) + i + 1)];
        const FxVertex& d = grid[size_t((j + 1) * (columns + 1) + i)];
        triangles.push_back({a, b, c});
        triangles.push_back({a, c, d});
      }
  };
  sheet(9, 0, 12, 10, 0.45f);     // behind the others, of even depth
  sheet(6, 0.4f, 20, 16, 0.18f);  // rippled
  sheet(5, 0, 8, 6, 0.2f);        // of even depth, in front

  for (nxDriverTexture* texture : {opaque, keyed}) {
    const std::vector<uint32_t> small = DrawFXRun(triangles, texture, 0);
    const std::vector<uint32_t> general = DrawFXRun(triangles, texture, kFxGouraud);
    int drawn = 0, differ = 0;
    for (size_t i = 0; i < small.size(); ++i) {
      drawn += small[i] != 0;
      if (small[i] != general[i] && ++differ <= 8)
        ADD_FAILURE() << "pixel (" << i % system.width << ", " << i / system.width << ") is "
                      << Hex(small[i]) << ", the general path's " << Hex(general[i])
                      << (texture == keyed ? " (see-through texels)" : "");
    }
    EXPECT_EQ(0, differ);
    EXPECT_GT(drawn, int(small.size()) / 5);  // the sheet behind covers about a fifth
  }
}

// Random places for the corners of the scan tests, on a frame of the given height: heights of
// four kinds (anywhere, on a pixel row, inside the edge slack of a row and just beyond it).
class CornerPlaces {
 public:
  CornerPlaces(const unsigned seed, const float frameHeight) : random(seed), height(frameHeight) {}
  float Uniform(const float lo, const float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  }
  float Side() { return Uniform(0, 1) < 0.5f ? -1.0f : 1.0f; }
  // A height of the kind (0 to 3).
  float Height(const int kind) {
    const float slack = 1.0f / 1024;
    switch (kind) {
    case 0: return Uniform(-2, height + 2);
    case 1: return Row();
    case 2: return Row() + Side() * slack / 2;
    default: return Row() + Side() * slack * 2;
    }
  }

 private:
  float Row() {
    return float(std::uniform_int_distribution<int>(-1, static_cast<int>(height))(random));
  }
  std::mt19937 random;
  float height;
};

// An FX triangle is scanned by a shortcut when none of its corners lies within the edge slack
// of a pixel row; the same triangle given as four corners, one of them twice, is scanned edge
// by edge. Both cover the same pixels, flat and textured (the small triangles' own path):
// corners anywhere, on rows, inside the slack of a row and just beyond it, level edges, slivers
// many rows tall, and corners around and past the frame's last column and rows.
TEST_P(Raster, FXTrianglesCoverWhatTheirOutlineScannedEdgeByEdgeCovers) {
  system.width = 48;
  system.height = 40;
  nxDriverTexture* texture = driver->Texture(4, 4, std::vector<uint32_t>(16, Pack(90, 140, 200)));
  Open();
  const float slack = 1.0f / 1024, w = float(system.width), h = float(system.height);
  CornerPlaces places(23, h);
  struct Corner {
    float x, y;
  };
  std::vector<std::array<Corner, 3>> triangles;
  for (int i = 0; i < 600; ++i) {
    const float x = places.Uniform(-4, w + 4);
    std::array<Corner, 3> t;
    for (Corner& c : t) c = Corner{x + places.Uniform(-6, 6), places.Height(i % 4)};
    if (i % 5 == 1) t[1].y = t[0].y;  // a level edge
    if (i % 5 == 2) {                 // a sliver
      t = {Corner{x, places.Uniform(-2, 8)},
           Corner{x + places.Uniform(-1, 1), places.Uniform(30, h + 2)},
           Corner{x + places.Uniform(-1, 1), places.Height(i / 5 % 4)}};
    }
    if (i % 5 == 3) t[2].x = w - 1 + places.Side() * slack / 2;  // on the last column
    triangles.push_back(t);
  }
  // The frame's pixels that one polygon covers.
  const auto covered = [&](const std::array<Corner, 3>& t, const int corners, const bool textured) {
    EXPECT_TRUE(driver->BeginFrame());
    nxDrawRecordFX r;
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.numVertices = corners;
    for (int k = 0; k < corners; ++k) {
      const Corner& c = t[std::min(k, 2)];
      r.vertices[k] = nxDrawVertexFX{c.x, c.y, 0.5f, c.x / 8, c.y / 8, 1, 1, 1};
    }
    r.invAspect = 1 / Fov();
    r.flatR = r.flatG = r.flatB = 1;
    r.texture = textured ? texture : nullptr;
    driver->d3->StartPolygonFX(r.texture, 0);
    EXPECT_EQ(kOk, driver->d3->DrawPolygonFX(&r));
    driver->d3->FinishPolygonFX();
    std::vector<bool> mask;
    for (const uint32_t c : driver->Frame()) mask.push_back(c != 0);
    return mask;
  };
  int wrong = 0, drawn = 0;
  for (const auto& t : triangles) {
    const std::vector<bool> outline = covered(t, 4, false);
    drawn += std::count(outline.begin(), outline.end(), true) > 0;
    for (const bool textured : {false, true}) {
      if (covered(t, 3, textured) == outline || ++wrong > 5) continue;
      ADD_FAILURE() << (textured ? "textured" : "flat") << " triangle (" << t[0].x << ", " << t[0].y
                    << "), (" << t[1].x << ", " << t[1].y << "), (" << t[2].x << ", " << t[2].y
                    << ") covers other pixels than its outline";
    }
  }
  EXPECT_EQ(0, wrong);
  EXPECT_GT(drawn, 400);  // most lie on the frame
}

// A polygon's outline given again with its last corner repeated up to 20 corners (a repeat adds
// no edge) covers the same pixels, drawn regularly and as an FX polygon: outlines of 3 to 8
// corners that run down one side and up the other, and outlines in any order, with corners at
// heights anywhere, on a row, inside the slack of a row and just beyond it, some reaching far
// past the frame.
TEST_P(Raster, RepeatedCornersLeaveAnOutlineCoveringTheSamePixels) {
  system.width = 48;
  system.height = 40;
  Open();
  const float w = float(system.width), h = float(system.height);
  CornerPlaces places(31, h);
  struct Corner {
    float x, y;
  };
  // The pixels one polygon covers, its corners given with the last one repeated up to count.
  const auto covered = [&](const std::vector<Corner>& corners, const int count, const bool fx) {
    EXPECT_TRUE(driver->BeginFrame());
    const int n = static_cast<int>(corners.size());
    if (fx) {
      nxDrawRecordFX r;
      std::memset(static_cast<void*>(&r), 0, sizeof(r));
      r.numVertices = count;
      for (int k = 0; k < count; ++k) {
        const Corner& c = corners[std::min(k, n - 1)];
        r.vertices[k] = nxDrawVertexFX{c.x, c.y, 0.5f, 0, 0, 1, 1, 1};
      }
      r.invAspect = 1 / Fov();
      r.flatR = r.flatG = r.flatB = 1;
      driver->d3->StartPolygonFX(nullptr, 0);
      EXPECT_EQ(kOk, driver->d3->DrawPolygonFX(&r));
      driver->d3->FinishPolygonFX();
    } else {
      nxDrawRecord r;
      std::memset(static_cast<void*>(&r), 0, sizeof(r));
      r.numVertices = count;
      for (int k = 0; k < count; ++k) {
        const Corner& c = corners[std::min(k, n - 1)];
        // The record's heights run upward.
        r.vertices[k] = nxDrawVertex{c.x, h - 1 - c.y};
      }
      r.invAspect = 1 / Fov();
      r.plane = nxDrawPlane{0, 0, 1, -2};  // face-on at depth 2
      r.z = 2;
      EXPECT_EQ(kOk, driver->d3->DrawPolygon(&r));
    }
    std::vector<bool> mask;
    for (const uint32_t c : driver->Frame()) mask.push_back(c != 0);
    return mask;
  };
  int wrong = 0, drawn = 0;
  for (int i = 0; i < 400 && wrong < 5; ++i) {
    const int n = 3 + i % 6;
    const float cx = places.Uniform(-4, w + 4), reach = i % 7 == 0 ? 300 : 20;
    std::vector<float> ys;
    for (int k = 0; k < n; ++k) ys.push_back(places.Height((i + k) % 4));
    std::vector<Corner> corners;
    if (i % 2 == 0) {
      // Down the right side, then up the left.
      std::sort(ys.begin(), ys.end());
      for (int k = 0; k < n; k += 2)
        corners.push_back(Corner{cx + places.Uniform(0, reach), ys[k]});
      for (int k = n - 1 - n % 2; k > 0; k -= 2)
        corners.push_back(Corner{cx - places.Uniform(0, reach), ys[k]});
    } else {
      for (const float y : ys) corners.push_back(Corner{cx + places.Uniform(-reach, reach), y});
    }
    for (const bool fx : {false, true}) {
      const std::vector<bool> once = covered(corners, n, fx);
      drawn += std::count(once.begin(), once.end(), true) > 0;
      if (covered(corners, 20, fx) == once) continue;
      ++wrong;
      std::string text;
      for (const Corner& c : corners)
        text += " (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
      ADD_FAILURE() << (fx ? "FX" : "regular") << " polygon" << text
                    << " covers other pixels than its outline with repeated corners";
    }
  }
  EXPECT_EQ(0, wrong);
  EXPECT_GT(drawn, 400);  // most lie on the frame
}

// The driver takes its frame once for many polygons and again only when the frame changed: a
// clip rectangle set between two polygons of one FX run holds for the second, and each frame's
// depths start cleared, however many frames drew before without the frame being taken anew.
TEST_P(Raster, FrameChangesBetweenPolygonsAreHonoured) {
  driver->Reserve(Pack(102, 102, 102));
  driver->Reserve(Pack(255, 255, 255));
  Open();
  const float w = float(system.width), h = float(system.height);
  // A flat square over the whole frame at depth z.
  const auto square = [&](const float z, const float grey) {
    nxDrawRecordFX r;
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.numVertices = 4;
    const float corners[4][2] = {{-1, -1}, {w, -1}, {w, h}, {-1, h}};
    for (int k = 0; k < 4; ++k)
      r.vertices[k] = nxDrawVertexFX{corners[k][0], corners[k][1], 1 / z, 0, 0, 1, 1, 1};
    r.invAspect = 1 / Fov();
    r.flatR = r.flatG = r.flatB = grey;
    EXPECT_EQ(kOk, driver->d3->DrawPolygonFX(&r));
  };
  const uint32_t grey = Pack(102, 102, 102), white = Pack(255, 255, 255);

  driver->d3->StartPolygonFX(nullptr, 0);
  square(4, 0.4f);
  ASSERT_EQ(kOk, driver->d2->SetClipRect(10, 10, 30, 20));
  square(2, 1);
  driver->d3->FinishPolygonFX();
  ASSERT_EQ(kOk, driver->d2->SetClipRect(0, 0, system.width, system.height));
  ExpectColour(15, 15, white, 1);
  for (const auto& [x, y] : {std::pair{5, 5}, {30, 15}, {15, 20}, {9, 15}})
    ExpectColour(x, y, grey, 1);

  // Two frames with a near square, then a far one: nothing of the near ones is left to hide it.
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(driver->BeginFrame());
    driver->d3->StartPolygonFX(nullptr, 0);
    square(frame < 2 ? 2.0f : 8.0f, frame < 2 ? 1.0f : 0.4f);
    driver->d3->FinishPolygonFX();
  }
  ExpectColour(system.width / 2, system.height / 2, grey, 1);
}

// Gouraud FX triangles take paths of their own, row by row four or eight pixels at a time, with
// runs of exact perspective where a row's depth changes along it; unlit, the same triangles copy
// their texels. Lit white, that must give every pixel the same value; lit twice over, texels of
// half the brightness must give what their doubles give unlit. Triangles of every size from
// slivers to a third of the frame, facing the viewer or with their corners at three depths, rows
// of one to a hundred pixels, some cut by the frame's right and bottom edges, drawn in an order
// that leaves parts of them behind nearer ones. Pixels next to a row's end must keep what they
// had.
TEST_P(Raster, GouraudFXTrianglesLitEvenlyDrawAsUnlitOnesDo) {
  system.width = 160;
  system.height = 120;
  const int side = 16;
  std::vector<uint32_t> texels(side * side), halves(side * side), doubles(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const size_t i = size_t(y) * side + x;
      texels[i] = Pack(40 + x * 12, 200 - y * 11, (x * y * 5) & 0xFF);
      halves[i] = (texels[i] >> 1) & 0x7F7F7F;
      doubles[i] = halves[i] << 1;
    }
  // The processor's widest paths, the eight-pixel ones (NX_RASTER_NARROW=8; the widest on a
  // processor without wider ones) and, with NX_RASTER_NARROW=1, the four-pixel ones.
  for (const char* const paths : {"", "8", "1"}) {
    SCOPED_TRACE(*paths ? std::string("NX_RASTER_NARROW=") + paths : "widest paths");
    if (*paths) setenv("NX_RASTER_NARROW", paths, 1);
    driver = std::make_unique<Driver>(system);
    unsetenv("NX_RASTER_NARROW");
    nxDriverTexture* texture = driver->Texture(side, side, texels);
    nxDriverTexture* halved = driver->Texture(side, side, halves);
    nxDriverTexture* doubled = driver->Texture(side, side, doubles);
    Open();

    const struct {
      const char* name;
      bool spread;  // each corner at its own depth
      float factor;
      float away;  // texel coordinates this many textures from 0
    } cases[] = {{"facing the viewer, lit white", false, 1.0f, 0.0f},
                 {"facing the viewer, lit twice over", false, 2.0f, 0.0f},
                 {"corners at three depths, lit white", true, 1.0f, 0.0f},
                 {"corners at three depths, lit twice over", true, 2.0f, 0.0f},
                 {"corners at three depths, texels far from 0", true, 1.0f, 3.0e4f},
                 {"facing the viewer, texels far from 0", false, 1.0f, 3.0e4f}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Screen corners (y upward) by a fixed seed; each triangle's texels shifted by its depth, so
      // that a pixel shows which one it belongs to.
      std::mt19937 random(7);
      std::uniform_real_distribution<float> along(-20.0f, 185.0f), up(-15.0f, 130.0f);
      std::uniform_real_distribution<float> reach(1.0f, 60.0f), depth(2.0f, 9.0f);
      std::uniform_real_distribution<float> nearer(c.spread ? 0.6f : 1.0f, c.spread ? 1.5f : 1.0f);
      std::vector<std::array<FxVertex, 3>> triangles;
      const auto at = [&](const float sx, const float sy, const float z, const float shift) {
        return FxVertex{
            nxVec3((sx - system.width / 2) * z / Fov(), (sy - system.height / 2) * z / Fov(), z),
            sx * 0.09f + shift * 0.37f + c.away,
            sy * 0.07f + shift * 0.23f + c.away,
            c.factor,
            c.factor,
            c.factor};
      };
      for (int i = 0; i < 60; ++i) {
        const float sx = along(random), sy = up(random), z = depth(random);
        const float size = reach(random) * (i % 3 == 0 ? 0.2f : 1.0f);
        std::uniform_real_distribution<float> corner(-size, size);
        const float z1 = z * nearer(random), z2 = z * nearer(random);
        triangles.push_back({at(sx, sy, z, z), at(sx + corner(random), sy + corner(random), z1, z),
                             at(sx + corner(random), sy + corner(random), z2, z)});
      }
      // Rows that reach the frame's last column: a third and all but its first pixels.
      const float far = c.spread ? 6.0f : 4.0f;
      triangles.push_back({at(100.3f, 10, 4, 4), at(170, 10, far, 4), at(170, 60.5f, 4, 4)});
      triangles.push_back(
          {at(0, 100, 3, 3), at(159, 100, c.spread ? 5 : 3, 3), at(159, 119, 3, 3)});

      const bool white = c.factor == 1.0f;
      const std::vector<uint32_t> unlit = DrawFXRun(triangles, white ? texture : doubled, 0);
      const std::vector<uint32_t> lit = DrawFXRun(triangles, white ? texture : halved, kFxGouraud);
      int drawn = 0, differ = 0;
      for (size_t i = 0; i < unlit.size(); ++i) {
        drawn += unlit[i] != 0;
        if (unlit[i] != lit[i] && ++differ <= 8)
          ADD_FAILURE() << "pixel (" << i % system.width << ", " << i / system.width << ") is "
                        << Hex(lit[i]) << ", unlit " << Hex(unlit[i]);
      }
      EXPECT_EQ(0, differ);
      EXPECT_GT(drawn, int(unlit.size()) / 4);
    }
  }
}

// Gouraud FX triangles shaded in every colour give every pixel and every depth alike on the
// widest paths, the eight-pixel ones and (NX_RASTER_NARROW=1) the four-pixel ones: colour factors
// from below none to over twice the texel's (sums within and beyond 1 << 24 along a run), corners
// at one depth and at three, slivers to triangles of more rows than are worked out together,
// rows of one pixel to the frame's width, and rows ending in the last columns of a frame whose
// width is no multiple of eight, in an order that leaves parts of them behind nearer ones.
TEST_P(Raster, GouraudFXTrianglesDrawAlikeOnWideAndNarrowPaths) {
  system.width = 157;
  system.height = 100;
  const int side = 32;
  std::vector<uint32_t> texels(side * side);
  for (size_t i = 0; i < texels.size(); ++i)
    texels[i] = Pack(int(i * 7 % 256), int(i * 13 % 256), int(i % 64 * 4));
  struct Drawn {
    std::vector<uint32_t> pixels, depths;
  };
  const auto draw = [&](const char* paths) {
    if (*paths) setenv("NX_RASTER_NARROW", paths, 1);
    driver = std::make_unique<Driver>(system);
    unsetenv("NX_RASTER_NARROW");
    nxDriverTexture* texture = driver->Texture(side, side, texels);
    Open();
    std::mt19937 random(2024);
    const auto any = [&](const float lo, const float hi) {
      return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const auto at = [&](const float sx, const float sy, const float z, const float lo,
                        const float hi) {
      return FxVertex{
          nxVec3((sx - system.width / 2) * z / Fov(), (sy - system.height / 2) * z / Fov(), z),
          sx * any(0.02f, 0.2f),
          sy * any(0.02f, 0.2f),
          any(lo, hi),
          any(lo, hi),
          any(lo, hi)};
    };
    std::vector<std::array<FxVertex, 3>> triangles;
    for (int i = 0; i < 150; ++i) {
      const float sx = any(-20, 175), sy = any(-15, 115), z = any(2, 9);
      const float size = any(1, 70) * (i % 3 == 0 ? 0.15f : 1.0f);
      // Corners at three depths but for every fourth triangle; factors within 0..1 but for
      // every third (none of them a sliver).
      const float z1 = i % 4 ? z * any(0.6f, 1.5f) : z, z2 = i % 4 ? z * any(0.6f, 1.5f) : z;
      const float lo = i % 3 == 1 ? -0.8f : 0.0f, hi = i % 3 == 1 ? 2.8f : 1.0f;
      triangles.push_back({at(sx, sy, z, lo, hi),
                           at(sx + any(-size, size), sy + any(-size, size), z1, lo, hi),
                           at(sx + any(-size, size), sy + any(-size, size), z2, lo, hi)});
    }
    // Rows ending in each of the last eight columns, rows ending within the edge slack of the
    // last column's centre (on either side), and one triangle over nearly the frame.
    for (const float end : {156.0005f, 155.9995f})
      triangles.push_back({at(130, end > 156 ? 20 : 60, 2, 0, 1),
                           at(end, end > 156 ? 8 : 50, 2, 0, 1),
                           at(end, end > 156 ? 40 : 80, 2, 0, 1)});
    for (int k = 0; k < 8; ++k)
      triangles.push_back({at(120, 5 + 12 * k, 3, 0, 1), at(149.4f + k, 5 + 12 * k, 4, 0, 1),
                           at(149.4f + k, 14 + 12 * k, 3.5f, 0, 1)});
    triangles.push_back({at(2, 2, 8, 0, 1.5f), at(154, 5, 12, 0, 1.5f), at(80, 97, 10, 0, 1.5f)});
    Drawn drawn;
    drawn.pixels = DrawFXRun(triangles, texture, kFxGouraud);
    for (int y = 0; y < system.height; ++y) {
      uint32_t* row = nullptr;
      EXPECT_EQ(kOk, driver->d3->GetZBufPoint(0, y, &row));
      if (row) drawn.depths.insert(drawn.depths.end(), row, row + system.width);
    }
    return drawn;
  };
  const Drawn narrow = draw("1");
  EXPECT_GT(std::count_if(narrow.pixels.begin(), narrow.pixels.end(), [](uint32_t c) { return c; }),
            system.width * system.height / 2);
  for (const char* const paths : {"", "8"}) {
    SCOPED_TRACE(*paths ? "eight-pixel paths" : "widest paths");
    const Drawn wide = draw(paths);
    ASSERT_EQ(narrow.pixels.size(), wide.pixels.size());
    ASSERT_EQ(narrow.depths.size(), wide.depths.size());
    int differ = 0;
    for (size_t i = 0; i < wide.pixels.size(); ++i)
      if ((wide.pixels[i] != narrow.pixels[i] || wide.depths[i] != narrow.depths[i]) &&
          ++differ <= 8)
        ADD_FAILURE() << "pixel (" << i % system.width << ", " << i / system.width << ") is "
                      << Hex(wide.pixels[i]) << " at depth " << wide.depths[i] << ", narrow "
                      << Hex(narrow.pixels[i]) << " at " << narrow.depths[i];
    EXPECT_EQ(0, differ);
  }
}

// One Gouraud-shaded textured triangle of a golden scene: screen corners (y upward, as the
// engine hands them over), texel coordinates in whole textures and colour factors.
struct ShadedTriangle {
  double x[3], y[3], u[3], v[3], r[3], g[3], b[3];
};

// What the triangle gives the pixel centre (sx, sy) by the plain interpolation: colour factors
// linear over the screen, texel coordinates too (every corner at one depth), the nearest texel,
// each channel times its factor. False when the point lies outside the triangle.
bool ReferencePixel(const ShadedTriangle& t, const std::vector<uint32_t>& texels, const int side,
                    const double sx, const double sy, uint32_t* rgb) {
  const double det = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
  const double b1 = ((sx - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (sy - t.y[0])) / det;
  const double b2 = ((t.x[1] - t.x[0]) * (sy - t.y[0]) - (sx - t.x[0]) * (t.y[1] - t.y[0])) / det;
  const double b0 = 1 - b1 - b2;
  const double eps = 1e-9;
  if (b0 < -eps || b1 < -eps || b2 < -eps) return false;
  const auto at = [&](const double* a) { return b0 * a[0] + b1 * a[1] + b2 * a[2]; };
  const auto wrap = [side](const double c) {
    return ((static_cast<int>(std::floor(c * side)) % side) + side) % side;
  };
  const uint32_t texel = texels[size_t(wrap(at(t.v))) * side + size_t(wrap(at(t.u)))];
  const double factor[3] = {at(t.r), at(t.g), at(t.b)};
  *rgb = 0;
  for (int c = 0; c < 3; ++c) {
    const int channel = int((texel >> (16 - 8 * c)) & 0xFF);
    const int value = std::clamp(int(std::lround(channel * factor[c])), 0, 255);
    *rgb |= uint32_t(value) << (16 - 8 * c);
  }
  return true;
}

// A program may change the entries of the palette it was handed in place. Polygons drawn after
// the change, in the same frame, pick their entries from the changed palette, through a tiled
// texture and a lit surface alike; and so do those of a later frame when the palette was
// changed through a pointer taken in an earlier one.
TEST_P(Raster, PaletteEntriesChangedInPlaceAreDrawnWith) {
  if (GetParam() != 8) GTEST_SKIP() << "true colour has no palette";
  // Each channel on the centre of its palette lookup cell, so that an entry of exactly this
  // colour is the nearest.
  const uint32_t colour = Pack(204, 124, 44), far = Pack(12, 252, 12);
  nxDriverTexture* texture = driver->Texture(2, 2, std::vector<uint32_t>(4, colour));
  driver->Reserve(colour);
  Open();
  const float a = 0.5f;
  const TextureSpace space = RectSpace(-a, -a, a, a, 2);
  FakePolyTexture polyTexture(texture, 8, 8);
  const int x = Column(0, 2), y = Row(0, 2);
  const auto entryDrawn = [&](nxPolygonTextureInterface* level0) {
    Draw(Rect(-a, -a, a, a, 2), texture, &space, level0);
    uint8_t* pixel = nullptr;
    EXPECT_EQ(kOk, driver->d2->GetPixelAt(x, y, &pixel));
    return pixel ? int(*pixel) : -1;
  };
  const auto set = [](nxPaletteEntry& e, const uint32_t rgb) {
    e.red = uint8_t(rgb >> 16);
    e.green = uint8_t(rgb >> 8);
    e.blue = uint8_t(rgb);
  };
  for (nxPolygonTextureInterface* level0 :
       {static_cast<nxPolygonTextureInterface*>(nullptr),
        static_cast<nxPolygonTextureInterface*>(&polyTexture)}) {
    SCOPED_TRACE(level0 ? "lit surface" : "tiled texture");
    ASSERT_TRUE(driver->BeginFrame());
    nxPaletteEntry* palette = nullptr;
    ASSERT_EQ(kOk, driver->info->GetPalette(&palette));
    const int first = entryDrawn(level0);
    ASSERT_GT(first, 0);
    ASSERT_EQ(colour, Pack(palette[first].red, palette[first].green, palette[first].blue));
    // The colour moves to another entry, in the middle of the frame.
    const int second = first == 255 ? 1 : first + 1;
    const nxPaletteEntry old = palette[second];
    set(palette[first], far);
    set(palette[second], colour);
    EXPECT_EQ(second, entryDrawn(level0));
    // And back in the next frame, before it draws, through the pointer of the frame before.
    ASSERT_TRUE(driver->BeginFrame());
    set(palette[first], colour);
    palette[second] = old;
    EXPECT_EQ(first, entryDrawn(level0));
  }
}

// Gouraud-shaded textured triangles, each pixel of the 32-bit frame against the plain per-pixel
// reference of the same interpolation: a grid of 32 x 32 cells of two triangles each, whose
// colours jump from cell to cell (a pixel centre on a cell's edge belongs to the cell it starts,
// counting from the lower left as the engine's screen does), and one large triangle over several
// cells (its inside only: which outline pixels it covers is its neighbours' business), with
// factors up to 1 and with factors up to 1.9.
TEST(GouraudGolden, TexturedTrianglesMatchAPerPixelReference) {
  const int w = 192, h = 128, side = 64;
  System system;
  system.width = w;
  system.height = h;
  system.depth = 32;
  Driver driver(system);
  std::vector<uint32_t> texels(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      texels[y * side + x] = (((x ^ y) & 8) ? 0xC09060u : 0x406090u) + uint32_t((x * 3 + y) & 15);
  nxDriverTexture* const texture = driver.Texture(side, side, texels);
  ASSERT_TRUE(driver.Open());

  // Texel edges half a pixel off the pixel centres, so that the nearest texel is never a tie.
  const auto corner = [&](ShadedTriangle& t, const int k, const double x, const double y,
                          const double r, const double g, const double b) {
    t.x[k] = x;
    t.y[k] = y;
    t.u[k] = (x + 0.5) / side;
    t.v[k] = (y + 0.5) / side;
    t.r[k] = r;
    t.g[k] = g;
    t.b[k] = b;
  };
  std::vector<ShadedTriangle> grid;
  for (int cy = 0; cy < h / 32; ++cy)
    for (int cx = 0; cx < w / 32; ++cx) {
      const double x0 = cx * 32, y0 = cy * 32;
      const double r0 = ((cx + cy) % 5) / 4.0, r1 = ((cx * 3 + cy) % 5) / 4.0;
      ShadedTriangle a, b;
      corner(a, 0, x0, y0, r0, 1 - r0, 0.5);
      corner(a, 1, x0 + 32, y0, r1, 1 - r1, 0.5);
      corner(a, 2, x0 + 32, y0 + 32, r0, 1 - r0, 0.5);
      corner(b, 0, x0, y0, r0, 1 - r0, 0.5);
      corner(b, 1, x0 + 32, y0 + 32, r0, 1 - r0, 0.5);
      corner(b, 2, x0, y0 + 32, r1, 1 - r1, 0.5);
      grid.push_back(a);
      grid.push_back(b);
    }
  ShadedTriangle large;
  corner(large, 0, 7.3, 3.6, 1.0, 0.1, 0.3);
  corner(large, 1, 181.7, 41.2, 0.2, 0.9, 0.6);
  corner(large, 2, 52.4, 121.9, 0.4, 0.5, 1.0);
  // The same with factors up to 1.9, where channels brighten and saturate.
  ShadedTriangle bright = large;
  const double brighter[3][3] = {{1.9, 0.1, 1.4}, {0.2, 1.7, 0.6}, {1.2, 0.5, 1.0}};
  for (int k = 0; k < 3; ++k) {
    bright.r[k] = brighter[k][0];
    bright.g[k] = brighter[k][1];
    bright.b[k] = brighter[k][2];
  }

  const auto draw = [&](const std::vector<ShadedTriangle>& triangles) {
    driver.BeginFrame();
    driver.d3->StartPolygonFX(texture, kFxGouraud);
    for (const ShadedTriangle& t : triangles) {
      nxDrawRecordFX record;
      std::memset(static_cast<void*>(&record), 0, sizeof(record));
      record.numVertices = 3;
      for (int k = 0; k < 3; ++k)
        record.vertices[k] =
            nxDrawVertexFX{float(t.x[k]), float(t.y[k]), 0.5f,          float(t.u[k]),
                           float(t.v[k]), float(t.r[k]), float(t.g[k]), float(t.b[k])};
      record.invAspect = 1.0f / h;
      record.texture = texture;
      ASSERT_EQ(kOk, driver.d3->DrawPolygonFX(&record));
    }
    driver.d3->FinishPolygonFX();
  };
  const auto distance = [](const uint32_t a, const uint32_t b) {
    int most = 0;
    for (const int shift : {16, 8, 0})
      most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
  };

  draw(grid);
  int checked = 0, wrong = 0;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const double sx = x, sy = h - 1 - row;
      // The cell that starts at or below and left of the centre; of its two triangles the one
      // holding the centre (on the diagonal both give the same).
      const int cx = int(sx) / 32, cy = int(sy) / 32;
      const ShadedTriangle& a = grid[size_t(cy * (w / 32) + cx) * 2];
      uint32_t expected = 0;
      if (!ReferencePixel(a, texels, side, sx, sy, &expected)) {
        ASSERT_TRUE(ReferencePixel(grid[size_t(cy * (w / 32) + cx) * 2 + 1], texels, side, sx, sy,
                                   &expected));
      }
      const uint32_t actual = driver.Rgb(x, row);
      ++checked;
      if (distance(actual, expected) > 4 && ++wrong <= 8)
        ADD_FAILURE() << "grid pixel (" << x << ", row " << row << ") is " << Hex(actual)
                      << ", the reference " << Hex(expected);
    }
  EXPECT_EQ(0, wrong) << "of " << checked << " grid pixels";

  for (const ShadedTriangle* shaded : {&large, &bright}) {
    const ShadedTriangle& t = *shaded;
    const char* const which = shaded == &large ? "large" : "bright";
    draw({t});
    checked = wrong = 0;
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        uint32_t expected = 0;
        const double sx = x, sy = h - 1 - row;
        // A pixel away from the outline by more than one in each direction.
        bool inside = true;
        for (const double dx : {-1.0, 1.0})
          for (const double dy : {-1.0, 1.0})
            inside = inside && ReferencePixel(t, texels, side, sx + dx, sy + dy, &expected);
        if (!inside || !ReferencePixel(t, texels, side, sx, sy, &expected)) continue;
        const uint32_t actual = driver.Rgb(x, row);
        ++checked;
        if (distance(actual, expected) > 4 && ++wrong <= 8)
          ADD_FAILURE() << "pixel (" << x << ", row " << row << ") of the " << which
                        << " triangle is " << Hex(actual) << ", the reference " << Hex(expected);
      }
    EXPECT_GT(checked, 5000);
    EXPECT_EQ(0, wrong) << "of " << checked << " pixels inside the " << which << " triangle";
  }
}

}  // namespace

namespace {

// Mean error per channel between two frames of RGB pixels.
double MeanError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (const int shift : {16, 8, 0})
      sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
  return a.empty() ? 0 : sum / (3.0 * a.size());
}

}  // namespace

// A wall of grey stones under a blue light: the palette chosen from the textures holds greys,
// so the first 8-bit frame shows the lit stones in the nearest greys; from the next frame on
// the palette holds the blue shades that the lit surface showed, and the 8-bit frame agrees
// with the 32-bit one. Colours a caller looked up before keep their entries.
TEST(PaletteOfLitColours, TintedLightIsShownFromTheNextFrame) {
  std::vector<uint32_t> stones(32 * 32);
  std::mt19937 random(99);
  for (uint32_t& s : stones) {
    const int grey = std::uniform_int_distribution<int>(70, 210)(random);
    s = Pack(grey, grey, grey - 8);
  }
  const auto frames = [&](const int depth, std::vector<uint32_t>* first, int* white) {
    System system;
    system.depth = depth;
    Driver driver(system);
    nxDriverTexture* texture = driver.Texture(32, 32, stones);
    EXPECT_TRUE(driver.Open());
    driver.tm->FindRGB(255, 255, 255, white);
    const float a = 16.0f * 2 / system.height;
    FakePolyTexture polyTexture(texture, 32, 32);
    FakeLightmap lightmap(10, 10, 50, 90, 150);
    polyTexture.lightmap = &lightmap;
    const TextureSpace space = RectSpace(-a, -a, a, a, 2);
    const auto draw = [&] {
      nxDrawRecord record;
      FillRecord(&record, Rect(-a, -a, a, a, 2), system.width, system.height, float(system.height),
                 texture, &space);
      record.polyTexture[0] = &polyTexture;
      EXPECT_EQ(kOk, driver.d3->DrawPolygon(&record));
      return driver.Frame();
    };
    *first = draw();
    EXPECT_TRUE(driver.BeginFrame());
    const std::vector<uint32_t> second = draw();
    if (depth == 8) {
      nxPaletteEntry* palette = nullptr;
      driver.info->GetPalette(&palette);
      EXPECT_EQ(0xFFFFFFu, Pack(palette[*white].red, palette[*white].green, palette[*white].blue))
          << "the entry handed out for white";
    }
    return second;
  };
  std::vector<uint32_t> first8, first32;
  int white8 = -1, white32 = -1;
  const std::vector<uint32_t> second8 = frames(8, &first8, &white8);
  const std::vector<uint32_t> second32 = frames(32, &first32, &white32);
  EXPECT_EQ(first32, second32);
  const double before = MeanError(first8, first32), after = MeanError(second8, second32);
  // The frame is a third wall, two thirds black background.
  EXPECT_GT(before, 4.0) << "greys for blue-lit stones";
  EXPECT_LT(after, 1.0) << "blue shades for blue-lit stones";
}
