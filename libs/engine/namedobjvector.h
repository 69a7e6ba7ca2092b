// An owning vector of named engine objects: removing an object deletes it.
#ifndef NX_ENGINE_NAMEDOBJVECTOR_H
#define NX_ENGINE_NAMEDOBJVECTOR_H

#include <cstdint>
#include <vector>

#include "util/ptrarray.h"

class nxObject;

// Name lookups go through a hash index of the objects' names, so that a world of many sectors
// reads in time linear in their number. The index follows the vector: pushes and pops extend or
// shorten it, every other change through this class (and every item leaving through FreeItem)
// has it rebuilt at the next lookup. An object's name is taken as it is when a lookup first sees
// the object; an object without a name then is looked at again at each lookup until it has one.
class nxNamedObjVector : public nxPtrArray {
 public:
  nxNamedObjVector(int limit, int threshold) : nxPtrArray(limit, threshold) {}
  ~nxNamedObjVector() override;

  // Objects go in and come out as nxObject pointers, so that deleting one through FreeItem
  // always sees the address of its nxObject part.
  void Push(nxObject* object) { nxPtrArray::Push(object); }
  int Find(const nxObject* object) const { return nxPtrArray::Find(object); }
  nxObject* GetObject(int n) const { return static_cast<nxObject*>(Get(n)); }

  // First object, in index order, whose name equals the text exactly; null when none.
  nxObject* FindByName(const char* name) const;
  // The same from the last object to the first, as the world's lookups go.
  nxObject* FindByNameBackward(const char* name) const;

  // The text of obj's first name child, or null when it has none (obj may be null).
  static const char* GetName(const nxObject* obj);

  bool FreeItem(void* item) override;

  // The changes that may move or replace objects: the same as nxPtrArray's, and they mark the
  // name index for rebuilding.
  void* Get(int n) const { return nxPtrArray::Get(n); }
  void*& Get(int n) {
    stale = true;
    return nxPtrArray::Get(n);
  }
  void*& GetExtend(int n) {
    stale = true;
    return nxPtrArray::GetExtend(n);
  }
  void SetLength(int n) {
    stale = true;
    nxPtrArray::SetLength(n);
  }
  bool Insert(int n, void* item) {
    stale = true;
    return nxPtrArray::Insert(n, item);
  }
  bool Delete(int n) {
    stale = true;
    return nxPtrArray::Delete(n);
  }
  void DeleteAll() {
    stale = true;
    nxPtrArray::DeleteAll();
  }

 private:
  // Brings the index in step with the vector.
  void Sync() const;
  void Rebuild() const;
  void IndexFrom(int first) const;
  // Position of the first (or last) object named name; -1 when none. False when the index met
  // a position whose object changed behind its back (the caller rebuilds and asks again).
  bool Search(const char* name, bool backward, int* found) const;
  nxObject* Find(const char* name, bool backward) const;

  // Per indexed position: the object seen there, its name's hash, and the previous position in
  // the same bucket (-1 ends the chain).
  mutable std::vector<nxObject*> seen;
  mutable std::vector<uint32_t> hashes;
  mutable std::vector<int> chain;     // -2: the object had no name and is in no chain
  mutable std::vector<int> heads;     // per bucket: the last indexed position, or -1
  mutable std::vector<int> nameless;  // indexed positions whose object had no name
  mutable bool stale = false;
};

#endif
