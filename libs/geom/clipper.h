#ifndef NX_GEOM_CLIPPER_H
#define NX_GEOM_CLIPPER_H

#include <memory>

#include "geom/box2d.h"
#include "geom/vector2.h"

class nxPolygon2D;

// A 2D clipping outline. The clips keep the part of a polygon inside the outline; false means
// nothing visible is left (or, with the count untouched, that the polygon's box misses the
// outline or the result would not fit).
class nxClipper {
 public:
  // Clips n input vertices into out, which must hold n + GetNumVertices () entries.
  virtual bool Clip(const nxVec2* in, nxVec2* out, int n, int& outCount) = 0;
  // Clips in place within an array of capacity entries and recomputes the polygon's box.
  virtual bool Clip(nxVec2* vertices, int& count, int capacity, nxBox2D& box) = 0;
  virtual bool IsInside(float x, float y) = 0;
  virtual int GetNumVertices() = 0;
  virtual nxVec2 GetVertex(int i) = 0;
  // Views hold either kind through this interface and delete it through it.
  virtual ~nxClipper() {}
};

// Clips against a convex outline running clockwise with y up.
class PolygonClipper : public nxClipper {
  std::unique_ptr<nxVec2[]> edges;
  const nxVec2* outline;
  // Borrowed from the pool of copied outlines, handed back on destruction.
  nxPolygon2D* pooled;
  int count;
  nxBox2D box;

 public:
  // mirror: the outline is copied in reverse order; copy: copied as it is; neither: the
  // outline's own vertex array is used and must outlive the clipper.
  PolygonClipper(const nxPolygon2D* outline, bool mirror = false, bool copy = false);
  PolygonClipper(const PolygonClipper&) = delete;
  PolygonClipper& operator=(const PolygonClipper&) = delete;

  bool Clip(const nxVec2* in, nxVec2* out, int n, int& outCount) override;
  bool Clip(nxVec2* vertices, int& count, int capacity, nxBox2D& box) override;
  // Points on an edge count as inside.
  bool IsInside(float x, float y) override;
  int GetNumVertices() override { return count; }
  nxVec2 GetVertex(const int i) override { return outline[i]; }
  ~PolygonClipper() override;

  const nxBox2D& GetBoundingBox() const { return box; }

 private:
  // Clips into one of the work buffers; result points at the vertices left. 1: clipped,
  // 0: fewer than 3 vertices left, -1: refused, the result would not fit the buffers.
  int Run(const nxVec2* input, int n, nxVec2* bufA, nxVec2* bufB, const nxVec2*& result,
          int& resultCount);
};

// Clips against an axis-aligned rectangle.
class nxRectClipper : public nxClipper {
  nxBox2D region;

 public:
  // A reversed rectangle (maxx < minx or maxy < miny) becomes the empty box and rejects all.
  nxRectClipper(float minx, float miny, float maxx, float maxy);
  explicit nxRectClipper(const nxBox2D& box) : region(box) {}

  bool Clip(const nxVec2* in, nxVec2* out, int n, int& outCount) override;
  bool Clip(nxVec2* vertices, int& count, int capacity, nxBox2D& box) override;
  bool IsInside(float x, float y) override;
  int GetNumVertices() override { return 4; }
  nxVec2 GetVertex(int i) override;

  const nxBox2D& GetBoundingBox() const { return region; }
};

#endif
