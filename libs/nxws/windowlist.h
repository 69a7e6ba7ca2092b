// A small window that lists the application's windows and shows, maximizes or closes the
// selected ones. It lives only while it has the focus.
#ifndef NX_NXWS_WINDOWLIST_H
#define NX_NXWS_WINDOWLIST_H

#include <vector>

#include "nxws/window.h"

class nxButton;
class nxDialog;
class nxListBox;

// Commands of the window list's buttons.
const int nxcmdWindowListShow = 0x7ffffff0;
const int nxcmdWindowListMaximize = 0x7ffffff1;
const int nxcmdWindowListClose = 0x7ffffff2;

class nxWindowList : public nxWindow {
 public:
  nxDialog* client;
  nxListBox* list;
  nxButton* showButton;
  nxButton* maximizeButton;
  nxButton* closeButton;
  nxComponent* previousFocus;
  bool closePending;

  explicit nxWindowList(nxComponent* parent);
  ~nxWindowList() override;

  bool HandleEvent(nxInputEvent& event) override;
  bool SetRect(int xmin, int ymin, int xmax, int ymax) override;
  void SetState(uint32_t mask, bool on) override;
  using nxComponent::SetRect;

  void Rebuild();
  // The window a row stands for, when it is still one of the application's children.
  nxComponent* WindowOf(const nxComponent* item) const;

 private:
  // Rows carry an index into this table: an id is too narrow for a pointer, and a window that
  // closed meanwhile is found missing among the application's children instead of being used.
  std::vector<nxComponent*> windows;
};

#endif
