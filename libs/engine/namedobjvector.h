// An owning vector of named engine objects: removing an object deletes it.
#ifndef NX_ENGINE_NAMEDOBJVECTOR_H
#define NX_ENGINE_NAMEDOBJVECTOR_H

#include "util/ptrarray.h"

class nxObject;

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

  bool FreeItem(void* item) override;
};

#endif
