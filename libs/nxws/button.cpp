/*
 * Turns mouse and key input into one press-and-release cycle: a press captures the device and
 * raises the pressed flag, and the matching release gives the capture back and calls Click, which
 * notifies the parent. HandleKey starts a key press both for a key handed straight to the button
 * and for one that PostHandleEvent sees while another control has the focus. SetPressed is where
 * the flag changes, so the parent hears of each press and release and the button is redrawn. Draw
 * reads that flag to choose bevel colours, image and shift.
 */
#include "nxws/button.h"

#include <algorithm>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/label.h"
#include "nxws/nxgfxppl/graphicspipeline.h"

nxButton::nxButton(nxComponent* const parentComponent, const int buttonCommand,
                   const uint32_t style, const int frame)
    : nxComponent(parentComponent),
      normalPixmap(nullptr),
      pressedPixmap(nullptr),
      command(buttonCommand),
      isDefault(false),
      hotKey(-1),
      buttonStyle(style),
      frameStyle(frame),
      pressed(false) {
  // The id equals the command, so GetChild on the parent finds the button by its command number.
  // The base constructor has inserted the button with id 0 by then.
  id = buttonCommand;
  SetPalette(kPalButton);
  // Through SetState: a selectable button takes the focus from a passive first sibling.
  if (style & kBsSelectable) SetState(NXS_SELECTABLE, true);
  // Draw leaves the cut corners of this frame unpainted. The transparent bit makes Invalidate pass
  // the area on to the parent, which then repaints what shows there.
  if (frame == kBfChamfered) state |= NXS_TRANSPARENT;
}

nxButton::~nxButton() { FreeBitmaps(); }

// hotKey is an index into text: HandleKey matches keys against that character and DrawHotKeyMark
// underlines it. The two have to change together.
void nxButton::SetText(const char* const label) { PrepareLabel(label, text, hotKey); }

void nxButton::SetBitmaps(std::unique_ptr<nxTexturePixmap> normal,
                          std::unique_ptr<nxTexturePixmap> pressedImage) {
  // The old images go first because FreeBitmaps also clears normalPixmap and pressedPixmap; called
  // after the assignments it would wipe the new ones.
  FreeBitmaps();
  normalPixmap = normal.get();
  // The raw pointers are read before the moves below empty the arguments. Without a pressed image
  // both pointers name one pixmap, which ownedNormal alone frees.
  pressedPixmap = pressedImage ? pressedImage.get() : normal.get();
  ownedNormal = std::move(normal);
  ownedPressed = std::move(pressedImage);
  Invalidate(false);
}

void nxButton::SetBitmaps(nxTexturePixmap* const normal, nxTexturePixmap* const pressedImage) {
  // Freeing an image given back to the button would leave it drawing a freed one.
  std::unique_ptr<nxTexturePixmap> keptNormal = TakeOwned(normal);
  // When both arguments are the same owned image, the first call has already emptied its owner, so
  // this one returns null and the image keeps a single owner.
  std::unique_ptr<nxTexturePixmap> keptPressed = TakeOwned(pressedImage);
  FreeBitmaps();
  normalPixmap = normal;
  pressedPixmap = pressedImage ? pressedImage : normal;
  ownedNormal = std::move(keptNormal);
  ownedPressed = std::move(keptPressed);
  Invalidate(false);
}

std::unique_ptr<nxTexturePixmap> nxButton::TakeOwned(const nxTexturePixmap* const image) {
  if (!image) return nullptr;
  if (ownedNormal.get() == image) return std::move(ownedNormal);
  if (ownedPressed.get() == image) return std::move(ownedPressed);
  return nullptr;
}

void nxButton::GetBitmaps(nxTexturePixmap*& normal, nxTexturePixmap*& pressedImage) const {
  normal = normalPixmap;
  pressedImage = pressedPixmap;
}

void nxButton::FreeBitmaps() {
  // A draw of the old images may still wait for this frame's flush.
  if ((ownedNormal || ownedPressed) && app && app->pipeline) {
    app->pipeline->ForgetPixmap(ownedNormal.get());
    app->pipeline->ForgetPixmap(ownedPressed.get());
  }
  ownedNormal.reset();
  ownedPressed.reset();
  // Borrowed images are just dropped here; only the two owners above delete anything.
  normalPixmap = pressedPixmap = nullptr;
}

// For a ring A(group) B C D(group) E, pressing B tells C, stops at D, then walks back to A and
// stops there. Pressing A tells B and C and returns, since what lies before A belongs to another
// group.
void nxButton::ReleaseGroup() {
  if (!parent) return;
  // The siblings after this one up to the next group start...
  for (nxComponent* c = next; c && c != this && !(c->state & NXS_GROUP); c = c->next)
    SendCommand(c, nxcmdGroupRelease, nxInfo(this));
  if (state & NXS_GROUP) return;
  // ...and those before it back to and including the start of its group.
  for (nxComponent* c = prev; c && c != this; c = c->prev) {
    SendCommand(c, nxcmdGroupRelease, nxInfo(this));
    if (c->state & NXS_GROUP) break;
  }
}

void nxButton::SetPressed(const bool on) {
  // The rest of the group is released before this button's flag rises, so the parent gets the
  // release notices of the others ahead of this press.
  if (on && (buttonStyle & kBsGroup)) ReleaseGroup();
  pressed = on;
  SendCommand(parent, on ? nxcmdButtonPressed : nxcmdButtonReleased, nxInfo(this));
  Invalidate(false);
}

void nxButton::Click() {
  // Dismiss comes first and runs even for command 0, whereas the parent is sent only a nonzero
  // command, with this button as info.
  if ((buttonStyle & kBsDismiss) && app) app->Dismiss(command);
  if (parent && command != 0) SendCommand(parent, command, nxInfo(this));
}

bool nxButton::HandleKey(nxInputEvent& event) {
  if (event.Type != kEvKeyDown || (state & NXS_DISABLED)) return false;
  // While some component holds the keyboard no new key press starts, so a second key cannot push
  // another button during the first one.
  if (!app || app->GetKeyboardCapture()) return false;
  const uint32_t mods = uint32_t(event.shift);
  if (!(mods & kModFirstpress) || (mods & kModCtrl)) return false;
  // Space needs the focus on this button and no Shift; the label's hot key works without the
  // focus.
  const bool space = event.key == ' ' && !(mods & kModShift) && (state & NXS_FOCUSED);
  if (!space && !IsLabelHotKey(text.get(), hotKey, event)) return false;
  app->CaptureKeyboard(this);
  SetPressed(true);
  if (!(buttonStyle & kBsNokeyselect)) Select();
  return true;
}

bool nxButton::HandleEvent(nxInputEvent& event) {
  const bool group = (buttonStyle & kBsGroup) != 0;
  nxComponent* const mouseCapture = app ? app->GetMouseCapture() : nullptr;
  switch (event.Type) {
  case kEvKeyDown: return HandleKey(event);
  case kEvKeyUp: {
    // Only the button that took the key down finishes it: a key up reaching another button
    // while something else holds the keyboard belongs to that one.
    if (!app || app->GetKeyboardCapture() != this) return false;
    const bool space = event.key == ' ' && (state & NXS_FOCUSED);
    if (!space && !IsLabelHotKey(text.get(), hotKey, event)) return false;
    if (!group) SetPressed(false);
    // The keyboard is given back before Click, so whatever the command sets off starts without
    // this button's capture. A group button keeps its pressed look.
    app->CaptureKeyboard(nullptr);
    Click();
    return true;
  }
  case kEvMouseMove:
    if (mouseCapture != this || group) return false;
    {
      // Dragging off a held button raises it and dragging back presses it again. On a 60 by 20
      // button a move to (70, 5) clears pressed, and releasing there clicks nothing.
      const bool inside = nxIntRect(0, 0, Width(), Height()).Contains(event.x, event.y);
      if (inside != pressed) SetPressed(inside);
    }
    return true;
  case kEvButtonDown:
  case kEvDoubleClick:
    if (event.button == 1) {
      // A press on a disabled button, or during another capture, is swallowed without effect.
      if ((state & NXS_DISABLED) || mouseCapture) return true;
      app->CaptureMouse(this);
      SetPressed(true);
      // The base handler selects the button if it is selectable and not yet focused.
      if (!(buttonStyle & kBsNomouseselect)) nxComponent::HandleEvent(event);
      return true;
    }
    if (event.button == 2) {
      SendCommand(parent, nxcmdButton2Click, nxInfo(this));
      return true;
    }
    break;
  case kEvButtonUp:
    if (event.button != 1) break;
    if (mouseCapture == this) {
      app->CaptureMouse(nullptr);
      if (pressed) {
        if (!group) SetPressed(false);
        Click();
      }
    }
    return true;
  case kEvCommand:
    if (event.code == nxcmdActivate) {
      // SendCommand returns info to its sender, so the sender learns which button answered.
      event.info = nxInfo(this);
      Click();
      return true;
    }
    if (event.code == nxcmdQueryDefault) {
      // FindDefault accepts a child only when the answer is that child's own address.
      if ((state & NXS_FOCUSED) || (buttonStyle & kBsDefault)) event.info = nxInfo(this);
      return true;
    }
    if (event.code == nxcmdGroupRelease) {
      if (pressed && group) SetPressed(false);
      return true;
    }
    break;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

bool nxButton::PostHandleEvent(nxInputEvent& event) {
  // A hot key also works while another control of the focused parent has the focus.
  if (event.Type == kEvKeyDown && parent && (parent->state & NXS_FOCUSED) && IsVisible() &&
      HandleKey(event))
    return true;
  return nxComponent::PostHandleEvent(event);
}

void nxButton::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  nxComponent::SetState(mask, on);
  const uint32_t changed = old ^ state;
  if (!(changed & (NXS_FOCUSED | NXS_DISABLED))) return;
  if ((changed & NXS_FOCUSED) && !(state & NXS_FOCUSED) && app &&
      app->GetKeyboardCapture() == this) {
    // Losing the focus while a key holds the button down cancels the press: the button comes up
    // and Click is not called.
    SetPressed(false);
    app->CaptureKeyboard(nullptr);
  }
  if ((state & NXS_DISABLED) && app) {
    if (app->GetMouseCapture() == this) app->CaptureMouse(nullptr);
    if (pressed && !(buttonStyle & kBsGroup) &&
        (app->GetMouseCapture() || app->GetKeyboardCapture()))
      SetPressed(false);
  }
  Invalidate(false);
}

// A text 40 wide and 13 high without images gives 48 by 17; the double frame makes that 54 by 23.
// The chamfered one adds its 6 to the height first, then 2 * (23 / 3) = 14 to the width, giving 62
// by 23.
void nxButton::GetPreferredSize(int& w, int& h) {
  w = h = 0;
  for (const nxTexturePixmap* p : {normalPixmap, pressedPixmap}) {
    if (!p) continue;
    w = std::max(w, p->GetWidth());
    h = std::max(h, p->GetHeight());
  }
  if (text) {
    w = std::max(w, TextWidth(text.get()) + 8);
    h += TextHeight() + 4;
  }
  switch (frameStyle) {
  case kBfChamfered:
    h += 6;
    w += (h / 3) * 2;
    break;
  case kBfDouble:
    w += 6;
    h += 6;
    break;
  case kBfSingle:
    w += 4;
    h += 4;
    break;
  case kBfPressedonly:
    w++;
    h++;
    break;
  default: break;
  }
}

void nxButton::Draw() {
  isDefault = parent && parent->FindDefault() == this;
  // Swapping the two colours while pressed makes the raised bevel look sunken.
  const int dark = pressed ? 3 : 2, light = pressed ? 2 : 3;
  const int outerDark = isDefault ? 1 : 3, outerLight = isDefault ? 1 : 2;
  const int w = Width(), h = Height();
  int frame = frameStyle;
  // The innermost frame is cut by h / 3 - 2, which is 0 at height 6 and would be negative below
  // that.
  if (frame == kBfChamfered && h < 6) frame = kBfDouble;
  int cw = w, ch = h;
  switch (frame) {
  case kBfFlat:
    if (!(state & NXS_TRANSPARENT)) Box(0, 0, w, h, 0);
    break;
  case kBfChamfered: {
    const int c = h / 3;
    ChamferedFrame(0, 0, w, h, c, outerDark, outerLight);
    ChamferedFrame(1, 1, w - 1, h - 1, c - 1, dark, light);
    ChamferedFrame(2, 2, w - 2, h - 2, c - 2, dark, light);
    // The cut corners leave triangles outside the inner frame that stay transparent.
    for (int y = 3; y < c; y++) {
      // With w = 60, h = 24 and c = 8, row 3 runs from x = 7 to 56 and row 7 from x = 3; the
      // mirrored row 20 runs from 3 to 52.
      Line(c + 2 - y, y, w - 4, y, 0);
      Line(3, h - 1 - y, w - 3 - c + y, h - 1 - y, 0);
    }
    Box(3, c, w - 3, h - c, 0);
    cw = w - 6;
    ch = h - 6;
    break;
  }
  case kBfDouble:
    BevelRect(0, 0, w, h, outerDark, outerLight);
    BevelRect(1, 1, w - 1, h - 1, dark, light);
    BevelRect(2, 2, w - 2, h - 2, dark, light);
    Box(3, 3, w - 3, h - 3, 0);
    cw = w - 6;
    ch = h - 6;
    break;
  case kBfSingle:
    BevelRect(0, 0, w, h, outerDark, outerLight);
    BevelRect(1, 1, w - 1, h - 1, dark, light);
    Box(2, 2, w - 2, h - 2, 0);
    cw = w - 4;
    ch = h - 4;
    break;
  case kBfPressedonly:
    if (pressed) {
      BevelRect(0, 0, w, h, dark, light);
      Box(1, 1, w - 1, h - 1, 0);
      cw = w - 2;
      ch = h - 2;
    } else {
      Box(0, 0, w, h, 0);
    }
    break;
  default: return;
  }

  const int shift = (pressed && (buttonStyle & kBsShiftpressed)) ? 1 : 0;
  nxTexturePixmap* const pixmap = pressed ? pressedPixmap : normalPixmap;
  int pw = 0, ph = 0, px = 0, py = 0;
  if (pixmap) {
    pw = std::min(pixmap->GetWidth(), std::max(cw, 0));
    ph = std::min(pixmap->GetHeight(), std::max(ch, 0));
    px = (w - pw) / 2;
    py = (h - ph) / 2;
  }
  if (text) {
    const int tw = TextWidth(text.get()), th = TextHeight();
    const int tx = (w - tw) / 2 + shift;
    int ty = (h - th) / 2;
    // Text and image are centred as a pair. For h = 40, an image 16 high and text 12 high, py
    // starts at 12; text below gives py = 6 and ty = 23, text above gives py = 18 and ty = 5.
    if (pixmap && (buttonStyle & kBsTextbelow)) {
      py -= th / 2;
      ty = py + ph + 1;
    } else if (pixmap) {
      py += th / 2;
      ty = py - 1 - th;
    }
    ty += shift;
    const bool disabled = (state & NXS_DISABLED) != 0;
    Text(tx, ty, disabled ? 5 : 4, -1, text.get());
    if (!disabled) DrawHotKeyMark(tx, ty, text.get(), hotKey, 4);
  }
  if (pixmap) Pixmap(pixmap, px + shift, py + shift, pw, ph);
}
