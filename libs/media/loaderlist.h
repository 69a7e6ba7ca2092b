// What the image and sound registries share: a process-wide list of format loaders asked in
// registration order, and the once-only registration of one loader.
#ifndef NX_MEDIA_LOADERLIST_H
#define NX_MEDIA_LOADERLIST_H

#include <cstddef>
#include <cstdio>
#include <vector>
#include <new>

#include "system/iface/systeminterface.h"
#include "util/ptrarray.h"

// Loader has Result *Load(const unsigned char *data, size_t size), null for data it refuses.
// A list is constant-initialised, so loaders may register from any static initialiser.
template <class Loader, class Result>
class nxLoaderList {
 public:
  void Register(Loader* loader) {
    if (!loaders) loaders = new (std::nothrow) nxPtrArray(8, 8);
    if (loaders) loaders->Push(loader);
  }

  int Count() const { return loaders ? loaders->Length() : 0; }

  Loader* Get(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return static_cast<Loader*>(loaders->Get(index));
  }

  Result* Load(const unsigned char* data, size_t size) const {
    if (!data) return nullptr;
    for (int i = 0; i < Count(); i++) {
      Result* result = Get(i)->Load(data, size);
      if (result) return result;
    }
    return nullptr;
  }

  Result* LoadFile(FILE* file) const {
    if (!file) return nullptr;
    // Read to the end rather than sized by seeking: a directory or a pipe has no usable size.
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    // A file that cannot be read in full is not handed to the loaders half-read.
    if (std::ferror(file) || bytes.empty()) return nullptr;
    return Load(bytes.data(), bytes.size());
  }

  Result* LoadNamedFile(nxSystemInterface* system, const char* name) const {
    if (!system || !name) return nullptr;
    FILE* file = nullptr;
    system->FOpen(name, "rb", &file);
    if (!file) return nullptr;
    Result* result = LoadFile(file);
    system->FClose(file);
    return result;
  }

 private:
  // Created at the first registration (before main) and never freed.
  nxPtrArray* loaders = nullptr;
};

// Registers one Loader with the Registry on the first call only. The loader is built on first
// use, so registration from other static initialisers finds it ready; the exit handlers
// destroy it.
template <class Loader, class Registry>
void nxRegisterLoaderOnce() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  static Loader loader;
  Registry::Register(&loader);
}

#endif
