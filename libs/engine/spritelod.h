// Triangle lists of sprite meshes and the level-of-detail order of their vertices: the vertex
// whose nearest neighbour is closest is merged into it, step after step, and every vertex is
// renumbered by the step at which it goes, so that keeping the first N vertices gives a mesh of
// N vertices.
#ifndef NX_ENGINE_SPRITELOD_H
#define NX_ENGINE_SPRITELOD_H

#include <memory>
#include <vector>

#include "geom/vector3.h"

struct nxTriangle {
  int a, b, c;
  bool operator==(const nxTriangle& o) const { return a == o.a && b == o.b && c == o.c; }
};

class nxTriangleList {
 public:
  nxTriangleList() = default;
  nxTriangleList(const nxTriangleList& copy);
  nxTriangleList& operator=(const nxTriangleList&) = delete;
  ~nxTriangleList();

  void AddTriangle(int a, int b, int c);
  // kCount 0, storage kept.
  void Reset() { count = 0; }
  // Storage released.
  void Free();

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  nxTriangle* GetTriangles() { return triangles.get(); }
  const nxTriangle* GetTriangles() const { return triangles.get(); }
  nxTriangle& Get(int i) { return triangles[i]; }
  const nxTriangle& Get(int i) const { return triangles[i]; }

 private:
  std::unique_ptr<nxTriangle[]> triangles;
  int count = 0;
  int capacity = 0;
};

// Per vertex: the triangles that use it and its neighbours, with the cost and target of merging
// it away.
class nxTriangleVertexTable {
 public:
  struct Vertex {
    nxVec3 position;
    int index = 0;
    bool deleted = false;
    std::vector<int> triangles;
    std::vector<int> neighbours;
    float cost = 0;
    int target = -1;
  };

  // Vertices that no triangle names (or indices outside 0 .. count - 1) are left alone.
  void Build(const nxTriangleList& triangles, const nxVec3* vertices, int count);

  void ComputeCost(int i);
  void ComputeAllCosts();
  // The cheapest vertex not deleted (the lowest index among equals), -1 when all are.
  int FindCheapest() const;
  void ReplaceNeighbour(int i, int oldIndex, int newIndex);
  void AddNeighbour(int i, int neighbour);
  void RemoveNeighbour(int i, int neighbour);
  void AddTriangleRef(int i, int triangle);

  // Merges the vertices away one by one (the triangles are changed on the way) and fills
  // newIndex (the vertex's place in detail order) and map (for each new index, the new index it
  // collapses into), both of count entries.
  void ComputeCollapseOrder(nxTriangleList& triangles, int* newIndex, int* map);

  void Dump() const;

  int GetCount() const { return static_cast<int>(vertices.size()); }
  const Vertex& Get(int i) const { return vertices[i]; }

 private:
  std::vector<Vertex> vertices;
};

// The vertex that index stands for when only the first kept vertices remain.
int FollowCollapseMap(const int* map, int index, int kept);

#endif
