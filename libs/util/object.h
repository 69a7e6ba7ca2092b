// Named engine objects: run-time class identity without compiler type information, and child
// objects kept in a container that mirrors the class hierarchy.
#ifndef NX_UTIL_OBJECT_H
#define NX_UTIL_OBJECT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A class's identity: the chain of class-name pointers from the root down to the class.
// Identity is the name pointer; names are never compared as strings.
class nxObjectTypeId {
 public:
  uint8_t depth;            // 0 for the root, 1 for nxObject, one more per derivation
  const char* const* path;  // depth + 1 entries; entry 0 is null, entry depth the class's name
  const nxObjectTypeId* parent;

  // The identity above every class.
  static const nxObjectTypeId& Root();
  // The identity of a class named name derived from parent (which must live as long as the
  // result); the root identity when the path cannot be made.
  static nxObjectTypeId Derive(const nxObjectTypeId& parent, const char* name);
  // a when b is a or derives from it; else the nearest of b's ancestors that a derives from.
  static nxObjectTypeId CommonBase(const nxObjectTypeId& a, const nxObjectTypeId& b);

  // True when this class is base or derives from it.
  bool IsA(const nxObjectTypeId& base) const {
    return depth >= base.depth && path[base.depth] == base.path[base.depth];
  }
  bool operator==(const nxObjectTypeId& o) const {
    return depth == o.depth && path[depth] == o.path[o.depth];
  }
  bool operator!=(const nxObjectTypeId& o) const { return !(*this == o); }
  const char* GetName() const { return path[depth]; }
};

// The names of an identity's path, an array the compiler builds for each class so that
// identities are constants rather than values made at run time.
template <size_t N>
struct nxObjectTypePath {
  const char* names[N];
};

namespace nx_object_type {

// The parent's path with the class's own name after it.
template <size_t N>
constexpr nxObjectTypePath<N + 1> Extend(const nxObjectTypePath<N>& parent, const char* name) {
  nxObjectTypePath<N + 1> path{};
  for (size_t i = 0; i < N; i++) path.names[i] = parent.names[i];
  path.names[N] = name;
  return path;
}

inline constexpr nxObjectTypePath<1> kRootPath = {{nullptr}};
inline constexpr nxObjectTypeId kRoot = {0, kRootPath.names, nullptr};

}  // namespace nx_object_type

// The per-class type boilerplate, first in the body of every class derived from nxObject:
// the class's name text and identity (both constants), and the two getters that return them.
#define NX_OBJECT_TYPE(cls, base)                                                               \
 public:                                                                                        \
  static constexpr const char ClassName[] = #cls;                                               \
  static constexpr auto kTypePath = nx_object_type::Extend(base::kTypePath, ClassName);         \
  static constexpr nxObjectTypeId kTypeId = {uint8_t(base::kTypeId.depth + 1), kTypePath.names, \
                                             &base::kTypeId};                                   \
  static const nxObjectTypeId& Type() { return kTypeId; }                                       \
  const char* GetClassName() const override { return ClassName; }                               \
  const nxObjectTypeId& GetType() const override { return Type(); }

class nxObjectTree;
class nxObjIterator;

// Base of the engine's named objects. Owns its children: deleting an object deletes them.
class nxObject {
 public:
  static constexpr const char ClassName[] = "nxObject";
  static constexpr nxObjectTypePath<2> kTypePath = {{nullptr, ClassName}};
  static constexpr nxObjectTypeId kTypeId = {1, kTypePath.names, &nx_object_type::kRoot};
  static const nxObjectTypeId& Type() { return kTypeId; }

  // Takes the next id of the process-wide counter.
  nxObject();
  // Keeps the source's id. When the source has children the copy sees the source's container
  // (the source must outlive the copy): adding and removing through either acts on it, and
  // deleting the copy leaves it alone.
  nxObject(const nxObject& source);
  nxObject& operator=(const nxObject&) = delete;
  virtual ~nxObject();

  // Called on a child right after it was added to parent.
  virtual void SetParent(nxObject* parent);
  virtual const char* GetClassName() const { return ClassName; }
  virtual const nxObjectTypeId& GetType() const { return Type(); }

  uint32_t GetID() const { return id; }
  // The children's container (a copy's view of its source's), null while there are none.
  const nxObjectTree* GetChildren() const { return children.get(); }

  // Adds a child (null adds nothing), which the object then owns, and calls its SetParent.
  void ObjAdd(nxObject* child);
  // Takes a child out of the container without deleting it; an unknown child changes nothing.
  void ObjRelease(nxObject* child);
  // As ObjRelease, then deletes the child (also when it was not found).
  void ObjRemove(nxObject* child);
  // The first child, in iteration order, whose class is type or derives from it; or null.
  nxObject* GetObj(const nxObjectTypeId& type) const;
  // All children whose class is type or derives from it. The container must not change while
  // the iterator is in use.
  nxObjIterator GetObjIterator(const nxObjectTypeId& type) const;

 private:
  friend class nxObjectTreeProxy;

  // The container this object's children live in: its own, or its source's for a copy.
  nxObjectTree* Container() const;
  // The container part of ObjAdd and ObjRelease.
  void AddToContainer(nxObject* child);
  void ReleaseFromContainer(nxObject* child);

  std::unique_ptr<nxObjectTree> children;  // null while the object has no children
  uint32_t id;
};

// Walks the objects of one class and its derived classes depth-first through a container: a
// node's own objects in order, then its sub-nodes in order.
class nxObjIterator {
 public:
  // root may be null (no children).
  nxObjIterator(const nxObjectTree* root, const nxObjectTypeId& type);

  bool IsFinished() const { return current == nullptr; }
  nxObject* Get() const { return current; }
  void Next();

 private:
  struct Frame {
    const nxObjectTree* node;
    size_t nextObject;
    size_t nextSubNode;
  };
  std::vector<Frame> stack;
  std::vector<const nxObjectTree*> starts;  // the subtrees to walk, in order
  size_t nextStart;
  nxObject* current;
};

#endif
