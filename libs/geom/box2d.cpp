/*
 * Combines and compares bounding boxes by their four limits. The in-place operators leave raw
 * limits, while the by-value ones build on them and turn any inverted result into the standard
 * empty box.
 */
#include "geom/box2d.h"

static float Min(const float a, const float b) { return a < b ? a : b; }
static float Max(const float a, const float b) { return a > b ? a : b; }

nxBox2D& nxBox2D::operator*=(const nxBox2D& b) {
  minx = Max(minx, b.minx);
  miny = Max(miny, b.miny);
  maxx = Min(maxx, b.maxx);
  maxy = Min(maxy, b.maxy);
  return *this;
}

nxBox2D& nxBox2D::operator+=(const nxBox2D& b) {
  minx = Min(minx, b.minx);
  miny = Min(miny, b.miny);
  maxx = Max(maxx, b.maxx);
  maxy = Max(maxy, b.maxy);
  return *this;
}

bool operator==(const nxBox2D& a, const nxBox2D& b) {
  return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

bool operator!=(const nxBox2D& a, const nxBox2D& b) { return !(a == b); }

nxBox2D operator*(const nxBox2D& a, const nxBox2D& b) {
  nxBox2D r = a;
  r *= b;
  // Boxes spanning x 0..1 and 2..3 intersect to minx 2, maxx 1. Resetting that makes empty results
  // compare equal.
  if (r.IsEmpty()) r.MakeEmpty();
  return r;
}

nxBox2D operator+(const nxBox2D& a, const nxBox2D& b) {
  nxBox2D r = a;
  r += b;
  if (r.IsEmpty()) r.MakeEmpty();
  return r;
}
