/*
 * Shows a column of selectable rows that scrolls in both directions. The children form a ring that
 * starts at the timer in first, and topRow marks the first row shown; PlaceItems lays out the rows
 * from there and informs the scroll bars. Rows turn mouse events into commands to their list,
 * which changes focus and selection and passes selections and clicks on to its own parent. A row
 * that gains the focus reports it, and the list scrolls it into view. While the list holds the
 * mouse capture, a drag carries the selection state of the press to further rows.
 */
#include "nxws/listbox.h"

#include <algorithm>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/mouse.h"
#include "nxws/timer.h"

namespace {

const int kBarSize = 15;
const int kScrollTick = 100;  // ms between auto-scroll steps while a drag leaves the rows

bool IsItemSelected(nxComponent* c) {
  return c->SendCommand(c, nxcmdListIsSelected) == kListSelected;
}

bool FirstItem(nxListBoxItem*, void*) { return true; }
bool DeleteItem(nxListBoxItem* item, void*) {
  delete item;
  return false;
}
bool DeselectOther(nxListBoxItem* item, void* keep) {
  if (item != keep) item->SetState(NXS_SELECTED, false);
  return false;
}
bool SelectOther(nxListBoxItem* item, void* keep) {
  if (item != keep) item->SetState(NXS_SELECTED, true);
  return false;
}

}  // namespace

// --- list ----------------------------------------------------------------------------------

nxListBox::nxListBox(nxComponent* const parentComponent, const uint32_t style, const int frame)
    : nxComponent(parentComponent),
      listStyle(style),
      frameStyle(frame),
      borderX(frame == 0 ? 0 : 2),
      borderY(frame == 0 ? 0 : 2),
      first(nullptr),
      topRow(nullptr),
      selectState(true),
      visibleRows(0),
      hBar(nullptr),
      vBar(nullptr),
      hStatus(),
      vStatus(),
      xOffset(0),
      hLimit(0) {
  state |= NXS_SELECTABLE;
  SetPalette(kPalInputLine);
  // Any other frame style gives a list without timer and bars; first stays null, which
  // ForEachItem, PlaceItems and MakeVisible check.
  if (frame < 0 || frame > 2) return;
  // The timer doubles as the fixed start of the ring of children: it is there even in an empty
  // list, so topRow can point to it when there are no rows.
  first = topRow = new nxTimer(this, kScrollTick);
  const int barFrame = frame == 2 ? 0 : 1;
  if (style & kLsHscroll) hBar = new nxScrollBar(this, barFrame);
  if (style & kLsVscroll) vBar = new nxScrollBar(this, barFrame);
}

nxListBox::~nxListBox() {}

void nxListBox::Insert(nxComponent* const child) {
  nxComponent::Insert(child);
  // Rows appear in the order of adding: every new child goes last, just before the timer.
  if (first && IsChild(child) && child != first && child->next != first)
    SetZOrder(child, first->prev);
}

bool nxListBox::HoldsCapture() const { return app && app->GetMouseCapture() == this; }

nxIntRect nxListBox::ClientArea() const {
  nxIntRect r;
  r.Set(borderX, borderY, Width() - borderX, Height() - borderY);
  if (vBar) r.xmax = std::min(r.xmax, vBar->bound.xmin);
  if (hBar) r.ymax = std::min(r.ymax, hBar->bound.ymin);
  return r;
}

void nxListBox::Draw() {
  const int w = Width(), h = Height();
  if (frameStyle == 1 || frameStyle == 2) {
    BevelRect(0, 0, w, h, 3, 2);
    if (frameStyle == 1) BevelRect(1, 1, w - 1, h - 1, 2, 3);
    else BevelRect(1, 1, w - 1, h - 1, 5, 4);
  }
  Box(borderX, borderY, w - borderX, h - borderY, frameStyle == 2 ? 1 : 0);
}

bool nxListBox::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  if (!nxComponent::SetRect(xmin, ymin, xmax, ymax)) return false;
  const int w = Width(), h = Height();
  // With both bars the horizontal one reaches one pixel into the vertical one: at a width of 100
  // it spans 0 to 86 and the other starts at 85. The bars are placed before PlaceItems, which
  // takes the free area from their bounds.
  if (hBar) hBar->SetRect(0, h - kBarSize, vBar ? w - kBarSize + 1 : w, h);
  if (vBar) vBar->SetRect(w - kBarSize, 0, w, hBar ? h - kBarSize + 1 : h);
  PlaceItems(true);
  return true;
}

// Stops at the first row for which function returns true and returns it, or null if there is none.
// Rows are recognized by their answer to nxcmdListIsSelected; children that give neither of the
// two answers are passed over.
nxListBoxItem* nxListBox::ForEachItem(const ItemFunc function, void* const data,
                                      const bool selectedOnly) {
  if (!first) return nullptr;
  nxComponent* c = first->next;
  for (int n = ChildCount(); n > 0 && c != first && IsChild(c); n--) {
    // Read before the call, since DeleteItem frees c.
    nxComponent* const following = c->next;
    const intptr_t answer = c->SendCommand(c, nxcmdListIsSelected);
    if (answer == kListSelected || (!selectedOnly && answer == kListUnselected)) {
      nxListBoxItem* const item = static_cast<nxListBoxItem*>(c);
      if (function(item, data)) return item;
    }
    c = following;
  }
  return nullptr;
}

// Rows before topRow get an empty rectangle and the others are stacked from the top border,
// clipped to the client area. updateBars is false when the change came from a scroll bar, so that
// its status is not sent back to it.
void nxListBox::PlaceItems(const bool updateBars) {
  if (!first) return;
  // A focused child that cannot be selected gives way to a selected row if there is one, otherwise
  // to the next selectable child, which is then selected too.
  if (focused && !(focused->state & NXS_SELECTABLE)) {
    nxComponent* found = nullptr;
    nxComponent* c = focused->next;
    for (int n = ChildCount(); n > 0 && c != focused; n--, c = c->next)
      if (IsItemSelected(c)) {
        found = c;
        break;
      }
    if (found) {
      focused = found;
    } else {
      nxComponent* const next = NextChild(focused);
      if (next && next != focused && (next->state & NXS_SELECTABLE)) {
        SetFocused(next);
        next->SetState(NXS_SELECTED, true);
      }
    }
  }
  const nxIntRect client = ClientArea();
  visibleRows = 0;
  int widest = 0, total = 0, before = 0, y = borderY;
  bool placing = false;
  nxComponent* c = first;
  for (int n = ChildCount(); n > 0; n--, c = c->next) {
    if (c == topRow) placing = true;
    int w = 0, h = 0;
    c->GetPreferredSize(w, h);
    const bool row = w != 0 && h != 0;
    if (row) {
      total++;
      if (!placing) before++;
      widest = std::max(widest, w);
    }
    if (!placing) {
      if (row) c->SetRect(0, 0, -1, -1);
    } else if (h > 0) {
      nxIntRect r;
      r.Set(borderX, y, Width(), y + h);
      r.Intersect(client);
      if (!r.IsEmpty()) visibleRows++;
      c->SetRect(r);
      SendCommand(c, nxcmdListXOffset, xOffset);
      y += h;
    }
    if (c->next == first) break;
  }
  hLimit = widest;
  if (!updateBars) return;
  if (vBar) {
    // With 10 rows, 2 of them above topRow and 4 showing, the bar gets position 2 and maximum 6,
    // followed by 4 and 10.
    vStatus = {before, total - visibleRows, visibleRows, total, 1, visibleRows};
    SendCommand(vBar, nxcmdScrollSetStatus, nxInfo(&vStatus));
  }
  if (hBar) {
    // Only the part that does not fit can be scrolled: rows 200 wide in a client area of 150 give
    // a limit of 50.
    hLimit = std::max(0, widest - client.Width());
    hStatus = {xOffset, hLimit, client.Width(), widest, 1, 8};
    SendCommand(hBar, nxcmdScrollSetStatus, nxInfo(&hStatus));
  }
}

// Scrolls only if item is hidden or cut. An item at or above the top row becomes the top row; one
// below is brought to the bottom by walking back from it while rows still fit. With the bottom at
// 100, a border of 2 and rows 20 high, three rows stay above it.
void nxListBox::MakeVisible(nxComponent* const item) {
  if (!first || !IsChild(item)) return;
  if (SendCommand(item, nxcmdListIsCut) == 0) return;
  bool atOrBefore = false;
  nxComponent* c = topRow;
  for (int n = ChildCount(); n > 0; n--, c = c->prev) {
    if (c == item) {
      atOrBefore = true;
      break;
    }
    if (c == first) break;
  }
  if (atOrBefore) {
    topRow = item;
  } else {
    int bottom = hBar ? hBar->bound.ymin : Height() - borderY;
    topRow = item;
    c = item;
    for (int n = ChildCount(); n > 0 && c != first; n--, c = c->prev) {
      int w = 0, h = 0;
      c->GetPreferredSize(w, h);
      bottom -= h;
      if (bottom < borderY) break;
      topRow = c;
    }
  }
  PlaceItems(true);
  if (parent) SendCommand(parent, nxcmdListScrolled, focused ? focused->id : 0);
}

void nxListBox::SetXOffset(const int x) {
  if (x == xOffset) return;
  xOffset = x;
  PlaceItems(true);
}

// Without a drag the other rows are deselected first. During one, a multiple-choice list applies
// the selectState set by the press, so the drag selects or deselects each row it meets. A target
// that is not a selectable child is ignored.
void nxListBox::MakeCurrent(nxComponent* const item) {
  if (!HoldsCapture()) selectState = true;
  if (!IsChild(item) || !(item->state & NXS_SELECTABLE)) return;
  if (!HoldsCapture()) ForEachItem(DeselectOther, item, true);
  SetFocused(item);
  Select();
  item->SetState(NXS_SELECTED, (listStyle & kLsMultiple) ? selectState : true);
}

bool nxListBox::HandleKey(const nxInputEvent& event) {
  const int mods = event.shift & (kModShift | kModCtrl | kModAlt);
  const bool plain = mods == 0, ctrl = mods == kModCtrl;
  switch (event.key) {
  case kKeyUp:
  case kKeyDown:
    if (!plain || !focused) return false;
    MakeCurrent(event.key == kKeyUp ? focused->prev : focused->next);
    return true;
  case kKeyPgup:
  case kKeyPgdn: {
    const bool up = event.key == kKeyPgup;
    if (ctrl) {
      MakeCurrent(up ? NextChild(first) : PrevChild(first));
      return true;
    }
    if (!plain) return false;
    for (int i = std::max(visibleRows, 1); i > 0 && focused; i--)
      MakeCurrent(up ? focused->prev : focused->next);
    return true;
  }
  case kKeyLeft:
    if (plain) {
      if (xOffset > 0) SetXOffset(xOffset - 1);
    } else if (ctrl) {
      SetXOffset(xOffset < 9 ? 0 : xOffset - 8);
    } else {
      return false;
    }
    return true;
  case kKeyRight:
    if (plain) {
      if (xOffset < hLimit) SetXOffset(xOffset + 1);
    } else if (ctrl) {
      SetXOffset(std::min(xOffset + 8, hLimit));
    } else {
      return false;
    }
    return true;
  case kKeyHome:
    if (!plain) return false;
    SetXOffset(0);
    return true;
  case kKeyEnd:
    if (!plain) return false;
    SetXOffset(hLimit);
    return true;
  case '/':
  case '\\':
    if (!ctrl || !(listStyle & kLsMultiple)) break;
    ForEachItem(event.key == '/' ? SelectOther : DeselectOther, nullptr, false);
    return true;
  default: break;
  }
  return nxComponent::HandleEvent(const_cast<nxInputEvent&>(event));
}

bool nxListBox::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvKeyDown) return HandleKey(event);
  if (event.Type == kEvButtonUp && event.button == 1 && HoldsCapture()) {
    app->CaptureMouse(nullptr);
    return true;
  }
  if (event.Type != kEvCommand) return nxComponent::HandleEvent(event);
  nxComponent* const item = nxInfoPtr<nxComponent>(event.info);
  switch (event.code) {
  case nxcmdTimerTick:
    // Keeps a drag going while the pointer is above or below the rows: each tick of the timer in
    // first moves on by one row, and the focus change scrolls the list.
    if (HoldsCapture() && focused && nxInfoPtr<nxComponent>(event.info) == first) {
      int x = app->GetMouse()->x, y = app->GetMouse()->y;
      GlobalToLocal(x, y);
      if (y < borderY) MakeCurrent(focused->prev);
      else if (y >= Height() - borderY || (hBar && y >= hBar->bound.ymin))
        MakeCurrent(focused->next);
    }
    return true;
  case nxcmdListItemPressed: {
    if (!IsChild(item)) return true;
    // The old state matters only for a Ctrl press in a multiple-choice list, which toggles the
    // row: pressing a selected row makes selectState false, and dragging on deselects further
    // rows. Any other press selects this row alone.
    selectState = (item->state & NXS_SELECTED) != 0;
    if (app) app->CaptureMouse(this);
    SetFocused(item);
    Select();
    if (!(listStyle & kLsMultiple)) {
      selectState = true;
    } else if (!(app && app->IsKeyDown(kKeyCtrl))) {
      ForEachItem(DeselectOther, item, true);
      selectState = true;
    } else {
      selectState = !selectState;
    }
    item->SetState(NXS_SELECTED, selectState);
    return true;
  }
  case nxcmdListMakeCurrent: MakeCurrent(item); return true;
  case nxcmdListItemFocused:
    if (!clearing) MakeVisible(item);
    return true;
  case nxcmdListClear:
    if (HoldsCapture()) app->CaptureMouse(nullptr);
    // While the rows are deleted, topRow may point to a freed one. The flag keeps a row that gains
    // the focus meanwhile from starting MakeVisible, and topRow returns to the timer before the
    // next layout.
    clearing = true;
    ForEachItem(DeleteItem, nullptr, false);
    clearing = false;
    topRow = first;
    PlaceItems(true);
    return true;
  case nxcmdListSelected:
    // Deselecting the others here keeps a single-choice list to one row however that row was
    // selected, also through nxcmdListSetItem.
    if (!(listStyle & kLsMultiple)) ForEachItem(DeselectOther, item, true);
    if (parent) parent->HandleEvent(event);
    return true;
  case nxcmdListDeselected:
  case nxcmdListClicked:
  case nxcmdListDoubleClicked:
    if (parent) parent->HandleEvent(event);
    return true;
  case nxcmdListFirstSelected:
    event.info = nxInfo(ForEachItem(FirstItem, nullptr, true));
    return true;
  case nxcmdScrollChanged: {
    nxScrollBar* const bar = nxInfoPtr<nxScrollBar>(event.info);
    if (!bar || (bar != hBar && bar != vBar)) return true;
    nxScrollStatus s = {};
    if (SendCommand(bar, nxcmdScrollGetStatus, nxInfo(&s)) != 0 || s.maximum < 1) return true;
    if (bar == hBar) {
      hStatus = s;
      if (s.position != xOffset) {
        xOffset = s.position;
        PlaceItems(false);
      }
    } else {
      vStatus = s;
      // Counts rows from 0 in ring order, so position 2 finds the third row. When no row has that
      // number, row stays at the timer and nothing moves.
      nxComponent* row = first;
      int number = 0;
      for (nxComponent* c = first->next; c != first; c = c->next) {
        if (c->SendCommand(c, nxcmdListIsSelected) == 0) continue;
        if (number++ == s.position) {
          row = c;
          break;
        }
      }
      if (row != first && row != topRow) {
        topRow = row;
        PlaceItems(false);
      }
    }
    return true;
  }
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

// --- item ----------------------------------------------------------------------------------

nxListBoxItem::nxListBoxItem(nxListBox* const list, const char* const label, const int itemId,
                             const uint32_t itemMark)
    : nxComponent(list), mark(itemMark), xOffset(0), pixmap(nullptr), indent(0), yOffset(0) {
  state |= NXS_SELECTABLE | NXS_TRANSPARENT;
  SetPalette(kPalListBoxItem);
  SetColor(0, list && list->palette.Count() > 0 ? list->GetColor(0) : 13);
  id = itemId;
  SetText(label);
  // The list took this child before it was selectable: as with any insertion it becomes the
  // focused child when the one before was not.
  if (list && list->focused && list->focused != this && !(list->focused->state & NXS_SELECTABLE)) {
    if (list->state & NXS_FOCUSED) list->SetFocused(this);
    else list->focused = this;
  }
}

nxListBoxItem::~nxListBoxItem() = default;

void nxListBoxItem::SetPixmap(std::unique_ptr<nxTexturePixmap> newPixmap) {
  pixmap = newPixmap.get();
  ownedPixmap = std::move(newPixmap);
  Invalidate(true);
}

// The item only borrows this pixmap, so it must stay alive as long as the item uses it. A pixmap
// the item owned before is deleted, unless it is the same one.
void nxListBoxItem::SetPixmap(nxTexturePixmap* const newPixmap) {
  if (ownedPixmap.get() != newPixmap) ownedPixmap.reset();
  pixmap = newPixmap;
  Invalidate(true);
}

void nxListBoxItem::SetIndent(const int newIndent, const int newYOffset) {
  indent = newIndent;
  yOffset = newYOffset;
  Invalidate(true);
}

// Pixmap and label stand side by side, so widths add up and the taller one sets the height. With
// an indent of 10, a 16 by 16 pixmap and a label of 40 by 12, the size is 10 + 18 + 40 + 4 = 72 by
// 16 + 4 = 20.
void nxListBoxItem::GetPreferredSize(int& w, int& h) {
  w = indent;
  h = yOffset;
  int pixmapBottom = 0;
  if (pixmap) {
    w += pixmap->GetWidth() + 2;
    pixmapBottom = h + pixmap->GetHeight();
  }
  const char* const label = GetText();
  if (label && *label && parent) {
    w += TextWidth(label);
    h += TextHeight();
  }
  h = std::max(h, pixmapBottom);
  w += 4;
  h += 4;
}

void nxListBoxItem::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  nxComponent::SetState(mask, on);
  const uint32_t changed = old ^ state;
  if (changed & NXS_SELECTED) {
    Invalidate(true);
    SendCommand(parent, IsSelected() ? nxcmdListSelected : nxcmdListDeselected, nxInfo(this));
  }
  if (changed & NXS_FOCUSED) {
    Invalidate(true);
    if (state & NXS_FOCUSED) SendCommand(parent, nxcmdListItemFocused, nxInfo(this));
  }
}

bool nxListBoxItem::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case kEvButtonDown:
    if (event.button == 1) {
      // The press comes first, so the selection is up to date when the click reaches the list's
      // parent.
      SendCommand(parent, nxcmdListItemPressed, nxInfo(this));
      SendCommand(parent, nxcmdListClicked, nxInfo(this));
    }
    return true;
  case kEvMouseMove:
    if (app && parent && app->GetMouseCapture() == parent && !(state & NXS_FOCUSED) &&
        parent->GetFocused() != this)
      SendCommand(parent, nxcmdListMakeCurrent, nxInfo(this));
    return true;
  case kEvDoubleClick:
    if (event.button == 1) SendCommand(parent, nxcmdListDoubleClicked, nxInfo(this));
    return true;
  case kEvCommand:
    switch (event.code) {
    case nxcmdListIsSelected:
      event.info = IsSelected() ? kListSelected : kListUnselected;
      return true;
    case nxcmdListSetItem:
      // A nonzero info focuses and selects the row; zero only deselects it and leaves the focus
      // alone.
      if (event.info && parent) parent->SetFocused(this);
      SetState(NXS_SELECTED, event.info != 0);
      return true;
    case nxcmdListIsCut: {
      int w = 0, h = 0;
      GetPreferredSize(w, h);
      // PlaceItems empties the rectangles of rows above the top and clips those at the bottom;
      // both count as cut.
      event.info = bound.IsEmpty() || Height() < h ? 1 : 0;
      return true;
    }
    case nxcmdListXOffset:
      if (event.info != xOffset) {
        xOffset = static_cast<int>(event.info);
        Invalidate(true);
      }
      return true;
    default: break;
    }
    break;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

void nxListBoxItem::Draw() {
  const int w = Width(), h = Height();
  if (IsSelected()) Box(0, 0, w, h, 1);
  int pw = 0, ph = 0;
  GetPreferredSize(pw, ph);
  // The frame uses the preferred height, so on a row clipped at the bottom its lower edge falls
  // outside instead of crossing the visible part.
  if (state & NXS_FOCUSED) BevelRect(0, 0, w, std::max(h, ph), 2, 2);
  int color;
  if (!(state & NXS_SELECTABLE)) color = 3;
  else if (!mark) color = IsSelected() ? 5 : 4;
  else color = IsSelected() ? 7 : 6;
  int x = indent + 2 - xOffset;
  if (pixmap) {
    Pixmap(pixmap, x, (h - pixmap->GetHeight()) / 2 + yOffset);
    x += pixmap->GetWidth() + 2;
  }
  const char* const label = GetText();
  if (label && *label) Text(x, (h - TextHeight() + 1) / 2 + yOffset, color, -1, label);
}
