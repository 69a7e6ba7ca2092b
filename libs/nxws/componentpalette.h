// A component's palette: its colour indexes mapped to pens of the application. It points at a
// shared table of pens until the first change of one entry, which makes a private copy.
#ifndef NX_NXWS_COMPONENTPALETTE_H
#define NX_NXWS_COMPONENTPALETTE_H

#include <memory>

class nxComponentPalette {
 public:
  // The pen of every colour index beyond the palette: pure red, so that a wrong index shows.
  static constexpr int kBadIndexPen = 13;

  nxComponentPalette() = default;
  nxComponentPalette(const nxComponentPalette&) = delete;
  nxComponentPalette& operator=(const nxComponentPalette&) = delete;

  // Points at count pens that stay owned by the caller (none for null).
  void Share(const int* pens, int count);
  // Changes one entry (nothing for an index beyond the palette), copying shared pens first.
  void Set(int index, int pen);
  int Get(int index) const;
  int Count() const { return count; }
  bool IsShared() const { return !own; }

 private:
  const int* pens = nullptr;  // the shared table, or own's copy
  int count = 0;
  std::unique_ptr<int[]> own;
};

#endif
