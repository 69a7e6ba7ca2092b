#include "roomsmith/app/controls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/texturepixmap.h"
#include "nxws/application.h"
#include "nxws/skin.h"
#include "nxws/timer.h"
#include "system/inputevent.h"
#include "util/helpers.h"

namespace {

// Gives the button the normal and pressed pictures of a DIALOGBUTTON pair of the skin.
void SetDialogBitmaps(nxButton& button, const char* const normal, const char* const pressed) {
  nxApplication* const app = button.app;
  if (!app) return;
  std::unique_ptr<nxTexturePixmap> images[2];
  const char* const names[2] = {normal, pressed};
  for (int i = 0; i < 2; i++) {
    int x, y, w, h;
    if (FindSkinRect(app->dialogButtonDefs.get(), names[i], x, y, w, h))
      images[i] = NewSkinPixmap(app, app->dialogButtonImage.c_str(), x, y, w, h);
  }
  button.SetBitmaps(std::move(images[0]), std::move(images[1]));
}

// A check box or radio button answers for its label. The label holds the keyboard or mouse
// capture while it passes its events on, so the button's own key and mouse handling (which
// waits for a free capture) cannot run them; the press and click are played here instead, the
// way a Space press or a click on the button itself would.
bool HandleLabelEvent(nxButton& button, const nxInputEvent& event) {
  if (!event.info || (button.state & NXS_DISABLED)) return true;
  const nxInputEvent& input = *nxInfoPtr<nxInputEvent>(event.info);
  if (event.code == nxcmdLabelHotKey) {
    if (input.Type == kEvKeyDown) {
      if (uint32_t(input.shift) & kModFirstpress) button.SetPressed(true);
    } else if (input.Type == kEvKeyUp && button.IsPressed()) {
      button.SetPressed(false);
      button.Click();
    }
    return true;
  }
  // A move inside the label counts as over the box; other points are taken to box coordinates.
  nxComponent* const label = button.app ? button.app->GetMouseCapture() : nullptr;
  int x = input.x, y = input.y;
  if (label && label != &button) {
    if (input.Type == kEvMouseMove &&
        nxIntRect(0, 0, label->Width(), label->Height()).Contains(x, y)) {
      x = y = 0;
    } else {
      label->LocalToGlobal(x, y);
      button.GlobalToLocal(x, y);
    }
  }
  switch (input.Type) {
  case kEvButtonDown:
  case kEvDoubleClick:
    if (input.button == 1) button.SetPressed(true);
    break;
  case kEvMouseMove: {
    const bool inside = nxIntRect(0, 0, button.Width(), button.Height()).Contains(x, y);
    if (inside != button.IsPressed()) button.SetPressed(inside);
    break;
  }
  case kEvButtonUp:
    if (input.button == 1 && button.IsPressed()) {
      button.SetPressed(false);
      button.Click();
    }
    break;
  default: break;
  }
  return true;
}

// Commands that a check box and a radio button treat alike; true when taken.
bool HandleCommonCommand(nxButton& button, const nxInputEvent& event) {
  switch (event.code) {
  case nxcmdQueryDefault: return true;  // never the default button
  case nxcmdLabelHotKey:
  case nxcmdLabelMouse: return HandleLabelEvent(button, event);
  default: return false;
  }
}

// The three arrow pictures of the spin boxes, made with the first and freed with the last.
struct nxSpinArrows {
  std::unique_ptr<nxTexturePixmap> images[3];
  int users = 0;
};
nxSpinArrows spinArrows;

const char* const kSpinTexture = "img/NXWS/spinbox.png";
const uint32_t kRepeatPeriod = 500;  // ms between steps while an arrow is held

}  // namespace

// --- check box ---------------------------------------------------------------------------------

nxCheckBox::nxCheckBox(nxComponent* const parentComponent, const int checkId,
                       const uint32_t buttonStyle)
    : nxButton(parentComponent, 0, buttonStyle, kBfFlat), checkState(0) {
  id = checkId;
  SetDialogBitmaps(*this, "CHKOFFN", "CHKOFFP");
  ResizeToPreferred(0, 0);
}

void nxCheckBox::SetState(const int32_t newState) {
  static const char* const kBitmaps[3][2] = {
      {"CHKOFFN", "CHKOFFP"}, {"CHKONN", "CHKONP"}, {"CHK3SN", "CHK3SP"}};
  if (newState == checkState || newState < 0 || newState > 2) return;
  SendCommand(parent, nxcmdCheckChanging, nxInfo(this));
  SetDialogBitmaps(*this, kBitmaps[newState][0], kBitmaps[newState][1]);
  checkState = newState;
}

void nxCheckBox::Click() {
  nxButton::Click();
  if (!(buttonStyle & kBsCheckonclick)) return;
  int32_t next = 0;
  if (buttonStyle & kBsThreestate) next = checkState == 0 ? 1 : checkState == 1 ? 2 : 0;
  else next = checkState == 0 ? 1 : 0;
  SetState(next);
}

bool nxCheckBox::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvCommand) {
    if (event.code == nxcmdCheckSet) {
      SetState(int32_t(event.info));
      return true;
    }
    if (event.code == nxcmdCheckQuery) {
      event.info = checkState;
      return true;
    }
    if (HandleCommonCommand(*this, event)) return true;
  }
  return nxButton::HandleEvent(event);
}

// --- radio button ------------------------------------------------------------------------------

nxRadioButton::nxRadioButton(nxComponent* const parentComponent, const int radioId,
                             const uint32_t buttonStyle)
    : nxButton(parentComponent, 0, buttonStyle, kBfFlat), checked(false) {
  id = radioId;
  SetDialogBitmaps(*this, "RADOFFN", "RADOFFP");
  ResizeToPreferred(0, 0);
}

void nxRadioButton::SetChecked(const bool on) {
  if (!on) {
    SetDialogBitmaps(*this, "RADOFFN", "RADOFFP");
    checked = false;
    return;
  }
  SetDialogBitmaps(*this, "RADONN", "RADONP");
  checked = true;
  ReleaseGroup();
  SendCommand(parent, nxcmdRadioChecked, nxInfo(this));
}

void nxRadioButton::Click() {
  nxButton::Click();
  if (!checked) SetChecked(true);
}

bool nxRadioButton::HandleEvent(nxInputEvent& event) {
  if (event.Type == kEvCommand) {
    switch (event.code) {
    case nxcmdGroupRelease:
      if (checked) {
        SetDialogBitmaps(*this, "RADOFFN", "RADOFFP");
        checked = false;
      }
      return true;
    case nxcmdRadioSet: SetChecked(event.info != 0); return true;
    case nxcmdRadioQuery: event.info = checked ? 1 : 0; return true;
    default:
      if (HandleCommonCommand(*this, event)) return true;
      break;
    }
  }
  return nxButton::HandleEvent(event);
}

// --- spin box ----------------------------------------------------------------------------------

nxSpinBox::nxSpinBox(nxComponent* const parentComponent, const int frame)
    : nxInputLine(parentComponent, 256, frame),
      value(0),
      strings(16, 16),
      arrowState(0),
      minimum(0),
      maximum(0),
      repeat(nullptr),
      arrowSize(0),
      repeatCount(0),
      wraps(true) {
  repeat = new nxTimer(this, 100);
  repeat->Pause();
  if (spinArrows.users++ == 0) {
    for (int i = 0; i < 3; i++)
      spinArrows.images[i] = NewSkinPixmap(app, kSpinTexture, i * 16, 0, 16, 16);
  }
}

nxSpinBox::~nxSpinBox() {
  if (--spinArrows.users == 0) {
    for (std::unique_ptr<nxTexturePixmap>& image : spinArrows.images) image.reset();
  }
}

void nxSpinBox::SetLimits(const int32_t minimumValue, const int32_t maximumValue,
                          const char* const valueFormat) {
  strings.DeleteAll();
  minimum = minimumValue;
  maximum = maximumValue;
  format = valueFormat ? valueFormat : "";
  SetValue(minimum);
}

int nxSpinBox::AddString(const char* const textToAdd, int index) {
  const int count = strings.Length();
  if (index < 0 || index > count) index = count;
  const char* const source = textToAdd ? textToAdd : "";
  char* const copy = new char[std::strlen(source) + 1];
  std::strcpy(copy, source);
  strings.Insert(index, copy);
  return index;
}

void nxSpinBox::SetValue(int32_t v) {
  char shown[64];
  const int count = strings.Length();
  if (count > 0) {
    v = v < 0 ? 0 : v >= count ? count - 1 : v;
    SetText(static_cast<const char*>(strings.Get(v)));
  } else {
    v = v < minimum ? minimum : v > maximum ? maximum : v;
    std::snprintf(shown, sizeof(shown), format.empty() ? "%d" : format.c_str(), int(v));
    SetText(shown);
  }
  SetCursorPos(Length(), false);
  value = v;
  Invalidate();
}

void nxSpinBox::Step(const int32_t delta) {
  // A number typed is where the step starts, brought within the limits first.
  int64_t v = value;
  if (strings.Length() == 0 && ReadWholeNumber(GetText(), v))
    v = v < minimum ? minimum : v > maximum ? maximum : v;
  v += delta;
  const int count = strings.Length();
  if (!wraps) {
    // SetValue stops it at the end.
  } else if (count > 0) {
    if (v < 0) v = count - 1;
    else if (v >= count) v = 0;
  } else if (maximum >= minimum) {
    // Past one end the count goes on from the other, however far the step reaches.
    const int64_t range = int64_t(maximum) - minimum + 1;
    v = minimum + ((v - minimum) % range + range) % range;
  }
  v = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v;
  SetValue(int32_t(v));
}

bool nxSpinBox::ReadTyped(int32_t& v) const {
  const char* const text = GetText() ? GetText() : "";
  const int count = strings.Length();
  if (count > 0) {
    for (int i = 0; i < count; i++)
      if (std::strcmp(text, static_cast<const char*>(strings.Get(i))) == 0) {
        v = i;
        return true;
      }
    return false;
  }
  int64_t n = 0;
  if (!ReadWholeNumber(text, n) || n < minimum || n > maximum) return false;
  v = int32_t(n);
  return true;
}

void nxSpinBox::Tick() {
  repeatCount++;
  const int32_t size = repeatCount <= 9 ? 1 : repeatCount <= 19 ? 5 : 10;
  if (arrowState == 1) Step(size);
  else if (arrowState == 2) Step(-size);
}

int nxSpinBox::ArrowAt(const int x, const int y) const {
  const int w = Width(), h = Height();
  if (x < w - h || x >= w || y < 0 || y >= h) return 0;
  // The square is split along its rising diagonal: the upper-left half is the up arrow.
  return y < w - x ? 1 : 2;
}

void nxSpinBox::StartRepeat() {
  repeatCount = -1;
  Tick();
  repeat->SetPeriod(kRepeatPeriod);
}

bool nxSpinBox::EditsNumber(const nxInputEvent& event) const {
  // A box of value texts is only stepped: its values are words, not numbers.
  if (strings.Length() > 0) return false;
  const int key = event.key;
  // Every character typed goes into the text, as into any input line, so that what the box
  // holds is what was typed: a fraction, a decimal comma or a letter ("0x10", "1e3") is refused
  // on OK, never dropped here to leave another number. The hot keys of the dialog's labels and
  // buttons are pressed with Alt, as from any input line.
  if (key >= ' ' && key <= 255) return !(event.shift & (kModCtrl | kModAlt));
  return key == kKeyLeft || key == kKeyRight || key == kKeyHome || key == kKeyEnd ||
         key == kKeyDel || key == kKeyBackspace;
}

bool nxSpinBox::HandleKey(nxInputEvent& event) {
  const bool arrow = event.key == kKeyUp || event.key == kKeyDown;
  const bool holding = app->GetKeyboardCapture() == this;
  if (event.Type == kEvKeyUp) {
    if (!arrow || !holding) return holding;
    app->CaptureKeyboard(nullptr);
    arrowState = 0;
    Invalidate();
    return true;
  }
  if (!arrow) {
    if (holding) return true;
    // A number is typed as into any input line; a number within the limits is the value at
    // once, anything else stays text until the dialog's OK refuses it. Other keys go on to
    // the dialog (Tab, Enter, Esc, and with Alt the hot keys of its labels and buttons).
    if (!EditsNumber(event)) return false;
    nxInputLine::HandleEvent(event);
    int32_t typed = value;
    if (ReadTyped(typed)) value = typed;
    return true;
  }
  if (!holding) {
    if (app->GetMouseCapture()) return true;
    app->CaptureKeyboard(this);
    arrowState = event.key == kKeyUp ? 1 : 2;
    repeatCount = event.key == kKeyUp ? -1 : 0;
  }
  Tick();
  return true;
}

bool nxSpinBox::HandleMouse(nxInputEvent& event) {
  const bool holding = app->GetMouseCapture() == this;
  switch (event.Type) {
  case kEvButtonDown:
  case kEvDoubleClick: {
    if (event.button != 1 || app->GetKeyboardCapture()) return true;
    const int arrow = ArrowAt(event.x, event.y);
    // A press on the text places the cursor there, as in any input line.
    if (!arrow) return nxInputLine::HandleEvent(event);
    if (!app->GetMouseCapture()) app->CaptureMouse(this);
    arrowState = arrow;
    StartRepeat();
    return true;
  }
  case kEvMouseMove:
    if (holding && arrowState) {
      const bool wasPaused = !repeat->IsRunning();
      if (ArrowAt(event.x, event.y) == arrowState) {
        if (wasPaused) StartRepeat();
      } else if (!wasPaused) {
        repeat->Pause();
      }
      if (wasPaused == repeat->IsRunning()) Invalidate();
    }
    break;
  case kEvButtonUp:
    if (holding) {
      repeat->Pause();
      arrowState = 0;
      Invalidate();
    }
    break;
  default: break;
  }
  return nxInputLine::HandleEvent(event);
}

bool nxSpinBox::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case kEvKeyDown:
  case kEvKeyUp: return app ? HandleKey(event) : true;
  case kEvButtonDown:
  case kEvDoubleClick:
  case kEvMouseMove:
  case kEvButtonUp:
    if (app) return HandleMouse(event);
    break;
  case kEvCommand:
    switch (event.code) {
    case nxcmdTimerTick:
      if (nxInfoPtr<nxComponent>(event.info) != repeat) break;
      Tick();
      return true;
    case nxcmdSpinQuery: event.info = value; return true;
    case nxcmdSpinSet: SetValue(int32_t(event.info)); return true;
    case nxcmdSpinAddString: {
      const nxSpinString* const s = nxInfoPtr<nxSpinString>(event.info);
      event.info = s ? AddString(s->text, s->index) : -1;
      return true;
    }
    case nxcmdSpinSetLimits: {
      const nxSpinLimits* const l = nxInfoPtr<nxSpinLimits>(event.info);
      if (l) SetLimits(l->minimum, l->maximum, l->format);
      return true;
    }
    default: break;
    }
    break;
  default: break;
  }
  return nxInputLine::HandleEvent(event);
}

void nxSpinBox::Draw() {
  const int h = Height();
  arrowSize = h;
  // The input line draws itself as if it ended where the arrow square begins.
  const int fullRight = bound.xmax;
  bound.xmax = fullRight - h;
  nxInputLine::Draw();
  bound.xmax = fullRight;
  const bool holdingPaused = app && app->GetMouseCapture() == this && !repeat->IsRunning();
  const int shown = holdingPaused || arrowState < 0 || arrowState > 2 ? 0 : arrowState;
  Pixmap(spinArrows.images[shown].get(), Width() - h, 0, h, h);
}
