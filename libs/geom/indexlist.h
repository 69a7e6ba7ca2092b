/*
 * Owns a heap array of ints with a used count and a capacity. Adding an index or making room may
 * replace the array, so a pointer from GetIndices holds only until the next growth.
 */
#ifndef NX_GEOM_INDEXLIST_H
#define NX_GEOM_INDEXLIST_H

#include <memory>

// Growable array of vertex indices; grows by 5.
class nxIndexList {
 protected:
  std::unique_ptr<int[]> indices;
  int numIndices;
  int maxIndices;

 public:
  explicit nxIndexList(int capacity = 10);
  nxIndexList(const nxIndexList& copy);
  nxIndexList& operator=(const nxIndexList&) = delete;
  virtual ~nxIndexList();

  void AddIndex(int index);
  void MakeRoom(int n);
  // Only the count drops; the array and its capacity stay for reuse.
  void MakeEmpty() { numIndices = 0; }

  int* GetIndices() { return indices.get(); }
  const int* GetIndices() const { return indices.get(); }
  int GetNumIndices() const { return numIndices; }
  int GetIndex(const int i) const { return indices[i]; }
  // The index value, or -1 outside 0 .. count - 1.
  int GetIndexChecked(const int i) const { return (i >= 0 && i < numIndices) ? indices[i] : -1; }
};

#endif
