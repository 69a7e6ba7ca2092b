#include "softdriver2d.h"

#include <cstdlib>
#include <cstring>

#include "system/iface/os2windowcallback.h"
#include "system/iface/systeminterface.h"
#include "texture.h"
#include "util/helpers.h"

namespace {

enum { kOptHeadless = 0, kOptVsync = 1 };

// Unset, empty and exactly "0" mean no; any other text means yes, so "1" and also "no" ask for
// off-screen drawing.
bool HeadlessByEnvironment() {
  const char* value = std::getenv("NX_HEADLESS");
  return value && *value && std::strcmp(value, "0") != 0;
}

bool IsStandardCursor(const int shape) {
  switch (shape) {
  case kCursorArrow:
  case kCursorMove:
  case kCursorSizeNwse:
  case kCursorSizeNesw:
  case kCursorSizeNs:
  case kCursorSizeWe:
  case kCursorBusy: return true;
  default: return false;
  }
}

}  // namespace

nxSoftDriver2D::nxSoftDriver2D(nxBase* ownerObject, nxSystemInterface* systemInterface,
                               nxSoftTextureManager* textureManager)
    : owner(ownerObject),
      system(systemInterface),
      textures(textureManager),
      info(this),
      wait(this),
      options(ownerObject,
              {{kOptHeadless, "headless", "draw off-screen, without a window", kOptionBool,
                nxSoftOptions::Bool(false)},
               {kOptVsync, "vsync", "wait for the display's refresh", kOptionBool,
                nxSoftOptions::Bool(false)}},
              nullptr, nullptr) {
  // The environment and the configuration are joined by "or": a configured "no" cannot undo
  // NX_HEADLESS. Without a system object the environment alone decides.
  bool headless = HeadlessByEnvironment();
  bool vsync = false;
  if (system) {
    bool configured = false;
    system->ConfigGetYesNo("VideoDriver", "HEADLESS", &configured, false);
    headless = headless || configured;
    system->ConfigGetYesNo("VideoDriver", "VSYNC", &vsync, false);
  }
  // Stored as options because Open reads them from there, so a value changed between construction
  // and Open takes effect.
  options.Store(kOptHeadless, nxSoftOptions::Bool(headless));
  options.Store(kOptVsync, nxSoftOptions::Bool(vsync));
  // Text sizes are asked for before the window opens.
  std::string warnings;
  fonts.Load(&warnings);
  if (!warnings.empty()) Message(kMsgWarning, ("Fonts drawn as boxes: " + warnings).c_str());
}

nxSoftDriver2D::~nxSoftDriver2D() { Close(); }

// The facets are members of this object and have no lifetime of their own, so whichever interface
// is handed out, the reference is counted on the owner. An unknown interface leaves null in out
// and takes no reference.
nxResult nxSoftDriver2D::QueryInterface(const nxIID& iid, void** out) {
  if (!out) return kEFail;
  *out = nullptr;
  if (iid == IID_nxBase) *out = static_cast<nxDriver2D*>(this);
  else if (iid == IID_nxDriver2DInfo) *out = &info;
  else if (iid == IID_nxDriverEventWait) *out = static_cast<nxDriverEventWait*>(&wait);
  else if (iid == IID_nxDriverOptions) *out = static_cast<nxDriverOptions*>(&options);
  else return kENointerface;
  owner->AddRef();
  return kOk;
}

uint32_t nxSoftDriver2D::AddRef() { return owner->AddRef(); }
uint32_t nxSoftDriver2D::Release() { return owner->Release(); }

// Returns early when nothing changes, which keeps the picture. One byte per pixel stays one and
// any other request becomes four: 2 or 3 gives a 4-byte frame. The textures learn the new pixel
// size only after the allocation succeeded.
bool nxSoftDriver2D::Setup(const int width, const int height, const int pixelBytes) {
  const int bytes = pixelBytes == 1 ? 1 : 4;
  if (frame.Width() == width && frame.Height() == height && frame.PixelBytes() == bytes)
    return true;
  if (!frame.Allocate(width, height, bytes)) return false;
  textures->SetPixelBytes(bytes);
  return true;
}

nxResult nxSoftDriver2D::Open(const char* title) {
  if (frame.Width() == 0) return kEFail;
  // Drops the canvas and the callback reference of an earlier Open; otherwise the reference taken
  // below would overwrite one still held.
  Close();

  nxCanvasSettings settings;
  settings.title = title ? title : "";
  settings.frameWidth = frame.Width();
  settings.frameHeight = frame.Height();
  settings.vsync = options.GetBool(kOptVsync);
  if (system) {
    bool full = false;
    system->GetFullScreen(&full);
    settings.fullScreen = full;
    void* found = nullptr;
    // The reference gained here is held for as long as events may arrive, and Close releases it.
    if (system->QueryInterface(IID_nxOS2WindowCallback, &found) == kOk)
      callback = static_cast<nxOS2WindowCallback*>(found);
  }
  if (callback) {
    bool sysCursor = true;
    callback->GetWindowSettings(&settings.windowX, &settings.windowY, &settings.windowWidth,
                                &settings.windowHeight, &sysCursor);
    settings.systemCursor = sysCursor;
  }
  // Kept beyond this call because SetMouseCursor decides by it who draws the pointer.
  systemCursor = settings.systemCursor;

  if (!options.GetBool(kOptHeadless)) {
    std::unique_ptr<nxCanvas> window = nxCreateSdlCanvas();
    std::string error;
    if (window && window->Open(settings, &error)) {
      canvas = std::move(window);
    } else {
      if (!window) error = "no window system compiled in";
      Message(kMsgInitialization, ("No window (" + error + "): drawing off-screen.\n").c_str());
      // The option tells the system what the frames now go to: a program that nobody could
      // watch off-screen ends instead of running unseen.
      options.Store(kOptHeadless, nxSoftOptions::Bool(true));
    }
  }
  // Close emptied canvas above, so null here means that off-screen drawing was asked for or that
  // the window did not open.
  if (!canvas) {
    canvas = nxCreateOffscreenCanvas();
    canvas->Open(settings, nullptr);
  }
  return kOk;
}

// May be called repeatedly, as Open and the destructor do. The frame is left alone, so its picture
// is still there after a reopening. With callback null, later key, mouse and focus events are
// dropped.
void nxSoftDriver2D::Close() {
  if (canvas) canvas->Close();
  canvas.reset();
  if (callback) callback->Release();
  callback = nullptr;
}

void nxSoftDriver2D::PumpEvents() {
  if (canvas) canvas->PumpEvents(*this);
}

// The SDL canvas sends codes from 1 to 127 and leaves out keys without one, so the narrowing to a
// byte loses nothing.
void nxSoftDriver2D::CanvasKey(const int scanCode, const bool down) {
  if (callback) callback->KeyEvent(static_cast<uint8_t>(scanCode), down);
}

void nxSoftDriver2D::CanvasMouse(const int button, const bool down, const int x, const int y,
                                 const int modifiers) {
  if (callback) callback->MouseEvent(button, down, x, y, modifiers);
}

void nxSoftDriver2D::CanvasFocus(const bool gained) {
  if (callback) callback->FocusEvent(gained);
}

// Without a window callback the request goes to the system itself, so that closing the window
// still has an effect.
void nxSoftDriver2D::CanvasClose() {
  if (callback) callback->Shutdown();
  else if (system) system->Shutdown();
}

void nxSoftDriver2D::Message(const nxMessageType type, const char* text) const {
  if (system) system->Print(type, text);
}

// Brings a caller's colour into the frame's format: a palette index in the low byte, or
// 0x00RRGGBB. For example 0x01020304 becomes 0x04 in an 8-bit frame and 0x020304 otherwise; -1
// becomes 255 or 0xFFFFFF.
uint32_t nxSoftDriver2D::ColorOf(const int color) const {
  const uint32_t value = static_cast<uint32_t>(color);
  return frame.PixelBytes() == 1 ? (value & 0xFF) : (value & 0xFFFFFF);
}

// Events are pumped here and again in Print, so input is handled even between two shown frames.
nxResult nxSoftDriver2D::BeginDraw() {
  if (!canvas) return kEFail;
  textures->BeginFrame();
  PumpEvents();
  return kOk;
}

nxResult nxSoftDriver2D::FinishDraw() { return canvas ? kOk : kEFail; }

nxResult nxSoftDriver2D::Print(const nxIntRect*) {
  if (!canvas) return kEFail;
  // The whole frame is shown: the window backend uploads it in one piece anyway.
  if (!canvas->IsHeadless()) {
    // Widened before multiplying, so that the product is not computed in int.
    const size_t count = static_cast<size_t>(frame.Width()) * frame.Height();
    if (frame.PixelBytes() == 1) {
      shown.resize(count);
      const nxPaletteEntry* palette = textures->Palette();
      // The palette is turned into 0x00RRGGBB once per Print, not once per pixel: red 255, green
      // 128, blue 0 gives 0xFF8000. Building it anew each time lets a palette change show at the
      // next Print without redrawing the frame.
      uint32_t lookup[256];
      for (int i = 0; i < 256; ++i)
        lookup[i] =
            (uint32_t(palette[i].red) << 16) | (uint32_t(palette[i].green) << 8) | palette[i].blue;
      const uint8_t* src = frame.Pixels();
      for (size_t i = 0; i < count; ++i) shown[i] = lookup[src[i]];
      canvas->Present(shown.data());
    } else {
      // A 4-byte frame already has the layout the canvas takes, so it is passed without a copy.
      canvas->Present(reinterpret_cast<const uint32_t*>(frame.Pixels()));
    }
  } else {
    // Off-screen nobody sees the picture, so the palette conversion is skipped and no pixels are
    // passed.
    canvas->Present(nullptr);
  }
  PumpEvents();
  return kOk;
}

nxResult nxSoftDriver2D::Clear(const int color) {
  frame.Clear(ColorOf(color));
  return kOk;
}

// One page: whatever is drawn stays in the frame until drawn over.
nxResult nxSoftDriver2D::ClearAll(const int color) { return Clear(color); }

nxResult nxSoftDriver2D::DrawLine(const float x1, const float y1, const float x2, const float y2,
                                  const int color) {
  frame.DrawLine(x1, y1, x2, y2, ColorOf(color));
  return kOk;
}

nxResult nxSoftDriver2D::DrawBox(const int x, const int y, const int w, const int h,
                                 const int color) {
  frame.FillRect(x, y, w, h, ColorOf(color));
  return kOk;
}

// The answer is a truth value and not a result code: 1 when nxClipLine accepts the line, 0 when it
// does not or when a coordinate pointer is null.
nxResult nxSoftDriver2D::ClipLine(float* x1, float* y1, float* x2, float* y2, const int minX,
                                  const int minY, const int maxX, const int maxY) {
  if (!x1 || !y1 || !x2 || !y2) return 0;
  return nxClipLine(*x1, *y1, *x2, *y2, static_cast<float>(minX), static_cast<float>(minY),
                    static_cast<float>(maxX), static_cast<float>(maxY))
             ? 1
             : 0;
}

nxResult nxSoftDriver2D::DrawPixel(const int x, const int y, const int color) {
  frame.PutPixel(x, y, ColorOf(color));
  return kOk;
}

nxResult nxSoftDriver2D::DrawPixmap(nxDriverTexture* texture, const int sx, const int sy,
                                    const int sw, const int sh, const int tx, const int ty,
                                    const int tw, const int th) {
  // Ownership is checked before the cast: static_cast does not test the type, and another driver's
  // texture would be read as an nxSoftTexture.
  if (!texture || !textures->Owns(texture)) return kEFail;
  const nxSoftTexture* t = static_cast<nxSoftTexture*>(texture);
  frame.Blit(t->FrameImage(), sx, sy, sw, sh, tx, ty, tw, th);
  return kOk;
}

// Only remembered for GetDoubleBufferState; Print shows the whole frame either way.
nxResult nxSoftDriver2D::DoubleBuffer(const bool on) {
  doubleBuffer = on;
  return kOk;
}

nxResult nxSoftDriver2D::GetDoubleBufferState(bool* on) {
  if (!on) return kEFail;
  *on = doubleBuffer;
  return kOk;
}

// The area belongs to the caller until it goes to FreeArea or to RestoreArea with free set.
nxResult nxSoftDriver2D::SaveArea(nxDriverArea** area, const int x, const int y, const int w,
                                  const int h) {
  if (!area) return kEFail;
  *area = frame.SaveArea(x, y, w, h);
  return kOk;
}

// With free false the same area can be restored again; with free true the pointer must not be used
// afterwards.
nxResult nxSoftDriver2D::RestoreArea(nxDriverArea* area, const bool free) {
  if (!area) return kEFail;
  nxSoftArea* saved = static_cast<nxSoftArea*>(area);
  frame.RestoreArea(*saved);
  if (free) nxSoftFrame::FreeArea(saved);
  return kOk;
}

nxResult nxSoftDriver2D::FreeArea(nxDriverArea* area) {
  nxSoftFrame::FreeArea(static_cast<nxSoftArea*>(area));
  return kOk;
}

// Each pointer may be null when the caller does not want that edge.
nxResult nxSoftDriver2D::GetClipRect(int* minX, int* minY, int* maxX, int* maxY) {
  int a, b, c, d;
  frame.GetClip(a, b, c, d);
  if (minX) *minX = a;
  if (minY) *minY = b;
  if (maxX) *maxX = c;
  if (maxY) *maxY = d;
  return kOk;
}

nxResult nxSoftDriver2D::SetClipRect(const int minX, const int minY, const int maxX,
                                     const int maxY) {
  frame.SetClip(minX, minY, maxX, maxY);
  return kOk;
}

// Failure tells the caller to draw the pointer itself. kCursorHidden together with a texture is
// such a case: it passes the first test, is not a standard shape, and so hides the system pointer
// and returns kEFail.
nxResult nxSoftDriver2D::SetMouseCursor(const int shape, nxDriverTexture* texture) {
  if (!canvas) return kEFail;
  if (shape == kCursorHidden && !texture) return canvas->SetCursor(kCursorHidden) ? kOk : kEFail;
  // Shapes of the program's own, and every shape without the system pointer, are drawn by
  // the caller.
  if (!systemCursor || !IsStandardCursor(shape)) {
    canvas->SetCursor(kCursorHidden);
    return kEFail;
  }
  return canvas->SetCursor(shape) ? kOk : kEFail;
}

nxResult nxSoftDriver2D::SetMousePosition(const int x, const int y) {
  if (!canvas) return kEFail;
  canvas->WarpMouse(x, y);
  return kOk;
}

nxResult nxSoftDriver2D::GetPixelAt(const int x, const int y, uint8_t** pixel) {
  if (!pixel) return kEFail;
  *pixel = frame.PixelAt(x, y);
  return *pixel ? kOk : kEFail;
}

nxResult nxSoftDriver2D::Write(const int x, const int y, const int foreground, const int background,
                               const char* text) {
  if (!text) return kEFail;
  // A negative background reaches Draw as -1. The 64-bit type keeps that apart from real colours,
  // which ColorOf limits to 0xFFFFFF; background 0 remains colour 0.
  fonts.Get(font).Draw(frame, x, y, text, ColorOf(foreground),
                       background < 0 ? -1 : static_cast<int64_t>(ColorOf(background)));
  return kOk;
}

nxResult nxSoftDriver2D::SetFontID(const int fontId) {
  font = fontId;
  return kOk;
}

// The plain "fullscreen" toggles from the canvas's present state, while the other two set it
// outright. Unknown commands fail before on is read.
nxResult nxSoftDriver2D::PerformExtension(const char* command) {
  if (!command || !canvas) return kEFail;
  bool on;
  if (StrCaseCmp(command, "fullscreen") == 0) on = !canvas->IsFullScreen();
  else if (StrCaseCmp(command, "fullscreen on") == 0) on = true;
  else if (StrCaseCmp(command, "fullscreen off") == 0) on = false;
  else return kEFail;
  return canvas->SetFullScreen(on) ? kOk : kEFail;
}

// Forwarded to the driver, so a caller holding this facet can reach the other interfaces and
// shares their reference count.
nxResult nxSoftDriver2D::WaitFacet::QueryInterface(const nxIID& iid, void** out) {
  return driver->QueryInterface(iid, out);
}
uint32_t nxSoftDriver2D::WaitFacet::AddRef() { return driver->AddRef(); }
uint32_t nxSoftDriver2D::WaitFacet::Release() { return driver->Release(); }

// Events that arrive are delivered to the driver before this returns. On the SDL canvas a timeout
// also gives kOk, so success does not mean that something happened.
nxResult nxSoftDriver2D::WaitFacet::WaitForEvents(const int ms) {
  nxCanvas* const canvas = driver->canvas.get();
  return canvas && canvas->WaitEvents(*driver, ms) ? kOk : kEFail;
}

nxResult nxSoftDriver2D::InfoFacet::QueryInterface(const nxIID& iid, void** out) {
  return driver->QueryInterface(iid, out);
}
uint32_t nxSoftDriver2D::InfoFacet::AddRef() { return driver->AddRef(); }
uint32_t nxSoftDriver2D::InfoFacet::Release() { return driver->Release(); }

// There is a single page, so its number is always 0.
nxResult nxSoftDriver2D::InfoFacet::GetPage(int* page) {
  if (!page) return kEFail;
  *page = 0;
  return kOk;
}

nxResult nxSoftDriver2D::InfoFacet::GetPixelBytes(int* bytes) {
  if (!bytes) return kEFail;
  *bytes = driver->frame.PixelBytes();
  return kOk;
}

// Only an 8-bit frame has a palette to give; otherwise the caller gets null and kEFail.
nxResult nxSoftDriver2D::InfoFacet::GetPalette(nxPaletteEntry** palette) {
  if (!palette) return kEFail;
  *palette = driver->frame.PixelBytes() == 1 ? driver->textures->WritablePalette() : nullptr;
  return *palette ? kOk : kEFail;
}

nxResult nxSoftDriver2D::InfoFacet::GetFontID(int* font) {
  if (!font) return kEFail;
  *font = driver->font;
  return kOk;
}

nxResult nxSoftDriver2D::InfoFacet::GetWidth(int* width) {
  if (!width) return kEFail;
  *width = driver->frame.Width();
  return kOk;
}

nxResult nxSoftDriver2D::InfoFacet::GetHeight(int* height) {
  if (!height) return kEFail;
  *height = driver->frame.Height();
  return kOk;
}

// Measures in the font passed in, not the one chosen by SetFontID. The constructor loads the
// fonts, so this works before Open.
nxResult nxSoftDriver2D::InfoFacet::GetTextWidth(int* width, const int font, const char* text) {
  if (!width) return kEFail;
  *width = driver->fonts.Get(font).TextWidth(text);
  return kOk;
}

nxResult nxSoftDriver2D::InfoFacet::GetTextHeight(int* height, const int font) {
  if (!height) return kEFail;
  *height = driver->fonts.Get(font).Height();
  return kOk;
}
