#include "nxws/window.h"

#include <algorithm>
#include <cstring>

#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "engine/texturepixmap.h"
#include "nxws/skin.h"

namespace {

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
  dragStyle |= NXDRAG_SIZE;
  SetPalette(nxpalWindow);

  if (style & NXWS_SYSMENU) {
    nxButton* const button = new nxButton(this, nxcmdSystemMenu, 0, NXBF_FLAT);
    button->id = NXWID_SYSMENUBUTTON;
    SetTitleButtonBitmaps(button, "SYSMNUN", "SYSMNUP");
    nxSystemMenu* const menu = new nxSystemMenu(this, NXMS_3D, NXMF_HIDEONBLUR, button);
    menu->id = NXWID_SYSMENU;
    if (style & NXWS_MAXIMIZE) new nxMenuItem(menu, "~Maximize", nxcmdMaximize);
    if (style & NXWS_HIDE) new nxMenuItem(menu, "~Hide", nxcmdHide);
    if (style & (NXWS_MAXIMIZE | NXWS_HIDE)) new nxMenuItem(menu);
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
      {NXWS_CLOSE, nxcmdClose, NXWID_CLOSE, "CLOSEN", "CLOSEP"},
      {NXWS_HIDE, nxcmdHide, NXWID_HIDE, "HIDEN", "HIDEP"},
      {NXWS_MAXIMIZE, nxcmdMaximize, NXWID_MAXIMIZE, "MAXN", "MAXP"}};
  for (const TitleButton& b : kButtons) {
    if (!(style & b.bit)) continue;
    nxButton* const button = new nxButton(this, b.command, 0, NXBF_FLAT);
    button->id = b.id;
    SetTitleButtonBitmaps(button, b.normal, b.pressed);
  }
  if (style & NXWS_TITLEBAR) new nxTitleBar(this, title);
  else nxComponent::SetText(title);
  if (style & NXWS_MENUBAR) (new nxMenu(this, NXMS_BAR, 0))->id = NXWID_MENUBAR;
  if (style & NXWS_DIALOG) {
    const uint32_t pos = style & NXWS_DIALOGPOS;
    nxDialog* const dialog = new nxDialog(this, pos <= 0x100 ? NXDF_HBAND : NXDF_VBAND);
    dialog->id = NXWID_DIALOG;
    dialog->SetState(NXS_SELECTABLE, false);
  }
}

nxWindow::~nxWindow() {}

void nxWindow::SetTitleButtonBitmaps(nxButton* const button, const char* const normal,
                                     const char* const pressed) {
  if (!button || !app) return;
  nxTexturePixmap* images[2] = {nullptr, nullptr};
  const char* const names[2] = {normal, pressed};
  for (int i = 0; i < 2; i++) {
    int x, y, w, h;
    if (FindSkinRect(app->titleButtonDefs, names[i], x, y, w, h))
      images[i] = NewSkinPixmap(app, app->titleButtonImage, x, y, w, h);
  }
  if (!images[0]) {
    delete images[1];
    images[1] = nullptr;
  }
  button->SetBitmaps(images[0], images[1], true);
}

nxComponent* nxWindow::TitleBar() { return GetChild(NXWID_TITLEBAR); }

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

bool nxWindow::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  const bool changed = nxComponent::SetRect(xmin, ymin, xmax, ymax);
  const int w = Width(), h = Height();
  int left = borderW, right = w - borderW;
  const int top = borderH, b = titleHeight;
  if (nxComponent* const c = GetChild(NXWID_SYSMENUBUTTON)) {
    c->SetRect(left, top, left + b, top + b);
    left += b;
  }
  for (const int id : {NXWID_CLOSE, NXWID_MAXIMIZE, NXWID_HIDE}) {
    nxComponent* const c = GetChild(id);
    if (!c) continue;
    c->SetRect(right - b, top, right, top + b);
    right -= b;
  }
  if (nxComponent* const c = TitleBar()) c->SetRect(left, top, right, top + b);

  nxIntRect content(borderW, (windowStyle & NXWS_TITLEROW) ? top + b : top, w - borderW,
                    h - borderH);
  if (nxComponent* const c = GetChild(NXWID_SYSMENU))
    c->SetRect(content.xmin, content.ymin, content.xmin + c->Width(), content.ymin + c->Height());
  if (nxComponent* const c = GetChild(NXWID_MENUBAR)) {
    c->SetRect(content.xmin, content.ymin, content.xmax, content.ymin + menuBarHeight);
    content.ymin += menuBarHeight;
  }
  if (nxComponent* const d = GetChild(NXWID_DIALOG)) {
    const uint32_t pos = windowStyle & NXWS_DIALOGPOS;
    const bool horizontalBand = pos <= 0x100;
    // The dialog learns the length of its side first: its preferred size may depend on it.
    if (horizontalBand)
      d->SetRect(content.xmin, d->bound.ymin, content.xmax, d->bound.ymin + d->Height());
    else d->SetRect(d->bound.xmin, content.ymin, d->bound.xmin + d->Width(), content.ymax);
    int dw = 0, dh = 0;
    d->GetPreferredSize(dw, dh);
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
  if (nxComponent* const c = GetClient()) {
    const int inset = (windowStyle & NXWS_CLIENTFRAME) ? 1 : 0;
    c->SetRect(content.xmin + inset, content.ymin + inset, content.xmax - inset,
               content.ymax - inset);
  }
  return changed;
}

void nxWindow::Draw() {
  const int w = Width(), h = Height();
  int inset = 0;
  if (frameStyle == 1) {
    BevelRect(0, 0, w, h, 2, 2);
    inset = 1;
  } else if (frameStyle == 2) {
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
  nxComponent* const client = (windowStyle & NXWS_CLIENTFRAME) ? GetClient() : nullptr;
  if (client) {
    const nxIntRect& r = client->bound;
    BevelRect(r.xmin - 1, r.ymin - 1, r.xmax + 1, r.ymax + 1, 1, 0);
  }
}

bool nxWindow::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case nxevMouseMove:
  case nxevButtonDown:
    if (nxComponent::HandleEvent(event)) return true;
    return Drag(event, borderW, borderH);
  case nxevCommand: {
    nxComponent* const sender = nxInfoPtr<nxComponent>(event.Info);
    if (event.Code == nxcmdDialogAttached) {
      if (IsChild(sender)) {
        sender->id = NXWID_CLIENT;
        Relayout();
        SetFocused(sender);
      }
      event.Info = 0;
      return true;
    }
    nxComponent* const button = GetChild(NXWID_SYSMENUBUTTON);
    if (event.Code == nxcmdButtonPressed && sender != button) {
      Select();
      return false;
    }
    if ((event.Code == nxcmdButtonPressed && sender == button) || event.Code == nxcmdSystemMenu) {
      if (nxComponent* const menu = GetChild(NXWID_SYSMENU)) {
        if (menu->state & NXS_FOCUSED) {
          menu->Hide();
        } else {
          nxInputEvent press(event.Time, nxevButtonDown, -1, -1, 1, 0);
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

void nxWindow::ConstrainSize(int& w, int& h) {
  int minW = 6 * titleHeight + 2 * borderW;
  nxComponent* const bar = GetChild(NXWID_MENUBAR);
  int minH = bar ? bar->bound.ymax + borderH + 1 : titleHeight + 2 * borderH;
  if (nxComponent* const d = GetChild(NXWID_DIALOG)) {
    if ((windowStyle & NXWS_DIALOGPOS) >= 0x200) minW = std::max(minW, d->Width() + 2 * borderW);
    else minH += d->Height();
  }
  w = std::max(w, minW);
  h = std::max(h, minH);
}

bool nxWindow::Maximize() {
  if (maximized || !(dragStyle & NXDRAG_SIZE) || !parent) return false;
  savedBound = bound;
  SetRect(-borderW, -borderH, parent->Width() + borderW, parent->Height() + borderH);
  maximized = true;
  SetTitleButtonBitmaps(static_cast<nxButton*>(GetChild(NXWID_MAXIMIZE)), "MAXOFFN", "MAXOFFP");
  return true;
}

bool nxWindow::Restore() {
  if (!nxComponent::Restore()) return false;
  SetTitleButtonBitmaps(static_cast<nxButton*>(GetChild(NXWID_MAXIMIZE)), "MAXN", "MAXP");
  return true;
}

void nxWindow::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  nxComponent::SetState(mask, on);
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

void nxWindow::ClientToWindowSize(int& w, int& h) {
  w += 2 * borderW;
  h += 2 * borderH;
  if (windowStyle & NXWS_TITLEROW) h += titleHeight;
  if (GetChild(NXWID_MENUBAR)) h += menuBarHeight;
  // A dialog at the left or right takes width from the window, not height.
  if (nxComponent* const d = GetChild(NXWID_DIALOG)) {
    if ((windowStyle & NXWS_DIALOGPOS) >= 0x200) w += d->Width();
    else h += d->Height();
  }
  if (windowStyle & NXWS_CLIENTFRAME) {
    w += 2;
    h += 2;
  }
}

// --- title bar ----------------------------------------------------------------------------

nxTitleBar::nxTitleBar(nxWindow* const window, const char* const title) : nxComponent(window) {
  id = NXWID_TITLEBAR;
  SetPalette(nxpalTitleBar);
  SetText(title);
}

void nxTitleBar::Draw() {
  const int w = Width(), h = Height();
  const bool active = parent && (parent->state & NXS_FOCUSED);
  const int c = active ? 6 : 2;
  BevelRect(0, 0, w, h, 1, 0);
  Box(1, 1, w - 1, h - 1, c);
  const int tw = text ? TextWidth(text) : 0;
  const int x = (w - tw) / 2, y = (h - TextHeight()) / 2;
  if (text) Text(x, y, c + 1, -1, text);
  if (h / 4 <= 2 || x <= 16) return;
  for (int gy = (h / 4) / 2 + 1; gy < h - 2; gy += 4) {
    Line(8, gy, x - 8, gy, c + 2);
    Line(8, gy + 1, x - 8, gy + 1, c + 3);
    Line(x + tw + 7, gy, w - 9, gy, c + 2);
    Line(x + tw + 7, gy + 1, w - 9, gy + 1, c + 3);
  }
}

bool nxTitleBar::HandleEvent(nxInputEvent& event) {
  const bool taken = nxComponent::HandleEvent(event);
  const bool inside = nxIntRect(0, 0, Width(), Height()).Contains(event.X, event.Y);
  switch (event.Type) {
  case nxevMouseMove:
    if (!inside) break;
    SetMouseCursor(nxptrMove);
    return true;
  case nxevButtonDown:
    if ((event.Button != 1 && event.Button != 2) || !parent) break;
    parent->Select();
    // The drag runs on the window: the press point in its coordinates.
    parent->StartDrag(event.X + bound.xmin, event.Y + bound.ymin, NXDRAG_WHOLE);
    return true;
  case nxevDoubleClick:
    if (event.Button != 1) break;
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

void nxSystemMenu::Hide() {
  nxMenu::Hide();
  // While the window is deleted the button may be gone already.
  if (button && parent && parent->GetChild(NXWID_SYSMENUBUTTON) == button) {
    button->pressed = false;
    button->Invalidate(false);
  }
}
