#include "geom/indexlist.h"

#include "geom/growarray.h"

nxIndexList::nxIndexList(const int capacity)
    : num_indices(0), max_indices(capacity > 0 ? capacity : 0) {
  indices = nxGrowArrayCopy<int>(nullptr, 0, max_indices);
}

nxIndexList::nxIndexList(const nxIndexList& copy)
    : num_indices(copy.num_indices), max_indices(copy.max_indices) {
  indices = nxGrowArrayCopy(copy.indices, num_indices, max_indices);
}

nxIndexList::~nxIndexList() { delete[] indices; }

void nxIndexList::MakeRoom(const int n) {
  nxGrowArrayMakeRoom(indices, num_indices, max_indices, n);
}

void nxIndexList::AddIndex(const int index) {
  nxGrowArrayAdd(indices, num_indices, max_indices, index);
}
