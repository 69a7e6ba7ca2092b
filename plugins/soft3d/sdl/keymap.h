// Translation of the window system's physical key codes into PC keyboard scan codes.
#ifndef NX_SOFT3D_SDL_KEYMAP_H
#define NX_SOFT3D_SDL_KEYMAP_H

// The PC scan code (1..127) of an SDL scancode, or 0 for keys a PC keyboard lacks.
int nxPcScanCode(int sdlScancode);

#endif
