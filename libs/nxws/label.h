// Labels with a hot key: '~' before a character of a label marks that character as the key that
// activates the control.
#ifndef NX_NXWS_LABEL_H
#define NX_NXWS_LABEL_H

#include <memory>

class nxInputEvent;

// Stores in copy (null for a null text) the text without its '~' characters and in position the
// index in the copy of the character after the last '~' (-1 when there is none).
void PrepareLabel(const char* text, std::unique_ptr<char[]>& copy, int& position);
// Whether a key event is the hot key of a prepared label: the letters compare without regard to
// case, and never while Ctrl is held.
bool IsLabelHotKey(const char* label, int position, const nxInputEvent& event);

#endif
