// The 2D driver and its information interface, handed out by the 3D driver.
#ifndef NX_SYSTEM_IFACE_DRIVER2D_H
#define NX_SYSTEM_IFACE_DRIVER2D_H

#include "system/iface/base.h"

class nxDriverTexture;
class nxIntRect;

// {46197004-53F9-11D2-9C9A-00EA4EC10070}
constexpr nxIID IID_nxDriver2DInfo = {
    0x46197004, 0x53F9, 0x11D2, {0x9C, 0x9A, 0x00, 0xEA, 0x4E, 0xC1, 0x00, 0x70}};

// A saved screen area: callers read its rectangle; what follows is the driver's.
struct nxDriverArea {
  int x, y, w, h;
};

// One of the 256 palette entries of GetPalette.
struct nxPaletteEntry {
  uint8_t red, green, blue, flag;
};
static_assert(sizeof(nxPaletteEntry) == 4, "palette entry layout");

// Colours are colour indices (the colour value itself in true colour); rows count from the top.
class nxDriver2D : public nxBase {
 public:
  // Negative: do not draw.
  virtual nxResult BeginDraw() = 0;
  virtual nxResult FinishDraw() = 0;
  // Shows the rectangle, or the whole frame for null.
  virtual nxResult Print(const nxIntRect* area) = 0;
  virtual nxResult Clear(int color) = 0;
  // Fills every page of the frame.
  virtual nxResult ClearAll(int color) = 0;
  virtual nxResult DrawLine(float x1, float y1, float x2, float y2, int color) = 0;
  virtual nxResult DrawBox(int x, int y, int w, int h, int color) = 0;
  // Clips the segment in place; non-zero when something is left to draw.
  virtual nxResult ClipLine(float* x1, float* y1, float* x2, float* y2, int minX, int minY,
                            int maxX, int maxY) = 0;
  virtual nxResult DrawPixel(int x, int y, int color) = 0;
  // Scales the texture rectangle (tx, ty, tw, th) into the screen rectangle (sx, sy, sw, sh).
  virtual nxResult DrawPixmap(nxDriverTexture* texture, int sx, int sy, int sw, int sh, int tx,
                              int ty, int tw, int th) = 0;
  virtual nxResult DoubleBuffer(bool on) = 0;
  virtual nxResult GetDoubleBufferState(bool* on) = 0;
  virtual nxResult SaveArea(nxDriverArea** area, int x, int y, int w, int h) = 0;
  // Copies the area back onto the frame, freeing it when asked.
  virtual nxResult RestoreArea(nxDriverArea* area, bool free) = 0;
  virtual nxResult FreeArea(nxDriverArea* area) = 0;
  virtual nxResult GetClipRect(int* minX, int* minY, int* maxX, int* maxY) = 0;
  virtual nxResult SetClipRect(int minX, int minY, int maxX, int maxY) = 0;
  // Negative: the caller draws its own pointer. Shape -1 with no texture hides the pointer.
  virtual nxResult SetMouseCursor(int shape, nxDriverTexture* texture) = 0;
  virtual nxResult SetMousePosition(int x, int y) = 0;
  // The frame-buffer address of a pixel; rows are contiguous.
  virtual nxResult GetPixelAt(int x, int y, uint8_t** pixel) = 0;
  // Text in the current font, top left at (x, y); background -1 draws none.
  virtual nxResult Write(int x, int y, int foreground, int background, const char* text) = 0;
  virtual nxResult SetFontID(int font) = 0;
  // 0 when the driver performed the extension command (text may be null).
  virtual nxResult PerformExtension(const char* command) = 0;
};

class nxDriver2DInfo : public nxBase {
 public:
  // Index of the buffer being drawn.
  virtual nxResult GetPage(int* page) = 0;
  // 1, 2 or 4.
  virtual nxResult GetPixelBytes(int* bytes) = 0;
  // 256 entries, or null without a palette.
  virtual nxResult GetPalette(nxPaletteEntry** palette) = 0;
  virtual nxResult GetFontID(int* font) = 0;
  virtual nxResult GetWidth(int* width) = 0;
  virtual nxResult GetHeight(int* height) = 0;
  virtual nxResult GetTextWidth(int* width, int font, const char* text) = 0;
  virtual nxResult GetTextHeight(int* height, int font) = 0;
};

#endif
