#include "geom/intrect.h"

static int Min(const int a, const int b) { return a < b ? a : b; }
static int Max(const int a, const int b) { return a > b ? a : b; }

static void Order(int& a, int& b) {
  if (a > b) {
    const int t = a;
    a = b;
    b = t;
  }
}

void nxIntRect::Normalize() {
  Order(xmin, xmax);
  Order(ymin, ymax);
}

bool nxIntRect::Intersects(const nxIntRect& r) const {
  return !IsEmpty() && !r.IsEmpty() && xmin < r.xmax && r.xmin < xmax && ymin < r.ymax &&
         r.ymin < ymax;
}

void nxIntRect::Intersect(const nxIntRect& r) {
  if (IsEmpty() || r.IsEmpty()) {
    MakeEmpty();
    return;
  }
  xmin = Max(xmin, r.xmin);
  ymin = Max(ymin, r.ymin);
  xmax = Min(xmax, r.xmax);
  ymax = Min(ymax, r.ymax);
}

void nxIntRect::Intersect(int x1, int y1, int x2, int y2) {
  if (IsEmpty())
    return;
  Order(x1, x2);
  Order(y1, y2);
  xmin = Max(xmin, x1);
  ymin = Max(ymin, y1);
  xmax = Min(xmax, x2);
  ymax = Min(ymax, y2);
}

void nxIntRect::Union(const nxIntRect& r) {
  if (r.IsEmpty())
    return;
  if (IsEmpty()) {
    *this = r;
    return;
  }
  xmin = Min(xmin, r.xmin);
  ymin = Min(ymin, r.ymin);
  xmax = Max(xmax, r.xmax);
  ymax = Max(ymax, r.ymax);
}

void nxIntRect::Exclude(int x1, int y1, int x2, int y2) {
  if (IsEmpty())
    return;
  Order(x1, x2);
  Order(y1, y2);
  if (y1 <= ymin && ymax <= y2) {
    if (x1 <= xmin) {
      if (xmin < x2) {
        if (x2 >= xmax)
          MakeEmpty();
        else
          xmin = x2;
      }
    } else if (x1 < xmax && x2 >= xmax)
      xmax = x1;
  } else if (x1 <= xmin && xmax <= x2) {
    if (y1 < ymin) {
      if (ymin < y2)
        ymin = y2;
    } else if (y1 < ymax && y2 >= ymax)
      ymax = y1;
  }
}

void nxIntRect::Subtract(const nxIntRect& r) {
  if (IsEmpty() || r.IsEmpty())
    return;
  const int w = Width(), h = Height();
  const int l = (r.xmin - xmin) * h;
  const int rt = (xmax - r.xmax) * h;
  const int t = (r.ymin - ymin) * w;
  const int b = (ymax - r.ymax) * w;
  enum { LEFT, RIGHT, TOP, BOTTOM } band;
  if (l >= rt) {
    if (l >= t)
      band = l >= b ? LEFT : BOTTOM;
    else
      band = t >= b ? TOP : BOTTOM;
  } else {
    if (rt < t)
      band = t >= b ? TOP : BOTTOM;
    else
      band = rt >= b ? RIGHT : BOTTOM;
  }
  // The band's inner edge is kept inside this rectangle, so that a rectangle that does not
  // lie across this one can never make it grow.
  switch (band) {
    case LEFT:
      xmax = Max(xmin, Min(xmax, r.xmin));
      break;
    case RIGHT:
      xmin = Min(xmax, Max(xmin, r.xmax));
      break;
    case TOP:
      ymax = Max(ymin, Min(ymax, r.ymin));
      break;
    case BOTTOM:
      ymin = Min(ymax, Max(ymin, r.ymax));
      break;
  }
}

void nxIntRect::AddAdjacent(const nxIntRect& r) {
  nxIntRect c;
  if (xmin == r.xmax)
    c.Set(r.xmin, Max(ymin, r.ymin), xmax, Min(ymax, r.ymax));
  else if (xmax == r.xmin)
    c.Set(xmin, Max(ymin, r.ymin), r.xmax, Min(ymax, r.ymax));
  else if (ymin == r.ymax)
    c.Set(Max(xmin, r.xmin), r.ymin, Min(xmax, r.xmax), ymax);
  else if (r.ymin == ymax)
    c.Set(Max(xmin, r.xmin), ymin, Min(xmax, r.xmax), r.ymax);
  else
    return;
  if (c.Area() > Area())
    *this = c;
}
