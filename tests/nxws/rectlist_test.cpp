// Cutting opaque rectangles out of a list of visible pieces, and joining pieces again.
#include <gtest/gtest.h>

#include "nxws/rectlist.h"

namespace {

int TotalArea(const nxRectList& list) {
  int area = 0;
  for (const nxIntRect& r : list) area += r.Area();
  return area;
}

bool Overlap(const nxRectList& list) {
  for (size_t i = 0; i < list.size(); i++)
    for (size_t j = i + 1; j < list.size(); j++)
      if (list[i].Intersects(list[j])) return true;
  return false;
}

TEST(RectList, CutOutLeavesThePiecesAroundTheOpaqueRectangle) {
  const struct {
    const char* name;
    nxIntRect opaque;
    size_t pieces;
    int area;
  } cases[] = {
      {"hole in the middle", nxIntRect(40, 40, 60, 60), 4, 100 * 100 - 20 * 20},
      {"across the top", nxIntRect(-10, -10, 110, 30), 1, 100 * 70},
      {"over a corner", nxIntRect(80, 80, 150, 150), 2, 100 * 100 - 20 * 20},
      {"outside", nxIntRect(100, 0, 120, 100), 1, 100 * 100},
      {"all of it", nxIntRect(0, 0, 100, 100), 0, 0},
  };
  for (const auto& c : cases) {
    nxRectList list{nxIntRect(0, 0, 100, 100)};
    nxCutOut(list, c.opaque);
    EXPECT_EQ(c.pieces, list.size()) << c.name;
    EXPECT_EQ(c.area, TotalArea(list)) << c.name;
    EXPECT_FALSE(Overlap(list)) << c.name;
    for (const nxIntRect& r : list) EXPECT_FALSE(r.Intersects(c.opaque)) << c.name;
  }
}

TEST(RectList, TheLargestJoinedRectangleAmongTheLargestPieces) {
  // An L of an upright and a foot is no rectangle: the larger piece alone is the answer. A block
  // that fills the corner joins all three.
  nxRectList pieces{nxIntRect(0, 0, 10, 50), nxIntRect(0, 50, 40, 60)};
  EXPECT_EQ(nxIntRect(0, 0, 10, 50), nxLargestJoinedRect(pieces, 8));
  pieces.push_back(nxIntRect(10, 0, 40, 50));
  EXPECT_EQ(nxIntRect(0, 0, 40, 60), nxLargestJoinedRect(pieces, 8));
  // Only the largest pieces are tried: without the small foot the upright and the block join.
  EXPECT_EQ(nxIntRect(0, 0, 40, 50), nxLargestJoinedRect(pieces, 2));
  EXPECT_TRUE(nxLargestJoinedRect({}, 8).IsEmpty());
  EXPECT_TRUE(nxLargestJoinedRect(pieces, 0).IsEmpty());
}

}  // namespace
