/*
 * Queues input events in a circular array of owning slots: putIndex is where the next event goes,
 * GetIndex the oldest one. Equal indices mean empty, so one slot stays free and 256 slots hold 255
 * events. Put, Get, Clear and Resize take the spin lock themselves; it is not recursive, so a
 * thread must not call them while holding it.
 */
#include "system/eventring.h"
#include "system/inputevent.h"

#include "platform/platform.h"

static const int kDefaultCapacity = 256;

nxEventRing::nxEventRing(int initialCapacity)
    : putIndex(0), GetIndex(0), capacity(0), lockCount(0) {
  Resize(initialCapacity);
}

nxEventRing::~nxEventRing() = default;

void nxEventRing::Lock() {
  for (;;) {
    // A failed exchange overwrites expected with the value found, so it is reset on every round.
    int expected = 0;
    if (lockCount.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
    platform::YieldThread();
  }
}

void nxEventRing::Unlock() { lockCount.store(0, std::memory_order_release); }

int nxEventRing::Count() const {
  if (capacity == 0) return 0;
  // Adding capacity keeps the dividend from going negative after putIndex wraps: capacity 8,
  // putIndex 2, GetIndex 6 give (2 - 6 + 8) % 8 = 4.
  return (putIndex - GetIndex + capacity) % capacity;
}

void nxEventRing::Resize(int newCapacity) {
  if (newCapacity <= 0) newCapacity = kDefaultCapacity;
  if (newCapacity < 2) newCapacity = 2;  // a ring of one slot could never hold an event
  if (newCapacity == capacity) return;

  Lock();
  std::vector<std::unique_ptr<nxInputEvent>> newSlots(static_cast<size_t>(newCapacity));
  int count = 0;
  // Events that do not fit go with the old slots.
  while (GetIndex != putIndex) {
    if (count < newCapacity - 1) newSlots[size_t(count++)] = std::move(slots[size_t(GetIndex)]);
    // Wraps by the old capacity, which must stay unchanged until this loop ends.
    GetIndex = (GetIndex + 1) % capacity;
  }
  slots.swap(newSlots);
  capacity = newCapacity;
  GetIndex = 0;
  putIndex = count;
  Unlock();
}

void nxEventRing::Put(nxInputEvent* event) {
  if (!event) return;
  for (;;) {
    Lock();
    const int next = (putIndex + 1) % capacity;
    if (next != GetIndex) {
      slots[size_t(putIndex)].reset(event);
      putIndex = next;
      Unlock();
      return;
    }
    const int oldCapacity = capacity;
    // Resize takes the lock itself, so it is released first.
    Unlock();
    Resize(oldCapacity * 2);
  }
}

nxInputEvent* nxEventRing::Get() {
  // Emptiness is tested under the lock, so that a put from another thread is seen whole.
  Lock();
  nxInputEvent* event = nullptr;
  if (GetIndex != putIndex) {
    event = slots[size_t(GetIndex)].release();
    GetIndex = (GetIndex + 1) % capacity;
  }
  Unlock();
  return event;
}

void nxEventRing::Clear() {
  Lock();
  for (std::unique_ptr<nxInputEvent>& slot : slots) slot.reset();
  GetIndex = putIndex = 0;
  Unlock();
}
