// Canvas on an SDL2 window: frames are scaled into the window by an SDL renderer, and the
// window's keys, mouse, focus and close requests go to the driver's listener. A finished frame
// only needs copying to the screen: SDL's software renderer does that through the window's own
// surface. An accelerated renderer is taken only where one really is (a graphics device the
// process can open, and a driver that is not a software one), or when asked for by name.
#include "../canvas.h"

#ifdef NX_HAVE_SDL2

#include "keymap.h"
#include "xerrors.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// SDL is loaded when the first window opens, not with the plug-in: a headless program never
// pulls in the window system, sound and input libraries behind it.
// clang-format off
#define NX_SDL_FUNCTIONS(X) \
  X(CreateRenderer) \
  X(CreateSystemCursor) \
  X(CreateTexture) \
  X(CreateWindow) \
  X(DestroyRenderer) \
  X(DestroyTexture) \
  X(DestroyWindow) \
  X(FreeCursor) \
  X(GetCurrentVideoDriver) \
  X(GetDisplayUsableBounds) \
  X(GetError) \
  X(GetModState) \
  X(GetRendererInfo) \
  X(GL_GetProcAddress) \
  X(InitSubSystem) \
  X(PollEvent) \
  X(QuitSubSystem) \
  X(RenderClear) \
  X(RenderCopy) \
  X(RenderLogicalToWindow) \
  X(RenderPresent) \
  X(RenderSetLogicalSize) \
  X(SetCursor) \
  X(SetHint) \
  X(SetMainReady) \
  X(SetRenderDrawColor) \
  X(SetWindowFullscreen) \
  X(ShowCursor) \
  X(UpdateTexture) \
  X(WaitEventTimeout) \
  X(WarpMouseInWindow)
// clang-format on

struct nxSdlApi {
#define NX_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  NX_SDL_FUNCTIONS(NX_SDL_MEMBER)
#undef NX_SDL_MEMBER
};

// Set by the first successful LoadSdl; the library then stays for the life of the process.
const nxSdlApi* sdl = nullptr;

// Loads SDL once; on failure every later call fails the same way, with the same text.
bool LoadSdl(std::string* error) {
  static nxSdlApi api;
  static bool tried = false;
  static std::string failure;
  if (!tried) {
    tried = true;
    void* const library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* const text = dlerror();
      failure = text ? text : "cannot load libSDL2-2.0.so.0";
    }
#define NX_SDL_RESOLVE(name)                                                            \
  if (library && failure.empty() &&                                                     \
      !(api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "SDL_" #name)))) \
    failure = "libSDL2-2.0.so.0 has no SDL_" #name;
    NX_SDL_FUNCTIONS(NX_SDL_RESOLVE)
#undef NX_SDL_RESOLVE
    if (failure.empty()) sdl = &api;
  }
  if (!sdl && error) *error = failure;
  return sdl != nullptr;
}

// How often, and how far apart, an X display that does not open is asked for again.
const int kVideoAttempts = 3;
const useconds_t kVideoRetryPauseUs = 200000;

const int kCursorShapes[] = {kCursorArrow,  kCursorMove,   kCursorSizeNwse, kCursorSizeNesw,
                             kCursorSizeNs, kCursorSizeWe, kCursorBusy};

SDL_SystemCursor SystemCursorOf(const int shape) {
  switch (shape) {
  case kCursorMove: return SDL_SYSTEM_CURSOR_SIZEALL;
  case kCursorSizeNwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
  case kCursorSizeNesw: return SDL_SYSTEM_CURSOR_SIZENESW;
  case kCursorSizeNs: return SDL_SYSTEM_CURSOR_SIZENS;
  case kCursorSizeWe: return SDL_SYSTEM_CURSOR_SIZEWE;
  case kCursorBusy: return SDL_SYSTEM_CURSOR_WAIT;
  default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

int ModifiersNow() {
  const SDL_Keymod mod = sdl->GetModState();
  int bits = 0;
  if (mod & KMOD_SHIFT) bits |= 1;
  if (mod & KMOD_CTRL) bits |= 2;
  if (mod & KMOD_ALT) bits |= 4;
  return bits;
}

// The event record numbers buttons 1 left, 2 right, 3 middle.
int ButtonOf(const Uint8 sdlButton) {
  switch (sdlButton) {
  case SDL_BUTTON_LEFT: return 1;
  case SDL_BUTTON_RIGHT: return 2;
  case SDL_BUTTON_MIDDLE: return 3;
  default: return sdlButton <= 9 ? sdlButton : 0;
  }
}

bool HasEnv(const char* name) {
  const char* const value = std::getenv(name);
  return value && *value;
}

// Whether the process can open a graphics device for rendering: without one an accelerated
// renderer could only be a software one.
bool HasRenderDevice() {
  DIR* const dir = opendir("/dev/dri");
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string path = std::string("/dev/dri/") + entry->d_name;
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Whether an OpenGL renderer draws through one of Mesa's software rasterizers.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (sdl->GetRendererInfo(renderer, &info) != 0 || !info.name) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  typedef const unsigned char* (*GetString)(unsigned);
  const GetString getString = reinterpret_cast<GetString>(sdl->GL_GetProcAddress("glGetString"));
  const unsigned kGlRenderer = 0x1F01;
  const unsigned char* const name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return true;
  const char* const text = reinterpret_cast<const char*>(name);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(text, soft)) return true;
  return false;
}

class nxSdlCanvas : public nxCanvas {
 public:
  ~nxSdlCanvas() override { Close(); }

  bool Open(const nxCanvasSettings& s, std::string* error) override {
    Close();
    // With no X display, no Wayland display and no driver asked for by name there is nothing
    // to open; trying anyway only has the window system's client libraries complain on
    // standard error.
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("XDG_RUNTIME_DIR") &&
        !HasEnv("SDL_VIDEODRIVER")) {
      if (error) *error = "no display";
      return false;
    }
    if (!LoadSdl(error)) return false;
    sdl->SetMainReady();
    // Ctrl-C keeps ending the program at once, also while it is not pumping events.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that comes just after the window gained the focus is a click like any other: SDL
    // would drop one within a few milliseconds of the focus, so that a quick click on a menu
    // title after the focus came over did nothing.
    sdl->SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    nxDropEventsForClosedWindows();
    if (!StartVideo(error)) return false;
    width = s.frameWidth;
    height = s.frameHeight;
    systemCursor = s.systemCursor;

    SDL_Rect usable = {0, 0, width, height};
    if (sdl->GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
      usable = SDL_Rect{0, 0, width, height};
    int winW = s.windowWidth, winH = s.windowHeight;
    if (winW <= 0 || winH <= 0) {
      const int k = std::max(1, std::min(usable.w / width, usable.h / height));
      winW = width * k;
      winH = height * k;
    }
    int posX = SDL_WINDOWPOS_CENTERED, posY = SDL_WINDOWPOS_CENTERED;
    if (s.windowX != nxCanvasSettings::kCentred)
      posX = usable.x + (usable.w - winW) * std::clamp(s.windowX, 0, 100) / 100;
    if (s.windowY != nxCanvasSettings::kCentred)
      posY = usable.y + (usable.h - winH) * std::clamp(s.windowY, 0, 100) / 100;

    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (s.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = sdl->CreateWindow(s.title.c_str(), posX, posY, winW, winH, flags);
    if (!window) return Fail(error);
    renderer = MakeRenderer(s.vsync);
    if (!renderer) return Fail(error);
    // With a logical size the renderer scales the frame and maps mouse events back to
    // frame pixels.
    sdl->RenderSetLogicalSize(renderer, width, height);
    texture = sdl->CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture) return Fail(error);
    sdl->ShowCursor(systemCursor ? SDL_ENABLE : SDL_DISABLE);
    fullScreen = s.fullScreen;
    frames = 0;
    return true;
  }

  void Close() override {
    if (!sdl) return;  // nothing of SDL's was made
    for (SDL_Cursor*& c : cursors) {
      if (c) sdl->FreeCursor(c);
      c = nullptr;
    }
    if (texture) sdl->DestroyTexture(texture);
    if (renderer) sdl->DestroyRenderer(renderer);
    if (window) sdl->DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (videoUp) sdl->QuitSubSystem(SDL_INIT_VIDEO);
    videoUp = false;
  }

  bool IsHeadless() const override { return false; }

  void Present(const uint32_t* pixels) override {
    if (!texture) return;
    sdl->UpdateTexture(texture, nullptr, pixels, width * 4);
    Redraw();
    ++frames;
  }

  void PumpEvents(nxCanvasListener& listener) override {
    if (!window) return;
    SDL_Event e;
    while (sdl->PollEvent(&e)) Deliver(e, listener);
  }

  bool WaitEvents(nxCanvasListener& listener, const int ms) override {
    if (!window) return false;
    SDL_Event e;
    if (sdl->WaitEventTimeout(&e, std::max(ms, 0))) {
      Deliver(e, listener);
      PumpEvents(listener);
    }
    return true;
  }

  bool SetCursor(const int shape) override {
    if (!window) return false;
    if (shape == kCursorHidden) {
      sdl->ShowCursor(SDL_DISABLE);
      return true;
    }
    int slot = -1;
    for (int i = 0; i < kShapes; ++i)
      if (kCursorShapes[i] == shape) slot = i;
    if (slot < 0 || !systemCursor) return false;
    if (!cursors[slot]) cursors[slot] = sdl->CreateSystemCursor(SystemCursorOf(shape));
    if (!cursors[slot]) return false;
    sdl->SetCursor(cursors[slot]);
    sdl->ShowCursor(SDL_ENABLE);
    return true;
  }

  void WarpMouse(const int x, const int y) override {
    if (!window) return;
    int wx = x, wy = y;
    sdl->RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    sdl->WarpMouseInWindow(window, wx, wy);
  }

  bool SetFullScreen(const bool on) override {
    if (!window) return false;
    if (sdl->SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    fullScreen = on;
    Redraw();
    return true;
  }
  bool IsFullScreen() const override { return fullScreen; }
  int PresentedFrames() const override { return frames; }

 private:
  static const int kShapes = sizeof(kCursorShapes) / sizeof(kCursorShapes[0]);

  // Hands one window-system event to the listener.
  void Deliver(const SDL_Event& e, nxCanvasListener& listener) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int code = nxPcScanCode(e.key.keysym.scancode);
      if (code) listener.CanvasKey(code, e.type == SDL_KEYDOWN);
      break;
    }
    case SDL_MOUSEMOTION:
      listener.CanvasMouse(0, false, ClampX(e.motion.x), ClampY(e.motion.y), 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = ButtonOf(e.button.button);
      if (button)
        listener.CanvasMouse(button, e.type == SDL_MOUSEBUTTONDOWN, ClampX(e.button.x),
                             ClampY(e.button.y), ModifiersNow());
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) listener.CanvasFocus(true);
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) listener.CanvasFocus(false);
      else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
               e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        Redraw();
      else if (e.window.event == SDL_WINDOWEVENT_CLOSE) listener.CanvasClose();
      break;
    case SDL_QUIT: listener.CanvasClose(); break;
    default: break;
    }
  }

  // Starts SDL's video on a driver that shows something. Without a display SDL falls back to
  // drivers that show nothing; the driver's own off-screen canvas does that better, unless
  // someone asked for them by name. On a busy machine an X display that is there now and then
  // does not open at the first try, and SDL then goes on to the drivers that show nothing: the
  // X display is asked for again by name a few times, and the reason it would not open is kept
  // in the error.
  bool StartVideo(std::string* error) {
    const char* const asked = std::getenv("SDL_VIDEODRIVER");
    const bool named = asked && *asked;
    const bool retryX11 = !named && HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY");
    std::string why;
    bool shows = false;
    for (int attempt = 0; attempt < kVideoAttempts && !shows; attempt++) {
      if (attempt > 0) {
        if (!retryX11) break;
        sdl->SetHint(SDL_HINT_VIDEODRIVER, "x11");
        usleep(kVideoRetryPauseUs);
      }
      if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = sdl->GetError();
        continue;
      }
      videoUp = true;
      const char* const video = sdl->GetCurrentVideoDriver();
      shows = !video || (std::strcmp(video, "offscreen") && std::strcmp(video, "dummy")) ||
              (named && !strcasecmp(asked, video));
      if (!shows) {
        why = "no display";
        Close();
      }
    }
    if (retryX11) sdl->SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (shows) return true;
    if (error)
      *error = retryX11
                   ? std::string("X display '") + std::getenv("DISPLAY") + "' did not open: " + why
                   : why;
    return false;
  }

  // An accelerated renderer where there is real hardware behind it (or where the user named
  // one), else SDL's software renderer, which copies frames to the window's surface.
  SDL_Renderer* MakeRenderer(const bool vsync) {
    const char* const named = std::getenv("SDL_RENDER_DRIVER");
    const bool asked = named && *named;
    if (asked || HasRenderDevice()) {
      SDL_Renderer* const accelerated =
          sdl->CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
      if (accelerated && (asked || !RendersInSoftware(accelerated))) return accelerated;
      if (accelerated) sdl->DestroyRenderer(accelerated);
    }
    // The window's surface is the X server's shared image, not a texture of a GPU renderer
    // that SDL would otherwise put behind it.
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return sdl->CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }

  bool Fail(std::string* error) {
    if (error) *error = sdl->GetError();
    Close();
    return false;
  }
  void Redraw() {
    if (!renderer || !texture) return;
    sdl->SetRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl->RenderClear(renderer);
    sdl->RenderCopy(renderer, texture, nullptr, nullptr);
    sdl->RenderPresent(renderer);
  }
  int ClampX(const int x) const { return std::clamp(x, 0, width - 1); }
  int ClampY(const int y) const { return std::clamp(y, 0, height - 1); }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Cursor* cursors[kShapes] = {};
  bool videoUp = false;
  bool systemCursor = true;
  bool fullScreen = false;
  int width = 0, height = 0;
  int frames = 0;
};

}  // namespace

std::unique_ptr<nxCanvas> nxCreateSdlCanvas() { return std::make_unique<nxSdlCanvas>(); }

#else

std::unique_ptr<nxCanvas> nxCreateSdlCanvas() { return nullptr; }

#endif
