// The one-call modal question: a window with an optional icon, lines of text and a row of
// standard buttons, run until a button, Escape or closing ends it.
#ifndef NX_NXWS_MESSAGEBOX_H
#define NX_NXWS_MESSAGEBOX_H

#include <cstdint>

class nxComponent;

// Flag bits: the icon number (1-5) and the buttons.
const uint32_t kMbIconmask = 0x0F;
const uint32_t kMbOk = 0x10;
const uint32_t kMbCancel = 0x20;
const uint32_t kMbAbort = 0x40;
const uint32_t kMbRetry = 0x80;
const uint32_t kMbIgnore = 0x100;

// Lines beyond this many are dropped; a line keeps at most kMessageBoxLineLength characters.
const int kMessageBoxMaxLines = 101;
const int kMessageBoxLineLength = 199;

// The command of the button that ended the box (12-16), or nxcmdCancel after Escape or a close.
int MessageBox(nxComponent* parent, const char* title, const char* text, uint32_t flags);

#endif
