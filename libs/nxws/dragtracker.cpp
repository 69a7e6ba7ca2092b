/*
 * A drag is a set of edges, the pointer's start in screen coordinates and the bound at that
 * moment. Start records them, Follow turns later events into new bounds or an end, and End and
 * Forget reset the tracker to its idle state. All components share the single tracker that Current
 * returns, so starting a drag replaces one that is running.
 */
#include "nxws/dragtracker.h"

#include "nxws/application.h"
#include "nxws/component.h"
#include "system/inputevent.h"

int nxDragTracker::BorderMode(const int x, const int y, const int w, const int h, const int bw,
                              const int bh) {
  // In a 100 by 50 component with borders of 2, a press at (1,49) is left and bottom: 1 | 8 = 9.
  return (x < bw ? kDragLeft : 0) | (x >= w - bw ? kDragRight : 0) | (y < bh ? kDragTop : 0) |
         (y >= h - bh ? kDragBottom : 0);
}

bool nxDragTracker::Allowed(const uint32_t style, const int mode) {
  return mode == kDragWhole ? (style & kDragMove) != 0 : (style & kDragSize) != 0;
}

int nxDragTracker::PointerFor(const int mode) {
  // This test comes first because the whole mode contains all four edges and would match the
  // corners below.
  if (mode == kDragWhole) return kPtrMove;
  if (((mode & kDragLeft) && (mode & kDragTop)) || ((mode & kDragRight) && (mode & kDragBottom)))
    return kPtrSizeNwse;
  if (((mode & kDragRight) && (mode & kDragTop)) || ((mode & kDragLeft) && (mode & kDragBottom)))
    return kPtrSizeNesw;
  if (mode & (kDragLeft | kDragRight)) return kPtrSizeWe;
  if (mode & (kDragTop | kDragBottom)) return kPtrSizeNs;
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
  // The distance is measured from the start of the drag, not from the last event, so nothing
  // accumulates. Dragging the right edge from x 48 to 58 turns an xmax of 50 into 60; with all
  // four edges both sides shift and the size stays.
  const int dx = x - startX, dy = y - startY;
  nxIntRect r = startBound;
  if (mode & kDragLeft) r.xmin += dx;
  if (mode & kDragRight) r.xmax += dx;
  if (mode & kDragTop) r.ymin += dy;
  if (mode & kDragBottom) r.ymax += dy;
  return r;
}

nxIntRect nxDragTracker::End() {
  // Copied first, since the reset wipes the bound.
  const nxIntRect start = startBound;
  *this = nxDragTracker();
  return start;
}

void nxDragTracker::Forget(const nxComponent* const gone) {
  if (component == gone) *this = nxDragTracker();
}

bool nxDragTracker::Follow(nxInputEvent& event) {
  // A drag must be running, as the component is used unchecked. It is kept in a local because End
  // clears the member.
  nxComponent* const dragged = component;
  nxApplication* const app = dragged->app;
  nxComponent* const capture = app ? app->GetMouseCapture() : nullptr;
  switch (event.Type) {
  case kEvMouseMove: {
    int x = event.x, y = event.y;
    // Event coordinates are relative to the component, which itself moves during the drag; screen
    // coordinates give a fixed reference.
    dragged->LocalToGlobal(x, y);
    const nxIntRect r = BoundAt(x, y);
    dragged->ApplyDragRect(r.xmin, r.ymin, r.xmax, r.ymax);
    dragged->SetDragCursor(mode);
    return true;
  }
  case kEvButtonUp:
    End();
    if (capture == dragged) app->CaptureMouse(nullptr);
    return true;
  case kEvButtonDown:
  case kEvDoubleClick:
    if (event.button == 2) {
      // End runs before SetRect is entered, so the old bound is restored with no drag running.
      dragged->SetRect(End());
      if (capture == dragged) app->CaptureMouse(nullptr);
    }
    return true;
  case kEvKeyDown:
    if (event.key != kKeyEsc) break;
    // Without the capture Escape does not cancel the drag.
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
