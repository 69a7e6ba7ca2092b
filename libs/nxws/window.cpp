/*
 * Builds a framed window out of child components that are found again by their ids, and keeps them
 * arranged. SetRect is the centre of the layout: it places the title row, then takes strips for
 * the menu bar and the dialog off a content rectangle and gives the client what is left. The
 * setters of border, title and menu sizes store a value and run SetRect again through Relayout.
 * Mouse events go to the base class first and become a drag of the window only when it does not
 * take them. The title bar and the system menu act back on the window: one starts its drags, the
 * other releases its button.
 */
#include "nxws/window.h"

#include <algorithm>
#include <cstring>

#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "engine/texturepixmap.h"
#include "nxws/skin.h"

namespace {

// Thickness of the frame in pixels: style 0 has none, style 1 has 3, and every other style has 4.
int BorderFor(const int frameStyle) { return frameStyle == 0 ? 0 : frameStyle == 1 ? 3 : 4; }

}  // namespace

// --- window -------------------------------------------------------------------------------

nxWindow::nxWindow(nxComponent* const parentComponent, const char* const title,
                   const uint32_t style, const int frame)
    : nxComponent(parentComponent),
      windowStyle(style),
      frameStyle(frame),
      borderW(BorderFor(frame)),
      borderH(BorderFor(frame)),
      titleHeight(16),
      menuBarHeight(16) {
  state |= NXS_SELECTABLE | NXS_TOPSELECT;
  dragStyle |= kDragSize;
  SetPalette(kPalWindow);

  // The button is made and given its id before the menu, because the menu keeps a pointer to it
  // and the Hide below looks it up by that id.
  if (style & kWsSysmenu) {
    nxButton* const button = new nxButton(this, nxcmdSystemMenu, 0, kBfFlat);
    button->id = kWidSysmenubutton;
    SetTitleButtonBitmaps(button, "SYSMNUN", "SYSMNUP");
    nxSystemMenu* const menu = new nxSystemMenu(this, kMs3D, kMfHideonblur, button);
    menu->id = kWidSysmenu;
    if (style & kWsMaximize) new nxMenuItem(menu, "~Maximize", nxcmdMaximize);
    if (style & kWsHide) new nxMenuItem(menu, "~Hide", nxcmdHide);
    // An item without text or command goes in front of Close only when Maximize or Hide stands
    // above it.
    if (style & (kWsMaximize | kWsHide)) new nxMenuItem(menu);
    new nxMenuItem(menu, "~Close", nxcmdClose);
    menu->PlaceItems();
    menu->Hide();
  }
  struct TitleButton {
    uint32_t bit;
    int command, id;
    const char *normal, *pressed;
  };
  static const TitleButton kButtons[] = {
      {kWsClose, nxcmdClose, kWidClose, "CLOSEN", "CLOSEP"},
      {kWsHide, nxcmdHide, kWidHide, "HIDEN", "HIDEP"},
      {kWsMaximize, nxcmdMaximize, kWidMaximize, "MAXN", "MAXP"}};
  // The order of the table does not decide where the buttons stand: SetRect looks each one up by
  // id and places it.
  for (const TitleButton& b : kButtons) {
    if (!(style & b.bit)) continue;
    nxButton* const button = new nxButton(this, b.command, 0, kBfFlat);
    button->id = b.id;
    SetTitleButtonBitmaps(button, b.normal, b.pressed);
  }
  // With a title bar the text is kept in the bar, otherwise in the window itself. SetText and
  // GetText make the same choice later.
  if (style & kWsTitlebar) new nxTitleBar(this, title);
  else nxComponent::SetText(title);
  if (style & kWsMenubar) (new nxMenu(this, kMsBar, 0))->id = kWidMenubar;
  if (style & kWsDialog) {
    // Positions 0x000 and 0x100 (top and bottom) make a horizontal band, 0x200 and 0x300 (left and
    // right) a vertical one. SetRect draws the same line at 0x100.
    const uint32_t pos = style & kWsDialogpos;
    nxDialog* const dialog = new nxDialog(this, pos <= 0x100 ? kDfHband : kDfVband);
    dialog->id = kWidDialog;
    dialog->SetState(NXS_SELECTABLE, false);
  }
}

nxWindow::~nxWindow() {}

void nxWindow::SetTitleButtonBitmaps(nxButton* const button, const char* const normal,
                                     const char* const pressed) {
  // A null button is accepted, so that Maximize and Restore can pass on the result of GetChild for
  // a window that has no maximize button.
  if (!button || !app) return;
  std::unique_ptr<nxTexturePixmap> images[2];
  const char* const names[2] = {normal, pressed};
  for (int i = 0; i < 2; i++) {
    int x, y, w, h;
    if (FindSkinRect(app->titleButtonDefs.get(), names[i], x, y, w, h))
      images[i] = NewSkinPixmap(app, app->titleButtonImage.c_str(), x, y, w, h);
  }
  // A pressed image is of no use without the normal one, so both are dropped when the normal image
  // is not found. The button then gets two null pointers.
  if (!images[0]) images[1].reset();
  button->SetBitmaps(std::move(images[0]), std::move(images[1]));
}

nxComponent* nxWindow::TitleBar() { return GetChild(kWidTitlebar); }

void nxWindow::SetText(const char* const title) {
  if (nxComponent* const bar = TitleBar()) bar->SetText(title);
  else nxComponent::SetText(title);
}

void nxWindow::GetText(char* const buffer, const int size) const {
  nxComponent* const bar = const_cast<nxWindow*>(this)->TitleBar();
  if (bar) bar->GetText(buffer, size);
  else if (buffer && size > 0) buffer[0] = 0;
}

const char* nxWindow::GetText() const {
  nxComponent* const bar = const_cast<nxWindow*>(this)->TitleBar();
  return bar ? bar->GetText() : nxComponent::GetText();
}

// Lays out the children in the window's own coordinates. The layout runs even when the base class
// reports no change, and Relayout depends on this: it passes the present bounds after only a
// border or a height has changed. The result tells only whether the rectangle itself changed.
bool nxWindow::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  const bool changed = nxComponent::SetRect(xmin, ymin, xmax, ymax);
  const int w = Width(), h = Height();
  int left = borderW, right = w - borderW;
  const int top = borderH, b = titleHeight;
  if (nxComponent* const c = GetChild(kWidSysmenubutton)) {
    c->SetRect(left, top, left + b, top + b);
    left += b;
  }
  // Fills the title row from the right edge inwards. With a width of 200, a border of 4 and a
  // title height of 16, close gets 180 to 196, maximize 164 to 180 and hide 148 to 164. A button
  // that is missing leaves no gap, since the edge moves only for those found.
  for (const int id : {kWidClose, kWidMaximize, kWidHide}) {
    nxComponent* const c = GetChild(id);
    if (!c) continue;
    c->SetRect(right - b, top, right, top + b);
    right -= b;
  }
  // The title bar comes last in its row because it takes whatever the buttons left between them.
  if (nxComponent* const c = TitleBar()) c->SetRect(left, top, right, top + b);

  nxIntRect content(borderW, (windowStyle & kWsTitlerow) ? top + b : top, w - borderW, h - borderH);
  // The system menu lies over the content at its upper left corner, keeps its own size and takes
  // no room from the other children.
  if (nxComponent* const c = GetChild(kWidSysmenu))
    c->SetRect(content.xmin, content.ymin, content.xmin + c->Width(), content.ymin + c->Height());
  if (nxComponent* const c = GetChild(kWidMenubar)) {
    c->SetRect(content.xmin, content.ymin, content.xmax, content.ymin + menuBarHeight);
    content.ymin += menuBarHeight;
  }
  // The menu bar has already been taken off here, so a dialog at the top starts below it, and one
  // at the side begins at its lower edge.
  if (nxComponent* const d = GetChild(kWidDialog)) {
    const uint32_t pos = windowStyle & kWsDialogpos;
    const bool horizontalBand = pos <= 0x100;
    // The dialog learns the length of its side first: its preferred size may depend on it.
    if (horizontalBand)
      d->SetRect(content.xmin, d->bound.ymin, content.xmax, d->bound.ymin + d->Height());
    else d->SetRect(d->bound.xmin, content.ymin, d->bound.xmin + d->Width(), content.ymax);
    int dw = 0, dh = 0;
    d->GetPreferredSize(dw, dh);
    // The dialog takes its strip from one side and the content shrinks by as much. At the bottom,
    // with a preferred height of 30 and a content that ends at 196, it gets 166 to 196 and the
    // content then ends at 166.
    switch (pos) {
    case 0x000:
      d->SetRect(content.xmin, content.ymin, content.xmax, content.ymin + dh);
      content.ymin += dh;
      break;
    case 0x100:
      d->SetRect(content.xmin, content.ymax - dh, content.xmax, content.ymax);
      content.ymax -= dh;
      break;
    case 0x200:
      d->SetRect(content.xmin, content.ymin, content.xmin + dw, content.ymax);
      content.xmin += dw;
      break;
    default:
      d->SetRect(content.xmax - dw, content.ymin, content.xmax, content.ymax);
      content.xmax -= dw;
      break;
    }
  }
  // The client gets the rest. With a client frame it is one pixel smaller on each side, which
  // leaves room for the bevel that Draw puts around it.
  if (nxComponent* const c = GetClient()) {
    const int inset = (windowStyle & kWsClientframe) ? 1 : 0;
    c->SetRect(content.xmin + inset, content.ymin + inset, content.xmax - inset,
               content.ymax - inset);
  }
  return changed;
}

// Draws the frame from the outside in. Each bevel moves inset one pixel further, so that the fill
// afterwards covers only what lies within the bevels.
void nxWindow::Draw() {
  const int w = Width(), h = Height();
  int inset = 0;
  if (frameStyle == 1) {
    BevelRect(0, 0, w, h, 2, 2);
    inset = 1;
  } else if (frameStyle == 2) {
    // SetBorderSize can make the border thinner than the style's own, so each of the two edges is
    // drawn only when the border has a pixel for it.
    if (borderW > 0 && borderH > 0) {
      BevelRect(0, 0, w, h, 2, 3);
      inset = 1;
    }
    if (borderW > 1 && borderH > 1) {
      BevelRect(1, 1, w - 1, h - 1, 0, 1);
      inset = 2;
    }
  }
  Box(inset, inset, w - inset, h - inset, 4);
  nxComponent* const client = (windowStyle & kWsClientframe) ? GetClient() : nullptr;
  if (client) {
    const nxIntRect& r = client->bound;
    // One pixel outside the client's bounds, which is the pixel SetRect kept free. The two must
    // change together.
    BevelRect(r.xmin - 1, r.ymin - 1, r.xmax + 1, r.ymax + 1, 1, 0);
  }
}

bool nxWindow::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case kEvMouseMove:
  case kEvButtonDown:
    // The base class goes first. Only an event it leaves untaken can start or continue a drag,
    // with the border sizes telling Drag how wide the edges are.
    if (nxComponent::HandleEvent(event)) return true;
    return Drag(event, borderW, borderH);
  case kEvCommand: {
    nxComponent* const sender = nxInfoPtr<nxComponent>(event.info);
    if (event.code == nxcmdDialogAttached) {
      // Only a child can become the client. It needs its id before Relayout, which finds the
      // client by that id and gives it its rectangle. A sender that is no child changes nothing,
      // but the command still ends here.
      if (IsChild(sender)) {
        sender->id = kWidClient;
        Relayout();
        SetFocused(sender);
      }
      event.info = 0;
      return true;
    }
    nxComponent* const button = GetChild(kWidSysmenubutton);
    // A press of another button selects the window but is reported as not taken.
    if (event.code == nxcmdButtonPressed && sender != button) {
      Select();
      return false;
    }
    if ((event.code == nxcmdButtonPressed && sender == button) || event.code == nxcmdSystemMenu) {
      if (nxComponent* const menu = GetChild(kWidSysmenu)) {
        // The button works as a switch: a menu that has the focus is hidden. Otherwise the menu
        // gets a made-up press at -1, -1, a point outside its area, so that it opens by its own
        // handling of the mouse.
        if (menu->state & NXS_FOCUSED) {
          menu->Hide();
        } else {
          nxInputEvent press(event.time, kEvButtonDown, -1, -1, 1, 0);
          menu->HandleEvent(press);
        }
      }
      return true;
    }
    break;
  }
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

// Raises a size that is too small and never lowers one. With a title height of 16 and borders of
// 4, a window without menu bar or dialog is at least 6 * 16 + 8 = 104 wide and 16 + 8 = 24 high.
void nxWindow::ConstrainSize(int& w, int& h) {
  int minW = 6 * titleHeight + 2 * borderW;
  nxComponent* const bar = GetChild(kWidMenubar);
  // The lower edge of the menu bar already includes the upper border and the title row, so only
  // the lower border and one pixel are added to it.
  int minH = bar ? bar->bound.ymax + borderH + 1 : titleHeight + 2 * borderH;
  if (nxComponent* const d = GetChild(kWidDialog)) {
    if ((windowStyle & kWsDialogpos) >= 0x200) minW = std::max(minW, d->Width() + 2 * borderW);
    else minH += d->Height();
  }
  w = std::max(w, minW);
  h = std::max(h, minH);
}

bool nxWindow::Maximize() {
  // Refused when the window is maximized already, since savedBound would then be overwritten with
  // the maximized rectangle and the old place lost.
  if (maximized || !(dragStyle & kDragSize) || !parent) return false;
  savedBound = bound;
  // The borders are pushed outside the parent, so that the inside fills it. In a parent of 640 by
  // 480 with borders of 4 the window reaches from -4, -4 to 644, 484.
  SetRect(-borderW, -borderH, parent->Width() + borderW, parent->Height() + borderH);
  maximized = true;
  SetTitleButtonBitmaps(static_cast<nxButton*>(GetChild(kWidMaximize)), "MAXOFFN", "MAXOFFP");
  return true;
}

bool nxWindow::Restore() {
  // The base class restores the window. The button gets its normal images back only when that
  // succeeded.
  if (!nxComponent::Restore()) return false;
  SetTitleButtonBitmaps(static_cast<nxButton*>(GetChild(kWidMaximize)), "MAXN", "MAXP");
  return true;
}

void nxWindow::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  nxComponent::SetState(mask, on);
  // The title bar takes its colours from the window's focus, so it must be redrawn when that bit
  // flips. Comparing the state before and after leaves out calls that changed nothing.
  if ((old ^ state) & NXS_FOCUSED)
    if (nxComponent* const bar = TitleBar()) bar->Invalidate(false);
}

void nxWindow::SetBorderSize(const int w, const int h) {
  borderW = w;
  borderH = h;
  Relayout();
}

void nxWindow::GetBorderSize(int& w, int& h) const {
  w = borderW;
  h = borderH;
}

void nxWindow::SetTitleHeight(const int h) {
  titleHeight = h;
  Relayout();
}

void nxWindow::SetMenuBarHeight(const int h) {
  menuBarHeight = h;
  Relayout();
}

// Adds to a client size what SetRect takes away, so the two must stay in step. With borders of 4,
// title and menu bar of 16 each and a client frame, 100 by 50 becomes 110 by 92. A dialog counts
// with its present size, so it should have been laid out before.
void nxWindow::ClientToWindowSize(int& w, int& h) {
  w += 2 * borderW;
  h += 2 * borderH;
  if (windowStyle & kWsTitlerow) h += titleHeight;
  if (GetChild(kWidMenubar)) h += menuBarHeight;
  // A dialog at the left or right takes width from the window, not height.
  if (nxComponent* const d = GetChild(kWidDialog)) {
    if ((windowStyle & kWsDialogpos) >= 0x200) w += d->Width();
    else h += d->Height();
  }
  if (windowStyle & kWsClientframe) {
    w += 2;
    h += 2;
  }
}

// --- title bar ----------------------------------------------------------------------------

nxTitleBar::nxTitleBar(nxWindow* const window, const char* const title) : nxComponent(window) {
  id = kWidTitlebar;
  SetPalette(kPalTitleBar);
  SetText(title);
}

void nxTitleBar::Draw() {
  const int w = Width(), h = Height();
  const bool active = parent && (parent->state & NXS_FOCUSED);
  // First of four neighbouring pens: the fill, the text and the two shades of the grip lines
  // follow from it. The focused window uses 6 to 9, the others 2 to 5.
  const int c = active ? 6 : 2;
  BevelRect(0, 0, w, h, 1, 0);
  Box(1, 1, w - 1, h - 1, c);
  const int tw = text ? TextWidth(text.get()) : 0;
  const int x = (w - tw) / 2, y = (h - TextHeight()) / 2;
  if (text.get()) Text(x, y, c + 1, -1, text.get());
  // No grip lines when the bar is lower than 12 pixels or the centred text starts within 16 pixels
  // of the left edge, where the lines would have no length.
  if (h / 4 <= 2 || x <= 16) return;
  // Pairs of lines on both sides of the text, four pixels apart. A height of 16 gives pairs at 3,
  // 7 and 11.
  for (int gy = (h / 4) / 2 + 1; gy < h - 2; gy += 4) {
    Line(8, gy, x - 8, gy, c + 2);
    Line(8, gy + 1, x - 8, gy + 1, c + 3);
    Line(x + tw + 7, gy, w - 9, gy, c + 2);
    Line(x + tw + 7, gy + 1, w - 9, gy + 1, c + 3);
  }
}

bool nxTitleBar::HandleEvent(nxInputEvent& event) {
  // The base class sees every event, but its answer counts only for those that the cases below do
  // not claim.
  const bool taken = nxComponent::HandleEvent(event);
  const bool inside = nxIntRect(0, 0, Width(), Height()).Contains(event.x, event.y);
  switch (event.Type) {
  case kEvMouseMove:
    if (!inside) break;
    SetMouseCursor(kPtrMove);
    return true;
  case kEvButtonDown:
    if ((event.button != 1 && event.button != 2) || !parent) break;
    // The window is selected before the drag starts. Buttons 1 and 2 both drag it as a whole.
    parent->Select();
    // The drag runs on the window: the press point in its coordinates.
    parent->StartDrag(event.x + bound.xmin, event.y + bound.ymin, kDragWhole);
    return true;
  case kEvDoubleClick:
    if (event.button != 1) break;
    SendCommand(parent, nxcmdMaximize);
    return true;
  default: break;
  }
  return taken;
}

// --- system menu --------------------------------------------------------------------------

nxSystemMenu::nxSystemMenu(nxWindow* const window, const int style, const uint32_t flags,
                           nxButton* const menuButton)
    : nxMenu(window, style, flags), button(menuButton) {
  // Drawn and hit-tested over everything, though it belongs to the window.
  if (app) app->AddClipChild(this);
}

// Whatever hides the menu also lets its button spring back, so the two do not disagree.
void nxSystemMenu::Hide() {
  nxMenu::Hide();
  // While the window is deleted the button may be gone already.
  if (button && parent && parent->GetChild(kWidSysmenubutton) == button) {
    button->pressed = false;
    button->Invalidate(false);
  }
}
