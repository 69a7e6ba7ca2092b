#include "roomsmith/app/dialogs.h"

#include <algorithm>
#include <cstdio>

#include "demokit/commandrunner.h"
#include "nxws/application.h"
#include "nxws/dialog.h"
#include "nxws/messagebox.h"
#include "nxws/static.h"
#include "nxws/window.h"

void AboutBox(nxApplication* const app) {
  char text[400];
  std::snprintf(text, sizeof(text), "Nubrix Roomsmith Editor\nVersion %s\nReleased %s\n",
                nxVersionText, nxReleaseDateText);
  MessageBox(app, "About Roomsmith Editor", text, NXMB_OK | 1);
}

nxComponent* ProgressNotice(nxApplication* const app, const char* const text) {
  nxWindow* const window =
      new nxWindow(app, "Please wait", NXWS_TITLEBAR | NXWS_CLOSE | NXWS_SYSMENU, 2);
  nxDialog* const client = new nxDialog(window, NXDF_NONE);
  nxStatic* const first = new nxStatic(client, nullptr, "Please stand by while", NXSS_TEXT);
  first->SetPos(5, 10);
  nxStatic* const second = new nxStatic(client, nullptr, text ? text : "", NXSS_TEXT);
  second->SetPos(5, 20);
  window->Select();
  window->SetSize(std::max(first->Width(), second->Width()) + 16, 58);
  window->Center(true, true);
  return window;
}
