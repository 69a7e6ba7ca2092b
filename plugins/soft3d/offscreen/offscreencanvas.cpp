// Canvas without any window system: frames stay in the driver's frame buffer, where
// programs and tests read them back.
#include "../canvas.h"

#include <vector>

namespace {

class nxOffscreenCanvas : public nxCanvas {
 public:
  bool Open(const nxCanvasSettings& settings, std::string*) override {
    fullScreen = settings.fullScreen;
    frames = 0;
    warps.clear();
    return true;
  }
  void Close() override { warps.clear(); }
  bool IsHeadless() const override { return true; }
  void Present(const uint32_t*) override { ++frames; }
  void PumpEvents(nxCanvasListener& listener) override {
    // A moved pointer reports its new place, as a window system does.
    std::vector<Warp> pending;
    pending.swap(warps);
    for (const Warp& w : pending) listener.CanvasMouse(0, false, w.x, w.y, 0);
  }
  // Nothing ever arrives from outside: the program keeps its own pace.
  bool WaitEvents(nxCanvasListener&, int) override { return false; }
  bool SetCursor(int) override { return true; }
  void WarpMouse(int x, int y) override { warps.push_back(Warp{x, y}); }
  bool SetFullScreen(bool on) override {
    fullScreen = on;
    return true;
  }
  bool IsFullScreen() const override { return fullScreen; }
  int PresentedFrames() const override { return frames; }

 private:
  struct Warp {
    int x, y;
  };
  std::vector<Warp> warps;
  bool fullScreen = false;
  int frames = 0;
};

}  // namespace

std::unique_ptr<nxCanvas> nxCreateOffscreenCanvas() {
  return std::make_unique<nxOffscreenCanvas>();
}
