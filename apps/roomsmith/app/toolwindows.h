// The tool box, the window manager and the information pane: small windows beside the views
// whose buttons show 32 x 32 icons cut from the tool-bar image.
#ifndef NX_ROOMSMITH_APP_TOOLWINDOWS_H
#define NX_ROOMSMITH_APP_TOOLWINDOWS_H

#include <memory>

#include "nxws/dialog.h"

class nxApplication;
class nxMenu;
class nxTexturePixmap;

// The texture the icons are cut from; the editor adds it to the skin's textures.
extern const char* const kRsToolBarTexture;

// A tool window keeps the check mark of its Window > Toolbar item while it exists.
class nxToolWindow : public nxDialog {
 public:
  nxMenu* menuBar;  // not owned
  int menuCommand;

  nxToolWindow(nxApplication* app, int menuCommand, int id, const char* title);
  ~nxToolWindow() override;
};

// A group's pad: a modal panel of mode buttons that Esc cancels even while a button holds the
// focus.
class nxToolPad : public nxDialog {
 public:
  explicit nxToolPad(nxApplication* app);
  bool HandleEvent(nxInputEvent& event) override;
};

// The icon of a command as a new pixmap of its tool-bar cell; null for commands without one.
std::unique_ptr<nxTexturePixmap> ToolIcon(nxApplication* app, int command);
// Where the picture of a command is in the tool-bar image (pixels); false for a command without
// one.
bool ToolIconCell(int command, int& x, int& y);

#endif
