// The rows and columns of a polygon's pixels: for any convex outline (Scan), and for a triangle
// sharing its edges without Scan's loops over the edges (ScanTriangle).
#ifndef NX_SOFT3D_RASTER_SCAN_H
#define NX_SOFT3D_RASTER_SCAN_H

#include "rastermath.h"
#include "widemath.h"

namespace nx_raster {

// A triangle's edge as ScanTriangle takes it between corners: x at row y is xa + (y - ya) *
// slope.
struct RowLine {
  double xa, ya, slope;
  double At(const double y) const { return xa + (y - ya) * slope; }
};

#if NX_RASTER_WIDE
// Rows worked out together by RowEnds, at most.
constexpr int kRowBatch = 64;

// The columns [x0, x1) of rows from, from + 1, ... (count of them, a multiple of four at most
// kRowBatch) between lines a and c, four rows at a time, each lane the same operations as
// ScanTriangle's rows between corners (Share) or Scan's rows between two edges of a polygon not
// sharing its edges (x0 >= x1: no pixel).
template <bool Share>
__attribute__((target("avx2"), noinline)) void RowEnds(const RowLine& a, const RowLine& c,
                                                       const int from, const int count,
                                                       const int firstColumn, const int lastColumn,
                                                       int* x0, int* x1) {
  const __m256d slack = _mm256_set1_pd(kEdgeSlack), last = _mm256_set1_pd(lastColumn);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m128i first = _mm_set1_epi32(firstColumn), lastInt = _mm_set1_epi32(lastColumn);
  // CeilInt and FloorInt: the truncation, moved by one where it went the wrong way.
  const auto ceil = [&](const __m256d v) __attribute__((target("avx2"), always_inline)) {
    const __m128i i = _mm256_cvttpd_epi32(v);
    const __m256d below = _mm256_cmp_pd(_mm256_cvtepi32_pd(i), v, _CMP_LT_OQ);
    return _mm_add_epi32(i, _mm256_cvttpd_epi32(_mm256_and_pd(below, one)));
  };
  const auto floor = [&](const __m256d v) __attribute__((target("avx2"), always_inline)) {
    const __m128i i = _mm256_cvttpd_epi32(v);
    const __m256d above = _mm256_cmp_pd(_mm256_cvtepi32_pd(i), v, _CMP_GT_OQ);
    return _mm_sub_epi32(i, _mm256_cvttpd_epi32(_mm256_and_pd(above, one)));
  };
  // std::clamp within kFar.
  const auto clamp = [&](const __m256d v) __attribute__((target("avx2"), always_inline)) {
    return _mm256_min_pd(_mm256_set1_pd(kFar), _mm256_max_pd(_mm256_set1_pd(-kFar), v));
  };
  const auto at = [&](const RowLine& line, const __m256d y)
      __attribute__((target("avx2"), always_inline)) {
    return _mm256_add_pd(
        _mm256_set1_pd(line.xa),
        _mm256_mul_pd(_mm256_sub_pd(y, _mm256_set1_pd(line.ya)), _mm256_set1_pd(line.slope)));
  };
  for (int i = 0; i < count; i += 4) {
    const __m256d y =
        _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(from + i), _mm_setr_epi32(0, 1, 2, 3)));
    const __m256d xa = at(a, y), xc = at(c, y);
    // std::min and std::max of (xa, xc): xa where the two are equal.
    __m256d left = _mm256_min_pd(xc, xa), right = _mm256_max_pd(xc, xa);
    __m128i end;
    if constexpr (Share) {
      end = _mm_min_epi32(lastInt, ceil(_mm256_sub_pd(right, slack)));
      // A right end within the slack of the last column ends the row at the last column.
      const __m256d reaches =
          _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(left, slack), last, _CMP_LT_OQ),
                        _mm256_cmp_pd(last, _mm256_add_pd(right, slack), _CMP_LE_OQ));
      end = _mm_sub_epi32(
          end, _mm_and_si128(_mm_cmpeq_epi32(end, lastInt),
                             _mm_sub_epi32(_mm_setzero_si128(),
                                           _mm256_cvttpd_epi32(_mm256_and_pd(reaches, one)))));
    } else {
      left = clamp(left);
      right = clamp(right);
      end = _mm_add_epi32(_mm_min_epi32(lastInt, floor(_mm256_add_pd(right, slack))),
                          _mm_set1_epi32(1));
    }
    const __m128i start = _mm_max_epi32(first, ceil(_mm256_sub_pd(left, slack)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x0 + i), start);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x1 + i), end);
  }
}
#endif

}  // namespace nx_raster

template <class F>
void nxSoftRasterizer::Scan(const float* xs, const float* ys, const int n, const bool shareEdges,
                            F&& span) const {
  // Pixel centres sit on whole coordinates. A polygon covers the centres on its outline, as a
  // view clips what it shows to the centres of its first and last columns and rows. Polygons
  // that share edges instead give a centre on a shared edge to the one to its right, or above a
  // level edge (below it on the screen the engine sees, whose y runs upward: a grid of cells
  // from 0 gives each cell the centres from its lower left corner on, in either direction);
  // so neighbours draw it once between them. The clip rectangle's last column and first row
  // have no neighbour beyond them: there a centre on an edge belongs to the polygon to its left
  // or below, and a polygon reaching from 0 to width - 1 still covers the last column as well
  // as the first.
  double minY = nx_raster::kFar, maxY = -nx_raster::kFar;
  for (int i = 0; i < n; ++i) {
    minY = std::min(minY, double(ys[i]));
    maxY = std::max(maxY, double(ys[i]));
  }
  minY = std::clamp(minY, -nx_raster::kFar, nx_raster::kFar);
  maxY = std::clamp(maxY, -nx_raster::kFar, nx_raster::kFar);
  const int lastRow = target.clipY1 - 1, lastColumn = target.clipX1 - 1;
  const int firstRow = target.clipY0;
  int r0 = shareEdges ? std::max(firstRow, nx_raster::FloorInt(minY + nx_raster::kEdgeSlack) + 1)
                      : std::max(firstRow, nx_raster::CeilInt(minY - nx_raster::kEdgeSlack));
  if (shareEdges && firstRow <= lastRow && minY - nx_raster::kEdgeSlack <= firstRow &&
      firstRow < maxY - nx_raster::kEdgeSlack)
    r0 = firstRow;
  const int r1 = std::min(lastRow, nx_raster::FloorInt(maxY + nx_raster::kEdgeSlack)) + 1;
  // Each edge from its upper end, worked out once per polygon: neighbours walk a shared edge in
  // opposite directions, and taking it from the same end in both gives them the same crossing
  // to the bit. Its ends are exact, so edges meeting at a vertex cross its row at one place.
  struct Edge {
    double xa, ya, xb, yb, slope, lo, hi;
  };
  Edge edges[kDrawMaxVertices];
  int count = 0;
  for (int c = 0, p = n - 1; c < n; p = c++) {
    int a = p, b = c;
    if (ys[a] > ys[b]) std::swap(a, b);
    const double ya = ys[a], yb = ys[b];
    if (ya == yb) continue;
    edges[count++] = Edge{xs[a],
                          ya,
                          xs[b],
                          yb,
                          (double(xs[b]) - xs[a]) / (yb - ya),
                          ya - nx_raster::kEdgeSlack,
                          yb + nx_raster::kEdgeSlack};
  }
  // The row's span from the leftmost and rightmost crossings (left > right: none).
  const auto spanOf = [&](const int row, double left, double right) {
    if (left > right) return;
    left = std::clamp(left, -nx_raster::kFar, nx_raster::kFar);
    right = std::clamp(right, -nx_raster::kFar, nx_raster::kFar);
    const int x0 = std::max(target.clipX0, nx_raster::CeilInt(left - nx_raster::kEdgeSlack));
    int x1 = shareEdges
                 ? std::min(lastColumn, nx_raster::CeilInt(right - nx_raster::kEdgeSlack))
                 : std::min(lastColumn, nx_raster::FloorInt(right + nx_raster::kEdgeSlack)) + 1;
    if (shareEdges && left + nx_raster::kEdgeSlack < lastColumn &&
        lastColumn <= right + nx_raster::kEdgeSlack)
      x1 = lastColumn + 1;
    if (x0 < x1) span(row, x0, x1);
  };
  const auto scanRow = [&](const int row) {
    if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) return;
    double left = nx_raster::kFar, right = -nx_raster::kFar;
    const double y = row;
    for (int e = 0; e < count; ++e) {
      const Edge& edge = edges[e];
      if (y < edge.lo || y > edge.hi) continue;
      const double x = y <= edge.ya   ? edge.xa
                       : y >= edge.yb ? edge.xb
                                      : edge.xa + (y - edge.ya) * edge.slope;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    spanOf(row, left, right);
  };
  if (n > nx_raster::kQuickCorners) {
    for (int row = r0; row < r1; ++row) scanRow(row);
    return;
  }
  // A row farther than the slack from every corner's height crosses an edge only strictly
  // between its ends, where the loop above interpolates, and the edges it crosses change only
  // at a corner's height. Between corners' heights, rows that cross two edges (all of them, but
  // for an outline that turns up and down more than once) take those two alone: the smaller
  // and larger of their crossings are what the loop finds, once within nx_raster::kFar. A row within the
  // slack of a corner takes the loop.
  for (int row = r0; row < r1;) {
    const double y = row;
    int next = r1;
    bool nearCorner = false;
    for (int i = 0; i < n; ++i) {
      const double c = ys[i];
      if (c < y - nx_raster::kEdgeSlack) continue;
      if (c <= y + nx_raster::kEdgeSlack) {
        nearCorner = true;
        break;
      }
      // The first row at or past the corner, or the row within the slack of it.
      const double first =
          c - std::floor(c) <= nx_raster::kEdgeSlack ? std::floor(c) : std::ceil(c);
      next = static_cast<int>(std::min(first, double(next)));
    }
    if (nearCorner) {
      scanRow(row++);
      continue;
    }
    next = std::max(next, row + 1);  // past the row already; kept so whatever the rounding
    int crossing[2] = {0, 0}, crossings = 0;
    for (int e = 0; e < count; ++e)
      if (edges[e].ya < y && y < edges[e].yb && crossings++ < 2) crossing[crossings - 1] = e;
    if (crossings != 2) {
      for (; row < next; ++row) scanRow(row);
      continue;
    }
    const Edge& a = edges[crossing[0]];
    const Edge& b = edges[crossing[1]];
#if NX_RASTER_WIDE
    // Longer stretches have their rows' ends worked out four at a time first, so that no row
    // waits on the one before.
    if (!interlace && !shareEdges && next - row >= 8 && nx_raster::HasWide()) {
      alignas(16) int x0[nx_raster::kRowBatch], x1[nx_raster::kRowBatch];
      const nx_raster::RowLine lineA{a.xa, a.ya, a.slope}, lineB{b.xa, b.ya, b.slope};
      while (row < next) {
        const int count = std::min(next - row, nx_raster::kRowBatch);
        nx_raster::RowEnds<false>(lineA, lineB, row, (count + 3) & ~3, target.clipX0, lastColumn,
                                  x0, x1);
        for (int k = 0; k < count; ++k)
          if (x0[k] < x1[k]) span(row + k, x0[k], x1[k]);
        row += count;
      }
      continue;
    }
#endif
    for (; row < next; ++row) {
      if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) continue;
      const double at = row, xa = a.xa + (at - a.ya) * a.slope, xb = b.xa + (at - b.ya) * b.slope;
      spanOf(row, std::min(xa, xb), std::max(xa, xb));
    }
  }
}

template <class F>
inline __attribute__((always_inline)) void nxSoftRasterizer::ScanTriangle(const float* xs,
                                                                          const float* ys,
                                                                          F&& span) const {
  // Scan's rows and columns for a triangle sharing its edges, value for value. Rows of a pixel
  // or two mispredict most branches, so the edges are taken without any.
  const double minY =
      std::clamp(double(std::min({ys[0], ys[1], ys[2]})), -nx_raster::kFar, nx_raster::kFar);
  const double maxY =
      std::clamp(double(std::max({ys[0], ys[1], ys[2]})), -nx_raster::kFar, nx_raster::kFar);
  const int lastRow = target.clipY1 - 1, lastColumn = target.clipX1 - 1;
  const int firstRow = target.clipY0, firstColumn = target.clipX0;
  int r0 = std::max(firstRow, nx_raster::FloorInt(minY + nx_raster::kEdgeSlack) + 1);
  if (firstRow <= lastRow && minY - nx_raster::kEdgeSlack <= firstRow &&
      firstRow < maxY - nx_raster::kEdgeSlack)
    r0 = firstRow;
  const int r1 = std::min(lastRow, nx_raster::FloorInt(maxY + nx_raster::kEdgeSlack)) + 1;
  // Each row's ends from the crossings of its edges with the row (within nx_raster::kFar), as Scan
  // finds them.
  const auto spanOf = [&](const int row, const double left, const double right)
      __attribute__((always_inline)) {
    const int x0 = std::max(firstColumn, nx_raster::CeilInt(left - nx_raster::kEdgeSlack));
    int x1 = std::min(lastColumn, nx_raster::CeilInt(right - nx_raster::kEdgeSlack));
    // A right end within the slack of the last column ends the row at the last column (its
    // end less twice the slack lies beyond the column before): only such rows need the test.
    if (x1 == lastColumn && left + nx_raster::kEdgeSlack < lastColumn &&
        lastColumn <= right + nx_raster::kEdgeSlack)
      x1 = lastColumn + 1;
    if (x0 < x1) span(row, x0, x1);
  };
  // Scan's edges, from their upper ends; a level edge crosses no row. Worked out when a row
  // first needs them: mostly none does.
  // Set before any row reads them; zeroed only so that the compiler can see that.
  double xa[3] = {}, ya[3] = {}, xb[3] = {}, yb[3] = {}, slope[3] = {}, lo[3] = {}, hi[3] = {};
  bool edgesReady = false;
  const auto setEdges = [&] {
    for (int c = 0, p = 2; c < 3; p = c++) {
      int a = p, b = c;
      if (ys[a] > ys[b]) std::swap(a, b);
      xa[c] = xs[a];
      ya[c] = ys[a];
      xb[c] = xs[b];
      yb[c] = ys[b];
      const bool level = ya[c] == yb[c];
      slope[c] = level ? 0.0 : (xb[c] - xa[c]) / (yb[c] - ya[c]);
      lo[c] = level ? 2 * nx_raster::kFar : ya[c] - nx_raster::kEdgeSlack;
      hi[c] = level ? -2 * nx_raster::kFar : yb[c] + nx_raster::kEdgeSlack;
    }
    edgesReady = true;
  };
  // A row as Scan takes it: every edge whose heights, within the slack, reach the row.
  const auto edgeRow = [&](const int row) __attribute__((always_inline)) {
    if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) return;
    if (!edgesReady) setEdges();
    const double y = row;
    double left = nx_raster::kFar, right = -nx_raster::kFar;
    for (int e = 0; e < 3; ++e) {
      const bool crosses = y >= lo[e] && y <= hi[e];
      const double x = y <= ya[e] ? xa[e] : y >= yb[e] ? xb[e] : xa[e] + (y - ya[e]) * slope[e];
      left = crosses && x < left ? x : left;
      right = crosses && x > right ? x : right;
    }
    if (left > right) return;
    spanOf(row, std::clamp(left, -nx_raster::kFar, nx_raster::kFar),
           std::clamp(right, -nx_raster::kFar, nx_raster::kFar));
  };
  if (!nx_raster::WithinReach(xs, ys)) {
    for (int row = r0; row < r1; ++row) edgeRow(row);
    return;
  }
  // A row farther than the slack from every corner's height (nearly every row) crosses an edge
  // only strictly between its ends, where Scan interpolates, and so crosses the edge from the
  // top corner to the bottom one and one other, the upper short edge above the middle corner and
  // the lower one below it. The same crossings, without testing each edge; they lie between the
  // corners, well within nx_raster::kFar. The rows within the slack of a corner (at most one a
  // corner: a mesh on whole pixels has one at each) take the edge loop.
  int t = 0, m = 1, b = 2;
  if (ys[m] < ys[t]) std::swap(t, m);
  if (ys[b] < ys[m]) std::swap(m, b);
  if (ys[m] < ys[t]) std::swap(t, m);
  const auto line = [&](const int a, const int c) {
    const double xa = xs[a], ya = ys[a];
    return nx_raster::RowLine{xa, ya, (double(xs[c]) - xa) / (double(ys[c]) - ya)};
  };
  const nx_raster::RowLine along = line(t, b), upper = line(t, m), lower = line(m, b);
  const int middle = std::min(r1, std::max(r0, nx_raster::CeilInt(ys[m])));
  const auto between = [&](const nx_raster::RowLine& other, int row, const int to)
      __attribute__((always_inline)) {
#if NX_RASTER_WIDE
    // Longer stretches have their rows' ends worked out four at a time first, so that no row
    // waits on the one before.
    if (!interlace && to - row >= 8 && nx_raster::HasWide()) {
      alignas(16) int x0[nx_raster::kRowBatch], x1[nx_raster::kRowBatch];
      while (row < to) {
        const int count = std::min(to - row, nx_raster::kRowBatch);
        nx_raster::RowEnds<true>(along, other, row, (count + 3) & ~3, firstColumn, lastColumn, x0,
                                 x1);
        for (int k = 0; k < count; ++k)
          if (x0[k] < x1[k]) span(row + k, x0[k], x1[k]);
        row += count;
      }
      return;
    }
#endif
    for (; row < to; ++row) {
      if (interlace && ((static_cast<uint32_t>(row) ^ frame) & 1)) continue;
      const double y = row, a = along.At(y), c = other.At(y);
      spanOf(row, std::min(a, c), std::max(a, c));
    }
  };
  const auto clearRows = [&](const int from, const int to) __attribute__((always_inline)) {
    between(upper, from, std::min(to, middle));
    between(lower, std::max(from, middle), to);
  };
  // The corners' rows from the top down (none: past every row).
  const int none = std::numeric_limits<int>::max();
  const nx_raster::Int4 near = nx_raster::RowsNear(ys, none);
  int row = r0;
  for (const int corner : {near[t], near[m], near[b]}) {
    if (corner == none || corner < row) continue;  // none, or the row of the corner above
    if (corner >= r1) break;
    clearRows(row, corner);
    edgeRow(corner);
    row = corner + 1;
  }
  clearRows(row, r1);
}

#endif
