/*
 * Checks the event queue that carries input events from a producer to a reader: order, growth,
 * shrinking and ownership. Put hands an event over to the ring, and Get hands the oldest one back,
 * which the caller must then delete. A ring holds one event fewer than its capacity.
 */
#include "system/eventring.h"
#include "system/inputevent.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts live events so the tests can see that the ring deletes what it owns.
struct CountedEvent : nxInputEvent {
  // Shared by all instances, so a test sets it to zero before it counts.
  static int alive;
  CountedEvent(int eventCode) : nxInputEvent(0, kEvCommand, eventCode, 0) { alive++; }
  ~CountedEvent() override { alive--; }
};
int CountedEvent::alive = 0;

TEST(EventRing, EmptyRingGivesNull) {
  nxEventRing ring(256);
  EXPECT_TRUE(ring.IsEmpty());
  EXPECT_EQ(nullptr, ring.Get());
}

TEST(EventRing, GrowsWhenFullAndKeepsOrder) {
  nxEventRing ring(256);
  // Move the indices off zero first, so the growth has to unwrap the ring.
  for (int i = 0; i < 100; i++) ring.Put(new nxInputEvent(0, kEvCommand, -1, 0));
  for (int i = 0; i < 100; i++) delete ring.Get();

  // 255 events fill a ring of 256, as one slot stays free; the next Put doubles the capacity to
  // 512.
  for (int i = 0; i < 255; i++) ring.Put(new nxInputEvent(0, kEvCommand, i, 0));
  EXPECT_EQ(256, ring.GetCapacity());
  EXPECT_EQ(255, ring.Count());
  ring.Put(new nxInputEvent(0, kEvCommand, 255, 0));
  EXPECT_EQ(512, ring.GetCapacity());
  EXPECT_EQ(256, ring.Count());

  for (int i = 0; i < 256; i++) {
    nxInputEvent* event = ring.Get();
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(i, event->code);
    delete event;
  }
  EXPECT_TRUE(ring.IsEmpty());
}

TEST(EventRing, ZeroCapacityMeans256) {
  nxEventRing ring(0);
  EXPECT_EQ(256, ring.GetCapacity());
}

TEST(EventRing, ShrinkingDeletesWhatDoesNotFit) {
  CountedEvent::alive = 0;
  {
    nxEventRing ring(16);
    for (int i = 0; i < 10; i++) ring.Put(new CountedEvent(i));
    // Four slots hold three events, so seven of the ten must be deleted, the newest ones.
    ring.Resize(4);
    EXPECT_EQ(3, ring.Count());
    EXPECT_EQ(3, CountedEvent::alive);
    nxInputEvent* event = ring.Get();
    EXPECT_EQ(0, event->code);  // the oldest are kept
    delete event;
  }
  // The destructor deletes what is left.
  EXPECT_EQ(0, CountedEvent::alive);
}

TEST(EventRing, ClearDeletesEverything) {
  CountedEvent::alive = 0;
  nxEventRing ring(8);
  // Twenty events do not fit in eight slots, so Clear meets a ring that has already grown.
  for (int i = 0; i < 20; i++) ring.Put(new CountedEvent(i));
  ring.Clear();
  EXPECT_TRUE(ring.IsEmpty());
  EXPECT_EQ(0, CountedEvent::alive);
}

TEST(EventRing, PutFromAnotherThreadLosesNothing) {
  nxEventRing ring(4);
  const int count = 5000;
  std::thread producer([&] {
    for (int i = 0; i < count; i++) ring.Put(new nxInputEvent(0, kEvCommand, i, 0));
  });
  int expected = 0;
  // Get gives null while the producer is behind, so the loop polls until it has seen all 5000
  // codes in order.
  while (expected < count) {
    if (nxInputEvent* event = ring.Get()) {
      ASSERT_EQ(expected, event->code);
      expected++;
      delete event;
    }
  }
  producer.join();
  EXPECT_TRUE(ring.IsEmpty());
}

}  // namespace
