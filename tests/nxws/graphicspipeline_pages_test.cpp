// The pipeline's page bookkeeping on a display of several pages. The software driver has one
// page, so these run on a small two-page frame of colour numbers that does what a double-buffered
// driver does: each page keeps its own pixels, saved areas copy pixels of the page being drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nxws/nxgfxppl/graphicspipeline.h"
#include "system/iface/driver2d.h"

namespace {

// Implements both driver interfaces, so the fixture can hand the same object to the pipeline
// twice. Only clears, boxes and saved areas touch the pixels; the other drawing calls just report
// a result.
class PagedFrame final : public nxDriver2D, public nxDriver2DInfo {
 public:
  static const int kW = 8, kH = 6;
  // The page that drawing, saving and restoring work on. The fixture's Flush sets it; nothing in
  // this class flips it.
  int page = 0;
  std::vector<int> pixels[2] = {std::vector<int>(kW * kH, 0), std::vector<int>(kW* kH, 0)};
  int clears = 0;
  // Raised by SaveArea and lowered by FreeArea, so a leaked area leaves it above zero in TearDown.
  int areas = 0;  // saved areas not yet freed

  struct Area : nxDriverArea {
    std::vector<int> saved;
  };

  // One digit per pixel and a slash after each row, so that whole pages compare as strings. This
  // works only for colours 0 to 9.
  std::string Page(int p) const {
    std::string s;
    for (int y = 0; y < kH; y++) {
      for (int x = 0; x < kW; x++) s += char('0' + pixels[p][y * kW + x]);
      s += '/';
    }
    return s;
  }

  nxResult QueryInterface(const nxIID&, void**) override { return kEFail; }
  // The count is constant because the frame is a member of the fixture and must never be deleted
  // through its references.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  nxResult BeginDraw() override { return kOk; }
  nxResult FinishDraw() override { return kOk; }
  nxResult Print(const nxIntRect*) override { return kOk; }
  // Clears the current page only, so clearing both pages takes two calls, which the counter shows.
  nxResult Clear(int color) override {
    clears++;
    for (int& p : pixels[page]) p = color;
    return kOk;
  }
  nxResult ClearAll(int color) override { return Clear(color); }
  nxResult DrawLine(float, float, float, float, int) override { return kOk; }
  // Takes a size, not a far corner, and drops the pixels outside the frame.
  nxResult DrawBox(int x, int y, int w, int h, int color) override {
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++)
        if (i >= 0 && j >= 0 && i < kW && j < kH) pixels[page][j * kW + i] = color;
    return kOk;
  }
  nxResult ClipLine(float*, float*, float*, float*, int, int, int, int) override { return 1; }
  nxResult DrawPixel(int x, int y, int color) override { return DrawBox(x, y, 1, 1, color); }
  nxResult DrawPixmap(nxDriverTexture*, int, int, int, int, int, int, int, int) override {
    return kOk;
  }
  nxResult DoubleBuffer(bool) override { return kOk; }
  nxResult GetDoubleBufferState(bool* on) override {
    *on = true;
    return kOk;
  }
  // Copies row by row from the current page, the order RestoreArea relies on. The rectangle must
  // lie inside the frame, since the pixels are read without clipping.
  nxResult SaveArea(nxDriverArea** out, int x, int y, int w, int h) override {
    Area* const a = new Area();
    a->x = x;
    a->y = y;
    a->w = w;
    a->h = h;
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++) a->saved.push_back(pixels[page][j * kW + i]);
    *out = a;
    areas++;
    return kOk;
  }
  // Writes to the page current now, which need not be the one the area was saved from.
  nxResult RestoreArea(nxDriverArea* area, bool free) override {
    Area* const a = static_cast<Area*>(area);
    int k = 0;
    for (int j = a->y; j < a->y + a->h; j++)
      for (int i = a->x; i < a->x + a->w; i++) pixels[page][j * kW + i] = a->saved[k++];
    if (free) FreeArea(area);
    return kOk;
  }
  // The cast back to Area makes the delete destroy the saved pixels too, so only areas made by
  // SaveArea may come here.
  nxResult FreeArea(nxDriverArea* area) override {
    delete static_cast<Area*>(area);
    areas--;
    return kOk;
  }
  nxResult GetClipRect(int* x0, int* y0, int* x1, int* y1) override {
    *x0 = *y0 = 0;
    *x1 = kW;
    *y1 = kH;
    return kOk;
  }
  nxResult SetClipRect(int, int, int, int) override { return kOk; }
  nxResult SetMouseCursor(int, nxDriverTexture*) override { return kEFail; }
  nxResult SetMousePosition(int, int) override { return kOk; }
  nxResult GetPixelAt(int, int, uint8_t**) override { return kEFail; }
  nxResult Write(int, int, int, int, const char*) override { return kOk; }
  nxResult SetFontID(int) override { return kOk; }
  nxResult PerformExtension(const char*) override { return kEFail; }

  nxResult GetPage(int* p) override {
    *p = page;
    return kOk;
  }
  nxResult GetPixelBytes(int* bytes) override {
    *bytes = 4;
    return kOk;
  }
  nxResult GetPalette(nxPaletteEntry**) override { return kEFail; }
  nxResult GetFontID(int* font) override {
    *font = 4;
    return kOk;
  }
  nxResult GetWidth(int* w) override {
    *w = kW;
    return kOk;
  }
  nxResult GetHeight(int* h) override {
    *h = kH;
    return kOk;
  }
  nxResult GetTextWidth(int* w, int, const char*) override {
    *w = 0;
    return kOk;
  }
  nxResult GetTextHeight(int* h, int) override {
    *h = 0;
    return kOk;
  }
};

class PagesTest : public testing::Test {
 protected:
  // Declared before the pipeline, so it is destroyed after the pipeline that points to it.
  PagedFrame frame;
  nxGraphicsPipeline pipeline;
  void SetUp() override { pipeline.SetDrivers(nullptr, &frame, &frame); }
  void TearDown() override {
    // Must come before the count is checked, as areas may still be held when a test ends.
    pipeline.FreeAllAreas();
    EXPECT_EQ(0, frame.areas);
  }
  void Flush(int page) {
    // The frame must be on the page the pipeline is told about before the flush draws, or the
    // pixels would land on the other one.
    frame.page = page;
    pipeline.Flush(page);
  }
};

TEST_F(PagesTest, WhatOnePageGotIsCopiedOntoTheOtherAtItsNextFlush) {
  Flush(0);
  Flush(1);
  // The far corner is exclusive: from (1, 1) to (3, 2) is two pixels in row 1.
  pipeline.Box(1, 1, 3, 2, 7);
  Flush(0);
  EXPECT_EQ("00000000/07700000/00000000/00000000/00000000/00000000/", frame.Page(0));
  EXPECT_EQ("00000000/00000000/00000000/00000000/00000000/00000000/", frame.Page(1));
  pipeline.Box(5, 3, 7, 5, 9);
  Flush(1);
  // Page 1 now has page 0's box as well as its own, and both areas are shown.
  EXPECT_EQ("00000000/07700000/00000000/00000990/00000990/00000000/", frame.Page(1));
  // The smallest rectangle around both boxes, (1, 1, 3, 2) and (5, 3, 7, 5).
  EXPECT_EQ(nxIntRect(1, 1, 7, 5), pipeline.GetShownRect());
  // Page 0 still lacks the second box, which was first drawn on page 1.
  Flush(0);
  EXPECT_EQ(frame.Page(1), frame.Page(0));
}

TEST_F(PagesTest, AClearReachesEveryPageOnce) {
  Flush(0);
  Flush(1);
  pipeline.Clear(3);
  Flush(0);
  Flush(1);
  // One Clear on the pipeline became one driver clear in each page's flush; the third flush below
  // must add none.
  EXPECT_EQ(2, frame.clears);
  Flush(0);
  EXPECT_EQ(2, frame.clears);
  EXPECT_EQ(frame.Page(0), frame.Page(1));
  // No 0 left means that the clear covered the whole page.
  EXPECT_EQ(std::string::npos, frame.Page(0).find('0'));
}

TEST_F(PagesTest, AClearCancelsQueuedRestoresAndFreesTheirAreas) {
  nxDriverArea* area = nullptr;
  pipeline.SaveArea(&area, 0, 0, 2, 2);
  Flush(0);
  ASSERT_NE(nullptr, area);
  // The restore is queued, then a clear frees every area before the queue is replayed.
  pipeline.RestoreArea(area, true);
  pipeline.Clear(5);
  // The replay must not use the area the clear has freed. The page ends up filled with 5, and
  // TearDown checks that the area count is back at zero.
  Flush(0);
  EXPECT_EQ(std::string::npos, frame.Page(0).find('0'));
}

}  // namespace
