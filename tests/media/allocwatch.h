// The largest single allocation made while a watch lives, through the sanitizer runtime's
// allocation hooks. Loaders fed a file that declares huge sizes must refuse it without asking
// for that much memory: a large allocation often succeeds, so the outcome alone hides the fault.
// Only the sanitizer build (where the tests run) sees allocations; elsewhere the largest is 0.
#ifndef NX_TESTS_MEDIA_ALLOCWATCH_H
#define NX_TESTS_MEDIA_ALLOCWATCH_H

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

class AllocationWatch {
 public:
  AllocationWatch() {
    Install();
    Largest() = 0;
  }
  size_t LargestAllocation() const { return Largest(); }

 private:
  static std::atomic<size_t>& Largest() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static void OnMalloc(const volatile void*, size_t size) {
    size_t seen = Largest().load();
    while (size > seen && !Largest().compare_exchange_weak(seen, size)) {}
  }
  static void OnFree(const volatile void*) {}
  // The runtime keeps a few hooks and cannot remove them, so they are installed once.
  static bool Install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
  }
};

#endif
