/*
 * Keeps a growing list of integers by passing its array, count and capacity to the shared array
 * helpers, which reallocate when room runs out.
 */
#include "geom/indexlist.h"

#include "geom/growarray.h"

nxIndexList::nxIndexList(const int capacity)
    : numIndices(0), maxIndices(capacity > 0 ? capacity : 0) {
  indices = nxGrowArrayCopy<int>(nullptr, 0, maxIndices);
}

nxIndexList::nxIndexList(const nxIndexList& copy)
    : numIndices(copy.numIndices), maxIndices(copy.maxIndices) {
  // The copy gets the source's full capacity, but only the entries in use are copied.
  indices = nxGrowArrayCopy(copy.indices.get(), numIndices, maxIndices);
}

nxIndexList::~nxIndexList() = default;

void nxIndexList::MakeRoom(const int n) { nxGrowArrayMakeRoom(indices, numIndices, maxIndices, n); }

void nxIndexList::AddIndex(const int index) {
  nxGrowArrayAdd(indices, numIndices, maxIndices, index);
}
