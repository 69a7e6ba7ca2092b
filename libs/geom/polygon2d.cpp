#include "geom/polygon2d.h"

#include <algorithm>

#include "geom/clipper.h"

nxPolygon2D::nxPolygon2D(const int capacity)
    : num_vertices(0), max_vertices(capacity > 0 ? capacity : 0) {
  vertices = max_vertices > 0 ? new nxVec2[max_vertices] : nullptr;
  MakeEmpty();
}

nxPolygon2D::nxPolygon2D(const nxPolygon2D& copy)
    : num_vertices(copy.num_vertices), max_vertices(copy.max_vertices), bbox(copy.bbox) {
  vertices = max_vertices > 0 ? new nxVec2[max_vertices] : nullptr;
  std::copy(copy.vertices, copy.vertices + num_vertices, vertices);
}

nxPolygon2D::~nxPolygon2D() { delete[] vertices; }

void nxPolygon2D::MakeRoom(const int n) {
  if (n <= max_vertices)
    return;
  nxVec2* grown = new nxVec2[n];
  std::copy(vertices, vertices + num_vertices, grown);
  delete[] vertices;
  vertices = grown;
  max_vertices = n;
}

void nxPolygon2D::AddVertex(const float x, const float y) {
  if (num_vertices >= max_vertices)
    MakeRoom(max_vertices + 5);
  vertices[num_vertices++].Set(x, y);
  bbox.AddPoint(x, y);
}

void nxPolygon2D::MakeEmpty() {
  num_vertices = 0;
  bbox.MakeEmpty();
}

void nxPolygon2D::SetVertices(const nxVec2* v, const int n) {
  if (n <= 0) {
    num_vertices = 0;
    return;
  }
  if (v != vertices) {
    MakeRoom(n);
    std::copy(v, v + n, vertices);
    num_vertices = n;
  } else
    num_vertices = n < max_vertices ? n : max_vertices;
}

bool nxPolygon2D::ClipAgainst(nxClipper* clipper) {
  MakeRoom(num_vertices + clipper->GetNumVertices() + 1);
  return clipper->Clip(vertices, num_vertices, max_vertices, bbox);
}

nxPolygon2DFactory* nxPolygon2DFactory::Instance() {
  // Never destroyed: pooled polygons may be handed back while the process ends.
  static nxPolygon2DFactory* const factory = new nxPolygon2DFactory;
  return factory;
}

nxPolygon2D* nxPolygon2DFactory::Create() { return new nxPolygon2D(10); }
