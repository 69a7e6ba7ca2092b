/*
 * Keys, mouse events and commands go to the base class first, and what it leaves becomes focus
 * movement, activation of the default control, dragging or a command for the parent. With both
 * gaps set, SetRect also places the children in rows, starting at firstControl and following the
 * ring. GetPreferredSize and ConstrainSize work from the same gaps, borders and child bounds. The
 * border sizes fixed in the constructor are shared by painting, dragging and layout.
 */
#include "nxws/dialog.h"

#include <algorithm>

nxDialog::nxDialog(nxComponent* const parentComponent, const int frame)
    : nxComponent(parentComponent),
      frameStyle(frame),
      gapX(-1),
      gapY(-1),
      autoSize(false),
      firstControl(nullptr),
      borderW(0),
      borderH(0) {
  // The borders must match Draw, which paints two rows or columns on each framed side.
  switch (frame) {
  case kDfHband: borderH = 2; break;
  case kDfVband: borderW = 2; break;
  case kDf3D: borderW = borderH = 2; break;
  default: break;
  }
  SetPalette(kPalDialog);
  state |= NXS_SELECTABLE;
  dragStyle = kDragMove;
  // A window adopts a dialog made inside it as its client.
  SendCommand(parent, nxcmdDialogAttached, nxInfo(this));
}

nxDialog::~nxDialog() { firstControl = nullptr; }

void nxDialog::SetAutoLayout(const int horizontalGap, const int verticalGap,
                             const bool autoSizeDialog) {
  gapX = horizontalGap;
  gapY = verticalGap;
  autoSize = autoSizeDialog;
}

void nxDialog::GetBorderSize(int& w, int& h) const {
  w = borderW;
  h = borderH;
}

void nxDialog::Draw() {
  const int w = Width(), h = Height();
  switch (frameStyle) {
  case kDfHband:
    // Line ends are included, hence w - 1 and h - 1; the right and bottom edges given to Box and
    // BevelRect are not.
    Line(0, 0, w - 1, 0, 4);
    Line(0, 1, w - 1, 1, 2);
    Line(0, h - 2, w - 1, h - 2, 1);
    Line(0, h - 1, w - 1, h - 1, 3);
    break;
  case kDfVband:
    Line(0, 0, 0, h - 1, 4);
    Line(1, 0, 1, h - 1, 2);
    Line(w - 2, 0, w - 2, h - 1, 1);
    Line(w - 1, 0, w - 1, h - 1, 3);
    break;
  case kDf3D:
    BevelRect(0, 0, w, h, 3, 4);
    BevelRect(1, 1, w - 1, h - 1, 1, 2);
    break;
  default: break;
  }
  Box(borderW, borderH, w - borderW, h - borderH, 0);
}

bool nxDialog::HandleEvent(nxInputEvent& event) {
  if (nxComponent::HandleEvent(event)) return true;
  switch (event.Type) {
  case kEvKeyDown: {
    const int mods = event.shift & (kModShift | kModCtrl | kModAlt);
    nxComponent* to = nullptr;
    switch (event.key) {
    case kKeyTab:
      if (mods == 0) to = NextGroup();
      else if (mods == kModShift) to = PrevGroup();
      else return false;
      break;
    case kKeyUp:
    case kKeyLeft: to = PrevControl(); break;
    case kKeyDown:
    case kKeyRight: to = NextControl(); break;
    case kKeyEnter: {
      if (mods != 0) return false;
      nxComponent* const def = FindDefault();
      nxComponent* const answer = nxInfoPtr<nxComponent>(SendCommand(def, nxcmdActivate));
      // An answer equal to the default's own pointer settles the key. Otherwise the focused
      // control is activated, unless it is the default, which has just been asked.
      if (answer != def && def != focused) SendCommand(focused, nxcmdActivate);
      return true;
    }
    default: return false;
    }
    // With nowhere to go the key still counts as used.
    if (to) SetFocused(to);
    return true;
  }
  case kEvMouseMove:
  case kEvButtonDown: return Drag(event, borderW, borderH);
  case kEvCommand: return parent && parent->HandleEvent(event);
  default: return false;
  }
}

bool nxDialog::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  if (!nxComponent::SetRect(xmin, ymin, xmax, ymax) || !AutoLayout()) return false;
  // The first control is remembered so that later focus changes don't reorder the rows. It may
  // have been deleted since, so it is looked up among the children before use.
  if (!HasChild(firstControl)) firstControl = focused;
  if (!firstControl) return true;
  const int w = Width();
  const int startX = gapX + borderW;
  int x = startX, y = gapY + borderH, right = 0, bottom = 0;
  nxComponent* c = firstControl;
  for (int n = ChildCount(); n > 0; n--, c = c->next) {
    const int cw = c->Width(), ch = c->Height();
    // With gaps of 5, no border, a width of 100 and three 40 by 10 children, the first two start
    // at x 5 and 50. The third would end at 135, so it wraps to (5,20), below the tallest child so
    // far. A child already at the row's start stays there even if too wide; wrapping the first one
    // would lose the top border from y.
    if (x + cw > w - borderW && x != startX) {
      x = startX;
      y = bottom + gapY;
    }
    if (c->bound.IsEmpty()) continue;
    c->SetRect(x, y, x + cw, y + ch);
    right = std::max(right, x + cw);
    bottom = std::max(bottom, y + ch);
    x += cw + gapX;
  }
  // The base version is called because this class's own would lay the children out again. In the
  // example above the dialog becomes 95 by 35.
  if (autoSize)
    nxComponent::SetRect(bound.xmin, bound.ymin, bound.xmin + right + gapX + borderW,
                         bound.ymin + bottom + gapY + borderH);
  return true;
}

void nxDialog::GetPreferredSize(int& w, int& h) {
  // Before the first layout the children are stacked in the top left corner, so the size found
  // below has room for the largest width and height among them.
  if (AutoLayout() && !HasChild(firstControl)) {
    nxComponent* c = top;
    for (int n = ChildCount(); n > 0 && c; n--, c = c->next)
      c->SetRect(gapX + borderW, gapY + borderH, gapX + borderW + c->Width(),
                 gapY + borderH + c->Height());
  }
  if (!top) {
    w = 2 * borderW;
    h = 2 * borderH;
    return;
  }
  nxIntRect box;
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next) box.Union(c->bound);
  // The space left of and above the children is repeated on the far sides: children spanning 5 to
  // 315 give a width of 320.
  w = box.xmin + box.xmax;
  h = box.ymin + box.ymax;
}

void nxDialog::ConstrainSize(int& w, int& h) {
  int minW = 0, minH = 0;
  if (AutoLayout()) {
    minW = 2 * (gapX + borderW);
    minH = 2 * (gapY + borderH);
    // The first control must fit between the gaps and borders; the others can wrap.
    if (HasChild(firstControl)) {
      minW += firstControl->Width();
      minH += firstControl->Height();
    }
  } else {
    GetPreferredSize(minW, minH);
  }
  w = std::max(w, minW);
  h = std::max(h, minH);
}
