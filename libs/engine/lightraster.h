// How much of each lightmap cell a polygon covers: the polygon, in cell units, is cut in halves
// across the longer side of its box until a part fills its box, is empty, or lies in one cell.
#ifndef NX_ENGINE_LIGHTRASTER_H
#define NX_ENGINE_LIGHTRASTER_H

#include <vector>

#include "geom/vector2.h"

class nxLightRaster {
 public:
  // value: the fraction of the cell covered (1 for a cell inside a filled box; a single-cell
  // part gives its area, which a part reaching beyond its box may make larger than 1).
  typedef void (*PlotFunc)(int column, int row, float value, void* data);

  // Box: the cells from (minX, minY) to (maxX, maxY).
  void Rasterize(const nxVec2* points, int count, float minX, float maxX, float minY, float maxY,
                 PlotFunc plot, void* data);

  // Statistics of the last Rasterize.
  int GetDeepestLevel() const { return deepest; }

 private:
  // Rasterizes the polygon held in levels[depth].
  void Recurse(size_t depth, float minX, float maxX, float minY, float maxY);

  // Per recursion level, reused across calls: the polygon of that level, and the far half of its
  // split while the near half is being rasterized.
  std::vector<std::vector<nxVec2>> levels;
  std::vector<std::vector<nxVec2>> farHalves;
  PlotFunc plot = nullptr;
  void* plotData = nullptr;
  int deepest = 0;
};

#endif
