/*
 * Storage for screen polygons, built on the nxGrowArray helpers, which work on the array, its
 * count and its capacity together. Vertices come in singly through AddVertex, which also widens
 * the box, or in bulk through SetVertices, after which the box still describes the earlier
 * vertices. ClipAgainst then passes the array and the box on to the clipper.
 */
#include "geom/polygon2d.h"

#include "geom/clipper.h"
#include "geom/growarray.h"

nxPolygon2D::nxPolygon2D(const int capacity)
    : num_vertices(0), maxVertices(capacity > 0 ? capacity : 0) {
  vertices = nxGrowArrayCopy<nxVec2>(nullptr, 0, maxVertices);
  MakeEmpty();
}

nxPolygon2D::nxPolygon2D(const nxPolygon2D& copy)
    : num_vertices(copy.num_vertices), maxVertices(copy.maxVertices), bbox(copy.bbox) {
  vertices = nxGrowArrayCopy(copy.vertices.get(), num_vertices, maxVertices);
}

nxPolygon2D::~nxPolygon2D() = default;

void nxPolygon2D::MakeRoom(const int n) {
  nxGrowArrayMakeRoom(vertices, num_vertices, maxVertices, n);
}

void nxPolygon2D::AddVertex(const float x, const float y) {
  nxGrowArrayAdd(vertices, num_vertices, maxVertices, nxVec2(x, y));
  bbox.AddPoint(x, y);
}

void nxPolygon2D::MakeEmpty() {
  num_vertices = 0;
  bbox.MakeEmpty();
}

void nxPolygon2D::SetVertices(const nxVec2* v, const int n) {
  nxGrowArraySet(vertices, num_vertices, maxVertices, v, n);
}

bool nxPolygon2D::ClipAgainst(nxClipper* clipper) {
  // Growing comes first because Clip gets the bare pointer: 4 vertices against a 4-vertex outline
  // ask for 9 entries.
  MakeRoom(num_vertices + clipper->GetNumVertices() + 1);
  return clipper->Clip(vertices.get(), num_vertices, maxVertices, bbox);
}

nxPolygon2DFactory* nxPolygon2DFactory::Instance() {
  // Never destroyed: pooled polygons may be handed back while the process ends.
  static nxPolygon2DFactory* const factory = new nxPolygon2DFactory;
  return factory;
}

nxPolygon2D* nxPolygon2DFactory::Create() { return new nxPolygon2D(10); }
