// The windowing component: a rectangle in its parent, a ring of children with a focused and a
// topmost child, state bits, a palette of pens, a text, a font and a dirty rectangle. Drawing is
// never immediate: every primitive is clipped to what is visible and queued in the
// application's drawing pipeline (nxComponentPainter). The palette (nxComponentPalette) and
// the one drag with the mouse (nxDragTracker) are kept by helpers of their own.
#ifndef NX_NXWS_COMPONENT_H
#define NX_NXWS_COMPONENT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geom/intrect.h"
#include "nxws/componentpalette.h"
#include "nxws/rectlist.h"
#include "system/inputevent.h"
#include "util/ptrarray.h"

class nxApplication;
class nxTexturePixmap;

// State bits.
const uint32_t NXS_VISIBLE = 0x1;
const uint32_t NXS_FOCUSED = 0x2;
const uint32_t NXS_DISABLED = 0x4;
const uint32_t NXS_SELECTED = 0x8000;
const uint32_t NXS_SELECTABLE = 0x10000;
const uint32_t NXS_GROUP = 0x20000;
const uint32_t NXS_TOPSELECT = 0x40000;
const uint32_t NXS_TRANSPARENT = 0x80000;
const uint32_t NXS_MODAL = 0x100000;

// Commands (event type 7) and broadcasts (type 8) shared by every component.
enum nxCommandCode {
  nxcmdQuit = 1,
  nxcmdPumpStart = 2,          // broadcast: an event pump begins
  nxcmdPumpEnd = 3,            // broadcast: the queue has been emptied
  nxcmdRepaint = 4,            // broadcast: a redraw is pending
  nxcmdPointerVisibility = 5,  // broadcast: info 0 hides the software pointer, else shows it
  nxcmdQueryDefault = 6,
  nxcmdActivate = 7,
  nxcmdHide = 9,
  nxcmdMaximize = 10,
  nxcmdClose = 11,
  nxcmdOK = 12,
  nxcmdCancel = 13,
  nxcmdAbort = 14,
  nxcmdRetry = 15,
  nxcmdIgnore = 16,
  nxcmdDialogAttached = 0x101,  // info: the dialog
  nxcmdTimerTick = 0x300,       // info: the timer
  nxcmdButtonPressed = 0x500,   // info: the button
  nxcmdButtonReleased = 0x501,
  nxcmdButton2Click = 0x502,
  nxcmdGroupRelease = 0x503,  // info: the sender
  nxcmdLabelHotKey = 0x700,   // info: the key event
  nxcmdLabelMouse = 0x701     // info: the mouse event
};

// Pointer shapes the windowing system asks for.
enum nxPointerId {
  kPtrArrow = 0,
  kPtrMove = 4,
  kPtrSizeNwse = 5,
  kPtrSizeNesw = 6,
  kPtrSizeNs = 7,
  kPtrSizeWe = 8,
  kPtrBusy = 10
};

// Drag style bits.
const uint32_t kDragMove = 0x10;
const uint32_t kDragSize = 0x20;

// Drag modes: the edges that follow the pointer; all four move the component.
const int kDragLeft = 1;
const int kDragRight = 2;
const int kDragTop = 4;
const int kDragBottom = 8;
const int kDragWhole = 15;

// kCommand infos are pointer-wide; these keep the casts in one place.
inline intptr_t nxInfo(const void* p) { return reinterpret_cast<intptr_t>(p); }
template <typename T>
T* nxInfoPtr(intptr_t info) {
  return reinterpret_cast<T*>(info);
}

// Entries of the shared palette table, by class.
enum nxPaletteIndex {
  kPalApplication = 0,
  kPalButton,
  kPalDialog,
  kPalInputLine,
  kPalMenuItem,
  kPalMenu,
  kPalStatic,
  kPalTitleBar,
  kPalWindow,
  kPalListBoxItem,
  kPalScrollBar,
  kPalCount
};

struct nxPaletteTableEntry {
  const int* pens;
  int count;
};
extern const nxPaletteTableEntry nxPaletteTable[kPalCount];

class nxComponentRoot {
 public:
  virtual ~nxComponentRoot() {}
};

class nxComponent : public nxComponentRoot {
 public:
  typedef bool (*ForEachFunc)(nxComponent* child, void* data);

  uint32_t state;
  nxIntRect dirty;             // own coordinates; empty when nothing waits to be drawn
  nxIntRect clip;              // extra clipping while drawing; ignored while empty
  nxComponentPalette palette;  // pen numbers by colour index
  uint32_t dragStyle;
  nxComponent* clipParent;
  std::unique_ptr<char[]> text;  // null: no text
  int font;                      // -1: the nearest ancestor's
  bool maximized;
  nxIntRect savedBound;
  // Borrowed links: the ring of a parent's children (next, prev), its focused and topmost child
  // and the parent. What a component owns is held in its private list of children below.
  nxComponent* focused;
  nxComponent* top;
  nxComponent* next;
  nxComponent* prev;
  nxComponent* parent;
  nxPtrArray clipChildren;
  nxApplication* app;
  int id;
  nxIntRect bound;  // parent coordinates

  explicit nxComponent(nxComponent* parent);
  nxComponent(const nxComponent&) = delete;
  nxComponent& operator=(const nxComponent&) = delete;

  ~nxComponent() override;
  // Takes the child (made with new) into the ring and owns it from then on.
  virtual void Insert(nxComponent* child);
  // Takes the child out of the ring and gives up owning it: whoever calls deletes it (as the
  // child's destructor does) or inserts it elsewhere.
  virtual void Delete(nxComponent* child);
  virtual nxComponent* NextChild(nxComponent* from = nullptr, bool skipDisabled = true);
  virtual nxComponent* PrevChild(nxComponent* from = nullptr, bool skipDisabled = true);
  virtual nxComponent* NextControl(nxComponent* from = nullptr);
  virtual nxComponent* PrevControl(nxComponent* from = nullptr);
  virtual nxComponent* NextGroup(nxComponent* from = nullptr);
  virtual nxComponent* PrevGroup(nxComponent* from = nullptr);
  virtual void SetText(const char* text);
  virtual void GetText(char* buffer, int size) const;
  virtual const char* GetText() const;
  virtual bool HandleEvent(nxInputEvent& event);
  virtual bool PreHandleEvent(nxInputEvent& event);
  virtual bool PostHandleEvent(nxInputEvent& event);
  virtual void Draw();
  virtual void Show(bool focus);
  virtual void Hide();
  virtual bool SetRect(int xmin, int ymin, int xmax, int ymax);
  virtual bool Maximize();
  virtual bool Restore();
  virtual void SetState(uint32_t mask, bool on);
  virtual void Close();
  virtual void ConstrainPosition(int& x, int& y);
  virtual void ConstrainSize(int& w, int& h);
  virtual void GetPreferredSize(int& w, int& h);
  virtual void ResizeToPreferred(int extraW, int extraH);

  bool SetFocused(nxComponent* child);
  bool SetZOrder(nxComponent* child, nxComponent* below);
  bool Select();
  nxComponent* FindDefault();
  intptr_t SendCommand(nxComponent* target, int code, intptr_t info = 0);
  nxComponent* GetChild(int id);
  nxComponent* ForEach(ForEachFunc function, void* data, bool backward = false);
  void DeleteAll();
  void AddClipChild(nxComponent* child);
  void RemoveClipChild(nxComponent* child);
  void SetApp(nxApplication* app);

  void Invalidate(nxIntRect area, bool below);
  void Invalidate(bool below = false);
  void Invalidate(int xmin, int ymin, int xmax, int ymax, bool below = false);
  void Clip(nxRectList& list, nxComponent* child);
  // The largest rectangle of the component that its children and the components above it leave
  // uncovered, in screen coordinates; empty when nothing shows.
  void VisibleArea(nxIntRect& rect);

  // Drawing in local coordinates with colour indexes of the palette.
  void Box(int xmin, int ymin, int xmax, int ymax, int color);
  void Line(float x1, float y1, float x2, float y2, int color);
  void Pixel(int x, int y, int color);
  void Text(int x, int y, int fg, int bg, const char* text);
  void Pixmap(nxTexturePixmap* pixmap, int x, int y, int w, int h);
  void Pixmap(nxTexturePixmap* pixmap, int x, int y);
  void BevelRect(int xmin, int ymin, int xmax, int ymax, int dark, int light);
  void ChamferedFrame(int xmin, int ymin, int xmax, int ymax, int cut, int dark, int light);
  void DrawHotKeyMark(int x, int y, const char* text, int position, int color);
  int TextWidth(const char* text);
  int TextHeight();
  int GetFont() const;
  void SetFont(int font, bool recursive = false);

  void SetPalette(const int* values, int count);
  void SetPalette(int tableIndex);
  void SetColor(int index, int pen);
  int GetColor(int index) const;
  uint32_t GetState(uint32_t mask) const { return state & mask; }
  void SetDragStyle(uint32_t style) { dragStyle = style; }
  uint32_t GetDragStyle() const { return dragStyle; }
  void SetClipRect(int xmin, int ymin, int xmax, int ymax) { clip.Set(xmin, ymin, xmax, ymax); }
  void ClearClipRect() { clip.MakeEmpty(); }
  void SetPos(int x, int y);
  void SetSize(int w, int h);
  bool SetRect(const nxIntRect& r) { return SetRect(r.xmin, r.ymin, r.xmax, r.ymax); }
  void Center(bool horizontally, bool vertically);
  void LocalToGlobal(int& x, int& y) const;
  void GlobalToLocal(int& x, int& y) const;

  bool Drag(nxInputEvent& event, int borderW, int borderH);
  void StartDrag(int x, int y, int mode);
  void ApplyDragRect(int xmin, int ymin, int xmax, int ymax);
  void SetDragCursor(int mode);
  void SetMouseCursor(int id);
  void Redraw();
  bool OfferToChild(nxComponent* child, nxInputEvent& event);
  bool IsDefault(nxComponent* child);
  void ClipByClipChildren(nxRectList& list, nxComponent* child);
  static int NextWordPos(const char* text, int position);
  static int PrevWordPos(const char* text, int position);

  nxComponent* GetFocused() const { return focused; }
  nxComponent* GetTop() const { return top; }
  nxComponent* GetClipParent() const { return clipParent; }
  int Width() const { return bound.Width(); }
  int Height() const { return bound.Height(); }
  bool IsVisible() const { return (state & NXS_VISIBLE) != 0; }
  // Number of children; walks over the ring never go further than this.
  int ChildCount() const;
  bool IsChild(const nxComponent* child) const { return child && child->parent == this; }
  // Whether the pointer is one of the children, by comparison only (it may be dangling).
  bool HasChild(const nxComponent* child) const;
  // The component being dragged, null when no drag runs.
  static nxComponent* DragComponent();

 protected:
  // Global position of this component's top-left corner.
  void Origin(int& x, int& y) const;

 private:
  // Calls visit(child) along the ring from c (along next, or along prev when backward) until it
  // returns true, and returns that child. At most one turn of the ring as it was at the start;
  // children that the visits take out of the ring end the walk instead of being followed.
  template <typename Visit>
  nxComponent* Walk(nxComponent* c, bool backward, Visit visit);
  bool OfferToStage(nxInputEvent& event, bool (nxComponent::*stage)(nxInputEvent&));
  // Hands the caller the child this component owns; null when it owns none by that pointer
  // (a child whose deletion is already under way).
  std::unique_ptr<nxComponent> ReleaseChild(nxComponent* child);

  static constexpr size_t kNoSlot = SIZE_MAX;

  uint32_t ringChanges = 0;  // insertions and deletions, for walks that outlive them
  // The children in no particular order (the ring orders them); a child's slot is its index
  // here, kNoSlot while no parent owns it.
  std::vector<std::unique_ptr<nxComponent>> children;
  size_t slot = kNoSlot;
};

#endif
