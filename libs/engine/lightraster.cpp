/*
 * Takes a polygon down a recursion of halved boxes and reports the covered fraction of the cells
 * it reaches to the plot function. Each step compares the part's area with its box: a full box
 * plots all its cells at once, an empty part ends, and anything else is cut by Split and handed
 * one level down. The buffers of the levels are members and keep their memory between calls, so
 * the plot function must not start Rasterize on the same object.
 */
#include "engine/lightraster.h"

#include <cmath>

namespace {

int Nearest(float x) { return static_cast<int>(lroundf(x)); }

// Half the trapezoid sum over the edges, made positive so that the winding does not matter; the
// unit square sums to 2 and gives 1.
float Area(const std::vector<nxVec2>& p) {
  float sum = 0;
  const size_t n = p.size();
  for (size_t i = 0; i < n; i++) {
    const nxVec2& a = p[i];
    const nxVec2& b = p[i + 1 < n ? i + 1 : 0];
    sum += (a.y + b.y) * (a.x - b.x);
  }
  return std::fabs(sum * 0.5f);
}

// Sutherland-Hodgman against the line x = at (vertical) or y = at: near gets the side at or
// before the line, far the side after it; a crossing point goes to both.
void Split(const std::vector<nxVec2>& poly, bool vertical, float at, std::vector<nxVec2>& near,
           std::vector<nxVec2>& far) {
  near.clear();
  far.clear();
  const size_t n = poly.size();
  for (size_t i = 0; i < n; i++) {
    const nxVec2& a = poly[i];
    const nxVec2& b = poly[i + 1 < n ? i + 1 : 0];
    const float ca = vertical ? a.x : a.y;
    const float cb = vertical ? b.x : b.y;
    const bool aNear = ca <= at;
    const bool bNear = cb <= at;
    (aNear ? near : far).push_back(a);
    if (aNear != bNear) {
      // The ends lie on different sides of the line, so cb - ca is not zero.
      const float t = (at - ca) / (cb - ca);
      nxVec2 cross(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
      if (vertical) cross.x = at;
      else cross.y = at;
      near.push_back(cross);
      far.push_back(cross);
    }
  }
}

}  // namespace

void nxLightRaster::Rasterize(const nxVec2* points, int count, float minX, float maxX, float minY,
                              float maxY, PlotFunc plotFunc, void* data) {
  deepest = 0;
  if (!points || count < 3 || !plotFunc) return;
  plot = plotFunc;
  plotData = data;
  if (levels.empty()) {
    levels.resize(1);
    farHalves.resize(1);
  }
  levels[0].assign(points, points + count);
  Recurse(0, minX, maxX, minY, maxY);
}

void nxLightRaster::Recurse(size_t depth, float minX, float maxX, float minY, float maxY) {
  if (static_cast<int>(depth) > deepest) deepest = static_cast<int>(depth);
  // Taking off 0.49999 before rounding gives the floor with a small tolerance: 3.7 becomes 3.20001
  // and rounds to 3.
  const int w = Nearest(maxX - minX - 0.49999f);
  const int h = Nearest(maxY - minY - 0.49999f);
  if (w <= 0 || h <= 0) return;
  const int x0 = Nearest(minX - 0.49999f);
  const int y0 = Nearest(minY - 0.49999f);
  const float area = Area(levels[depth]);

  if (std::fabs(area - static_cast<float>(w) * h) < 0.0001f) {
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) plot(x0 + c, y0 + r, 1.0f, plotData);
    return;
  }
  if (area < 0.0001f) return;
  if (w == 1 && h == 1) {
    plot(x0, y0, area, plotData);
    return;
  }

  if (levels.size() < depth + 2) {
    levels.resize(depth + 2);
    farHalves.resize(depth + 2);
  }
  const bool vertical = w >= h;
  // The cut falls on a cell border: x0 = 2 and w = 5 give 4, two cells near and three far.
  const float at = static_cast<float>(vertical ? x0 + w / 2 : y0 + h / 2);
  Split(levels[depth], vertical, at, levels[depth + 1], farHalves[depth]);
  if (vertical) {
    if (levels[depth + 1].size() >= 3) Recurse(depth + 1, minX, at, minY, maxY);
    if (farHalves[depth].size() >= 3) {
      // The near half no longer needs this buffer, so the far half moves in without a copy.
      levels[depth + 1].swap(farHalves[depth]);
      Recurse(depth + 1, at, maxX, minY, maxY);
    }
  } else {
    if (levels[depth + 1].size() >= 3) Recurse(depth + 1, minX, maxX, minY, at);
    if (farHalves[depth].size() >= 3) {
      levels[depth + 1].swap(farHalves[depth]);
      Recurse(depth + 1, minX, maxX, at, maxY);
    }
  }
}
