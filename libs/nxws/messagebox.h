// The one-call modal question: a window with an optional icon, lines of text and a row of
// standard buttons, run until a button, Escape or closing ends it.
#ifndef NX_NXWS_MESSAGEBOX_H
#define NX_NXWS_MESSAGEBOX_H

#include <cstdint>

class nxComponent;

// Flag bits: the icon number (1-5) and the buttons.
const uint32_t NXMB_ICONMASK = 0x0F;
const uint32_t NXMB_OK = 0x10;
const uint32_t NXMB_CANCEL = 0x20;
const uint32_t NXMB_ABORT = 0x40;
const uint32_t NXMB_RETRY = 0x80;
const uint32_t NXMB_IGNORE = 0x100;

// Lines beyond this many are dropped; a line keeps at most MessageBoxLineLength characters.
const int MessageBoxMaxLines = 101;
const int MessageBoxLineLength = 199;

// The command of the button that ended the box (12-16), or nxcmdCancel after Escape or a close.
int MessageBox(nxComponent* parent, const char* title, const char* text, uint32_t flags);

#endif
