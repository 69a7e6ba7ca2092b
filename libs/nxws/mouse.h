// The software mouse pointer: follows the pointer position, keeps the pointer shapes of the skin
// and, when the 2D driver cannot show a shape itself, draws it through the pipeline each frame,
// saving the area beneath first and restoring it before the next frame is drawn.
#ifndef NX_NXWS_MOUSE_H
#define NX_NXWS_MOUSE_H

#include <memory>

#include "nxws/component.h"

class nxMouse;
class nxTextureHandle;
class nxTexturePixmap;
struct nxDriverArea;

class nxMousePointer : public nxComponent {
 public:
  std::unique_ptr<nxTexturePixmap> pixmap;  // null without texture
  int x, y, w, h;                           // the shape in the pointer texture
  int hotX, hotY;
  nxDriverArea* savedArea;  // the screen beneath, from the last flush

  nxMousePointer(nxMouse* mouse, int id, int x, int y, int w, int h, int hotX, int hotY);
  ~nxMousePointer() override;
  void SetTexture(nxTextureHandle* texture);
  // Queues saving the area beneath and the shape with its hot spot at (x, y).
  void DrawAt(int x, int y);
  // Queues restoring the saved area (which the pipeline then frees).
  void RestoreArea();
  void FreeArea();
};

class nxMouse : public nxComponent {
 public:
  int x, y;        // screen position
  int visibility;  // 0: shown
  bool driverDrawsPointer;

  explicit nxMouse(nxApplication* app);
  ~nxMouse() override;
  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  // Hide and Show count: the pointer is drawn while every Hide has had its Show. Both are the
  // component's, so that a pair through the component's interface balances too; the pointer
  // takes no focus, so focus means nothing here.
  void Hide() override;
  void Show(bool focus) override;
  void Show() { Show(false); }
  bool SetCursor(int id);
  // The largest pointer shape, in pixels each way.
  static constexpr int kMaxPointerSize = 256;
  // Adds the pointer shape of a MOUSECURSOR statement of the skin: name is its number, data
  // "x,y,w,h,hotX,hotY" in the pointer image. A shape that is empty or larger than
  // kMaxPointerSize, or whose hot spot lies outside it, is reported and left out (false).
  bool NewPointer(const char* name, const char* data);
  void AttachTextures();
  void AfterFlush();
  void SetPosition(int newX, int newY) {
    x = newX;
    y = newY;
  }
  void GetPosition(int& outX, int& outY) const {
    outX = x;
    outY = y;
  }
  nxMousePointer* Current() const { return static_cast<nxMousePointer*>(focused); }
  // Whether drawing the pointer now would put it where, and as, the screen shows it already.
  bool Unchanged() const;
  // Pipeline entries the pointer leaves queued between frames (the restore of its last place).
  int QueuedEntries() const { return restoreQueued ? 1 : 0; }

 private:
  // The pointer as the last frame drew it; null when it drew none.
  nxMousePointer* drawnPointer = nullptr;
  int drawnX = 0, drawnY = 0;
  bool restoreQueued = false;
};

#endif
