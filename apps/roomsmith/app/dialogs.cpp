/*
 * Builds the editor's modal dialogs on one shared frame and stores what they hold once OK ends
 * them. A dialog function puts an nxEditorDialog on its stack, adds controls filled from the
 * caller's variables or from the shared editorSettings, and calls Run, which sizes and places the
 * window and loops until the input is accepted or the dialog is dismissed. The controls are read
 * after that, while the frame still owns the window; on a code other than OK the variables keep
 * their old values. The functions at the end connect these dialogs to editor commands and to the
 * current model.
 */
#include "roomsmith/app/dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "demokit/commandrunner.h"
#include "nxws/application.h"
#include "nxws/button.h"
#include "nxws/dialog.h"
#include "nxws/inputline.h"
#include "nxws/messagebox.h"
#include "nxws/static.h"
#include "nxws/window.h"
#include "nxws/wssystemdriver.h"
#include "roomsmith/app/controls.h"
#include "roomsmith/app/editorapp.h"
#include "roomsmith/model/editormodel.h"
#include "roomsmith/model/editorparts.h"
#include "system/eventring.h"
#include "system/mouseinput.h"
#include "system/system.h"
#include "util/helpers.h"

// --- the common frame --------------------------------------------------------------------------

nxEditorDialog::nxEditorDialog(nxEditorApp* const editor, const char* const title, const int width,
                               const int height)
    : app(editor) {
  window = std::make_unique<nxWindow>(app, title, kWsTitlebar | kWsClose | kWsSysmenu, 2);
  // The window owns the client, so the frame keeps only a plain pointer to it. The client must not
  // be used once the window is gone.
  client = new nxDialog(window.get(), kDfNone);
  window->SetRect(0, 0, width, height);
}

// Defined here and not in the header because deleting the unique_ptr's nxWindow needs the complete
// type, and the header only declares the class.
nxEditorDialog::~nxEditorDialog() = default;

void nxEditorDialog::AddOkCancel(const int x, const int y) {
  ok = new nxButton(client, nxcmdOK, 0x147, kBfChamfered);
  ok->SetText("~Ok");
  ok->state |= NXS_GROUP;
  // The button must have its final width before bound.xmax is read below, since Cancel is placed
  // from that edge. A caller that wants Cancel elsewhere moves it after this call, as ClearDialog
  // does.
  ok->ResizeToPreferred(16, 2);
  ok->SetPos(x, y);
  cancel = new nxButton(client, nxcmdCancel, 0x145, kBfChamfered);
  cancel->SetText("Cancel");
  cancel->ResizeToPreferred(16, 2);
  cancel->SetPos(ok->bound.xmax + 16, y);
}

nxCheckBox* nxEditorDialog::AddCheckBox(const int id, const int x, const int y,
                                        const char* const label, const bool checked) {
  nxCheckBox* const box = new nxCheckBox(client, id);
  box->SetPos(x, y);
  box->SetState(checked ? 1 : 0);
  (new nxStatic(client, box, label, kSsLabel))->SetPos(x + 16, y + 2);
  return box;
}

// Besides building the control, this registers it with CheckSpin, so a dialog made of such boxes
// needs no validation of its own. The limits are set before the value, so the box knows its range
// when the value arrives.
nxSpinBox* nxEditorDialog::AddSpinBox(const int id, const int xmin, const int ymin, const int xmax,
                                      const int ymax, const char* const label, const int minimum,
                                      const int maximum, const int value) {
  nxSpinBox* const spin = new nxSpinBox(client, 1);
  spin->id = id;
  spin->SetRect(xmin, ymin, xmax, ymax);
  spin->SetLimits(minimum, maximum, "%d");
  spin->SetValue(value);
  CheckSpin(spin, label);
  // Right above the box: the skin's font is taller than the 10 pixels the layouts leave.
  nxStatic* const caption = new nxStatic(client, spin, label, kSsLabel);
  // A box close to the top of the client would push its caption to a negative position, so the
  // caption stops at 0. With ymin 16 and a caption 14 high it lands at 2; with ymin 10 it lands at
  // 0.
  caption->SetPos(xmin, std::max(0, ymin - caption->Height()));
  return spin;
}

nxStatic* nxEditorDialog::AddGroup(const char* const caption, const int xmin, const int ymin,
                                   const int xmax, const int ymax) {
  nxStatic* const group = new nxStatic(client, nullptr, caption, kSsGroupframe);
  group->SetRect(xmin, ymin, xmax, ymax);
  return group;
}

void nxEditorDialog::FitContents() {
  // The layouts were made for a smaller font: buttons sized to the text can end below or right
  // of the window. The window grows (never shrinks) to show every control with a margin.
  const int margin = 5;
  int right = 0, bottom = 0;
  // The walk is bounded by the child count, not by a null link at the end of the list, so the
  // count and the list have to agree.
  nxComponent* c = client->GetTop();
  for (int n = client->ChildCount(); n > 0; n--, c = c->next) {
    right = std::max(right, c->bound.xmax + margin);
    bottom = std::max(bottom, c->bound.ymax + margin);
  }
  // The shortage is measured on the client but added to the window, so the thickness of the frame
  // need not be known. If the client is 170 wide and a control ends at 180, right is 185 and the
  // window grows by 15.
  const int dw = std::max(0, right - client->Width()), dh = std::max(0, bottom - client->Height());
  if (dw || dh) window->SetSize(window->Width() + dw, window->Height() + dh);
}

void nxEditorDialog::CheckSpin(nxSpinBox* const spin, const char* const name) {
  // The name is copied without its '~' marks, so "~# sides" is reported as "# sides". The copy
  // also frees the caller from keeping the label alive; a null name becomes an empty one.
  std::string shown;
  for (const char* p = name ? name : ""; *p; p++)
    if (*p != '~') shown += *p;
  checkedSpins.emplace_back(spin, shown);
}

int nxEditorDialog::Run(const std::function<bool()>& valid) {
  // Growing comes first because the centring below divides the final window size. The desktop fit
  // comes last, since a pointer near an edge would otherwise leave part of the window outside.
  FitContents();
  // Without a system or a mouse the middle of the application takes the place of the pointer.
  const nxMouseInput* const mouse = app->system ? app->system->mouse.get() : nullptr;
  const int mx = mouse ? mouse->GetLastX() : app->Width() / 2;
  const int my = mouse ? mouse->GetLastY() : app->Height() / 2;
  window->SetPos(mx - window->Width() / 2, my - window->Height() / 2);
  app->FitIntoDesktop(window.get());
  return Execute(valid);
}

int nxEditorDialog::Execute(const std::function<bool()>& valid) {
  int code = app->Execute(window.get());
  // The spin boxes are checked before valid is called, and valid runs only if they pass, so one
  // press of OK reports one problem. A refusal executes the same window again with the typed text
  // still in it. As valid can run several times, it should only check and store results, not add
  // to them.
  while (code == nxcmdOK && !(SpinsValid() && (!valid || valid())))
    code = app->Execute(window.get());
  return code;
}

bool nxEditorDialog::SpinsValid() {
  // Stops at the first box that fails, so the user gets one message box and not a row of them.
  for (const auto& [spin, name] : checkedSpins)
    if (!CheckSpinValue(app, spin, name.c_str())) return false;
  return true;
}

bool nxEditorDialog::Checked(const nxCheckBox* const box) const {
  return box->GetCheckState() != 0;
}

int32_t nxEditorDialog::Value(const nxSpinBox* const spin) const { return spin->GetValue(); }

// --- notices -----------------------------------------------------------------------------------

void AboutBox(nxApplication* const app) {
  char text[400];
  std::snprintf(text, sizeof(text), "Nubrix Roomsmith Editor\nVersion %s\nReleased %s\n",
                kVersionText, kReleaseDateText);
  // The blue notice icon: the red one stands for errors.
  MessageBox(app, "About Roomsmith Editor", text, kMbOk | 3);
}

nxComponent* ProgressNotice(nxApplication* const app, const char* const text) {
  nxWindow* const window = new nxWindow(app, "Please wait", kWsTitlebar | kWsClose | kWsSysmenu, 2);
  nxDialog* const client = new nxDialog(window, kDfNone);
  nxStatic* const first = new nxStatic(client, nullptr, "Please stand by while", kSsText);
  first->SetPos(5, 10);
  nxStatic* const second = new nxStatic(client, nullptr, text ? text : "", kSsText);
  second->SetPos(5, 20);
  window->Select();
  // The width follows the longer of the two lines plus 16 pixels, and is set before Center so that
  // the centring uses the final size.
  window->SetSize(std::max(first->Width(), second->Width()) + 16, 58);
  window->Center(true, true);
  return window;
}

// --- parameter dialogs -------------------------------------------------------------------------

int ClearDialog(nxEditorApp* const app, bool& vertices, bool& faces, bool& lights, bool& frames,
                bool& actions) {
  nxEditorDialog d(app, "Clear what?", 180, 136);
  // The pointers, the labels and the boxes share one index, so a new choice has to go into all
  // three at the same place, and the literal 5 has to grow with them.
  bool* const choices[] = {&vertices, &faces, &lights, &frames, &actions};
  static const char* const kLabels[] = {"Remove all ~vertices", "Remove all ~faces",
                                        "Remove all ~lights", "Remove all f~rames",
                                        "Remove all ~actions"};
  nxCheckBox* boxes[5];
  for (int i = 0; i < 5; i++)
    boxes[i] = d.AddCheckBox(kDialogControlId + i, 5, 6 + 16 * i, kLabels[i], *choices[i]);
  d.AddOkCancel(20, 88);
  // Overrides the position AddOkCancel derived from the width of Ok, which puts Cancel in a fixed
  // column. Run fits the window afterwards, so it still covers the moved button.
  d.cancel->SetPos(80, 88);
  const int code = d.Run();
  // The caller's flags are written only here, so a cancelled dialog leaves them as they were.
  if (code == nxcmdOK)
    for (int i = 0; i < 5; i++) *choices[i] = d.Checked(boxes[i]);
  return code;
}

namespace {

// One or two spin boxes of a preset's detail in the frame of the sides dialog.
struct nxDetailField {
  const char* label;
  // Read for the starting value and written back on OK; it must outlive the dialog call.
  int32_t* value;
  int xmin, xmax;
  int maximum;
};

// Serves the presets with one or two detail numbers. count must not exceed 2, the size of spins.
// The lower limit is 3 for every field, while the upper one comes from the field.
int DetailDialog(nxEditorApp* const app, const char* const title, const nxDetailField* fields,
                 const int count) {
  nxEditorDialog d(app, title, 180, 84);
  nxSpinBox* spins[2] = {nullptr, nullptr};
  for (int i = 0; i < count; i++) {
    const nxDetailField& f = fields[i];
    spins[i] =
        d.AddSpinBox(kDialogControlId + i, f.xmin, 16, f.xmax, 32, f.label, 3, f.maximum, *f.value);
  }
  d.AddOkCancel(16, 36);
  const int code = d.Run();
  if (code == nxcmdOK)
    for (int i = 0; i < count; i++) *fields[i].value = d.Value(spins[i]);
  return code;
}

}  // namespace

int SidesDialog(nxEditorApp* const app, const char* const title, int32_t& sides) {
  // A single field spans the width from 5 to 169; TorusDialog divides the same span into 5 to 84
  // and 90 to 169.
  const nxDetailField field = {"~# sides", &sides, 5, 169, 256};
  return DetailDialog(app, title, &field, 1);
}

int TorusDialog(nxEditorApp* const app, int32_t& radial, int32_t& cross) {
  const nxDetailField fields[] = {{"~Radial", &radial, 5, 84, 256},
                                  {"~Cross", &cross, 90, 169, 256}};
  return DetailDialog(app, "Detail level", fields, 2);
}

int SphereDialog(nxEditorApp* const app, int32_t& detail) {
  const nxDetailField field = {"~Detail level", &detail, 5, 169, 60};
  return DetailDialog(app, "Sphere detail level", &field, 1);
}

namespace {

// A number typed into an input line, blanks around it allowed; false (value unchanged) when the
// text is not one finite decimal number from minimum to maximum.
bool ReadNumber(const char* const text, const float minimum, const float maximum, float& value) {
  // Decimal only: the C reader would also take "0x10" as sixteen, which is not what a designer
  // who typed it meant.
  float v = 0;
  // Both limits are inclusive. The result goes through v, so value is untouched when the text is
  // refused.
  if (!ReadDecimalNumber(text ? text : "", v) || v < minimum || v > maximum) return false;
  value = v;
  return true;
}

// Unlike AddSpinBox, this registers no check. The caller has to read the text through CheckNumber
// in the function it hands to Run, or OK would accept anything typed.
nxInputLine* AddNumberField(nxEditorDialog& d, const int id, const int xmin, const int ymin,
                            const int xmax, const int ymax, const char* const label,
                            const float value) {
  nxInputLine* const line = new nxInputLine(d.client, 200, 2);
  line->id = id;
  line->SetRect(xmin, ymin, xmax, ymax);
  char text[64];
  FormatNumber(text, sizeof(text), value);
  line->SetText(text);
  nxStatic* const caption = new nxStatic(d.client, line, label, kSsLabel);
  caption->SetPos(xmin, ymin - caption->Height());
  return line;
}

void PostCommand(nxEditorApp* const app, const int code) {
  // The event is queued and handled later, not inside this call, so it is allocated on the heap
  // and code that follows the post still sees the old state.
  app->PutEvent(new nxInputEvent(int(SystemGetTime()), kEvCommand, code, 0));
}

}  // namespace

bool CheckNumber(nxEditorApp* const app, const char* const text, const char* const name,
                 const float minimum, const float maximum, float& value) {
  if (ReadNumber(text, minimum, maximum, value)) return true;
  char message[400];
  // The typed text is cut to 40 characters to leave room for the name and the range, and a null
  // text is replaced because %s must not be given one.
  std::snprintf(message, sizeof(message), "Value '%.40s' of '%s' is not\na number from %g to %g",
                text ? text : "", name, double(minimum), double(maximum));
  MessageBox(app, "Error", message, kMbOk | 1);
  return false;
}

bool CheckSpinValue(nxEditorApp* const app, nxSpinBox* const spin, const char* const name) {
  int32_t v = 0;
  if (spin->ReadTyped(v)) {
    // Shown as the box shows its values.
    spin->SetValue(v);
    return true;
  }
  char message[400];
  std::snprintf(
      message, sizeof(message), "Value '%.40s' of '%s' is not\na whole number from %d to %d",
      spin->GetText() ? spin->GetText() : "", name, int(spin->minimum), int(spin->maximum));
  MessageBox(app, "Error", message, kMbOk | 1);
  return false;
}

int RunChecked(nxEditorDialog& d, const std::function<bool()>& valid) { return d.Run(valid); }

int DraftSetupDialog(nxEditorApp* const app) {
  nxEditorSettings& s = editorSettings;
  nxEditorDialog d(app, "Draft View Setup", 356, 154);
  d.AddGroup("Gadgets", 5, 6, 170, 68);
  nxCheckBox* const axes = d.AddCheckBox(kDialogControlId, 9, 16, "~Coordinate axes", s.show_axes);
  nxCheckBox* const grid = d.AddCheckBox(kDialogControlId + 1, 9, 32, "~Grid", s.show_grid);
  nxCheckBox* const center =
      d.AddCheckBox(kDialogControlId + 2, 9, 48, "~Modification center", s.show_mod_center);
  d.AddGroup("Draw", 175, 6, 340, 68);
  nxCheckBox* const crosses =
      d.AddCheckBox(kDialogControlId + 3, 179, 16, "~Vertices as crosses", s.vertices_as_crosses);
  nxCheckBox* const inactive =
      d.AddCheckBox(kDialogControlId + 4, 179, 32, "~Inactive rooms", s.show_inactive);
  nxCheckBox* const snap =
      d.AddCheckBox(kDialogControlId + 5, 179, 48, "~Snap to grid", s.snap_to_grid);
  // The setting holds the square of the distance, so the field shows its root: a stored 25 appears
  // as 5, and OK stores 5 * 5 again.
  nxInputLine* const pick = AddNumberField(d, kDialogControlId + 7, 9, 78, 166, 92,
                                           "~Pick distance", std::sqrt(s.pick_distance_sq));
  nxInputLine* const spacing =
      AddNumberField(d, kDialogControlId + 6, 179, 78, 336, 92, "Grid sp~acing", s.grid_spacing);
  d.AddOkCancel(110, 100);
  // Nothing could be picked closer than a pixel, and a grid finer or coarser than these would
  // leave no cell to snap to on screen.
  float distance = 0, step = 0;
  // The checks double as the parsing: distance and step receive their values here, and after OK
  // both are known to be set. The && stops at the first bad field, so only that one is reported.
  const int code = RunChecked(d, [&]() {
    return CheckNumber(app, pick->GetText(), "Pick distance", kPickDistanceMin, kPickDistanceMax,
                       distance) &&
           CheckNumber(app, spacing->GetText(), "Grid spacing", kGridSpacingMin, kGridSpacingMax,
                       step);
  });
  if (code != nxcmdOK) return code;
  // The command is posted only when the box differs from the setting, because it flips the state.
  // Writing s.show_axes here as well would let the queued command flip it back.
  if (d.Checked(axes) != s.show_axes) PostCommand(app, nxcmdRsToggleAxes);
  if (d.Checked(grid) != s.show_grid) PostCommand(app, nxcmdRsToggleGrid);
  s.show_mod_center = d.Checked(center);
  s.vertices_as_crosses = d.Checked(crosses);
  s.show_inactive = d.Checked(inactive);
  s.snap_to_grid = d.Checked(snap);
  s.pick_distance_sq = distance * distance;
  s.grid_spacing = step;
  return code;
}

int LightDialog(nxEditorApp* const app, float& radius, float color[3]) {
  nxEditorDialog d(app, "Light Detail ", 180, 160);
  // A radius of 0 would light nothing: the smallest is 1.
  nxSpinBox* const size =
      d.AddSpinBox(0, 5, 16, 84, 32, "~Radius", kLightRadiusMin, kLightRadiusMax, int32_t(radius));
  size->SetWrap(false);
  struct Channel {
    const char* label;
    int ymin, ymax;
    float* value;
  };
  // Red, blue, green from the top, as the ids run.
  const Channel channels[] = {
      {"~RED", 16, 32, &color[0]}, {"~BLUE", 44, 64, &color[2]}, {"~GREEN", 76, 96, &color[1]}};
  nxSpinBox* spins[3];
  for (int i = 0; i < 3; i++) {
    const Channel& c = channels[i];
    // Components are scaled by 255 and truncated, so 0.5 is shown as 127 and comes back on OK as
    // 127 / 255, about 0.498. Full brightness, 1, survives the round trip exactly.
    spins[i] =
        d.AddSpinBox(i + 1, 90, c.ymin, 169, c.ymax, c.label, 3, 255, int32_t(*c.value * 255));
    // Brightness is a magnitude: a step past full red must not turn it nearly off.
    spins[i]->SetWrap(false);
  }
  d.AddOkCancel(16, 100);
  const int code = d.Run();
  if (code != nxcmdOK) return code;
  radius = float(d.Value(size));
  for (int i = 0; i < 3; i++) *channels[i].value = float(d.Value(spins[i])) / 255;
  return code;
}

// --- the commands behind them ------------------------------------------------------------------

void ClearModelCommand(nxEditorApp* const app) {
  nxEditorModel* const model = app->document.GetCurrentModel();
  if (!model) return;
  nxEditorSettings& s = editorSettings;
  // The settings are passed by reference, so OK updates them first. Clear below then works on the
  // new choices, and the next dialog starts from them.
  if (ClearDialog(app, s.clear_vertices, s.clear_faces, s.clear_lights, s.clear_frames,
                  s.clear_actions) != nxcmdOK)
    return;
  model->Clear(s.clear_vertices, s.clear_faces, s.clear_lights, s.clear_frames, s.clear_actions);
  app->NotifyModelChanged();
  app->UpdateModelInfo();
}

int PresetDetailDialog(nxEditorApp* const app, const int code) {
  nxEditorSettings& s = editorSettings;
  switch (code) {
  case nxcmdRsCreateNGon: return SidesDialog(app, "N-gon sides", s.ngon_sides);
  case nxcmdRsCreatePrism: return SidesDialog(app, "Prism sides", s.prism_sides);
  case nxcmdRsCreatePyramid: return SidesDialog(app, "Pyramid sides", s.pyramid_sides);
  case nxcmdRsCreateTorus: return TorusDialog(app, s.torus_radial, s.torus_cross);
  case nxcmdRsCreateSphere: return SphereDialog(app, s.sphere_detail);
  // A button without a detail setting opens nothing and reports the same code as a dismissed
  // dialog, so the caller has one case to handle.
  default: return nxcmdCancel;
  }
}

void PlaceLight(nxEditorApp* const app, nxEditorModel* const model, const nxVec3& point) {
  if (!model) return;
  float radius = 20;
  float color[3] = {1, 1, 1};
  // Cancel means no light, not a default one.
  if (LightDialog(app, radius, color) != nxcmdOK) return;
  // The light is filled in completely before AddLight hands it to the model, so the model never
  // holds one with half its values.
  nxEditorLight* const light = new nxEditorLight(model);
  light->radius = radius;
  light->r = color[0];
  light->g = color[1];
  light->b = color[2];
  light->x = point.x;
  light->y = point.y;
  light->z = point.z;
  int index = -1;
  model->AddLight(light, &index);
  // The views show the light and the pane its count at once, as after any other edit.
  app->NotifyModelChanged();
  app->UpdateModelInfo();
}
