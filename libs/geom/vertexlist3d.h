#ifndef NX_GEOM_VERTEXLIST3D_H
#define NX_GEOM_VERTEXLIST3D_H

#include <memory>

#include "geom/vector3.h"

// Growable array of 3D vertices (polygon sets, sprite meshes); grows by 5.
class nxVertexList3D {
 protected:
  std::unique_ptr<nxVec3[]> vertices;
  int num_vertices;
  int maxVertices;

 public:
  explicit nxVertexList3D(int capacity = 10);
  nxVertexList3D(const nxVertexList3D& copy);
  nxVertexList3D& operator=(const nxVertexList3D&) = delete;
  virtual ~nxVertexList3D();

  void AddVertex(float x, float y, float z);
  void AddVertex(const nxVec3& v) { AddVertex(v.x, v.y, v.z); }
  // Index of the first vertex within 1e-6 of (x, y, z) on every axis, else of a new one.
  int AddVertexSmart(float x, float y, float z);
  int AddVertexSmart(const nxVec3& v) { return AddVertexSmart(v.x, v.y, v.z); }
  void MakeRoom(int n);
  // Makes room, then sets the count; entries past the old count are not cleared.
  void SetNumVertices(int n);
  void MakeEmpty() { num_vertices = 0; }
  // Copies n vertices and sets the count, making room first when needed.
  void SetVertices(const nxVec3* v, int n);

  nxVec3* GetVertices() { return vertices.get(); }
  const nxVec3* GetVertices() const { return vertices.get(); }
  int GetNumVertices() const { return num_vertices; }
  int GetMaxVertices() const { return maxVertices; }
  nxVec3& GetVertex(const int i) { return vertices[i]; }
  const nxVec3& GetVertex(const int i) const { return vertices[i]; }
  nxVec3* GetFirst() { return num_vertices > 0 ? &vertices[0] : nullptr; }
  nxVec3* GetLast() { return num_vertices > 0 ? &vertices[num_vertices - 1] : nullptr; }
  nxVec3* GetVertexChecked(const int i) {
    return (i >= 0 && i < num_vertices) ? &vertices[i] : nullptr;
  }
};

#endif
