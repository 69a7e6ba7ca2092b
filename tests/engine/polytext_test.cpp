// Polygon textures: cell sizes, texture boxes at each mipmap level, the dirty matrix and what
// the driver reads through the interface.
#include <gtest/gtest.h>

#include "engine/globals.h"
#include "engine/polygon.h"
#include "engine/polyset.h"
#include "engine/polytext.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "engine_helpers.h"
#include "media/rgbimage.h"

namespace {

// Powers of two from 2 to 64 are kept and the shift is their base-two logarithm, so 16 gives 4.
// The rejected sizes 12, 128 and 0 all become 2, not the nearest valid size: 12 does not turn into
// 8 or 16, nor 128 into 64.
TEST(PolygonTexture, CellSizes) {
  const struct {
    int cell, size, shift;
  } cases[] = {{2, 2, 1}, {4, 4, 2}, {16, 16, 4}, {64, 64, 6}, {12, 2, 1}, {128, 2, 1}, {0, 2, 1}};
  for (const auto& c : cases) {
    nxPolygonTexture t;
    t.SetLightmapCellSize(c.cell);
    EXPECT_EQ(c.size, t.GetLightmapCellSize()) << c.cell;
    EXPECT_EQ(c.shift, t.GetLightmapCellShift()) << c.cell;
  }
}

class PolygonTextureBox : public ::testing::Test {
 protected:
  void SetUp() override {
    nxRGBImage* const image = new nxRGBImage();
    // Width and height differ so that mixing up the u and v scales would show: one unit of u is 64
    // texels, one unit of v is 32.
    EXPECT_TRUE(image->SetSize(64, 32));
    texture = new nxTextureHandle(image);
    texture->SetDriverHandle(&driverTexture);
  }
  // Members are destroyed after TearDown, so the set and its polygons outlive the texture they
  // were bound to.
  void TearDown() override { delete texture; }

  // A rectangle of the plane z = 0 with texture coordinates (x, y), bound to the texture.
  nxPolygon3D* MakeRectangle(float x0, float y0, float x1, float y1) {
    nxPolygon3D* const p = set.NewPolygon(texture);
    for (const nxVec3& v :
         {nxVec3(x0, y0, 0), nxVec3(x0, y1, 0), nxVec3(x1, y1, 0), nxVec3(x1, y0, 0)})
      p->AddVertexVector(v);
    // The texture space and the vertices must be in place before the bind, because the texel box
    // depends on both.
    p->SetTextureSpace(nxMat3(), nxVec3());
    p->BindPolyTextures();
    return p;
  }

  nxFakeDriverTexture driverTexture;
  nxTextureHandle* texture = nullptr;
  nxPolygonSet set;
};

// Texel bounds are texture coordinates times image size: u runs from 0.5 * 64 = 32 to 2 * 64 =
// 128, v from 0.25 * 32 = 8 to 1 * 32 = 32.
TEST_F(PolygonTextureBox, BoxesAtEachLevel) {
  nxPolygon3D* const p = MakeRectangle(0.5f, 0.25f, 2.0f, 1.0f);
  nxPolygonTexture* const t0 = p->GetLightmapInfo()->GetPolyTexture(0);
  EXPECT_EQ(32, t0->GetTexelMinU());
  EXPECT_EQ(8, t0->GetTexelMinV());
  EXPECT_EQ(128, t0->GetTexelMaxU());
  EXPECT_EQ(32, t0->GetTexelMaxV());
  EXPECT_EQ(96, t0->GetExactWidth());
  // The exact width of 96 is rounded up to 128, or 2 to the 7th, so shift and mask can replace
  // multiplication and modulo. The height stays at 24.
  EXPECT_EQ(128, t0->GetWidth());
  EXPECT_EQ(7, t0->GetWidthShift());
  EXPECT_EQ(127, t0->GetWidthMask());
  EXPECT_EQ(24, t0->GetHeight());
  // The size counts six rows beyond the height, at the rounded width: 30 * 128 = 3840.
  EXPECT_EQ((24 + 6) * 128, t0->GetSize());
  EXPECT_EQ(32.0f, t0->GetTexelOffsetU());
  // Fixed-point offsets carry 16 fraction bits.
  EXPECT_EQ(32 << 16, t0->GetFixedOffsetU());
  float minU, minV, maxU, maxV;
  t0->GetTextureBox(minU, minV, maxU, maxV);
  EXPECT_EQ(0.5f, minU);
  EXPECT_EQ(1.0f, maxV);

  // Level 1 halves the exact box, 96 by 24 to 48 by 12, and then rounds the width up again, to 64.
  nxPolygonTexture* const t1 = p->GetLightmapInfo()->GetPolyTexture(1);
  EXPECT_EQ(1, t1->GetMipmapLevel());
  EXPECT_EQ(48, t1->GetExactWidth());
  EXPECT_EQ(64, t1->GetWidth());
  EXPECT_EQ(12, t1->GetHeight());
}

TEST_F(PolygonTextureBox, PowerOfTwoWidths) {
  const struct {
    float x1;
    // A width that is already a power of two is not doubled: 128 stays 128, and a single texel
    // gives shift 0 and mask 0.
    int exact, width, shift, mask;
  } cases[] = {{100 / 64.0f, 100, 128, 7, 127}, {2.0f, 128, 128, 7, 127}, {1 / 64.0f, 1, 1, 0, 0}};
  for (const auto& c : cases) {
    nxPolygonTexture* const t = MakeRectangle(0, 0, c.x1, 1)->GetLightmapInfo()->GetPolyTexture(0);
    EXPECT_EQ(c.exact, t->GetExactWidth());
    EXPECT_EQ(c.width, t->GetWidth());
    EXPECT_EQ(c.shift, t->GetWidthShift());
    EXPECT_EQ(c.mask, t->GetWidthMask());
  }
}

TEST_F(PolygonTextureBox, OutlinesWithoutAreaOrFarOutKeepABoxThatFits) {
  // No vertices: an empty box instead of one from the search's start values.
  nxPolygon3D* const empty = set.NewPolygon(texture);
  empty->SetTextureSpace(nxMat3(), nxVec3());
  empty->BindPolyTextures();
  const nxPolygonTexture* const none = empty->GetLightmapInfo()->GetPolyTexture(0);
  EXPECT_EQ(0, none->GetExactWidth());
  EXPECT_EQ(0, none->GetHeight());
  // The six extra rows remain even for an empty box, at a width of one.
  EXPECT_EQ(6, none->GetSize());

  // Billions of texels across: held to a box whose size and fixed-point offsets still fit.
  const nxPolygonTexture* const far =
      MakeRectangle(-1e8f, 0, 1e8f, 1)->GetLightmapInfo()->GetPolyTexture(0);
  // Unclamped, the left edge would be -1e8 * 64 = -6.4e9 texels, beyond a 32-bit int. It is held
  // at -32767, the width at 16384.
  EXPECT_EQ(-(1 << 15) + 1, far->GetTexelMinU());
  EXPECT_EQ(1 << 14, far->GetExactWidth());
  EXPECT_EQ(1 << 14, far->GetWidth());
  // -32767 * 65536 = -2147418112 just fits in 32 bits. It is written as a product because
  // left-shifting a negative value is undefined before C++20.
  EXPECT_EQ(((1 << 15) - 1) * -65536, far->GetFixedOffsetU());
  EXPECT_GT(far->GetSize(), 0);
}

TEST_F(PolygonTextureBox, DirtyMatrix) {
  nxPolygonTexture* const t =
      MakeRectangle(0.5f, 0.25f, 2.0f, 1.0f)->GetLightmapInfo()->GetPolyTexture(0);
  nxPolygonTextureInterface* const i = t->GetInterface();
  bool dirty = false;
  EXPECT_EQ(kOk, i->TestAndCleanCell(0, 0, &dirty));
  EXPECT_FALSE(dirty);  // no matrix yet
  i->CreateDirtyMatrix();
  // Columns come from the rounded width of 128; the exact 96 would give only 4. New cells all
  // start dirty.
  EXPECT_EQ(5, t->GetDirtyColumns());  // 128 / 32 + 1
  EXPECT_EQ(1, t->GetDirtyRows());     // 24 / 32 + 1
  int count = 0;
  i->GetDirtyCount(&count);
  EXPECT_EQ(5, count);
  // The call reports the cell's state and clears it, so asking again gives false.
  i->TestAndCleanCell(4, 0, &dirty);
  EXPECT_TRUE(dirty);
  i->TestAndCleanCell(4, 0, &dirty);
  EXPECT_FALSE(dirty);
  // Valid columns are 0 to 4. Cells outside the matrix read as not dirty and leave the counts
  // alone, hence one clean cell below.
  i->TestAndCleanCell(5, 0, &dirty);
  EXPECT_FALSE(dirty);
  i->TestAndCleanCell(0, -1, &dirty);
  EXPECT_FALSE(dirty);
  EXPECT_EQ(1, t->GetCleanCount());
  i->CreateDirtyMatrix();  // same dimensions: kept
  EXPECT_EQ(4, t->GetDirtyCount());
  i->MarkAllDirty();
  EXPECT_EQ(5, t->GetDirtyCount());
}

TEST_F(PolygonTextureBox, DriverInterface) {
  nxPolygon3D* const p = MakeRectangle(0.5f, 0.25f, 2.0f, 1.0f);
  nxPolygonTexture* const t = p->GetLightmapInfo()->GetPolyTexture(0);
  void* out = nullptr;
  ASSERT_EQ(kOk, t->QueryInterface(IID_nxPolygonTextureInterface, &out));
  nxPolygonTextureInterface* const i = static_cast<nxPolygonTextureInterface*>(out);
  nxDriverTexture* handle = nullptr;
  i->GetDriverTexture(&handle);
  EXPECT_EQ(&driverTexture, handle);
  int value = 0;
  i->GetSize(&value);
  EXPECT_EQ(3840, value);
  i->GetSize2(&value);
  EXPECT_EQ(3840, value);
  i->GetTexelMinV(&value);
  EXPECT_EQ(8, value);
  i->GetDirtyCellSize(&value);
  EXPECT_EQ(kDefaultEngineOptions.EngineSubTextureSize, value);
  nxPolygonInterface* polygon = nullptr;
  i->GetPolygon(&polygon);
  EXPECT_EQ(p->GetInterface(), polygon);
  int marker = 0;
  i->SetDriverData(&marker);
  void* data = nullptr;
  i->GetDriverData(&data);
  EXPECT_EQ(&marker, data);
  // A non-null start value proves that the call really writes null.
  nxLightmapInterface* lightmap = reinterpret_cast<nxLightmapInterface*>(1);
  i->GetLightmap(&lightmap);
  EXPECT_EQ(nullptr, lightmap);
  // Without a lightmap there is nothing to recompute.
  bool changed = true;
  i->RecalculateDynamicLights(&changed);
  EXPECT_FALSE(changed);
}

}  // namespace
