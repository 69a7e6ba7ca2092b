/*
 * Recycles camera-vertex arrays between frames and numbers camera spaces so that stale arrays can
 * be told apart.
 */
#include "engine/framestamp.h"

nxFrameStamp::~nxFrameStamp() = default;

void nxFrameStamp::NewFrame() {
  if (usedHead) {
    usedTail->poolNext = freeHead;
    freeHead = usedHead;
    usedHead = usedTail = nullptr;
  }
  // The used list joined the free list above, so this walk reaches every array; stamps taken later
  // within a frame may pass the limit.
  if (counter > kStampLimit) {
    counter = 0;
    for (nxCameraVertexArray* a = freeHead; a; a = a->poolNext) a->stamp = 0;
  }
  ++counter;
  current = counter;
  frameFirst = counter;
}

uint32_t nxFrameStamp::NewStamp() {
  const uint32_t previous = current;
  ++counter;
  current = counter;
  return previous;
}

nxCameraVertexArray* nxFrameStamp::TakeArray() {
  nxCameraVertexArray* a = freeHead;
  if (a) freeHead = a->poolNext;
  else {
    arrays.push_back(std::make_unique<nxCameraVertexArray>());
    a = arrays.back().get();
  }
  a->poolNext = nullptr;
  a->chainNext = nullptr;
  if (usedTail) usedTail->poolNext = a;
  else usedHead = a;
  usedTail = a;
  return a;
}
