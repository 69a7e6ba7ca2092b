#include "nxws/dragtracker.h"

#include "nxws/application.h"
#include "nxws/component.h"
#include "system/inputevent.h"

int nxDragTracker::BorderMode(const int x, const int y, const int w, const int h, const int bw,
                              const int bh) {
  return (x < bw ? NXDRAG_LEFT : 0) | (x >= w - bw ? NXDRAG_RIGHT : 0) | (y < bh ? NXDRAG_TOP : 0) |
         (y >= h - bh ? NXDRAG_BOTTOM : 0);
}

bool nxDragTracker::Allowed(const uint32_t style, const int mode) {
  return mode == NXDRAG_WHOLE ? (style & NXDRAG_MOVE) != 0 : (style & NXDRAG_SIZE) != 0;
}

int nxDragTracker::PointerFor(const int mode) {
  if (mode == NXDRAG_WHOLE) return nxptrMove;
  if (((mode & NXDRAG_LEFT) && (mode & NXDRAG_TOP)) ||
      ((mode & NXDRAG_RIGHT) && (mode & NXDRAG_BOTTOM)))
    return nxptrSizeNWSE;
  if (((mode & NXDRAG_RIGHT) && (mode & NXDRAG_TOP)) ||
      ((mode & NXDRAG_LEFT) && (mode & NXDRAG_BOTTOM)))
    return nxptrSizeNESW;
  if (mode & (NXDRAG_LEFT | NXDRAG_RIGHT)) return nxptrSizeWE;
  if (mode & (NXDRAG_TOP | NXDRAG_BOTTOM)) return nxptrSizeNS;
  return -1;
}

nxDragTracker& nxDragTracker::Current() {
  // One user drags one thing at a time.
  static nxDragTracker tracker;
  return tracker;
}

void nxDragTracker::Start(nxComponent* const dragged, const int x, const int y, const int edges,
                          const nxIntRect& bound) {
  mode = edges;
  startX = x;
  startY = y;
  startBound = bound;
  component = dragged;
}

nxIntRect nxDragTracker::BoundAt(const int x, const int y) const {
  const int dx = x - startX, dy = y - startY;
  nxIntRect r = startBound;
  if (mode & NXDRAG_LEFT) r.xmin += dx;
  if (mode & NXDRAG_RIGHT) r.xmax += dx;
  if (mode & NXDRAG_TOP) r.ymin += dy;
  if (mode & NXDRAG_BOTTOM) r.ymax += dy;
  return r;
}

nxIntRect nxDragTracker::End() {
  const nxIntRect start = startBound;
  *this = nxDragTracker();
  return start;
}

void nxDragTracker::Forget(const nxComponent* const gone) {
  if (component == gone) *this = nxDragTracker();
}

bool nxDragTracker::Follow(nxInputEvent& event) {
  nxComponent* const dragged = component;
  nxApplication* const app = dragged->app;
  nxComponent* const capture = app ? app->GetMouseCapture() : nullptr;
  switch (event.Type) {
  case nxevMouseMove: {
    int x = event.X, y = event.Y;
    dragged->LocalToGlobal(x, y);
    const nxIntRect r = BoundAt(x, y);
    dragged->ApplyDragRect(r.xmin, r.ymin, r.xmax, r.ymax);
    dragged->SetDragCursor(mode);
    return true;
  }
  case nxevButtonUp:
    End();
    if (capture == dragged) app->CaptureMouse(nullptr);
    return true;
  case nxevButtonDown:
  case nxevDoubleClick:
    if (event.Button == 2) {
      dragged->SetRect(End());
      if (capture == dragged) app->CaptureMouse(nullptr);
    }
    return true;
  case nxevKeyDown:
    if (event.Key != NXKEY_ESC) break;
    if (capture == dragged) {
      dragged->SetRect(End());
      app->CaptureMouse(nullptr);
      return true;
    }
    return dragged->focused && dragged->OfferToChild(dragged->focused, event);
  default: break;
  }
  return false;
}
