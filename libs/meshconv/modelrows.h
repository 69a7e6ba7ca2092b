// The rows a model is kept in. A large model's rows are megabytes each, made anew by every load:
// on small pages the first touch of each page costs more than reading the file, so a row of a
// megabyte or more is mapped on large pages where the system has them.
#ifndef NX_MESHCONV_MODELROWS_H
#define NX_MESHCONV_MODELROWS_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/platform.h"

template <typename T>
class nxRowAllocator {
 public:
  using value_type = T;

  nxRowAllocator() = default;
  template <typename U>
  nxRowAllocator(const nxRowAllocator<U>&) {}

  T* allocate(size_t n) {
    if (!Large(n)) return std::allocator<T>().allocate(n);
    // The mapping's size is kept in front of the values: the pages may also have come from the
    // heap, when the system had no mapping to give.
    size_t mapped = 0;
    // The values are made by the row itself: the pages need not be cleared first.
    char* const data =
        static_cast<char*>(platform::AllocatePages(kHead + n * sizeof(T), &mapped, false));
    if (!data) throw std::bad_alloc();
    memcpy(data, &mapped, sizeof mapped);
    return reinterpret_cast<T*>(data + kHead);
  }
  void deallocate(T* values, size_t n) {
    if (!Large(n)) {
      std::allocator<T>().deallocate(values, n);
      return;
    }
    char* const data = reinterpret_cast<char*>(values) - kHead;
    size_t mapped;
    memcpy(&mapped, data, sizeof mapped);
    platform::FreePages(data, mapped);
  }

  friend bool operator==(const nxRowAllocator&, const nxRowAllocator&) { return true; }
  friend bool operator!=(const nxRowAllocator&, const nxRowAllocator&) { return false; }

 private:
  static constexpr size_t kHead = alignof(std::max_align_t);
  static bool Large(size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer watches the heap only: every row stays there.
    (void)n;
    return false;
#else
    return n >= (size_t(1) << 20) / sizeof(T);
#endif
  }
};

template <typename T>
using nxRow = std::vector<T, nxRowAllocator<T>>;

#endif
