// Top-level windows: a border, a title row (system-menu button, title bar, hide, maximize and
// close buttons), an optional menu bar, an optional client dialog and the client a program puts
// in later.
#ifndef NX_NXWS_WINDOW_H
#define NX_NXWS_WINDOW_H

#include "nxws/component.h"
#include "nxws/menu.h"

class nxButton;

// Window style bits.
const uint32_t kWsSysmenu = 0x1;
const uint32_t kWsClose = 0x2;
const uint32_t kWsHide = 0x4;
const uint32_t kWsMaximize = 0x8;
const uint32_t kWsTitlebar = 0x10;
const uint32_t kWsMenubar = 0x20;
const uint32_t kWsClientframe = 0x40;
const uint32_t kWsDialog = 0x80;
const uint32_t kWsDialogpos = 0x300;  // 0x000 top, 0x100 bottom, 0x200 left, 0x300 right
// Any of these reserves the title row.
const uint32_t kWsTitlerow = 0xc513;

// Child ids.
const int kWidSysmenubutton = 50432;
const int kWidClose = 50433;
const int kWidHide = 50434;
const int kWidMaximize = 50435;
const int kWidTitlebar = 50436;
const int kWidMenubar = 50437;
const int kWidClient = 50438;
const int kWidSysmenu = 50439;
const int kWidDialog = 50440;

// The system-menu button's command: opens or hides the system menu.
const int nxcmdSystemMenu = 0x100;

class nxWindow : public nxComponent {
 public:
  uint32_t windowStyle;
  int frameStyle;
  int borderW, borderH;
  int titleHeight;
  int menuBarHeight;

  nxWindow(nxComponent* parent, const char* title, uint32_t windowStyle, int frameStyle);
  ~nxWindow() override;

  void SetText(const char* text) override;
  void GetText(char* buffer, int size) const override;
  const char* GetText() const override;
  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  bool Maximize() override;
  bool Restore() override;
  void SetState(uint32_t mask, bool on) override;
  void ConstrainSize(int& w, int& h) override;
  using nxComponent::SetRect;

  void SetBorderSize(int w, int h);
  void GetBorderSize(int& w, int& h) const;
  void SetTitleHeight(int h);
  int GetTitleHeight() const { return titleHeight; }
  void SetMenuBarHeight(int h);
  int GetMenuBarHeight() const { return menuBarHeight; }
  void ClientToWindowSize(int& w, int& h);
  void SetTitleButtonBitmaps(nxButton* button, const char* normal, const char* pressed);

  nxMenu* GetMenuBar() { return static_cast<nxMenu*>(GetChild(kWidMenubar)); }
  nxComponent* GetClient() { return GetChild(kWidClient); }

 private:
  nxComponent* TitleBar();
  void Relayout() { SetRect(nxIntRect(bound)); }
};

class nxTitleBar : public nxComponent {
 public:
  nxTitleBar(nxWindow* window, const char* title);
  bool HandleEvent(nxInputEvent& event) override;
  void Draw() override;
};

class nxSystemMenu : public nxMenu {
 public:
  nxButton* button;

  nxSystemMenu(nxWindow* window, int style, uint32_t flags, nxButton* button);
  void Hide() override;
};

#endif
