/*
 * Splits visible areas around opaque rectangles, and finds among the pieces left the largest group
 * that fits together again as one rectangle.
 */
#include "nxws/rectlist.h"

#include <algorithm>

void nxCutOut(nxRectList& list, const nxIntRect& c) {
  nxRectList result;
  for (const nxIntRect& r : list) {
    if (!r.Intersects(c)) {
      result.push_back(r);
      continue;
    }
    // The strips above and below take the full width, so the side pieces span only the cut's
    // height and nothing overlaps: cutting (4,4)-(6,6) from (0,0)-(10,10) leaves areas of 40, 40,
    // 8 and 8.
    const nxIntRect pieces[4] = {
        nxIntRect(r.xmin, r.ymin, r.xmax, c.ymin), nxIntRect(r.xmin, c.ymax, r.xmax, r.ymax),
        nxIntRect(r.xmin, c.ymin, c.xmin, c.ymax), nxIntRect(c.xmax, c.ymin, r.xmax, c.ymax)};
    for (nxIntRect p : pieces) {
      p.Intersect(r);
      if (!p.IsEmpty()) result.push_back(p);
    }
  }
  list.swap(result);
}

nxIntRect nxLargestJoinedRect(nxRectList pieces, const int maxPieces) {
  nxIntRect best;
  std::sort(pieces.begin(), pieces.end(),
            [](const nxIntRect& a, const nxIntRect& b) { return a.Area() > b.Area(); });
  const int n = std::min(int(pieces.size()), std::max(maxPieces, 0));
  // The pieces do not overlap, so a subset forms a rectangle exactly when its bounding box has
  // the area of the pieces together.
  int bestArea = 0;
  // Each bit of set picks one piece, so the work doubles with every piece that maxPieces lets in.
  for (int set = 1; set < (1 << n); set++) {
    nxIntRect box;
    int area = 0;
    for (int i = 0; i < n; i++) {
      if (!(set & (1 << i))) continue;
      box.Union(pieces[i]);
      area += pieces[i].Area();
    }
    if (box.Area() == area && area > bestArea) {
      bestArea = area;
      best = box;
    }
  }
  return best;
}
