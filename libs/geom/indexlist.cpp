#include "geom/indexlist.h"

#include <algorithm>

nxIndexList::nxIndexList(const int capacity)
    : num_indices(0), max_indices(capacity > 0 ? capacity : 0) {
  indices = max_indices > 0 ? new int[max_indices] : nullptr;
}

nxIndexList::nxIndexList(const nxIndexList& copy)
    : num_indices(copy.num_indices), max_indices(copy.max_indices) {
  indices = max_indices > 0 ? new int[max_indices] : nullptr;
  std::copy(copy.indices, copy.indices + num_indices, indices);
}

nxIndexList::~nxIndexList() { delete[] indices; }

void nxIndexList::MakeRoom(const int n) {
  if (n <= max_indices)
    return;
  int* grown = new int[n];
  std::copy(indices, indices + num_indices, grown);
  delete[] indices;
  indices = grown;
  max_indices = n;
}

void nxIndexList::AddIndex(const int index) {
  if (num_indices >= max_indices)
    MakeRoom(max_indices + 5);
  indices[num_indices++] = index;
}
