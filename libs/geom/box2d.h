#ifndef NX_GEOM_BOX2D_H
#define NX_GEOM_BOX2D_H

#include "geom/vector2.h"

// Float bounding box, inclusive on all four sides. The empty box is inverted
// (1e9, 1e9, -1e9, -1e9) so that the first point added sets all four values.
class nxBox2D {
 public:
  float minx, miny, maxx, maxy;

  nxBox2D() { MakeEmpty(); }
  nxBox2D(const float x1, const float y1, const float x2, const float y2)
      : minx(x1), miny(y1), maxx(x2), maxy(y2) {}

  void Set(const float x1, const float y1, const float x2, const float y2) {
    minx = x1;
    miny = y1;
    maxx = x2;
    maxy = y2;
  }
  void MakeEmpty() {
    minx = 1e9f;
    miny = 1e9f;
    maxx = -1e9f;
    maxy = -1e9f;
  }
  bool IsEmpty() const { return minx > maxx || miny > maxy; }

  bool Contains(const float x, const float y) const {
    return x >= minx && x <= maxx && y >= miny && y <= maxy;
  }
  bool Contains(const nxVec2& p) const { return Contains(p.x, p.y); }
  // True when b lies wholly inside this box.
  bool Contains(const nxBox2D& b) const {
    return minx <= b.minx && miny <= b.miny && maxx >= b.maxx && maxy >= b.maxy;
  }

  // Intersection in place; no emptiness fix-up.
  nxBox2D& operator*=(const nxBox2D& b);
  // Union in place.
  nxBox2D& operator+=(const nxBox2D& b);
  // Widens the box to hold the point.
  void AddPoint(const float x, const float y) {
    if (x < minx) minx = x;
    if (x > maxx) maxx = x;
    if (y < miny) miny = y;
    if (y > maxy) maxy = y;
  }
  void AddPoint(const nxVec2& p) { AddPoint(p.x, p.y); }
  nxBox2D& operator+=(const nxVec2& p) {
    AddPoint(p.x, p.y);
    return *this;
  }
};

bool operator==(const nxBox2D& a, const nxBox2D& b);
bool operator!=(const nxBox2D& a, const nxBox2D& b);
// a < b: a lies inside b; a > b: a holds b.
inline bool operator<(const nxBox2D& a, const nxBox2D& b) { return b.Contains(a); }
inline bool operator>(const nxBox2D& a, const nxBox2D& b) { return a.Contains(b); }
// Intersection and union by value; a result with min > max on an axis is the empty box.
nxBox2D operator*(const nxBox2D& a, const nxBox2D& b);
nxBox2D operator+(const nxBox2D& a, const nxBox2D& b);

#endif
