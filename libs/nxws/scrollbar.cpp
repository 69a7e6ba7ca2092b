/*
 * Turns mouse presses, timer ticks and status messages into one scroll position and keeps thumb,
 * arrows and owner in step with it. Arrow presses arrive as commands from the child buttons, track
 * presses directly; both set an action, which Step applies at once and again at each tick. A thumb
 * drag is measured against the thumb's present place and becomes a change of position. All of
 * these end in SetPosition, which clamps, places the thumb, picks the arrow images and tells the
 * parent.
 */
#include "nxws/scrollbar.h"

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/mouse.h"
#include "nxws/skin.h"
#include "nxws/timer.h"

namespace {

const char* const kScrollTexture = "img/NXWS/scrollbar.png";
const int kImageCount = 14;
const uint32_t kRepeatDelay = 500;

// Arrow images: up, down, up disabled, down disabled, up pressed, down pressed, then the same
// six for left and right; then the two grips.
enum { kUp = 0, kLeft = 6, kDisabled = 2, kPressed = 4, kGripV = 12, kGripH = 13 };

int instanceCount = 0;
std::unique_ptr<nxTexturePixmap> images[kImageCount];

void LoadImages(nxApplication* const app) {
  for (int i = 0; i < 12; ++i) images[i] = NewSkinPixmap(app, kScrollTexture, i * 9, 0, 9, 9);
  images[kGripV] = NewSkinPixmap(app, kScrollTexture, 108, 0, 7, 8);
  images[kGripH] = NewSkinPixmap(app, kScrollTexture, 115, 0, 8, 7);
}

void FreeImages() {
  for (std::unique_ptr<nxTexturePixmap>& p : images) p.reset();
}

}  // namespace

nxScrollBar::nxScrollBar(nxComponent* const parentComponent, const int frameFlag)
    : nxComponent(parentComponent),
      frame(frameFlag),
      action(kSbNone),
      horizontal(false),
      dragging(false),
      grabX(0),
      grabY(0),
      usable(0),
      status() {
  // The image set is shared: loaded with the first bar, freed with the last, and the buttons get
  // only plain pointers to it.
  if (instanceCount++ == 0 && app) LoadImages(app);
  SetPalette(kPalScrollBar);
  const int buttonFrame = frame ? kBfSingle : kBfDouble;
  minus = new nxButton(this, 0, kBsNomouseselect, buttonFrame);
  // The id doubles as the action code: a press command copies it into action for Step.
  minus->id = kSbMinus;
  plus = new nxButton(this, 0, kBsNomouseselect, buttonFrame);
  plus->id = kSbPlus;
  thumb = new nxButton(this, 0, kBsNomouseselect, buttonFrame);
  timer = new nxTimer(this, 100);
  state &= ~NXS_SELECTABLE;
}

nxScrollBar::~nxScrollBar() {
  if (--instanceCount == 0) FreeImages();
}

bool nxScrollBar::SetRect(const int xmin, const int ymin, const int xmax, const int ymax) {
  if (!nxComponent::SetRect(xmin, ymin, xmax, ymax)) return false;
  const int w = Width(), h = Height();
  horizontal = w > h;
  if (horizontal) {
    // A bar too short or too thin gets no visible arrows: minus becomes an inverted rectangle and
    // plus has no width. With h = 16, a bar of 30 loses them (15 < 16) and one of 32 keeps them.
    if (w / 2 < h || h <= 10) {
      minus->SetRect(0, 0, -1, h);
      plus->SetRect(w, 0, w, h);
    } else {
      minus->SetRect(0, 0, h, h);
      plus->SetRect(w - h, 0, w, h);
    }
  } else if (h / 2 < w || w <= 10) {
    minus->SetRect(0, 0, w, -1);
    plus->SetRect(0, h, w, h);
  } else {
    minus->SetRect(0, 0, w, w);
    plus->SetRect(0, h - w, w, h);
  }
  return true;
}

// Sizes the thumb as the page's share of the track, then places it by position. On a bar of 100
// with arrows of 16 the track is 68; page 10 of total 40 gives a thumb of 17 and usable 51;
// position 15 of 30 puts the centre at 16 + 8 + 25 = 49, so the thumb covers 41 to 58.
void nxScrollBar::PlaceThumb() {
  const int w = Width(), h = Height();
  const int start = horizontal ? minus->bound.xmax : minus->bound.ymax;
  const int end = horizontal ? plus->bound.xmin : plus->bound.ymin;
  const int length = end - start;
  int t = 0;
  bool shown = status.maximum >= 1 && length >= 12 && status.total >= 1;
  if (shown) {
    t = static_cast<int>(int64_t(length) * status.page / status.total);
    if (t < 14) t = 14;
    // A thumb as long as the track has nowhere to move, so it is hidden.
    shown = t < length;
  }
  if (!shown) {
    usable = 0;
    if (horizontal) thumb->SetRect(w / 2, 0, w / 2, -1);
    else thumb->SetRect(0, h / 2, -1, h / 2);
    return;
  }
  usable = length - t;
  // 64 bits: a large maximum times the usable length overflows 32.
  const int centre =
      start + t / 2 + static_cast<int>(int64_t(usable) * status.position / status.maximum);
  const int from = centre - t / 2;
  if (horizontal) thumb->SetRect(from, 0, from + t, h);
  else thumb->SetRect(0, from, w, from + t);
}

void nxScrollBar::UpdateArrows() {
  const int base = horizontal ? kLeft : kUp;
  const bool minusOff = status.maximum < 1 || status.position < 1;
  const bool plusOff = status.maximum < 1 || status.position >= status.maximum;
  struct Arrow {
    nxButton* button;
    bool off;
    int image;
  };
  // The disabled image lies 2 after the normal one and the pressed image 4 after: a horizontal
  // plus uses 7, 9 and 11.
  for (const Arrow& a : {Arrow{minus, minusOff, base}, Arrow{plus, plusOff, base + 1}}) {
    if (a.off)
      a.button->SetBitmaps(images[a.image + kDisabled].get(), images[a.image + kDisabled].get());
    else a.button->SetBitmaps(images[a.image].get(), images[a.image + kPressed].get());
    a.button->SetState(NXS_DISABLED, a.off);
  }
  nxTexturePixmap* const grip = images[horizontal ? kGripH : kGripV].get();
  thumb->SetBitmaps(grip, grip);
}

void nxScrollBar::SetPosition(int p) {
  // The upper limit is applied first, so a negative maximum still ends at 0.
  if (p > status.maximum) p = status.maximum;
  if (p < 0) p = 0;
  // An unchanged position sends nothing, so repeats held at either end stay quiet.
  if (p == status.position) return;
  status.position = p;
  PlaceThumb();
  UpdateArrows();
  Invalidate();
  SendCommand(parent, nxcmdScrollChanged, nxInfo(this));
}

int nxScrollBar::ThumbStart() const {
  const nxIntRect& r = thumb->bound;
  if (r.IsEmpty()) return horizontal ? Width() / 2 : Height() / 2;
  return horizontal ? r.xmin : r.ymin;
}

void nxScrollBar::Draw() {
  if (frame != 0 && frame != 1) return;
  const int w = Width(), h = Height();
  BevelRect(0, 0, w, h, 3, 2);
  if (frame == 0) BevelRect(1, 1, w - 1, h - 1, 3, 2);
  const int b = frame == 0 ? 2 : 1;
  const int before = action == kSbPageback ? 1 : 0;
  const int after = action == kSbPageforward ? 1 : 0;
  const nxIntRect& t = thumb->bound;
  // A hidden thumb splits the track in its middle.
  const int a = t.IsEmpty() ? ThumbStart() : horizontal ? t.xmin : t.ymin;
  const int z = t.IsEmpty() ? ThumbStart() : horizontal ? t.xmax : t.ymax;
  if (horizontal) {
    Box(b, b, a, h - b, before);
    Box(z, b, w - 1, h - b, after);
  } else {
    Box(b, b, w - b, a, before);
    Box(b, z, w - b, h - 1, after);
  }
}

// Ticks go on arriving after a release, since the timer is not paused; with kSbNone they change
// nothing.
void nxScrollBar::Step() {
  switch (action) {
  case kSbMinus: SetPosition(status.position - status.step); break;
  case kSbPlus: SetPosition(status.position + status.step); break;
  case kSbPageback: SetPosition(status.position - status.pageStep); break;
  case kSbPageforward: SetPosition(status.position + status.pageStep); break;
  default: break;
  }
}

void nxScrollBar::StartTrackPress(const int x, const int y) {
  // The side is chosen once per press, so paging keeps its direction even after the thumb has
  // passed the pointer.
  action = (horizontal ? x : y) <= ThumbStart() ? kSbPageback : kSbPageforward;
  Invalidate();
  if (app) app->CaptureMouse(this);
  timer->StartWithDelay(kRepeatDelay);
  Step();
}

bool nxScrollBar::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case kEvButtonDown:
  case kEvDoubleClick: {
    const bool taken = nxComponent::HandleEvent(event);
    if (taken) {
      // The bar takes the capture over from the thumb, so that the moves of a drag arrive here in
      // bar coordinates.
      if (app && app->GetMouseCapture() == thumb) {
        app->CaptureMouse(this);
        dragging = true;
      }
    } else if (event.button == 1 && event.x >= 0 && event.y >= 0 && event.x < Width() &&
               event.y < Height() && status.maximum > 0) {
      StartTrackPress(event.x, event.y);
    } else {
      action = kSbNone;
      Invalidate();
    }
    return true;
  }
  case kEvMouseMove:
    if (dragging) {
      // Measuring from the thumb's present place keeps what the division drops: with maximum 30
      // and usable 51, a move of 1 pixel gives 0, and once it has grown to 2 it gives 60 / 51 = 1.
      int x = event.x - thumb->bound.xmin, y = event.y - thumb->bound.ymin;
      const int d = horizontal ? x - grabX : y - grabY;
      if (d && usable > 0)
        SetPosition(status.position + static_cast<int>(int64_t(d) * status.maximum / usable));
      return true;
    }
    if (app && app->GetMouseCapture() == this) {
      const bool inside = event.x >= 0 && event.y >= 0 && event.x < Width() && event.y < Height();
      if (!inside) {
        // Leaving the bar stops the repeat but keeps the capture; coming back starts a new press,
        // with side and delay set afresh.
        if (action != kSbNone) {
          action = kSbNone;
          Invalidate();
        }
      } else if (action == kSbNone && status.maximum > 0) {
        StartTrackPress(event.x, event.y);
      }
      return true;
    }
    break;
  case kEvButtonUp:
    if (event.button != 1) break;
    if (dragging) {
      dragging = false;
      // The capture goes back first and the release follows in thumb coordinates, so that the
      // button can end its own press.
      if (app) app->CaptureMouse(thumb);
      nxInputEvent local = event;
      local.x -= thumb->bound.xmin;
      local.y -= thumb->bound.ymin;
      return thumb->HandleEvent(local);
    }
    if (app && app->GetMouseCapture() == this) {
      app->CaptureMouse(nullptr);
      action = kSbNone;
      Invalidate();
    }
    break;
  case kEvCommand:
    switch (event.code) {
    case nxcmdButtonPressed: {
      nxComponent* const from = nxInfoPtr<nxComponent>(event.info);
      if (from == thumb) {
        if (app) {
          // The grab point is kept relative to the thumb, so the thumb does not jump when the drag
          // begins.
          grabX = app->GetMouse()->x;
          grabY = app->GetMouse()->y;
          thumb->GlobalToLocal(grabX, grabY);
        }
      } else if (from == minus || from == plus) {
        action = from->id;
        timer->StartWithDelay(kRepeatDelay);
        Step();
      }
      return true;
    }
    case nxcmdTimerTick: Step(); return true;
    case nxcmdButtonReleased:
      action = kSbNone;
      Invalidate();
      return true;
    case nxcmdScrollSetStatus: {
      status = *nxInfoPtr<nxScrollStatus>(event.info);
      if (status.page > status.total) status.page = status.total;
      const int p = status.position;
      // Forced through SetPosition so that the thumb, the arrows and the owner always follow.
      status.position = -1;
      SetPosition(p);
      event.info = 0;
      return true;
    }
    case nxcmdScrollGetStatus:
      *nxInfoPtr<nxScrollStatus>(event.info) = status;
      event.info = 0;
      return true;
    default: break;
    }
    break;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}
