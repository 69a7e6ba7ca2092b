/*
 * Takes the hot-key mark out of a control's text and matches key presses and releases against the
 * marked character.
 */
#include "nxws/label.h"

#include <cstring>

#include "system/inputevent.h"

void PrepareLabel(const char* const text, std::unique_ptr<char[]>& copy, int& position) {
  copy.reset();
  position = -1;
  if (!text) return;
  copy = std::make_unique<char[]>(std::strlen(text) + 1);
  int n = 0;
  for (const char* s = text; *s; s++) {
    // The position counts copied characters, not read ones: "E~xit" is stored as "Exit" with
    // position 1, the index of the 'x'.
    if (*s == '~') position = n;
    else copy[n++] = *s;
  }
  copy[n] = 0;
  // A '~' at the very end marks nothing.
  if (position >= n) position = -1;
}

namespace {

int Lower(const int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

bool IsLabelHotKey(const char* const label, const int position, const nxInputEvent& event) {
  if (!label || position < 0 || position >= int(std::strlen(label))) return false;
  if (event.Type != kEvKeyDown && event.Type != kEvKeyUp) return false;
  if (event.shift & kModCtrl) return false;
  return Lower(event.key) == Lower(static_cast<unsigned char>(label[position]));
}
