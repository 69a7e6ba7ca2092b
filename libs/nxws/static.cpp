/*
 * Draws captions, frames, rectangles, pixmaps and text, and passes the hot key and mouse events of
 * a label or group frame on to its linked control. Setup fixes the style first, since SetText,
 * Draw and GetPreferredSize branch on it. A hot key or mouse press captures the keyboard or mouse,
 * so that the release comes back here and reaches the link too. The link's focus is polled as
 * events arrive, and a change redraws the control.
 */
#include "nxws/static.h"

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/label.h"

nxStatic::nxStatic(nxComponent* const parentComponent, nxComponent* const linked,
                   const char* const label, const int style)
    : nxComponent(parentComponent) {
  Setup(style);
  // Setup clears link and hotKey, so both have to be set after it.
  link = linked;
  SetText(label);
  ResizeToPreferred(0, 0);
}

nxStatic::nxStatic(nxComponent* const parentComponent, const int style)
    : nxComponent(parentComponent) {
  Setup(style);
  ResizeToPreferred(0, 0);
}

nxStatic::nxStatic(nxComponent* const parentComponent, nxTexturePixmap* const image)
    : nxComponent(parentComponent) {
  Setup(kSsPixmap);
  // The static owns the image from here on.
  pixmap.reset(image);
  ResizeToPreferred(0, 0);
}

void nxStatic::Setup(const int style) {
  hotKey = -1;
  staticStyle = style;
  link = nullptr;
  pixmap.reset();
  textAlign = kTaVcenter;
  savedKeyboardCapture = savedMouseCapture = nullptr;
  linkFocused = false;
  SetPalette(kPalStatic);
  if (style != kSsRect) {
    state |= NXS_TRANSPARENT;
    // Transparent statics sit on their parent's background.
    SetColor(0, parent && parent->palette.Count() > 0 ? parent->GetColor(0) : 13);
  }
}

nxStatic::~nxStatic() = default;

void nxStatic::SetText(const char* const label) {
  // Plain text goes to the base class as given; other styles go through PrepareLabel together with
  // the hot key.
  if (staticStyle == kSsText) {
    nxComponent::SetText(label);
    return;
  }
  PrepareLabel(label, text, hotKey);
  Invalidate(false);
}

bool nxStatic::IsHotKey(const nxInputEvent& event) const {
  return IsLabelHotKey(text.get(), hotKey, event);
}

void nxStatic::SetTextAlign(const int bits) {
  textAlign = bits;
  Invalidate(false);
}

void nxStatic::UpdateLinkFocus() {
  const bool now = link && (link->state & NXS_FOCUSED);
  if (now == linkFocused) return;
  linkFocused = now;
  Invalidate(false);
}

bool nxStatic::PostHandleEvent(nxInputEvent& event) {
  UpdateLinkFocus();
  if ((staticStyle == kSsLabel || staticStyle == kSsGroupframe) && link && app) {
    if (event.Type == kEvKeyDown && !app->GetKeyboardCapture() && parent &&
        (parent->state & NXS_FOCUSED) && IsHotKey(event)) {
      link->Select();
      // The capture brings the key's release here although the link has just been selected; what
      // it returns is put back at that release.
      savedKeyboardCapture = app->CaptureKeyboard(this);
      SendCommand(link, nxcmdLabelHotKey, nxInfo(&event));
      return true;
    }
    if (event.Type == kEvKeyUp && app->GetKeyboardCapture() == this && IsHotKey(event)) {
      SendCommand(link, nxcmdLabelHotKey, nxInfo(&event));
      app->CaptureKeyboard(savedKeyboardCapture);
      savedKeyboardCapture = nullptr;
      return true;
    }
  }
  return nxComponent::PostHandleEvent(event);
}

bool nxStatic::HandleEvent(nxInputEvent& event) {
  UpdateLinkFocus();
  if ((staticStyle == kSsLabel || staticStyle == kSsGroupframe) && link && app) {
    nxComponent* const capture = app->GetMouseCapture();
    switch (event.Type) {
    case kEvButtonDown:
    case kEvDoubleClick:
      // A press is taken only while nothing holds the mouse, so the release can set the capture to
      // null. The link gets the event in this control's coordinates.
      if (capture) break;
      savedMouseCapture = app->CaptureMouse(this);
      SendCommand(link, nxcmdLabelMouse, nxInfo(&event));
      return true;
    case kEvMouseMove:
      if (capture != this) break;
      SendCommand(link, nxcmdLabelMouse, nxInfo(&event));
      return true;
    case kEvButtonUp:
      if (capture != this) break;
      SendCommand(link, nxcmdLabelMouse, nxInfo(&event));
      app->CaptureMouse(nullptr);
      return true;
    default: break;
    }
  }
  return nxComponent::HandleEvent(event);
}

void nxStatic::Draw() {
  const int w = Width(), h = Height();
  const int color = linkFocused ? 2 : 1;
  switch (staticStyle) {
  case kSsLabel:
    Text(0, 0, color, -1, text.get());
    DrawHotKeyMark(0, 0, text.get(), hotKey, color);
    break;
  case kSsGroupframe: {
    // The frame starts half a line down, so that the caption sits across its top edge: text 13
    // high gives h0 = 6.
    const int h0 = (TextHeight() - 1) / 2;
    BevelRect(0, h0, w, h - h0, 4, 3);
    BevelRect(1, h0 + 1, w - 1, h - h0 - 1, 3, 4);
    const int x = TextWidth("@@");
    Text(x, 0, color, 0, text.get());
    DrawHotKeyMark(x, 0, text.get(), hotKey, color);
    break;
  }
  case kSsRect: Box(0, 0, w, h, 0); break;
  case kSsPixmap: Pixmap(pixmap.get(), 0, 0, w, h); break;
  case kSsText: {
    // Centred both ways is 2 + 8 = 10, which splits into 2 and 2. Text wider than the control
    // starts left of it unless left-aligned: width 50 and text 60 give x = -10 or -5.
    const int horizontal = textAlign & 3, vertical = (textAlign >> 2) & 3;
    if (!text || horizontal == 3 || vertical == 3) break;
    const int tw = TextWidth(text.get()), th = TextHeight();
    const int x = horizontal == 0 ? 0 : horizontal == 1 ? w - tw : (w - tw) / 2;
    const int y = vertical == 0 ? 0 : vertical == 1 ? h - th : (h - th) / 2;
    Text(x, y, color, -1, text.get());
    break;
  }
  default: break;
  }
}

// A filled rectangle reports 0 by 0, so its owner has to size it; a text style without text still
// reports a line's height.
void nxStatic::GetPreferredSize(int& w, int& h) {
  w = h = 0;
  switch (staticStyle) {
  case kSsLabel:
  case kSsGroupframe:
  case kSsText:
    if (text.get()) w = TextWidth(text.get());
    h = TextHeight() + (staticStyle == kSsLabel ? 1 : 0);
    break;
  case kSsPixmap:
    if (pixmap) {
      w = pixmap->GetWidth();
      h = pixmap->GetHeight();
    }
    break;
  default: break;
  }
}
