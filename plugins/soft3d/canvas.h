// The surface the software driver shows its frames on, and where its input comes from.
// Each window system is one backend in its own folder behind this interface; the driver
// itself never talks to a window system.
#ifndef NX_SOFT3D_CANVAS_H
#define NX_SOFT3D_CANVAS_H

#include <cstdint>
#include <memory>
#include <string>

// What a canvas reports back; coordinates are frame pixels, rows counted from the top.
class nxCanvasListener {
 public:
  virtual ~nxCanvasListener() {}
  // PC scan code (the keyboard's table indexes it); repeated downs are auto-repeat.
  virtual void CanvasKey(int scanCode, bool down) = 0;
  // button 0 is a move; 1 left, 2 right, 3 middle; modifiers 1 shift, 2 control, 4 alt.
  virtual void CanvasMouse(int button, bool down, int x, int y, int modifiers) = 0;
  virtual void CanvasFocus(bool gained) = 0;
  virtual void CanvasClose() = 0;
};

struct nxCanvasSettings {
  std::string title;
  // The driver's frame, which the canvas shows; the driver always gives it.
  int frameWidth = 0;
  int frameHeight = 0;
  // Window position in percent of the screen; kCentred centres it.
  static const int kCentred = INT32_MIN;
  int windowX = kCentred;
  int windowY = kCentred;
  // Window size in pixels; -1 picks the largest whole multiple of the frame that fits.
  int windowWidth = -1;
  int windowHeight = -1;
  bool fullScreen = false;
  bool systemCursor = true;
  bool vsync = false;
};

// Standard pointer shapes a canvas may show itself.
enum nxCanvasCursor {
  kCursorHidden = -1,
  kCursorArrow = 0,
  kCursorMove = 4,
  kCursorSizeNwse = 5,
  kCursorSizeNesw = 6,
  kCursorSizeNs = 7,
  kCursorSizeWe = 8,
  kCursorBusy = 10
};

class nxCanvas {
 public:
  virtual ~nxCanvas() {}
  // False with a reason in *error when the canvas cannot be shown.
  virtual bool Open(const nxCanvasSettings& settings, std::string* error) = 0;
  virtual void Close() = 0;
  virtual bool IsHeadless() const = 0;
  // Shows a frame of 0x00RRGGBB pixels, rows of frameWidth pixels without gaps.
  virtual void Present(const uint32_t* pixels) = 0;
  // Delivers pending window-system events to the listener.
  virtual void PumpEvents(nxCanvasListener& listener) = 0;
  // Sleeps until the window system has an event or ms milliseconds have passed, then delivers
  // what is pending; false at once when there is nothing to wait on.
  virtual bool WaitEvents(nxCanvasListener& listener, int ms) = 0;
  // False when the canvas cannot show that shape (the caller then draws its own pointer).
  virtual bool SetCursor(int shape) = 0;
  virtual void WarpMouse(int x, int y) = 0;
  virtual bool SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  // Number of frames shown so far.
  virtual int PresentedFrames() const = 0;
};

// Null when the window system is not compiled in.
std::unique_ptr<nxCanvas> nxCreateSdlCanvas();
std::unique_ptr<nxCanvas> nxCreateOffscreenCanvas();

#endif
