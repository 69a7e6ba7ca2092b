// The storage steps the growable geometry lists share: a heap array of capacity entries of
// which the first count are in use.
#ifndef NX_GEOM_GROWARRAY_H
#define NX_GEOM_GROWARRAY_H

#include <algorithm>

// A new array of capacity entries (null for none) holding the first count of source.
template <class T>
T* nxGrowArrayCopy(const T* source, const int count, const int capacity) {
  T* const copy = capacity > 0 ? new T[capacity] : nullptr;
  std::copy(source, source + count, copy);
  return copy;
}

// Grows the array to n entries when it is smaller, keeping the first count.
template <class T>
void nxGrowArrayMakeRoom(T*& array, const int count, int& capacity, const int n) {
  if (n <= capacity) return;
  T* const grown = nxGrowArrayCopy(array, count, n);
  delete[] array;
  array = grown;
  capacity = n;
}

// Appends one entry, growing the array by 5 when it is full.
template <class T>
void nxGrowArrayAdd(T*& array, int& count, int& capacity, const T& value) {
  if (count >= capacity) nxGrowArrayMakeRoom(array, count, capacity, capacity + 5);
  array[count++] = value;
}

// Copies n entries and sets the count, making room first. Handed the array itself, it only
// sets the count, cut to the capacity.
template <class T>
void nxGrowArraySet(T*& array, int& count, int& capacity, const T* source, const int n) {
  if (n <= 0) {
    count = 0;
    return;
  }
  if (source != array) {
    nxGrowArrayMakeRoom(array, count, capacity, n);
    std::copy(source, source + n, array);
    count = n;
  } else count = n < capacity ? n : capacity;
}

#endif
