#include "engine/framestamp.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameStampTest, FramesAndCameraStamps) {
  nxFrameStamp fs;
  fs.NewFrame();
  const uint32_t first = fs.GetStamp();
  EXPECT_EQ(first, fs.GetFrameStamp());

  // A space warp inside the frame: a new stamp, then the old one restored.
  const uint32_t previous = fs.NewStamp();
  EXPECT_EQ(first, previous);
  EXPECT_EQ(first + 1, fs.GetStamp());
  EXPECT_EQ(first, fs.GetFrameStamp());
  fs.SetStamp(previous);
  EXPECT_EQ(first, fs.GetStamp());

  // Stamps of this frame, and only those, are current.
  EXPECT_FALSE(fs.IsOlderThanFrame(first));
  EXPECT_FALSE(fs.IsOlderThanFrame(first + 1));
  fs.NewFrame();
  EXPECT_EQ(first + 2, fs.GetFrameStamp());
  EXPECT_TRUE(fs.IsOlderThanFrame(first + 1));
  EXPECT_FALSE(fs.IsOlderThanFrame(first + 2));
}

TEST(FrameStampTest, ArraysInUseReturnToThePoolAtTheNextFrame) {
  nxFrameStamp fs;
  fs.NewFrame();
  nxCameraVertexArray* const a = fs.TakeArray();
  nxCameraVertexArray* const b = fs.TakeArray();
  ASSERT_NE(a, b);
  a->SetCount(25);
  a->stamp = fs.GetStamp();
  b->stamp = fs.GetStamp();

  fs.NewFrame();
  // Both come back from the free list (no new array while any is free), and a third is new.
  nxCameraVertexArray* const c = fs.TakeArray();
  nxCameraVertexArray* const d = fs.TakeArray();
  nxCameraVertexArray* const e = fs.TakeArray();
  EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
  EXPECT_NE(e, a);
  EXPECT_NE(e, b);
  EXPECT_EQ(nullptr, c->chainNext);
  // A recycled array keeps its room; its old stamp is older than the frame.
  EXPECT_EQ(25, a->GetCount());
  EXPECT_TRUE(fs.IsOlderThanFrame(a->stamp));
}

// Reaches the wrap of the counter without four billion frames.
class WrappingFrameStamp : public nxFrameStamp {
 public:
  void SetCounter(uint32_t c) { counter = c; }
};

TEST(FrameStampTest, CounterWrapClearsEveryStamp) {
  WrappingFrameStamp fs;
  fs.SetCounter(4000000000u);
  fs.NewFrame();
  // At the limit itself nothing wraps yet.
  EXPECT_EQ(4000000001u, fs.GetFrameStamp());
  nxCameraVertexArray* const a = fs.TakeArray();
  a->stamp = fs.GetStamp();
  fs.NewFrame();
  EXPECT_EQ(1u, fs.GetFrameStamp());
  EXPECT_EQ(1u, fs.GetStamp());
  EXPECT_EQ(0u, a->stamp);  // no array filled before the wrap can pass for current
  EXPECT_TRUE(fs.IsOlderThanFrame(a->stamp));
}

}  // namespace
