#include "engine/namedobjvector.h"

#include <cstring>

#include "util/nameobject.h"

nxNamedObjVector::~nxNamedObjVector() { DeleteAll(); }

static bool HasName(nxObject* obj, const char* name) {
  if (!obj || !name) return false;
  const char* const own = nxNameObject::GetName(obj);
  return own && strcmp(own, name) == 0;
}

nxObject* nxNamedObjVector::FindByName(const char* name) const {
  for (int i = 0; i < Length(); i++)
    if (HasName(GetObject(i), name)) return GetObject(i);
  return nullptr;
}

nxObject* nxNamedObjVector::FindByNameBackward(const char* name) const {
  for (int i = Length() - 1; i >= 0; i--)
    if (HasName(GetObject(i), name)) return GetObject(i);
  return nullptr;
}

bool nxNamedObjVector::FreeItem(void* item) {
  delete static_cast<nxObject*>(item);
  return true;
}
