// The root component of a windowing program. It owns the software mouse pointer, the drawing
// pipeline, the world that holds the skin textures and the windowing system driver; it reads
// the skin, keeps the 20 pens, pumps the event queue through the component tree, routes events
// to the components that captured the mouse or keyboard or run modally, and flushes the
// pipeline once a frame.
#ifndef NX_NXWS_APPLICATION_H
#define NX_NXWS_APPLICATION_H

#include <memory>
#include <string>
#include <vector>

#include "nxws/component.h"
#include "system/systemcore.h"

class nxEventRing;
class nxGraphicsPipeline;
class nxMouse;
class nxStringArray;
class nxTextureHandle;
class nxTextureList;
class nxWorld;
class nxWsSystemDriver;
class nxZipArchive;
struct nxDriverArea;

const int kPenCount = 20;

// Background styles.
const int kBgNone = 0;
const int kBgFill = 1;

class nxApplication : public nxComponent {
 public:
  // Longest run of repaint broadcasts in one pump; what is still dirty waits for the next frame.
  static constexpr int kMaxRepaintPasses = 16;
  // Longest sleep of an idle program in milliseconds, timers or not.
  static constexpr uint32_t kMaxIdleWait = 100;

  std::unique_ptr<nxGraphicsPipeline> pipeline;
  std::unique_ptr<nxMouse> mouse;
  nxEventRing* eventQueue;  // the system driver's
  std::unique_ptr<nxWorld> world;
  std::unique_ptr<nxWsSystemDriver> system;
  int backgroundStyle;
  int windowListWidth, windowListHeight;
  int pointerId;
  int shownPointerId;
  int modalDepth;
  int dismissCode;
  int pens[kPenCount];
  nxComponent* mouseCapture;
  nxComponent* keyboardCapture;
  nxComponent* modal;
  bool redrawPending;
  bool windowListChanged;
  // Name (also the texture's) and texture options of each image statement; empty before it.
  std::string pointerImage;
  std::string pointerImageData;
  std::string titleButtonImage;
  std::string titleButtonImageData;
  std::unique_ptr<nxStringArray> titleButtonDefs;
  std::string dialogButtonImage;
  std::string dialogButtonImageData;
  std::unique_ptr<nxStringArray> dialogButtonDefs;
  std::unique_ptr<nxStringArray> customTextureNames;
  std::unique_ptr<nxStringArray> customTextureData;
  bool insertMode;

  // Creates the mouse, the pipeline, the world and the system driver, initialises the system
  // and opens the skin archive. When the system cannot start or the skin archive cannot be
  // opened, the application is left empty and StartStatus says how the program should end.
  nxApplication(const char* title, int argc, const char* const* argv, int backgroundStyle);
  ~nxApplication() override;

  // How construction ended: kStarted when the application can go on to Initialize; otherwise
  // the program ends (with 0 after -help, with 1 after an error already printed).
  nxStartStatus StartStatus() const { return startStatus; }
  // Reads the skin; false when the application did not start or the skin's configuration has
  // a statement it does not know (printed).
  virtual bool Initialize();
  virtual void NextFrame();
  // Takes the world (one other than its own replaces it), prepares it for the 3D driver and
  // sets up the pens.
  virtual void SetWorld(nxWorld* world);
  virtual void Loop();
  virtual void LoadConfig();

  void Insert(nxComponent* child) override;
  void Delete(nxComponent* child) override;
  bool HandleEvent(nxInputEvent& event) override;
  bool PreHandleEvent(nxInputEvent& event) override;
  bool PostHandleEvent(nxInputEvent& event) override;
  void Draw() override;

  void ProcessEvents();
  void Flush();
  // Replays the pipeline onto the page the 2D driver draws on now.
  void FlushToPage();
  // Replays what the pipeline holds onto the screen at once, without the pointer (the frame
  // draws it at its end); nothing when the driver cannot draw now.
  void DrawQueued();
  // For applications whose frames may draw more than the pipeline queues: from now on a full
  // queue is drawn at once (DrawQueued) instead of losing the operations that follow.
  void DrawWhenQueueFull();
  int Execute(nxComponent* component);
  void Dismiss(int code);
  void ShowWindowList();
  // The window list component; a program may give its own.
  virtual nxComponent* NewWindowList();
  void PutEvent(nxInputEvent* event);
  bool IsKeyDown(int key) const;
  void LoadSkinTextures();
  void SetupPens();
  void Idle();
  // Whether a frame drawn now would change the screen: drawing queued (beyond the pointer's
  // restore, which waits for the frame that moves it), a clear, a pointer moved or changed.
  bool FrameNeeded() const;
  nxTextureHandle* GetTexture(const char* name) const;
  nxTextureList* GetTextures() const;
  nxZipArchive* GetArchive() const;
  nxWorld* GetWorld() const { return world.get(); }
  void SetMouseCursor(int id) { pointerId = id; }
  int GetMouseCursor() const { return pointerId; }
  nxMouse* GetMouse() const { return mouse.get(); }
  nxComponent* CaptureMouse(nxComponent* component);
  nxComponent* CaptureKeyboard(nxComponent* component);
  nxComponent* SetModal(nxComponent* component);
  nxComponent* GetMouseCapture() const { return mouseCapture; }
  nxComponent* GetKeyboardCapture() const { return keyboardCapture; }
  nxComponent* GetModal() const { return modal; }
  void SetWindowListSize(int w, int h);
  void Shutdown(bool flag);
  // The driver colour of a pen (pen 13 for numbers outside the table).
  int GetPen(int pen) const;

  // Drawing in screen coordinates with pens, straight into the pipeline.
  void Box(int xmin, int ymin, int xmax, int ymax, int pen);
  void Line(float x1, float y1, float x2, float y2, int pen);
  void Pixel(int x, int y, int pen);
  void Text(int x, int y, int fg, int bg, int font, const char* text);
  void Pixmap(nxTexturePixmap* pixmap, int x, int y, int w, int h);
  void SaveArea(nxDriverArea** where, int x, int y, int w, int h);
  void RestoreArea(nxDriverArea* area, bool free);
  void SetClipRect(int xmin, int ymin, int xmax, int ymax);
  void RestoreClipRect();
  void Clear(int pen);
  int TextWidth(const char* text, int font);
  int TextHeight(int font);
  void FreeArea(nxDriverArea* area);
  using nxComponent::TextHeight;
  using nxComponent::TextWidth;

  // A component that closed itself: it is already out of the tree and is deleted once the
  // event, stage or broadcast being handled now has finished.
  void DeferDelete(nxComponent* component);
  // Called by a component's destructor: forgets every pointer the application keeps to it.
  void ForgetComponent(nxComponent* component);
  // Components waiting to be deleted.
  int PendingDeleteCount() const { return static_cast<int>(pendingDelete.size()); }

 protected:
  // Hands one event to the three stages (or, for a broadcast, to HandleEvent) and deletes what
  // closed itself meanwhile.
  void Dispatch(nxInputEvent& event, bool stages);
  void Broadcast(int code, intptr_t info = 0);

 private:
  struct PendingDelete {
    std::unique_ptr<nxComponent> component;
    int depth;  // dispatch nesting when it closed
  };
  void DeletePending(int fromDepth);
  // Deletes what the application owns but its children (also when construction fails).
  void ReleaseAll();
  // Pumps the queue once; true when it handled an event or repainted.
  bool PumpOnce();
  // Sleeps until the window reports an event or the next timer is due; false when the driver
  // cannot wait on its window (off-screen drawing), having not waited.
  bool WaitForEvents();

  std::vector<PendingDelete> pendingDelete;
  int dispatchDepth = 0;
  bool quitting = false;     // a Quit command is being handled
  bool quitWaiting = false;  // a Quit came while something else was being handled
  nxStartStatus startStatus = nxStartStatus::kStarted;
  bool skinRefused = false;
};

#endif
