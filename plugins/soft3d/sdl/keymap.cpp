/*
 * Turns SDL's physical key codes into PC scan codes by table lookup. A hand-written list of pairs
 * is the source; on the first call it is spread into an array indexed by SDL scancode, so each
 * later key event costs one range check and one read. The result depends on where a key sits, not
 * on the keyboard layout, and 0 means the key has no code, which makes the canvas drop the event.
 * Without SDL2 the same function is still defined, so callers link either way.
 */
#include "keymap.h"

#ifdef NX_HAVE_SDL2

#include <SDL_scancode.h>

namespace {

struct KeyPair {
  SDL_Scancode sdl;
  // One byte, so a code must stay within 1..255 to survive the narrowing; the largest listed is
  // 105. 0 is kept free as the answer for unlisted keys.
  unsigned char pc;
};

// Physical positions of a US keyboard. Keys of the extended block (the cursor block,
// keypad Enter and slash, the right Ctrl and Alt) have codes of their own from 90 up,
// so the keyboard table can tell them from their keypad twins.
const KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 90},
    {SDL_SCANCODE_RCTRL, 91},
    {SDL_SCANCODE_KP_DIVIDE, 92},
    {SDL_SCANCODE_PRINTSCREEN, 93},
    {SDL_SCANCODE_RALT, 94},
    {SDL_SCANCODE_PAUSE, 95},
    {SDL_SCANCODE_HOME, 96},
    {SDL_SCANCODE_UP, 97},
    {SDL_SCANCODE_PAGEUP, 98},
    {SDL_SCANCODE_LEFT, 99},
    {SDL_SCANCODE_RIGHT, 100},
    {SDL_SCANCODE_END, 101},
    {SDL_SCANCODE_DOWN, 102},
    {SDL_SCANCODE_PAGEDOWN, 103},
    {SDL_SCANCODE_INSERT, 104},
    {SDL_SCANCODE_DELETE, 105},
};

// The pairs turned round for direct indexing. SDL_SCANCODE_A is 4, for example, so pc[4] becomes
// 30.
struct Table {
  // Zeroed first, so that every scancode the list leaves out reads as 0.
  unsigned char pc[SDL_NUM_SCANCODES] = {};
  Table() {
    // Several SDL keys may share a PC code, as the backslash and non-US hash keys share 43. If one
    // SDL key were listed twice, the later pair would win.
    for (const KeyPair& k : kKeys) pc[k.sdl] = k.pc;
  }
};

}  // namespace

int nxPcScanCode(const int sdlScancode) {
  // Built once, on the first call; the language makes that initialisation safe even if threads
  // arrive together.
  static const Table table;
  // Checked before indexing, since the parameter is a plain int and a negative or too large value
  // would read outside the array.
  if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return table.pc[sdlScancode];
}

#else

int nxPcScanCode(int) { return 0; }

#endif
