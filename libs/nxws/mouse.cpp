/*
 * Tracks the mouse position and draws the pointer in software when the 2D driver does not show it.
 * The shapes are child components, and the focused child is the current one. Draw queues a save of
 * the screen beneath and then the shape; after the flush, AfterFlush queues the restore, ready for
 * the next frame. What was last drawn is remembered, so that Unchanged can tell whether another
 * frame would look the same.
 */
#include "nxws/mouse.h"

#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/nxgfxppl/graphicspipeline.h"
#include "system/iface/driver2d.h"
#include "system/system.h"
#include "system/systemcore.h"
#include "util/tokenparser.h"

nxMousePointer::nxMousePointer(nxMouse* const mouse, const int pointerId, const int px,
                               const int py, const int pw, const int ph, const int hx, const int hy)
    : nxComponent(mouse), x(px), y(py), w(pw), h(ph), hotX(hx), hotY(hy), savedArea(nullptr) {
  id = pointerId;
  state |= NXS_SELECTABLE;
}

nxMousePointer::~nxMousePointer() { FreeArea(); }

void nxMousePointer::SetTexture(nxTextureHandle* const texture) {
  pixmap.reset(texture ? new nxTexturePixmap(texture, x, y, w, h) : nullptr);
}

void nxMousePointer::DrawAt(const int px, const int py) {
  if (!pixmap || !app || !app->pipeline) return;
  const int x0 = px - hotX, y0 = py - hotY;
  // Only the address of savedArea is queued: the pipeline fills it during the flush, so this
  // object must still exist then. Saving has to come before the shape, or the shape itself would
  // be restored later.
  app->pipeline->SaveArea(&savedArea, x0, y0, w, h);
  app->pipeline->Pixmap(pixmap.get(), x0, y0, w, h);
}

void nxMousePointer::RestoreArea() {
  if (!savedArea || !app || !app->pipeline) return;
  app->pipeline->RestoreArea(savedArea, true);
  // The queued entry now holds the area and frees it after restoring; clearing the member keeps
  // FreeArea from freeing it again.
  savedArea = nullptr;
}

void nxMousePointer::FreeArea() {
  if (savedArea && app && app->pipeline) app->pipeline->FreeArea(savedArea);
  savedArea = nullptr;
}

nxMouse::nxMouse(nxApplication* const application)
    : nxComponent(nullptr), x(0), y(0), visibility(0), driverDrawsPointer(false) {
  SetApp(application);
}

nxMouse::~nxMouse() {}

bool nxMouse::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case kEvMouseMove:
  case kEvButtonDown:
  case kEvButtonUp:
  case kEvDoubleClick:
    x = event.x;
    y = event.y;
    break;
  case kEvBroadcast:
    if (event.code != nxcmdPointerVisibility) break;
    if (event.info == 0) Hide();
    else Show();
    break;
  default: break;
  }
  return false;
}

// Two Hides take the count from 0 to -2 and two Shows bring it back; Draw tests for exactly 0.
void nxMouse::Hide() { visibility--; }

void nxMouse::Show(bool) { visibility++; }

void nxMouse::Draw() {
  nxMousePointer* const pointer = Current();
  drawnPointer = nullptr;
  if (visibility != 0 || driverDrawsPointer || !pointer) return;
  pointer->DrawAt(x, y);
  if (pointer->pixmap) {
    drawnPointer = pointer;
    drawnX = x;
    drawnY = y;
  }
}

void nxMouse::AfterFlush() {
  restoreQueued = false;
  if (nxMousePointer* const pointer = Current()) {
    restoreQueued = pointer->savedArea != nullptr;
    pointer->RestoreArea();
  }
}

bool nxMouse::Unchanged() const {
  nxMousePointer* const pointer = Current();
  const bool shows = visibility == 0 && !driverDrawsPointer && pointer && pointer->pixmap;
  // With nothing to show, the screen is right only if the last frame drew no pointer and no
  // restore is waiting.
  if (!shows) return !drawnPointer && !restoreQueued;
  return drawnPointer == pointer && drawnX == x && drawnY == y;
}

bool nxMouse::SetCursor(const int pointerId) {
  nxDriver2D* const g2d = System ? System->driver2D : nullptr;
  nxMousePointer* const pointer = static_cast<nxMousePointer*>(GetChild(pointerId));
  if (!pointer) {
    if (g2d) g2d->SetMouseCursor(-1, nullptr);
    driverDrawsPointer = true;
    return false;
  }
  nxTextureHandle* const texture = pointer->pixmap ? pointer->pixmap->GetTexture() : nullptr;
  // Having no 2D driver counts as a failure, which selects software drawing: the shape then
  // becomes the focused child that Current returns.
  const nxResult shown =
      g2d ? g2d->SetMouseCursor(pointerId, texture ? texture->GetDriverHandle() : nullptr) : kEFail;
  if (nxFailed(shown)) {
    SetFocused(pointer);
    driverDrawsPointer = false;
  } else {
    driverDrawsPointer = true;
  }
  return true;
}

bool nxMouse::NewPointer(const char* const name, const char* const data) {
  int32_t pointerId = 0, px = 0, py = 0, pw = 0, ph = 0, hx = 0, hy = 0;
  ScanParams(name ? name : "", "%d", &pointerId);
  ScanParams(data ? data : "", "%d,%d,%d,%d,%d,%d", &px, &py, &pw, &ph, &hx, &hy);
  // The pointer is drawn with its hot spot on the mouse position: a shape of a size no screen
  // shows, or a hot spot outside the shape, would put it anywhere (or beyond the integers).
  if (pw < 1 || ph < 1 || pw > kMaxPointerSize || ph > kMaxPointerSize || hx < 0 || hy < 0 ||
      hx >= pw || hy >= ph) {
    // A 32 x 32 shape accepts hot spot coordinates from 0 to 31; 32 already fails.
    SystemPrintf(kMsgStdout,
                 "Mouse cursor '%s' in nxws.cfg: hot spot (%d,%d) outside its %d x %d shape "
                 "(at most %d x %d); cursor ignored!\n",
                 name ? name : "", int(hx), int(hy), int(pw), int(ph), kMaxPointerSize,
                 kMaxPointerSize);
    return false;
  }
  // The shape has no pixmap until AttachTextures runs, and DrawAt does nothing before that.
  new nxMousePointer(this, pointerId, px, py, pw, ph, hx, hy);
  return true;
}

void nxMouse::AttachTextures() {
  nxTextureHandle* const texture = app ? app->GetTexture(app->pointerImage.c_str()) : nullptr;
  nxComponent* c = top;
  for (int n = ChildCount(); n > 0 && c; n--, c = c->next)
    static_cast<nxMousePointer*>(c)->SetTexture(texture);
}
