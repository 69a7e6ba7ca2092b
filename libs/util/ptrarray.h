// Growable array of untyped pointers, the base of most collections of the system.
#ifndef NX_UTIL_PTRARRAY_H
#define NX_UTIL_PTRARRAY_H

// The slot array grows and shrinks in steps of the threshold, so that pushing and popping
// one item at a time does not reallocate every time. The array does not own its items;
// subclasses that do free them in FreeItem.
class nxPtrArray {
 public:
  // Typical pairs: (8, 16) for node and entry lists, (16, 16) for registry tables.
  nxPtrArray(int initialLimit, int threshold);
  // Frees the slots, not the items.
  virtual ~nxPtrArray();

  // Called before an item leaves through Delete or DeleteAll; false keeps it.
  virtual bool FreeItem(void* item);
  // The match test of FindKey; the base compares the pointers.
  virtual bool CompareKey(void* item, const void* key) const;

  int Length() const { return count; }
  int Limit() const { return limit; }
  // Sets the count (negative counts are taken as 0); slots added this way start null.
  void SetLength(int n);

  // n must be below the count.
  void*& Get(int n);
  void* Get(int n) const;
  // Slot n, first growing the count to n + 1 when needed (the new slots start null).
  void*& GetExtend(int n);

  void Push(void* item);
  // The last item leaves without FreeItem; null on an empty array.
  void* Pop();
  // Puts the item before index n (n = count appends); false, nothing changed, when n is
  // outside 0 .. count.
  bool Insert(int n, void* item);
  // False when n is outside 0 .. count - 1 or FreeItem refuses.
  bool Delete(int n);
  // Offers every item to FreeItem from the last to the first; refused items stay, in order.
  void DeleteAll();

  int Find(const void* item) const;
  int FindKey(const void* key) const;

 private:
  nxPtrArray(const nxPtrArray&) = delete;
  nxPtrArray& operator=(const nxPtrArray&) = delete;

  // Sets the count to n and reallocates when it leaves the limit's band.
  void Resize(int n);

  int count;
  int limit;
  int threshold;
  int capacity;  // slots allocated: at least the limit
  void** root;
};

#endif
