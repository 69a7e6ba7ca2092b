// A collection: a named group of objects (things, lights, sectors, other collections) that
// scripts move as one. Transform operations reach the things among the members; the rest
// are left alone. The collection does not own its members.
#ifndef NX_ENGINE_COLLECTION_H
#define NX_ENGINE_COLLECTION_H

#include "geom/matrix3.h"
#include "util/object.h"
#include "util/ptrarray.h"

class nxSector;

class nxCollection : public nxObject {
  NX_OBJECT_TYPE(nxCollection, nxObject)

  nxCollection();
  ~nxCollection() override;

  // Appends the member; false (and nothing added) for null.
  bool AddMember(nxObject* member);
  int GetNumMembers() const { return members.Length(); }
  nxObject* GetMember(int i) const { return static_cast<nxObject*>(members.Get(i)); }

  // The first member whose name equals the text; unnamed members are passed over.
  nxObject* FindObject(const char* name) const;

  void Transform();
  void SetTransformMatrix(const nxMat3& worldToObject);
  void Rotate(const nxMat3& matrix);
  void Move(float dx, float dy, float dz);
  void SetPosition(nxSector* sector, float x, float y, float z);

 private:
  nxPtrArray members{8, 8};
};

#endif
