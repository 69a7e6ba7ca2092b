/*
 * Merges mesh vertices away one at a time and turns the order in which they went into a
 * renumbering and a collapse map. Build records the triangles and neighbours of each vertex.
 * ComputeCollapseOrder then takes the cheapest vertex again and again, rewires its triangles and
 * neighbours to its target and refreshes the costs this changed. FollowCollapseMap walks the
 * finished map. Build has to run first and on the same triangle list, since the table stores
 * indices into that list.
 */
#include "engine/spritelod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The three values must stay in this order: a vertex with no target still costs less than
// kNoneCheaper, so FindCheapest can pick it, yet it loses to every vertex that has a target. Only
// neighbours whose squared distance is below 1000000, less than 1000 units away, can become
// targets.
const float kNoNeighbourCost = 1000000.0f;
const float kDeletedCost = 1000001.0f;
const float kNoneCheaper = 1000002.0f;

bool Contains(const std::vector<int>& list, const int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Triangle list

nxTriangleList::nxTriangleList(const nxTriangleList& copy)
    : count(copy.count), capacity(copy.capacity) {
  if (capacity > 0) {
    triangles.reset(new nxTriangle[capacity]);
    if (count > 0) memcpy(triangles.get(), copy.triangles.get(), sizeof(nxTriangle) * count);
  }
}

nxTriangleList::~nxTriangleList() = default;

void nxTriangleList::AddTriangle(const int a, const int b, const int c) {
  // Also covers the empty list: the first triangle finds count 0 and capacity 0 and allocates 8
  // entries. After Reset the old storage is filled again.
  if (count >= capacity) {
    const int grown = capacity + 8;
    std::unique_ptr<nxTriangle[]> bigger(new nxTriangle[grown]);
    if (count > 0) memcpy(bigger.get(), triangles.get(), sizeof(nxTriangle) * count);
    triangles = std::move(bigger);
    capacity = grown;
  }
  triangles[count++] = nxTriangle{a, b, c};
}

void nxTriangleList::Free() {
  triangles.reset();
  count = capacity = 0;
}

// ---------------------------------------------------------------------------------------------
// Vertex table

void nxTriangleVertexTable::Build(const nxTriangleList& triangles, const nxVec3* positions,
                                  const int count) {
  // Assigning fresh entries drops all state of an earlier Build; a negative count gives an empty
  // table.
  vertices.assign(count > 0 ? count : 0, Vertex());
  for (int i = 0; i < count; i++) {
    vertices[i].position = positions[i];
    vertices[i].index = i;
  }
  for (int t = 0; t < triangles.GetCount(); t++) {
    const nxTriangle& tri = triangles.Get(t);
    const int corner[3] = {tri.a, tri.b, tri.c};
    for (int k = 0; k < 3; k++) {
      const int i = corner[k];
      if (i < 0 || i >= count) continue;
      AddTriangleRef(i, t);
      for (int j = 1; j < 3; j++) {
        const int other = corner[(k + j) % 3];
        // A triangle that names a vertex twice does not make it its own neighbour.
        if (other >= 0 && other < count && other != i) AddNeighbour(i, other);
      }
    }
  }
}

void nxTriangleVertexTable::AddNeighbour(const int i, const int neighbour) {
  if (neighbour != i && !Contains(vertices[i].neighbours, neighbour))
    vertices[i].neighbours.push_back(neighbour);
}

void nxTriangleVertexTable::RemoveNeighbour(const int i, const int neighbour) {
  std::vector<int>& list = vertices[i].neighbours;
  const auto at = std::find(list.begin(), list.end(), neighbour);
  // Erasing one entry is enough because AddNeighbour keeps the list free of duplicates.
  if (at != list.end()) list.erase(at);
}

void nxTriangleVertexTable::AddTriangleRef(const int i, const int triangle) {
  if (!Contains(vertices[i].triangles, triangle)) vertices[i].triangles.push_back(triangle);
}

void nxTriangleVertexTable::ReplaceNeighbour(const int i, const int oldIndex, const int newIndex) {
  RemoveNeighbour(i, oldIndex);
  AddNeighbour(i, newIndex);
}

void nxTriangleVertexTable::ComputeCost(const int i) {
  Vertex& v = vertices[i];
  v.target = -1;
  if (v.deleted) {
    v.cost = kDeletedCost;
    return;
  }
  v.cost = kNoNeighbourCost;
  for (const int n : v.neighbours) {
    const float d = (vertices[n].position - v.position).SquaredNorm();
    if (d < v.cost) {
      v.cost = d;
      v.target = n;
    }
  }
}

void nxTriangleVertexTable::ComputeAllCosts() {
  for (int i = 0; i < GetCount(); i++) ComputeCost(i);
}

int nxTriangleVertexTable::FindCheapest() const {
  int best = -1;
  float cost = kNoneCheaper;
  for (int i = 0; i < GetCount(); i++)
    if (!vertices[i].deleted && vertices[i].cost < cost) {
      cost = vertices[i].cost;
      best = i;
    }
  return best;
}

void nxTriangleVertexTable::ComputeCollapseOrder(nxTriangleList& triangles, int* newIndex,
                                                 int* map) {
  const int n = GetCount();
  if (n <= 0) return;
  std::vector<int> order(n), into(n);
  ComputeAllCosts();
  int s = 0;
  // One vertex goes per step, so the walk ends after n - 1 steps whatever the mesh.
  for (; n - s > 1; s++) {
    const int a = FindCheapest();
    if (a < 0) break;
    order[s] = a;
    const int b = vertices[a].target;
    if (b < 0) {
      into[s] = a;
      vertices[a].deleted = true;
      continue;
    }
    into[s] = b;
    for (const int t : vertices[a].triangles) {
      nxTriangle& tri = triangles.Get(t);
      if (tri.a == a) tri.a = b;
      if (tri.b == a) tri.b = b;
      if (tri.c == a) tri.c = b;
      // b comes from the neighbour list of a, which never holds a itself, so this append cannot
      // disturb the loop over the triangles of a.
      AddTriangleRef(b, t);
    }
    for (const int k : vertices[a].neighbours) {
      if (k == b) continue;
      ReplaceNeighbour(k, a, b);
      AddNeighbour(b, k);
    }
    RemoveNeighbour(b, a);
    vertices[a].deleted = true;
    ComputeCost(a);
    // The merge changed the neighbours of b and of those around it, and every former neighbour of
    // a is now one of b, so no other cost needs refreshing.
    ComputeCost(b);
    for (const int k : vertices[b].neighbours) ComputeCost(k);
  }
  order[s] = FindCheapest();
  into[s] = -1;
  // Numbers run backwards through the steps: with three vertices going in the order 2, 0 and
  // vertex 1 surviving, order is {2, 0, 1} and the new indices are 1 -> 0, 0 -> 1, 2 -> 2. A
  // target is still alive when its vertex goes, so it gets the smaller number.
  for (int j = 0; j < n; j++) newIndex[order[s - j]] = j;
  for (int j = 0; j < n; j++) {
    const int target = into[s - j];
    // The survivor of all steps has no target; it maps to itself.
    map[j] = target < 0 ? j : newIndex[target];
  }
}

void nxTriangleVertexTable::Dump() const {
  printf("=== Dump ===\n");
  for (int i = 0; i < GetCount(); i++) {
    const Vertex& v = vertices[i];
    printf("  %d idx=%d del=%d cost=%f to=%d tri=[ ", i, v.index, v.deleted ? 1 : 0, v.cost,
           v.target);
    for (const int t : v.triangles) printf("%d ", t);
    printf("] vt=[ ");
    for (const int k : v.neighbours) printf("%d ", k);
    printf("]\n");
    if (v.deleted) continue;
    for (const int k : v.neighbours)
      if (vertices[k].deleted) printf("ERROR refering deleted vertex %d!\n", k);
  }
}

int FollowCollapseMap(const int* map, int index, const int kept) {
  if (kept <= 0) return 0;
  // Targets always have smaller indices, so the walk ends within index steps.
  for (int steps = index; index >= kept && steps >= 0; steps--) {
    // With map {0, 0, 1} and index 2, kept = 2 stops at 1 and kept = 1 goes on to 0.
    const int next = map[index];
    if (next == index) break;
    index = next;
  }
  return index;
}
