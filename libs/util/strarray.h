// Pointer array that owns C strings.
#ifndef NX_UTIL_STRARRAY_H
#define NX_UTIL_STRARRAY_H

#include "util/ptrarray.h"

// Items are texts allocated as arrays (new[], for example by StrNew); the array deletes
// them when they leave through Delete or DeleteAll and when it is destroyed.
class nxStringArray : public nxPtrArray {
 public:
  nxStringArray(int initialLimit, int threshold) : nxPtrArray(initialLimit, threshold) {}
  ~nxStringArray() override;

  bool FreeItem(void* item) override;
  // Exact, case-sensitive equality of the texts.
  bool CompareKey(void* item, const void* key) const override;
};

#endif
