/*
 * Stores an object's name as a child object, so naming adds a child and reading looks one up by
 * class.
 */
#include "util/nameobject.h"

#include <cstring>

nxNameObject::nxNameObject(const char* text) {
  name[0] = 0;
  if (text) {
    strncpy(name, text, kNameSize - 1);
    // strncpy writes no terminator when text has 29 or more characters.
    name[kNameSize - 1] = 0;
  }
}

void nxNameObject::AddName(nxObject* obj, const char* name) { obj->ObjAdd(new nxNameObject(name)); }

const char* nxNameObject::GetName(const nxObject* obj) {
  const nxObject* child = obj->GetObj(Type());
  return child ? static_cast<const nxNameObject*>(child)->name : nullptr;
}
