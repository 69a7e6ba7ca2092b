// Objects that know their parent.
#ifndef NX_UTIL_POBJECT_H
#define NX_UTIL_POBJECT_H

#include "util/object.h"

// An object that remembers the object it was last added to.
class nxPObject : public nxObject {
  NX_OBJECT_TYPE(nxPObject, nxObject)

 public:
  nxPObject() : parent(nullptr) {}

  void SetParent(nxObject* p) override { parent = p; }
  virtual nxObject* GetParentObject() { return parent; }

 private:
  nxObject* parent;
};

#endif
