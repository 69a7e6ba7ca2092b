/*
 * Cuts, joins and tests integer rectangles in place, using only their four edge coordinates. Apart
 * from Normalize and AddAdjacent, the operations check for emptiness first, because an empty
 * rectangle can still hold coordinates that would distort the min and max steps.
 */
#include "geom/intrect.h"

#include <algorithm>

static void Order(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

void nxIntRect::Normalize() {
  Order(xmin, xmax);
  Order(ymin, ymax);
}

// The comparisons are strict because the far edges are exclusive: x ranges 0..10 and 10..20 touch
// but share no column.
bool nxIntRect::Intersects(const nxIntRect& r) const {
  return !IsEmpty() && !r.IsEmpty() && xmin < r.xmax && r.xmin < xmax && ymin < r.ymax &&
         r.ymin < ymax;
}

void nxIntRect::Intersect(const nxIntRect& r) {
  if (IsEmpty() || r.IsEmpty()) MakeEmpty();
  else Intersect(r.xmin, r.ymin, r.xmax, r.ymax);
}

void nxIntRect::Intersect(int x1, int y1, int x2, int y2) {
  if (IsEmpty()) return;
  Order(x1, x2);
  Order(y1, y2);
  xmin = std::max(xmin, x1);
  ymin = std::max(ymin, y1);
  xmax = std::min(xmax, x2);
  ymax = std::min(ymax, y2);
}

void nxIntRect::Union(const nxIntRect& r) {
  if (r.IsEmpty()) return;
  if (IsEmpty()) {
    *this = r;
    return;
  }
  xmin = std::min(xmin, r.xmin);
  ymin = std::min(ymin, r.ymin);
  xmax = std::max(xmax, r.xmax);
  ymax = std::max(ymax, r.ymax);
}

void nxIntRect::Exclude(int x1, int y1, int x2, int y2) {
  if (IsEmpty()) return;
  Order(x1, x2);
  Order(y1, y2);
  // A cut needs a rectangle that spans the full height or, in the other branch, the full width:
  // 0,0,10,10 without 6,0,12,10 sets xmax to 6.
  if (y1 <= ymin && ymax <= y2) {
    if (x1 <= xmin) {
      if (xmin < x2) {
        if (x2 >= xmax) MakeEmpty();
        else xmin = x2;
      }
    } else if (x1 < xmax && x2 >= xmax) xmax = x1;
  } else if (x1 <= xmin && xmax <= x2) {
    if (y1 < ymin) {
      if (ymin < y2) ymin = y2;
    } else if (y1 < ymax && y2 >= ymax) ymax = y1;
  }
}

void nxIntRect::Subtract(const nxIntRect& r) {
  if (IsEmpty() || r.IsEmpty()) return;
  // Each product is the area of the band on one side of r. For 0,0,10,10 around 2,3,5,9 they are
  // 20, 50, 30 and 10, so the right band wins and xmin becomes 5.
  const int w = Width(), h = Height();
  const int l = (r.xmin - xmin) * h;
  const int rt = (xmax - r.xmax) * h;
  const int t = (r.ymin - ymin) * w;
  const int b = (ymax - r.ymax) * w;
  enum { kLeft, kRight, kTop, kBottom } band;
  if (l >= rt) {
    if (l >= t) band = l >= b ? kLeft : kBottom;
    else band = t >= b ? kTop : kBottom;
  } else {
    if (rt < t) band = t >= b ? kTop : kBottom;
    else band = rt >= b ? kRight : kBottom;
  }
  // The band's inner edge is kept inside this rectangle, so that a rectangle that does not
  // lie across this one can never make it grow.
  switch (band) {
  case kLeft: xmax = std::max(xmin, std::min(xmax, r.xmin)); break;
  case kRight: xmin = std::min(xmax, std::max(xmin, r.xmax)); break;
  case kTop: ymax = std::max(ymin, std::min(ymax, r.ymin)); break;
  case kBottom: ymin = std::min(ymax, std::max(ymin, r.ymax)); break;
  }
}

void nxIntRect::AddAdjacent(const nxIntRect& r) {
  nxIntRect c;
  if (xmin == r.xmax) c.Set(r.xmin, std::max(ymin, r.ymin), xmax, std::min(ymax, r.ymax));
  else if (xmax == r.xmin) c.Set(xmin, std::max(ymin, r.ymin), r.xmax, std::min(ymax, r.ymax));
  else if (ymin == r.ymax) c.Set(std::max(xmin, r.xmin), r.ymin, std::min(xmax, r.xmax), ymax);
  else if (r.ymin == ymax) c.Set(std::max(xmin, r.xmin), ymin, std::min(xmax, r.xmax), r.ymax);
  else return;
  // The candidate spans both rectangles across the shared edge but only their overlap along it:
  // 0,0,10,10 with 10,0,20,8 gives 0,0,20,8, and 160 beats 100.
  if (c.Area() > Area()) *this = c;
}
