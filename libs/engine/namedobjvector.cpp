#include "engine/namedobjvector.h"

#include <cstring>

#include "util/nameobject.h"

namespace {

// The chain entry of a position whose object had no name: it is in no chain.
constexpr int kNameless = -2;

// FNV-1a.
uint32_t HashOf(const char* text) {
  uint32_t h = 2166136261u;
  for (; *text; text++) h = (h ^ uint8_t(*text)) * 16777619u;
  return h;
}

}  // namespace

nxNamedObjVector::~nxNamedObjVector() { nxPtrArray::DeleteAll(); }

const char* nxNamedObjVector::GetName(const nxObject* obj) {
  return obj ? nxNameObject::GetName(obj) : nullptr;
}

void nxNamedObjVector::Rebuild() const {
  seen.clear();
  hashes.clear();
  chain.clear();
  nameless.clear();
  heads.assign(heads.empty() ? 0 : heads.size(), -1);
  stale = false;
  IndexFrom(0);
}

void nxNamedObjVector::IndexFrom(const int first) const {
  const int count = Length();
  // Buckets stay at least as many as the positions; growing them relinks every chain, keeping
  // each in descending position order.
  size_t buckets = heads.empty() ? 16 : heads.size();
  while (buckets < size_t(count)) buckets *= 2;
  if (buckets != heads.size()) {
    heads.assign(buckets, -1);
    for (int p = 0; p < int(seen.size()); p++) {
      if (chain[p] == kNameless) continue;
      const size_t b = hashes[p] & (buckets - 1);
      chain[p] = heads[b];
      heads[b] = p;
    }
  }
  for (int p = first; p < count; p++) {
    nxObject* const obj = GetObject(p);
    const char* const name = GetName(obj);
    seen.push_back(obj);
    hashes.push_back(name ? HashOf(name) : 0);
    chain.push_back(kNameless);
    if (!name) {
      nameless.push_back(p);
      continue;
    }
    const size_t b = hashes[p] & (heads.size() - 1);
    chain[p] = heads[b];
    heads[b] = p;
  }
}

void nxNamedObjVector::Sync() const {
  const int count = Length();
  const int indexed = int(seen.size());
  // A replaced last object is a change behind the index's back.
  if (stale || (indexed > 0 && indexed <= count && GetObject(indexed - 1) != seen.back())) {
    Rebuild();
    return;
  }
  if (count < indexed) {
    // Popped positions head their chains: the newest position of a bucket comes first.
    for (int p = indexed - 1; p >= count; p--) {
      if (chain[p] == kNameless) nameless.pop_back();
      else heads[hashes[p] & (heads.size() - 1)] = chain[p];
    }
    seen.resize(size_t(count));
    hashes.resize(size_t(count));
    chain.resize(size_t(count));
    if (count > 0 && GetObject(count - 1) != seen.back()) Rebuild();
    return;
  }
  // An object named after it was first seen needs a place in the chains.
  for (const int p : nameless)
    if (GetName(seen[p])) {
      Rebuild();
      return;
    }
  if (count > indexed) IndexFrom(indexed);
}

bool nxNamedObjVector::Search(const char* name, const bool backward, int* found) const {
  *found = -1;
  if (heads.empty()) return true;
  const uint32_t hash = HashOf(name);
  for (int p = heads[hash & (heads.size() - 1)]; p >= 0; p = chain[p]) {
    if (hashes[p] != hash) continue;
    nxObject* const obj = GetObject(p);
    if (obj != seen[p]) return false;
    const char* const own = GetName(obj);
    if (!own || strcmp(own, name) != 0) continue;
    *found = p;
    if (backward) return true;
  }
  return true;
}

nxObject* nxNamedObjVector::Find(const char* name, const bool backward) const {
  if (!name) return nullptr;
  Sync();
  int p;
  if (!Search(name, backward, &p)) {
    Rebuild();
    Search(name, backward, &p);
  }
  return p >= 0 ? GetObject(p) : nullptr;
}

nxObject* nxNamedObjVector::FindByName(const char* name) const { return Find(name, false); }

nxObject* nxNamedObjVector::FindByNameBackward(const char* name) const { return Find(name, true); }

bool nxNamedObjVector::FreeItem(void* item) {
  stale = true;
  delete static_cast<nxObject*>(item);
  return true;
}
