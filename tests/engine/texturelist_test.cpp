/*
 * Checks how a texture list owns its handles, how a handle holds its image and driver texture, and
 * how a pixmap draws part of a texture. The list creates handles and drops them in Clear or its
 * destructor, and each handle counts as one reference on its image. A handle can exist before a
 * driver texture is attached: it keeps its transparent colour until then, and pixmaps using it
 * draw nothing. Fake driver objects record the calls they receive, so the tests compare those
 * records instead of rendered output.
 */
#include "engine/texturelist.h"

#include <gtest/gtest.h>

#include "engine/texture.h"
#include "engine/texturepixmap.h"
#include "engine_helpers.h"
#include "media/rgbimage.h"
#include "util/nameobject.h"

namespace {

// An image that says when it is deleted.
class WatchedImage : public nxRGBImage {
 public:
  // The flag is written from the destructor, so it must outlive the image.
  explicit WatchedImage(bool* gone) : gone(gone) {}
  ~WatchedImage() override { *gone = true; }

 private:
  bool* const gone;
};

// The handle has no image and belongs to the list, so callers must not delete it.
nxTextureHandle* Named(nxTextureList& list, const char* name) {
  nxTextureHandle* const t = list.NewTexture(nullptr);
  nxNameObject::AddName(t, name);
  return t;
}

TEST(TextureListTest, GrowsByEightWhenFull) {
  nxTextureList list;
  EXPECT_EQ(10, list.GetCapacity());
  // The list starts with room for 10 and grows only when a handle no longer fits: the 11th takes
  // it to 18, the 19th to 26 and the 27th to 34.
  const struct {
    int count;
    int capacity;
  } steps[] = {{10, 10}, {11, 18}, {18, 18}, {19, 26}, {27, 34}};
  char name[16];
  int added = 0;
  for (const auto& step : steps) {
    // The count carries over between steps, so each step adds only the difference.
    while (added < step.count) {
      snprintf(name, sizeof(name), "t%d", added);
      Named(list, name);
      added++;
    }
    EXPECT_EQ(step.count, list.GetCount());
    EXPECT_EQ(step.capacity, list.GetCapacity()) << "after " << step.count;
  }
  // Every handle survived the moves, in order.
  for (int i = 0; i < added; i++) {
    // One buffer serves for all the names, so index i comes back only if every handle kept its own
    // text.
    snprintf(name, sizeof(name), "t%d", i);
    EXPECT_EQ(i, list.FindIndex(name));
  }
  list.Clear();
  EXPECT_EQ(0, list.GetCount());
  // Clear also gives up the grown storage and returns to the starting capacity.
  EXPECT_EQ(10, list.GetCapacity());
}

TEST(TextureListTest, FindsTheFirstExactName) {
  nxTextureList list;
  nxTextureHandle* const wall = Named(list, "wall");
  // This differs from its neighbours only in case, and the third handle repeats the first name, so
  // a lookup must respect case and stop at the earliest match.
  Named(list, "Wall");
  Named(list, "wall");
  EXPECT_EQ(wall, list.FindByName("wall"));
  EXPECT_EQ(0, list.FindIndex("wall"));
  EXPECT_EQ(1, list.FindIndex("Wall"));
  EXPECT_EQ(-1, list.FindIndex("floor"));
  EXPECT_EQ(-1, list.FindIndex("wal"));
  EXPECT_EQ(nullptr, list.FindByName("floor"));
  EXPECT_EQ(nullptr, list.FindByName(nullptr));
}

TEST(TextureHandleTest, StartsUnregisteredWithoutTransparentColour) {
  nxTextureHandle t(nullptr);
  EXPECT_EQ(nullptr, t.GetDriverHandle());
  EXPECT_FALSE(t.HasTransparent());
  EXPECT_FALSE(t.for2D);
  EXPECT_TRUE(t.for3D);
  EXPECT_STREQ("nxTextureHandle", t.GetClassName());
}

TEST(TextureHandleTest, HoldsAReferenceToItsImageWhileItLives) {
  bool gone = false;
  nxRGBImage* const image = new WatchedImage(&gone);
  image->AddRef();  // the test's own reference
  {
    nxTextureList list;
    list.NewTexture(image);
    list.NewTexture(image);
    // One reference is the test's own and each of the two handles adds another, even though they
    // share the image.
    EXPECT_EQ(3, image->GetRefCount());
    list.Clear();
    EXPECT_EQ(1, image->GetRefCount());
    list.NewTexture(image);
    EXPECT_EQ(2, image->GetRefCount());
  }
  EXPECT_EQ(1, image->GetRefCount()) << "the list's destructor lets its handles go";
  nxTextureHandle* const handle = new nxTextureHandle(image);
  EXPECT_EQ(2, image->GetRefCount());
  delete handle;
  EXPECT_EQ(1, image->GetRefCount());
  EXPECT_FALSE(gone);
  // Release returns the count that is left, and reaching 0 deletes the image.
  EXPECT_EQ(0u, image->Release());
  EXPECT_TRUE(gone);

  // An image handed over without a reference of its own goes with its last handle.
  gone = false;
  nxTextureList list;
  // A new image starts with a count of 0, so the handle's reference is the only one and Clear
  // takes the image with it.
  list.NewTexture(new WatchedImage(&gone));
  EXPECT_FALSE(gone);
  list.Clear();
  EXPECT_TRUE(gone);
}

TEST(TextureHandleTest, TransparentColourReachesTheDriverTexture) {
  // Set before registration: kept, and handed over when the driver handle arrives.
  nxTextureHandle before(nullptr);
  // With no driver texture attached there is nothing to forward to, and the call reports 0.
  EXPECT_EQ(0, before.SetTransparent(255, 0, 255));
  nxFakeDriverTexture early;
  before.SetDriverHandle(&early);
  ASSERT_EQ(1u, early.transparent.size());
  EXPECT_EQ((std::vector<int>{255, 0, 255}), early.transparent[0]);

  // Set after registration: goes to the driver at once, with the driver's result.
  nxTextureHandle after(nullptr);
  nxFakeDriverTexture late;
  after.SetDriverHandle(&late);
  EXPECT_TRUE(late.transparent.empty());
  EXPECT_EQ(7, after.SetTransparent(1, 2, 3));
  ASSERT_EQ(1u, late.transparent.size());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), late.transparent[0]);
  int r, g, b;
  // The handle keeps its own copy of the colour even when it has passed it to the driver.
  after.GetTransparent(r, g, b);
  EXPECT_EQ(1, r);
  EXPECT_EQ(2, g);
  EXPECT_EQ(3, b);
}

TEST(TexturePixmapTest, DrawsItsRectangleThroughThe2DDriver) {
  nxTextureHandle t(nullptr);
  nxFakeDriverTexture dt;
  t.SetDriverHandle(&dt);
  nxFakeDriver2D g2d;

  nxTexturePixmap pixmap(&t, 4, 8, 16, 12);
  EXPECT_TRUE(pixmap.IsValid());
  // The destination size is given separately from the 16 by 12 source rectangle, so this draw
  // doubles it.
  pixmap.Draw(&g2d, 100, 50, 32, 24);
  // DrawAt takes only a position and uses the rectangle's own size, so it draws unscaled.
  pixmap.DrawAt(&g2d, 7, 9);
  // A new rectangle changes both the source area and the size used by later DrawAt calls.
  pixmap.SetRectangle(0, 1, 2, 3);
  pixmap.DrawAt(&g2d, 5, 6);
  ASSERT_EQ(3u, g2d.pixmaps.size());
  const nxFakeDriver2D::Pixmap& scaled = g2d.pixmaps[0];
  EXPECT_EQ(&dt, scaled.texture);
  EXPECT_EQ((std::vector<int>{100, 50, 32, 24, 4, 8, 16, 12}),
            (std::vector<int>{scaled.sx, scaled.sy, scaled.sw, scaled.sh, scaled.tx, scaled.ty,
                              scaled.tw, scaled.th}));
  const nxFakeDriver2D::Pixmap& unscaled = g2d.pixmaps[1];
  EXPECT_EQ((std::vector<int>{7, 9, 16, 12}),
            (std::vector<int>{unscaled.sx, unscaled.sy, unscaled.sw, unscaled.sh}));
  const nxFakeDriver2D::Pixmap& moved = g2d.pixmaps[2];
  EXPECT_EQ((std::vector<int>{5, 6, 2, 3, 0, 1, 2, 3}),
            (std::vector<int>{moved.sx, moved.sy, moved.sw, moved.sh, moved.tx, moved.ty, moved.tw,
                              moved.th}));
}

TEST(TexturePixmapTest, WithoutTextureOrRegistrationNothingIsDrawn) {
  nxFakeDriver2D g2d;
  nxTexturePixmap none(nullptr, 0, 0, 8, 8);
  EXPECT_FALSE(none.IsValid());
  none.Draw(&g2d, 0, 0, 8, 8);
  nxTextureHandle unregistered(nullptr);
  // This pixmap does have a handle, but the handle has no driver texture to pass on, so the draw
  // is skipped.
  nxTexturePixmap early(&unregistered, 0, 0, 8, 8);
  early.DrawAt(&g2d, 0, 0);
  EXPECT_TRUE(g2d.pixmaps.empty());
}

}  // namespace
