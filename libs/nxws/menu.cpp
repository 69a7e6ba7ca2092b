/*
 * Builds and runs a tree of menus, each a bar or a popup of columns, in which an item may hold one
 * submenu. Keys and mouse events go down from a menu through its current item to that item's
 * submenu, while commands climb back until they reach a menu whose parent does not answer them;
 * that one acts as the root, takes the mouse capture and ends the menu. Opening a submenu merely
 * changes the flag submenuOpen and the current item and invalidates the item: the submenu is shown
 * or hidden when the item is next drawn. Items have no useful positions until PlaceItems has run.
 */
#include "nxws/menu.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/label.h"
#include "nxws/skin.h"

namespace {

const char* const kMenuTexture = "img/NXWS/menu.png";
const int kMarkSize = 9;

// The check mark and the submenu arrow, shared by all items and made once an item is drawn
// with a skin at hand; they go with the last item.
int itemCount = 0;
std::unique_ptr<nxTexturePixmap> checkMark;
std::unique_ptr<nxTexturePixmap> submenuArrow;
bool marksTried = false;

void LoadMarks(nxApplication* const app) {
  // Without an application nothing is recorded, so a later draw tries again. With one, the attempt
  // counts even if it yields no pixmaps; Draw therefore tests each mark before using it.
  if (marksTried || !app) return;
  marksTried = true;
  checkMark = NewSkinPixmap(app, kMenuTexture, 0, 0, kMarkSize, kMarkSize);
  submenuArrow = NewSkinPixmap(app, kMenuTexture, kMarkSize, 0, kMarkSize, kMarkSize);
}

void FreeMarks() {
  checkMark.reset();
  submenuArrow.reset();
  marksTried = false;
}

bool Usable(const nxComponent* const c) {
  return (c->state & NXS_SELECTABLE) && !(c->state & NXS_DISABLED);
}

bool IsMouse(const int type) {
  return type == kEvMouseMove || type == kEvButtonDown || type == kEvButtonUp ||
         type == kEvDoubleClick;
}

}  // namespace

// --- menu ---------------------------------------------------------------------------------

nxMenu::nxMenu(nxComponent* const parentComponent, const int style, const uint32_t flags)
    : nxComponent(parentComponent),
      borderW(0),
      borderH(0),
      menuStyle(style),
      menuFlags(flags),
      firstItem(nullptr),
      lastCurrent(nullptr),
      prevFocus(nullptr),
      submenuOpen(false),
      current(nullptr),
      openedByPress(false) {
  // The borders must match the lines that Draw paints, since items are placed right inside them:
  // one bevel for a framed menu, two lines above and below for a bar, two nested bevels for the 3D
  // style.
  switch (style) {
  case kMsFramed: borderW = borderH = 1; break;
  case kMsBar: borderH = 2; break;
  case kMs3D: borderW = borderH = 2; break;
  default: break;
  }
  SetPalette(kPalMenu);
  state |= NXS_SELECTABLE;
  if (style != kMsBar) state |= NXS_TOPSELECT;
}

nxMenu::~nxMenu() { current = lastCurrent = firstItem = prevFocus = nullptr; }

// An item's destructor does not clear the pointers its menu keeps, so current, lastCurrent and
// firstItem are tested here against the present children before they are used.
bool nxMenu::HasItem(const nxComponent* const item) const { return HasChild(item); }

// Falls back to the focused child when the remembered item is gone. The result can be null in a
// menu without children, so callers test it or pass it on as "no item".
nxComponent* nxMenu::FirstItem() const { return HasItem(firstItem) ? firstItem : focused; }

nxComponent* nxMenu::ItemAt(const int x, const int y) {
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->prev)
    if (c->IsVisible() && c->bound.Contains(x, y)) return c;
  return nullptr;
}

// Goes through SetRect, not just the bounds, because an item's SetRect also moves its submenu,
// which has to start at the right edge of the widened column.
void nxMenu::SetColumnWidth(nxComponent* first, const int count, const int width) {
  nxComponent* c = first;
  for (int i = 0; i < count && c; i++, c = c->next)
    c->SetRect(c->bound.xmin, c->bound.ymin, c->bound.xmin + width, c->bound.ymax);
}

void nxMenu::PlaceItems() {
  nxComponent* c = top;
  // Submenus are laid out first, down the whole tree: the SetRect calls below position each one by
  // its width and height, which must be final by then.
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next) SendCommand(c, nxcmdMenuPlace);
  if (!HasItem(firstItem)) firstItem = focused;
  if (!firstItem) return;
  const bool bar = IsBar();
  int x = borderW, y = borderH, right = 0, bottom = 0;
  int columnWidth = 0, columnCount = 0, previousHeight = 0;
  nxComponent* columnStart = firstItem;
  nxComponent* rightStart = nullptr;
  c = firstItem;
  // The children form a ring, so the count ends the walk. In a popup, items stack until one has
  // kMiBreak, which starts a column 2 pixels further right. With borders of 2 and items 80 and 100
  // wide and 18 high, the second item lies at y 20, both become 100 wide, and a break puts the
  // next item at x 104, y 2. In a bar every item is its own column, without a gap.
  for (int n = ChildCount(); n > 0; n--, c = c->next) {
    const uint32_t style = uint32_t(SendCommand(c, nxcmdMenuQueryStyle));
    if (c != firstItem) {
      if ((style & kMiBreak) || bar) {
        x += columnWidth + (bar ? 0 : 2);
        if (!bar) SetColumnWidth(columnStart, columnCount, columnWidth);
        y = borderH;
        columnStart = c;
        columnWidth = columnCount = 0;
      } else {
        y += previousHeight;
      }
    }
    // In a bar the first kMiBreak instead marks where the right-aligned group begins. Its items
    // are first placed from the left like the others and moved below.
    if (bar && (style & kMiBreak) && !rightStart) rightStart = c;
    int w = 0, h = 0;
    c->GetPreferredSize(w, h);
    if (bar) y = (Height() - h) / 2;
    c->SetRect(x, y, x + w, y + h);
    right = std::max(right, x + w);
    bottom = std::max(bottom, y + h);
    columnWidth = std::max(columnWidth, w);
    columnCount++;
    previousHeight = h;
  }
  // Until now the last column has its items' own widths; a popup then sizes itself around its
  // contents, keeping its top left corner. A bar keeps the size it was given.
  if (!bar) {
    SetColumnWidth(columnStart, columnCount, columnWidth);
    nxComponent::SetRect(bound.xmin, bound.ymin, bound.xmin + right + borderW,
                         bound.ymin + bottom + borderH);
    return;
  }
  if (!rightStart) return;
  // The items from the break on sit at the right end, in their order.
  int end = Width() - borderW;
  // Goes backwards from the last item, which precedes the first in the ring. In a bar 400 wide
  // with right-hand items of 50 and 60, the last gets 340 to 400 and the one before it 290 to 340.
  for (c = firstItem->prev;; c = c->prev) {
    const int w = c->Width();
    c->SetRect(end - w, c->bound.ymin, end, c->bound.ymax);
    end -= w;
    if (c == rightStart || c == firstItem) break;
  }
}

// A null item is valid and leaves the menu without a current item; a component that is not a child
// is refused. The parameter open can only turn submenuOpen on, and folding goes through
// nxcmdMenuSetOpen.
bool nxMenu::SetCurrent(nxComponent* const item, const bool open) {
  if (item && !IsChild(item)) return false;
  if (item != current) {
    if (HasItem(current)) {
      current->SetState(NXS_FOCUSED, false);
      current->Invalidate(false);
    }
    current = item;
    if (item) {
      item->SetState(NXS_FOCUSED, true);
      item->Invalidate(false);
    }
  }
  // Kept when the current item is cleared, so that the keyboard can come back to the same item
  // later.
  if (item) lastCurrent = item;
  if (open && !submenuOpen) {
    submenuOpen = true;
    // The redraw is what makes the submenu appear, as the item shows it from its Draw.
    if (current) current->Invalidate(false);
  }
  return true;
}

// Moves by position, not by child order: Up and Down look at items with the same left edge, Left
// and Right at items with the same top edge. With items at x 0, 40 and 90, Right goes from 40 to
// 90, and from 90, with nothing ahead, to the smallest position, 0. Returns false when no usable
// item lines up.
bool nxMenu::MoveCurrent(const int direction) {
  // Without a current item the direction is ignored: the first usable item, counted from the last
  // current one, becomes current.
  if (!HasItem(current)) {
    current = nullptr;
    nxComponent* start = HasItem(lastCurrent) ? lastCurrent : FirstItem();
    nxComponent* c = start;
    for (int n = ChildCount(); n > 0 && c; n--, c = c->next)
      if (Usable(c)) return SetCurrent(c, false);
    return false;
  }
  const bool vertical = direction == kKeyUp || direction == kKeyDown;
  const bool forward = direction == kKeyDown || direction == kKeyRight;
  const int here = vertical ? current->bound.ymin : current->bound.xmin;
  nxComponent* nearest = nullptr;
  nxComponent* farthest = nullptr;
  int nearestPos = 0, farthestPos = 0;
  nxComponent* c = current->next;
  for (int n = ChildCount(); n > 1 && c && c != current; n--, c = c->next) {
    if (!Usable(c)) continue;
    if (vertical ? c->bound.xmin != current->bound.xmin : c->bound.ymin != current->bound.ymin)
      continue;
    const int pos = vertical ? c->bound.ymin : c->bound.xmin;
    const bool ahead = forward ? pos > here : pos < here;
    if (ahead && (!nearest || (forward ? pos < nearestPos : pos > nearestPos))) {
      nearest = c;
      nearestPos = pos;
    }
    // Wrapping around goes to the far end on the other side.
    if (!ahead && (!farthest || (forward ? pos < farthestPos : pos > farthestPos))) {
      farthest = c;
      farthestPos = pos;
    }
  }
  nxComponent* const to = nearest ? nearest : farthest;
  if (!to) return false;
  return SetCurrent(to, false);
}

// A menu command that has been taken comes back as 0, so another result means that no menu further
// up exists and this is the root. The code must not be 0 itself, or it would look as if it had
// been taken.
void nxMenu::Close(const int code) {
  if (SendCommand(parent, nxcmdMenuClose, code) != 0) {
    // The root of the tree.
    if (app && app->GetModal() == this) app->Dismiss(code);
    if (parent && parent->GetFocused() == this && parent->HasChild(prevFocus))
      parent->SetFocused(prevFocus);
  }
  if (app && app->GetMouseCapture() == this) app->CaptureMouse(nullptr);
}

// Searches depth first, since each item also asks its submenu, and returns the first match. Items
// write 0 into the info when they have none; otherwise the command number itself would come back
// and be read as a pointer.
nxMenuItem* nxMenu::FindItem(const int command) {
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next) {
    nxMenuItem* const found = nxInfoPtr<nxMenuItem>(SendCommand(c, nxcmdMenuFindItem, command));
    if (found) return found;
  }
  return nullptr;
}

void nxMenu::SetItemChecked(nxMenu* const menu, const int command, const bool checked) {
  if (!menu) return;
  if (nxMenuItem* const item = menu->FindItem(command))
    menu->SendCommand(item, nxcmdMenuCheck, checked ? 1 : 0);
}

bool nxMenu::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  const bool changed = nxComponent::SetRect(xmin, ymin, xmax, ymax);
  // A bar centres its items in its height and aligns some to its right end, so a new size needs a
  // new layout. Popups take their size from the layout instead.
  if (changed && IsBar()) PlaceItems();
  return changed;
}

void nxMenu::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  nxComponent::SetState(mask, on);
  // Holds just the bits that really flipped, so that setting a state twice neither hides the menu
  // nor replaces the remembered focus.
  const uint32_t changed = old ^ state;
  if ((menuFlags & kMfHideonblur) && (changed & NXS_FOCUSED) && !(state & NXS_FOCUSED)) Hide();
  // Remembers who had the focus when the menu is shown or focused, for Close to restore. The menu
  // itself is not recorded, or Close would hand the focus back to the closing menu.
  if ((changed & state & (NXS_VISIBLE | NXS_FOCUSED)) && parent && parent->GetFocused() != this)
    prevFocus = parent->GetFocused();
  if ((changed & (NXS_VISIBLE | NXS_FOCUSED)) && HasItem(current)) current->Invalidate(false);
}

// Lets Alt with a hot key reach the menu while the focus is elsewhere, provided the parent is
// focused and the menu visible. Alt together with Ctrl is not taken.
bool nxMenu::PreHandleEvent(nxInputEvent& event) {
  if (event.Type == kEvKeyDown && parent && (parent->state & NXS_FOCUSED) && IsVisible() &&
      !(state & NXS_FOCUSED) && (event.shift & kModAlt) && !(event.shift & kModCtrl)) {
    nxComponent* c = FirstItem();
    for (int n = ChildCount(); n > 0 && c; n--, c = c->next) {
      if (!c->HandleEvent(event)) continue;
      // The focus comes after the item has answered: Activate closes only a focused menu, so
      // nothing is closed here, and an item that opened its submenu can then draw as current and
      // show it.
      Select();
      return true;
    }
  }
  return nxComponent::PreHandleEvent(event);
}

bool nxMenu::HandleEvent(nxInputEvent& event) {
  if (!HasItem(current)) current = nullptr;
  switch (event.Type) {
  case kEvKeyDown:
    // The current item, and through it an open submenu, gets the key first, so the deepest open
    // menu decides before its ancestors do.
    if ((state & NXS_FOCUSED) && current && current->HandleEvent(event)) return true;
    switch (event.key) {
    case kKeyEnter:
      if (!current) return false;
      SendCommand(current, nxcmdActivate);
      return true;
    case kKeyEsc:
      if (SendCommand(parent, nxcmdMenuSetOpen, 0) != 0) return false;
      Close(nxcmdCancel);
      return true;
    case kKeyUp:
    case kKeyLeft:
    case kKeyRight: MoveCurrent(event.key); return true;
    case kKeyDown:
      // Items of a bar have different left edges, so Down finds no neighbour there and opens the
      // submenu instead. If the bar had no current item, the first press only picks one.
      if (!MoveCurrent(event.key) && IsBar() && !submenuOpen)
        SendCommand(this, nxcmdMenuSetOpen, 1);
      return true;
    default: {
      nxComponent* c = FirstItem();
      for (int n = ChildCount(); n > 0 && c; n--, c = c->next)
        if (c->HandleEvent(event)) return true;
      return false;
    }
    }
  case kEvButtonDown:
  case kEvDoubleClick:
    if (event.button != 1) break;
    // The press that opens a menu is not a choice: its release leaves the menu open.
    openedByPress = !(state & NXS_FOCUSED);
    Select();
    // The request climbs to the root, which captures the mouse for the whole tree and passes
    // events down. A result other than 0 means that this menu is the root.
    if (SendCommand(parent, nxcmdMenuCapture, nxInfo(this)) != 0 && app) app->CaptureMouse(this);
    return HoverAndForward(event);
  case kEvMouseMove: return HoverAndForward(event);
  case kEvButtonUp: {
    if (event.button != 1) break;
    const bool opened = openedByPress;
    openedByPress = false;
    nxComponent* const item = ItemAt(event.x, event.y);
    // The menu's own items come before the open submenu. A release that neither hits cancels the
    // menu, unless the matching press has just opened it.
    if (item) {
      SendCommand(item, nxcmdActivate);
      // A second click on an open bar item folds its submenu away.
      if (!opened && IsBar() && item->GetTop()) Close(nxcmdCancel);
    } else if (!ForwardToCurrent(event) && !opened) {
      Close(nxcmdCancel);
    }
    return true;
  }
  case kEvCommand: return HandleMenuCommand(event);
  default: break;
  }
  if (ForwardToCurrent(event)) return true;
  return nxComponent::HandleEvent(event);
}

bool nxMenu::HoverAndForward(nxInputEvent& event) {
  if (state & NXS_FOCUSED) {
    nxComponent* const item = ItemAt(event.x, event.y);
    nxComponent* const sub = current ? current->GetTop() : nullptr;
    const bool captured = app && app->GetMouseCapture();
    // Outside the items, the current one is dropped only while the mouse is captured and no
    // submenu of it is showing. Otherwise moving the pointer from an item into its submenu would
    // fold that submenu.
    if (item || (captured && !(sub && sub->IsVisible()))) SetCurrent(item, true);
  }
  ForwardToCurrent(event);
  return true;
}

// Mouse positions become relative to the current item: x 55 over an item starting at 40 arrives as
// 15. The shift is made in a copy, so the caller's event keeps its coordinates.
bool nxMenu::ForwardToCurrent(nxInputEvent& event) {
  if (!current) return false;
  if (!IsMouse(event.Type)) return current->HandleEvent(event);
  nxInputEvent local = event;
  local.x -= current->bound.xmin;
  local.y -= current->bound.ymin;
  return current->HandleEvent(local);
}

bool nxMenu::HandleMenuCommand(nxInputEvent& event) {
  switch (event.code) {
  // Asks upwards first, so that only the root runs Close for itself; the 0 then tells the sender
  // that a menu has dealt with it.
  case nxcmdMenuClose: {
    const intptr_t code = event.info;
    if (SendCommand(parent, nxcmdMenuClose, code) != 0) Close(int(code));
    event.info = 0;
    return true;
  }
  case nxcmdMenuPlace: PlaceItems(); return true;
  case nxcmdMenuCapture:
    if (SendCommand(parent, nxcmdMenuCapture, event.info) != 0 && app) app->CaptureMouse(this);
    event.info = 0;
    return true;
  case nxcmdMenuSetCurrent:
    if (SetCurrent(nxInfoPtr<nxComponent>(event.info), false)) event.info = 0;
    return true;
  // Prefers the item that was current last and then the first one. An item that is already current
  // stays.
  case nxcmdMenuEnsureCurrent:
    if (!current && HasItem(lastCurrent)) SetCurrent(lastCurrent, false);
    if (!current) SetCurrent(FirstItem(), false);
    return true;
  case nxcmdMenuQueryOpen: event.info = submenuOpen; return true;
  case nxcmdMenuSetOpen: {
    const bool on = event.info != 0;
    if (on != submenuOpen) {
      submenuOpen = on;
      if (current) current->Invalidate(false);
      // Answers with the menu only if the flag changed. A request to fold when nothing is open
      // leaves 0, which is how Esc learns that there is nothing to fold and closes the menu.
      event.info = nxInfo(this);
    }
    return true;
  }
  // Commands of chosen items are not known here and climb on through items and menus until the
  // parent of the root receives them.
  default: return parent && parent->HandleEvent(event);
  }
}

void nxMenu::Draw() {
  const int w = Width(), h = Height();
  switch (menuStyle) {
  case kMsFramed: BevelRect(0, 0, w, h, 3, 3); break;
  case kMsBar:
    Line(0, 0, w - 1, 0, 4);
    Line(0, 1, w - 1, 1, 2);
    Line(0, h - 2, w - 1, h - 2, 1);
    Line(0, h - 1, w - 1, h - 1, 3);
    break;
  case kMs3D:
    BevelRect(0, 0, w, h, 3, 4);
    BevelRect(1, 1, w - 1, h - 1, 1, 2);
    break;
  default: break;
  }
  Box(borderW, borderH, w - borderW, h - borderH, 0);
  if (IsBar()) return;
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next) {
    // The two lines fill the 2 pixel gap that PlaceItems leaves before a column: one starting at x
    // 104 has them at 102 and 103. Bars have returned already, as a break there means right
    // alignment.
    if (!(uint32_t(SendCommand(c, nxcmdMenuQueryStyle)) & kMiBreak)) continue;
    const int x = c->bound.xmin;
    Line(x - 2, borderH, x - 2, h - borderH - 1, 2);
    Line(x - 1, borderH, x - 1, h - borderH - 1, 1);
  }
}

// --- item ---------------------------------------------------------------------------------

void nxMenuItem::Setup(const uint32_t style, const int itemCommand) {
  // Shared by all constructors, so that each item is counted once, matching the decrement in the
  // destructor that frees the marks. The id equals the command and is 0 for submenu items and
  // separators.
  shortcut.clear();
  hotKey = -1;
  itemStyle = style;
  command = itemCommand;
  id = itemCommand;
  itemCount++;
  SetPalette(kPalMenuItem);
}

nxMenuItem::nxMenuItem(nxMenu* const menu, const char* const label, const int itemCommand,
                       const uint32_t style)
    : nxComponent(menu) {
  Setup(style, itemCommand);
  state |= NXS_SELECTABLE;
  SetText(label);
}

nxMenuItem::nxMenuItem(nxMenu* const menu, const char* const label, nxMenu* const submenu,
                       const uint32_t style)
    : nxComponent(menu) {
  Setup(style, 0);
  state |= NXS_SELECTABLE;
  SetText(label);
  if (submenu) {
    Insert(submenu);
    if (menu && menu->GetClipParent()) menu->GetClipParent()->AddClipChild(submenu);
    // A submenu is shown and hidden by its item's Draw, so it must not also hide itself on losing
    // the focus.
    submenu->menuFlags &= ~kMfHideonblur;
    submenu->Hide();
  }
}

nxMenuItem::nxMenuItem(nxMenu* const menu, const uint32_t style) : nxComponent(menu) {
  // Separators are not made selectable, so the arrow keys pass over them and they are never drawn
  // highlighted.
  Setup(style | kMiSeparator, 0);
}

nxMenuItem::~nxMenuItem() {
  // The submenu goes first, while this is still an item of its menu.
  DeleteAll();
  if (--itemCount == 0) FreeMarks();
}

// The cast relies on an item having no child other than its submenu, just as Menu relies on items
// being created in an nxMenu.
nxMenu* nxMenuItem::Submenu() const { return static_cast<nxMenu*>(top); }

nxMenu* nxMenuItem::Menu() const { return static_cast<nxMenu*>(parent); }

void nxMenuItem::SetText(const char* const label) {
  text.reset();
  shortcut.clear();
  hotKey = -1;
  if (label) {
    // "Save\tCtrl+S" gives the text "Save" and the shortcut "Ctrl+S". The shortcut is only
    // measured and drawn; it does not make the item react to that key. A new label can change the
    // preferred width, which takes effect at the next PlaceItems.
    const char* const tab = std::strchr(label, '\t');
    const size_t n = tab ? size_t(tab - label) : std::strlen(label);
    PrepareLabel(std::string(label, n).c_str(), text, hotKey);
    if (tab) shortcut = tab + 1;
  }
  Invalidate(false);
}

void nxMenuItem::GetPreferredSize(int& w, int& h) {
  w = h = 0;
  nxMenu* const menu = Menu();
  if (itemStyle & kMiSeparator) {
    if (menu && menu->IsBar()) {
      w = 4;
      h = std::max(0, menu->Height() - 4);
    } else {
      // Based on the menu's width before this layout; SetColumnWidth later stretches the separator
      // to its column.
      w = std::max(0, (menu ? menu->Width() : 0) - 22);
      h = 4;
    }
    return;
  }
  if (!parent || !text) return;
  // Draw leaves 11 pixels at each end, together 22, and at least 20 between text and shortcut. A
  // text of 50 and a shortcut of 30 need 122: the text ends at 61 and the shortcut starts at 81.
  w = TextWidth(text.get()) + (shortcut.empty() ? 0 : TextWidth(shortcut.c_str()) + 20) + 22;
  h = TextHeight() + 4;
}

bool nxMenuItem::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  const bool changed = nxComponent::SetRect(xmin, ymin, xmax, ymax);
  nxMenu* const sub = Submenu();
  nxMenu* const menu = Menu();
  // The submenu is placed even if the item did not move, because its own size may have changed.
  if (!sub || !menu) return changed;
  const int sw = sub->Width(), sh = sub->Height();
  if (menu->IsBar()) {
    int x = 0;
    // Shifts a submenu left when it would pass the bar's right end. For an item at 350 in a bar
    // 400 wide and a submenu of 120, out is 70, so x is -70 and the submenu ends exactly at 400.
    const int out = bound.xmin + sw - menu->Width();
    if (out > 0) x -= out;
    sub->SetRect(x, Height(), x + sw, Height() + sh);
  } else {
    sub->SetRect(Width(), 0, Width() + sw, sh);
  }
  return changed;
}

// Closes the menu before sending the command, so the focus is already back where it was when the
// command is handled. The menu and this item are still used afterwards and must survive the
// closing.
void nxMenuItem::Activate() {
  nxMenu* const menu = Menu();
  if (!menu) return;
  if (Submenu()) SendCommand(menu, nxcmdMenuSetOpen, 1);
  SendCommand(menu, nxcmdMenuSetCurrent, nxInfo(this));
  if (!Submenu() && !(itemStyle & kMiStayopen) && (menu->state & NXS_FOCUSED))
    SendCommand(menu, nxcmdMenuClose, command ? command : nxcmdCancel);
  if (command != 0) SendCommand(menu, command, nxInfo(this));
}

bool nxMenuItem::HandleEvent(nxInputEvent& event) {
  nxMenu* const sub = Submenu();
  nxMenu* const menu = Menu();
  const bool subShown = sub && sub->IsVisible();
  const bool bar = menu && menu->IsBar();
  // The submenu's bounds are relative to this item, so mouse positions are shifted once more. It
  // is asked before the item itself, and only what it declines is handled below.
  if (subShown && IsMouse(event.Type)) {
    nxInputEvent local = event;
    local.x -= sub->bound.xmin;
    local.y -= sub->bound.ymin;
    if (sub->HandleEvent(local)) return true;
  } else if (subShown && (event.Type == kEvKeyDown || event.Type == kEvKeyUp)) {
    if (sub->HandleEvent(event)) return true;
  }
  switch (event.Type) {
  case kEvButtonUp:
    if (event.button == 1 && nxIntRect(0, 0, Width(), Height()).Contains(event.x, event.y)) {
      Activate();
      return true;
    }
    break;
  case kEvKeyDown:
    if (IsLabelHotKey(text.get(), hotKey, event) && !(state & NXS_DISABLED)) {
      Activate();
      return true;
    }
    if (event.key == kKeyLeft && subShown && !bar) {
      SendCommand(menu, nxcmdMenuSetOpen, 0);
      return true;
    }
    // The menu offers Right to its current item before moving, so in a popup it opens the submenu,
    // and in a bar it goes on to the next item.
    if (event.key == kKeyRight && sub && !subShown && !bar) {
      SendCommand(menu, nxcmdMenuSetOpen, 1);
      return true;
    }
    // The submenu, the only child, has had the key already.
    return false;
  case kEvKeyUp: return false;
  case kEvCommand:
    switch (event.code) {
    case nxcmdActivate: Activate(); break;
    case nxcmdMenuClose:
    case nxcmdMenuSetOpen: event.info = SendCommand(menu, event.code, event.info); break;
    case nxcmdMenuPlace: SendCommand(sub, nxcmdMenuPlace); break;
    case nxcmdMenuCapture:
      SendCommand(menu, nxcmdMenuCapture, nxInfo(this));
      event.info = 0;
      break;
    case nxcmdMenuCheck:
      if (event.info) itemStyle |= kMiChecked;
      else itemStyle &= ~kMiChecked;
      Invalidate(false);
      break;
    case nxcmdMenuQueryStyle: event.info = intptr_t(itemStyle); break;
    case nxcmdMenuFindItem:
      // An item with command 0 never matches, so searching cannot turn up a separator or a plain
      // submenu item.
      if (command != 0 && event.info == command) event.info = nxInfo(this);
      else event.info = sub ? nxInfo(sub->FindItem(int(event.info))) : 0;
      break;
    default: return menu && menu->HandleEvent(event);
    }
    return true;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

void nxMenuItem::Draw() {
  nxMenu* const menu = Menu();
  if (!menu) return;
  LoadMarks(app);
  const int w = Width(), h = Height();
  const bool bar = menu->IsBar();
  // Losing the menu's focus is enough to end this, and with it the submenu shown below;
  // nxMenu::SetState invalidates the current item for that reason.
  const bool isCurrent =
      menu->current == this && (menu->state & NXS_FOCUSED) && (state & NXS_SELECTABLE);
  nxMenu* const sub = Submenu();
  if (sub && !(state & NXS_DISABLED)) {
    if (menu->submenuOpen && isCurrent) {
      if (!sub->IsVisible()) {
        // Folds whatever the submenu had open earlier, so it appears without a further level
        // unfolded.
        SendCommand(sub, nxcmdMenuSetOpen, 0);
        sub->Show(true);
        // Opened by keyboard, the submenu gets a current item at once for the arrow keys to start
        // from. While the mouse is captured, the pointer chooses it.
        if (!sub->current && !(app && app->GetMouseCapture()))
          SendCommand(sub, nxcmdMenuEnsureCurrent);
      }
    } else if (sub->IsVisible()) {
      sub->Hide();
      // Clears the current item only; the submenu's lastCurrent remains, and opening it by
      // keyboard returns there.
      SendCommand(sub, nxcmdMenuSetCurrent, 0);
    }
  }
  Box(0, 0, w, h, isCurrent ? 1 : 0);
  const int color = !(state & NXS_SELECTABLE) ? 4 : isCurrent ? 3 : 2;
  if (text) {
    Text(11, 2, color, -1, text.get());
    DrawHotKeyMark(11, 2, text.get(), hotKey, color);
  }
  if (!shortcut.empty())
    Text(w - (TextWidth(shortcut.c_str()) + 11), 2, color, -1, shortcut.c_str());
  if (itemStyle & kMiSeparator) {
    if (bar) {
      Line(w / 2, 0, w / 2, h - 1, 5);
      Line(w / 2 + 1, 0, w / 2 + 1, h - 1, 6);
    } else {
      Line(0, h / 2, w - 1, h / 2, 5);
      Line(0, h / 2 + 1, w - 1, h / 2 + 1, 6);
    }
  }
  if ((itemStyle & kMiChecked) && checkMark) Pixmap(checkMark.get(), 1, (h - 8) / 2);
  if (sub && !bar && submenuArrow) Pixmap(submenuArrow.get(), w - 9, (h - 8) / 2);
}
