// What the software driver's begin-draw flags do to the frame it starts.
#include <gtest/gtest.h>

#include <utility>

#include "plugins/soft3d_scene.h"

using namespace soft3d;

namespace {

class Soft3DBeginDraw : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Depths, Soft3DBeginDraw, ::testing::Values(8, 32),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Bits" + std::to_string(i.param);
                         });

size_t Lit(const std::vector<uint32_t>& frame) {
  size_t lit = 0;
  for (const uint32_t p : frame) lit += p != 0;
  return lit;
}

TEST_P(Soft3DBeginDraw, OnlyTheClearFlagEmptiesTheFrame) {
  System system;
  system.depth = GetParam();
  Driver driver(system);
  ASSERT_TRUE(driver.Open());
  int white = 0;
  ASSERT_EQ(kOk, driver.tm->FindRGB(255, 255, 255, &white));
  driver.d2->DrawBox(2, 2, 10, 10, white);
  driver.d3->FinishDraw();
  ASSERT_EQ(100u, Lit(driver.Frame()));

  // Programs that draw over the whole frame, or clear it themselves, keep the last frame.
  for (const int flags : {kDraw2D, kDraw3D, kDraw3D | kDrawClearzbuffer}) {
    ASSERT_EQ(kOk, driver.d3->BeginDraw(flags));
    EXPECT_EQ(100u, Lit(driver.Frame())) << flags;
    driver.d3->FinishDraw();
  }
  uint32_t* z = nullptr;
  ASSERT_EQ(kOk, driver.d3->GetZBufPoint(5, 5, &z));
  *z = 77;
  ASSERT_EQ(kOk, driver.d3->BeginDraw(kDraw3D | kDrawClearzbuffer | kDrawClearscreen));
  EXPECT_EQ(0u, Lit(driver.Frame())) << "cleared to colour 0";
  EXPECT_EQ(0u, *z);
  driver.d3->FinishDraw();
}

// Frames of a megabyte and more come from their own mapping, smaller ones from the heap: both
// start black and infinitely far, and the first 3D frame still clears depths handed out before.
TEST_P(Soft3DBeginDraw, AFreshFrameStartsEmptyAtEverySize) {
  for (const int width : {64, 1024}) {
    SCOPED_TRACE(width);
    System system;
    system.depth = GetParam();
    system.width = width;
    system.height = width * 3 / 4;
    Driver driver(system);
    ASSERT_TRUE(driver.Open());
    EXPECT_EQ(0u, Lit(driver.Frame()));
    for (const auto& at : {std::make_pair(0, 0), std::make_pair(width - 1, width * 3 / 4 - 1)}) {
      uint32_t* z = nullptr;
      ASSERT_EQ(kOk, driver.d3->GetZBufPoint(at.first, at.second, &z));
      EXPECT_EQ(0u, *z);
      *z = 5;
    }
    ASSERT_EQ(kOk, driver.d3->BeginDraw(kDraw3D));
    uint32_t* z = nullptr;
    ASSERT_EQ(kOk, driver.d3->GetZBufPoint(width - 1, width * 3 / 4 - 1, &z));
    EXPECT_EQ(0u, *z);
    driver.d3->FinishDraw();
  }
}

}  // namespace
