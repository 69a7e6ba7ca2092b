// The queue of input events: a ring of event pointers that grows when full.
#ifndef NX_SYSTEM_EVENTRING_H
#define NX_SYSTEM_EVENTRING_H

#include <atomic>
#include <memory>
#include <vector>

class nxInputEvent;

class nxEventRing {
  std::vector<std::unique_ptr<nxInputEvent>> slots;
  int putIndex;
  int GetIndex;
  int capacity;
  // Spin lock: 0 free, 1 held. Atomic so that a driver delivering its window callbacks on a
  // thread of its own cannot corrupt the ring.
  std::atomic<int> lockCount;

 public:
  // capacity 0 means 256; the ring holds capacity - 1 events.
  explicit nxEventRing(int capacity = 0);
  virtual ~nxEventRing();

  nxEventRing(const nxEventRing&) = delete;
  nxEventRing& operator=(const nxEventRing&) = delete;

  // Changes the capacity, keeping pending events oldest first; those that do not fit are deleted.
  void Resize(int capacity);
  // The ring owns the event from now on; a full ring doubles its capacity.
  void Put(nxInputEvent* event);
  // The oldest event, or null when empty; the caller owns it.
  nxInputEvent* Get();
  bool IsEmpty() const { return putIndex == GetIndex; }
  // Deletes every queued event.
  void Clear();
  int GetCapacity() const { return capacity; }
  // Number of queued events.
  int Count() const;

  void Lock();
  void Unlock();
};

#endif
