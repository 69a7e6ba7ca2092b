// The drawing pipeline replayed on the software driver: queue limits, changed areas, clears,
// page areas, and a small golden frame of the component primitives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/texturepixmap.h"
#include "nxws/mouse.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "nxws/skin.h"
#include "nxws_helpers.h"
#include "system/iface/driver2d.h"

namespace {

class PipelineTest : public nxWsAppTest {
 protected:
  // The software pointer would add its own area to every frame.
  static void HidePointer(nxTestApp& app) { app.GetMouse()->Hide(); }
};

TEST_F(PipelineTest, AFullQueueDropsOperationsUntilTheNextFlush) {
  HidePointer(*app);
  app->Run(1);
  nxGraphicsPipeline* const p = app->pipeline.get();
  ASSERT_EQ(0, p->GetCount());
  for (int i = 0; i < nxGraphicsPipeline::kMaxEntries; i++) p->Pixel(i % 160, 0, app->GetPen(0));
  EXPECT_EQ(nxGraphicsPipeline::kMaxEntries, p->GetCount());
  p->Box(0, 0, 160, 120, app->GetPen(13));
  p->Text(0, 0, app->GetPen(0), -1, 4, "dropped, and never copied");
  EXPECT_EQ(nxGraphicsPipeline::kMaxEntries, p->GetCount());
  app->Run(1);
  EXPECT_EQ(0, p->GetCount());
  EXPECT_TRUE(SameRgb(PenRGB(0), app->At(5, 0)));
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(5, 50))) << "the dropped box was drawn";
  for (int i = 0; i < nxGraphicsPipeline::kMaxEntries; i++) p->Pixel(0, 0, 0);
  EXPECT_EQ(nxGraphicsPipeline::kMaxEntries, p->GetCount());
  app->Run(1);
}

// With a full handler that draws what is queued, a frame that queues more than the queue holds
// is drawn whole; the clip rectangle in force when the queue filled holds for what follows it.
// A handler that leaves the queue full drops the operation, as no handler does.
TEST_F(PipelineTest, AFullHandlerDrawsTheQueueAndKeepsTheClipInForce) {
  HidePointer(*app);
  app->Run(1);
  nxGraphicsPipeline* const p = app->pipeline.get();
  int calls = 0;
  p->SetFullHandler([&]() {
    calls++;
    app->DrawQueued();
  });
  app->SetClipRect(50, 50, 60, 60);
  while (p->GetCount() < nxGraphicsPipeline::kMaxEntries) p->Pixel(0, 0, app->GetPen(13));
  app->Box(40, 40, 100, 100, 7);
  app->RestoreClipRect();
  app->Box(0, 100, 20, 120, 7);
  EXPECT_EQ(1, calls);
  app->Run(1);
  EXPECT_TRUE(SameRgb(PenRGB(7), app->At(55, 55)));
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(45, 45))) << "drawn past the clip in force";
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(65, 65))) << "drawn past the clip in force";
  EXPECT_TRUE(SameRgb(PenRGB(7), app->At(10, 110)));

  p->SetFullHandler([&]() { calls++; });
  for (int i = 0; i < nxGraphicsPipeline::kMaxEntries; i++) p->Pixel(0, 0, app->GetPen(13));
  app->Box(100, 0, 160, 40, 7);
  EXPECT_EQ(2, calls);
  EXPECT_EQ(nxGraphicsPipeline::kMaxEntries, p->GetCount());
  app->Run(1);
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(130, 20)))
      << "the box after a handler that kept the queue full";
  p->SetFullHandler(nullptr);
}

TEST_F(PipelineTest, ChangedAreasStayInsideTheClipAndTheScreen) {
  HidePointer(*app);
  app->Run(1);
  app->Box(-10, -10, 30, 30, 13);
  app->SetClipRect(50, 50, 60, 60);
  app->Box(40, 40, 100, 100, 7);
  app->RestoreClipRect();
  app->Run(1);
  EXPECT_EQ(nxIntRect(0, 0, 60, 60), app->pipeline->GetPageRect(0));
  EXPECT_EQ(nxIntRect(0, 0, 60, 60), app->pipeline->GetShownRect());
  EXPECT_TRUE(SameRgb(PenRGB(13), app->At(0, 0)));
  EXPECT_TRUE(SameRgb(PenRGB(7), app->At(55, 55)));
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(45, 45)));
  EXPECT_TRUE(SameRgb(PenRGB(2), app->At(65, 65)));
  // Nothing queued: nothing shown.
  app->Run(1);
  EXPECT_TRUE(app->pipeline->GetShownRect().IsEmpty());
}

TEST_F(PipelineTest, ClearHappensOnceAndCancelsAPendingRestore) {
  // The pointer's area is saved at this flush; its restoring is queued for the next one.
  app->script = {MouseStep(1, 0, false, 30, 30), MouseStep(2, 0, false, 100, 90)};
  app->Run(1);
  app->Clear(13);
  app->Run(1);
  EXPECT_EQ(nxIntRect(0, 0, 160, 120), app->pipeline->GetShownRect());
  EXPECT_TRUE(SameRgb(PenRGB(13), app->At(35, 40))) << RgbText(app->At(35, 40));
  EXPECT_TRUE(SameRgb(PenRGB(0), app->At(100, 90)));
  // The clear is over: a box drawn now stays with the red around it.
  app->Box(10, 10, 20, 20, 7);
  app->Run(1);
  EXPECT_TRUE(SameRgb(PenRGB(7), app->At(15, 15)));
  EXPECT_TRUE(SameRgb(PenRGB(13), app->At(25, 25)));
  EXPECT_EQ(0, app->PendingDeleteCount());
}

TEST_F(PipelineTest, WithDoubleBufferingThePageAreaIsSavedEveryFlush) {
  HidePointer(*app);
  app->system->driver2D->DoubleBuffer(true);
  app->Run(1);
  app->Box(5, 6, 25, 16, 9);
  app->Run(1);
  // One page: nothing comes from other pages, only this frame's box is shown.
  EXPECT_EQ(nxIntRect(5, 6, 25, 16), app->pipeline->GetShownRect());
  app->Box(40, 40, 50, 50, 9);
  app->Run(1);
  EXPECT_EQ(nxIntRect(40, 40, 50, 50), app->pipeline->GetShownRect());
  app->system->driver2D->DoubleBuffer(false);
}

// A frame of primitives in a component: boxes, bevels, a chamfered frame, lines, a pixel and a
// skin pixmap, each clipped by a child above and by the screen.
class Sampler : public nxComponent {
 public:
  std::unique_ptr<nxTexturePixmap> pixmap;
  Sampler(nxComponent* parent, std::unique_ptr<nxTexturePixmap> p)
      : nxComponent(parent), pixmap(std::move(p)) {
    SetPalette(kPalTitleBar);  // 0 grey, 1 white, 2 dark cyan, 3 grey 160, 4 black
    SetRect(2, 2, 30, 22);
  }
  void Draw() override {
    Box(0, 0, Width(), Height(), 3);
    BevelRect(0, 0, Width(), Height(), 4, 1);
    ChamferedFrame(2, 2, 14, 12, 3, 4, 1);
    Line(16, 3, 26, 8, 2);
    Pixel(5, 16, 1);
    Pixmap(pixmap.get(), 16, 10);
  }
};

TEST_F(PipelineTest, GoldenFrameOfThePrimitives) {
  HidePointer(*app);
  int x, y, w, h;
  ASSERT_TRUE(FindSkinRect(app->titleButtonDefs.get(), "CLOSEN", x, y, w, h));
  Sampler* const sampler =
      new Sampler(app.get(), NewSkinPixmap(app.get(), app->titleButtonImage.c_str(), x, y, w, h));
  // An opaque child over the lower right corner, and the sampler's own origin near the edge. The
  // child paints itself in the screen's grey: nothing else draws there, and the start-up notices
  // written on the screen would otherwise show through.
  new nxPaintedComponent(sampler, 24, 16, 40, 40, 0);
  app->Run(1);
  // Sampler at (2, 2)-(30, 22): fill, bevel (white top and left, black bottom and right),
  // chamfered frame, a dark cyan line, one white pixel at (7, 18), the close button from
  // (18, 12); the cover hides x >= 26, y >= 18, and the screen outside the sampler stays grey.
  const std::vector<std::string> golden = {
      "                                ", "                                ",
      "  ...........................#  ", "  .::::::::::::::::::::::::::#  ",
      "  .:::..........:::::::::::::#  ", "  .::.:::::::::#::c::::::::::#  ",
      "  .:.::::::::::#:::cc::::::::#  ", "  .:.::::::::::#:::::cc::::::#  ",
      "  .:.::::::::::#:::::::cc::::#  ", "  .:.::::::::::#:::::::::cc::#  ",
      "  .:.::::::::::#:::::::::::cc#  ", "  .:.::::::::::#:::::::::::::#  ",
      "  .:.:::::::::#:::............  ", "  .:.#########::::.+++++++++++  ",
      "  .:::::::::::::::.+++++++++++  ", "  .:::::::::::::::.+++++++++++  ",
      "  .:::::::::::::::.+++#++++++#  ", "  .:::::::::::::::.++++#++++#+  ",
      "  .::::.::::::::::.+++++#+      ", "  .:::::::::::::::.++++++#      ",
      "  .:::::::::::::::.++++++#      ", "  .###############.+++++#+      ",
      "                                ", "                                ",
  };
  for (int row = 0; row < int(golden.size()); row++)
    EXPECT_EQ(golden[row], PenRow(*app, row, 0, 32)) << "row " << row;
}

// Text in a component, partly under a child: the pieces on both sides are drawn, the covered
// one is not.
class Writer : public nxComponent {
 public:
  explicit Writer(nxComponent* parent) : nxComponent(parent) {
    SetPalette(kPalTitleBar);
    SetRect(10, 10, 150, 40);
  }
  void Draw() override {
    Box(0, 0, Width(), Height(), 0);
    Text(0, 0, 4, -1, "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
  }
};

int BlackPixels(nxTestApp& app, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += SameRgb(PenRGB(0), app.At(x, y));
  return n;
}

TEST_F(PipelineTest, TextIsClippedPieceByPiece) {
  HidePointer(*app);
  Writer* const writer = new Writer(app.get());
  new nxPaintedComponent(writer, 40, 0, 80, 30, 3);
  app->Run(1);
  // Only the writer again: text drawn over the child would stay there.
  writer->Invalidate(false);
  app->Run(1);
  const int h = app->TextHeight(4);
  ASSERT_GT(h, 0);
  EXPECT_GT(BlackPixels(*app, 10, 50, 10, 10 + h), 0);
  EXPECT_EQ(0, BlackPixels(*app, 50, 90, 10, 40));
  EXPECT_GT(BlackPixels(*app, 90, 150, 10, 10 + h), 0);
  EXPECT_EQ(0, BlackPixels(*app, 150, 160, 0, 120));
  EXPECT_EQ(0, BlackPixels(*app, 0, 160, 40, 120));
}

// Lines with ends between pixels are drawn from the nearest pixels, also on a component's
// last row and column.
class Liner : public nxComponent {
 public:
  explicit Liner(nxComponent* parent) : nxComponent(parent) {
    SetPalette(kPalTitleBar);
    SetRect(10, 10, 30, 16);
  }
  void Draw() override {
    Box(0, 0, Width(), Height(), 0);
    Line(2.2f, 5.4f, 17.6f, 5.4f, 4);
    Line(19.3f, 0.4f, 19.3f, 3.6f, 4);
  }
};

TEST_F(PipelineTest, LinesBetweenPixelsReachTheLastRowAndColumn) {
  HidePointer(*app);
  new Liner(app.get());
  app->Run(1);
  EXPECT_EQ("  ################# ", PenRow(*app, 15, 10, 20));
  std::string column;
  for (int y = 10; y < 16; y++) column += PenRow(*app, y, 29, 1);
  EXPECT_EQ("##### ", column);
}

}  // namespace
