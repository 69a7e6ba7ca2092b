// Dragging and resizing with the mouse: which edges follow the pointer, whether a component's
// drag style allows that, the pointer shape that shows it, and the one drag that can run at a
// time in the program.
#ifndef NX_NXWS_DRAGTRACKER_H
#define NX_NXWS_DRAGTRACKER_H

#include <cstdint>

#include "geom/intrect.h"

class nxComponent;
class nxInputEvent;

class nxDragTracker {
 public:
  // The edges a press at (x, y) grabs in a w by h component with borders bw and bh wide
  // (kDragLeft | kDragRight | kDragTop | kDragBottom); 0 inside the borders.
  static int BorderMode(int x, int y, int w, int h, int bw, int bh);
  // Moving (kDragWhole) needs kDragMove in the style, any edge kDragSize.
  static bool Allowed(uint32_t style, int mode);
  // The pointer id that shows the mode; -1 for none.
  static int PointerFor(int mode);

  // The drag of the program.
  static nxDragTracker& Current();

  // Starts dragging the component: the point is in screen coordinates, the bound the
  // component's at the start.
  void Start(nxComponent* component, int x, int y, int mode, const nxIntRect& bound);
  // The component being dragged, null when no drag runs.
  nxComponent* Component() const { return mode ? component : nullptr; }
  int Mode() const { return mode; }
  // The bound the dragged edges give for the pointer at (x, y) in screen coordinates.
  nxIntRect BoundAt(int x, int y) const;
  // Ends the drag; the bound at its start, to go back to when it is cancelled.
  nxIntRect End();
  // Ends the drag without a word when its component goes.
  void Forget(const nxComponent* gone);
  // A mouse or key event that reached the dragged component: a move moves the dragged edges,
  // a button up ends the drag, button 2 or Escape (while the component holds the mouse
  // capture) cancels it. True when the event is used up; an Escape without the capture goes to
  // the focused child, and its answer is returned.
  bool Follow(nxInputEvent& event);

 private:
  int mode = 0;
  int startX = 0, startY = 0;
  nxIntRect startBound;
  nxComponent* component = nullptr;
};

#endif
