#include "system/eventring.h"
#include "system/inputevent.h"

#include "system/platform.h"

static const int kDefaultCapacity = 256;

nxEventRing::nxEventRing(int capacity)
    : Slots(nullptr), PutIndex(0), GetIndex(0), Capacity(0), LockCount(0) {
  Resize(capacity);
}

nxEventRing::~nxEventRing() {
  Clear();
  delete[] Slots;
}

void nxEventRing::Lock() {
  for (;;) {
    int expected = 0;
    if (LockCount.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
    platform::YieldThread();
  }
}

void nxEventRing::Unlock() { LockCount.store(0, std::memory_order_release); }

int nxEventRing::Count() const {
  if (Capacity == 0) return 0;
  return (PutIndex - GetIndex + Capacity) % Capacity;
}

void nxEventRing::Resize(int capacity) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  if (capacity < 2) capacity = 2;  // a ring of one slot could never hold an event
  if (capacity == Capacity) return;

  Lock();
  nxInputEvent** slots = new nxInputEvent*[capacity]();
  int count = 0;
  while (GetIndex != PutIndex) {
    nxInputEvent* event = Slots[GetIndex];
    Slots[GetIndex] = nullptr;
    GetIndex = (GetIndex + 1) % Capacity;
    if (count < capacity - 1) slots[count++] = event;
    else delete event;
  }
  delete[] Slots;
  Slots = slots;
  Capacity = capacity;
  GetIndex = 0;
  PutIndex = count;
  Unlock();
}

void nxEventRing::Put(nxInputEvent* event) {
  if (!event) return;
  for (;;) {
    Lock();
    const int next = (PutIndex + 1) % Capacity;
    if (next != GetIndex) {
      Slots[PutIndex] = event;
      PutIndex = next;
      Unlock();
      return;
    }
    const int capacity = Capacity;
    Unlock();
    Resize(capacity * 2);
  }
}

nxInputEvent* nxEventRing::Get() {
  // Emptiness is tested under the lock, so that a put from another thread is seen whole.
  Lock();
  nxInputEvent* event = nullptr;
  if (GetIndex != PutIndex) {
    event = Slots[GetIndex];
    Slots[GetIndex] = nullptr;
    GetIndex = (GetIndex + 1) % Capacity;
  }
  Unlock();
  return event;
}

void nxEventRing::Clear() {
  while (nxInputEvent* event = Get()) delete event;
}
