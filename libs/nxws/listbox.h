// A column of rows, each a text with an optional pixmap, an indent and an identifier, with single
// or multiple selection, a focused row, keyboard and mouse navigation, auto-scrolling while a
// selection is dragged beyond the edges and optional scroll bars. The rows are child components;
// list and rows talk through the list messages below.
#ifndef NX_NXWS_LISTBOX_H
#define NX_NXWS_LISTBOX_H

#include <cstdint>

#include "nxws/component.h"
#include "nxws/scrollbar.h"

// List styles.
const uint32_t kLsMultiple = 0x1;
const uint32_t kLsHscroll = 0x2;
const uint32_t kLsVscroll = 0x4;

// List messages (command events).
const int nxcmdListItemPressed = 0x400;    // item -> list, info: the item
const int nxcmdListMakeCurrent = 0x401;    // info: the item to make the focused row and select
const int nxcmdListItemFocused = 0x402;    // item -> list, info: the item
const int nxcmdListClear = 0x403;          // anyone -> list: delete all items
const int nxcmdListIsSelected = 0x404;     // list -> item, out: kListSelected or kListUnselected
const int nxcmdListSetItem = 0x405;        // anyone -> item, info: bool
const int nxcmdListSelected = 0x406;       // item -> list -> parent, info: the item
const int nxcmdListDeselected = 0x407;     // item -> list -> parent
const int nxcmdListClicked = 0x408;        // item -> list -> parent
const int nxcmdListDoubleClicked = 0x409;  // item -> list -> parent
const int nxcmdListScrolled = 0x40a;       // list -> parent, info: the focused child's id
const int nxcmdListIsCut = 0x40b;          // list -> item, out: 1 when not fully shown
const int nxcmdListXOffset = 0x40c;        // list -> item, info: the x offset
const int nxcmdListFirstSelected = 0x40d;  // anyone -> list, out: the item or null

// Answers to the selection query; components that are not items leave the info at 0.
const intptr_t kListSelected = 0xDEADFACE;
const intptr_t kListUnselected = 0xBADF00D;

class nxTexturePixmap;
class nxTimer;
class nxListBoxItem;

class nxListBox : public nxComponent {
 public:
  typedef bool (*ItemFunc)(nxListBoxItem* item, void* data);

  uint32_t listStyle;
  int frameStyle;
  int borderX, borderY;
  nxComponent* first;  // the timer: start and end of every walk over the children
  nxComponent* topRow;
  bool selectState;  // what dragging and Ctrl-clicking apply
  int visibleRows;
  nxScrollBar* hBar;
  nxScrollBar* vBar;
  nxScrollStatus hStatus, vStatus;
  int xOffset;
  int hLimit;

  nxListBox(nxComponent* parent, uint32_t listStyle, int frameStyle);
  ~nxListBox() override;

  void Insert(nxComponent* child) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  bool HandleEvent(nxInputEvent& event) override;
  using nxComponent::SetRect;

  void PlaceItems(bool updateBars);
  void MakeVisible(nxComponent* item);
  nxListBoxItem* ForEachItem(ItemFunc function, void* data, bool selectedOnly);

 private:
  nxIntRect ClientArea() const;
  void SetXOffset(int x);
  bool HandleKey(const nxInputEvent& event);
  void MakeCurrent(nxComponent* item);
  bool HoldsCapture() const;

  bool clearing = false;  // rows are being deleted: focus moves among them place nothing
};

class nxListBoxItem : public nxComponent {
 public:
  uint32_t mark;  // not 0: the marked text colours
  int xOffset;
  nxTexturePixmap* pixmap;
  std::unique_ptr<nxTexturePixmap> ownedPixmap;  // the pixmap when the item was handed it
  int indent;
  int yOffset;

  nxListBoxItem(nxListBox* list, const char* text, int id, uint32_t mark = 0);
  ~nxListBoxItem() override;

  void Draw() override;
  bool HandleEvent(nxInputEvent& event) override;
  void SetState(uint32_t mask, bool on) override;
  void GetPreferredSize(int& w, int& h) override;

  // The pixmap is the item's from now on.
  void SetPixmap(std::unique_ptr<nxTexturePixmap> pixmap);
  // A borrowed pixmap, which the caller keeps alive while the item shows it. The item's own
  // pixmap given again stays its own.
  void SetPixmap(nxTexturePixmap* pixmap);
  void SetIndent(int indent, int yOffset);
  bool IsSelected() const { return (state & NXS_SELECTED) != 0; }
};

#endif
