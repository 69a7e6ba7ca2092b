// Menu bars and pop-up menus. The children of a menu are its items; an item may own a submenu
// (drawn and hit-tested at its menu's clip parent, outside the menu's own area). Menus and items
// talk through the message family 0x200-0x209; choosing an item closes the whole menu tree
// before its command goes up the parent chain.
#ifndef NX_NXWS_MENU_H
#define NX_NXWS_MENU_H

#include <string>

#include "nxws/component.h"

// Menu styles.
const int kMsPopup = 0;
const int kMsFramed = 1;
const int kMsBar = 2;
const int kMs3D = 3;

// Menu flags.
const uint32_t kMfHideonblur = 0x1;

// kItem style bits.
const uint32_t kMiChecked = 0x1;
const uint32_t kMiSeparator = 0x10;
const uint32_t kMiBreak = 0x20;  // a new column, or in a bar the start of the right-hand items
const uint32_t kMiStayopen = 0x40;

// Menu messages.
enum nxMenuMessage {
  nxcmdMenuClose = 0x200,       // info: the command to finish with
  nxcmdMenuPlace = 0x201,       // place the submenu's items again
  nxcmdMenuCapture = 0x202,     // info: the menu clicked; the root captures the mouse
  nxcmdMenuSetCurrent = 0x203,  // info: the item, or 0
  nxcmdMenuEnsureCurrent = 0x204,
  nxcmdMenuQueryOpen = 0x205,   // out: the submenu-open flag
  nxcmdMenuSetOpen = 0x206,     // info: bool; out: the menu when the flag changed
  nxcmdMenuCheck = 0x207,       // info: bool
  nxcmdMenuQueryStyle = 0x208,  // out: the item style
  nxcmdMenuFindItem = 0x209     // info: command; out: the item or 0
};

class nxMenuItem;

class nxMenu : public nxComponent {
 public:
  int borderW, borderH;
  int menuStyle;
  uint32_t menuFlags;
  nxComponent* firstItem;
  nxComponent* lastCurrent;
  nxComponent* prevFocus;
  bool submenuOpen;
  nxComponent* current;

  nxMenu(nxComponent* parent, int style, uint32_t flags);
  ~nxMenu() override;

  bool HandleEvent(nxInputEvent& event) override;
  bool PreHandleEvent(nxInputEvent& event) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  void SetState(uint32_t mask, bool on) override;
  using nxComponent::SetRect;
  virtual void PlaceItems();
  virtual bool MoveCurrent(int direction);

  bool SetCurrent(nxComponent* item, bool open);
  void Close(int code);
  using nxComponent::Close;
  nxMenuItem* FindItem(int command);
  // Sets or clears the check mark of the item (in the menu or its submenus) that carries the
  // command; nothing when no item does.
  static void SetItemChecked(nxMenu* menu, int command, bool checked);
  bool IsBar() const { return menuStyle == kMsBar; }
  void SetColumnWidth(nxComponent* first, int count, int width);

 private:
  bool openedByPress;  // the running press opened the menu: its release chooses nothing

  nxComponent* ItemAt(int x, int y);
  bool HasItem(const nxComponent* item) const;
  // The item layouts and walks start at: the stored one while it is still an item.
  nxComponent* FirstItem() const;
  bool HoverAndForward(nxInputEvent& event);
  bool ForwardToCurrent(nxInputEvent& event);
  bool HandleMenuCommand(nxInputEvent& event);
};

class nxMenuItem : public nxComponent {
 public:
  std::string shortcut;  // the part of the label after a tab; empty when none
  int hotKey;
  uint32_t itemStyle;
  int command;

  nxMenuItem(nxMenu* menu, const char* label, int command, uint32_t style = 0);
  nxMenuItem(nxMenu* menu, const char* label, nxMenu* submenu, uint32_t style = 0);
  nxMenuItem(nxMenu* menu, uint32_t style = 0);  // a separator
  ~nxMenuItem() override;

  void SetText(const char* label) override;
  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  void GetPreferredSize(int& w, int& h) override;
  using nxComponent::SetRect;
  virtual void Activate();

  nxMenu* Submenu() const;
  nxMenu* Menu() const;

 private:
  void Setup(uint32_t style, int itemCommand);
};

#endif
