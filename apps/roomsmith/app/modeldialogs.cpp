/*
 * Builds and runs the modal dialogs that edit the current model, its polygons and the axis
 * placement. Each dialog fills its controls from the document, runs, and writes the controls'
 * values back only after it was accepted; a cancelled one leaves its object as it was. List items
 * carry an index plus one as their id, which is turned back into an index and range-checked when
 * the selection is read. Portals refer to their target by model name, so renaming a model here
 * also rewrites the portals that name it. The model manager differs from the others: it stays open
 * while its commands create, edit and delete models, and refills its list after each.
 */
#include "roomsmith/app/modeldialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
#include "roomsmith/app/controls.h"
#include "roomsmith/app/dialogs.h"
#include "roomsmith/app/editorapp.h"
#include "system/system.h"
#include "util/helpers.h"

namespace {

// The button takes its size from its text before it is placed, so callers that want a fixed size
// set it on the returned button.
nxButton* NewDialogButton(nxComponent* const dialog, const int command, const char* const text,
                          const uint32_t style, const int x, const int y) {
  nxButton* const button = NewTextButton(dialog, command, text, kBfChamfered, style);
  button->ResizeToPreferred(16, 2);
  button->SetPos(x, y);
  return button;
}

nxListBox* NewList(nxComponent* const dialog, const int id, const int xmin, const int ymin,
                   const int xmax, const int ymax) {
  nxListBox* const list = new nxListBox(dialog, kLsVscroll, 2);
  list->id = id;
  list->SetRect(xmin, ymin, xmax, ymax);
  return list;
}

nxComponent* NewLabel(nxComponent* const dialog, nxComponent* const link, const char* const text,
                      const int x, const int y) {
  nxStatic* const label = new nxStatic(dialog, link, text, kSsLabel);
  label->SetPos(x, y);
  return label;
}

// A radio button at (x, y) with its label (lx, ly) linked to it.
nxRadioButton* NewRadio(nxComponent* const dialog, const int id, const int x, const int y,
                        const char* const text, const int lx, const int ly) {
  nxRadioButton* const radio = new nxRadioButton(dialog, id);
  radio->SetPos(x, y);
  NewLabel(dialog, radio, text, lx, ly);
  return radio;
}

// The list answers the command with a pointer packed into the event's info. Callers test the
// result for null, which stands for no selection.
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
  nxEditorDialog d(app, "Portal Design ", 276, 232);
  nxDialog* const dialog = d.client;

  nxListBox* const polygons = NewList(dialog, 0, 5, 16, 120, 186);
  NewLabel(dialog, polygons, "Polygons ", 5, 4);
  int first = -1;
  for (int i = 0; i < model->PolygonCount(); i++) {
    const nxEditorPolygon* const polygon = model->GetPolygon(i);
    if (!polygon->selected) continue;
    // Remembers the lowest selected index. It also serves as the test for an empty selection,
    // since it stays -1 when no polygon is selected.
    if (first < 0) first = i;
    // Each selected polygon shows the name a copy of it gets.
    const nxEditorPolygon copy(*polygon);
    new nxListBoxItem(polygons, copy.GetName(), i + 1, 1);
  }
  if (first < 0) {
    // The dialog is left before it was run, so the user gets only the warning.
    SystemPrintf(kMsgWarning, "No polygons being selected!\n");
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

  // The id is a document index plus one, so valid ids run from 1 to ModelCount(): the first model
  // has id 1 and is fetched with index 0.
  nxListBoxItem* const item = d.Run() == nxcmdOK ? FirstSelected(dialog, rooms) : nullptr;
  if (!item || item->id < 1 || item->id > app->document.ModelCount()) return;
  // The portal keeps the room's name and not a pointer to it, which is why ModelPropertiesDialog
  // has to change portals when a model gets a new name.
  model->GetPolygon(first)->portal = app->document.GetModel(item->id - 1)->GetName();
}

// --- polygon information ---------------------------------------------------------------------

int PolygonInfoDialog(nxEditorApp* const app, nxEditorPolygon& polygon) {
  nxEditorDialog d(app, "Edit polygon info.", 300, 300);
  nxDialog* const dialog = d.client;

  // The line holds no more than the world reader takes back as a name.
  nxInputLine* const name = new nxInputLine(dialog, kEditorNameMax, 1);
  name->id = kDialogControlId;
  // The control shows an empty line for a polygon without a name, as GetName may return null.
  name->SetRect(50, 6, 250, 18);
  name->SetText(polygon.GetName() ? polygon.GetName() : "");
  NewLabel(dialog, name, "Name", 5, 8);

  nxCheckBox* const mirror =
      d.AddCheckBox(kDialogControlId + 1, 5, 22, "Mirror", polygon.mirror != 0);

  nxSpinBox* const alpha = new nxSpinBox(dialog, 1);
  alpha->id = kDialogControlId + 2;
  alpha->SetRect(145, 20, 224, 36);
  alpha->SetLimits(0, 100, "%d");
  // A wall's alpha is never saved: it shows 0, as the world opened again would.
  const bool portal = polygon.HasPortal() || polygon.mirror;
  // The spin box works in whole numbers while the polygon holds a float: 49.6 is shown, and after
  // OK stored, as 50.
  alpha->SetValue(portal ? int32_t(std::lround(polygon.alpha)) : 0);
  alpha->SetWrap(false);
  d.CheckSpin(alpha, "Alpha");
  NewLabel(dialog, alpha, "Alpha", 95, 24);

  nxStatic* const textureLabel = new nxStatic(dialog, nullptr, "Texture name", kSsText);
  textureLabel->SetFont(0);
  // Sized for its own font, and the list kept clear of it, so that the label shows whole.
  textureLabel->ResizeToPreferred(0, 0);
  textureLabel->SetPos(5, 40);
  // The list starts at 100 unless the label needs more room: a label ending at 90 keeps it at 100,
  // one ending at 110 moves it to 114.
  const int listLeft = std::max(100, textureLabel->bound.xmax + 4);
  nxListBox* const textures =
      NewList(dialog, kDialogControlId + 3, listLeft, 38, listLeft + 150, 180);
  nxTextureList* const list = app->world ? app->world->GetTextures() : nullptr;
  // Without a texture of its own the polygon matches no item: all are marked, none selected.
  const char* const own = polygon.texture ? nxNamedObjVector::GetName(polygon.texture) : nullptr;
  nxListBoxItem* current = nullptr;
  // The first nine textures are the windowing system's own. A name is listed once: levels
  // merged into the world may each bring a texture of it, and a save keeps one image for it.
  std::vector<std::string> listed;
  // Without a world the list pointer is null and the loop does not run, leaving the box empty.
  for (int i = 9; list && i < list->GetCount(); i++) {
    const char* const text = nxNamedObjVector::GetName(list->Get(i));
    const std::string shown = text ? text : "";
    if (std::any_of(listed.begin(), listed.end(), [&shown](const std::string& other) {
          return StrCaseCmp(other.c_str(), shown.c_str()) == 0;
        }))
      continue;
    listed.push_back(shown);
    const bool same = own && text && StrCaseCmp(own, text) == 0;
    // The id is the position in the texture list plus one, not the row in the box. Skipped
    // duplicates therefore leave gaps, and the id still leads to the right texture: list position
    // 9 gets id 10.
    nxListBoxItem* const item = new nxListBoxItem(textures, text ? text : "", i + 1, same ? 0 : 1);
    if (same) current = item;
  }
  textures->PlaceItems(true);
  // Done after the items are placed, and only if one matched the polygon's texture by name,
  // regardless of case.
  if (current) dialog->SendCommand(textures, nxcmdListMakeCurrent, nxInfo(current));

  d.AddOkCancel(20, 220);
  d.cancel->SetPos(80, 220);

  // Where new windows start, not under the pointer: the band that opened it stays in sight.
  d.FitContents();
  // The world file has an alpha for portals only: one typed for a wall would be lost on save.
  const int code = d.Execute([&]() {
    // Accepted when alpha is 0, when the polygon has a portal, or when Mirror is checked. The
    // state of the check box counts here, not the polygon's old flag, because the polygon is not
    // written until the dialog has closed.
    if (d.Value(alpha) == 0 || polygon.HasPortal() || d.Checked(mirror)) return true;
    MessageBox(app, "Error",
               "Only for portals!\nThe polygon has no portal: its Alpha stays 0\n"
               "unless Mirror makes it one.",
               kMbOk | 1);
    return false;
  });
  if (code != nxcmdOK) return code;
  // A mirror is the portal's only warp: a warp it had before would be saved in its place.
  if (d.Checked(mirror) && !polygon.mirror) polygon.warp.reset();
  // Written after the test above, which needs the old flag to tell a new mirror from one that was
  // there before.
  polygon.mirror = d.Checked(mirror) ? 1 : 0;
  // A mirror's portal leads into the polygon's own model. Clearing the mirror leaves the portal
  // name untouched.
  if (polygon.mirror) polygon.portal = polygon.model ? polygon.model->GetName() : "";
  polygon.alpha = float(d.Value(alpha));
  // A refused name is reported, but the other values stay applied and the result is still OK.
  if (!polygon.SetName(name->GetText()))
    MessageBox(app, "Error", "Not valid polygon name\n(no quotes or parentheses)", kMbOk | 1);
  // With no item selected, or an id outside the list, the polygon keeps its texture.
  if (nxListBoxItem* const item = FirstSelected(dialog, textures))
    if (list && item->id >= 1 && item->id <= list->GetCount())
      polygon.texture = list->Get(item->id - 1);
  return code;
}

// --- axis placement --------------------------------------------------------------------------

int AxisDialog(nxEditorApp* const app, nxAxisPlacement& placement) {
  nxEditorDialog d(app, "Select modification axis location", 400, 180);
  nxDialog* const dialog = d.client;

  static const char* const kPositions[] = {
      "Top-Left", "~Top-Center", "Top-Right",      "~Left",        "~Center",
      "~Right",   "Bottom-Left", "~Bottom-Center", "Bottom-Right", "~User-Defined:"};
  static const char* const kDepths[] = {"~Viewplane", "~Near", "Centere~d", "~Far"};
  d.AddGroup("2D location", 5, 6, 390, 84);
  nxRadioButton* positions[10];
  for (int i = 0; i < 10; i++) {
    // The nine fixed positions form a grid of three columns and three rows, and the tenth sits
    // below it at the left. Button 5 lands at x = 15 + 120 * 2 = 255 and y = 16 + 16 * 1 = 32;
    // button 9 at 15, 64.
    const int x = i < 9 ? 15 + 120 * (i % 3) : 15, y = i < 9 ? 16 + 16 * (i / 3) : 64;
    positions[i] = NewRadio(dialog, kDialogControlId + i, x, y, kPositions[i], x + 16, y + 2);
  }
  positions[0]->SetState(NXS_GROUP, true);
  nxInputLine* const point = new nxInputLine(dialog, 200, 1);
  point->id = kDialogControlId + 10;
  point->SetRect(135, 64, 380, 76);
  char coords[3][64];
  for (int k = 0; k < 3; k++) FormatNumber(coords[k], sizeof(coords[k]), placement.user_point[k]);
  // Written in the same comma-separated form that the check below takes apart, so an untouched
  // point can be read back.
  point->SetText((std::string(coords[0]) + ", " + coords[1] + ", " + coords[2]).c_str());

  d.AddGroup("3D location", 5, 84, 390, 114);
  nxRadioButton* depths[4];
  for (int i = 0; i < 4; i++)
    depths[i] =
        NewRadio(dialog, kDialogControlId + 11 + i, 15 + 100 * i, 94, kDepths[i], 31 + 100 * i, 96);
  depths[0]->SetState(NXS_GROUP, true);

  nxCheckBox* const selectionOnly = d.AddCheckBox(
      kDialogControlId + 15, 15, 116, "Consider only ~selection", placement.selection_only);
  selectionOnly->SetState(NXS_GROUP, true);

  d.AddOkCancel(80, 132);
  NewDialogButton(dialog, nxcmdRsAxisDefine, "~Define", 0x145, d.cancel->bound.xmax + 16, 132);

  // Placement values 1 to 9 belong to buttons 0 to 8. Any other value, 0 included, selects the
  // user-defined button 9.
  const int location =
      placement.location_2d >= 1 && placement.location_2d <= 9 ? placement.location_2d - 1 : 9;
  positions[location]->SetChecked(true);
  if (placement.location_3d >= 0 && placement.location_3d <= 3)
    depths[placement.location_3d]->SetChecked(true);

  // The user-defined point: three coordinates within the world's reach, or the dialog stays.
  float typed[3] = {0, 0, 0};
  // Splits the text at its commas and fills typed as it goes. A failure part of the way leaves
  // typed half filled, which does no harm as it is copied to the placement only after a full pass.
  const auto valid = [&]() {
    const std::string text = point->GetText() ? point->GetText() : "";
    static const char* const kNames[] = {"User-Defined x", "User-Defined y", "User-Defined z"};
    size_t from = 0;
    for (int k = 0; k < 3; k++) {
      // Only the first two fields end at a comma; the third takes the rest of the text. For "1, 2"
      // the first field is "1", the second is " 2" with no comma after it, and the message about
      // three coordinates follows.
      const size_t comma = k < 2 ? text.find(',', from) : std::string::npos;
      const std::string field =
          text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      // The number is checked before the missing comma, so a field that is no number is reported
      // as such first.
      if (!CheckNumber(app, field.c_str(), kNames[k], -kAxisPointMax, kAxisPointMax, typed[k]))
        return false;
      if (comma == std::string::npos && k < 2) {
        MessageBox(app, "Error", "The User-Defined point takes three\ncoordinates: x, y, z",
                   kMbOk | 1);
        return false;
      }
      // On the last round comma is npos and the sum wraps to 0, which is not used again because
      // the loop ends.
      from = comma + 1;
    }
    return true;
  };
  // OK and Define both take the point.
  int code = d.Run();
  while (code != nxcmdCancel && !valid()) code = app->Execute(d.window.get());
  if (code == nxcmdCancel) return code;
  // The reverse of the mapping above: button 0 is stored as 1, button 8 as 9, and the user-defined
  // button 9 as 0.
  for (int i = 0; i < 10; i++)
    if (positions[i]->IsChecked()) placement.location_2d = i < 9 ? i + 1 : 0;
  for (int k = 0; k < 3; k++) placement.user_point[k] = typed[k];
  for (int i = 0; i < 4; i++)
    if (depths[i]->IsChecked()) placement.location_3d = i;
  placement.selection_only = d.Checked(selectionOnly);
  if (code == nxcmdRsAxisDefine) editorSettings.show_mod_center = true;
  return code;
}

// Returns true only for Define, which tells the caller to go on and have the point defined. The
// dialog writes into the application's placement directly, so OK needs no copying here, and Cancel
// has changed nothing.
bool PlaceAxis(nxEditorApp* const app) {
  const int code = AxisDialog(app, app->axis_placement);
  if (code != nxcmdCancel) app->NotifyModelChanged();
  if (code != nxcmdRsAxisDefine) return false;
  // Whatever position was chosen in the dialog, Define switches to the user-defined point, stored
  // as 0.
  app->axis_placement.location_2d = 0;
  return true;
}

// --- model manager ---------------------------------------------------------------------------

namespace {

// The order is fixed by the kind values: entry i belongs to kind i + 1, as Fill and the
// constructor compute it.
const char* const kKinds[] = {"~Rooms", "~Sectors", "~Things", "~Sprites"};

bool ConfirmDelete(nxEditorApp* const app) {
  return MessageBox(app, "Warning", "Are you sure you want to\ndelete selected model?",
                    kMbOk | kMbCancel | 2) == nxcmdOK;
}

// Stacks a button under another with a gap of 4, taking over its left and right edges and its
// height. A column built this way follows the size of its first button.
nxButton* AddColumnButton(nxComponent* const dialog, const nxButton* const above, const int command,
                          const char* const text, const uint32_t style) {
  nxButton* const button = NewTextButton(dialog, command, text, kBfChamfered, style);
  const int y = above->bound.ymax + 4;
  button->SetRect(above->bound.xmin, y, above->bound.xmax, y + above->Height());
  return button;
}

}  // namespace

nxModelManagerDialog::nxModelManagerDialog(nxComponent* const parent, nxEditorApp* const app)
    : nxDialog(parent, kDfNone), editor(app) {
  list = NewList(this, kDialogControlId, 5, 16, 155, 206);
  list->SetState(NXS_GROUP, true);
  NewLabel(this, list, "~Model list", 5, 6);
  for (int i = 0; i < 4; i++) {
    kinds[i] = new nxRadioButton(this, kDialogControlId + 1 + i);
    kinds[i]->SetPos(165, 16 + 16 * i);
    NewLabel(this, kinds[i], kKinds[i], kinds[i]->bound.xmax, kinds[i]->bound.ymin + 2);
  }
  kinds[0]->SetState(NXS_GROUP, true);

  // The top of the column: its preferred size sets the width and height of all the buttons below
  // it.
  select = NewTextButton(this, nxcmdOK, "Se~lect", kBfChamfered, 0x107);
  select->SetState(NXS_GROUP, true);
  select->ResizeToPreferred(32, 2);
  select->SetPos(165, 90);
  create = AddColumnButton(this, select, nxcmdRsManagerCreate, "~Create", 0x105);
  properties = AddColumnButton(this, create, nxcmdRsManagerProperties, "~Properties", 0x105);
  remove = AddColumnButton(this, properties, nxcmdRsManagerDelete, "~Delete", 0x105);
  AddColumnButton(this, remove, nxcmdCancel, "Cancel", 0x145);

  // This has to come last. Checking a kind's button leads to Fill, which uses the list and the
  // select, properties and remove buttons, so they must exist by then. With no current model the
  // rooms are shown.
  const nxEditorModel* const current = editor->document.GetCurrentModel();
  const int kind = current ? current->GetKind() : nxEditorModel::kRoom;
  // Checking the kind's button tells this dialog, which fills the list.
  kinds[kind >= 1 && kind <= 4 ? kind - 1 : 0]->SetChecked(true);
}

// Lists the models of the checked kind, and does nothing if that kind is already listed. Code that
// changed the models without changing the kind must therefore call ForceFill first.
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
    // The id is the model's index in the document plus one, not its row. If the rooms are models 0
    // and 3, their ids are 1 and 4, so SelectedModel needs no knowledge of the kind shown.
    nxListBoxItem* const item =
        new nxListBoxItem(list, model->GetName(), m + 1, model == current ? 1 : 0);
    if (model == current) currentItem = item;
    added++;
  }
  // These three act on a selected model, so a kind without models disables them. Create stays
  // enabled, as it is the way out of an empty list.
  for (nxButton* const b : {select, properties, remove}) b->SetState(NXS_DISABLED, added == 0);
  if (currentItem) SendCommand(list, nxcmdListMakeCurrent, nxInfo(currentItem));
  list->PlaceItems(true);
}

// Turns the selected item's id back into a document index, or gives -1 when nothing is selected or
// the index lies past the last model. Callers need only test for a negative value.
int nxModelManagerDialog::SelectedModel() {
  const nxListBoxItem* const item = FirstSelected(this, list);
  const int index = item ? item->id - 1 : -1;
  return index < editor->document.ModelCount() ? index : -1;
}

bool nxModelManagerDialog::HandleEvent(nxInputEvent& event) {
  // Anything but a command goes to the base dialog, as do the commands not named below.
  if (event.Type != kEvCommand) return nxDialog::HandleEvent(event);
  nxEditorDocument& document = editor->document;
  switch (event.code) {
  case nxcmdRadioChecked: Fill(); return true;
  case nxcmdOK:
  case nxcmdListDoubleClicked: {
    const int index = SelectedModel();
    // Counts as handled without a selection, so the manager stays open.
    if (index < 0) return true;
    document.SelectModel(index);
    // The fit is posted rather than handled on the spot, and it follows SelectModel so that it
    // concerns the newly selected model.
    editor->PutEvent(new nxInputEvent(SystemGetTime(), kEvBroadcast, nxcmdRsFit, 0));
    editor->Dismiss(nxcmdOK);
    return true;
  }
  case nxcmdRsManagerCreate:
    // The new model is asked for with the kind now listed. That kind stays checked, so ForceFill
    // is needed to make Fill list the models anew.
    editor->NewModel(shownKind);
    ForceFill();
    Fill();
    return true;
  case nxcmdRsManagerProperties: {
    const int index = SelectedModel();
    // Only an accepted dialog can have changed the name, so Cancel spares the refill.
    if (index >= 0 && ModelPropertiesDialog(editor, document.GetModel(index)) == nxcmdOK) {
      ForceFill();
      Fill();
    }
    return true;
  }
  case nxcmdRsManagerDelete: {
    const int index = SelectedModel();
    // The index is tested first, so that no confirmation is asked when there is nothing to delete.
    // The refill afterwards is essential: deleting a model can shift the indexes that the item ids
    // stand for.
    if (index >= 0 && ConfirmDelete(editor)) {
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
  nxEditorDialog d(app, "Model manager", 276, 232);
  // The manager handles its own buttons: its client replaces the frame's plain one.
  delete d.client;
  // Stored in d.client again, which would otherwise keep pointing to the deleted dialog.
  d.client = new nxModelManagerDialog(d.window.get(), app);
  d.Run();
}

// --- model properties ------------------------------------------------------------------------

int ModelPropertiesDialog(nxEditorApp* const app, nxEditorModel* const model) {
  if (!model) return nxcmdCancel;
  nxEditorDialog d(app, "Model properties", 276, 84);
  nxDialog* const dialog = d.client;
  nxInputLine* const name = new nxInputLine(dialog, kEditorNameMax, 1);
  name->id = kDialogControlId;
  name->SetRect(5, 16, 265, 28);
  name->SetText(model->GetName());
  // Selected, so that a new name typed replaces it.
  name->SetSelection(0, name->Length());
  NewLabel(dialog, name, "~Name", 5, 4);
  d.AddOkCancel(16, 36);
  const int code = d.Run();
  if (code != nxcmdOK) return code;

  // A copy, because the old name is still needed after SetName to find the portals that carry it.
  const std::string old = model->GetName();
  // Blanks around the name are no part of it: a portal names its room without them.
  std::string typed = name->GetText() ? name->GetText() : "";
  // For a line of blanks only, the search gives npos and min cuts it to the length, so everything
  // goes. The next line then finds nothing in the empty string, and npos + 1 wraps to 0, which is
  // a valid place to erase from. "  Hall " becomes "Hall " here and "Hall" there.
  typed.erase(0, std::min(typed.size(), typed.find_first_not_of(' ')));
  typed.erase(typed.find_last_not_of(' ') + 1);
  // An unchanged name ends here with OK, before any portal is visited or any notice sent.
  if (typed == old) return code;
  nxEditorDocument& document = app->document;
  // Names must be unique because portals find their target by them. The comparison is exact, so
  // "Hall" and "hall" count as different, and the model itself is left out.
  for (int m = 0; m < document.ModelCount(); m++)
    if (document.GetModel(m) != model && typed == document.GetModel(m)->GetName()) {
      MessageBox(app, "Error", ("There is already a model\nnamed '" + typed + "'").c_str(),
                 kMbOk | 1);
      return nxcmdCancel;
    }
  if (typed.empty() || !model->SetName(typed.c_str())) {
    MessageBox(app, "Error", "Not valid model name\n(no quotes or parentheses)", kMbOk | 1);
    return nxcmdCancel;
  }
  // Portals into the model and the world's start in it go by its name.
  if (model->IsPlace()) {
    // The model being renamed is visited too, since its mirrors have portals that name the model
    // they are in.
    for (int m = 0; m < document.ModelCount(); m++) {
      nxEditorModel* const other = document.GetModel(m);
      for (int p = 0; p < other->PolygonCount(); p++) {
        nxEditorPolygon* const polygon = other->GetPolygon(p);
        if (polygon->HasPortal() && polygon->PortalTarget() == old) polygon->portal = typed;
      }
    }
    nxWorld* const world = app->GetWorld();
    // The start sector may be null, and a std::string must not be compared with a null pointer, so
    // that test comes first.
    if (world && world->GetStartSector() && old == world->GetStartSector())
      world->SetStartSector(typed.c_str());
  }
  app->NotifyModelChanged();
  return code;
}

// The tests for a current model stand before the question, so without one the command ends
// silently. Cancel in the question keeps the model.
void DeleteModelCommand(nxEditorApp* const app) {
  nxEditorDocument& document = app->document;
  const int index = document.GetCurrentModelIndex();
  if (index < 0 || !document.GetCurrentModel() || !ConfirmDelete(app)) return;
  document.DeleteModel(index);
}
