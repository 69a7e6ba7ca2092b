/*
 * Share points at the caller's table and drops any private copy; Set writes only to a private
 * copy, so components sharing a table don't affect each other.
 */
#include "nxws/componentpalette.h"

#include <algorithm>

void nxComponentPalette::Share(const int* const values, const int valueCount) {
  own.reset();
  pens = values;
  count = values ? valueCount : 0;
}

void nxComponentPalette::Set(const int index, const int pen) {
  if (index < 0 || index >= count) return;
  if (!own) {
    own.reset(new int[count]);
    std::copy(pens, pens + count, own.get());
    pens = own.get();
  }
  own[index] = pen;
}

int nxComponentPalette::Get(const int index) const {
  return index >= 0 && index < count ? pens[index] : kBadIndexPen;
}
