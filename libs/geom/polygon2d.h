#ifndef NX_GEOM_POLYGON2D_H
#define NX_GEOM_POLYGON2D_H

#include <memory>

#include "geom/box2d.h"
#include "geom/vector2.h"

class nxClipper;

// Screen-space polygon: a growable vertex array with the bounding box of the vertices added
// through AddVertex. Screen outlines run clockwise with y up.
class nxPolygon2D {
 protected:
  std::unique_ptr<nxVec2[]> vertices;
  int num_vertices;
  int maxVertices;
  nxBox2D bbox;

 public:
  explicit nxPolygon2D(int capacity = 10);
  nxPolygon2D(const nxPolygon2D& copy);
  nxPolygon2D& operator=(const nxPolygon2D&) = delete;
  virtual ~nxPolygon2D();

  // Appends a vertex (the array grows by 5 when full) and widens the box.
  void AddVertex(float x, float y);
  void AddVertex(const nxVec2& v) { AddVertex(v.x, v.y); }
  // Grows the array to n entries when it is smaller, keeping the vertices.
  void MakeRoom(int n);
  // kCount 0 and the empty box; the array is kept for reuse.
  void MakeEmpty();
  // Copies n vertices and sets the count (making room first when needed); the box is not touched.
  void SetVertices(const nxVec2* v, int n);
  // Clips in place against the clipper's outline; false when nothing is left visible.
  bool ClipAgainst(nxClipper* clipper);

  nxVec2* GetVertices() { return vertices.get(); }
  const nxVec2* GetVertices() const { return vertices.get(); }
  int GetNumVertices() const { return num_vertices; }
  int GetMaxVertices() const { return maxVertices; }
  nxVec2& GetVertex(const int i) { return vertices[i]; }
  const nxVec2& GetVertex(const int i) const { return vertices[i]; }
  nxVec2* GetFirst() { return num_vertices > 0 ? &vertices[0] : nullptr; }
  nxVec2* GetLast() { return num_vertices > 0 ? &vertices[num_vertices - 1] : nullptr; }
  nxVec2* GetVertexChecked(const int i) {
    return (i >= 0 && i < num_vertices) ? &vertices[i] : nullptr;
  }
  nxBox2D& GetBoundingBox() { return bbox; }
  const nxBox2D& GetBoundingBox() const { return bbox; }
};

// The shared maker of screen polygons; each new polygon has capacity 10 and belongs to the caller.
class nxPolygon2DFactory {
 public:
  static nxPolygon2DFactory* Instance();
  virtual nxPolygon2D* Create();

 protected:
  nxPolygon2DFactory() {}
  ~nxPolygon2DFactory() {}
};

#endif
