// The window keys' translation into the PC scan codes the keyboard's table expects.
#include <gtest/gtest.h>

#ifdef NX_HAVE_SDL2

#include <SDL_scancode.h>

#include "../../plugins/soft3d/sdl/keymap.h"

namespace {

// Checks sample keys from each block of the keyboard against fixed numbers. Keys that PC hardware
// tells apart only by a prefix byte must get numbers of their own here: Return is 28 but keypad
// Enter 90, left Ctrl 29 but right Ctrl 91.
TEST(Soft3DKeys, PhysicalKeysBecomePcScanCodes) {
  const struct {
    SDL_Scancode key;
    int pc;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_0, 11},         {SDL_SCANCODE_EQUALS, 13},
      {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
      {SDL_SCANCODE_Q, 16},         {SDL_SCANCODE_RIGHTBRACKET, 27},
      {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_GRAVE, 41},
      {SDL_SCANCODE_LSHIFT, 42},    {SDL_SCANCODE_BACKSLASH, 43},
      {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_SLASH, 53},
      {SDL_SCANCODE_RSHIFT, 54},    {SDL_SCANCODE_KP_MULTIPLY, 55},
      {SDL_SCANCODE_LALT, 56},      {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_CAPSLOCK, 58},  {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_MINUS, 74},  {SDL_SCANCODE_KP_5, 76},
      {SDL_SCANCODE_KP_PLUS, 78},   {SDL_SCANCODE_KP_PERIOD, 83},
      {SDL_SCANCODE_F11, 87},       {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_KP_ENTER, 90},  {SDL_SCANCODE_RCTRL, 91},
      {SDL_SCANCODE_RALT, 94},      {SDL_SCANCODE_HOME, 96},
      {SDL_SCANCODE_UP, 97},        {SDL_SCANCODE_PAGEUP, 98},
      {SDL_SCANCODE_LEFT, 99},      {SDL_SCANCODE_RIGHT, 100},
      {SDL_SCANCODE_END, 101},      {SDL_SCANCODE_DOWN, 102},
      {SDL_SCANCODE_PAGEDOWN, 103}, {SDL_SCANCODE_INSERT, 104},
      {SDL_SCANCODE_DELETE, 105},
  };
  for (const auto& c : cases) EXPECT_EQ(c.pc, nxPcScanCode(c.key)) << "SDL scancode " << int(c.key);
}

// Zero means no key, so a caller can pass on whatever the window system reports. The last three
// values lie outside SDL's range, below it, one past its end and far beyond, so the bounds must be
// checked on both sides before any lookup.
TEST(Soft3DKeys, KeysWithoutAPlaceGiveZero) {
  for (const int key : {int(SDL_SCANCODE_UNKNOWN), int(SDL_SCANCODE_LGUI), int(SDL_SCANCODE_F13),
                        int(SDL_SCANCODE_MUTE), -1, int(SDL_NUM_SCANCODES), 100000})
    EXPECT_EQ(0, nxPcScanCode(key)) << key;
}

TEST(Soft3DKeys, EveryCodeIsAValidTableIndexAndLettersFollowTheRows) {
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    // Runs over gaps in SDL's numbering too; 0 passes here, as unmapped keys give it.
    const int pc = nxPcScanCode(key);
    EXPECT_TRUE(pc >= 0 && pc < 128) << key;
  }
  const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Code of each row's leftmost letter; the rest count up from it.
  const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i]; ++i)
      EXPECT_EQ(first[r] + i, nxPcScanCode(SDL_SCANCODE_A + (rows[r][i] - 'a'))) << rows[r][i];
}

}  // namespace

#endif
