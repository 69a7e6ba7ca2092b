/*
 * Keeps a packed run of pointers at the front of a slot array, with each change of length going
 * through Resize. Two sizes follow the length: the limit, rounded up to the threshold, and the
 * capacity actually allocated. Deleting asks the virtual FreeItem first, which lets a subclass
 * free an item or refuse to let it go, and key searches ask the virtual CompareKey.
 */
#include "util/ptrarray.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Callers of the array have no failure path, so running out of slots ends the program.
[[noreturn]] static void OutOfMemory() {
  std::fputs("nxPtrArray: out of memory!\n", stderr);
  std::abort();
}

nxPtrArray::nxPtrArray(int initialLimit, int threshold)
    : count(0),
      limit(initialLimit > 0 ? initialLimit : 0),
      threshold(threshold > 0 ? threshold : 1),
      capacity(limit),
      root(nullptr) {
  if (limit > 0) {
    root = static_cast<void**>(std::calloc(static_cast<size_t>(limit), sizeof(void*)));
    if (!root) OutOfMemory();
  }
}

nxPtrArray::~nxPtrArray() { std::free(root); }

bool nxPtrArray::FreeItem(void*) { return true; }

bool nxPtrArray::CompareKey(void* item, const void* key) const { return item == key; }

void nxPtrArray::Resize(int n) {
  if (n < 0) n = 0;
  // With threshold 16 and limit 32, lengths 16 to 32 change nothing; 33 raises the limit to 48 and
  // 15 lowers it to 16.
  if (n > limit || (limit > threshold && n < limit - threshold)) {
    limit = static_cast<int>((static_cast<long long>(threshold) + n - 1) / threshold * threshold);
    // The slots themselves grow by doubling, so that pushing one item at a time onto a long
    // array does not copy it every threshold items; they shrink once a quarter would do.
    int slots = capacity;
    // With capacity 64, a limit of 80 allocates 128 slots, while a limit of 16 keeps the 64, since
    // it is not below a quarter.
    if (limit == 0) slots = 0;
    else if (limit > capacity)
      slots = static_cast<int>(
          std::min<long long>(std::max<long long>(limit, 2LL * capacity), INT_MAX));
    else if (limit < capacity / 4) slots = limit;
    // Handled apart because realloc to size 0 has no portable result.
    if (slots == 0) {
      std::free(root);
      root = nullptr;
    } else if (slots != capacity) {
      void** const grown =
          static_cast<void**>(std::realloc(root, static_cast<size_t>(slots) * sizeof(void*)));
      if (!grown) OutOfMemory();
      root = grown;
    }
    capacity = slots;
  }
  // Slots past the old count may hold stale pointers or fresh, unset memory.
  if (n > count) std::memset(root + count, 0, static_cast<size_t>(n - count) * sizeof(void*));
  count = n;
}

void nxPtrArray::SetLength(int n) { Resize(n); }

void*& nxPtrArray::Get(int n) {
  assert(n >= 0 && n < count);
  return root[n];
}

void* nxPtrArray::Get(int n) const {
  assert(n >= 0 && n < count);
  return root[n];
}

void*& nxPtrArray::GetExtend(int n) {
  if (n >= count) Resize(n + 1);
  return Get(n);
}

void nxPtrArray::Push(void* item) {
  Resize(count + 1);
  root[count - 1] = item;
}

void* nxPtrArray::Pop() {
  if (count == 0) return nullptr;
  // Read first: Resize may move or free the slots.
  void* const item = root[count - 1];
  Resize(count - 1);
  return item;
}

bool nxPtrArray::Insert(int n, void* item) {
  if (n < 0 || n > count) return false;
  Resize(count + 1);
  // The count already includes the new slot: inserting at 1 into four items moves 5 - 1 - 1 = 3
  // pointers.
  std::memmove(root + n + 1, root + n, static_cast<size_t>(count - 1 - n) * sizeof(void*));
  root[n] = item;
  return true;
}

bool nxPtrArray::Delete(int n) {
  if (n < 0 || n >= count || !FreeItem(root[n])) return false;
  std::memmove(root + n, root + n + 1, static_cast<size_t>(count - 1 - n) * sizeof(void*));
  Resize(count - 1);
  return true;
}

void nxPtrArray::DeleteAll() {
  int kept = count;
  for (int i = count - 1; i >= 0; i--) {
    // Going backwards, a move shifts only refused items. Of three items with the middle one
    // refused, the last goes, then the first, and the move brings the middle one to slot 0.
    if (FreeItem(root[i])) {
      std::memmove(root + i, root + i + 1, static_cast<size_t>(kept - 1 - i) * sizeof(void*));
      kept--;
    }
  }
  Resize(kept);
}

int nxPtrArray::Find(const void* item) const {
  for (int i = 0; i < count; i++)
    if (root[i] == item) return i;
  return -1;
}

int nxPtrArray::FindKey(const void* key) const {
  for (int i = 0; i < count; i++)
    if (CompareKey(root[i], key)) return i;
  return -1;
}
