// A vector that owns the objects its pointers lead to: it deletes them, first to last, when it
// is cleared or goes. Unlike a vector of unique_ptr it hands out its entries as a plain array of
// pointers (Data(), Items()), which the drawing and tree code walks as the design gives it;
// whoever reads that array borrows the objects.
#ifndef NX_ENGINE_OWNEDVECTOR_H
#define NX_ENGINE_OWNEDVECTOR_H

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class nxOwnedVector {
 public:
  nxOwnedVector() = default;
  nxOwnedVector(const nxOwnedVector&) = delete;
  nxOwnedVector& operator=(const nxOwnedVector&) = delete;
  ~nxOwnedVector() { Clear(); }

  size_t Size() const { return items.size(); }
  bool IsEmpty() const { return items.empty(); }
  size_t Capacity() const { return items.capacity(); }
  void Reserve(size_t n) { items.reserve(n); }
  T* operator[](size_t i) const { return items[i]; }
  T** Data() { return items.data(); }
  // The entries, borrowed, for walking them in order.
  const std::vector<T*>& Items() const { return items; }

  // Appends and owns the object from now on.
  void PushBack(std::unique_ptr<T> item) { items.push_back(item.release()); }
  // Takes entry i out without deleting it (the later ones move up); the caller owns it.
  std::unique_ptr<T> Release(size_t i) {
    std::unique_ptr<T> item(items[i]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    return item;
  }
  // Takes every entry out without deleting it; the caller owns them, in order.
  std::vector<std::unique_ptr<T>> ReleaseAll() {
    std::vector<std::unique_ptr<T>> out;
    out.reserve(items.size());
    for (T* const item : items) out.emplace_back(item);
    items = {};
    return out;
  }
  // Deletes every object, first to last; the vector is empty while they go.
  void Clear() {
    static_assert(sizeof(T) > 0, "deleting an object of incomplete type");
    std::vector<T*> doomed;
    doomed.swap(items);
    for (T* const item : doomed) delete item;
  }

 private:
  std::vector<T*> items;
};

#endif
