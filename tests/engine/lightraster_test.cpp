#include "engine/lightraster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Grid {
  int w, h;
  std::vector<float> value;
  std::vector<int> plots;
  Grid(int w, int h) : w(w), h(h), value(w * h, 0), plots(w * h, 0) {}
  static void Plot(int column, int row, float v, void* data) {
    Grid* const g = static_cast<Grid*>(data);
    ASSERT_TRUE(column >= 0 && column < g->w && row >= 0 && row < g->h) << column << "," << row;
    g->value[row * g->w + column] += v;
    g->plots[row * g->w + column]++;
  }
};

// Whether p lies inside the convex polygon (either winding).
bool Inside(const std::vector<nxVec2>& poly, float x, float y) {
  int sign = 0;
  for (size_t i = 0; i < poly.size(); i++) {
    const nxVec2& a = poly[i];
    const nxVec2& b = poly[(i + 1) % poly.size()];
    const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

// The covered fraction of a cell by point sampling, independent of the raster's splitting.
float Sampled(const std::vector<nxVec2>& poly, int column, int row) {
  const int n = 200;
  int in = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      if (Inside(poly, column + (i + 0.5f) / n, row + (j + 0.5f) / n)) in++;
  return static_cast<float>(in) / (n * n);
}

}  // namespace

TEST(LightRaster, CoverageMatchesTheAreaInEachCell) {
  const std::vector<std::vector<nxVec2>> polygons = {
      // Exactly cells 1..3 by 1..2.
      {{1, 1}, {4, 1}, {4, 3}, {1, 3}},
      // Half a cell off the grid: quarter cells at the corners, halves along the sides.
      {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 1.5f}, {0.5f, 1.5f}},
      // A triangle, clockwise this time.
      {{0.2f, 0.3f}, {1.7f, 3.9f}, {4.6f, 0.9f}},
      // A slanted quad that leaves cells partly covered on every side.
      {{1.25f, 0.4f}, {4.8f, 1.1f}, {4.1f, 3.7f}, {0.6f, 2.9f}},
  };
  nxLightRaster raster;
  for (size_t k = 0; k < polygons.size(); k++) {
    Grid grid(5, 4);
    raster.Rasterize(polygons[k].data(), static_cast<int>(polygons[k].size()), 0, 5, 0, 4,
                     Grid::Plot, &grid);
    for (int row = 0; row < 4; row++)
      for (int col = 0; col < 5; col++) {
        const float expected = Sampled(polygons[k], col, row);
        EXPECT_NEAR(grid.value[row * 5 + col], expected, 0.01f)
            << "polygon " << k << " cell " << col << "," << row;
        EXPECT_LE(grid.plots[row * 5 + col], 1) << "a cell is plotted once";
      }
  }
}

TEST(LightRaster, FilledBoxesArePlottedWholeAndEmptyOnesNot) {
  nxLightRaster raster;
  Grid grid(8, 8);
  const nxVec2 all[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  raster.Rasterize(all, 4, 0, 8, 0, 8, Grid::Plot, &grid);
  for (int i = 0; i < 64; i++) EXPECT_EQ(grid.value[i], 1.0f);
  EXPECT_EQ(raster.GetDeepestLevel(), 0);  // the whole box at once

  Grid none(8, 8);
  const nxVec2 flat[3] = {{1, 1}, {5, 1}, {3, 1}};
  raster.Rasterize(flat, 3, 0, 8, 0, 8, Grid::Plot, &none);
  for (int i = 0; i < 64; i++) EXPECT_EQ(none.plots[i], 0);
}
