// The binary readers take their file whole into memory and check every position against it.
#ifndef NX_MESHCONV_WHOLEFILE_H
#define NX_MESHCONV_WHOLEFILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Makes the bytes of a vector without clearing them first: a file read fills them at once, and
// clearing a large model's file first costs a pass over it.
template <typename T>
class nxUnclearedAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = nxUnclearedAllocator<U>;
  };
  nxUnclearedAllocator() = default;
  template <typename U>
  nxUnclearedAllocator(const nxUnclearedAllocator<U>&) {}
  template <typename U>
  void construct(U* at) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using nxFileBytes = std::vector<uint8_t, nxUnclearedAllocator<uint8_t>>;

// Reads from the stream's position to its end; ferror tells of a failed read.
nxFileBytes ReadWholeFile(FILE* input);

// Steps over a UTF-8 byte order mark at the stream's start; otherwise the stream is rewound.
void SkipUtf8Mark(FILE* input);

#endif
