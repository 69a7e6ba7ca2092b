// The storage steps the growable geometry lists share: an owned heap array of capacity entries
// of which the first count are in use.
#ifndef NX_GEOM_GROWARRAY_H
#define NX_GEOM_GROWARRAY_H

#include <algorithm>
#include <memory>

// A new array of capacity entries (null for none) holding the first count of source.
template <class T>
std::unique_ptr<T[]> nxGrowArrayCopy(const T* source, const int count, const int capacity) {
  std::unique_ptr<T[]> copy = capacity > 0 ? std::make_unique<T[]>(capacity) : nullptr;
  std::copy(source, source + count, copy.get());
  return copy;
}

// Grows the array to n entries when it is smaller, keeping the first count.
template <class T>
void nxGrowArrayMakeRoom(std::unique_ptr<T[]>& array, const int count, int& capacity, const int n) {
  if (n <= capacity) return;
  array = nxGrowArrayCopy(array.get(), count, n);
  capacity = n;
}

// Appends one entry, growing the array by 5 when it is full.
template <class T>
void nxGrowArrayAdd(std::unique_ptr<T[]>& array, int& count, int& capacity, const T& value) {
  if (count >= capacity) nxGrowArrayMakeRoom(array, count, capacity, capacity + 5);
  array[count++] = value;
}

// Copies n entries and sets the count, making room first. Handed the array itself, it only
// sets the count, cut to the capacity.
template <class T>
void nxGrowArraySet(std::unique_ptr<T[]>& array, int& count, int& capacity, const T* source,
                    const int n) {
  if (n <= 0) {
    count = 0;
    return;
  }
  if (source != array.get()) {
    nxGrowArrayMakeRoom(array, count, capacity, n);
    std::copy(source, source + n, array.get());
    count = n;
  } else count = n < capacity ? n : capacity;
}

#endif
