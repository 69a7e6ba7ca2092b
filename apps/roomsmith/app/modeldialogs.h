// The editor's dialogs that work on models: the portal partner, the polygon information, the
// modification axis placement and the model manager. Each runs modally and returns the code
// that ended it (12 OK, 13 Cancel, 15 the axis dialog's Define).
#ifndef NX_ROOMSMITH_APP_MODELDIALOGS_H
#define NX_ROOMSMITH_APP_MODELDIALOGS_H

#include "nxws/dialog.h"

class nxButton;
class nxEditorApp;
class nxEditorModel;
class nxEditorPolygon;
class nxListBox;
class nxRadioButton;
struct nxAxisPlacement;

// The axis dialog's Define button: place the centre by a click.
const int nxcmdRsAxisDefine = 15;

// The model manager's dialog-local commands; the dialog handles them itself.
const int nxcmdRsManagerCreate = int(0x80000000u);
const int nxcmdRsManagerProperties = int(0x80000001u);
const int nxcmdRsManagerDelete = int(0x80000002u);

// The model manager's client: a list of the models of one kind, chosen with radio buttons.
class nxModelManagerDialog : public nxDialog {
 public:
  // Checks the current model's kind (rooms without one) and lists its models.
  nxModelManagerDialog(nxComponent* parent, nxEditorApp* editor);
  bool HandleEvent(nxInputEvent& event) override;
  // Lists the models of the checked kind unless that kind is listed already.
  void Fill();
  // The next Fill lists again whatever kind is checked.
  void ForceFill() { shownKind = 0; }
  int ShownKind() const { return shownKind; }

 private:
  // The listed model's index (the item id less one), or -1 when no model is selected.
  int SelectedModel();

  nxEditorApp* editor;
  int shownKind = 0;  // 1 room, 2 sector, 3 thing, 4 sprite; 0 none yet
  nxListBox* list;
  nxRadioButton* kinds[4];
  nxButton* select;
  nxButton* create;
  nxButton* properties;
  nxButton* remove;
};

// Makes the partner chosen from the rooms and sectors the portal target of the current model's
// first selected polygon; only prints a notice when no polygon is selected.
void PortalPartnerDialog(nxEditorApp* app);
// Name, mirror flag, alpha and texture of a polygon. Only a portal has an alpha (Mirror makes
// one): OK refuses a non-zero Alpha for a wall with a message, as the save would drop it.
int PolygonInfoDialog(nxEditorApp* app, nxEditorPolygon& polygon);
int AxisDialog(nxEditorApp* app, nxAxisPlacement& placement);
// The axis tool's dialog on the application's placement: the model-changed notice unless it was
// cancelled; true (the user point chosen as the centre) when it ended with Define, so the caller
// selects the axis mode.
bool PlaceAxis(nxEditorApp* app);
void ModelManagerDialog(nxEditorApp* app);
// The name of a model (nothing without one). A new name is refused when it cannot be written or
// another model has it; the portals and the start that named the model follow the new name.
// The code that ended the dialog.
int ModelPropertiesDialog(nxEditorApp* app, nxEditorModel* model);
// Model > Delete: the current model, once the user confirms.
void DeleteModelCommand(nxEditorApp* app);

#endif
