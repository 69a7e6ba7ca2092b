#include "nxws/componentpalette.h"

#include <cstring>

nxComponentPalette::~nxComponentPalette() {
  if (!shared) delete[] pens;
}

void nxComponentPalette::Share(const int* const values, const int valueCount) {
  if (!shared) delete[] pens;
  pens = const_cast<int*>(values);
  count = values ? valueCount : 0;
  shared = true;
}

void nxComponentPalette::Set(const int index, const int pen) {
  if (index < 0 || index >= count) return;
  if (shared) {
    int* const own = new int[count];
    std::memcpy(own, pens, sizeof(int) * count);
    pens = own;
    shared = false;
  }
  pens[index] = pen;
}

int nxComponentPalette::Get(const int index) const {
  return index >= 0 && index < count ? pens[index] : kBadIndexPen;
}
