/*
 * Edits one line of text in a fixed buffer and paints it scrolled so that the cursor stays in
 * view. Keys and mouse events work through SetCursorPos, SetSelection, DeleteSelection and
 * TypeChar, which share the cursor, the selection and firstVisible and ask for a repaint. Typed
 * and deleted text is first built in a copy and offered to AcceptText before it reaches the
 * buffer. Draw computes the cursor rectangle, which the blink timer later uses to repaint just the
 * cursor.
 */
#include "nxws/inputline.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "nxws/application.h"
#include "nxws/timer.h"

namespace {

const uint32_t kBlinkPeriod = 333;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

nxInputLine::nxInputLine(nxComponent* const parentComponent, const int maximum, const int frame)
    : nxComponent(parentComponent),
      maxLength(maximum < 0 ? 0 : maximum),
      firstVisible(0),
      cursor(0),
      selStart(0),
      selEnd(0),
      cursorShown(true),
      originX(frame ? 2 : 0),
      originY(0),
      frameStyle(frame),
      blink(nullptr) {
  state |= NXS_SELECTABLE;
  line = std::make_unique<char[]>(maxLength + 1);
  line[0] = 0;
  SetPalette(kPalInputLine);
  blink = new nxTimer(this, kBlinkPeriod);
}

nxInputLine::~nxInputLine() = default;

int nxInputLine::Length() const { return static_cast<int>(std::strlen(line.get())); }

bool nxInputLine::InsertMode() const { return !app || app->insertMode; }

// Text longer than maxLength is cut and null gives an empty line. The cursor stays where it was
// unless the new text is shorter, the selection is dropped, and AcceptText is not asked.
void nxInputLine::SetText(const char* const newText) {
  const int n = newText ? static_cast<int>(strnlen(newText, maxLength)) : 0;
  if (n) std::memcpy(line.get(), newText, n);
  line[n] = 0;
  cursor = std::min(cursor, n);
  firstVisible = std::min(firstVisible, n);
  selStart = selEnd = 0;
  cursorShown = true;
  Invalidate();
}

void nxInputLine::GetText(char* const buffer, const int size) const {
  if (!buffer || size <= 0) return;
  // strncpy writes no terminator when the text is as long as the space it gets, hence the explicit
  // one below.
  std::strncpy(buffer, line.get(), size - 1);
  buffer[size - 1] = 0;
}

const char* nxInputLine::GetText() const { return line.get(); }

bool nxInputLine::IsValidCursorPos(const int position) {
  return position >= 0 && position <= Length();
}
bool nxInputLine::AcceptChar(int) { return true; }
bool nxInputLine::AcceptText(const char*) { return true; }

// Both ends are pulled into the text and a reversed range counts as empty, so callers may pass an
// index past the end, as SetCursorPos does with the place after the cursor.
int nxInputLine::WidthBetween(int from, int to) {
  const int n = Length();
  from = Clamp(from, 0, n);
  to = Clamp(to, from, n);
  if (to == from) return 0;
  return TextWidth(std::string(line.get() + from, to - from).c_str());
}

// An index before firstVisible gives the left edge of the shown text. At maxLength one more pixel
// is added, which SetCursorPos also reserves when it decides whether the text fits.
int nxInputLine::CharX(int index) {
  index = Clamp(index, firstVisible, maxLength);
  return WidthBetween(firstVisible, index) + (index == maxLength ? 1 : 0) + originX;
}

void nxInputLine::SetSelection(const int start, const int end) {
  const int n = Length();
  selStart = Clamp(start, 0, n);
  selEnd = Clamp(end, 0, n);
  cursorShown = true;
  Invalidate();
}

// With extend, the selection end that sits on the cursor moves along and the other end stays as
// the anchor. With the cursor at 3 and nothing selected, extending to 5 selects 3 to 5; extending
// from there to 4 moves selEnd to 4.
void nxInputLine::SetCursorPos(int position, const bool extend) {
  if (position == cursor) {
    if (!extend && HasSelection()) SetSelection(0, 0);
    return;
  }
  if (!IsValidCursorPos(position)) return;
  const int n = Length();
  if (extend) {
    if (!HasSelection()) {
      selStart = cursor;
      selEnd = position;
    } else if (selStart == cursor) {
      selStart = position;
    } else if (selEnd == cursor) {
      selEnd = position;
    }
  } else {
    selStart = selEnd = 0;
  }
  selStart = Clamp(selStart, 0, n);
  selEnd = Clamp(selEnd, 0, n);
  position = Clamp(position, 0, n);
  if (position > cursor) {
    // Advance one character at a time until the text up to the one after the cursor fits; a
    // line too narrow for even one character stops with the cursor as the first shown.
    const int after = std::min(position + 1, maxLength);
    while (firstVisible < position &&
           WidthBetween(firstVisible, after) + 2 * originX + (after == maxLength ? 1 : 0) > Width())
      firstVisible++;
  } else if (position < firstVisible) {
    firstVisible = position;
  }
  cursor = position;
  cursorShown = true;
  Invalidate();
}

void nxInputLine::DeleteSelection() {
  const int a = std::min(selStart, selEnd), b = std::max(selStart, selEnd);
  if (a == b) return;
  std::string copy(line.get());
  copy.erase(a, b - a);
  // A refusal leaves text, cursor and selection as they are.
  if (!AcceptText(copy.c_str())) return;
  int position = cursor;
  // A cursor inside the removed range goes to its start and one behind it moves left by its
  // length: with 2 to 5 removed, 4 becomes 2 and 7 becomes 4.
  if (position > a && position < b) position = a;
  else if (position >= b) position -= b - a;
  std::memcpy(line.get(), copy.c_str(), copy.size() + 1);
  cursor = position;
  firstVisible = std::min(firstVisible, cursor);
  selStart = selEnd = 0;
  cursorShown = true;
  Invalidate();
}

void nxInputLine::TypeChar(const int character) {
  if (!AcceptChar(character)) return;
  DeleteSelection();
  std::string copy(line.get());
  const int n = static_cast<int>(copy.size());
  if (InsertMode()) {
    if (n >= maxLength) return;
    copy.insert(copy.begin() + cursor, static_cast<char>(character));
  } else {
    // Overwriting does not lengthen the text before its end, so a full line still takes characters
    // as long as the cursor is before maxLength.
    if (cursor >= maxLength) return;
    if (cursor < n) copy[cursor] = static_cast<char>(character);
    else copy.push_back(static_cast<char>(character));
  }
  if (!AcceptText(copy.c_str())) return;
  // SetText leaves the cursor before the new character; moving it with SetCursorPos is what
  // scrolls the line along.
  const int position = cursor + 1;
  SetText(copy.c_str());
  SetCursorPos(position, false);
}

bool nxInputLine::HandleKey(const nxInputEvent& event) {
  const int mods = event.shift & (kModShift | kModCtrl | kModAlt);
  const bool shift = (mods & kModShift) != 0, ctrl = (mods & kModCtrl) != 0;
  const int key = event.key;
  if ((key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown) && (mods & kModAlt))
    return false;
  switch (key) {
  case kKeyLeft:
    if (cursor > 0) SetCursorPos(ctrl ? PrevWordPos(line.get(), cursor) : cursor - 1, shift);
    return true;
  case kKeyRight:
    if (cursor < Length()) SetCursorPos(ctrl ? NextWordPos(line.get(), cursor) : cursor + 1, shift);
    return true;
  case kKeyHome:
  case kKeyEnd:
    if (mods) return false;
    SetCursorPos(key == kKeyHome ? 0 : Length(), false);
    return true;
  case kKeyIns:
    if (mods) return false;
    // The mode is read from the application, not changed here; the repaint shows the cursor in the
    // shape of the current mode.
    cursorShown = true;
    Invalidate();
    return true;
  case kKeyDel:
  case kKeyBackspace:
    if (mods) return false;
    // Without a selection the character at the cursor is selected for a moment, so that
    // DeleteSelection does the work; Backspace first steps left.
    if (!HasSelection()) {
      if (key == kKeyBackspace) {
        if (cursor == 0) return true;
        SetCursorPos(cursor - 1, false);
      }
      if (cursor >= Length()) return true;
      selStart = cursor;
      selEnd = cursor + 1;
    }
    DeleteSelection();
    // DeleteSelection keeps the selection when AcceptText refuses, which would leave the momentary
    // one on screen.
    selStart = selEnd = 0;
    return true;
  case '/':
  case '\\':
    if (mods != kModCtrl) break;
    SetSelection(0, key == '/' ? Length() : 0);
    return true;
  case kKeyTab:
  case kKeyUp:
  case kKeyDown: return nxComponent::HandleEvent(const_cast<nxInputEvent&>(event));
  default: break;
  }
  if ((mods & (kModCtrl | kModAlt)) || key < 32) return false;
  if (key > 255) return true;
  TypeChar(key);
  return true;
}

int nxInputLine::PositionAt(const int x) {
  // A point left of the text answers the character just hidden, so a drag there scrolls the line
  // back by one character per mouse move.
  if (x < originX && firstVisible > 0) return firstVisible - 1;
  const int n = Length();
  for (int i = firstVisible; i < n; i++)
    if (CharX(i + 1) > x) return i;
  return n;
}

bool nxInputLine::HandleEvent(nxInputEvent& event) {
  switch (event.Type) {
  case kEvKeyDown: return HandleKey(event);
  case kEvButtonDown:
    if (event.button != 1) break;
    Select();
    if (app) app->CaptureMouse(this);
    SetCursorPos(PositionAt(event.x), false);
    return true;
  case kEvMouseMove:
    // A move extends the selection only while this line holds the capture taken at the button
    // press.
    if (app && app->GetMouseCapture() == this) {
      SetCursorPos(PositionAt(event.x), true);
      return true;
    }
    break;
  case kEvButtonUp:
    if (event.button == 1 && app && app->GetMouseCapture() == this) {
      app->CaptureMouse(nullptr);
      return true;
    }
    break;
  case kEvDoubleClick:
    if (event.button != 1) break;
    if (HasSelection()) {
      SetSelection(0, Length());
    } else {
      // The start of the word is sought backwards over letters and digits; NextWordPos then gives
      // the end of the selection.
      int start = cursor;
      while (start > 0 && std::isalnum(static_cast<unsigned char>(line[start - 1]))) start--;
      SetSelection(start, NextWordPos(line.get(), start));
    }
    return true;
  case kEvCommand:
    if (event.code == nxcmdTimerTick && nxInfoPtr<nxComponent>(event.info) == blink) {
      if (state & NXS_FOCUSED) {
        cursorShown = !cursorShown;
        Invalidate(cursorRect, false);
      }
      return true;
    }
    break;
  default: break;
  }
  return nxComponent::HandleEvent(event);
}

void nxInputLine::SetState(const uint32_t mask, const bool on) {
  const uint32_t old = state;
  nxComponent::SetState(mask, on);
  // The selection is painted only with the focus, so gaining or losing it changes the whole line
  // when something is selected and otherwise just the cursor.
  if ((old ^ state) & NXS_FOCUSED) {
    if (HasSelection()) Invalidate();
    else Invalidate(cursorRect, false);
  }
}

void nxInputLine::UpdateCursorRect() {
  const int border = frameStyle ? 2 : 0;
  const int h = TextHeight();
  const int x = CharX(cursor);
  cursorRect.MakeEmpty();
  // The rectangle stays empty when the cursor is scrolled out of view, and Draw then paints none.
  if (cursor < firstVisible || x >= Width() - border) return;
  if (InsertMode() || cursor >= Length())
    cursorRect.Set(x - 1, originY - 1, x + 1, originY + h + 1);
  else cursorRect.Set(x, originY, CharX(cursor + 1), originY + h);
}

void nxInputLine::Draw() {
  const int w = Width(), h = Height();
  const int border = frameStyle ? 2 : 0;
  if (frameStyle) {
    BevelRect(0, 0, w, h, 3, 2);
    if (frameStyle == 2) BevelRect(1, 1, w - 1, h - 1, 5, 4);
    else BevelRect(1, 1, w - 1, h - 1, 2, 3);
  }
  Box(border, border, w - border, h - border, frameStyle == 2 ? 1 : 0);
  const int fh = TextHeight();
  originX = border;
  originY = border + (h - 2 * border - fh) / 2;
  const bool focusedNow = (state & NXS_FOCUSED) != 0;
  // The part of the selection scrolled off to the left is left out. With nothing to highlight, a
  // and b both become firstVisible, so the last of the three pieces below draws the whole text.
  int a = std::max(std::min(selStart, selEnd), firstVisible);
  int b = std::max(selStart, selEnd);
  if (!focusedNow || a >= b) a = b = firstVisible;
  if (a < b) Box(CharX(a), border, CharX(b), h - border, 7);
  UpdateCursorRect();
  const bool showCursor = focusedNow && cursorShown && !cursorRect.IsEmpty();
  const bool block = !InsertMode() && cursor < Length();
  // The block goes under the text so that its character stays readable, while the bar is painted
  // after the text.
  if (showCursor && block)
    Box(cursorRect.xmin, cursorRect.ymin, cursorRect.xmax, cursorRect.ymax, 6);
  const int n = Length();
  struct Piece {
    int from, to, color;
  };
  for (const Piece& p : {Piece{firstVisible, a, 6}, Piece{a, b, 8}, Piece{b, n, 6}}) {
    if (p.to <= p.from) continue;
    Text(CharX(p.from), originY, p.color, -1,
         std::string(line.get() + p.from, p.to - p.from).c_str());
  }
  if (showCursor && !block)
    Box(cursorRect.xmin, cursorRect.ymin, cursorRect.xmax, cursorRect.ymax, 6);
}
