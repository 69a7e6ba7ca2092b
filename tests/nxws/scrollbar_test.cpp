// The scroll bar through scripted input: layout of arrows and thumb, the status messages, held
// arrows and track presses repeating on the test clock, and dragging of the thumb.
#include <gtest/gtest.h>

#include <vector>

#include "nxws/button.h"
#include "nxws/scrollbar.h"
#include "nxws_helpers.h"

namespace {

class ScrollBarTest : public nxWsAppTest {};

// The owner of a bar: notes every position it is told of.
class Owner : public nxComponent {
 public:
  std::vector<int> positions;
  explicit Owner(nxComponent* parent) : nxComponent(parent) {}
  bool HandleEvent(nxInputEvent& event) override {
    if (event.Type == kEvCommand && event.code == nxcmdScrollChanged) {
      positions.push_back(nxInfoPtr<nxScrollBar>(event.info)->status.position);
      return true;
    }
    return nxComponent::HandleEvent(event);
  }
};

void SetStatus(nxScrollBar* bar, int position, int maximum, int page, int total, int step = 1,
               int pageStep = 10) {
  nxScrollStatus s = {position, maximum, page, total, step, pageStep};
  EXPECT_EQ(0, bar->SendCommand(bar, nxcmdScrollSetStatus, nxInfo(&s)));
}

nxIntRect R(int a, int b, int c, int d) {
  nxIntRect r;
  r.Set(a, b, c, d);
  return r;
}

// A vertical bar 15 pixels wide at (100, top) with total 100, page 10 and maximum 90.
struct Fixture {
  Owner* owner;
  nxScrollBar* bar;
  Fixture(nxTestApp& app, int top, int bottom) {
    owner = new Owner(&app);
    owner->SetRect(0, 0, app.Width(), app.Height());
    bar = new nxScrollBar(owner, 0);
    bar->SetRect(100, top, 115, bottom);
    SetStatus(bar, 0, 90, 10, 100);
    owner->positions.clear();
  }
};

// The vertical bar of the fixture is 200 pixels long: arrows of 15 at its ends, a thumb of 17 and
// a usable length of 153 between them; the arrow towards an end the thumb is at is disabled.
TEST_F(ScrollBarTest, ArrowsAndThumbOfAVerticalBar) {
  Fixture f(*app, 50, 250);
  nxScrollBar* const bar = f.bar;
  EXPECT_FALSE(bar->horizontal);
  EXPECT_EQ(R(0, 0, 15, 15), bar->minus->bound);
  EXPECT_EQ(R(0, 185, 15, 200), bar->plus->bound);
  EXPECT_EQ(153, bar->usable);
  const struct {
    int position;
    nxIntRect thumb;
    bool minusDisabled, plusDisabled;
  } cases[] = {{0, R(0, 15, 15, 32), true, false}, {90, R(0, 168, 15, 185), false, true}};
  for (const auto& c : cases) {
    bar->SetPosition(c.position);
    EXPECT_EQ(c.thumb, bar->thumb->bound) << c.position;
    EXPECT_EQ(c.minusDisabled, bar->minus->GetState(NXS_DISABLED) != 0) << c.position;
    EXPECT_EQ(c.plusDisabled, bar->plus->GetState(NXS_DISABLED) != 0) << c.position;
  }
}

TEST_F(ScrollBarTest, PositionPastTheMaximumIsClampedWithoutANotice) {
  Fixture f(*app, 50, 250);
  f.bar->SetPosition(90);
  f.bar->SetPosition(500);  // clamped to 90: unchanged
  EXPECT_EQ(90, f.bar->status.position);
  EXPECT_EQ(R(0, 168, 15, 185), f.bar->thumb->bound);
  EXPECT_EQ(std::vector<int>({90}), f.owner->positions);
}

TEST_F(ScrollBarTest, TheSamePositionAgainThroughTheStatusStillNotifies) {
  Fixture f(*app, 50, 250);
  f.bar->SetPosition(90);
  SetStatus(f.bar, 90, 90, 10, 100);
  EXPECT_EQ(std::vector<int>({90, 90}), f.owner->positions);
  EXPECT_EQ(R(0, 168, 15, 185), f.bar->thumb->bound);
}

TEST_F(ScrollBarTest, BarTooShortForItsArrowsHasNone) {
  Fixture f(*app, 50, 250);
  nxScrollBar* const small = new nxScrollBar(f.owner, 1);
  small->SetRect(0, 0, 15, 25);
  EXPECT_TRUE(small->minus->bound.IsEmpty());
  EXPECT_TRUE(small->plus->bound.IsEmpty());
}

TEST_F(ScrollBarTest, BarWiderThanHighIsHorizontal) {
  Fixture f(*app, 50, 250);
  nxScrollBar* const across = new nxScrollBar(f.owner, 1);
  across->SetRect(0, 0, 200, 15);
  EXPECT_TRUE(across->horizontal);
  EXPECT_EQ(R(0, 0, 15, 15), across->minus->bound);
  EXPECT_EQ(R(185, 0, 200, 15), across->plus->bound);
}

// No thumb without something to scroll: no maximum, no total, a page as long as the total, or
// a maximum below zero; the position stays at the start.
TEST_F(ScrollBarTest, ThumbShowsOnlyWhenThereIsSomethingToScroll) {
  Fixture f(*app, 50, 250);
  nxScrollBar* const across = new nxScrollBar(f.owner, 1);
  across->SetRect(0, 0, 200, 15);
  struct Case {
    int maximum, page, total;
    bool shown;
  };
  const Case cases[] = {{0, 10, 100, false},
                        {90, 10, 0, false},
                        {90, 170, 170, false},
                        {1, 1, 2, true},
                        {-5, 10, 100, false}};
  for (const Case& c : cases) {
    SetStatus(across, 0, c.maximum, c.page, c.total);
    EXPECT_EQ(c.shown, !across->thumb->bound.IsEmpty()) << c.maximum << " " << c.total;
    EXPECT_EQ(0, across->status.position);
  }
}

// Positions near a huge maximum still land inside the track, not past it by an overflow.
TEST_F(ScrollBarTest, HugeMaximumKeepsTheThumbInsideTheTrack) {
  Fixture f(*app, 50, 250);
  nxScrollBar* const across = new nxScrollBar(f.owner, 1);
  across->SetRect(0, 0, 200, 15);
  SetStatus(across, 2000000000, 2000000000, 1, 2000000001);
  EXPECT_EQ(R(171, 0, 185, 15), across->thumb->bound);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsOnTheClock) {
  // Arrows of 15, a thumb of 14 and a usable length of 66.
  Fixture f(*app, 5, 115);
  // Plus arrow at screen (107, 107).
  app->script = {ClockStep(1, 1000),
                 MouseStep(1, 1, true, 107, 107),
                 ClockStep(2, 1400),
                 ClockStep(3, 1501),
                 ClockStep(4, 1550),
                 ClockStep(5, 1601),
                 MouseStep(6, 1, false, 107, 107),
                 ClockStep(7, 2500)};
  std::vector<int> seen;
  app->afterFrame = [&](int) { seen.push_back(f.bar->status.position); };
  app->Run(7);
  EXPECT_EQ(std::vector<int>({1, 1, 2, 2, 3, 3, 3}), seen);
  EXPECT_EQ(kSbNone, f.bar->action);
}

TEST_F(ScrollBarTest, TrackPressPagesUntilReleasedOrLeft) {
  // Arrows of 15, a thumb of 14 and a usable length of 66.
  Fixture f(*app, 5, 115);
  // Below the thumb: pages forward by 10 until the pointer leaves the bar.
  app->script = {ClockStep(1, 1000), MouseStep(1, 1, true, 107, 80),
                 ClockStep(2, 1501), MouseStep(3, 0, false, 140, 80),
                 ClockStep(4, 1800), MouseStep(5, 1, false, 140, 80)};
  std::vector<int> seen;
  std::vector<bool> pressedTrack;
  app->afterFrame = [&](int) {
    seen.push_back(f.bar->status.position);
    // The track before the thumb is drawn pressed while paging back, after it while forward
    // (left of the pointer's image).
    pressedTrack.push_back(SameRgb(PenRGB(3), app->At(102, 90)));
  };
  app->Run(5);
  EXPECT_EQ(std::vector<int>({10, 20, 20, 20, 20}), seen);
  EXPECT_EQ(std::vector<bool>({true, true, false, false, false}), pressedTrack);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_TRUE(SameRgb(PenRGB(4), app->At(102, 90))) << RgbText(app->At(102, 90));

  // Above the thumb pages back.
  f.bar->SetPosition(50);
  app->script = Steps({{ClockStep(6, 3000)}, Click(6, 107, 35)});
  app->Run(1);
  EXPECT_EQ(40, f.bar->status.position);
}

TEST_F(ScrollBarTest, DraggingTheThumb) {
  // Arrows of 15, a thumb of 14 and a usable length of 66.
  Fixture f(*app, 5, 115);
  // The thumb spans screen y 20 to 34; grabbed at 25 and moved down by 10 pixels.
  app->script = {MouseStep(1, 0, false, 107, 25), MouseStep(2, 1, true, 107, 25),
                 MouseStep(3, 0, false, 107, 35), MouseStep(4, 1, false, 107, 35)};
  app->Run(4);
  EXPECT_EQ(13, f.bar->status.position);  // 10 * 90 / 66
  EXPECT_FALSE(f.bar->dragging);
  EXPECT_EQ(nullptr, app->GetMouseCapture());
  EXPECT_EQ(std::vector<int>({13}), f.owner->positions);
}

}  // namespace
