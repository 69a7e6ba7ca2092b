/*
 * Keeps 3D vertices in an array managed by the nxGrowArray helpers, either appended one by one,
 * merged with a near-equal vertex, or copied in bulk.
 */
#include "geom/vertexlist3d.h"

#include <cmath>

#include "geom/growarray.h"

nxVertexList3D::nxVertexList3D(const int capacity)
    : num_vertices(0), maxVertices(capacity > 0 ? capacity : 0) {
  vertices = nxGrowArrayCopy<nxVec3>(nullptr, 0, maxVertices);
}

nxVertexList3D::nxVertexList3D(const nxVertexList3D& copy)
    : num_vertices(copy.num_vertices), maxVertices(copy.maxVertices) {
  vertices = nxGrowArrayCopy(copy.vertices.get(), num_vertices, maxVertices);
}

nxVertexList3D::~nxVertexList3D() = default;

void nxVertexList3D::MakeRoom(const int n) {
  nxGrowArrayMakeRoom(vertices, num_vertices, maxVertices, n);
}

void nxVertexList3D::AddVertex(const float x, const float y, const float z) {
  nxGrowArrayAdd(vertices, num_vertices, maxVertices, nxVec3(x, y, z));
}

int nxVertexList3D::AddVertexSmart(const float x, const float y, const float z) {
  // A linear search from the front, so building a list of n distinct vertices this way takes on
  // the order of n * n comparisons. The limit is strict and applies per axis, not to the distance.
  for (int i = 0; i < num_vertices; i++) {
    const nxVec3& v = vertices[i];
    if (fabsf(v.x - x) < 1e-6f && fabsf(v.y - y) < 1e-6f && fabsf(v.z - z) < 1e-6f) return i;
  }
  AddVertex(x, y, z);
  return num_vertices - 1;
}

void nxVertexList3D::SetNumVertices(const int n) {
  // Zero and negative counts empty the list but keep the array for reuse.
  if (n <= 0) {
    num_vertices = 0;
    return;
  }
  MakeRoom(n);
  num_vertices = n;
}

void nxVertexList3D::SetVertices(const nxVec3* v, const int n) {
  nxGrowArraySet(vertices, num_vertices, maxVertices, v, n);
}
