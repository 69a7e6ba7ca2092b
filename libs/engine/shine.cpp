/*
 * Keeps shadow frustums in a doubly linked list whose links sit in the frustums themselves, so a
 * frustum can be in one list at a time. Each operation updates the neighbours' links and both ends
 * together.
 */
#include "engine/shine.h"

void nxShadowList::Append(nxShadowFrustum* shadow) {
  shadow->next = nullptr;
  shadow->prev = tail;
  if (tail) tail->next = shadow;
  else head = shadow;
  tail = shadow;
}

void nxShadowList::Prepend(nxShadowFrustum* shadow) {
  shadow->prev = nullptr;
  shadow->next = head;
  if (head) head->prev = shadow;
  else tail = shadow;
  head = shadow;
}

void nxShadowList::Remove(nxShadowFrustum* shadow) {
  if (shadow->prev) shadow->prev->next = shadow->next;
  else head = shadow->next;
  if (shadow->next) shadow->next->prev = shadow->prev;
  else tail = shadow->prev;
  shadow->next = shadow->prev = nullptr;
}

void nxShadowList::DeleteAfter(nxShadowFrustum* last) {
  // A given last must belong to this list, because it becomes the new tail.
  nxShadowFrustum* s = last ? last->next : head;
  while (s) {
    nxShadowFrustum* const next = s->next;
    delete s;
    s = next;
  }
  if (last) last->next = nullptr;
  else head = nullptr;
  tail = last;
}

void nxShadowList::CopyRelevant(const nxShadowList& from) {
  for (const nxShadowFrustum* s = from.head; s; s = s->next)
    if (s->relevant) Append(new nxShadowFrustum(*s));
}
