// A child object through which callers hang their own records on engine objects.
#ifndef NX_UTIL_DATAOBJECT_H
#define NX_UTIL_DATAOBJECT_H

#include "util/object.h"

// Points at a record of the caller's; deleting the data object never frees the record.
class nxDataObject : public nxObject {
  NX_OBJECT_TYPE(nxDataObject, nxObject)

 public:
  explicit nxDataObject(void* data = nullptr) : data(data) {}

  void SetData(void* d) { data = d; }
  void* GetData() const { return data; }

 private:
  void* data;
};

#endif
