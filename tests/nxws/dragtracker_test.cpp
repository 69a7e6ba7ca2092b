// The edges a press grabs and the pointer shape that shows them.
#include <gtest/gtest.h>

#include "nxws/component.h"
#include "nxws/dragtracker.h"

namespace {

// The cases sit on both sides of each limit. With a width of 40 and a border of 3, x 0 to 2 is the
// left border and 37 to 39 the right, so 3 and 36 are already inside. With a height of 30, the
// bottom border starts at y 27.
TEST(DragTracker, EdgesUnderThePressAndTheirPointer) {
  const struct {
    int x, y;  // in a 40 x 30 component with borders 3 wide
    // A press inside the borders has mode 0, and its pointer is then -1.
    int mode, pointer;
  } cases[] = {
      {1, 1, kDragLeft | kDragTop, kPtrSizeNwse},
      {39, 29, kDragRight | kDragBottom, kPtrSizeNwse},
      {37, 2, kDragRight | kDragTop, kPtrSizeNesw},
      {0, 27, kDragLeft | kDragBottom, kPtrSizeNesw},
      {2, 15, kDragLeft, kPtrSizeWe},
      {37, 15, kDragRight, kPtrSizeWe},
      {20, 0, kDragTop, kPtrSizeNs},
      {20, 27, kDragBottom, kPtrSizeNs},
      {3, 3, 0, -1},
      {36, 26, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.mode, nxDragTracker::BorderMode(c.x, c.y, 40, 30, 3, 3)) << c.x << "," << c.y;
    EXPECT_EQ(c.pointer, nxDragTracker::PointerFor(c.mode)) << c.x << "," << c.y;
  }
  EXPECT_EQ(kPtrMove, nxDragTracker::PointerFor(kDragWhole));
  // A component thinner than its two borders is grabbed by both edges at once.
  EXPECT_EQ(kDragLeft | kDragRight, nxDragTracker::BorderMode(2, 10, 4, 30, 3, 3));
}

TEST(DragTracker, TheDraggedEdgesFollowThePointerAndEndingGivesTheStart) {
  nxDragTracker drag;
  nxComponent component(nullptr);
  const nxIntRect start(10, 20, 50, 60);
  drag.Start(&component, 100, 100, kDragLeft | kDragBottom, start);
  EXPECT_EQ(&component, drag.Component());
  // The pointer moved by (+5, -7), so left goes from 10 to 15 and bottom from 60 to 53, while top
  // and right stay.
  EXPECT_EQ(nxIntRect(15, 20, 50, 53), drag.BoundAt(105, 93));
  drag.Start(&component, 100, 100, kDragWhole, start);
  // A whole drag shifts all four sides by (-3, +4), keeping the size.
  EXPECT_EQ(nxIntRect(7, 24, 47, 64), drag.BoundAt(97, 104));
  EXPECT_EQ(start, drag.End());
  EXPECT_EQ(nullptr, drag.Component());

  drag.Start(&component, 0, 0, kDragWhole, start);
  nxComponent other(nullptr);
  drag.Forget(&other);
  EXPECT_EQ(&component, drag.Component()) << "another component going leaves the drag";
  drag.Forget(&component);
  EXPECT_EQ(nullptr, drag.Component());
}

}  // namespace
