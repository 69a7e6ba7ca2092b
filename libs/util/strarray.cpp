/*
 * Treats the items of a pointer array as owned C strings.
 */
#include "util/strarray.h"

#include <cstring>

// Done here because the base destructor can no longer reach this class's FreeItem.
nxStringArray::~nxStringArray() { DeleteAll(); }

bool nxStringArray::FreeItem(void* item) {
  delete[] static_cast<char*>(item);
  return true;
}

bool nxStringArray::CompareKey(void* item, const void* key) const {
  if (!item || !key) return item == key;
  return std::strcmp(static_cast<const char*>(item), static_cast<const char*>(key)) == 0;
}
