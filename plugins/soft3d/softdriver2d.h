// The software 2D driver: the frame, the window (or the off-screen canvas) it is shown on,
// the fonts, and the 2D drawing operations.
#ifndef NX_SOFT3D_SOFTDRIVER2D_H
#define NX_SOFT3D_SOFTDRIVER2D_H

#include <memory>
#include <vector>

#include "canvas.h"
#include "font.h"
#include "framebuf.h"
#include "options.h"
#include "system/iface/driver2d.h"
#include "system/iface/eventwait.h"

class nxOS2WindowCallback;
class nxSystemInterface;
class nxSoftTextureManager;

class nxSoftDriver2D : public nxDriver2D, private nxCanvasListener {
 public:
  // References go to owner (the 3D driver), which holds this driver.
  nxSoftDriver2D(nxBase* owner, nxSystemInterface* system, nxSoftTextureManager* textures);
  ~nxSoftDriver2D() override;

  nxResult QueryInterface(const nxIID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  nxResult BeginDraw() override;
  nxResult FinishDraw() override;
  nxResult Print(const nxIntRect* area) override;
  nxResult Clear(int color) override;
  nxResult ClearAll(int color) override;
  nxResult DrawLine(float x1, float y1, float x2, float y2, int color) override;
  nxResult DrawBox(int x, int y, int w, int h, int color) override;
  // The bounds are inclusive here: what is left lies within [minX, maxX] x [minY, maxY].
  nxResult ClipLine(float* x1, float* y1, float* x2, float* y2, int minX, int minY, int maxX,
                    int maxY) override;
  nxResult DrawPixel(int x, int y, int color) override;
  nxResult DrawPixmap(nxDriverTexture* texture, int sx, int sy, int sw, int sh, int tx, int ty,
                      int tw, int th) override;
  nxResult DoubleBuffer(bool on) override;
  nxResult GetDoubleBufferState(bool* on) override;
  nxResult SaveArea(nxDriverArea** area, int x, int y, int w, int h) override;
  nxResult RestoreArea(nxDriverArea* area, bool free) override;
  nxResult FreeArea(nxDriverArea* area) override;
  nxResult GetClipRect(int* minX, int* minY, int* maxX, int* maxY) override;
  nxResult SetClipRect(int minX, int minY, int maxX, int maxY) override;
  nxResult SetMouseCursor(int shape, nxDriverTexture* texture) override;
  nxResult SetMousePosition(int x, int y) override;
  nxResult GetPixelAt(int x, int y, uint8_t** pixel) override;
  nxResult Write(int x, int y, int foreground, int background, const char* text) override;
  nxResult SetFontID(int font) override;
  // Commands: "fullscreen" (toggles), "fullscreen on", "fullscreen off".
  nxResult PerformExtension(const char* command) override;

  // Sizes the frame (pixel bytes 1 or 4); false for sizes the frame cannot take.
  bool Setup(int width, int height, int pixelBytes);
  // Opens the window, or the off-screen canvas when headless or when no window can be had.
  nxResult Open(const char* title);
  void Close();
  bool IsOpen() const { return canvas != nullptr; }
  bool IsHeadless() const { return !canvas || canvas->IsHeadless(); }
  // Delivers the window system's events to the system's window callback.
  void PumpEvents();
  nxSoftFrame& Frame() { return frame; }
  nxDriverOptions* Options() { return &options; }
  nxDriver2DInfo* Info() { return &info; }
  const nxSoftFont& Font(int id) const { return fonts.Get(id); }
  int FontID() const { return font; }

 private:
  class InfoFacet : public nxDriver2DInfo {
   public:
    explicit InfoFacet(nxSoftDriver2D* outer) : driver(outer) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult GetPage(int* page) override;
    nxResult GetPixelBytes(int* bytes) override;
    nxResult GetPalette(nxPaletteEntry** palette) override;
    nxResult GetFontID(int* font) override;
    nxResult GetWidth(int* width) override;
    nxResult GetHeight(int* height) override;
    nxResult GetTextWidth(int* width, int font, const char* text) override;
    nxResult GetTextHeight(int* height, int font) override;

   private:
    nxSoftDriver2D* driver;
  };

  class WaitFacet : public nxDriverEventWait {
   public:
    explicit WaitFacet(nxSoftDriver2D* outer) : driver(outer) {}
    nxResult QueryInterface(const nxIID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    nxResult WaitForEvents(int ms) override;

   private:
    nxSoftDriver2D* driver;
  };

  void CanvasKey(int scanCode, bool down) override;
  void CanvasMouse(int button, bool down, int x, int y, int modifiers) override;
  void CanvasFocus(bool gained) override;
  void CanvasClose() override;
  uint32_t ColorOf(int color) const;
  void Message(nxMessageType type, const char* text) const;

  nxBase* owner;
  nxSystemInterface* system;
  nxSoftTextureManager* textures;
  nxOS2WindowCallback* callback = nullptr;
  std::unique_ptr<nxCanvas> canvas;
  nxSoftFrame frame;
  nxSoftFontSet fonts;
  std::vector<uint32_t> shown;  // the frame in true colour, for the window
  InfoFacet info;
  WaitFacet wait;
  nxSoftOptions options;
  int font = 4;
  bool doubleBuffer = false;
  bool systemCursor = true;
};

#endif
