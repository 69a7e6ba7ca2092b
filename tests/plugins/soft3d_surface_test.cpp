// The software rasterizer's cache of lit surfaces on its own: what it keeps, what it drops when
// its budget is passed, and how it tells a polygon texture seen before from a new one.
#include <gtest/gtest.h>

#include <vector>

#include "../../plugins/soft3d/raster/surface.h"
#include "soft3d_scene.h"

using namespace soft3d;

namespace {

// Every texture is one 64 x 64 image of a single colour.
class Host : public nxRasterHost {
 public:
  Host() : rgba(64 * 64 * 4, 0) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = 100;
      rgba[i + 1] = 50;
      rgba[i + 2] = 20;
    }
  }
  bool Target(nxRasterTarget*) override { return false; }
  const nxPaletteEntry* Palette() override { return nullptr; }
  bool OwnsTexture(nxDriverTexture*) override { return true; }
  void Describe(nxDriverTexture*, nxRasterImage* image) override {
    image->rgba = rgba.data();
    image->transparent = nullptr;
    image->width = image->height = 64;
  }
  void Message(nxMessageType, const char*) override {}

  std::vector<uint8_t> rgba;
};

nxDriverTexture* Handle(const int i) {
  return reinterpret_cast<nxDriverTexture*>(static_cast<uintptr_t>(0x1000 + 16 * i));
}

TEST(Soft3DSurfaceCache, BudgetDropsTheLeastRecentlyUsedSurfaces) {
  Host host;
  nxRasterTextureCache textures(&host);
  nxRasterTexture* texture = textures.Find(Handle(1));
  ASSERT_NE(nullptr, texture);
  nxLitSurfaceCache cache;
  // Room for two surfaces of 64 x 64 texels in true colour, not three.
  cache.SetBudget(40 * 1024);
  FakePolyTexture a(Handle(1), 64, 64), b(Handle(1), 64, 64), c(Handle(1), 64, 64);
  FakeLightmap light(64 / 4 + 2, 64 / 4 + 2, 255, 255, 255);
  for (FakePolyTexture* t : {&a, &b, &c}) t->lightmap = &light;

  nxLitSurface* first = cache.Get(&a, texture, 0, 4, nullptr, true, 1);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, a.driverData);
  EXPECT_EQ(0x00C76327u, first->rgb[0]) << "the texel at 255 / 128 of its brightness";
  ASSERT_NE(nullptr, cache.Get(&b, texture, 0, 4, nullptr, true, 2));
  EXPECT_EQ(2, cache.Count());
  // The third pushes the oldest out.
  ASSERT_NE(nullptr, cache.Get(&c, texture, 0, 4, nullptr, true, 3));
  EXPECT_EQ(2, cache.Count());
  EXPECT_LE(cache.Bytes(), size_t(40 * 1024));
  // The first comes back anew: lit again in full, the driver data naming the new surface.
  const uint64_t refreshed = cache.Refreshed();
  nxLitSurface* again = cache.Get(&a, texture, 0, 4, nullptr, true, 4);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(again, a.driverData);
  EXPECT_EQ(refreshed + 1, cache.Refreshed());
  EXPECT_EQ(0x00C76327u, again->rgb[64 * 63 + 63]);
  // Used in the same frame, a surface is never the one dropped.
  EXPECT_EQ(again, cache.Get(&a, texture, 0, 4, nullptr, true, 4));
  EXPECT_EQ(0, light.refs);
}

TEST(Soft3DSurfaceCache, NewPolygonTextureAtAnOldAddressIsLitAnew) {
  Host host;
  nxRasterTextureCache textures(&host);
  nxRasterTexture* texture = textures.Find(Handle(2));
  nxLitSurfaceCache cache;
  FakePolyTexture t(Handle(2), 64, 64);
  FakeLightmap light(18, 18, 128, 128, 128);
  t.lightmap = &light;
  ASSERT_NE(nullptr, cache.Get(&t, texture, 0, 4, nullptr, true, 1));
  EXPECT_EQ(0x00643214u, static_cast<nxLitSurface*>(t.driverData)->rgb[0]);
  // Same address, but the object has no driver data: it is not the one seen before.
  light.Fill(64, 64, 64);
  t.driverData = nullptr;
  nxLitSurface* surface = cache.Get(&t, texture, 0, 4, nullptr, true, 2);
  EXPECT_EQ(0x0032190Au, surface->rgb[0]);
  EXPECT_EQ(1, cache.Count());
  // Sizes that cannot be drawn from a surface give none.
  FakePolyTexture huge(Handle(2), 1 << 16, 64), empty(Handle(2), 64, -1);
  EXPECT_EQ(nullptr, cache.Get(&huge, texture, 0, 4, nullptr, true, 3));
  EXPECT_EQ(nullptr, cache.Get(&empty, texture, 0, 4, nullptr, true, 3));
  EXPECT_EQ(nullptr, cache.Get(&t, texture, 4, 4, nullptr, true, 3));
}

}  // namespace
