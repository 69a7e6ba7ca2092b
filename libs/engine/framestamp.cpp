#include "engine/framestamp.h"

static void DeleteList(nxCameraVertexArray* a) {
  while (a) {
    nxCameraVertexArray* const next = a->poolNext;
    delete a;
    a = next;
  }
}

nxFrameStamp::~nxFrameStamp() {
  DeleteList(usedHead);
  DeleteList(freeHead);
}

void nxFrameStamp::NewFrame() {
  if (usedHead) {
    usedTail->poolNext = freeHead;
    freeHead = usedHead;
    usedHead = usedTail = nullptr;
  }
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
  else a = new nxCameraVertexArray();
  a->poolNext = nullptr;
  a->chainNext = nullptr;
  if (usedTail) usedTail->poolNext = a;
  else usedHead = a;
  usedTail = a;
  return a;
}
