#include "roomsmith/app/modeldialogs.h"

#include <cstdio>
#include <functional>
#include <string>

#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/listbox.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "roomsmith/app/editorapp.h"
#include "system/mouseinput.h"

namespace {

// The frame every dialog shares: a window with title bar, close and system-menu buttons and a
// plain dialog as its client (the caller makes the client).
nxWindow* NewDialogWindow(nxEditorApp* const app, const char* const title) {
  return new nxWindow(app, title, NXWS_TITLEBAR | NXWS_CLOSE | NXWS_SYSMENU, 2);
}

nxButton* NewDialogButton(nxComponent* const dialog, const int command, const char* const text,
                          const uint32_t style, const int x, const int y) {
  nxButton* const button = NewTextButton(dialog, command, text, NXBF_CHAMFERED, style);
  button->ResizeToPreferred(16, 2);
  button->SetPos(x, y);
  return button;
}

// Sizes the window, centres it on the pointer (unless it keeps where new windows start), keeps
// it on the desktop and runs it; readBack sees the code while the controls still exist, then the
// window is deleted and the code returned.
int RunDialog(nxEditorApp* const app, nxWindow* const window, const int w, const int h,
              const bool centred, const std::function<void(int code)>& readBack) {
  int x = window->bound.xmin, y = window->bound.ymin;
  if (centred) {
    int mx = 0, my = 0;
    if (app->system && app->system->Mouse) {
      mx = app->system->Mouse->GetLastX();
      my = app->system->Mouse->GetLastY();
    }
    x = mx - w / 2;
    y = my - h / 2;
  }
  window->SetRect(x, y, x + w, y + h);
  app->FitIntoDesktop(window);
  const int code = app->Execute(window);
  readBack(code);
  delete window;
  return code;
}

nxListBox* NewList(nxComponent* const dialog, const int id, const int xmin, const int ymin,
                   const int xmax, const int ymax) {
  nxListBox* const list = new nxListBox(dialog, NXLS_VSCROLL, 2);
  list->id = id;
  list->SetRect(xmin, ymin, xmax, ymax);
  return list;
}

nxComponent* NewLabel(nxComponent* const dialog, nxComponent* const link, const char* const text,
                      const int x, const int y) {
  nxStatic* const label = new nxStatic(dialog, link, text, NXSS_LABEL);
  label->SetPos(x, y);
  return label;
}

nxListBoxItem* FirstSelected(nxComponent* const owner, nxListBox* const list) {
  return nxInfoPtr<nxListBoxItem>(owner->SendCommand(list, nxcmdListFirstSelected));
}

bool IsRoomOrSector(const nxEditorModel* const model) {
  return model->GetKind() == nxEditorModel::kRoom || model->GetKind() == nxEditorModel::kSector;
}

}  // namespace

// --- portal partner --------------------------------------------------------------------------

void PortalPartnerDialog(nxEditorApp* const app) {
  nxEditorModel* const model = app->document.GetCurrentModel();
  if (!model) return;
  nxWindow* const window = NewDialogWindow(app, "Portal Design ");
  nxDialog* const dialog = new nxDialog(window, NXDF_NONE);

  nxListBox* const polygons = NewList(dialog, 0, 5, 16, 120, 186);
  NewLabel(dialog, polygons, "Polygons ", 5, 4);
  int first = -1;
  for (int i = 0; i < model->PolygonCount(); i++) {
    const nxEditorPolygon* const polygon = model->GetPolygon(i);
    if (!polygon->selected) continue;
    if (first < 0) first = i;
    // Listed under the name its copy would get, as the copy tools show a polygon.
    const nxEditorPolygon copy(*polygon);
    new nxListBoxItem(polygons, copy.GetName(), i + 1, 1);
  }
  if (first < 0) {
    std::printf("No polygons being selected!\n");
    delete window;
    return;
  }
  polygons->PlaceItems(true);

  nxListBox* const rooms = NewList(dialog, 1, 130, 16, 245, 186);
  NewLabel(dialog, rooms, "Rooms ", 130, 4);
  for (int m = 0; m < app->document.ModelCount(); m++) {
    const nxEditorModel* const other = app->document.GetModel(m);
    if (IsRoomOrSector(other))
      new nxListBoxItem(rooms, other->GetName(), m + 1, other == model ? 1 : 0);
  }
  rooms->PlaceItems(true);

  // Neither button is the default: Enter does not pick a partner by accident.
  nxButton* const ok = NewDialogButton(dialog, nxcmdOK, "~Ok", 0x145, 50, 190);
  ok->SetSize(60, 20);
  ok->SetState(NXS_GROUP, true);
  NewDialogButton(dialog, nxcmdCancel, "Cancel", 0x145, 120, 190)->SetSize(60, 20);

  RunDialog(app, window, 276, 232, true, [&](const int code) {
    nxListBoxItem* const item = code == nxcmdOK ? FirstSelected(dialog, rooms) : nullptr;
    if (!item || item->id < 1 || item->id > app->document.ModelCount()) return;
    model->GetPolygon(first)->portal =
        std::string(" ") + app->document.GetModel(item->id - 1)->GetName() + "  ";
  });
}
