// Names of engine objects, carried by a child object.
#ifndef NX_UTIL_NAMEOBJECT_H
#define NX_UTIL_NAMEOBJECT_H

#include "util/object.h"

class nxNameObject : public nxObject {
  NX_OBJECT_TYPE(nxNameObject, nxObject)

 public:
  // Longer names are cut to their first 29 characters; null gives an empty name.
  explicit nxNameObject(const char* name);

  // Names obj by adding a new name child.
  static void AddName(nxObject* obj, const char* name);
  // The text of obj's first name child, or null when it has none; obj must not be null.
  static const char* GetName(const nxObject* obj);

  const char* GetText() const { return name; }

 private:
  static constexpr int kNameSize = 30;
  char name[kNameSize];
};

#endif
