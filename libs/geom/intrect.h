#ifndef NX_GEOM_INTRECT_H
#define NX_GEOM_INTRECT_H

// Integer rectangle covering xmin <= x < xmax, ymin <= y < ymax. Empty unless
// xmin < xmax and ymin < ymax; the canonical empty value sets xmin = xmax = 0.
class nxIntRect {
 public:
  int xmin, ymin, xmax, ymax;

  nxIntRect() : xmin(0), ymin(0), xmax(0), ymax(0) {}
  nxIntRect(const int x1, const int y1, const int x2, const int y2)
      : xmin(x1), ymin(y1), xmax(x2), ymax(y2) {}
  nxIntRect(const nxIntRect& r) = default;
  nxIntRect& operator=(const nxIntRect& r) = default;
  virtual ~nxIntRect() {}

  void Set(const int x1, const int y1, const int x2, const int y2) {
    xmin = x1;
    ymin = y1;
    xmax = x2;
    ymax = y2;
  }
  void Set(const nxIntRect& r) { *this = r; }
  // Moves the top-left corner only; xmax and ymax stay.
  void SetPos(const int x, const int y) {
    xmin = x;
    ymin = y;
  }
  void SetSize(const int w, const int h) {
    xmax = xmin + w;
    ymax = ymin + h;
  }
  void Move(const int dx, const int dy) {
    xmin += dx;
    xmax += dx;
    ymin += dy;
    ymax += dy;
  }

  bool IsEmpty() const { return !(xmin < xmax && ymin < ymax); }
  void MakeEmpty() { xmin = xmax = 0; }
  int Width() const { return xmax - xmin; }
  int Height() const { return ymax - ymin; }
  int Area() const { return IsEmpty() ? 0 : Width() * Height(); }
  void Normalize();

  bool Contains(const int x, const int y) const {
    return x >= xmin && x < xmax && y >= ymin && y < ymax;
  }
  bool ContainsRelative(const int x, const int y) const {
    return x >= 0 && x < Width() && y >= 0 && y < Height();
  }
  bool Equal(const int x1, const int y1, const int x2, const int y2) const {
    return xmin == x1 && ymin == y1 && xmax == x2 && ymax == y2;
  }
  bool operator==(const nxIntRect& r) const { return Equal(r.xmin, r.ymin, r.xmax, r.ymax); }
  bool operator!=(const nxIntRect& r) const { return !Equal(r.xmin, r.ymin, r.xmax, r.ymax); }

  bool Intersects(const nxIntRect& r) const;
  // The result may be empty and keeps its values; an empty operand gives xmin = xmax = 0.
  void Intersect(const nxIntRect& r);
  void Intersect(int x1, int y1, int x2, int y2);
  void Union(const nxIntRect& r);
  // Cuts the given rectangle off where the rest stays a rectangle; a hole changes nothing.
  void Exclude(int x1, int y1, int x2, int y2);
  // Keeps the largest of the four bands of this rectangle around r.
  void Subtract(const nxIntRect& r);
  // Joins a rectangle touching along an edge when that gives a larger area.
  void AddAdjacent(const nxIntRect& r);
};

#endif
