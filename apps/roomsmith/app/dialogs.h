// The editor's dialogs and notices: the common frame every dialog is built in, the parameter
// dialogs of the presets, the clear, draft view setup and light dialogs, the about box and the
// window that asks to wait during a long job.
#ifndef NX_ROOMSMITH_APP_DIALOGS_H
#define NX_ROOMSMITH_APP_DIALOGS_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <cstdint>

#include "geom/vector3.h"

class nxApplication;
class nxButton;
class nxCheckBox;
class nxComponent;
class nxDialog;
class nxEditorApp;
class nxEditorModel;
class nxInputLine;
class nxSpinBox;
class nxStatic;
class nxWindow;

// Component ids of a dialog's controls count up from here.
const int kDialogControlId = int(0xc0000000u);

// The frame of an editor dialog: a window with title bar, close and system-menu buttons and an
// nxDialog client that the controls go into (client coordinates). Run centres it on the mouse
// pointer inside the desktop and runs it modally; the window is deleted with the frame, so the
// controls can be read after Run.
class nxEditorDialog {
 public:
  nxEditorApp* app;
  std::unique_ptr<nxWindow> window;
  nxDialog* client;  // a child of the window
  nxButton* ok = nullptr;
  nxButton* cancel = nullptr;
  // The spin boxes OK checks, each with the name its message gives it.
  std::vector<std::pair<nxSpinBox*, std::string>> checkedSpins;

  // width, height: of the whole window.
  nxEditorDialog(nxEditorApp* app, const char* title, int width, int height);
  ~nxEditorDialog();
  nxEditorDialog(const nxEditorDialog&) = delete;
  nxEditorDialog& operator=(const nxEditorDialog&) = delete;

  // "~Ok" (12, the default) at (x, y) and "Cancel" (13) 16 pixels right of it.
  void AddOkCancel(int x, int y);
  // A check box at (x, y) with its label 16 pixels right and 2 lower.
  nxCheckBox* AddCheckBox(int id, int x, int y, const char* label, bool checked);
  // A spin box in the rectangle (format "%d") with its label right above it; OK refuses a
  // typed value outside the limits.
  nxSpinBox* AddSpinBox(int id, int xmin, int ymin, int xmax, int ymax, const char* label,
                        int minimum, int maximum, int value);
  // OK refuses what the spin box holds unless it is one of its values; name: for the message
  // (a hot-key mark in it is dropped).
  void CheckSpin(nxSpinBox* spin, const char* name);
  // A group frame with a caption.
  nxStatic* AddGroup(const char* caption, int xmin, int ymin, int xmax, int ymax);
  // Runs the dialog and returns the code that ended it: 12 OK, 13 Cancel (Esc, the close
  // button), or a third button's command. The window first grows to hold every control. OK
  // ends it only when the checked spin boxes hold values and valid (when given) accepts the
  // rest; otherwise the dialog stays after the message that says why.
  int Run(const std::function<bool()>& valid = nullptr);
  // As Run, where the window already is.
  int Execute(const std::function<bool()>& valid = nullptr);
  // Each checked spin box's text read as its value, or false after the message box for the
  // first that holds none.
  bool SpinsValid();
  void FitContents();

  // The state of a check box, the value of a spin box.
  bool Checked(const nxCheckBox* box) const;
  int32_t Value(const nxSpinBox* spin) const;
};

void AboutBox(nxApplication* app);
// A selected window centred on the desktop reading "Please stand by while" and the text; the
// caller deletes it when the job is done.
nxComponent* ProgressNotice(nxApplication* app, const char* text);

// The clear dialog: which parts of a model to remove; on OK the five choices are stored.
int ClearDialog(nxEditorApp* app, bool& vertices, bool& faces, bool& lights, bool& frames,
                bool& actions);
// The number of sides of a preset (3 to 256), stored on OK.
int SidesDialog(nxEditorApp* app, const char* title, int32_t& sides);
// The torus detail: segments around the ring and around the tube (3 to 256 each).
int TorusDialog(nxEditorApp* app, int32_t& radial, int32_t& cross);
// The sphere detail level (3 to 60).
int SphereDialog(nxEditorApp* app, int32_t& detail);
// The draft views' switches, pick distance and grid spacing. The grid and axes switches are
// flipped through their commands (posted to the queue) so that the window manager's buttons
// follow; a pick distance or grid spacing that is not a number within its limits (below) is
// refused with a message and the dialog stays.
int DraftSetupDialog(nxEditorApp* app);
// A light's radius (1 to 100: a light of radius 0 lights nothing) and colour (components 0..1,
// shown as 3 to 255). Its spin boxes stop at their ends.
int LightDialog(nxEditorApp* app, float& radius, float color[3]);

// The light dialog's radius: a light of radius 0 lights nothing.
const int kLightRadiusMin = 1, kLightRadiusMax = 100;
// The limits of the draft setup's numbers: pixels of the pick distance, world units of the grid.
const float kPickDistanceMin = 1, kPickDistanceMax = 100;
const float kGridSpacingMin = 0.001f, kGridSpacingMax = 1000;
// The largest coordinate of the axis dialog's user-defined point.
const float kAxisPointMax = 100000;
// The number typed for a named value, from minimum to maximum; otherwise false after a message
// box that names the value and its range.
bool CheckNumber(nxEditorApp* app, const char* text, const char* name, float minimum, float maximum,
                 float& value);
// The number typed into a spin box, a whole one within its limits; otherwise false after a
// message box that names the value and its range.
bool CheckSpinValue(nxEditorApp* app, nxSpinBox* spin, const char* name);
// Runs the dialog until it ends with something other than OK or valid() accepts what it holds
// (valid says what it refuses).
int RunChecked(nxEditorDialog& d, const std::function<bool()>& valid);

// The clear command on the current model: the dialog on the remembered choices and, on OK,
// the chosen parts removed; nothing without a current model.
void ClearModelCommand(nxEditorApp* app);
// The right-click on a preset tool button with a detail setting (N-gon, prism, pyramid, torus,
// sphere): its dialog on the setting; the result code, Cancel for any other button.
int PresetDetailDialog(nxEditorApp* app, int code);
// A light at the point with the radius and colour the light dialog gives it (starting from
// white, radius 20), added to the model; a cancelled dialog adds nothing.
void PlaceLight(nxEditorApp* app, nxEditorModel* model, const nxVec3& point);

#endif
