#include "roomsmith/app/modeldialogs.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/namedobjvector.h"
#include "engine/texture.h"
#include "engine/texturelist.h"
#include "engine/world.h"
#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/inputline.h"
#include "nxws/listbox.h"
#include "nxws/messagebox.h"
#include "nxws/skin.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "roomsmith/app/controls.h"
#include "roomsmith/app/editorapp.h"
#include "system/mouseinput.h"
#include "system/system.h"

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

nxStatic* NewGroup(nxComponent* const dialog, const char* const caption, const int xmin,
                   const int ymin, const int xmax, const int ymax) {
  nxStatic* const group = new nxStatic(dialog, nullptr, caption, NXSS_GROUPFRAME);
  group->SetRect(xmin, ymin, xmax, ymax);
  return group;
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

// OK (the default, starting the group of buttons) at (x, y) and Cancel 16 pixels right of it.
nxButton* AddOkCancel(nxComponent* const dialog, const int x, const int y) {
  nxButton* const ok = NewDialogButton(dialog, nxcmdOK, "~Ok", 0x147, x, y);
  ok->SetState(NXS_GROUP, true);
  return NewDialogButton(dialog, nxcmdCancel, "Cancel", 0x145, ok->bound.xmax + 16, y);
}

// A check box or radio button at (x, y) with its label (lx, ly) linked to it.
template <typename Control>
Control* AddToggle(nxComponent* const dialog, const int id, const int x, const int y,
                   const char* const text, const int lx, const int ly) {
  Control* const control = new Control(dialog, id);
  control->SetPos(x, y);
  NewLabel(dialog, control, text, lx, ly);
  return control;
}

nxCheckBox* AddCheckBox(nxComponent* const dialog, const int id, const int x, const int y,
                        const char* const text, const bool on) {
  nxCheckBox* const box = AddToggle<nxCheckBox>(dialog, id, x, y, text, x + 16, y + 2);
  box->SetState(on ? 1 : 0);
  return box;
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

// --- polygon information ---------------------------------------------------------------------

int PolygonInfoDialog(nxEditorApp* const app, nxEditorPolygon& polygon) {
  nxWindow* const window = NewDialogWindow(app, "Edit polygon info.");
  nxDialog* const dialog = new nxDialog(window, NXDF_NONE);

  // The line holds no more than the world reader takes back as a name.
  nxInputLine* const name = new nxInputLine(dialog, NX_EDITOR_NAME_MAX, 1);
  name->id = nxRsDlgControl0;
  name->SetRect(50, 6, 250, 18);
  name->SetText(polygon.GetName() ? polygon.GetName() : "");
  NewLabel(dialog, name, "Name", 5, 8);

  nxCheckBox* const mirror =
      AddCheckBox(dialog, nxRsDlgControl0 + 1, 5, 22, "Mirror", polygon.mirror != 0);

  nxSpinBox* const alpha = new nxSpinBox(dialog, 1);
  alpha->id = nxRsDlgControl0 + 2;
  alpha->SetRect(145, 20, 224, 36);
  alpha->SetLimits(0, 100, "%d");
  alpha->SetValue(int32_t(polygon.alpha));
  NewLabel(dialog, alpha, "Alpha", 95, 24);

  nxStatic* const textureLabel = new nxStatic(dialog, nullptr, "Texture name", NXSS_TEXT);
  textureLabel->SetFont(0);
  textureLabel->SetPos(5, 40);
  nxListBox* const textures = NewList(dialog, nxRsDlgControl0 + 3, 100, 38, 250, 180);
  nxTextureList* const list = app->world ? app->world->GetTextures() : nullptr;
  // Without a texture of its own the polygon matches no item: all are marked, none selected.
  const char* const own = polygon.texture ? nxNamedObjVector::GetName(polygon.texture) : nullptr;
  nxListBoxItem* current = nullptr;
  // The first nine textures are the windowing system's own.
  for (int i = 9; list && i < list->GetCount(); i++) {
    const char* const text = nxNamedObjVector::GetName(list->Get(i));
    const bool same = own && text && std::strcmp(own, text) == 0;
    nxListBoxItem* const item = new nxListBoxItem(textures, text ? text : "", i + 1, same ? 0 : 1);
    if (same) current = item;
  }
  textures->PlaceItems(true);
  if (current) dialog->SendCommand(textures, nxcmdListMakeCurrent, nxInfo(current));

  AddOkCancel(dialog, 20, 220)->SetPos(80, 220);

  // Where new windows start: the dialog sits beside the view the band was drawn in.
  return RunDialog(app, window, 300, 300, false, [&](const int code) {
    if (code != nxcmdOK) return;
    polygon.mirror = mirror->GetCheckState() != 0 ? 1 : 0;
    if (polygon.mirror) polygon.portal = polygon.model ? polygon.model->GetName() : "";
    polygon.alpha = float(alpha->GetValue());
    if (!polygon.SetName(name->GetText()))
      MessageBox(app, "Error", "Not valid polygon name\n(no quotes or parentheses)", NXMB_OK | 1);
    if (nxListBoxItem* const item = FirstSelected(dialog, textures))
      if (list && item->id >= 1 && item->id <= list->GetCount())
        polygon.texture = list->Get(item->id - 1);
  });
}

// --- axis placement --------------------------------------------------------------------------

int AxisDialog(nxEditorApp* const app, nxAxisPlacement& placement) {
  nxWindow* const window = NewDialogWindow(app, "Select modification axis location");
  nxDialog* const dialog = new nxDialog(window, NXDF_NONE);

  static const char* const kPositions[] = {
      "Top-Left", "~Top-Center", "Top-Right",      "~Left",        "~Center",
      "~Right",   "Bottom-Left", "~Bottom-Center", "Bottom-Right", "~User-Defined:"};
  static const char* const kDepths[] = {"~Viewplane", "~Near", "Centere~d", "~Far"};
  NewGroup(dialog, "2D location", 5, 6, 390, 84);
  nxRadioButton* positions[10];
  for (int i = 0; i < 10; i++) {
    const int x = i < 9 ? 15 + 120 * (i % 3) : 15, y = i < 9 ? 16 + 16 * (i / 3) : 64;
    positions[i] =
        AddToggle<nxRadioButton>(dialog, nxRsDlgControl0 + i, x, y, kPositions[i], x + 16, y + 2);
  }
  positions[0]->SetState(NXS_GROUP, true);
  nxInputLine* const point = new nxInputLine(dialog, 200, 1);
  point->id = nxRsDlgControl0 + 10;
  point->SetRect(135, 64, 380, 76);
  char coords[3][64];
  for (int k = 0; k < 3; k++) FormatNumber(coords[k], sizeof(coords[k]), placement.user_point[k]);
  point->SetText((std::string(coords[0]) + ", " + coords[1] + ", " + coords[2]).c_str());

  NewGroup(dialog, "3D location", 5, 84, 390, 114);
  nxRadioButton* depths[4];
  for (int i = 0; i < 4; i++)
    depths[i] = AddToggle<nxRadioButton>(dialog, nxRsDlgControl0 + 11 + i, 15 + 100 * i, 94,
                                         kDepths[i], 31 + 100 * i, 96);
  depths[0]->SetState(NXS_GROUP, true);

  nxCheckBox* const selectionOnly = AddCheckBox(
      dialog, nxRsDlgControl0 + 15, 15, 116, "Consider only ~selection", placement.selection_only);
  selectionOnly->SetState(NXS_GROUP, true);

  nxButton* const cancel = AddOkCancel(dialog, 80, 132);
  NewDialogButton(dialog, nxcmdRsAxisDefine, "~Define", 0x145, cancel->bound.xmax + 16, 132);

  const int location =
      placement.location_2d >= 1 && placement.location_2d <= 9 ? placement.location_2d - 1 : 9;
  positions[location]->SetChecked(true);
  if (placement.location_3d >= 0 && placement.location_3d <= 3)
    depths[placement.location_3d]->SetChecked(true);

  const int code = RunDialog(app, window, 400, 180, true, [&](const int result) {
    if (result == nxcmdCancel) return;
    for (int i = 0; i < 10; i++)
      if (positions[i]->IsChecked()) placement.location_2d = i < 9 ? i + 1 : 0;
    // Coordinates that do not parse keep their values.
    float* const p = placement.user_point;
    std::sscanf(point->GetText() ? point->GetText() : "", "%f, %f, %f", &p[0], &p[1], &p[2]);
    for (int i = 0; i < 4; i++)
      if (depths[i]->IsChecked()) placement.location_3d = i;
    placement.selection_only = selectionOnly->GetCheckState() != 0;
  });
  if (code == nxcmdRsAxisDefine) EditorSettings.show_mod_center = true;
  return code;
}

bool PlaceAxis(nxEditorApp* const app) {
  const int code = AxisDialog(app, app->axis_placement);
  if (code != nxcmdCancel) app->NotifyModelChanged();
  if (code != nxcmdRsAxisDefine) return false;
  app->axis_placement.location_2d = 0;
  return true;
}

// --- model manager ---------------------------------------------------------------------------

namespace {

const char* const kKinds[] = {"~Rooms", "~Sectors", "~Things", "~Sprites"};

nxButton* AddColumnButton(nxComponent* const dialog, const nxButton* const above, const int command,
                          const char* const text, const uint32_t style) {
  nxButton* const button = NewTextButton(dialog, command, text, NXBF_CHAMFERED, style);
  const int y = above->bound.ymax + 4;
  button->SetRect(above->bound.xmin, y, above->bound.xmax, y + above->Height());
  return button;
}

}  // namespace

nxModelManagerDialog::nxModelManagerDialog(nxComponent* const parent, nxEditorApp* const app)
    : nxDialog(parent, NXDF_NONE), editor(app) {
  list = NewList(this, nxRsDlgControl0, 5, 16, 155, 206);
  list->SetState(NXS_GROUP, true);
  NewLabel(this, list, "~Model list", 5, 6);
  for (int i = 0; i < 4; i++) {
    kinds[i] = new nxRadioButton(this, nxRsDlgControl0 + 1 + i);
    kinds[i]->SetPos(165, 16 + 16 * i);
    NewLabel(this, kinds[i], kKinds[i], kinds[i]->bound.xmax, kinds[i]->bound.ymin + 2);
  }
  kinds[0]->SetState(NXS_GROUP, true);

  select = NewTextButton(this, nxcmdOK, "Se~lect", NXBF_CHAMFERED, 0x107);
  select->SetState(NXS_GROUP, true);
  select->ResizeToPreferred(32, 2);
  select->SetPos(165, 90);
  create = AddColumnButton(this, select, nxcmdRsManagerCreate, "~Create", 0x105);
  properties = AddColumnButton(this, create, nxcmdRsManagerProperties, "~Properties", 0x105);
  remove = AddColumnButton(this, properties, nxcmdRsManagerDelete, "~Delete", 0x105);
  AddColumnButton(this, remove, nxcmdCancel, "Cancel", 0x145);

  const nxEditorModel* const current = editor->document.GetCurrentModel();
  const int kind = current ? current->GetKind() : nxEditorModel::kRoom;
  // Checking the kind's button tells this dialog, which fills the list.
  kinds[kind >= 1 && kind <= 4 ? kind - 1 : 0]->SetChecked(true);
}

void nxModelManagerDialog::Fill() {
  int kind = 0;
  for (int i = 0; i < 4 && !kind; i++)
    if (kinds[i]->IsChecked()) kind = i + 1;
  if (kind == shownKind) return;
  shownKind = kind;
  SendCommand(list, nxcmdListClear);
  const nxEditorDocument& document = editor->document;
  const nxEditorModel* const current = document.GetCurrentModel();
  nxListBoxItem* currentItem = nullptr;
  int added = 0;
  for (int m = 0; m < document.ModelCount(); m++) {
    const nxEditorModel* const model = document.GetModel(m);
    if (model->GetKind() != kind) continue;
    nxListBoxItem* const item =
        new nxListBoxItem(list, model->GetName(), m + 1, model == current ? 1 : 0);
    if (model == current) currentItem = item;
    added++;
  }
  for (nxButton* const b : {select, properties, remove}) b->SetState(NXS_DISABLED, added == 0);
  if (currentItem) SendCommand(list, nxcmdListMakeCurrent, nxInfo(currentItem));
  list->PlaceItems(true);
}

int nxModelManagerDialog::SelectedModel() {
  const nxListBoxItem* const item = FirstSelected(this, list);
  const int index = item ? item->id - 1 : -1;
  return index < editor->document.ModelCount() ? index : -1;
}

bool nxModelManagerDialog::HandleEvent(nxInputEvent& event) {
  if (event.Type != nxevCommand) return nxDialog::HandleEvent(event);
  nxEditorDocument& document = editor->document;
  switch (event.Code) {
  case nxcmdRadioChecked: Fill(); return true;
  case nxcmdOK:
  case nxcmdListDoubleClicked: {
    const int index = SelectedModel();
    if (index < 0) return true;
    document.SelectModel(index);
    editor->PutEvent(new nxInputEvent(SystemGetTime(), nxevBroadcast, nxcmdRsFit, 0));
    editor->Dismiss(nxcmdOK);
    return true;
  }
  case nxcmdRsManagerCreate:
    editor->NewModel(shownKind);
    ForceFill();
    Fill();
    return true;
  case nxcmdRsManagerProperties: return true;
  case nxcmdRsManagerDelete: {
    const int index = SelectedModel();
    if (index >= 0 &&
        MessageBox(editor, "Warning", "Are you sure you want to\ndelete selected model?",
                   NXMB_OK | NXMB_CANCEL | 2) == nxcmdOK) {
      document.DeleteModel(index);
      ForceFill();
      Fill();
    }
    return true;
  }
  default: return nxDialog::HandleEvent(event);
  }
}

void ModelManagerDialog(nxEditorApp* const app) {
  nxWindow* const window = NewDialogWindow(app, "Model manager");
  new nxModelManagerDialog(window, app);
  RunDialog(app, window, 276, 232, true, [](int) {});
}
