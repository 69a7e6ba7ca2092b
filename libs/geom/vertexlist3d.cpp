#include "geom/vertexlist3d.h"

#include <algorithm>
#include <cmath>

nxVertexList3D::nxVertexList3D(const int capacity)
    : num_vertices(0), max_vertices(capacity > 0 ? capacity : 0) {
  vertices = max_vertices > 0 ? new nxVec3[max_vertices] : nullptr;
}

nxVertexList3D::nxVertexList3D(const nxVertexList3D& copy)
    : num_vertices(copy.num_vertices), max_vertices(copy.max_vertices) {
  vertices = max_vertices > 0 ? new nxVec3[max_vertices] : nullptr;
  std::copy(copy.vertices, copy.vertices + num_vertices, vertices);
}

nxVertexList3D::~nxVertexList3D() { delete[] vertices; }

void nxVertexList3D::MakeRoom(const int n) {
  if (n <= max_vertices)
    return;
  nxVec3* grown = new nxVec3[n];
  std::copy(vertices, vertices + num_vertices, grown);
  delete[] vertices;
  vertices = grown;
  max_vertices = n;
}

void nxVertexList3D::AddVertex(const float x, const float y, const float z) {
  if (num_vertices >= max_vertices)
    MakeRoom(max_vertices + 5);
  vertices[num_vertices++].Set(x, y, z);
}

int nxVertexList3D::AddVertexSmart(const float x, const float y, const float z) {
  for (int i = 0; i < num_vertices; i++) {
    const nxVec3& v = vertices[i];
    if (fabsf(v.x - x) < 1e-6f && fabsf(v.y - y) < 1e-6f && fabsf(v.z - z) < 1e-6f)
      return i;
  }
  AddVertex(x, y, z);
  return num_vertices - 1;
}

void nxVertexList3D::SetNumVertices(const int n) {
  if (n <= 0) {
    num_vertices = 0;
    return;
  }
  MakeRoom(n);
  num_vertices = n;
}

void nxVertexList3D::SetVertices(const nxVec3* v, const int n) {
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
